// Fuzz target: one message of the spreadsheet link's workbook through
// ParseRssMessage. The first input byte chooses the form the rest fills:
//   0: the bytes as they came;
//   1: "WAIT", NUL, then the bytes (the pending count);
//   2: a price row of a known stock: "r", NUL, "7203", NUL, then the bytes
//      (the remaining fields, NULs from the input);
//   3: an order reply, "Rtn_RssStockOrder_v," then the bytes;
//   4: an order list line, "\"RssOrderList\",\"" then the bytes.
// The message lies in a block of exactly its length plus the NUL the link
// adds, so a read past it is caught. A merged quote must carry a whole
// date and prices of at least 1 yen and pass the price check (else it is
// refused with its own result); the flow-control count stays within
// 0..250; order lists never write outside their two folders.
#include "FuzzSupport.h"

#include "online/RssLink.h"
#include "online/RssMessages.h"
#include "online/RssOrders.h"
#include "stockdb/PriceRowCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr PackedStockCode kFuzzStock = PackCode('7', '2', '0', '3');

bool CheckQuote(PackedStockCode code, const DailyBar& bar, PackedDate date, int32_t)
{
    FUZZ_CHECK(code == kFuzzStock);
    FUZZ_CHECK(bar.close >= 1 && bar.open >= 1 && bar.high >= 1 && bar.low >= 1 && bar.volume >= 0);
    FUZZ_CHECK(CheckDailyBar(bar, GetTodayPacked()) == PriceRowFault::None);
    FUZZ_CHECK(DateYear(date) >= 2004 && DateMonth(date) >= 1 && DateMonth(date) <= 12);
    FUZZ_CHECK(DateDay(date) >= 1 && DateDay(date) <= 31);
    return false;
}

void CheckStatus(int part, const char* text) { FUZZ_CHECK(part >= 1 && part <= 2 && strlen(text) < 1024); }

std::string Prefix(uint8_t form)
{
    switch (form) {
    case 1: return std::string("WAIT", 5);
    case 2: return std::string("r\0" "7203\0", 7);
    case 3: return "Rtn_RssStockOrder_v,";
    case 4: return "\"RssOrderList\",\"";
    default: return "";
    }
}

// Only the two order folders may appear in the data folder.
void CheckDataFolder(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "DAY" || name == "BASEDATA" || name == kOrderListFolder || name == kOrderIdListFolder ||
                   name == kAutoOrderLogFile);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kRssMaxMessageBytes) return 0;
    const std::string& folder = EnsureFuzzDataFolder();
    g_stockTable->count = 1;
    g_stockTable->records[0].info.code = kFuzzStock;
    ResetStockLookupCache();
    g_rssLinkHooks = RssLinkHooks{};
    g_rssLinkHooks.applyRealtimeQuote = CheckQuote;
    g_rssLinkHooks.setStatusText = CheckStatus;

    const std::string message = Prefix(data[0] % 5) + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    char* block = static_cast<char*>(malloc(message.size() + 1));
    FUZZ_CHECK(block != nullptr);
    memcpy(block, message.data(), message.size());
    block[message.size()] = '\0';
    const int32_t result = ParseRssMessage(block, static_cast<uint32_t>(message.size()));
    free(block);
    FUZZ_CHECK((result >= 0 && result <= 31) || result == kRssRefusedQuote);
    FUZZ_CHECK(g_rssLink.outstanding >= 0 && g_rssLink.outstanding <= 250);
    FUZZ_CHECK(g_rssLink.todayCount >= 0 && g_rssLink.todayCount <= kRssTodayListLimit);
    CheckDataFolder(folder);
    ReturnToFuzzStartFolder();
    return 0;
}

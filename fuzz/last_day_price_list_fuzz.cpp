// Fuzz target: ParseLastDayPriceList, the stock list and the last day's
// price list merged into a stock master. Input: a selector byte (the two low
// bits choose the records held ahead, bit 2 whether the quote page answers),
// then the stock list up to the first zero byte, then the price list. The
// quote page, when it answers, is the price list's text. The block keeps
// the merge's rules, and every new stock has a market.
#include "FuzzMasterSupport.h"

#include "online/StockMasterTools.h"

#include <cstdint>
#include <cstring>

namespace {

const uint8_t* s_page = nullptr;
uint32_t s_pageLength = 0;

const uint8_t* QuotePage(const char*, uint32_t* length, uint32_t* error)
{
    if (!s_page) {
        *error = 12029;
        return nullptr;
    }
    *length = s_pageLength;
    return s_page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static StockInfoFile* master = new StockInfoFile();
    const int before = fuzzmaster::PrefillMaster(master, data[0]);
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t restSize = size - 1;
    const char* zero = static_cast<const char*>(memchr(rest, 0, restSize));
    const size_t listSize = zero ? static_cast<size_t>(zero - rest) : restSize;
    const char* prices = zero ? zero + 1 : rest + restSize;
    const size_t priceSize = restSize - listSize - (zero ? 1 : 0);
    s_page = data[0] & 4 ? reinterpret_cast<const uint8_t*>(prices) : nullptr;
    s_pageLength = static_cast<uint32_t>(priceSize);
    g_stockMasterToolCalls.downloadQuotePage = QuotePage;
    ParseLastDayPriceList(master, rest, static_cast<int64_t>(listSize), prices, static_cast<int64_t>(priceSize));
    fuzzmaster::CheckMergedMaster(master, before);
    for (int i = 0; i < master->count; ++i) FUZZ_CHECK(master->records[i].market != 0);
    return 0;
}

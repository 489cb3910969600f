// Fuzz target: the stock master text NEWDATA2026\pinfo.txt. The input is the
// end of the text; empty lines before it pass the line rule, so its last
// line has no line end. The master is taken exactly when it yields five
// records or more; every record has a code in range, a known main market
// that is also among its listed markets, and terminated texts cut at a
// whole character; stockinf.dat and the stock table then hold them.
#include "FuzzSupport.h"

#include "stockdb/CsvText.h"
#include "stockdb/InfoTextImport.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Zero-terminated within its field, and no lead byte left without its pair.
void CheckText(const char* text, size_t size)
{
    const void* end = memchr(text, 0, size);
    FUZZ_CHECK(end != nullptr);
    const size_t length = static_cast<const char*>(end) - text;
    for (size_t at = 0; at < length; ++at)
        if (IsLeadByte932(static_cast<unsigned char>(text[at]))) FUZZ_CHECK(++at < length);
}

void CheckRecord(const StockInfoRecord& record)
{
    FUZZ_CHECK(IsStockCodeInRange(record.code));
    FUZZ_CHECK(record.market >= 1 && record.market <= 12);
    FUZZ_CHECK((record.listedMarkets & GetMarketFlag(record.market)) != 0);
    CheckText(record.name, sizeof record.name);
    CheckText(record.reading, sizeof record.reading);
    CheckText(record.shortName, sizeof record.shortName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzDataFolder();
    memset(&g_settings, 0, sizeof g_settings);
    g_stockTable->count = 0;
    ResetStockLookupCache();
    PlatformDeleteFile(kStockInfoFile);
    std::vector<char> text(static_cast<size_t>(kMinInfoTextLines), '\r');
    text.insert(text.end(), data, data + size);

    const uint32_t done = ProcessStockMasterText(text.data(), static_cast<int64_t>(text.size()), true);
    static StockInfoFile image;
    int64_t bytes = 0;
    const bool written = ReadFileInto(kStockInfoFile, &image, sizeof image, &bytes) == 0 && bytes == sizeof image;
    FUZZ_CHECK(written == (done == 1));
    FUZZ_CHECK(g_settings.recalculationNeeded == static_cast<int32_t>(done));
    if (done) {
        FUZZ_CHECK(image.count >= kMinimumMasterRecords && image.count <= kMaxStocks);
        for (int i = 0; i < image.count; ++i) CheckRecord(image.records[i]);
        FUZZ_CHECK(g_stockTable->count >= 1 && g_stockTable->count <= image.count);
        for (int i = 0; i < image.count; ++i) FUZZ_CHECK(FindStockIndex(image.records[i].code) >= 0);
    } else {
        FUZZ_CHECK(g_stockTable->count == 0);
    }
    PlatformDeleteFile(kProcessedStockMaster);
    ReturnToFuzzStartFolder();
    return 0;
}

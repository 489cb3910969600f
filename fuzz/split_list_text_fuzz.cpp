// Fuzz target: the split list text NEWDATA2026\newken.txt. The input is the
// end of the text; empty lines before it pass the line rule, so its last
// line has no line end. The list is taken exactly when it holds a usable
// line; every record taken has a calendar date, a code in range and a
// ratio of a split between 0 and 10000 shares per share; ken.dat then holds
// the table, and the same text is skipped the second time.
#include "FuzzSupport.h"

#include "stockdb/InfoTextImport.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void CheckRecord(const SplitRecord& record)
{
    const int year = DateYear(record.exDate), month = DateMonth(record.exDate), day = DateDay(record.exDate);
    FUZZ_CHECK(year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month));
    FUZZ_CHECK(IsStockCodeInRange(record.code));
    FUZZ_CHECK(record.ratio >= -100 && record.ratio < 999900);
    // Never a split years ahead: a list's own date is never after today,
    // and its rows are at most a year after it.
    FUZZ_CHECK(DayNumberOfDate(record.exDate) <= DayNumberOfDate(GetTodayPacked()) + 366);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzDataFolder();
    if (!g_splitTable) LoadKenDat();
    FUZZ_CHECK(g_splitTable != nullptr);
    memset(&g_settings, 0, sizeof g_settings);
    g_splitTable->count = 0;
    std::vector<char> text(static_cast<size_t>(kMinInfoTextLines), '\r');
    text.insert(text.end(), data, data + size);
    std::vector<char> again = text;

    const uint32_t done = ProcessSplitListText(text.data(), static_cast<int64_t>(text.size()), true);
    FUZZ_CHECK(done == (g_splitTable->count > 0 ? 1u : 0u));
    FUZZ_CHECK(g_splitTable->count >= 0 && g_splitTable->count <= kMaxSplitRecords);
    for (int i = 0; i < g_splitTable->count; ++i) CheckRecord(g_splitTable->records[i]);
    FUZZ_CHECK(g_settings.recalculationNeeded == static_cast<int32_t>(done));
    if (done) {
        FUZZ_CHECK(GetFileSizeByName(kSplitTableFile) == 8 + 12 * static_cast<int64_t>(g_splitTable->count));
        FUZZ_CHECK(ProcessSplitListText(again.data(), static_cast<int64_t>(again.size()), false) == 0);
    }
    PlatformDeleteFile(kProcessedSplitList);
    TakeRefusedRows();
    ReturnToFuzzStartFolder();
    return 0;
}

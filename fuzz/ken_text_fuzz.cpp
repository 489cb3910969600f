// Fuzz target: the split list as the user edits it (ken.txt, the text of
// the split-list import). Every record taken has a calendar date, a code in
// range and the per cent of a ratio between 0 and 10000 shares per share;
// the written text reads back to the same table.
#include "FuzzSupport.h"

#include "stockdb/MarketCalendar.h"
#include "stockdb/TextExports.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SplitTable* table = new SplitTable();
    static SplitTable* again = new SplitTable();
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t taken = ParseSplitListText(text, static_cast<int64_t>(size), table);
    FUZZ_CHECK(taken == table->count && taken >= 0 && taken <= kMaxSplitRecords);
    for (int i = 0; i < table->count; ++i) {
        const SplitRecord& record = table->records[i];
        const int year = DateYear(record.exDate), month = DateMonth(record.exDate);
        FUZZ_CHECK(month >= 1 && month <= 12 && DateDay(record.exDate) >= 1 &&
                   DateDay(record.exDate) <= DaysInMonth(year, month));
        FUZZ_CHECK(IsStockCodeInRange(record.code));
        FUZZ_CHECK(record.ratio > -100 && record.ratio < 999900);
    }
    std::vector<char> written(static_cast<size_t>(SplitListTextRoom(table->count)));
    const int64_t length = FormatSplitListText(table, written.data(), static_cast<int64_t>(written.size()));
    FUZZ_CHECK(length > 0 && length <= static_cast<int64_t>(written.size()));
    FUZZ_CHECK(ParseSplitListText(written.data(), length, again) == table->count);
    FUZZ_CHECK(memcmp(again->records, table->records, sizeof(SplitRecord) * static_cast<size_t>(table->count)) == 0);
    return 0;
}

// Fuzz target: the price-list texts of the downloaded archives. Arbitrary
// bytes are parsed into the month slots of a small stock table (indices,
// stocks with and without a main market, "8303" with its first day) and
// the slots merged into the stocks' daily files, which start empty for
// every input. Checked: the slots hold at most 31 distinct calendar days,
// the counts add up, every file written holds strictly ascending days and
// agrees with its record, and LastPriceDate names a day of the reference
// index's file. The same bars are then merged as live quotes into a series
// of an expensive stock, and the field readers walk the text on their own.
#include "FuzzSupport.h"

#include "observers/PlatformTestHooks.h"
#include "stockdb/CsvText.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceImport.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kCodes[] = {"1001", "1002", "1003", "1004", "1050", "1301", "7203", "8303", "9984"};
constexpr int kStocks = sizeof kCodes / sizeof kCodes[0];

MonthSlots* s_slots = nullptr;
PriceSeries* s_series = nullptr;

bool IsCalendarDate(PackedDate date)
{
    int month = DateMonth(date), day = DateDay(date);
    return DateYear(date) >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(DateYear(date), month);
}

// The table as at the start of every input: every second stock without a
// main market, no bars anywhere, no DAY files.
void PrepareTable()
{
    EnsureFuzzDataFolder();
    if (!s_slots) {
        FillFuzzStockTable(kCodes, kStocks);
        s_slots = static_cast<MonthSlots*>(calloc(1, sizeof(MonthSlots)));
        s_series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
        if (!s_slots || !s_series) abort();
        // No series is cached: every merged stock is written at once.
        g_platformTestHooks.memory = MemoryStatus{95, uint64_t(8) << 30, uint64_t(1) << 40};
        g_platformTestHooks.memoryOverride = true;
    }
    FUZZ_CHECK(g_stockTable->count == kStocks);
    for (int i = 0; i < kStocks; ++i) {
        StockRecord& record = g_stockTable->records[i];
        record.info.market = static_cast<int16_t>(i % 2 ? 0 : 1 + i);
        record.info.listedMarkets = 0;
        record.dailyBarCount = 0;
        record.lastBarDate = 0;
        record.staleMark = 0;
        record.lastBar = DailyBar{};
        char path[16];
        MakeDailyFilePath(record.info.code, path, sizeof path);
        PlatformDeleteFile(path);
    }
    g_settings.lastPriceDate = 0;
    g_settings.pricesRead = 0;
}

void CheckSlots(const PriceListCounts& counts)
{
    FUZZ_CHECK(counts.priceLines >= 0 && counts.refusedLines >= 0 && counts.unknownStocks >= 0);
    FUZZ_CHECK(counts.impossibleRows >= 0);
    FUZZ_CHECK(counts.refusedLines + counts.unknownStocks + counts.impossibleRows <= counts.priceLines);
    int byFault = 0;
    for (int kind = 1; kind < kPriceRowFaultKinds; ++kind) byFault += counts.byFault[kind];
    FUZZ_CHECK(byFault == counts.impossibleRows);
    int bars = 0;
    for (int i = 0; i < kStocks; ++i) {
        const MonthSlot& slot = s_slots->slots[i];
        FUZZ_CHECK(slot.count >= 0 && slot.count <= kMonthSlotDays);
        for (int k = 0; k < slot.count; ++k) {
            FUZZ_CHECK(IsCalendarDate(slot.bars[k].date));
            // No row that cannot be a price reaches a slot.
            FUZZ_CHECK(CheckDailyBar(slot.bars[k], GetTodayPacked()) == PriceRowFault::None);
            for (int j = 0; j < k; ++j) FUZZ_CHECK(slot.bars[j].date != slot.bars[k].date);
        }
        bars += slot.count;
        int market = g_stockTable->records[i].info.market;
        FUZZ_CHECK(market >= 0 && market <= 12);
    }
    FUZZ_CHECK(bars == counts.slotBars && bars <= counts.priceLines);
}

// Reads DAY\<code> as it lies on disk; false when there is none.
bool ReadRawDayFile(PackedStockCode code)
{
    char path[16];
    MakeDailyFilePath(code, path, sizeof path);
    s_series->count = 0;
    int64_t size = -1;
    if (QueryFileSize(path, &size) != 0) return false;
    FUZZ_CHECK(ReadFileInto(path, s_series, sizeof(PriceSeries)) == 0);
    FUZZ_CHECK(size == SeriesFileBytes(s_series->count));
    return true;
}

void CheckDayFiles()
{
    bool lastPriceDateSeen = g_settings.lastPriceDate == 0;
    for (int i = 0; i < kStocks; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        const MonthSlot& slot = s_slots->slots[i];
        if (!ReadRawDayFile(record.info.code)) {
            FUZZ_CHECK(record.dailyBarCount == 0);
            continue;
        }
        FUZZ_CHECK(s_series->code == record.info.code);
        FUZZ_CHECK(s_series->count >= 1 && s_series->count <= slot.count);
        FUZZ_CHECK(record.dailyBarCount == s_series->count);
        for (int k = 1; k < s_series->count; ++k) FUZZ_CHECK(s_series->bars[k - 1].date < s_series->bars[k].date);
        FUZZ_CHECK(!memcmp(&record.lastBar, &s_series->bars[s_series->count - 1], sizeof(DailyBar)));
        if (record.info.code == TextToStockCode("8303")) FUZZ_CHECK(s_series->bars[0].date >= kFirst8303Date);
        if (record.info.code == TextToStockCode("1001"))
            for (int k = 0; k < s_series->count; ++k) lastPriceDateSeen |= s_series->bars[k].date == g_settings.lastPriceDate;
    }
    FUZZ_CHECK(lastPriceDateSeen);
}

// The slot bars as live quotes into a series whose last close is above
// 80,000 yen: quotes in thousands are multiplied back without overflow.
void MergeAsLiveQuotes()
{
    s_series->code = TextToStockCode("9984");
    s_series->count = 1;
    s_series->bars[0] = DailyBar{PackDate(2000, 1, 4), 95000, 96000, 94000, 95000, 100};
    for (int i = 0; i < kStocks; ++i) {
        const MonthSlot& slot = s_slots->slots[i];
        for (int k = 0; k < slot.count; ++k) {
            DailyBar bar = slot.bars[k];
            MergePriceRecord(&bar, s_series, 1, k & 1);
        }
    }
    FUZZ_CHECK(s_series->count >= 1 && s_series->count <= kMaxDailyBars);
    for (int k = 1; k < s_series->count; ++k) FUZZ_CHECK(s_series->bars[k - 1].date < s_series->bars[k].date);
}

// The field readers on their own: positions only move forward, within the text.
void WalkFields(const char* text, int64_t len)
{
    int64_t pos = 0;
    for (int field = 0; pos >= 0 && pos < len; ++field) {
        int64_t before = pos;
        if (field % 3 == 0) {
            PackedDate date = ParseDateField(text, len, &pos);
            FUZZ_CHECK(date == 0 || IsCalendarDate(date));
        } else if (field % 3 == 1) {
            ParseStockCodeField(text, len, &pos);
        } else {
            int market = ParseMarketCode(text, len, &pos);
            FUZZ_CHECK(market >= 0 && market <= 12);
        }
        FUZZ_CHECK(pos >= before && pos <= len);
        if (pos == before) NextCsvLine(text, len, &pos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareTable();
    const char* text = reinterpret_cast<const char*>(data);
    int64_t len = static_cast<int64_t>(size);
    PriceListCounts counts = {};
    FUZZ_CHECK(ParsePriceListText(text, len, s_slots, &counts) == 0);
    CheckSlots(counts);
    MergeMonthSlots(s_slots);
    CheckDayFiles();
    MergeAsLiveQuotes();
    WalkFields(text, len);
    TakeRefusedRows();
    ReturnToFuzzStartFolder();
    return 0;
}

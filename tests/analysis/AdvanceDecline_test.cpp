// The advance/decline ratio: counting against the reference calendar, the
// ratio of the averaged counts, the three ratio files, the finish and the
// abandoned count, and the alignment to a stock's bars.
#include "analysis/AdvanceDecline.h"

#include "stockdb/DailyPriceFixture.h"

#include "analysis/ChartContext.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/WholeFile.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr PackedDate kFirstDay = PackDate(2024, 1, 9);   // a Tuesday the exchange is open

PackedDate TradingDay(int n) { return AddBusinessDays(kFirstDay, n); }

// Bars on the given trading days (indices from kFirstDay) with the closes.
SeriesBuffer SeriesOnDays(PackedStockCode code, const std::vector<int>& days, const std::vector<int32_t>& closes)
{
    SeriesBuffer series = NewSeriesBuffer();
    memset(series.get(), 0, sizeof(PriceSeries));
    series->code = code;
    series->count = static_cast<int32_t>(days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        const int32_t close = closes[i];
        series->bars[i] = DailyBar{TradingDay(days[i]), close, close + 3, close - 3, close, 1000};
    }
    return series;
}

SeriesBuffer CalendarOn(const std::vector<int>& days)
{
    return SeriesOnDays(kReferenceIndexCode, days, std::vector<int32_t>(days.size(), 1000));
}

std::vector<int> DayRange(int first, int count)
{
    std::vector<int> days;
    for (int i = 0; i < count; ++i) days.push_back(first + i);
    return days;
}

// count closes from start, each step added.
std::vector<int32_t> Closes(int count, int32_t start, int32_t step)
{
    std::vector<int32_t> closes;
    for (int i = 0; i < count; ++i) closes.push_back(start + step * i);
    return closes;
}

std::unique_ptr<IntSeries> CountsOfLength(int count)
{
    auto series = std::make_unique<IntSeries>();
    memset(series.get(), 0, sizeof(IntSeries));
    series->count = count;
    return series;
}

std::vector<int32_t> Values(const IntSeries& series)
{
    return std::vector<int32_t>(series.values, series.values + series.count);
}

std::vector<uint8_t> ImageOf(const IntSeries& series)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&series);
    return std::vector<uint8_t>(bytes, bytes + sizeof(IntSeries));
}

// Hands out zero-filled blocks until the failing call (1-based; 0 = never).
struct FailingAllocator {
    int failAt;
    int calls = 0;
    static void* Allocate(size_t bytes, void* context)
    {
        auto* self = static_cast<FailingAllocator*>(context);
        return ++self->calls == self->failAt ? nullptr : std::calloc(1, bytes);
    }
    BufferAllocator Get() { return {Allocate, this}; }
};

// ------------------------------------------------------------- counting

struct CountCase {
    const char* id;
    std::vector<int> calendarDays;
    std::vector<int> seriesDays;
    std::vector<int32_t> closes;
    std::vector<int32_t> rising;    // per calendar bar
    std::vector<int32_t> falling;
};

TEST(CountAdvanceDecline, CountsEachBarAtItsCalendarDateOnly)
{
    const CountCase cases[] = {
        {"rise, fall and unchanged", DayRange(0, 6), DayRange(0, 6), {100, 101, 99, 99, 102, 102},
         {0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 0}},
        // Day 2 is not a calendar date: not counted; day 3 counts against day 2's close.
        {"date missing from the calendar", {0, 1, 3, 4}, DayRange(0, 5), {100, 101, 102, 101, 104},
         {0, 1, 0, 1}, {0, 0, 1, 0}},
        {"bars before the first calendar date", {3, 4, 5}, DayRange(0, 6), Closes(6, 100, 1), {1, 1, 1}, {0, 0, 0}},
        {"bars after the calendar's end", DayRange(0, 3), DayRange(0, 6), Closes(6, 100, -1), {0, 0, 0}, {0, 1, 1}},
        // The first bar of a series is never counted, whatever its date.
        {"series starting late", DayRange(0, 6), DayRange(2, 4), Closes(4, 100, 1), {0, 0, 0, 1, 1, 1},
         {0, 0, 0, 0, 0, 0}},
        {"one bar", DayRange(0, 3), {1}, {100}, {0, 0, 0}, {0, 0, 0}},
        {"empty calendar", {}, DayRange(0, 4), Closes(4, 100, 1), {}, {}},
    };
    for (const CountCase& row : cases) {
        SeriesBuffer calendar = CalendarOn(row.calendarDays);
        SeriesBuffer series = SeriesOnDays(TextToStockCode("1301"), row.seriesDays, row.closes);
        auto rising = CountsOfLength(calendar->count);
        auto falling = CountsOfLength(calendar->count);
        CountAdvanceDecline(series.get(), calendar.get(), rising.get(), falling.get());
        EXPECT_EQ(Values(*rising), row.rising) << row.id;
        EXPECT_EQ(Values(*falling), row.falling) << row.id;
    }
}

TEST(CountAdvanceDecline, WorkersCountingAtOnceLoseNoIncrement)
{
    constexpr int kThreads = 8, kStocksEach = 40, kBars = 300;
    SeriesBuffer calendar = CalendarOn(DayRange(0, kBars));
    std::vector<int32_t> zigzag;   // rises on odd bars, falls on even ones
    for (int i = 0; i < kBars; ++i) zigzag.push_back(i % 2 ? 110 : 100);
    SeriesBuffer series = SeriesOnDays(TextToStockCode("1301"), DayRange(0, kBars), zigzag);
    auto rising = CountsOfLength(kBars);
    auto falling = CountsOfLength(kBars);

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            for (int s = 0; s < kStocksEach; ++s)
                CountAdvanceDecline(series.get(), calendar.get(), rising.get(), falling.get());
        });
    for (std::thread& worker : workers) worker.join();

    for (int k = 1; k < kBars; ++k) {
        ASSERT_EQ(rising->values[k], k % 2 ? kThreads * kStocksEach : 0) << k;
        ASSERT_EQ(falling->values[k], k % 2 ? 0 : kThreads * kStocksEach) << k;
    }
}

// ---------------------------------------------------------------- ratio

struct RatioCase {
    const char* id;
    std::vector<int32_t> rising;
    std::vector<int32_t> falling;
    int period;
    std::vector<int32_t> ratio;
};

TEST(ComputeAdvanceDeclineRatio, RatioOfTheAveragedCounts)
{
    const RatioCase cases[] = {
        {"30 rising against 20 falling is 150 %", std::vector<int32_t>(25, 30), std::vector<int32_t>(25, 20), 25,
         std::vector<int32_t>(25, 15000)},
        {"no falling stock gives 0", {5, 5, 5}, {0, 0, 0}, 2, {0, 0, 0}},
        // Averages over 2 bars: (10+20)/2 = 15 led back over bar 0, then 25, 35; fallings average 10.
        {"moving averages", {10, 20, 30, 40}, {10, 10, 10, 10}, 2, {15000, 15000, 25000, 35000}},
        // A falling average of 0.5 truncates to 0: the ratio is 0 there.
        {"falling average below one", {4, 4, 4}, {1, 0, 0}, 2, {0, 0, 0}},
        // 300,000 x 10000 does not fit in 32 bits.
        {"large averages", {300000, 300000}, {200000, 200000}, 1, {15000, 15000}},
        {"beyond 32 bits saturates", {2000000000}, {1}, 1, {INT32_MAX}},
    };
    for (const RatioCase& row : cases) {
        auto rising = CountsOfLength(static_cast<int>(row.rising.size()));
        auto falling = CountsOfLength(static_cast<int>(row.falling.size()));
        std::copy(row.rising.begin(), row.rising.end(), rising->values);
        std::copy(row.falling.begin(), row.falling.end(), falling->values);
        auto ratio = CountsOfLength(-7);
        ASSERT_TRUE(ComputeAdvanceDeclineRatio(ratio.get(), rising.get(), falling.get(), row.period)) << row.id;
        EXPECT_EQ(Values(*ratio), row.ratio) << row.id;
    }
}

TEST(ComputeAdvanceDeclineRatio, EmptyCountsGiveAnEmptyRatioAndWriteNoValue)
{
    auto rising = CountsOfLength(0);
    auto falling = CountsOfLength(0);
    auto ratio = CountsOfLength(3);
    ratio->values[0] = 777;
    ASSERT_TRUE(ComputeAdvanceDeclineRatio(ratio.get(), rising.get(), falling.get(), 25));
    EXPECT_EQ(ratio->count, 0);
    EXPECT_EQ(ratio->values[0], 777);
}

// ---------------------------------------------------------------- align

TEST(AlignRatioWith, CalendarDatesTakeTheirRatioOtherBarsCarryTheValueBefore)
{
    SeriesBuffer calendar = CalendarOn({2, 3, 5, 6});
    auto ratio = CountsOfLength(4);
    const int32_t values[] = {11000, 12000, 13000, 14000};
    std::copy(std::begin(values), std::end(values), ratio->values);
    // Days 0 and 1 precede the calendar, day 4 is missing from it, day 7 lies beyond it.
    SeriesBuffer series = SeriesOnDays(TextToStockCode("1301"), DayRange(0, 8), Closes(8, 500, 1));
    auto out = CountsOfLength(-1);
    AlignRatioWith(calendar.get(), ratio.get(), series.get(), out.get());
    EXPECT_EQ(Values(*out), (std::vector<int32_t>{10000, 10000, 11000, 12000, 12000, 13000, 14000, 14000}));

    // A ratio shorter than the calendar is still read at the calendar position.
    ratio->count = 1;
    AlignRatioWith(calendar.get(), ratio.get(), series.get(), out.get());
    EXPECT_EQ(out->values[6], 14000);
}

TEST(AlignRatioToSeries, WithoutAdvanceDeclineDataEveryBarReadsOneHundredPerCent)
{
    FreeAdvanceDecline();
    SeriesBuffer series = SeriesOnDays(TextToStockCode("1301"), DayRange(0, 5), Closes(5, 500, 1));
    auto out = CountsOfLength(0);
    AlignRatioToSeries(kPeriodWeekly, series.get(), out.get());
    EXPECT_EQ(Values(*out), std::vector<int32_t>(5, 10000));
}

// ------------------------------------------------------ files and state

std::vector<uint8_t> RatioFileBytes(int32_t count, uint32_t seed, size_t size = sizeof(IntSeries))
{
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(seed);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    if (size >= 4) memcpy(bytes.data(), &count, 4);
    return bytes;
}

class AdvanceDeclineTest : public DailyPriceTest {
protected:
    // The reference index and five stocks; "7203" is not listed on market 1.
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1001", "1301", "1332", "2914", "4063", "6501", "7203"});
        StockRecord& other = RecordOf("7203");
        other.info.market = 2;
        other.info.listedMarkets = GetMarketFlag(2);
        for (IndicatorParams& params : g_settings.indicatorParams) params.entries[kParamAdvanceDecline] = 2;
        g_settings.recalculationNeeded = 1;
        g_settings.scenarioStale = 1;
    }
    void TearDown() override
    {
        FreeAdvanceDecline();
        DailyPriceTest::TearDown();
    }

    // 40 trading days of the reference index: 9 weeks over 3 months.
    void WriteReferenceIndex()
    {
        WriteDayFile(*SeriesOnDays(kReferenceIndexCode, DayRange(0, kDays), Closes(kDays, 2000, 3)));
    }
    // Three stocks rising every day and two falling; each period counted.
    void CountFiveStocks()
    {
        const char* codes[] = {"1301", "1332", "2914", "4063", "6501"};
        for (int s = 0; s < 5; ++s) {
            SeriesBuffer daily = SeriesOnDays(Code(codes[s]), DayRange(0, kDays), Closes(kDays, 900, s < 3 ? 2 : -2));
            SeriesBuffer weekly = NewSeriesBuffer(), monthly = NewSeriesBuffer();
            DailyToWeekly(daily.get(), weekly.get());
            DailyToMonthly(daily.get(), monthly.get());
            CountAdvanceDeclineAllPeriods(daily.get(), weekly.get(), monthly.get());
        }
    }
    void CountAndFinish()
    {
        BeginAdvanceDeclineCount();
        CountFiveStocks();
        ASSERT_TRUE(FinishAdvanceDecline());
    }

    static constexpr int kDays = 40;
    static constexpr const char* kFiles[3] = {kAdvanceDeclineDailyFile, kAdvanceDeclineWeeklyFile,
                                               kAdvanceDeclineMonthlyFile};
};

TEST_F(AdvanceDeclineTest, InitReportsEveryFailedAllocationAndHoldsNothingThen)
{
    for (int failAt = 1; failAt <= 12; ++failAt) {
        FailingAllocator allocator{failAt};
        EXPECT_EQ(InitAdvanceDeclineWith(allocator.Get()), 0) << failAt;
        EXPECT_EQ(g_advanceDecline.ratio[0], nullptr) << failAt;
        EXPECT_EQ(g_advanceDecline.calendar[2], nullptr) << failAt;
    }
    FailingAllocator never{0};
    EXPECT_EQ(InitAdvanceDeclineWith(never.Get()), 1);
    EXPECT_EQ(never.calls, 12);
    // Without data nothing can be counted or finished.
    FreeAdvanceDecline();
    BeginAdvanceDeclineCount();
    EXPECT_FALSE(IsAdvanceDeclineCounting());
    EXPECT_FALSE(FinishAdvanceDecline());
}

TEST_F(AdvanceDeclineTest, InitReadsTheRatioFilesAndTheReferenceCalendars)
{
    WriteReferenceIndex();
    std::vector<uint8_t> daily = RatioFileBytes(40, 1), weekly = RatioFileBytes(9, 2);
    WriteBytes(kAdvanceDeclineDailyFile, daily);
    WriteBytes(kAdvanceDeclineWeeklyFile, weekly);
    ASSERT_EQ(InitAdvanceDecline(), 1);
    EXPECT_FALSE(IsAdvanceDeclineCounting());
    EXPECT_EQ(ImageOf(*g_advanceDecline.ratio[kPeriodDaily]), daily);
    EXPECT_EQ(ImageOf(*g_advanceDecline.ratio[kPeriodWeekly]), weekly);
    EXPECT_EQ(g_advanceDecline.ratio[kPeriodMonthly]->count, 0);   // no file
    EXPECT_EQ(g_advanceDecline.calendar[kPeriodDaily]->count, kDays);
    EXPECT_EQ(g_advanceDecline.calendar[kPeriodWeekly]->count, 9);
    EXPECT_EQ(g_advanceDecline.calendar[kPeriodMonthly]->count, 3);
    EXPECT_EQ(g_advanceDecline.calendar[kPeriodMonthly]->bars[0].date, PackDate(2024, 1, 31));
}

TEST_F(AdvanceDeclineTest, RatioFilesOfAnyOtherSizeOrCountAreRefused)
{
    struct FileCase {
        const char* id;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    const FileCase cases[] = {
        {"whole, 5120 values", RatioFileBytes(5120, 3), true},
        {"whole, no value", RatioFileBytes(0, 4), true},
        {"empty", {}, false},
        {"three bytes", RatioFileBytes(9, 5, 3), false},
        {"one value short", RatioFileBytes(12, 6, sizeof(IntSeries) - 4), false},
        {"one byte over", RatioFileBytes(12, 7, sizeof(IntSeries) + 1), false},
        {"twice the size", RatioFileBytes(12, 8, 2 * sizeof(IntSeries)), false},
        {"count 5121", RatioFileBytes(5121, 9), false},
        {"count -1", RatioFileBytes(-1, 10), false},
        {"count far out", RatioFileBytes(INT32_MIN, 11), false},
    };
    auto out = std::make_unique<IntSeries>();
    for (const FileCase& row : cases) {
        WriteBytes("adr_w.dat", row.bytes);
        memset(out.get(), 0x5A, sizeof(IntSeries));
        EXPECT_EQ(LoadAdvanceDeclineFile("adr_w.dat", out.get()), row.accepted) << row.id;
        if (row.accepted) {
            EXPECT_EQ(ImageOf(*out), row.bytes) << row.id;
        } else {
            EXPECT_EQ(ImageOf(*out), std::vector<uint8_t>(sizeof(IntSeries), 0)) << row.id;
        }
    }
    Remove("adr_w.dat");
    EXPECT_FALSE(LoadAdvanceDeclineFile("adr_w.dat", out.get()));
    EXPECT_EQ(out->count, 0);
}

TEST_F(AdvanceDeclineTest, FinishWritesTheRatiosStoresItem68AndClearsTheMarks)
{
    WriteReferenceIndex();
    ASSERT_EQ(InitAdvanceDecline(), 1);
    CountAndFinish();
    EXPECT_FALSE(IsAdvanceDeclineCounting());
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    EXPECT_EQ(g_settings.scenarioStale, 0);

    // Daily: bar 0 has no change; from bar 1 on 3 rising, 2 falling. Over 2
    // bars the first window gives trunc(3/2) = 1 and trunc(2/2) = 1.
    const IntSeries& daily = *g_advanceDecline.ratio[kPeriodDaily];
    ASSERT_EQ(daily.count, kDays);
    EXPECT_EQ(daily.values[0], 10000);
    EXPECT_EQ(daily.values[1], 10000);
    EXPECT_EQ(daily.values[2], 15000);
    EXPECT_EQ(daily.values[kDays - 1], 15000);
    EXPECT_EQ(g_advanceDecline.ratio[kPeriodWeekly]->count, 9);
    // Monthly bars January, February, March.
    EXPECT_EQ(Values(*g_advanceDecline.ratio[kPeriodMonthly]), (std::vector<int32_t>{10000, 10000, 15000}));

    for (int p = 0; p < 3; ++p) EXPECT_EQ(ReadBytes(kFiles[p]), ImageOf(*g_advanceDecline.ratio[p])) << p;

    // Whole per cents for every stock, the one off market 1 included.
    for (int index = 0; index < g_stockTable->count; ++index) {
        const double (*values)[kOperandItems] = g_stockTable->records[index].operandValues;
        EXPECT_EQ(values[0][kAdvanceDeclineOperandItem], 150.0) << index;
        EXPECT_EQ(values[1][kAdvanceDeclineOperandItem], 150.0) << index;
        EXPECT_EQ(values[2][kAdvanceDeclineOperandItem], 150.0) << index;
        EXPECT_EQ(values[3][kAdvanceDeclineOperandItem], 150.0) << index;
        EXPECT_EQ(values[4][kAdvanceDeclineOperandItem], 150.0) << index;
        EXPECT_EQ(values[5][kAdvanceDeclineOperandItem], 100.0) << index;
    }

    // What was written is what the next start reads.
    std::vector<uint8_t> written = ReadBytes(kAdvanceDeclineDailyFile);
    ASSERT_EQ(InitAdvanceDecline(), 1);
    EXPECT_EQ(ImageOf(*g_advanceDecline.ratio[kPeriodDaily]), written);
}

// A full disk while a count is finished: the files that could not be
// written keep their former contents and are noted, the recalculation stays
// asked for, and a later save writes them.
TEST_F(AdvanceDeclineTest, RatioFilesTheDiskCouldNotTakeAreNotedAndSavedLater)
{
    WriteReferenceIndex();
    const std::vector<uint8_t> formerWeekly = RatioFileBytes(9, 2);
    WriteBytes(kAdvanceDeclineWeeklyFile, formerWeekly);
    ASSERT_EQ(InitAdvanceDecline(), 1);
    FullDiskPlan plan;
    plan.name = kAdvanceDeclineWeeklyFile;
    StartFullDiskAt(&plan);
    CountAndFinish();
    StopFullDisk();
    EXPECT_EQ(plan.writesRefused, 1);
    EXPECT_EQ(ReadBytes(kAdvanceDeclineWeeklyFile), formerWeekly);
    EXPECT_EQ(ReadBytes(kAdvanceDeclineDailyFile), ImageOf(*g_advanceDecline.ratio[kPeriodDaily]));
    const UnsavedRatioFiles unsaved = GetUnsavedRatioFiles();
    EXPECT_EQ(unsaved.periods, 1 << kPeriodWeekly);
    EXPECT_EQ(unsaved.error, 112);
    EXPECT_EQ(g_settings.recalculationNeeded, 1) << "the files on disk disagree with the values stored";
    EXPECT_EQ(g_settings.pricesRead, 1) << "the next start offers the recalculation";
    EXPECT_EQ(g_settings.scenarioStale, 0);
    char names[64];
    NameRatioFiles(unsaved.periods | 1 << kPeriodMonthly, "/", names, sizeof names);
    EXPECT_STREQ(names, "adr_w.dat/adr_m.dat");

    EXPECT_EQ(SaveUnsavedRatioFiles(), 0);
    EXPECT_EQ(ReadBytes(kAdvanceDeclineWeeklyFile), ImageOf(*g_advanceDecline.ratio[kPeriodWeekly]));
    EXPECT_FALSE(AreRatioFilesUnsaved());
    EXPECT_EQ(SaveUnsavedRatioFiles(), kNothingSaved) << "nothing left to write";
}

TEST_F(AdvanceDeclineTest, ShortRatiosGiveItem68Zero)
{
    WriteDayFile(*SeriesOnDays(kReferenceIndexCode, {0}, {2000}));   // one bar in every period
    ASSERT_EQ(InitAdvanceDecline(), 1);
    CountAndFinish();
    const double (*values)[kOperandItems] = RecordOf("1301").operandValues;
    EXPECT_EQ(g_advanceDecline.ratio[kPeriodDaily]->count, 1);
    EXPECT_EQ(values[0][kAdvanceDeclineOperandItem], 0.0);   // falling average 0
    EXPECT_EQ(values[1][kAdvanceDeclineOperandItem], 0.0);   // no previous bar
}

TEST_F(AdvanceDeclineTest, AnAbandonedCountWritesNothingAndKeepsTheMarks)
{
    WriteReferenceIndex();
    ASSERT_EQ(InitAdvanceDecline(), 1);
    CountAndFinish();
    std::vector<std::vector<uint8_t>> files;
    for (const char* file : kFiles) files.push_back(ReadBytes(file));
    std::vector<uint8_t> ratioBefore = ImageOf(*g_advanceDecline.ratio[kPeriodDaily]);
    const double itemBefore = RecordOf("1301").operandValues[0][kAdvanceDeclineOperandItem];

    g_settings.recalculationNeeded = 1;
    g_settings.scenarioStale = 1;
    BeginAdvanceDeclineCount();
    EXPECT_TRUE(IsAdvanceDeclineCounting());
    SeriesBuffer lone = SeriesOnDays(Code("1301"), DayRange(0, kDays), Closes(kDays, 900, -1));
    CountAdvanceDeclineAllPeriods(lone.get(), lone.get(), lone.get());
    AbandonAdvanceDeclineCount();

    EXPECT_FALSE(IsAdvanceDeclineCounting());
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    EXPECT_EQ(g_settings.scenarioStale, 1);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(ReadBytes(kFiles[p]), files[p]) << p;
    EXPECT_EQ(ImageOf(*g_advanceDecline.ratio[kPeriodDaily]), ratioBefore);
    EXPECT_EQ(RecordOf("1301").operandValues[0][kAdvanceDeclineOperandItem], itemBefore);
    // A finish after the abandon has no count to finish.
    EXPECT_FALSE(FinishAdvanceDecline());
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
}

TEST_F(AdvanceDeclineTest, NothingIsCountedOutsideACount)
{
    WriteReferenceIndex();
    ASSERT_EQ(InitAdvanceDecline(), 1);
    BeginAdvanceDeclineCount();
    EXPECT_EQ(g_advanceDecline.rising[kPeriodDaily]->count, kDays);
    EXPECT_EQ(g_advanceDecline.falling[kPeriodMonthly]->count, 3);
    AbandonAdvanceDeclineCount();
    CountFiveStocks();
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < g_advanceDecline.rising[p]->count; ++k)
            ASSERT_EQ(g_advanceDecline.rising[p]->values[k] + g_advanceDecline.falling[p]->values[k], 0) << p << k;
    // A new count starts from zero.
    BeginAdvanceDeclineCount();
    CountFiveStocks();
    BeginAdvanceDeclineCount();
    EXPECT_EQ(g_advanceDecline.rising[kPeriodDaily]->values[5], 0);
}

TEST_F(AdvanceDeclineTest, AlignmentUsesTheCalendarOfThePeriodAndTakesOtherPeriodsAsDaily)
{
    WriteReferenceIndex();
    ASSERT_EQ(InitAdvanceDecline(), 1);
    CountAndFinish();
    // A stock listed from the third week, with one day missing.
    std::vector<int> days = DayRange(10, 30);
    days.erase(days.begin() + 5);
    SeriesBuffer daily = SeriesOnDays(Code("1301"), days, Closes(29, 700, 1));
    SeriesBuffer weekly = NewSeriesBuffer();
    DailyToWeekly(daily.get(), weekly.get());
    auto out = CountsOfLength(0);

    AlignRatioToSeries(kPeriodWeekly, weekly.get(), out.get());
    const IntSeries& weeklyRatio = *g_advanceDecline.ratio[kPeriodWeekly];
    ASSERT_EQ(out->count, weekly->count);
    EXPECT_EQ(out->values[0], weeklyRatio.values[2]);
    EXPECT_EQ(out->values[out->count - 1], weeklyRatio.values[8]);

    for (int period : {0, -1, 3}) {
        AlignRatioToSeries(period, daily.get(), out.get());
        ASSERT_EQ(out->count, 29) << period;
        EXPECT_EQ(out->values[28], g_advanceDecline.ratio[kPeriodDaily]->values[39]) << period;
    }
}

}  // namespace

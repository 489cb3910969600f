// The indicator computation of a whole chart context: every first-set
// series of a small fixture stock against values worked out by hand, the
// second set's reuse of the first set, the back-tester's restriction and
// the scenario marks.
#include "analysis/ComputeIndicators.h"

#include "ContextBuffer.h"
#include "stockdb/DailyPriceFixture.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ChartContext.h"
#include "analysis/IndicatorNeedMask.h"
#include "analysis/IndicatorParams.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/RciKernel.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr PackedStockCode kStock = PackCode('7', '2', '0', '3');
// Bar counts of the same 70 days as daily, weekly and monthly bars. Four months are shorter than
// most of the periods below, so the monthly chart exercises the short-series branches.
constexpr int kDailyBars = 70, kWeeklyBars = 15, kMonthlyBars = 4;
// Indexed by the period constants, so the order has to match theirs.
constexpr int kBars[kChartPeriods] = {kDailyBars, kWeeklyBars, kMonthlyBars};
constexpr PackedDate kFirstDay = PackDate(2024, 1, 9);   // 70 trading days to 2024-04-17

// The fixture stock: closes rise by 10 yen a day from 1000 and drop 30 yen
// once, on bar 60 (1590 -> 1560), then rise by 10 again. High and low lie
// 5 yen around the close, so the typical price is the close; the volume is
// 2000 + 100 x bar.
int32_t FixtureClose(int bar) { return bar < 60 ? 1000 + 10 * bar : 960 + 10 * bar; }

SeriesBuffer FixtureDaily()
{
    SeriesBuffer series = NewSeriesBuffer();
    // The whole struct is later copied with memcpy, so the bars behind the count need defined
    // values too.
    memset(series.get(), 0, sizeof(PriceSeries));
    series->code = kStock;
    series->count = kDailyBars;
    for (int i = 0; i < kDailyBars; ++i) {
        const int32_t close = FixtureClose(i);
        // The fields are date, open, high, low, close and volume. With high and low 5 yen to
        // either side, (close + 5 + close - 5 + close) / 3 is the close again.
        series->bars[i] = DailyBar{AddBusinessDays(kFirstDay, i), close, close + 5, close - 5, close, 2000 + 100 * i};
    }
    return series;
}

// Short, distinct periods, so that every member shows its own period.
void SetFixtureParams(IndicatorParams records[kChartPeriods])
{
    // The order is the record's layout, and the tables below address it by number: price averages
    // start at entry 0, volume at 6, RSI at 8, RCI at 11, deviation first averages at 14 and
    // second ones at 17, stochastics at 20, MACD at 23, DMI at 26, S-ROC at 29, psychological
    // lines at 31, OBV at 34, Bollinger at 35, volume ratio at 37 and advance/decline at 38.
    const uint16_t daily[kParamPriceRange] = {
        3, 5, 10, 20, 40, 80,   // price averages; 80 is longer than the series
        4, 10,                  // volume averages
        5, 7, 14,               // RSI
        4, 6, 9,                // RCI
        5, 10, 5,               // deviation rates: first average
        0, 0, 6,                // and second average: only the third has one
        5, 3, 3,                // stochastics
        4, 8, 3,                // MACD
        3, 4, 5,                // DMI
        5, 3,                   // S-ROC
        4, 8, 12,               // psychological lines
        4,                      // OBV average
        5,                      // Bollinger
        0,
        6,                      // volume ratio
        3,                      // advance/decline ratio
    };
    // The three periods start from the same list. The copies after the loop then replace the first
    // six entries, the price averages, of the weekly and monthly records.
    for (int p = 0; p < kChartPeriods; ++p) {
        memset(&records[p], 0, sizeof(IndicatorParams));
        std::copy(std::begin(daily), std::end(daily), records[p].entries);
    }
    // The longest weekly average, 13, still fits into 15 bars, while the longest monthly one, 12,
    // exceeds 4 bars and makes that line copy the closes.
    const uint16_t weeklyAverages[kPriceAverages] = {2, 3, 4, 6, 8, 13};
    const uint16_t monthlyAverages[kPriceAverages] = {2, 3, 4, 5, 6, 12};
    std::copy(std::begin(weeklyAverages), std::end(weeklyAverages), records[kPeriodWeekly].entries);
    std::copy(std::begin(monthlyAverages), std::end(monthlyAverages), records[kPeriodMonthly].entries);
}

std::unique_ptr<IntSeries> RatioImage(int count, int32_t first)
{
    auto ratio = std::make_unique<IntSeries>();
    memset(ratio.get(), 0, sizeof(IntSeries));
    ratio->count = count;
    // A value names its own position: 9024 in the daily file can only be the entry of calendar
    // position 24. That makes an off-by-one in the date matching readable in a failure.
    for (int k = 0; k < count; ++k) ratio->values[k] = first + k;
    return ratio;
}

// Every indicator flag of every period.
IndicatorNeedMask EveryIndicator()
{
    IndicatorNeedMask mask = {};
    for (auto& row : mask.flags)
        for (int flag = 0; flag < kNeedIndicatorFlags; ++flag) row[flag] = 1;
    return mask;
}

// Series contents, and what the tests fill in before a computation to see
// afterwards what was written.
int32_t FirstSetMarker(int slot, int bar) { return 7000000 + 1000 * slot + bar; }
// The slot and the bar can be read back from a marker: 7,004,069 is slot 4 at bar 69. The quarter
// is exact in binary, so the real markers compare exactly and never equal an int marker.
double FirstSetRealMarker(int slot, int bar) { return 0.25 + FirstSetMarker(slot, bar); }
// Differs from the fixture's counts of 70, 15 and 4, so a series whose count alone was set is
// noticed as well.
constexpr int32_t kUntouchedCount = 4242;
// One value for each slot, -1 for slot 0 and -39 for slot 38, so copying one untouched series over
// another does not pass unseen.
int32_t Untouched(int slot) { return -1 - slot; }

// Fills to the capacity and not just to the count, so that a write behind the end of the series
// can be found. A plain function pointer supplies the values, which keeps the marker and the
// untouched pattern interchangeable.
void FillInt(IntSeries* series, int32_t count, int32_t (*value)(int slot, int bar), int slot)
{
    series->count = count;
    for (int i = 0; i < kSeriesCapacity; ++i) series->values[i] = value(slot, i);
}

void FillReal(RealSeries* series, int32_t count, double (*value)(int slot, int bar), int slot)
{
    series->count = count;
    for (int i = 0; i < kSeriesCapacity; ++i) series->values[i] = value(slot, i);
}

// The bar is ignored; the parameter is there to fit the function type the fill helpers take.
int32_t UntouchedValue(int slot, int) { return Untouched(slot); }
double UntouchedRealValue(int slot, int) { return Untouched(slot); }

// Fills one set of series of one period with the untouched pattern.
void FillUntouched(IntSeries* const* ints, RealSeries* const* reals)
{
    // Int and real slots are numbered separately, both from 0, so int slot 3 and real slot 3 get
    // the same pattern. They never mix, because their series have different types.
    for (int s = 0; s < kIntSeriesSlots; ++s) FillInt(ints[s], kUntouchedCount, UntouchedValue, s);
    for (int s = 0; s < kRealSeriesSlots; ++s) FillReal(reals[s], kUntouchedCount, UntouchedRealValue, s);
}

template <typename Series>
::testing::AssertionResult IsUntouched(const Series& series, int slot)
{
    if (series.count != kUntouchedCount) return ::testing::AssertionFailure() << "count " << series.count;
    // Looks at the whole capacity. Exact comparison also works for doubles, since the pattern
    // consists of small whole numbers.
    for (int i = 0; i < kSeriesCapacity; ++i)
        if (series.values[i] != Untouched(slot)) return ::testing::AssertionFailure() << "value " << i << " written";
    return ::testing::AssertionSuccess();
}

// Same count and the same values in use from firstBar on (doubles bit for bit).
template <typename Series>
::testing::AssertionResult SameSeries(const Series& actual, const Series& expected, int firstBar = 0)
{
    // The counts must agree before the values are compared, because the loop below runs over the
    // count of the actual series.
    if (actual.count != expected.count)
        return ::testing::AssertionFailure() << "count " << actual.count << ", expected " << expected.count;
    // Bytes are compared, so 0.0 and -0.0 differ and two NaNs with the same bits are equal. Values
    // behind the count do not matter. A later firstBar skips leading bars that a kernel does not
    // write.
    for (int i = firstBar; i < actual.count; ++i)
        if (memcmp(&actual.values[i], &expected.values[i], sizeof actual.values[i]) != 0)
            return ::testing::AssertionFailure() << "bar " << i << ": " << actual.values[i] << ", expected "
                                                 << expected.values[i];
    return ::testing::AssertionSuccess();
}

// One series slot of a period block: int slot or real slot.
struct SeriesSlot {
    // Needed beside the number because the two kinds overlap: slot 11 is %K among the int series
    // and the Bollinger centre among the real ones.
    bool real;
    int slot;
};

std::vector<SeriesSlot> AllSlots()
{
    std::vector<SeriesSlot> slots;
    for (int s = 0; s < kIntSeriesSlots; ++s) slots.push_back({false, s});
    for (int s = 0; s < kRealSeriesSlots; ++s) slots.push_back({true, s});
    return slots;
}

std::string Describe(SeriesSlot slot)
{
    // Begins with a space so that it can be appended directly to a message.
    return (slot.real ? " real " : " int ") + std::to_string(slot.slot);
}

// The second set's series of a block against the first set's of another.
::testing::AssertionResult SecondEqualsFirst(const ChartPeriodBlock& got, const ChartPeriodBlock& want, SeriesSlot slot)
{
    // The reference context was computed with the file's periods in the user's place, so its
    // results are in the first set, while the context under test holds them in the second.
    if (slot.real) return SameSeries(*got.realSeries2[slot.slot], *want.realSeries[slot.slot]);
    return SameSeries(*got.intSeries2[slot.slot], *want.intSeries[slot.slot]);
}

// Gives each test a loaded context and sets the global state that ComputeIndicators works from:
// the settings, the advance/decline data and the restriction. Tests that pass their own
// IndicatorInputs bypass the global settings but still need the advance/decline data.
class ComputeIndicatorsTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1001", "1301", "1332", "2914", "7203"});   // trading unit 100
        SetFixtureParams(g_settings.indicatorParams);
        // The index and ratio files have to exist before InitAdvanceDecline is called. A failed
        // assertion here skips the test body, but TearDown still runs.
        WriteAdvanceDeclineData();
        ASSERT_EQ(InitAdvanceDecline(), 1);
        // The restriction is global. One left behind would silently limit the computations of the
        // next test, so it is cleared before and after each.
        ClearIndicatorRestriction();
        ctx_ = NewLoadedContext();
        ASSERT_TRUE(ctx_);
    }
    void TearDown() override
    {
        // The context goes first and the base fixture last, in the reverse of the order in which
        // they were set up.
        ctx_.reset();
        ClearIndicatorRestriction();
        FreeAdvanceDecline();
        DailyPriceTest::TearDown();
    }

    // The reference index trades from bar 5 of the fixture on, without the
    // day of bar 30. Daily ratios are 9000 + calendar position, weekly ones
    // 8000 + position, monthly ones 7000 + position.
    void WriteAdvanceDeclineData()
    {
        SeriesBuffer index = FixtureDaily();
        index->code = kReferenceIndexCode;
        // Compacts the bars in place. The write position is never ahead of the read position, so
        // no unread bar is overwritten. Of 70 bars, 5 leading ones and bar 30 drop out and 64
        // remain: bar 5 becomes position 0, bar 29 position 24, bar 31 position 25 and bar 69
        // position 63.
        int kept = 0;
        for (int i = 5; i < kDailyBars; ++i)
            if (i != 30) index->bars[kept++] = index->bars[i];
        index->count = kept;
        WriteDayFile(*index);
        SaveAdvanceDeclineFile(kAdvanceDeclineDailyFile, RatioImage(kept, 9000).get());
        // One entry fewer than the stock has weeks, since the stock's first week ends before the
        // index starts. The index still starts within the first month, so the monthly file has all
        // four.
        SaveAdvanceDeclineFile(kAdvanceDeclineWeeklyFile, RatioImage(14, 8000).get());
        SaveAdvanceDeclineFile(kAdvanceDeclineMonthlyFile, RatioImage(4, 7000).get());
    }

    // A context holding the fixture in all three periods.
    static ContextBuffer NewLoadedContext()
    {
        // The parentheses zero the new context, so its buffer pointers are null before the
        // allocation fills them. On failure the result is null, which callers have to check.
        ContextBuffer ctx(new ChartContext());
        if (!AllocChartContextBuffers(ctx.get())) return nullptr;
        SeriesBuffer daily = FixtureDaily();
        ChartPeriodBlock* blocks = ctx->periods;
        // Raw and adjusted prices are the same here, so these tests do not tell which of the two
        // an indicator reads.
        memcpy(blocks[kPeriodDaily].raw, daily.get(), sizeof(PriceSeries));
        memcpy(blocks[kPeriodDaily].adjusted, daily.get(), sizeof(PriceSeries));
        // The longer periods are derived from the same daily bars by the database's own
        // conversion, so their probes also depend on how it groups weeks and months.
        DailyToWeekly(daily.get(), blocks[kPeriodWeekly].raw);
        DailyToWeekly(daily.get(), blocks[kPeriodWeekly].adjusted);
        DailyToMonthly(daily.get(), blocks[kPeriodMonthly].raw);
        DailyToMonthly(daily.get(), blocks[kPeriodMonthly].adjusted);
        return ctx;
    }

    IntSeries& Int(int period, int slot) const { return *ctx_->periods[period].intSeries[slot]; }
    RealSeries& Real(int period, int slot) const { return *ctx_->periods[period].realSeries[slot]; }
    IntSeries& Int2(int period, int slot) const { return *ctx_->periods[period].intSeries2[slot]; }
    RealSeries& Real2(int period, int slot) const { return *ctx_->periods[period].realSeries2[slot]; }

    // Computes a context afresh with these periods as the user's.
    static ContextBuffer ComputedWith(const IndicatorParams* params)
    {
        ContextBuffer ref = NewLoadedContext();
        // The inputs are the user's periods, the restriction, the file's periods and the file's
        // mask. With the last three null, the first set is computed in full and the second is left
        // out, whatever the global restriction says.
        const IndicatorInputs inputs = {params, nullptr, nullptr, nullptr};
        if (ref && !ComputeIndicatorsWith(kStock, ref.get(), inputs)) ref.reset();
        return ref;
    }

    ContextBuffer ctx_;
};

// ------------------------------------------------------------- first set

struct IntProbe {
    // Slots count within the int series of the period. The reason is printed when a probe fails,
    // so it should carry the arithmetic that leads to the expected value.
    int period, slot, bar;
    int32_t expected;
    const char* why;
};

struct RealProbe {
    int period, slot, bar;
    double expected;
    const char* why;
};

constexpr int D = kPeriodDaily, W = kPeriodWeekly, M = kPeriodMonthly;

// Percentages are held in hundredths and cut off: an RSI of 57.142 is stored as 5714. A lead row
// checks that bars before the first full window repeat that window's value. MACD values are closes
// times a power of two that lifts the highest close to a million: 1650 x 512 = 844,800 is too
// small, so the factor is 1024. Negative quotients are cut toward zero, as in -51200 / 3 = -17066.
const IntProbe kIntProbes[] = {
    {D, 0, 3, 2150, "volume average 4, lead: (2000+2100+2200+2300)/4"},
    {D, 0, 69, 8750, "volume average 4: (8600+...+8900)/4 + 0.5"},
    {D, 1, 9, 2450, "volume average 10, lead: the mean of 2000..2900"},
    {D, 1, 10, 2550, "volume average 10: the mean of 2100..3000"},
    {D, 2, 50, 9900, "RSI 5, rises only: RS 100, 100 - 100/101"},
    {D, 2, 60, 5714, "RSI 5: U 40, D 30, 100 - 100/(1 + 4/3)"},
    {D, 3, 65, 6666, "RSI 7: U 60, D 30"},
    {D, 4, 69, 8125, "RSI 14: U 130, D 30, 100 - 100/(1 + 13/3) = 81.25"},
    {D, 4, 0, 9900, "RSI 14 lead: bar 15's value"},
    {D, 5, 61, -6000, "RCI 4 over 1580 1590 1560 1570: ranks 2 3 0 1, d 16, 1 - 96/60"},
    {D, 6, 62, 1999, "RCI 6 over 1570 1580 1590 1560 1570 1580: d 28, 1 - 168/210 is 0.1999.. in doubles"},
    {D, 7, 50, 10000, "RCI 9, rising closes"},
    {D, 8, 62, 25, "deviation 5: average 7880/5 + 0.5 = 1576, 1580 x 10000 / 1576 - 10000"},
    {D, 9, 69, 280, "deviation 10: average 1605, 16500000 / 1605 - 10000"},
    {D, 10, 62, 56, "deviation 5 and 6: 25 + (15800000 / 1575 - 10000) with 9450/6 + 0.5 = 1575"},
    {D, 11, 50, 9000, "%K 5: (1500 - 1455) / (1505 - 1455)"},
    {D, 11, 60, 1250, "%K 5: (1560 - 1555) / (1595 - 1555)"},
    {D, 12, 61, 5000, "%D 3: (45 + 5 + 15) / (50 + 40 + 40)"},
    {D, 13, 62, 5178, "%SD 3: (6785 + 5000 + 3750) / 3"},
    {D, 14, 3, 1039360, "MACD short 4, lead: 1015 x 1024 (the highest close 1650 scaled to 1,689,600)"},
    {D, 14, 4, 1049600, "MACD short 4: 1039360 x 0.6 + 1040 x 1024 x 0.4"},
    {D, 15, 7, 1059840, "MACD long 8, lead: 1035 x 1024"},
    {D, 15, 8, 1070080, "MACD long 8: 1059840 x 7/9 + 1080 x 1024 x 2/9"},
    {D, 16, 4, -10240, "MACD line: 1049600 - 1059840"},
    {D, 17, 4, -17066, "MACD signal 3: (-20480 - 20480 - 10240) / 3"},
    {D, 17, 9, 20480, "MACD signal 3 where the line is 20480 throughout"},
    {D, 18, 4, 6826, "MACD histogram: -10240 + 17066"},
    {D, 19, 1, 10, "+DM: the high rose by 10"},
    {D, 19, 60, 0, "+DM on the drop"},
    {D, 20, 60, 30, "-DM: the low fell by 30"},
    {D, 21, 0, 10, "true range of bar 0: high - low"},
    {D, 21, 1, 15, "true range: high 1015 - previous close 1000"},
    {D, 21, 60, 35, "true range: previous close 1590 - low 1555"},
    {D, 22, 1, 6666, "+DM/TR: 10 x 10000 / 15"},
    {D, 23, 60, 8571, "-DM/TR: 30 x 10000 / 35"},
    {D, 24, 2, 4444, "+DI 3, lead: (0 + 6666 + 6666) / 3"},
    {D, 24, 3, 6666, "+DI 3"},
    {D, 25, 60, 2142, "-DI 4: 8571 / 4"},
    {D, 25, 64, 0, "-DI 4 past the drop"},
    {D, 26, 60, 3495, "DX: (4444 - 2142) x 10000 / (4444 + 2142)"},
    {D, 27, 60, 8699, "ADX 5: (4 x 10000 + 3495) / 5"},
    {D, 28, 4, 1020, "S-ROC average 5, lead: the mean of 1000..1040"},
    {D, 28, 5, 1030, "S-ROC average 5: 1020 x 2/3 + 1050 / 3"},
    {D, 29, 0, 5000, "S-ROC lead"},
    {D, 29, 5, 10098, "S-ROC 3: 1030 x 10000 / 1020"},
    {D, 30, 3, 5000, "psychological 4, lead"},
    {D, 30, 60, 7500, "psychological 4: 3 of 4 closes not falling"},
    {D, 31, 61, 8750, "psychological 8: 7 of 8"},
    {D, 32, 69, 9166, "psychological 12: 11 of 12"},
    {D, 33, 1, 21, "OBV in blocks of 100 (the first 20 volumes add up to 59,000): 2100 / 100"},
    {D, 33, 60, 2870, "OBV: 20 x 59 + 59 x 60 / 2 = 2950, then 8000 / 100 less on the drop"},
    {D, 34, 3, 32, "OBV average 4, lead: (0 + 21 + 43 + 66) / 4"},
    {D, 34, 4, 55, "OBV average 4: 32 x 0.6 + 90 x 0.4"},
    {D, 35, 69, 1650, "typical price: (1655 + 1645 + 1650) / 3"},
    {D, 36, 59, 0, "parabolic: rising"},
    {D, 36, 60, 1, "parabolic: the low 1555 under the SAR, falling"},
    {D, 37, 50, 50000, "volume ratio 6, rises only"},
    {D, 37, 61, 48875, "volume ratio 6: (7600 + 7700 + 7800 + 7900 + 8100) / 8000"},
    {D, 38, 4, 10000, "advance/decline before the calendar"},
    {D, 38, 5, 9000, "advance/decline: the first calendar date"},
    {D, 38, 30, 9024, "advance/decline: a date the calendar lacks carries bar 29's value"},
    {D, 38, 31, 9025, "advance/decline: the calendar position after the gap"},
    {D, 38, 69, 9063, "advance/decline: the last calendar date"},
    {W, 2, 14, 9900, "weekly RSI 5, rises only"},
    {W, 38, 0, 10000, "weekly advance/decline: the first week precedes the calendar"},
    {W, 38, 1, 8000, "weekly advance/decline: the calendar's first week"},
    {W, 38, 14, 8013, "weekly advance/decline: the calendar's last week"},
    {M, 2, 3, 5000, "monthly RSI 5 of 4 bars: the lead value only"},
    {M, 11, 3, 5000, "monthly %K 5 of 4 bars"},
    {M, 12, 3, 50, "monthly %D of 4 bars"},
    {M, 38, 3, 7003, "monthly advance/decline"},
};

// Real lines stay in yen and are not rounded. Each Bollinger deviation is measured from the centre
// of its own bar. On the straight rise the 5-bar centre trails the price by two bars, or 20 yen,
// so the variance is 20^2. At bar 64 the five deviations are -12, -4, 4, 12 and 20, whose squares
// add up to 720, and 720 / 5 = 144 gives a sigma of 12.
const RealProbe kRealProbes[] = {
    {D, 0, 2, 1010.0, "price average 3, lead: (1000 + 1010 + 1020) / 3"},
    {D, 0, 62, 1570.0, "price average 3: (1560 + 1570 + 1580) / 3"},
    {D, 1, 62, 1576.0, "price average 5: (1580 + 1590 + 1560 + 1570 + 1580) / 5"},
    {D, 2, 69, 1605.0, "price average 10: the mean of 1560..1650"},
    {D, 3, 50, 1405.0, "price average 20: the mean of bars 31..50"},
    {D, 4, 39, 1195.0, "price average 40, lead"},
    {D, 4, 40, 1205.0, "price average 40"},
    {D, 5, 69, 1650.0, "price average 80 of 70 bars: the close"},
    {D, 6, 0, 1260.0, "conversion line, led back from bar 30: (1305 + 1215) / 2"},
    {D, 6, 61, 1560.0, "conversion line: (1595 + 1525) / 2"},
    {D, 7, 30, 1175.0, "base line: (1305 + 1045) / 2"},
    {D, 7, 69, 1545.0, "base line: (1655 + 1435) / 2"},
    {D, 8, 30, 1217.5, "leading span 1: (1260 + 1175) / 2"},
    {D, 8, 69, 1577.5, "leading span 1: (1610 + 1545) / 2"},
    {D, 9, 0, 1265.0, "leading span 2, led back from bar 52: (1525 + 1005) / 2"},
    {D, 9, 69, 1415.0, "leading span 2: (1655 + 1175) / 2"},
    {D, 10, 60, 1560.0, "lagging line: the close"},
    {D, 11, 4, 1020.0, "Bollinger centre 5, lead"},
    {D, 11, 64, 1580.0, "Bollinger centre 5"},
    {D, 12, 50, 1500.0, "+1 sigma: every squared deviation is 20^2 on the straight rise"},
    {D, 13, 50, 1460.0, "-1 sigma"},
    {D, 14, 50, 1520.0, "+2 sigma"},
    {D, 15, 50, 1440.0, "-2 sigma"},
    {D, 16, 50, 1540.0, "+3 sigma"},
    {D, 17, 50, 1420.0, "-3 sigma"},
    {D, 12, 64, 1592.0, "+1 sigma: (144 + 16 + 16 + 144 + 400) / 5 = 12^2 around 1580"},
    {D, 17, 64, 1544.0, "-3 sigma"},
    {D, 18, 2, 995.4, "SAR: 995 + (1015 - 995) x 0.02"},
    {D, 18, 60, 1595.0, "SAR at the reversal: the extreme point of the rise"},
    {D, 18, 61, 1594.2, "SAR: 1595 + (1555 - 1595) x 0.02"},
    {W, 0, 14, 1635.0, "weekly price average 2: (1620 + 1650) / 2"},
    {W, 5, 14, 18300.0 / 13, "weekly price average 13: the closes of weeks 2..14 add up to 18300"},
    {M, 0, 3, 1605.0, "monthly price average 2: (1560 + 1650) / 2"},
    {M, 5, 3, 1650.0, "monthly price average 12 of 4 bars: the close"},
    {M, 6, 3, 0.0, "no Ichimoku line on 4 bars"},
    {M, 18, 3, 1024.904, "monthly SAR: 995 + 370 x 0.02 = 1002.4, then + (1565 - 1002.4) x 0.04"},
};

TEST_F(ComputeIndicatorsTest, EveryFirstSetSeriesMatchesTheValuesWorkedOutByHand)
{
    ASSERT_TRUE(ComputeIndicators(kStock, ctx_.get()));
    for (int p = 0; p < kChartPeriods; ++p) {
        // The periods used are stored with the results, so a reader of the context can tell what
        // its series were computed with.
        EXPECT_EQ(memcmp(&ctx_->periods[p].params, &g_settings.indicatorParams[p], sizeof(IndicatorParams)), 0) << p;
        for (int s = 0; s < kIntSeriesSlots; ++s) EXPECT_EQ(Int(p, s).count, kBars[p]) << p << " int " << s;
        for (int s = 0; s < kRealSeriesSlots; ++s) EXPECT_EQ(Real(p, s).count, kBars[p]) << p << " real " << s;
    }
    for (const IntProbe& probe : kIntProbes)
        EXPECT_EQ(Int(probe.period, probe.slot).values[probe.bar], probe.expected)
            << "period " << probe.period << " int " << probe.slot << " bar " << probe.bar << ": " << probe.why;
    // Allows a difference of a few units in the last place, because the expected values were
    // worked out in decimals such as 995.4, which binary doubles cannot hold exactly.
    for (const RealProbe& probe : kRealProbes)
        EXPECT_DOUBLE_EQ(Real(probe.period, probe.slot).values[probe.bar], probe.expected)
            << "period " << probe.period << " real " << probe.slot << " bar " << probe.bar << ": " << probe.why;
    // Every int and real slot of the daily period is probed above.
    std::vector<bool> intSeen(kIntSeriesSlots), realSeen(kRealSeriesSlots);
    // Only daily rows count. The or keeps a slot marked when a later weekly or monthly row names
    // it again, as the one for int slot 2 does.
    for (const IntProbe& probe : kIntProbes) intSeen[probe.slot] = intSeen[probe.slot] || probe.period == D;
    for (const RealProbe& probe : kRealProbes) realSeen[probe.slot] = realSeen[probe.slot] || probe.period == D;
    // Fails as soon as a series slot is added without a daily probe, so a new indicator needs a
    // row in the tables above.
    EXPECT_EQ(std::count(intSeen.begin(), intSeen.end(), true), kIntSeriesSlots);
    EXPECT_EQ(std::count(realSeen.begin(), realSeen.end(), true), kRealSeriesSlots);
}

TEST_F(ComputeIndicatorsTest, WithoutASignalFileTheSecondSetIsLeftAloneAndTheMarksAreCleared)
{
    // Nothing has loaded a signal file in this fixture, and a null pointer for its periods is what
    // switches the second set off.
    EXPECT_EQ(CurrentIndicatorInputs().secondParams, nullptr);
    for (ChartPeriodBlock& block : ctx_->periods) FillUntouched(block.intSeries2, block.realSeries2);
    ScenarioMarks& marks = ctx_->marks;
    // Leftover marks are planted in the first and the last slot, as codes and as values, so
    // clearing only a part of them would show.
    marks.pluginCodes[0]->count = 7;
    marks.pluginCodes[0]->codes[3] = 0x9E;
    marks.ownCodes[15]->count = 70;
    marks.ownCodes[15]->codes[69] = 0x9D;
    marks.ownValues[15]->count = 3;
    marks.ownValues[15]->values[1] = 5;

    ASSERT_TRUE(ComputeIndicators(kStock, ctx_.get()));

    for (int p = 0; p < kChartPeriods; ++p) {
        for (int s = 0; s < kIntSeriesSlots; ++s) EXPECT_TRUE(IsUntouched(Int2(p, s), s)) << p << " int " << s;
        for (int s = 0; s < kRealSeriesSlots; ++s) EXPECT_TRUE(IsUntouched(Real2(p, s), s)) << p << " real " << s;
    }
    // Both the count and the old contents have to be zero. Resetting the count alone would leave
    // stale codes for a reader that goes by the bar index.
    EXPECT_EQ(marks.pluginCodes[0]->count, 0);
    EXPECT_EQ(marks.pluginCodes[0]->codes[3], 0);
    EXPECT_EQ(marks.ownCodes[15]->count, 0);
    EXPECT_EQ(marks.ownCodes[15]->codes[69], 0);
    EXPECT_EQ(marks.ownValues[15]->count, 0);
    EXPECT_EQ(marks.ownValues[15]->values[1], 0);
}

TEST_F(ComputeIndicatorsTest, AContextWithoutBuffersIsRefused)
{
    // Its buffer pointers are all null, so the call must refuse before it touches a series.
    ChartContext empty = {};
    EXPECT_FALSE(ComputeIndicators(kStock, &empty));
    // The context is complete this time, and the missing user periods alone are enough for a
    // refusal.
    const IndicatorInputs noParams = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_FALSE(ComputeIndicatorsWith(kStock, ctx_.get(), noParams));
}

// ------------------------------------------------------------ second set

// Whether the file's periods match the user's or not, the second set holds
// what a computation with the file's periods gives.
TEST_F(ComputeIndicatorsTest, TheSecondSetEqualsAComputationWithTheFilesPeriods)
{
    // A variant changes the file's record in two steps, first the lengthening and then the single
    // entries. The given changes apply alike to the daily, weekly and monthly record.
    struct Variant {
        const char* id;
        bool lengthenAll;                                 // every period one bar longer
        std::vector<std::pair<int, uint16_t>> changes;   // entry, period; in every period
    };
    // The mixed variant covers both paths in one run. Its first daily average of 20 days is the
    // user's fourth, its RSI of 14 the user's third and its deviation pair 10 and 0 the user's
    // second, so these can be copied. The average of 7 days or the long MACD average of 9 has no
    // match in the daily record and must be computed.
    const Variant variants[] = {
        {"the user's periods", false, {}},
        {"every period one longer", true, {}},
        {"some the same, some not", false,
         {{0, 20}, {1, 3}, {2, 7}, {6, 10}, {7, 9}, {8, 14}, {9, 6}, {11, 9}, {12, 4}, {14, 10}, {15, 5},
          {16, 5}, {17, 0}, {18, 6}, {19, 0}, {24, 9}, {25, 5}, {27, 5}, {28, 4}, {20, 6}, {34, 7}, {37, 8},
          {38, 25}, {31, 12}}},
    };
    const IndicatorNeedMask everything = EveryIndicator();
    for (const Variant& variant : variants) {
        IndicatorParams file[kChartPeriods];
        memcpy(file, g_settings.indicatorParams, sizeof file);
        for (IndicatorParams& record : file) {
            // Entries of 0 become 1 as well, so a deviation rate that had no second average now
            // gets a period of 1 there.
            if (variant.lengthenAll)
                for (int entry = 0; entry < kParamPriceRange; ++entry) ++record.entries[entry];
            for (const auto& [entry, period] : variant.changes) record.entries[entry] = period;
        }
        ContextBuffer ctx = NewLoadedContext();
        ContextBuffer expected = ComputedWith(file);
        ASSERT_TRUE(ctx && expected);
        // No restriction is given, so the first set is computed with the user's periods before the
        // second set draws on it.
        const IndicatorInputs inputs = {g_settings.indicatorParams, nullptr, file, &everything};
        ASSERT_TRUE(ComputeIndicatorsWith(kStock, ctx.get(), inputs));
        // Series can be compared from bar 0 on, bands included: both contexts start zero-filled,
        // so bars that the bands leave out hold 0.0 in both.
        for (int p = 0; p < kChartPeriods; ++p)
            for (SeriesSlot slot : AllSlots())
                EXPECT_TRUE(SecondEqualsFirst(ctx->periods[p], expected->periods[p], slot))
                    << variant.id << ", period " << p << Describe(slot);
    }
}

// The first set is never recomputed here (a restriction without periods)
// and holds markers, so a copy shows as the marker of the slot it came from.
struct CopiedSlot {
    // from is a slot of the first set and to one of the second. They differ when the file's member
    // matches another member of the user's group.
    bool real;
    int from, to;
};
// Each slot of the second set belongs to at most one of the three lists, and a slot in none of
// them has to stay untouched. A slot forgotten here therefore fails the last check of the test.
struct SecondSetCase {
    const char* id;
    int period;
    std::vector<int> flags;                           // of the file's mask, in that period
    std::vector<std::pair<int, uint16_t>> changes;    // the file's periods differing from the user's defaults
    std::vector<CopiedSlot> copied;
    std::vector<SeriesSlot> computed;                 // with the file's periods, from the prices
    // These cannot be compared with a reference, because they are worked out from marker values
    // instead of real series.
    std::vector<SeriesSlot> derived;                  // from copied series: neither marker nor untouched
};

// Both ends are included: 14 to 18 gives the five pairs of the MACD group, each copied to its own
// number.
std::vector<CopiedSlot> SameSlots(bool real, int first, int last)
{
    std::vector<CopiedSlot> slots;
    for (int slot = first; slot <= last; ++slot) slots.push_back({real, slot, slot});
    return slots;
}

// The first list is taken by value and serves as the result. The fold appends the others to it
// from left to right.
template <typename... Lists>
std::vector<CopiedSlot> Joined(std::vector<CopiedSlot> slots, const Lists&... more)
{
    (slots.insert(slots.end(), more.begin(), more.end()), ...);
    return slots;
}

// Flag numbers follow the need mask: 0 to 5 price averages, 6 and 7 volume, 8 to 10 RSI, 11 to 13
// RCI, 14 to 16 deviation, 17 stochastics, 18 MACD, 19 DMI, 20 S-ROC, 21 to 23 psychological lines
// and 24 onward the single indicators. Groups are reused in part: with another long average the
// short MACD line is copied, the long one computed from prices, and the line, signal and histogram
// derived from those two.
const SecondSetCase kSecondSetCases[] = {
    {"a 25-day first average is the user's second one", D, {0, 1}, {{0, 25}, {1, 7}},
     {{true, 1, 0}}, {{true, 1}}, {}},
    {"the first of equal weekly averages is taken", W, {0}, {{0, 13}}, {{true, 1, 0}}, {}, {}},
    {"like members: volume, RSI, RCI, psychological", D, {6, 8, 11, 21}, {{6, 13}, {8, 27}, {11, 27}, {31, 24}},
     {{false, 1, 0}, {false, 4, 2}, {false, 7, 5}, {false, 32, 30}}, {}, {}},
    {"deviation rates match by both averages", D, {14, 15}, {{14, 26}, {15, 6}, {18, 5}},
     {{false, 9, 8}}, {{false, 9}}, {}},
    {"MACD with the user's periods", D, {18}, {}, SameSlots(false, 14, 18), {}, {}},
    {"MACD with another long average", D, {18}, {{24, 30}}, {{false, 14, 14}}, {{false, 15}},
     {{false, 16}, {false, 17}, {false, 18}}},
    {"DMI with another +DI span", D, {19}, {{26, 10}}, Joined(SameSlots(false, 19, 23), SameSlots(false, 25, 25)),
     {}, {{false, 24}, {false, 26}, {false, 27}}},
    {"DMI with the user's periods", D, {19}, {}, SameSlots(false, 19, 27), {}, {}},
    {"stochastics, S-ROC, volume ratio, advance/decline with the user's periods", M, {17, 20, 27, 28}, {},
     Joined(SameSlots(false, 11, 13), SameSlots(false, 28, 29), SameSlots(false, 37, 38)), {}, {}},
    {"stochastics, S-ROC, volume ratio, advance/decline with other periods", D, {17, 20, 27, 28},
     {{22, 4}, {30, 5}, {37, 12}, {38, 10}}, {},
     {{false, 11}, {false, 12}, {false, 13}, {false, 28}, {false, 29}, {false, 37}, {false, 38}}, {}},
    {"OBV with another average", W, {24}, {{34, 20}}, {{false, 33, 33}}, {}, {{false, 34}}},
    {"Bollinger with the user's span", D, {25}, {}, Joined(SameSlots(false, 35, 35), SameSlots(true, 11, 17)), {},
     {}},
    // The bands are written from bar 20 on only: the bars before keep what they held.
    {"Bollinger with another span", D, {25}, {{35, 20}}, {}, {{false, 35}, {true, 11}},
     {{true, 12}, {true, 13}, {true, 14}, {true, 15}, {true, 16}, {true, 17}}},
    {"parabolic SAR", M, {26}, {}, {{false, 36, 36}, {true, 18, 18}}, {}, {}},
};

// Overloads chosen by the series type, so the templates below can ask for a marker without knowing
// whether the series is int or real.
int32_t MarkerOf(const IntSeries&, int slot, int bar) { return FirstSetMarker(slot, bar); }
double MarkerOf(const RealSeries&, int slot, int bar) { return FirstSetRealMarker(slot, bar); }

template <typename Series>
::testing::AssertionResult HoldsMarkerOf(const Series& series, int slot, int bars)
{
    // A copy has to bring the count along with the values, and the count must be that of the
    // period, not the untouched one.
    if (series.count != bars) return ::testing::AssertionFailure() << "count " << series.count;
    for (int i = 0; i < bars; ++i)
        if (series.values[i] != MarkerOf(series, slot, i)) return ::testing::AssertionFailure() << "bar " << i;
    return ::testing::AssertionSuccess();
}

// Written with the bar count, its last value neither a marker nor untouched.
template <typename Series>
::testing::AssertionResult IsNewlyWritten(const Series& series, int slot, int bars)
{
    if (series.count != bars) return ::testing::AssertionFailure() << "count " << series.count;
    // Only the last bar is examined, because a kernel such as the bands' leaves the leading bars
    // as they were. The last bar is written whenever the period fits into the series.
    const auto last = series.values[bars - 1];
    if (last == MarkerOf(series, slot, bars - 1) || last == Untouched(slot))
        return ::testing::AssertionFailure() << "last value " << last;
    return ::testing::AssertionSuccess();
}

// Applies check to the int or real series of a slot of one set of a block.
template <typename Check>
::testing::AssertionResult OnSlot(const ChartPeriodBlock& block, bool secondSet, SeriesSlot slot, Check check)
{
    // The two branches pass different types, so check must be a generic lambda or another callable
    // that takes both.
    if (slot.real) return check(*(secondSet ? block.realSeries2 : block.realSeries)[slot.slot]);
    return check(*(secondSet ? block.intSeries2 : block.intSeries)[slot.slot]);
}

bool Lists(const std::vector<SeriesSlot>& slots, SeriesSlot wanted)
{
    return std::any_of(slots.begin(), slots.end(),
                       [&](const SeriesSlot& s) { return s.real == wanted.real && s.slot == wanted.slot; });
}

TEST_F(ComputeIndicatorsTest, TheSecondSetCopiesWhatTheRulesReuseAndComputesTheRest)
{
    constexpr bool kSecond = true;
    IndicatorParams user[kChartPeriods];
    // The table rows are written against the default periods and not against the short ones of
    // SetFixtureParams. Changing a default can therefore turn a copied slot into a computed one.
    ResetIndicatorParamRecords(user);
    IndicatorRestriction nothing = {};
    // Switched on with no period flagged, which keeps the first set from being recomputed and so
    // leaves the markers in place for the second set to copy.
    nothing.on = 1;
    for (const SecondSetCase& row : kSecondSetCases) {
        IndicatorParams file[kChartPeriods];
        memcpy(file, user, sizeof file);
        // Only the period of the row differs from the user's; the other two records stay equal.
        for (const auto& [entry, period] : row.changes) file[row.period].entries[entry] = period;
        IndicatorNeedMask mask = {};
        for (int flag : row.flags) mask.flags[row.period][flag] = 1;

        ContextBuffer ctx = NewLoadedContext();
        // Computed without the restriction, so its first set holds true values for the file's
        // periods to compare the computed slots with.
        ContextBuffer expected = ComputedWith(file);
        ASSERT_TRUE(ctx && expected);
        const int bars = kBars[row.period];
        ChartPeriodBlock& block = ctx->periods[row.period];
        // The pattern goes into all three periods, since the last check looks for stray writes in
        // each. The markers that follow are needed only in the period of the row.
        for (ChartPeriodBlock& each : ctx->periods) FillUntouched(each.intSeries2, each.realSeries2);
        for (int s = 0; s < kIntSeriesSlots; ++s) FillInt(block.intSeries[s], bars, FirstSetMarker, s);
        for (int s = 0; s < kRealSeriesSlots; ++s) FillReal(block.realSeries[s], bars, FirstSetRealMarker, s);
        const IndicatorInputs inputs = {user, &nothing, file, &mask};
        ASSERT_TRUE(ComputeIndicatorsWith(kStock, ctx.get(), inputs)) << row.id;

        // Collects each slot that the row expects to be written; the copied ones are added while
        // they are checked.
        std::vector<SeriesSlot> written(row.computed.begin(), row.computed.end());
        written.insert(written.end(), row.derived.begin(), row.derived.end());
        for (const CopiedSlot& copy : row.copied) {
            written.push_back({copy.real, copy.to});
            EXPECT_TRUE(OnSlot(block, kSecond, {copy.real, copy.to},
                               [&](const auto& series) { return HoldsMarkerOf(series, copy.from, bars); }))
                << row.id << ": from " << copy.from << " to" << Describe({copy.real, copy.to});
        }
        const ChartPeriodBlock& want = expected->periods[row.period];
        for (const SeriesSlot& slot : row.computed)
            EXPECT_TRUE(SecondEqualsFirst(block, want, slot)) << row.id << ": computed" << Describe(slot);
        for (const SeriesSlot& slot : row.derived) {
            // The slot is captured for its own marker and its own untouched value, both of which
            // the last bar must differ from.
            auto newlyWritten = [&](const auto& series) { return IsNewlyWritten(series, slot.slot, bars); };
            EXPECT_TRUE(OnSlot(block, kSecond, slot, newlyWritten))
                << row.id << ": derived" << Describe(slot);
        }
        // Everything else of the second set, in every period, is as it was.
        for (int p = 0; p < kChartPeriods; ++p) {
            for (SeriesSlot slot : AllSlots()) {
                // The same slot number in another period is not skipped, so writing into the wrong
                // period is caught. The second set's Ichimoku lines must be untouched as well,
                // because no period is computed here.
                if (p == row.period && Lists(written, slot)) continue;
                auto untouched = [&](const auto& series) { return IsUntouched(series, slot.slot); };
                EXPECT_TRUE(OnSlot(ctx->periods[p], kSecond, slot, untouched))
                    << row.id << ", period " << p << Describe(slot);
            }
        }
    }
}

TEST_F(ComputeIndicatorsTest, IchimokuLinesFollowTheFirstSetInEveryComputedPeriod)
{
    // An empty mask asks for no indicator. The Ichimoku lines have no flag of their own, so they
    // have to arrive in the second set all the same.
    const IndicatorNeedMask none = {};
    for (ChartPeriodBlock& block : ctx_->periods) FillUntouched(block.intSeries2, block.realSeries2);
    const IndicatorInputs inputs = {g_settings.indicatorParams, nullptr, g_settings.indicatorParams, &none};
    ASSERT_TRUE(ComputeIndicatorsWith(kStock, ctx_.get(), inputs));
    for (int p = 0; p < kChartPeriods; ++p) {
        // The range includes both ends, from the conversion to the lagging line.
        for (int s = kRealIchimokuConversion; s <= kRealIchimokuLagging; ++s)
            EXPECT_TRUE(SameSeries(Real2(p, s), Real(p, s))) << p << " real " << s;
        // The file's periods equal the user's, so these slots could have been copied. They stay as
        // they were because their flags are off.
        EXPECT_TRUE(IsUntouched(Real2(p, kRealPriceAverage), kRealPriceAverage)) << p;
        EXPECT_TRUE(IsUntouched(Int2(p, kIntAdvanceDecline), kIntAdvanceDecline)) << p;
    }
}

// ----------------------------------------------------------- restriction

TEST_F(ComputeIndicatorsTest, TheBacktestRestrictionComputesOnlyTheFlaggedPeriodsAndIndicators)
{
    // The full reference is made before the restriction is set and passes none itself, so it holds
    // each period and indicator.
    ContextBuffer everything = ComputedWith(g_settings.indicatorParams);
    ASSERT_TRUE(everything);
    for (ChartPeriodBlock& block : ctx_->periods) FillUntouched(block.intSeries, block.realSeries);
    g_indicatorRestriction.on = 1;
    g_indicatorRestriction.periodFlags[kPeriodDaily] = 1;
    // The mask asks for everything in all three periods, yet only the daily period is flagged. The
    // period flag therefore has to win over the mask.
    g_indicatorRestriction.mask = EveryIndicator();

    ASSERT_TRUE(ComputeIndicators(kStock, ctx_.get()));
    const ChartPeriodBlock& daily = ctx_->periods[kPeriodDaily];
    for (int s = 0; s < kIntSeriesSlots; ++s)
        EXPECT_TRUE(SameSeries(*daily.intSeries[s], *everything->periods[D].intSeries[s])) << "int " << s;
    // The Bollinger bands are written from the bar of their span on.
    const int bandsFrom = g_settings.indicatorParams[D].entries[kParamBollinger];
    for (int s = 0; s < kRealSeriesSlots; ++s) {
        // The centre is left out of the range because it is written from bar 0. The bands before
        // bar 5 hold the untouched pattern here but 0.0 in the reference, so comparing them would
        // fail without a real difference.
        const bool band = s > kRealBollingerCentre && s <= kRealBollingerDown3;
        EXPECT_TRUE(SameSeries(*daily.realSeries[s], *everything->periods[D].realSeries[s], band ? bandsFrom : 0))
            << "real " << s;
    }
    // The flags for these periods are set in the mask, so this is where ignoring the period flag
    // would show.
    for (int p : {W, M}) {
        for (int s = 0; s < kIntSeriesSlots; ++s) EXPECT_TRUE(IsUntouched(Int(p, s), s)) << p << " int " << s;
        for (int s = 0; s < kRealSeriesSlots; ++s) EXPECT_TRUE(IsUntouched(Real(p, s), s)) << p << " real " << s;
    }
}

TEST_F(ComputeIndicatorsTest, RestrictedMembersAreComputedOneByOneAndIchimokuWithItsPeriod)
{
    ContextBuffer everything = ComputedWith(g_settings.indicatorParams);
    ASSERT_TRUE(everything);
    for (ChartPeriodBlock& block : ctx_->periods) FillUntouched(block.intSeries, block.realSeries);
    g_indicatorRestriction.on = 1;
    g_indicatorRestriction.periodFlags[kPeriodWeekly] = 1;
    // Members are picked from the middle or the end of their groups, so computing a whole group
    // for one flag is noticed. The braces around the last entry make it an int like the sums,
    // since the list needs a single type.
    for (int flag : {kNeedPriceAverage + 3, kNeedRsi + 1, kNeedPsychological + 2, int{kNeedMacd}})
        g_indicatorRestriction.mask.flags[kPeriodWeekly][flag] = 1;
    g_indicatorRestriction.mask.flags[kPeriodDaily][kNeedDmi] = 1;   // the daily period is not flagged

    ASSERT_TRUE(ComputeIndicators(kStock, ctx_.get()));
    // RSI 2, psychological line 3, MACD; price average 4 and the Ichimoku lines.
    const std::vector<SeriesSlot> computed = {
        {false, kIntRsi + 1}, {false, kIntPsychological + 2}, {false, 14}, {false, 15}, {false, 16}, {false, 17},
        {false, 18},          {true, kRealPriceAverage + 3},   {true, 6},   {true, 7},   {true, 8},   {true, 9},
        {true, 10}};
    const ChartPeriodBlock& want = everything->periods[W];
    for (int p = 0; p < kChartPeriods; ++p) {
        for (int s = 0; s < kIntSeriesSlots; ++s) {
            // MACD is one flag but five series, int slots 14 to 18. Real slots 6 to 10 are
            // expected although no flag names them, because the Ichimoku lines come with the
            // period.
            if (p == W && Lists(computed, {false, s})) {
                EXPECT_TRUE(SameSeries(Int(p, s), *want.intSeries[s])) << "int " << s;
            } else {
                EXPECT_TRUE(IsUntouched(Int(p, s), s)) << p << " int " << s;
            }
        }
        for (int s = 0; s < kRealSeriesSlots; ++s) {
            if (p == W && Lists(computed, {true, s})) {
                EXPECT_TRUE(SameSeries(Real(p, s), *want.realSeries[s])) << "real " << s;
            } else {
                EXPECT_TRUE(IsUntouched(Real(p, s), s)) << p << " real " << s;
            }
        }
    }
    // The restriction ends with the run.
    ClearIndicatorRestriction();
    // The monthly OBV was untouched after the restricted run, so finding the full result now shows
    // that the restriction no longer applies.
    ASSERT_TRUE(ComputeIndicators(kStock, ctx_.get()));
    EXPECT_TRUE(SameSeries(Int(M, kIntObv), *everything->periods[M].intSeries[kIntObv]));
}

// The RCI lines are computed in one call: a restricted run writes exactly the
// wanted lines, each with its own period.
TEST_F(ComputeIndicatorsTest, RestrictedRciLinesTogetherWriteOnlyTheWantedOnes)
{
    for (ChartPeriodBlock& block : ctx_->periods) FillUntouched(block.intSeries, block.realSeries);
    g_indicatorRestriction.on = 1;
    g_indicatorRestriction.periodFlags[kPeriodDaily] = 1;
    // The first and the third line are wanted and the second is not. The gap matters because one
    // call computes the lines together, and a packed list of periods could end up in the wrong
    // slots.
    g_indicatorRestriction.mask.flags[kPeriodDaily][kNeedRci] = 1;
    g_indicatorRestriction.mask.flags[kPeriodDaily][kNeedRci + 2] = 1;

    ASSERT_TRUE(ComputeIndicators(kStock, ctx_.get()));
    for (int k : {0, 2}) {
        // Left uninitialised on purpose of the comparison only: SameSeries reads the count and the
        // bars within it, which ComputeRci writes.
        IntSeries alone;
        ComputeRci(ctx_->periods[D].adjusted, &alone, g_settings.indicatorParams[D].entries[kParamRci + k]);
        EXPECT_TRUE(SameSeries(Int(D, kIntRci + k), alone)) << "line " << k;
    }
    // Checked over the whole capacity, so even a temporary result written into the unwanted line
    // would be found.
    EXPECT_TRUE(IsUntouched(Int(D, kIntRci + 1), kIntRci + 1));
}

}  // namespace

// The operand values of one bar: the price items worked out by hand on a
// small fixture stock, every item read from an indicator series, the shifted
// Ichimoku items around their first bars, the range positions over months
// and bars, and what a value that cannot be computed becomes.
#include "analysis/OperandValues.h"

#include "ContextBuffer.h"
#include "stockdb/DailyPriceFixture.h"

#include "analysis/AverageKernels.h"
#include "analysis/ChartContext.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr PackedStockCode kStock = PackCode('7', '2', '0', '3');
constexpr int kBars = 60;
constexpr PackedDate kFirstDay = PackDate(2024, 1, 9);

// The fixture stock: closes 1000 + 50 x bar, high and low 1/50 of the close
// above and below it (so the daily swing is always 4 % of the middle), open
// 10 yen below the close, volume 100 + bar.
DailyBar FixtureBar(int i)
{
    const int32_t close = 1000 + 50 * i;
    return DailyBar{AddBusinessDays(kFirstDay, i), close - 10, close + close / 50, close - close / 50, close, 100 + i};
}

// Each series slot holds a value that names its slot and bar, so that a
// misread slot or bar shows.
int32_t IntMarker(int slot, int bar) { return 100000 * (slot + 1) + bar; }
double RealMarker(int slot, int bar) { return 5000.0 + 1000.0 * slot + bar / 4.0; }

ContextBuffer FixtureContext(int bars = kBars)
{
    ContextBuffer ctx(new ChartContext{});
    EXPECT_TRUE(AllocChartContextBuffers(ctx.get()));
    for (ChartPeriodBlock& block : ctx->periods) {
        block.adjusted->code = kStock;
        block.adjusted->count = bars;
        for (int i = 0; i < bars; ++i) block.adjusted->bars[i] = FixtureBar(i);
        for (int s = 0; s < kIntSeriesSlots; ++s) {
            block.intSeries[s]->count = bars;
            for (int i = 0; i < bars; ++i) block.intSeries[s]->values[i] = IntMarker(s, i);
        }
        for (int s = 0; s < kRealSeriesSlots; ++s) {
            block.realSeries[s]->count = bars;
            for (int i = 0; i < bars; ++i) block.realSeries[s]->values[i] = RealMarker(s, i);
        }
        for (int k = 0; k < kPriceRangeSpans; ++k)
            block.params.entries[kParamPriceRange + k] = static_cast<uint16_t>(3 + k);
    }
    return ctx;
}

class OperandValuesTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1301", "1332", "2914", "6758", "7203"});   // trading unit 100
        ctx_ = FixtureContext();
    }

    // Fills the daily slot of the fixture stock at bar and returns it.
    const double* Compute(int bar, int slot = kOperandToday, int period = 0)
    {
        ComputeOperandValues(kStock, slot, bar, ctx_.get(), period);
        return RecordOf("7203").operandValues[slot];
    }

    ChartPeriodBlock& Daily() { return ctx_->periods[0]; }

    ContextBuffer ctx_;
};

TEST_F(OperandValuesTest, PriceItemsOfTheLastBarWorkedOutByHand)
{
    const double* v = Compute(59);   // close 3950, previous 3900, high 4029, low 3871, volume 159

    EXPECT_EQ(v[0], 3950.0);
    EXPECT_EQ(v[1], 395000.0);                       // trading unit 100 x close
    EXPECT_DOUBLE_EQ(v[2], 50.0 * 100.0 / 3900.0);   // close change in per cent
    EXPECT_EQ(v[3], 159.0);
    EXPECT_EQ(v[4], 628050.0);                       // 3950 x 159
    EXPECT_DOUBLE_EQ(v[5], 604550.0);                // (581250 + 592800 + 604450 + 616200 + 628050) / 5
    EXPECT_DOUBLE_EQ(v[6], 575925.0);                // bars 50..59: 5,759,250 / 10
    EXPECT_NEAR(v[8], 4.0, 1e-12);                   // 100 x mean of (high - low) / middle over 20 bars
    EXPECT_EQ(v[58], 3940.0);
    EXPECT_EQ(v[59], 4029.0);
    EXPECT_EQ(v[60], 3871.0);
    EXPECT_EQ(v[75], 0.0);
    EXPECT_EQ(v[76], 0.0);
}

TEST_F(OperandValuesTest, AveragesOfTradingValueTakeTheBarsThereAre)
{
    const double* v = Compute(2);   // bars 0..2: 1000 x 100, 1050 x 101, 1100 x 102

    EXPECT_DOUBLE_EQ(v[5], (100000.0 + 106050.0 + 112200.0) / 3);
    EXPECT_DOUBLE_EQ(v[6], v[5]);
}

TEST_F(OperandValuesTest, UnitPriceOfFifteenHundredYenInHundredsIs150000)
{
    Daily().adjusted->bars[10].close = 1500;
    EXPECT_EQ(Compute(10)[1], 150000.0);
}

TEST_F(OperandValuesTest, UnitPriceBeyondThirtyTwoBitsStaysPositive)
{
    RecordOf("7203").info.tradingUnit = 1000;
    Daily().adjusted->bars[10].close = 3000000;
    EXPECT_EQ(Compute(10)[1], 3.0e9);
}

// Items read from one indicator series at the bar; /100 where the series
// holds hundredths. Slots as the indicator computation fills them.
struct SeriesItemCase {
    int item;
    bool real;
    int slot;
    bool hundredths;
};

const SeriesItemCase kSeriesItems[] = {
    {9, true, 0, false},   {10, true, 1, false},  {11, true, 2, false},  {12, true, 3, false},
    {13, true, 4, false},  {14, true, 5, false},  {15, false, 0, false}, {16, false, 1, false},
    {17, false, 2, true},  {18, false, 3, true},  {19, false, 4, true},  {20, false, 5, true},
    {21, false, 6, true},  {22, false, 7, true},  {23, false, 8, true},  {24, false, 9, true},
    {25, false, 10, true}, {26, false, 11, true}, {27, false, 12, true}, {28, false, 13, true},
    {29, false, 16, true}, {30, false, 17, true}, {31, false, 24, true}, {32, false, 25, true},
    {33, false, 27, true}, {34, false, 29, true}, {35, false, 30, true}, {36, false, 31, true},
    {37, false, 32, true}, {38, false, 33, true}, {39, false, 34, true}, {40, true, 7, false},
    {41, true, 6, false},  {42, true, 10, false}, {50, true, 11, false}, {51, true, 12, false},
    {52, true, 13, false}, {53, true, 14, false}, {54, true, 15, false}, {55, true, 16, false},
    {56, true, 17, false}, {61, true, 18, false}, {62, false, 36, false}, {67, false, 37, true},
    {68, false, 38, true},
};

TEST_F(OperandValuesTest, EveryItemOfASeriesReadsItsSlotAtTheBar)
{
    for (int bar : {40, 59}) {
        const double* v = Compute(bar);
        for (const SeriesItemCase& c : kSeriesItems) {
            SCOPED_TRACE("item " + std::to_string(c.item) + " at bar " + std::to_string(bar));
            const double expected = c.real ? RealMarker(c.slot, bar)
                                           : IntMarker(c.slot, bar) / (c.hundredths ? 100.0 : 1.0);
            EXPECT_EQ(v[c.item], expected);
        }
    }
}

TEST_F(OperandValuesTest, WeeklyAndMonthlySlotsReadTheirOwnPeriod)
{
    ctx_->periods[1].realSeries[0]->values[30] = 777.0;
    ctx_->periods[2].adjusted->bars[20].close = 4444;
    ComputeOperandValues(kStock, kOperandLastWeek, 30, ctx_.get(), 1);
    ComputeOperandValues(kStock, kOperandThisMonth, 20, ctx_.get(), 2);

    EXPECT_EQ(RecordOf("7203").operandValues[kOperandLastWeek][9], 777.0);
    EXPECT_EQ(RecordOf("7203").operandValues[kOperandThisMonth][0], 4444.0);
    EXPECT_EQ(RecordOf("7203").operandValues[kOperandToday][0], 0.0) << "another slot was written";
}

// A stock trading 150 million shares a day: every month passes 2^31 shares, so
// its monthly series is carried in thousands; the items read true sums.
TEST(OperandValuesOfABusyStock, MonthlyVolumeItemsAreTheTrueSums)
{
    ContextBuffer ctx(new ChartContext{});
    ASSERT_TRUE(AllocChartContextBuffers(ctx.get()));
    PriceSeries* daily = ctx->periods[kPeriodDaily].raw;
    daily->code = kStock;
    for (PackedDate date = PackDate(2026, 1, 5); date <= PackDate(2026, 12, 30); date = AddBusinessDays(date, 1))
        daily->bars[daily->count++] = DailyBar{date, 1000, 1000, 1000, 1000, 150000000};
    memcpy(ctx->periods[kPeriodDaily].adjusted, daily, sizeof(PriceSeries));
    BuildPeriodBlocks(ctx.get());
    ChartPeriodBlock& monthly = ctx->periods[kPeriodMonthly];
    ASSERT_EQ(monthly.adjusted->count, 12);
    EXPECT_EQ(VolumeUnitOf(monthly), 1000);
    EXPECT_EQ(VolumeUnitOf(ctx->periods[kPeriodWeekly]), 1) << "a week of 750 million fits";
    monthly.params.entries[kParamVolumeAverage] = 3;
    ComputeVolumeAverage(monthly.adjusted, monthly.intSeries[kIntVolumeAverage], 3);

    // The months' sums by hand, from the days.
    double sums[12] = {};
    for (int i = 0; i < daily->count; ++i) sums[DateMonth(daily->bars[i].date) - 1] += daily->bars[i].volume;
    double out[kOperandItems];
    for (int month = 2; month < 12; ++month) {
        SCOPED_TRACE(testing::Message() << "month " << month + 1);
        FillOperandItems(monthly, month, 100, out);
        EXPECT_GT(sums[month], 2147483647.0);
        EXPECT_EQ(out[kItemVolume], sums[month]);
        EXPECT_EQ(out[kItemTradingValue], 1000.0 * sums[month]);
        const double average = (sums[month - 2] + sums[month - 1] + sums[month]) / 3;
        EXPECT_NEAR(out[kItemVolumeAverage], average, 0.5) << "averaged in shares, not in the series' unit";
    }
    FillOperandItems(ctx->periods[kPeriodDaily], 0, 100, out);
    EXPECT_EQ(out[kItemVolume], 150000000.0) << "the daily series keeps its own volumes";
}

TEST_F(OperandValuesTest, VolatilityIsTheFirstBandOverTheCentre)
{
    RealSeries* const* real = Daily().realSeries;
    real[11]->values[30] = 2000.0;
    real[12]->values[30] = 2100.0;
    EXPECT_DOUBLE_EQ(Compute(30)[57], 5.0);

    for (double centre : {0.0, -10.0}) {
        real[11]->values[30] = centre;
        EXPECT_EQ(Compute(30)[57], 0.0) << "centre " << centre;
    }
}

TEST_F(OperandValuesTest, AverageChangesAreAgainstThePreviousBarsAverage)
{
    RealSeries* const* real = Daily().realSeries;
    for (int k = 0; k < kPriceAverages; ++k) {
        real[k]->values[29] = 1000.0 * (k + 1);
        real[k]->values[30] = 1000.0 * (k + 1) + 10.0 * (k + 1);   // +1 % each
    }
    const double* v = Compute(30);
    for (int k = 0; k < kPriceAverages; ++k) EXPECT_DOUBLE_EQ(v[69 + k], 1.0) << "average " << k;
}

// The cloud over bar b was computed 25 (and 52) bars before it; the larger
// of the two leading spans is its top.
TEST_F(OperandValuesTest, ShiftedIchimokuItemsAroundTheirFirstBars)
{
    RealSeries* const* real = Daily().realSeries;
    real[8]->values[0] = 900.0;    // span 1 above span 2 at bar 0
    real[9]->values[0] = 800.0;
    real[6]->values[0] = 870.0;
    real[7]->values[0] = 930.0;

    struct Case {
        int bar;
        bool cloud25, cloud52;
    };
    for (const Case& c : {Case{24, false, false}, Case{25, true, false}, Case{51, true, false}, Case{52, true, true}}) {
        SCOPED_TRACE("bar " + std::to_string(c.bar));
        const double* v = Compute(c.bar);
        const int then = c.bar - 25;
        if (!c.cloud25) {
            for (int item = 43; item <= 49; ++item) EXPECT_EQ(v[item], 0.0) << "item " << item;
            continue;
        }
        const double span1 = real[8]->values[then], span2 = real[9]->values[then];
        EXPECT_EQ(v[43], std::max(span1, span2));
        EXPECT_EQ(v[44], std::min(span1, span2));
        EXPECT_EQ(v[45], FixtureBar(then).close);
        EXPECT_EQ(v[46], real[7]->values[then]);
        EXPECT_EQ(v[47], real[6]->values[then]);
        if (c.cloud52) {
            EXPECT_EQ(v[48], 900.0);
            EXPECT_EQ(v[49], 800.0);
        } else {
            EXPECT_EQ(v[48], 0.0);
            EXPECT_EQ(v[49], 0.0);
        }
    }
    // At bar 25 the cloud is that of bar 0: span 1 on top.
    EXPECT_EQ(Compute(25)[43], 900.0);
    EXPECT_EQ(Compute(25)[44], 800.0);
}

TEST_F(OperandValuesTest, FirstBarHasNoChangesAndMeasuresAgainstItsOwnRange)
{
    const double* v = Compute(0);   // close 1000, low 980, high 1020
    EXPECT_EQ(v[2], 0.0);
    for (int k = 0; k < kPriceAverages; ++k) EXPECT_EQ(v[69 + k], 0.0);
    for (int item = 43; item <= 49; ++item) EXPECT_EQ(v[item], 0.0);
    for (int item : {7, 63, 64, 65, 66, 77, 78, 79, 80, 81, 82, 83, 84, 85}) EXPECT_DOUBLE_EQ(v[item], 50.0) << item;
}

TEST_F(OperandValuesTest, RangeItemsOverMonthsAndOverTheParameterSpans)
{
    // Closes rise by 50 a day, so over any window before the bar the close
    // lies above the highest high; bar 59's window of the last 3 bars
    // (params 3..8) is bars 56..58: lows 3724..3822, highs 3876..3978.
    const double* v = Compute(59);
    EXPECT_DOUBLE_EQ(v[80], (3950.0 - 3724.0) * 100.0 / (3978.0 - 3724.0));
    // Bar 59 is 2024-04-03; one month back is 2024-03-03, a Sunday: the
    // window starts at the first bar on or after it.
    int first = 0;
    ASSERT_EQ(FixtureBar(59).date, PackDate(2024, 4, 3));
    while (FixtureBar(first).date < PackDate(2024, 3, 3)) ++first;
    const double low = FixtureBar(first).low, high = FixtureBar(58).high;
    EXPECT_DOUBLE_EQ(v[77], (3950.0 - low) * 100.0 / (high - low));
    // 3 months and more reach back before bar 0: the whole history.
    const double lowest = FixtureBar(0).low;
    for (int item : {7, 63, 64, 65, 66, 79})
        EXPECT_DOUBLE_EQ(v[item], (3950.0 - lowest) * 100.0 / (high - lowest)) << "item " << item;
}

TEST_F(OperandValuesTest, DeviationRangeMeasuresTheFirstDeviationRate)
{
    IntSeries* deviation = Daily().intSeries[8];
    for (int i = 0; i < kBars; ++i) deviation->values[i] = (i % 2) ? -300 : 200;   // -3 % .. 2 %
    deviation->values[59] = -50;
    const double* v = Compute(59);
    for (int item = 86; item <= 90; ++item) EXPECT_DOUBLE_EQ(v[item], 250.0 * 100.0 / 500.0) << "item " << item;
}

TEST_F(OperandValuesTest, StockNotInTheTableLeavesEverySlotUntouched)
{
    StockRecord& record = RecordOf("7203");
    for (auto& slot : record.operandValues)
        for (double& value : slot) value = 12.5;
    ComputeOperandValues(PackCode('9', '9', '9', '9'), 0, 59, ctx_.get(), 0);
    for (auto& slot : record.operandValues)
        for (double value : slot) ASSERT_EQ(value, 12.5);
}

TEST_F(OperandValuesTest, NoPreviousBarLeavesTheSlotAllZero)
{
    StockRecord& record = RecordOf("7203");
    for (double& value : record.operandValues[kOperandYesterday]) value = 12.5;
    const double* v = Compute(-1, kOperandYesterday);
    for (int item = 0; item < kOperandItems; ++item) EXPECT_EQ(v[item], 0.0) << item;
}

TEST_F(OperandValuesTest, BarBeyondTheSeriesIsUnavailableInEveryItem)
{
    const double* v = Compute(kBars);
    for (int item = 0; item < kOperandItems; ++item) EXPECT_TRUE(IsOperandValueUnavailable(v[item])) << item;
}

// A zero divisor and whatever non-finite value a series holds end as the
// marker, never as NaN or infinity.
TEST_F(OperandValuesTest, ValuesThatCannotBeComputedBecomeTheMarker)
{
    DailyBar* bars = Daily().adjusted->bars;
    bars[29].close = 0;                                  // previous close 0
    bars[20] = DailyBar{bars[20].date, 0, 0, 0, 1, 1};   // high + low = 0 inside the 20-bar swing window
    RealSeries* const* real = Daily().realSeries;
    real[2]->values[29] = 0.0;                           // previous average 0
    real[18]->values[30] = std::numeric_limits<double>::quiet_NaN();
    real[0]->values[30] = std::numeric_limits<double>::infinity();
    const double* v = Compute(30);

    for (int item : {2, 8, 61, 9, 71}) EXPECT_EQ(v[item], kOperandUnavailable) << "item " << item;
    EXPECT_DOUBLE_EQ(v[72], 25.0 / RealMarker(3, 29)) << "other averages as before";   // 0.25 x 100 / average
    for (int item = 0; item < kOperandItems; ++item) EXPECT_TRUE(std::isfinite(v[item])) << item;
}

TEST(OperandMarker, SortsBelowEveryRealValueAndSurvivesScaling)
{
    for (double real : {-2.2e7, -100.0, 0.0, 1.0, 2.0e18}) EXPECT_LT(kOperandUnavailable, real);
    EXPECT_TRUE(IsOperandValueUnavailable(kOperandUnavailable));
    EXPECT_TRUE(IsOperandValueUnavailable(kOperandUnavailable * 100.0));
    EXPECT_TRUE(IsOperandValueUnavailable(kOperandUnavailable / 10000.0));
    EXPECT_TRUE(std::isfinite(kOperandUnavailable * 10000.0));
    EXPECT_FALSE(IsOperandValueUnavailable(-1.0e18));
}

// ------------------------------------------------------------ range positions

// (date, low, high, close) of a bar.
struct RangeBar {
    PackedDate date;
    int32_t low, high, close;
};

SeriesBuffer RangeSeries(const std::vector<RangeBar>& bars)
{
    SeriesBuffer series = NewSeriesBuffer();
    memset(series.get(), 0, sizeof(PriceSeries));
    series->count = static_cast<int32_t>(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        series->bars[i] = DailyBar{bars[i].date, bars[i].close, bars[i].high, bars[i].low, bars[i].close, 1000};
    return series;
}

// Monthly steps; bar 5 is measured with close 120.
const std::vector<RangeBar> kMonthlyBars = {
    {PackDate(2024, 1, 15), 50, 200, 100},  {PackDate(2024, 2, 15), 70, 150, 100},
    {PackDate(2024, 3, 15), 90, 130, 100},  {PackDate(2024, 4, 15), 95, 120, 100},
    {PackDate(2024, 5, 15), 100, 125, 110}, {PackDate(2024, 6, 14), 105, 115, 120},
};

struct RangeCase {
    const char* name;
    int bar, months, bars;
    double expected;
};

TEST(PositionInRangeOfPrices, WindowsWorkedOutByHand)
{
    const SeriesBuffer series = RangeSeries(kMonthlyBars);
    const RangeCase cases[] = {
        // months: target = the date moved back, the window from the first bar on or after it to bar - 1
        {"1 month: only the two bars before", 5, 1, 0, (120 - 95) * 100.0 / (125 - 95)},
        {"3 months: back to 2024-03-14", 5, 3, 0, (120 - 90) * 100.0 / (130 - 90)},
        {"4 months: back to 2024-02-14", 5, 4, 0, (120 - 70) * 100.0 / (150 - 70)},
        {"6 months borrow a year: 2023-12-14", 5, 6, 0, (120 - 50) * 100.0 / (200 - 50)},
        {"36 months: everything before", 5, 36, 0, (120 - 50) * 100.0 / (200 - 50)},
        {"bars: the last 2", 5, 0, 2, (120 - 95) * 100.0 / (125 - 95)},
        {"bars: more than there are", 5, 0, 10, (120 - 50) * 100.0 / (200 - 50)},
        {"bar 1: bar 0 alone", 1, 3, 0, (100 - 50) * 100.0 / (200 - 50)},
        {"bar 0: its own low and high", 0, 3, 0, (100 - 50) * 100.0 / (200 - 50)},
        {"no bars: lowest 2147483647, highest 0", 5, 0, 0, (120.0 - 2147483647.0) * 100.0 / -2147483647.0},
    };
    for (const RangeCase& c : cases)
        EXPECT_DOUBLE_EQ(PositionInRangeOfPrices(series.get(), c.bar, c.months, c.bars), c.expected) << c.name;
}

TEST(PositionInRangeOfPrices, TheTwoBarsBeforeAlwaysCountHoweverOld)
{
    const SeriesBuffer series = RangeSeries({{PackDate(2022, 1, 14), 10, 400, 100},
                                             {PackDate(2023, 1, 13), 90, 110, 100},
                                             {PackDate(2024, 1, 15), 95, 105, 250}});
    EXPECT_DOUBLE_EQ(PositionInRangeOfPrices(series.get(), 2, 1, 0), (250 - 10) * 100.0 / (400 - 10));
}

TEST(PositionInRangeOfPrices, ThreeMonthsOnAWeeklySeriesAtBarOneHoldBarZero)
{
    const SeriesBuffer series =
        RangeSeries({{PackDate(2024, 1, 5), 80, 120, 100}, {PackDate(2024, 1, 12), 90, 140, 110}});
    EXPECT_DOUBLE_EQ(PositionInRangeOfPrices(series.get(), 1, 3, 0), (110 - 80) * 100.0 / 40);
}

TEST(PositionInRangeOfPrices, EmptySeriesFlatRangeAndForeignBars)
{
    const SeriesBuffer empty = RangeSeries({});
    EXPECT_EQ(PositionInRangeOfPrices(empty.get(), 0, 3, 0), 50.0);

    const SeriesBuffer flat = RangeSeries({{PackDate(2024, 1, 5), 100, 100, 100},
                                           {PackDate(2024, 1, 9), 100, 100, 100},
                                           {PackDate(2024, 1, 10), 100, 100, 130}});
    EXPECT_EQ(PositionInRangeOfPrices(flat.get(), 2, 1, 0), kOperandUnavailable) << "a range of no width";
    EXPECT_EQ(PositionInRangeOfPrices(flat.get(), 0, 1, 0), kOperandUnavailable);
    EXPECT_EQ(PositionInRangeOfPrices(flat.get(), 3, 1, 0), kOperandUnavailable) << "beyond the last bar";
    EXPECT_EQ(PositionInRangeOfPrices(flat.get(), -1, 1, 0), kOperandUnavailable);
}

TEST(PositionInRangeOfSeries, NegativeValuesAndItsOwnFirstValue)
{
    const SeriesBuffer series = RangeSeries(std::vector<RangeBar>(kMonthlyBars.begin(), kMonthlyBars.begin() + 4));
    auto values = std::make_unique<IntSeries>();
    memset(values.get(), 0, sizeof(IntSeries));
    values->count = 4;
    const int32_t v[] = {-300, -100, -200, 50};
    std::copy(std::begin(v), std::end(v), values->values);

    // Every value before bar 3 is negative: the highest is -100, not 0.
    EXPECT_DOUBLE_EQ(PositionInRangeOfSeries(series.get(), values.get(), 3, 0, 3), (50 + 300) * 100.0 / 200);
    EXPECT_DOUBLE_EQ(PositionInRangeOfSeries(series.get(), values.get(), 3, 1, 0), (50 + 200) * 100.0 / 100);
    EXPECT_EQ(PositionInRangeOfSeries(series.get(), values.get(), 0, 3, 0), kOperandUnavailable)
        << "bar 0 against itself has no width";
    const SeriesBuffer empty = RangeSeries({});
    EXPECT_EQ(PositionInRangeOfSeries(empty.get(), values.get(), 0, 3, 0), 50.0);
}

TEST(PositionInRangeOfSeries, AWidthBeyondThirtyTwoBitsWrapsWithoutFault)
{
    const SeriesBuffer series = RangeSeries(std::vector<RangeBar>(kMonthlyBars.begin(), kMonthlyBars.begin() + 3));
    auto values = std::make_unique<IntSeries>();
    memset(values.get(), 0, sizeof(IntSeries));
    values->count = 3;
    values->values[0] = -2000000000;
    values->values[1] = 2000000000;
    values->values[2] = 0;
    EXPECT_TRUE(std::isfinite(PositionInRangeOfSeries(series.get(), values.get(), 2, 0, 2)));
}

}  // namespace

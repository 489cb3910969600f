// The drag arithmetic of the main window's charts: daily price limits, the
// forecast candle's range, the next trading date, the limits and rounding
// of moved values, splitters, margins and the cursor-mark columns.
#include "app/MouseDrag.h"

#include "chart/PriceScale.h"
#include "stockdb/Limits.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

// Checks the drag arithmetic through plain function calls, mostly with tables of inputs and
// expected results, and no window. Dates are packed with the year above the month above the day,
// so comparing the numbers compares the dates. Price tests build their bars with SeriesOfCloses,
// and line tests fill small records by hand. DraggedPriceTest is the fixture that needs global
// state: it creates the stock table before a test and frees it afterwards. Many rows sit on a
// limit or at the ends of the integer types, where a wrong comparison or a 32-bit sum would show.
constexpr PackedDate Date(int y, int m, int d) { return static_cast<PackedDate>(y << 16 | m << 8 | d); }

// Builds flat bars, one per close, dated on consecutive days from 1 April 2024 without regard to
// weekends. Volumes replace the default of 1000 from the first bar on, so an empty list leaves
// every bar traded. The volume list must not be longer than the closes, or it would write to bars
// beyond count.
std::unique_ptr<PriceSeries> SeriesOfCloses(std::initializer_list<int32_t> closes, std::initializer_list<int32_t> volumes)
{
    auto series = std::make_unique<PriceSeries>();
    memset(series.get(), 0, sizeof(PriceSeries));
    int i = 0;
    for (int32_t close : closes) {
        DailyBar& bar = series->bars[i];
        bar.date = Date(2024, 4, 1 + i);
        bar.open = bar.high = bar.low = bar.close = close;
        bar.volume = 1000;
        ++i;
    }
    series->count = i;
    i = 0;
    for (int32_t volume : volumes) series->bars[i++].volume = volume;
    return series;
}

}  // namespace

// --- Daily price limit -------------------------------------------------------------

TEST(DailyPriceLimitTest, EveryBoundAndOneBelowIt)
{
    struct Row {
        int64_t bound;
        int32_t limitBelow;   // the limit of bound - 1
        int32_t limitAt;      // the limit of the bound itself
    };
    // The limitBelow of a row equals the limitAt of the row before it, so the bands join without a
    // gap. A bound belongs to the upper band: 199 gives 50 and 200 gives 80.
    const Row rows[] = {
        {100, 30, 50},               {200, 50, 80},               {500, 80, 100},
        {700, 100, 150},             {1000, 150, 300},            {1500, 300, 400},
        {2000, 400, 500},            {3000, 500, 700},            {5000, 700, 1000},
        {7000, 1000, 1500},          {10000, 1500, 3000},         {15000, 3000, 4000},
        {20000, 4000, 5000},         {30000, 5000, 7000},         {50000, 7000, 10000},
        {70000, 10000, 15000},       {100000, 15000, 30000},      {150000, 30000, 40000},
        {200000, 40000, 50000},      {300000, 50000, 70000},      {500000, 70000, 100000},
        {700000, 100000, 150000},    {1000000, 150000, 300000},   {1500000, 300000, 400000},
        {2000000, 400000, 500000},   {3000000, 500000, 700000},   {5000000, 700000, 1000000},
        {7000000, 1000000, 1500000}, {10000000, 1500000, 3000000}, {15000000, 3000000, 4000000},
        {20000000, 4000000, 5000000}, {30000000, 5000000, 7000000}, {50000000, 7000000, 10000000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DailyPriceLimit(row.bound - 1), row.limitBelow) << row.bound;
        EXPECT_EQ(DailyPriceLimit(row.bound), row.limitAt) << row.bound;
    }
    EXPECT_EQ(DailyPriceLimit(99), 30);
    EXPECT_EQ(DailyPriceLimit(100), 50);
    EXPECT_EQ(DailyPriceLimit(0), 30);
    EXPECT_EQ(DailyPriceLimit(-5), 30);
    // Prices above the last bound stay in its band, however large; zero and negative prices above
    // fall into the lowest one.
    EXPECT_EQ(DailyPriceLimit(INT64_MAX), 10000000);
}

// --- ClampToPriceLimit ----------------------------------------------------------------

TEST(ClampToPriceLimitTest, RangeAroundThePreviousClose)
{
    // The limit of 1000 is 300, so a limited market allows 700 to 1300. This is why 1500 becomes
    // 1300 and 500 becomes 700 below.
    auto series = SeriesOfCloses({1000}, {});
    struct Case {
        const char* id;
        int market;
        int64_t price;
        int32_t expected;
    };
    // Markets 6 and 10 and the unknown stock skip the daily range but not the outer bounds: 1 <<
    // 40 still stops at kMaxForecastPrice and -50 at 1.
    const Case cases[] = {
        {"inside", 1, 1100, 1100},
        {"above the limit", 1, 1500, 1300},
        {"below the limit", 1, 500, 700},
        {"market 6 is free", 6, 1500, 1500},
        {"market 10 is free", 10, 100, 100},
        {"unknown stock is free", -1, 5000, 5000},
        {"market 12 is limited", 12, 2000, 1300},
        {"beyond 32 bits, free", 6, int64_t{1} << 40, kMaxForecastPrice},
        {"never below 1, free", 6, -50, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ClampToPriceLimitIn(*series, 0, c.price, c.market), c.expected) << c.id;
}

TEST(ClampToPriceLimitTest, LowerBoundIsAtLeastOne)
{
    auto series = SeriesOfCloses({20}, {});
    // The limit of 20 is 30, so the plain lower bound would be -10; it is raised to 1. The upper
    // bound on the next line is 20 + 30 = 50.
    EXPECT_EQ(ClampToPriceLimitIn(*series, 0, -100, 1), 1);
    EXPECT_EQ(ClampToPriceLimitIn(*series, 0, 100, 1), 50);
}

TEST(ClampToPriceLimitTest, ThreeNoTradeLimitDaysDoubleTheBound)
{
    // 80 + 30 = 110 (limit of 80 is 30), 110 + 50 = 160, 160 + 50 = 210.
    auto up = SeriesOfCloses({80, 110, 160, 210}, {1000, 0, 0, 0});
    // Bar 3 is the previous day. Bar 0 is needed as the close from which the first of the three
    // moves is measured, and its own volume of 1000 does not matter.
    const PriceLimitRange upRange = PriceLimitRangeAfter(*up, 3, 1);
    EXPECT_TRUE(upRange.limited);
    // The limit of 210 is 80, and it doubles only in the direction of the run: up to 370, but down
    // to the plain 130.
    EXPECT_EQ(upRange.high, 210 + 2 * 80);
    EXPECT_EQ(upRange.low, 210 - 80);
    EXPECT_EQ(ClampToPriceLimitIn(*up, 3, 1000, 1), 370);

    // 1000 - 300 = 700, 700 - 150 = 550, 550 - 100 = 450; the limit of 450 is 80.
    auto down = SeriesOfCloses({1000, 700, 550, 450}, {1000, 0, 0, 0});
    // The mirror case: the low end is 450 - 160 = 290, while the high end keeps the single limit
    // at 530.
    const PriceLimitRange downRange = PriceLimitRangeAfter(*down, 3, 1);
    EXPECT_EQ(downRange.low, 450 - 2 * 80);
    EXPECT_EQ(downRange.high, 450 + 80);

    // One day with trades, or one move short of the limit: the plain bound.
    auto traded = SeriesOfCloses({80, 110, 160, 210}, {1000, 0, 5, 0});
    // The volume of 5 on bar 2 breaks the run although all three price moves are full limits.
    EXPECT_EQ(PriceLimitRangeAfter(*traded, 3, 1).high, 210 + 80);
    // The move from 110 to 159 is 49, one short of the limit of 50. The next move, 159 to 209, is
    // a full limit again, so only the middle day breaks the run.
    auto shortMove = SeriesOfCloses({80, 110, 159, 209}, {1000, 0, 0, 0});
    EXPECT_EQ(PriceLimitRangeAfter(*shortMove, 3, 1).high, 209 + 80);
    // A free market ignores the run.
    EXPECT_FALSE(PriceLimitRangeAfter(*up, 3, 6).limited);
}

TEST(ClampToPriceLimitTest, BarsOutsideTheSeriesAreNoPreviousDay)
{
    auto series = SeriesOfCloses({1000, 1100}, {});
    // With two bars, index 2 is already past the end, whatever room the array has. Without a
    // previous close there is no range, so 9999 passes unchanged.
    for (int32_t k : {-1, 2, 5119, 5120, INT32_MAX}) {
        EXPECT_FALSE(PriceLimitRangeAfter(*series, k, 1).limited) << k;
        EXPECT_EQ(ClampToPriceLimitIn(*series, k, 9999, 1), 9999) << k;
    }
    // Fewer than three days before: no run is looked for (no index below 0).
    EXPECT_EQ(PriceLimitRangeAfter(*series, 1, 1).high, 1100 + 300);
    auto empty = SeriesOfCloses({}, {});
    EXPECT_EQ(ClampToPriceLimitIn(*empty, 0, 50, 1), 50);
    // A negative count must be read as an empty series, not used as an index or a loop bound.
    empty->count = -7;
    EXPECT_EQ(ClampToPriceLimitIn(*empty, 0, 50, 1), 50);
}

// --- NextTradingDate -------------------------------------------------------------------

TEST(NextTradingDateTest, FromTheReferenceBarsOrTheCalendar)
{
    auto reference = std::make_unique<PriceSeries>();
    memset(reference.get(), 0, sizeof(PriceSeries));
    // The gap on 3 and 4 April tells the two sources apart: after 2 April the reference bars give
    // the 5th, where a calendar would count on to the next business day.
    const PackedDate days[] = {Date(2024, 4, 1), Date(2024, 4, 2), Date(2024, 4, 5), Date(2024, 4, 8)};
    for (PackedDate day : days) reference->bars[reference->count++].date = day;
    struct Case {
        const char* id;
        PackedDate d;
        PackedDate expected;
    };
    // Expected dates outside the reference range come from AddBusinessDays itself, so these rows
    // test which source is chosen and not the calendar. A date before the first bar must not jump
    // to that bar: 1 March would otherwise give 1 April.
    const Case cases[] = {
        {"a reference day", Date(2024, 4, 2), Date(2024, 4, 5)},
        {"between reference days", Date(2024, 4, 3), Date(2024, 4, 5)},
        {"the first day", Date(2024, 4, 1), Date(2024, 4, 2)},
        {"the last day: the calendar", Date(2024, 4, 8), AddBusinessDays(Date(2024, 4, 8), 1)},
        {"after the last: the calendar", Date(2024, 4, 20), AddBusinessDays(Date(2024, 4, 20), 1)},
        {"before the first: the calendar", Date(2024, 3, 1), AddBusinessDays(Date(2024, 3, 1), 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(NextTradingDateIn(reference.get(), c.d), c.expected) << c.id;
    EXPECT_EQ(NextTradingDateIn(nullptr, Date(2024, 4, 5)), AddBusinessDays(Date(2024, 4, 5), 1));
    reference->count = 0;
    // An empty reference series behaves like a null one.
    EXPECT_EQ(NextTradingDateIn(reference.get(), Date(2024, 4, 2)), AddBusinessDays(Date(2024, 4, 2), 1));
    // Friday to Monday without reference bars.
    EXPECT_EQ(NextTradingDateIn(nullptr, Date(2024, 4, 5)), Date(2024, 4, 8));
}

TEST(ForecastCandleTest, ResetAndKeptBars)
{
    DailyBar bar = {Date(2024, 4, 9), 1000, 1050, 990, 1010, 5000};
    // Without a reset the range only stretches: 1100 lifts the high from 1050, the open and low
    // stay, and the volume argument of 0 is ignored.
    SetForecastClose(&bar, 1100, false, 0);
    EXPECT_EQ(bar.open, 1000);
    EXPECT_EQ(bar.high, 1100);
    EXPECT_EQ(bar.low, 990);
    EXPECT_EQ(bar.volume, 5000);
    // With a reset the open, high and low all collapse to the new close, and the volume is taken
    // from the argument.
    SetForecastClose(&bar, 900, true, 7000);
    EXPECT_EQ(bar.open, 900);
    EXPECT_EQ(bar.high, 900);
    EXPECT_EQ(bar.low, 900);
    EXPECT_EQ(bar.volume, 7000);
    SetForecastClose(&bar, 950, false, 0);
    // The range grows from the reset candle: the high rises from 900 to 950, and the earlier 1100
    // does not come back.
    EXPECT_EQ(bar.high, 950);
    EXPECT_EQ(bar.low, 900);
}

// --- Values of moved lines ---------------------------------------------------------------

TEST(DraggedValueTest, LimitsPerPaneKind)
{
    struct Case {
        int kind;
        int64_t value;
        int32_t expected;
    };
    // Prices start at 1 and volumes at 0. RCI and deviation are signed, with limits of 10000 and
    // 100000 either way. The MACD and OBV rows meet no bound tighter than the 32-bit range, and
    // inputs beyond 32 bits must be limited before they are narrowed.
    const Case cases[] = {
        {kPaneCandles, 0, 1},           {kPaneCandles, -500, 1},          {kPaneCandles, int64_t{1} << 35, kMaxForecastPrice},
        {kPaneIchimoku, 0, 1},          {kPaneVolume, -1, 0},             {kPaneVolume, int64_t{1} << 40, INT32_MAX},
        {kPaneRsi, 10001, 10000},       {kPaneRsi, -1, 0},                {kPaneStochastics, 12000, 10000},
        {kPaneDmi, -3, 0},              {kPanePsychological, 10500, 10000}, {kPaneRci, -10001, -10000},
        {kPaneRci, 10001, 10000},       {kPaneDeviation, 100001, 100000}, {kPaneDeviation, -100001, -100000},
        {kPaneMacd, -123456, -123456},  {kPaneMacd, int64_t{1} << 40, INT32_MAX}, {kPaneObv, INT64_MIN / 2, INT32_MIN},
    };
    for (const Case& c : cases) {
        // Stock -1, no snapping and unit 0 keep rounding out of the result, so the rows show the
        // range of the pane alone.
        const ValueRule rule = {c.kind, -1, false, 0};
        EXPECT_EQ(RoundAndLimitValue(rule, c.value), c.expected) << c.kind << " " << c.value;
    }
}

TEST(DraggedValueTest, WholeLinesKeepTheirSlopeAgainstALimit)
{
    const ValueRule rci = {kPaneRci, -1, false, 0};
    int32_t a, b;
    // An RCI line from -9,000 to -7,000 moved down by 2,000: -11,000 and -9,000;
    // the lower end is stopped at -10,000 and the other end follows.
    MoveLineValues(rci, -11000, -9000, true, &a, &b);
    // The lower end is 1000 too low, so both ends are raised by 1000: -9000 becomes -8000 and the
    // difference of 2000 is kept.
    EXPECT_EQ(a, -10000);
    EXPECT_EQ(b, -8000);
    // Moved by one end, only that end is limited.
    MoveLineValues(rci, -11000, -9000, false, &a, &b);
    EXPECT_EQ(a, -10000);
    EXPECT_EQ(b, -9000);
    // RSI past 100.00 stops at 10000.
    const ValueRule rsi = {kPaneRsi, -1, false, 0};
    MoveLineValues(rsi, 9000, 12000, true, &a, &b);
    // The second end is 2000 over, so both drop by 2000, to 7000 and 10000.
    EXPECT_EQ(a, 7000);
    EXPECT_EQ(b, 10000);
    // A line steeper than the range keeps what fits.
    MoveLineValues(rsi, -5000, 15000, true, &a, &b);
    // A difference of 20000 cannot fit into 0 to 10000, so the slope must give way. The exact ends
    // are left open; the test asks just for the first not to fall below 0 and the second not to
    // pass 10000.
    EXPECT_GE(a, 0);
    EXPECT_LE(b, 10000);
}

TEST(DraggedValueTest, SumsAndFactorsIn64Bits)
{
    EXPECT_EQ(ShiftedValue(INT32_MAX, INT32_MAX, false, 1.0), int64_t{INT32_MAX} * 2);
    // The shift itself is held at -(1 << 40) before it is added; otherwise INT32_MIN + INT64_MIN
    // would overflow 64 bits.
    EXPECT_EQ(ShiftedValue(INT32_MIN, INT64_MIN, false, 1.0), int64_t{INT32_MIN} - (int64_t{1} << 40));
    EXPECT_EQ(ShiftedValue(1000, 0, true, 1.5), 1500);
    // A huge factor stops at 9.0e18, a little below the largest int64_t, so that the conversion
    // from double stays defined.
    EXPECT_EQ(ShiftedValue(INT32_MAX, 0, true, 1e30), static_cast<int64_t>(9.0e18));
    // A price of zero or less has no place on a logarithmic scale, so the factor falls back to
    // 1.0, which means no move. Otherwise it is the new price over the old one: 1000 / 500 = 2.0.
    EXPECT_DOUBLE_EQ(LogMoveFactor(0, 500), 1.0);
    EXPECT_DOUBLE_EQ(LogMoveFactor(-5, 500), 1.0);
    EXPECT_DOUBLE_EQ(LogMoveFactor(500, 0), 1.0);
    EXPECT_DOUBLE_EQ(LogMoveFactor(500, 1000), 2.0);
    const ValueRule volume = {kPaneVolume, -1, false, 100};
    // The sum, 4294967294, is stopped at INT32_MAX even though that is no multiple of the unit
    // 100: the limit has the last word over the rounding.
    EXPECT_EQ(RoundAndLimitValue(volume, ShiftedValue(INT32_MAX, INT32_MAX, false, 1.0)), INT32_MAX);
}

class DraggedPriceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitStockTable());
        g_stockTable->count = 1;
        StockRecord& record = g_stockTable->records[0];
        memset(&record, 0, sizeof record);
        record.info.code = PackCode('7', '2', '0', '3');
        record.info.market = 1;
        record.info.tradingUnit = 100;
        // The global table was just filled anew, so lookups remembered from an earlier table must
        // not answer for this one.
        ResetStockLookupCache();
    }
    void TearDown() override { FreeStockTable(); }
};

TEST_F(DraggedPriceTest, PricesRoundToTheTickOrToRoundValues)
{
    struct Case {
        const char* id;
        int kind;
        bool snap;
        int32_t unit;
        int64_t value;
        int32_t expected;
    };
    // Rounding goes to the nearest step and halves go up: 4003 becomes 4005, 12500 becomes 13000
    // and a volume of 1250 becomes 1300. Snapping replaces the tick but leaves 999 alone. The RSI
    // row passes both a snap and a unit to show that neither touches an indicator value.
    const Case cases[] = {
        {"tick 5", kPaneCandles, false, 0, 4003, 4005},
        {"tick 1", kPaneCandles, false, 0, 2999, 2999},
        {"snap to 100", kPaneCandles, true, 0, 4049, 4000},
        {"snap to 1,000", kPaneIchimoku, true, 0, 12500, 13000},
        {"snap leaves small values", kPaneCandles, true, 0, 999, 999},
        {"price at least 1", kPaneCandles, false, 0, -40, 1},
        {"volume to its unit", kPaneVolume, false, 100, 1250, 1300},
        {"volume unit 1", kPaneVolume, false, 1, 1251, 1251},
        {"volume at least 0", kPaneVolume, false, 100, -420, 0},
        {"RSI not rounded", kPaneRsi, true, 100, 4321, 4321},
    };
    for (const Case& c : cases) {
        // Stock 0 is the record made in SetUp; the tick depends on it as well as on the price.
        const ValueRule rule = {c.kind, 0, c.snap, c.unit};
        EXPECT_EQ(RoundAndLimitValue(rule, c.value), c.expected) << c.id;
    }
}

// --- Bars, axis lock, splitters and margins -----------------------------------------------

TEST(DragGeometryTest, BarDistancesAndMovedBars)
{
    EXPECT_EQ(BarDistance(130, 100, 7), 4);
    // Distances are the same size in both directions: -30 / 7 gives -4, where rounding down would
    // give -5.
    EXPECT_EQ(BarDistance(70, 100, 7), -4);
    // A pitch of zero or less must return before any division.
    EXPECT_EQ(BarDistance(130, 100, 0), 0);
    EXPECT_EQ(BarDistance(130, 100, -3), 0);
    EXPECT_EQ(BarDistance(INT32_MAX, INT32_MIN, 1), static_cast<int32_t>(int64_t{INT32_MAX} - INT32_MIN));
    EXPECT_EQ(MovedBar(3, -10, 100), 0);
    EXPECT_EQ(MovedBar(-50, 20, 100), 0);
    // A line may end past the last bar: with 100 bars, 110 is allowed. The upper stop is the last
    // index plus kMaxDailyBars, and the next case needs a sum wider than 32 bits to reach it.
    EXPECT_EQ(MovedBar(90, 20, 100), 110);
    EXPECT_EQ(MovedBar(90, INT32_MAX, 100), 99 + kMaxDailyBars);
    EXPECT_EQ(MovedBar(5, 0, 0), 5);
}

TEST(DragGeometryTest, AxisLock)
{
    struct Case {
        bool shift, forced;
        int32_t dx, dy;
        AxisLock expected;
    };
    // Without Shift or force the drag is free. With Shift the longer distance wins, signs ignored,
    // and a tie goes to horizontal. Force beats Shift. The INT32_MIN rows matter because its
    // absolute value does not fit in 32 bits.
    const Case cases[] = {
        {false, false, 10, 50, AxisLock::Free},
        {true, false, 10, 50, AxisLock::Vertical},
        {true, false, 50, 10, AxisLock::Horizontal},
        {true, false, -20, 20, AxisLock::Horizontal},
        {false, true, 10, 50, AxisLock::Horizontal},
        {true, true, 0, INT32_MIN, AxisLock::Horizontal},
        {true, false, INT32_MIN, INT32_MIN, AxisLock::Horizontal},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideAxisLock(c.shift, c.forced, c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
}

TEST(DragGeometryTest, SplittersStayWithinTheirLimits)
{
    struct Case {
        int32_t x, client, group, detail;
    };
    // The detail width is the client less the limited x less 2: x 700 gives 1000 - 700 - 2 = 298.
    // At 150 the limits cross, and the lower one wins in both lists: the group keeps 100 although
    // half is 75, and the detail x is 75, not 50, which gives 73.
    const Case cases[] = {
        {50, 1000, 100, 498},      // group: at least 100; detail: x at least half the client
        {300, 1000, 300, 498},
        {700, 1000, 500, 298},     // group: at most half
        {950, 1000, 500, 98},      // detail: x at most client - 100
        {-20000, 1000, 100, 498},
        {INT32_MAX, 1000, 500, 98},
        {10, 150, 100, 73},        // a client narrower than two lists
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupListWidthAt(c.x, c.client), c.group) << c.x;
        EXPECT_EQ(DetailListWidthAt(c.x, c.client), c.detail) << c.x;
    }
}

TEST(DragGeometryTest, RightMarginFollowsThePointer)
{
    // The margin grows as the pointer moves left: 32 + 500 - 450 = 82. It is held between 1 and
    // half the width, with 32767 as a further ceiling that shows once half the width is larger. A
    // width of 0 still gives 1.
    EXPECT_EQ(RightMarginAt(32, 500, 450, 1000), 82);
    EXPECT_EQ(RightMarginAt(32, 500, 600, 1000), 1);
    EXPECT_EQ(RightMarginAt(32, 500, -200000, 1000), 500);
    EXPECT_EQ(RightMarginAt(32, 500, INT32_MIN, 200000), 32767);
    EXPECT_EQ(RightMarginAt(32, 500, 450, 0), 1);
    ChartLayout layout = {};
    layout.plotColumnRect = {60, 20, 800, 400};
    layout.titleRect = {108, 4, 800, 20};
    const ChartRect handle = RightMarginHandle(layout, 32);
    // The handle is 24 wide and centred on the margin line at 768, with its height taken from the
    // title strip.
    EXPECT_EQ(handle.left, 800 - 32 - 12);
    EXPECT_EQ(handle.right, 800 - 32 + 12);
    EXPECT_EQ(handle.top, 4);
    EXPECT_EQ(handle.bottom, 20);
    // The handle would reach 795 + 12 = 807 and is cut at the plot's edge. A margin of 30000 puts
    // it wholly outside, which must give an empty rectangle.
    EXPECT_EQ(RightMarginHandle(layout, 5).right, 800);
    EXPECT_TRUE(IsEmptyRect(RightMarginHandle(layout, 30000)));
}

TEST(DragGeometryTest, BarBoxesAndTheMirrorQueue)
{
    ChartLayout layout = {};
    layout.plotColumnRect = {60, 10, 800, 400};
    layout.barPitch = 6;
    layout.panes[0].plotRect = {60, 20, 800, 200};
    layout.panes[1].plotRect = {60, 210, 800, 390};
    // Bar 98 lies two bars before bar 100, so the box is shifted left by 2 * 6 = 12. Its top comes
    // from the first pane and its bottom from the second, so it covers both.
    const ChartRect box = BarBoxRect(layout, 2, 100, 98);
    EXPECT_EQ(box.right, 799 - 12 - 1);
    EXPECT_EQ(box.left, box.right - 6);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.bottom, 390);
    // This bar difference does not fit in 32 bits. A wrapped product could land back inside the
    // chart, so the box is cut with the plot column and must leave nothing.
    const ChartRect far = BarBoxRect(layout, 2, INT32_MAX, INT32_MIN);
    EXPECT_TRUE(IsEmptyRect(IntersectRects(far, DeflatedPlotColumn(layout))));

    MirroredBoxes queue = {};
    for (int i = 0; i < kMaxMirroredBoxes; ++i) EXPECT_TRUE(PushMirroredBox(&queue, box));
    EXPECT_FALSE(PushMirroredBox(&queue, box));
    EXPECT_EQ(queue.count, kMaxMirroredBoxes);
    // Emptied first, so that the refusal below is due to the empty box and not to a full queue.
    queue.count = 0;
    EXPECT_FALSE(PushMirroredBox(&queue, ChartRect{}));
    EXPECT_EQ(queue.count, 0);
}

TEST(DragModeTest, PaneAndBlockingModes)
{
    for (int mode = 0; mode <= 11; ++mode) {
        EXPECT_EQ(IsPaneDragMode(mode), mode >= 5 && mode <= 7) << mode;
        // Modes 1 to 7 block, so every pane mode is also a blocking one; 0 and 8 to 11 are not.
        EXPECT_EQ(IsBlockingDrag(mode), mode != 0 && mode != 8 && mode != 9 && mode != 10 && mode != 11) << mode;
    }
}

TEST(MovedLinesTest, AtMostTwentyTrackedLinesEachOnce)
{
    MovedLines list = {};
    for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(AddMovedLine(&list, MovedLine{i, 0, 0, 0, 0}), i < kMaxMovedLines) << i;
    EXPECT_EQ(list.count, kMaxMovedLines);
    list.count = 1;
    EXPECT_FALSE(AddMovedLine(&list, MovedLine{0, 1, 1, 1, 1}));
    EXPECT_EQ(list.count, 1);
}

// An Alt press gathers the numbered rungs of the pressed rung's side of its
// stock as the ladder counts them: not the exit or stop, not the other
// side, not another stock, not a line off the level or off the price pane.
TEST(MovedLinesTest, RungsOfTheSameSideAndStock)
{
    // Allocated on the heap and zeroed, so unused records have no stock code or rung number.
    auto table = std::make_unique<TrendLineTable>();
    memset(table.get(), 0, sizeof(TrendLineTable));
    const PackedStockCode a = PackCode('7', '2', '0', '3'), b = PackCode('6', '7', '5', '8');
    struct Line {
        PackedStockCode code;
        int32_t buy, sell;
        int32_t value2;     // value1 is 1000: another value leaves the level
        int16_t paneKind;
    };
    const Line lines[] = {
        {a, 1, 0, 1000, kPaneCandles},   // 0: pressed buy rung
        {a, 2, 0, 1000, kPaneIchimoku},  // 1: rung on the other price pane kind
        {b, 1, 0, 1000, kPaneCandles},   // 2: another stock
        {a, 0, 1, 1000, kPaneCandles},   // 3: a short rung
        {a, -1, 0, 1000, kPaneCandles},  // 4: buy exit
        {a, 0, 0, 1000, kPaneCandles},   // 5: no role
        {a, -2, 0, 1000, kPaneCandles},  // 6: buy stop
        {a, 3, 0, 1010, kPaneCandles},   // 7: numbered but off the level
        {a, 4, 0, 1000, kPaneRsi},       // 8: numbered on an indicator pane
        {a, 3, 2, 1000, kPaneCandles},   // 9: both sides: a buy rung first
    };
    for (const Line& line : lines) {
        TrendLineRecord& record = table->records[table->count++];
        record.code = line.code;
        record.buyRung = line.buy;
        record.shortRung = line.sell;
        record.value1 = 1000;
        record.value2 = line.value2;
        record.paneKind = line.paneKind;
    }
    int32_t out[kMaxMovedLines];
    ASSERT_EQ(CollectSameSideRungs(*table, 0, out, kMaxMovedLines), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 9);
    ASSERT_EQ(CollectSameSideRungs(*table, 9, out, kMaxMovedLines), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    ASSERT_EQ(CollectSameSideRungs(*table, 3, out, kMaxMovedLines), 1);   // the short side: line 9's short rung
    EXPECT_EQ(out[0], 9);
    // The capacity limits both what is written and the count returned; two rungs would match.
    EXPECT_EQ(CollectSameSideRungs(*table, 0, out, 1), 1);
    const int32_t refused[] = {4, 5, 6, 7, 8, 10, -1};   // no numbered rung, or no line
    for (int32_t line : refused) {
        EXPECT_EQ(CollectSameSideRungs(*table, line, out, kMaxMovedLines), 0) << line;
        if (line >= 0 && line < table->count) { EXPECT_FALSE(IsNumberedRung(table->records[line])) << line; }
    }
    EXPECT_TRUE(IsNumberedRung(table->records[3]));
    table->count = 20000;   // a count beyond the table is read as the table
    EXPECT_EQ(CollectSameSideRungs(*table, 0, out, kMaxMovedLines), 2);
}

// The end of each collected rung that follows the pressed end lies on the
// same side of its line, whichever way the rung was drawn.
TEST(MovedLinesTest, TheRungEndOnThePressedSideFollows)
{
    struct Row {
        int32_t bar1, bar2;          // the collected rung
        bool pressedFirst;
        int32_t pressedBar, otherBar;
        bool movesFirst;
    };
    // The pressed end is the left one when its bar is below the other end's bar. The rung's end on
    // that side then follows: for 20 to 10 with 5 pressed against 30, that is bar 10, the second
    // end. If either line stands on a single bar there is no left or right, and pressedFirst
    // decides.
    const Row rows[] = {
        {10, 20, true, 5, 30, true},     // left ends: the rung's first end is its left
        {20, 10, true, 5, 30, false},    // drawn right to left: its second end is the left
        {10, 20, false, 30, 5, false},   // right ends
        {20, 10, false, 30, 5, true},
        {10, 20, false, 5, 30, true},    // the pressed second end is the left one
        {15, 15, false, 5, 30, false},   // one bar: by the pressed end's place
        {10, 20, true, 7, 7, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MovesFirstEnd(MovedLine{1, row.bar1, row.bar2, 0, 0}, row.pressedFirst, row.pressedBar, row.otherBar),
                  row.movesFirst)
            << row.bar1 << "," << row.bar2 << " pressed " << row.pressedBar;
}

// Bars, dates and values of a laid-out chart: bar positions, counting
// trading days, weeks and months beyond the data, value-to-pixel mappings
// on linear and log scales, the tick tables and price rounding.
#include "LayoutTestSupport.h"
#include "stockdb/NumberFormat.h"

#include <string>

namespace {

// Counts calendar days, not trading days. Going through the day number lets month and year ends
// carry over by themselves, and a negative count goes back.
PackedDate DaysAfter(PackedDate date, int64_t days) { return DateOfDayNumber(DayNumberOfDate(date) + days); }

// The tests lay out a chart first and then write a pane's scale over the result by hand, so that
// the expected rows and values follow from round numbers and not from the range the layout picked
// for the bars.
class ScalesTest : public ChartTest {
protected:
    // 100 daily bars, the plot column ending at x = 800 with bar pitch 7
    // (bar width 5, gap 1).
    void LayOutHundredBars()
    {
        FillBars(100, 1000, 1100);
        // An ASSERT in a helper returns from the helper alone: the test is marked as failed but
        // runs on. The plot edge of 800 and the pitch of 7 checked below are what the literal
        // pixel columns in the tests rest on.
        ASSERT_EQ(Layout(ChartRect{0, 0, 800, 440}), 0);
        ASSERT_EQ(ctx_->layout.plotColumnRect.right, 800);
        ASSERT_EQ(ctx_->layout.barPitch, 7);
    }

    // A linear scale from minValue at row 400 up to row 100.
    void SetScale(int pane, int32_t minValue, double valuePerPixel)
    {
        PaneGeometry& geometry = ctx_->layout.panes[pane];
        geometry.plotRect = {60, 100, 800, 400};
        geometry.minValue = minValue;
        geometry.valuePerPixel = valuePerPixel;
        // The plot is 400 - 100 = 300 rows high, so 1000 with 2.0 per pixel ends at 1600.
        geometry.maxValue = TruncateToInt32(minValue + 300 * valuePerPixel);
    }

    // Sets the log fields and the option bit and leaves the linear fields as they were, so a pane
    // can carry both scales and a test can tell which one was used. logMin is the base-10
    // logarithm of the value at row 400: 3.0 stands for 1000.
    void SetLogScale(int pane, double logMin, double logPerPixel)
    {
        PaneGeometry& geometry = ctx_->layout.panes[pane];
        geometry.plotRect = {60, 100, 800, 400};
        geometry.logMin = logMin;
        geometry.logPerPixel = logPerPixel;
        // The bit is added, so the pane's other options stay.
        slot_.paneOptions[pane] |= kOptionLogScale;
    }
};

// --- Bars ---------------------------------------------------------------------

TEST_F(ScalesTest, BarCentresStepByThePitchFromThePlotRight)
{
    LayOutHundredBars();
    EXPECT_EQ(BarCentreX(ctx_->layout, 99, 99), 794);   // 800 - 2 - 7 + 3
    EXPECT_EQ(BarCentreX(ctx_->layout, 99, 98), 787);
    EXPECT_EQ(BarCentreX(ctx_->layout, 99, 101), 808);  // beyond the data
    // The second argument is the bar at the right edge of the plot. With bar 120 there, bar 99
    // lies 21 pitches further left, at 794 - 147 = 647.
    EXPECT_EQ(BarCentreX(ctx_->layout, 120, 99), 794 - 21 * 7);
}

// Rounding toward zero makes the last bar's zone nearly two pitches wide. 791 gives -6 / 7 = 0 and
// 803 gives 6 / 7 = 0, both bar 99, while 790 gives -7 / 7 = -1 and 804 gives 7 / 7 = 1. At x = 0
// the quotient is -113, which would be bar -14; it is held at bar 0, whose position is 797 - 99 *
// 7 = 104.
TEST_F(ScalesTest, BarAtPointSnapsToTheBarsClickPosition)
{
    LayOutHundredBars();
    struct Case {
        int32_t x, bar, snappedX;
    };
    // bar = last + (x + 3 - 800) / 7 (toward zero), x = 797 + (bar - last) * 7.
    const Case cases[] = {
        {797, 99, 797},   // a click just right of the last bar's body: that bar, x stays 797
        {794, 99, 797}, {791, 99, 797}, {803, 99, 797},
        {790, 98, 790}, {784, 98, 790}, {783, 97, 783},
        {804, 100, 804},  // right of the data
        {0, 0, 104},      // never below bar 0
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the call wrote both results; the lowest value a price row
        // can read is 1.
        int32_t x = c.x, bar = -1, value = -1;
        ASSERT_TRUE(BarAtPoint(slot_, *ctx_, 0, &x, 250, &bar, &value)) << c.x;
        EXPECT_EQ(bar, c.bar) << c.x;
        EXPECT_EQ(x, c.snappedX) << c.x;
        EXPECT_GE(value, 1);
    }
    // With this code in the slot there is no bar to find, and x must come back as it went in.
    slot_.code = PackCode('0', '0', '0', '0');
    int32_t x = 797, bar = -1, value = -1;
    EXPECT_FALSE(BarAtPoint(slot_, *ctx_, 0, &x, 250, &bar, &value));
    EXPECT_EQ(x, 797);
}

// Unlike BarAtPoint, which snaps to 797 for bar 99, this one snaps to the bar's centre and can
// miss. Each bar is hit over exactly one pitch, so neighbouring zones meet without overlap: 791 to
// 797 is bar 99, and 790 already belongs to bar 98, centred at 787.
TEST_F(ScalesTest, BarAtPointInPlotHitsBodiesAndTheirLeftGapOnly)
{
    LayOutHundredBars();
    const PaneGeometry& pane = Pane(0);
    // No scale is set by hand in this test, so the middle row is taken from the rectangle the
    // layout produced.
    const int32_t inPlotY = (pane.plotRect.top + pane.plotRect.bottom) / 2;
    struct Case {
        const char* id;
        int32_t x, y;
        int found, bar, snappedX;
    };
    // Bar 99 is centred at 794: body 792..796, its gap at 791, hit up to 797.
    const Case cases[] = {
        {"body", 794, inPlotY, 1, 99, 794},     {"left gap", 791, inPlotY, 1, 99, 794},
        {"right edge", 797, inPlotY, 1, 99, 794}, {"previous bar", 790, inPlotY, 1, 98, 787},
        {"right of the last bar", 798, inPlotY, 0, -1, 798},
        {"top edge belongs to the plot", 794, pane.plotRect.top, 1, 99, 794},
        {"bottom edge too", 794, pane.plotRect.bottom, 1, 99, 794},
        {"above the plot", 794, pane.plotRect.top - 1, 0, -1, 794},
        {"left of the plot", pane.plotRect.left - 1, inPlotY, 0, -1, pane.plotRect.left - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The function takes x and y by pointer and moves x on a hit, so each case works on fresh
        // copies.
        int32_t x = c.x, y = c.y, bar = -1, value = 0;
        EXPECT_EQ(BarAtPointInPlot(&slot_, ctx_.get(), 0, &x, &y, &bar, &value, nullptr), c.found);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(x, c.snappedX);
    }
    int32_t x = 794, y = inPlotY, bar = -1, value = 0;
    // The same point hits bar 99 above. Here it lies under a value window spanning columns 700 to
    // 900, which takes precedence over the bars; a null window means there is none to avoid.
    const ChartRect valueWindow = {700, 0, 900, 1000};
    EXPECT_EQ(BarAtPointInPlot(&slot_, ctx_.get(), 0, &x, &y, &bar, &value, &valueWindow), 0);
    EXPECT_EQ(BarAtPointInPlot(nullptr, ctx_.get(), 0, &x, &y, &bar, &value, nullptr), 0);
    EXPECT_EQ(BarAtPointInPlot(&slot_, nullptr, 0, &x, &y, &bar, &value, nullptr), 0);
    EXPECT_EQ(BarAtPointInPlot(&slot_, ctx_.get(), -1, &x, &y, &bar, &value, nullptr), 0);
    EXPECT_EQ(BarAtPointInPlot(&slot_, ctx_.get(), 1, &x, &y, &bar, &value, nullptr), 0);   // one pane only
    slot_.code = PackCode('0', '0', '0', '0');
    EXPECT_EQ(BarAtPointInPlot(&slot_, ctx_.get(), 0, &x, &y, &bar, &value, nullptr), 0);
}

TEST_F(ScalesTest, BarAtPointInPlotReachesForecastBarsBeyondTheData)
{
    LayOutHundredBars();
    // Set after the layout and with no new one: the bar at the right edge is read from the slot at
    // the time of the call. Bar 105 then stands where bar 99 stood, six bars past the last one
    // with data.
    slot_.scrollPos = 105;
    int32_t x = 794, y = 250, bar = -1, value = 0;
    EXPECT_EQ(BarAtPointInPlot(&slot_, ctx_.get(), 0, &x, &y, &bar, &value, nullptr), 1);
    EXPECT_EQ(bar, 105);
}

// --- Dates --------------------------------------------------------------------

TEST(CountPeriodsBetweenDatesTest, CountsTradingDaysWeeksAndMonths)
{
    const PackedDate friday = PackDate(2024, 1, 5);   // Monday 2024-01-08 is a holiday
    struct Case {
        const char* id;
        int period;
        PackedDate date, ref;
        int32_t expected;
    };
    // The result is positive when date lies after ref. From Friday the 5th to Wednesday the 10th
    // only Tuesday and Wednesday count, giving 2. Weeks are whole ones, cut toward zero: 20 / 7 =
    // 2, and -20 gives -2. For months the divisor depends on the distance: 224 / 28 = 8 where 30
    // would give 7, and 252 / 30 = 8 where 28 would give 9; 240 days give 8 either way.
    const Case cases[] = {
        {"same day", kPeriodDaily, friday, friday, 0},
        {"over a weekend and a holiday", kPeriodDaily, PackDate(2024, 1, 10), friday, 2},
        {"the same backward", kPeriodDaily, friday, PackDate(2024, 1, 10), -2},
        {"a saturday after a friday", kPeriodDaily, PackDate(2024, 1, 6), friday, 0},
        {"over the new year", kPeriodDaily, PackDate(2023, 12, 29), PackDate(2024, 1, 4), -1},
        {"weeks", kPeriodWeekly, DaysAfter(friday, 20), friday, 2},
        {"weeks backward", kPeriodWeekly, DaysAfter(friday, -20), friday, -2},
        {"224 days: 28 a month", kPeriodMonthly, DaysAfter(friday, 224), friday, 8},
        {"240 days: 28 a month", kPeriodMonthly, DaysAfter(friday, 240), friday, 8},
        {"252 days: 30 a month", kPeriodMonthly, DaysAfter(friday, 252), friday, 8},
        {"252 days back: 30 a month", kPeriodMonthly, DaysAfter(friday, -252), friday, -8},
        {"224 days back: 28 a month", kPeriodMonthly, DaysAfter(friday, -224), friday, -8},
        {"two years back", kPeriodMonthly, DaysAfter(friday, -731), friday, -24},
        {"another period: days", 7, DaysAfter(friday, 10), friday, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(CountPeriodsBetweenDates(c.period, c.date, c.ref), c.expected) << c.id;
}

// A date without a bar of its own belongs to the next bar, so the Saturday and the holiday Monday
// both fall on bar 2, Tuesday the 9th. Past the last bar the index runs on in trading days, 99 + 2
// = 101, while a date before the first bar gives -1.
TEST_F(ScalesTest, DatesMapToBarsInsideBeforeAndAfterTheData)
{
    LayOutHundredBars();
    const PriceSeries& series = Series();
    const PackedDate lastDate = series.bars[99].date;
    ASSERT_EQ(series.bars[1].date, PackDate(2024, 1, 5));   // then Tuesday 01-09: Monday is a holiday
    struct Case {
        const char* id;
        PackedDate date;
        int32_t bar;
    };
    const Case cases[] = {
        {"a bar's date", series.bars[10].date, 10},
        {"a saturday: the next bar", PackDate(2024, 1, 6), 2},
        {"a holiday: the next bar", PackDate(2024, 1, 8), 2},
        {"before the first bar", PackDate(2023, 12, 29), -1},
        {"two trading days after the last bar", AddBusinessDays(lastDate, 2), 101},
    };
    for (const Case& c : cases) EXPECT_EQ(DateToBarIndex(slot_, *ctx_, c.date), c.bar) << c.id;
    // Bar 101 with bar 99 at the right edge: 794 + 14 = 808, the same column BarCentreX gives for
    // it.
    EXPECT_EQ(DateToChartX(slot_, *ctx_, AddBusinessDays(lastDate, 2), 99), 794 + 2 * 7);
    // With no bars at all the answer is 0, not the -1 that stands for a date before the data.
    FillBars(0, 0, 0);
    EXPECT_EQ(DateToBarIndex(slot_, *ctx_, PackDate(2024, 5, 1)), 0);
}

TEST_F(ScalesTest, ADateAfterAFridayLastBarCountsOnlyOpenDays)
{
    // Two bars do not fill the plot, yet the last one, index 1, is still centred at 794 when it is
    // passed as the bar at the right edge.
    FillBars(2, 1000, 1100);   // Thursday 2024-01-04 and Friday 2024-01-05
    ASSERT_EQ(Layout(ChartRect{0, 0, 800, 440}), 0);
    // Saturday, Sunday and the holiday Monday are skipped.
    EXPECT_EQ(DateToChartX(slot_, *ctx_, PackDate(2024, 1, 10), 1), 794 + 2 * 7);
    // Tuesday the 9th is the first open day after the Friday, so it lies one pitch on, at 801, and
    // not four.
    EXPECT_EQ(DateToChartX(slot_, *ctx_, PackDate(2024, 1, 9), 1), 794 + 7);
}

TEST_F(ScalesTest, BarDatesBeyondTheDataStepByTheChartsPeriod)
{
    // Every period gets its bars up front, because the test switches the slot's period on the way
    // and each period has a series of its own.
    for (int period = 0; period < kChartPeriods; ++period) FillBars(30, 1000, 1100, period);
    const PackedDate first = Series().bars[0].date, last = Series().bars[29].date;
    EXPECT_EQ(GetBarDate(slot_, *ctx_, 5), Series().bars[5].date);
    EXPECT_EQ(GetBarDate(slot_, *ctx_, -3), first);   // a daily step below 1 keeps the date
    // Bar 31 lies two past the last one, 29, so the date moves on by two trading days.
    EXPECT_EQ(GetBarDate(slot_, *ctx_, 31), AddBusinessDays(last, 2));
    slot_.period = kPeriodWeekly;
    const PackedDate weeklyFirst = Series(kPeriodWeekly).bars[0].date;
    // Weekly and monthly charts do step back before their first bar, whereas a daily one keeps the
    // first bar's date.
    EXPECT_EQ(GetBarDate(slot_, *ctx_, -2), AddWeeksToBarDate(weeklyFirst, -2));
    EXPECT_EQ(GetBarDate(slot_, *ctx_, 32), AddWeeksToBarDate(Series(kPeriodWeekly).bars[29].date, 3));
    slot_.period = kPeriodMonthly;
    EXPECT_EQ(GetBarDate(slot_, *ctx_, -1), AddMonthsToBarDate(Series(kPeriodMonthly).bars[0].date, -1));
    FillBars(0, 0, 0, kPeriodMonthly);
    // An empty series has no date to step from and gives the date 0.
    EXPECT_EQ(GetBarDate(slot_, *ctx_, 0), 0u);
}

// A weekly bar answers for the dates after the previous bar's date up to and including its own.
// Bar 1 thus covers 2024-01-05 to 2024-01-11, and bar 0's own date, the 4th, is outside it.
TEST_F(ScalesTest, WeeklyBarsStandForTheDaysBeforeThem)
{
    FillBars(10, 1000, 1100, kPeriodWeekly);   // Thursdays from 2024-01-04
    slot_.period = kPeriodWeekly;
    const PriceSeries& weekly = Series(kPeriodWeekly);
    EXPECT_TRUE(IsDateAtBar(slot_, *ctx_, 1, weekly.bars[1].date));
    EXPECT_TRUE(IsDateAtBar(slot_, *ctx_, 1, PackDate(2024, 1, 9)));    // between bars 0 and 1
    EXPECT_FALSE(IsDateAtBar(slot_, *ctx_, 1, weekly.bars[0].date));    // not after bar 0's date
    EXPECT_FALSE(IsDateAtBar(slot_, *ctx_, 0, PackDate(2024, 1, 2)));   // bar 0 has no bar before it
    FillBars(10, 1000, 1100);
    // On a daily chart only the exact date matches: Saturday the 6th is not at bar 2, although
    // DateToBarIndex maps it there.
    slot_.period = kPeriodDaily;
    EXPECT_FALSE(IsDateAtBar(slot_, *ctx_, 2, PackDate(2024, 1, 6)));
    EXPECT_TRUE(IsDateAtBar(slot_, *ctx_, 2, Series().bars[2].date));
}

// --- Values and pixels --------------------------------------------------------

TEST_F(ScalesTest, ValuesAndRowsOnALinearScale)
{
    LayOutHundredBars();
    SetScale(0, 1000, 2.0);
    EXPECT_EQ(PriceToY(slot_, *ctx_, 0, 1500), 150);
    EXPECT_EQ(PriceToY(slot_, *ctx_, 0, 1001), 399);   // 399.5 truncated
    EXPECT_EQ(ValueToY(slot_, *ctx_, 0, 1500), 150);
    EXPECT_EQ(ValueToHeight(slot_, *ctx_, 0, 1500.0), 250);
    EXPECT_EQ(YToPrice(slot_, *ctx_, 0, 150), 1500);
    // This row would read 1000 - 99600 * 2 = -198200, and the next one about 40 million, so both
    // ends of the price range are reached.
    EXPECT_EQ(YToPrice(slot_, *ctx_, 0, 100000), 1);                 // never below 1
    EXPECT_EQ(YToPrice(slot_, *ctx_, 0, -20000000), kMaxChartPrice);  // nor above 21474836
}

TEST_F(ScalesTest, ValuesAndRowsOnALogScale)
{
    LayOutHundredBars();
    // The linear scale stays beside the log one so that the results tell them apart: 2000 is 150
    // pixels high on the log scale but would be 500 on the linear one.
    SetScale(0, 1000, 2.0);
    SetLogScale(0, 3.0, 0.002);
    // log10(2000) is 3.30103, and 0.30103 / 0.002 = 150.5 pixels. Truncation makes the way back
    // inexact: row 249 is 151 pixels up, which reads 2004 and not 2000. One row is worth about
    // half a percent here.
    EXPECT_EQ(PriceToY(slot_, *ctx_, 0, 2000), 249);   // 400 - 150.5
    EXPECT_EQ(ValueToHeight(slot_, *ctx_, 0, 2000.0), 150);
    EXPECT_EQ(YToPrice(slot_, *ctx_, 0, 249), 2004);   // 10^3.302
    EXPECT_EQ(YToPrice(slot_, *ctx_, 0, 100000), 1);
    // An Ichimoku pane maps values linearly whatever its log bit; its
    // heights follow the log bit.
    slot_.paneKinds[0] = kPaneIchimoku;
    EXPECT_EQ(ValueToY(slot_, *ctx_, 0, 1500), 150);
    EXPECT_EQ(ValueToHeight(slot_, *ctx_, 0, 2000.0), 150);
    // No other pane kind has a log range.
    slot_.paneKinds[0] = kPaneMacd;
    // The log bit is still set, but the height comes from the linear fields: 500 / 2 = 250, where
    // the log scale would give 88.
    EXPECT_EQ(ValueToHeight(slot_, *ctx_, 0, 1500.0), 250);
}

TEST_F(ScalesTest, AScaleNeverLaidOutMapsEverythingToThePlotBottom)
{
    FillBars(10, 1000, 1100);
    // There is no Layout call here, only a rectangle, so the pane has no value per pixel to divide
    // by. A height of 0 and the bottom row stand in for a result.
    ctx_->layout.panes[0].plotRect = {60, 100, 800, 400};
    EXPECT_EQ(PriceToY(slot_, *ctx_, 0, 1500), 400);
    EXPECT_EQ(ValueToHeight(slot_, *ctx_, 0, 1500), 0);
    EXPECT_EQ(PriceToY(slot_, *ctx_, 13, 1500), 0);   // no such pane
}

// The picked row is read as a value, rounded, and turned back into a row, so that the row handed
// back matches the rounded price.
TEST_F(ScalesTest, PickedPricesSnapToTheTickAndMoveTheRow)
{
    LayOutHundredBars();
    // Row -372 is 772 pixels above row 400: 3000 + 772 * 1.3 = 4003.6. For 4005 the way back is
    // 400 - 1005 / 1.3 = -373.08. Rows above the plot are converted too and not held to its edge.
    SetScale(0, 3000, 1.3);
    // Row -372 reads 4003.6 -> 4003, rounded half up to the tick 5: 4005,
    // whose row is -373.
    int32_t y = -372, value = 0;
    ChartYToValue(slot_, 0, *ctx_, 0, &y, &value);
    EXPECT_EQ(value, 4005);
    EXPECT_EQ(y, -373);
    // An index is not rounded and its row stays.
    SetStock(0, kChartStock, kIndexMarket, 1);
    // The row is set again because the call before moved it.
    y = -372;
    ChartYToValue(slot_, 0, *ctx_, 0, &y, &value);
    EXPECT_EQ(value, 4003);
    EXPECT_EQ(y, -372);
    // An unknown stock reads 0.
    ChartYToValue(slot_, -1, *ctx_, 0, &y, &value);
    EXPECT_EQ(value, 0);
}

// Both panes get the same scale, so the different results come from the pane kind alone. Row 387
// is 13 * 10 = 130; the volume pane rounds it to 100 and moves the row to 400 - 10 = 390.
TEST_F(ScalesTest, PickedVolumesSnapToTheTradingUnitAndOtherValuesDoNot)
{
    LayOutHundredBars();
    slot_.paneCount = 2;
    slot_.paneKinds[0] = kPaneVolume;
    slot_.paneKinds[1] = kPaneRsi;
    SetScale(0, 0, 10.0);
    SetScale(1, 0, 10.0);
    int32_t y = 387, value = 0;   // 130 shares, unit 100
    ChartYToValue(slot_, 0, *ctx_, 0, &y, &value);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(y, 390);
    y = 387;
    ChartYToValue(slot_, 0, *ctx_, 1, &y, &value);
    EXPECT_EQ(value, 130);
    EXPECT_EQ(y, 387);
}

// A busy stock's monthly pane counts thousands of shares: a picked value is
// a count of thousands, which the trading unit of 100 shares does not round.
TEST_F(ScalesTest, PickedVolumesOfAPaneInThousandsKeepThePaneUnit)
{
    LayOutHundredBars();
    slot_.paneKinds[0] = kPaneVolume;
    slot_.period = kPeriodMonthly;
    ctx_->periods[kPeriodMonthly].volumeUnit = 1000;
    SetScale(0, 0, 10.0);
    EXPECT_EQ(PaneVolumeUnit(slot_, *ctx_), 1000);
    int32_t y = 387, value = 0;   // 130 thousand shares
    ChartYToValue(slot_, 0, *ctx_, 0, &y, &value);
    EXPECT_EQ(value, 130);
    EXPECT_EQ(y, 387);
    // The step is given in the pane's unit. 100 shares are less than one thousand, so the step
    // becomes 1, which leaves a value as it is; with single shares it remains the full trading
    // unit.
    EXPECT_EQ(VolumeRoundingStep(100, 1000), 1);
    EXPECT_EQ(VolumeRoundingStep(100, 1), 100);
    EXPECT_EQ(VolumeRoundingStep(100, 0), 100) << "no unit is shares one by one";
    // A line drawn there notes the unit its watch must read; one on a pane
    // of shares or of another kind keeps the zero of older files.
    TrendLineRecord line = {};
    line.paneKind = kPaneVolume;
    NoteLineVolumeUnit(slot_, *ctx_, &line);
    EXPECT_EQ(line.volumeUnit, 1000);
    // The record still holds the 1000 from the call before, so this also shows that the unit is
    // cleared and not just left alone.
    line.paneKind = kPaneRsi;
    NoteLineVolumeUnit(slot_, *ctx_, &line);
    EXPECT_EQ(line.volumeUnit, 0);
    line.paneKind = kPaneVolume;
    // A unit of 1 is noted as 0, not as 1: both mean single shares, and 0 is the form stored.
    ctx_->periods[kPeriodMonthly].volumeUnit = 1;
    NoteLineVolumeUnit(slot_, *ctx_, &line);
    EXPECT_EQ(line.volumeUnit, 0);
}

// The value is multiplied by the line's unit, where 0 counts as 1, and divided by the pane's,
// rounding half up: 2500499 / 1000 gives 2500 and 2500500 gives 2501. 2148 million is above the
// 32-bit limit of 2147483647 and is held there. On a pane of another kind the units are ignored.
TEST(LineValueOnPaneTest, AVolumeLineIsReadInThePanesUnit)
{
    struct Case {
        int kind;
        int32_t lineUnit, value, paneUnit, expected;
    };
    const Case cases[] = {
        {kPaneVolume, 0, 2500000, 1000, 2500},      {kPaneVolume, 0, 2500499, 1000, 2500},
        {kPaneVolume, 0, 2500500, 1000, 2501},      {kPaneVolume, 1000, 2500, 1, 2500000},
        {kPaneVolume, 1000, 2500, 1000, 2500},      {kPaneVolume, 1000000, 2148, 1, INT32_MAX},
        {kPaneVolume, 1000000, 3, 1000, 3000},      {kPaneVolume, 7, 2500, 1, 2500},   // an unknown unit reads as shares
        {kPaneRsi, 1000, 2500, 1, 2500},
    };
    for (const Case& c : cases) {
        TrendLineRecord line = {};
        line.paneKind = static_cast<int16_t>(c.kind);
        line.volumeUnit = c.lineUnit;
        EXPECT_EQ(LineValueOnPane(line, c.value, c.paneUnit), c.expected) << c.lineUnit << " " << c.value;
    }
    // Taken into the pane's unit for a move, the line notes that unit.
    TrendLineRecord line = {};
    line.paneKind = kPaneVolume;
    line.value1 = 1200000;
    line.value2 = 900000;
    // Both ends of the line and its unit change together, as the values cannot be read without the
    // unit. Whole thousands survive the way to 1000 and back; a remainder would be lost, since
    // 2500499 becomes 2500 and then 2500000.
    ExpressLineInPaneUnit(&line, 1000);
    EXPECT_EQ(line.value1, 1200);
    EXPECT_EQ(line.value2, 900);
    EXPECT_EQ(line.volumeUnit, 1000);
    ExpressLineInPaneUnit(&line, 1);
    EXPECT_EQ(line.value1, 1200000);
    EXPECT_EQ(line.volumeUnit, 0);
}

// The kinds fall into groups: prices stay at 1 or more, volumes do not go below 0, RSI and DMI are
// held to 10000 at the top, and RCI runs from -10000 to 10000. Deviation, MACD, SROC and OBV pass
// through, negative or large.
TEST(ClampPaneValueTest, KeepsValuesWithinWhatThePaneShows)
{
    struct Case {
        int kind;
        int32_t value, expected;
    };
    const Case cases[] = {
        {kPaneCandles, 0, 1},         {kPaneIchimoku, -5, 1},        {kPaneVolume, -1, 0},
        {kPaneVolumeRatio, -1, 0},    {kPaneAdvanceDecline, -9, 0},  {kPaneRsi, 10001, 10000},
        {kPaneStochastics, -1, 0},    {kPaneDmi, 20000, 10000},      {kPanePsychological, -3, 0},
        {kPaneRci, -10001, -10000},   {kPaneRci, 10001, 10000},      {kPaneDeviation, -50000, -50000},
        {kPaneMacd, 99999, 99999},    {kPaneSroc, -7, -7},           {kPaneObv, -7, -7},
    };
    for (const Case& c : cases) {
        int32_t value = c.value;
        ClampPaneValue(c.kind, &value);
        EXPECT_EQ(value, c.expected) << "kind " << c.kind << " value " << c.value;
    }
}

// The sign needs care of its own: -5 / 100 is 0 in whole numbers, so the minus would vanish from
// "-0.05". INT32_MIN is the other edge, because its positive counterpart does not fit in 32 bits;
// its text is also the longest, 12 characters and the terminator.
TEST(FormatHundredthsTest, KeepsTheSignOfSmallNegatives)
{
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {{12345, "123.45"}, {0, "0.00"},      {7, "0.07"},         {-5, "-0.05"},
                          {-99, "-0.99"},    {-100, "-1.00"},  {-12345, "-123.45"}, {INT32_MIN, "-21474836.48"}};
    for (const Case& c : cases) {
        char text[kHundredthsTextBytes];
        FormatHundredths(c.value, text);
        EXPECT_STREQ(text, c.text);
    }
}

// --- Ticks --------------------------------------------------------------------

TEST_F(ScalesTest, TickSizesFollowTheStandardAndTheFinerTable)
{
    struct Case {
        int32_t price, standard, finer;
    };
    const Case cases[] = {
        {-5, 1, 1},           {2999, 1, 1},          {3000, 5, 1},          {4999, 5, 1},
        {5000, 10, 1},        {9999, 10, 1},         {10000, 10, 5},        {30000, 50, 10},
        {50000, 100, 10},     {100000, 100, 50},     {300000, 500, 100},    {500000, 1000, 100},
        {1000000, 1000, 500}, {3000000, 5000, 1000}, {5000000, 10000, 1000}, {10000000, 10000, 5000},
        {30000000, 50000, 10000}, {49999999, 50000, 10000}, {50000000, 100000, 10000}, {INT32_MAX, 100000, 10000},
    };
    for (const Case& c : cases) {
        // The flag on the stock's record picks the table, so each price is looked up twice with
        // the flag switched in between. An index has a tick of 1 whatever the flag says.
        g_stockTable->records[0].stateFlags = 0;
        EXPECT_EQ(GetTickSize(0, c.price, 1), c.standard) << c.price;
        g_stockTable->records[0].stateFlags = kFinerTickFlag;
        EXPECT_EQ(GetTickSize(0, c.price, 1), c.finer) << c.price;
        EXPECT_EQ(GetTickSize(0, c.price, kIndexMarket), 1) << c.price;
        // Record 0 still carries the finer flag at this point, so the standard tick shows that no
        // record is consulted for index -1.
        EXPECT_EQ(GetTickSize(-1, c.price, 1), c.standard) << c.price;   // no stock: the standard table
    }
}

TEST_F(ScalesTest, PricesRoundToTheStocksTick)
{
    struct Case {
        int stockIndex;
        int32_t price, nearest, down, up;
    };
    // 4003 lies between 4000 and 4005 and is nearer to 4005, 4002 nearer to 4000. 12345 with a
    // tick of 10 is an exact half and goes up to 12350. A price already on a tick stays put in all
    // three directions.
    const Case cases[] = {
        {0, 4003, 4005, 4000, 4005}, {0, 4002, 4000, 4000, 4005}, {0, 4000, 4000, 4000, 4000},
        {0, 2999, 2999, 2999, 2999},   // tick 1: unchanged
        {0, 12345, 12350, 12340, 12350},
        {-1, 4003, 4003, 4003, 4003},  // no stock: unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundPriceToTick(c.stockIndex, c.price), c.nearest) << c.price;
        EXPECT_EQ(RoundPriceDownToTick(c.stockIndex, c.price), c.down) << c.price;
        EXPECT_EQ(RoundPriceUpToTick(c.stockIndex, c.price), c.up) << c.price;
    }
    // Once stock 0 is an index its tick is 1, so the same 4003 that became 4005 above is left
    // alone.
    SetStock(0, kChartStock, kIndexMarket, 1);
    EXPECT_EQ(RoundPriceToTick(0, 4003), 4003);
}

// Values below 1000 are kept, those from 1000 round to hundreds and those from 10000 to thousands,
// halves going up. 9950 is still rounded by hundreds and reaches 10000 that way; 12499 drops to
// 12000. Without a stock the value is returned unchanged.
TEST(RoundIndexValueTest, RoundsToHundredsAndThousands)
{
    struct Case {
        int stockIndex;
        int32_t value, expected;
    };
    const Case cases[] = {{0, 999, 999},       {0, 1049, 1000},   {0, 1050, 1100},   {0, 9949, 9900},
                          {0, 9950, 10000},    {0, 12499, 12000}, {0, 12500, 13000}, {-1, 1049, 1049}};
    for (const Case& c : cases) EXPECT_EQ(RoundIndexValue(c.stockIndex, c.value), c.expected) << c.value;
}

}  // namespace

// Chart layout: the fixed rectangles, pane bands, captions, the value range
// of every pane kind with its rounding, trend-line and memo widening, and
// the extremes drawing relies on (empty and flat data, tiny panes, narrow
// windows, scroll positions beyond the data).
#include "LayoutTestSupport.h"

#include "chart/LayoutTestTexts.h"
#include "stockdb/SettingsImage.h"

#include <string>
#include <vector>

namespace {

// Each edge has its own EXPECT, so one wrong edge does not hide the others, and the rectangle's
// name in the message tells which of the many rectangles failed. The expected value is a ChartRect
// parameter, which lets callers pass a plain braced list.
void ExpectRect(const ChartRect& actual, ChartRect expected, const char* name)
{
    EXPECT_EQ(actual.left, expected.left) << name;
    EXPECT_EQ(actual.top, expected.top) << name;
    EXPECT_EQ(actual.right, expected.right) << name;
    EXPECT_EQ(actual.bottom, expected.bottom) << name;
}

// --- Rectangles and bar pitch -----------------------------------------------

struct RectCase {
    const char* id;
    // The text size sets the scale column width W, the narrow corner width W3 and the text row
    // height H. The same numbers return in every rectangle of a row, so a change to one of them
    // shifts most of the expected values.
    int32_t textSize;
    ChartRect chart;
    int16_t margin;
    // The stored width, before any correction: the last row stores 0 and expects the geometry of a
    // 1-pixel bar.
    int32_t barWidth;
    ChartRect titleLeft, scaleHead, scaleFoot, cornerHead, cornerFoot, scaleColumn, plotColumn, bottomStrip,
        dateAxis, title, marginMark;
    // The pitch is bar width + gap + 1, so 5 + 1 + 1 = 7. The visible count is the plot width
    // divided by the pitch, less 3: in the first row 740 / 7 = 105, and 105 - 3 = 102.
    int32_t barGap, barPitch, visibleBars;
};

// The strip below the plot is H + 8 pixels tall: H for the date axis, then 8 for the bottom strip,
// so 596..612 and 612..620 in the first row. The margin mark is 7 pixels wide whatever the pitch,
// starting 6 pixels left of the margin: 810 - 32 - 6 = 772. Its height is the text size.
const RectCase kRectCases[] = {
    // W = 60, W3 = 20, H = 16.
    {"text12", 12, {10, 20, 810, 620}, 32, 5,
     {70, 20, 118, 36}, {30, 20, 70, 36}, {30, 596, 70, 620}, {10, 20, 30, 36}, {10, 596, 30, 620},
     {10, 36, 70, 596}, {70, 36, 810, 596}, {70, 612, 810, 620}, {70, 596, 810, 612}, {118, 20, 810, 36},
     {772, 22, 779, 34}, 1, 7, 102},
    // W = 65, W3 = 21 (780 / 36), H = 17 (208 / 12): each an integer division.
    {"text13", 13, {0, 0, 400, 300}, 10, 9,
     {65, 0, 113, 17}, {21, 0, 65, 17}, {21, 275, 65, 300}, {0, 0, 21, 17}, {0, 275, 21, 300},
     {0, 17, 65, 275}, {65, 17, 400, 275}, {65, 292, 400, 300}, {65, 275, 400, 292}, {113, 0, 400, 17},
     {384, 2, 391, 15}, 1, 11, 27},
    // Bar width 19 still has a gap of 1; width 0 from a damaged slot counts as 1.
    {"wide bars", 12, {0, 0, 760, 380}, 32, 19,
     {60, 0, 108, 16}, {20, 0, 60, 16}, {20, 356, 60, 380}, {0, 0, 20, 16}, {0, 356, 20, 380},
     {0, 16, 60, 356}, {60, 16, 760, 356}, {60, 372, 760, 380}, {60, 356, 760, 372}, {108, 0, 760, 16},
     {722, 2, 729, 14}, 1, 21, 30},
    {"bar width 0", 12, {0, 0, 760, 380}, 32, 0,
     {60, 0, 108, 16}, {20, 0, 60, 16}, {20, 356, 60, 380}, {0, 0, 20, 16}, {0, 356, 20, 380},
     {0, 16, 60, 356}, {60, 16, 760, 356}, {60, 372, 760, 380}, {60, 356, 760, 372}, {108, 0, 760, 16},
     {722, 2, 729, 14}, 1, 3, 230},
};

class ChartLayoutTest : public ChartTest {};

// The rows share one context, so each layout also has to replace every rectangle left by the row
// before it. The bars only make the stock layable; no expected value here depends on their prices.
TEST_F(ChartLayoutTest, FillsTheFixedRectanglesAndBarPitch)
{
    FillBars(50, 1000, 1100);
    for (const RectCase& c : kRectCases) {
        SCOPED_TRACE(c.id);
        settings_.textSize = c.textSize;
        slot_.rightMargin = c.margin;
        slot_.barWidth = c.barWidth;
        // A failed layout would leave the previous row's rectangles in place, so the test stops
        // here instead of comparing stale values.
        ASSERT_EQ(Layout(c.chart), 0);
        const ChartLayout& layout = ctx_->layout;
        ExpectRect(layout.chartRect, c.chart, "chartRect");
        ExpectRect(layout.titleLeftRect, c.titleLeft, "titleLeftRect");
        ExpectRect(layout.scaleHeadRect, c.scaleHead, "scaleHeadRect");
        ExpectRect(layout.scaleFootRect, c.scaleFoot, "scaleFootRect");
        ExpectRect(layout.cornerHeadRect, c.cornerHead, "cornerHeadRect");
        ExpectRect(layout.cornerFootRect, c.cornerFoot, "cornerFootRect");
        ExpectRect(layout.scaleColumnRect, c.scaleColumn, "scaleColumnRect");
        ExpectRect(layout.plotColumnRect, c.plotColumn, "plotColumnRect");
        ExpectRect(layout.bottomStripRect, c.bottomStrip, "bottomStripRect");
        ExpectRect(layout.dateAxisRect, c.dateAxis, "dateAxisRect");
        ExpectRect(layout.titleRect, c.title, "titleRect");
        ExpectRect(layout.marginMarkRect, c.marginMark, "marginMarkRect");
        EXPECT_EQ(layout.lineWidth, 1);
        EXPECT_EQ(layout.barGap, c.barGap);
        EXPECT_EQ(layout.barPitch, c.barPitch);
        EXPECT_EQ(layout.visibleBarCount, c.visibleBars);
    }
}

// --- Pane bands -------------------------------------------------------------

// Fresh settings hold no font size yet; the geometry must not collapse to
// a chart without scale column, title or date axis.
TEST_F(ChartLayoutTest, FreshSettingsLayOutWithTheDefaultFontSize)
{
    // The font size lives in a global that outlasts the fixture, so it is put back after the loop.
    // The loop uses EXPECT, not ASSERT, because a fatal failure would return before the restore.
    const int32_t saved = g_settings.programFontSize;
    // Zero and negative sizes both count as unset and give 12; a positive size is taken as stored.
    for (const int32_t stored : {0, -3, 16}) {
        g_settings.programFontSize = stored;
        EXPECT_EQ(DefaultChartLayoutSettings(FakeMeasurer()).textSize, stored > 0 ? stored : 12) << stored;
    }
    g_settings.programFontSize = saved;
}

// The heights are shares of their sum, 170, not pixels: 100 * 340 / 170 = 200 and 30 * 340 / 170 =
// 60. The last pane runs to the column's bottom, so any pixels lost to integer division end up
// there and no gap remains above the date axis.
TEST_F(ChartLayoutTest, SplitsThePlotColumnByRelativeHeightsAndGivesTheRestToTheLastPane)
{
    FillBars(50, 1000, 1100);
    slot_.paneCount = 3;
    slot_.paneKinds[1] = kPaneVolume;   // heights 100, 30, 40 in a column of 340 pixels
    slot_.paneKinds[2] = kPaneRsi;
    settings_.paneHeights[kPaneCandles] = 100;
    settings_.paneHeights[kPaneVolume] = 30;
    settings_.paneHeights[kPaneRsi] = 40;
    // The column begins below the 16-pixel title row, so 340 pixels of plot run from 16 to 356;
    // the pane expectations in this and the following tests use these two edges.
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    ExpectRect(Pane(0).paneRect, {0, 16, 760, 216}, "pane 0");   // 200 pixels
    ExpectRect(Pane(1).paneRect, {0, 216, 760, 276}, "pane 1");  // 60
    ExpectRect(Pane(2).paneRect, {0, 276, 760, 356}, "pane 2");  // the remaining 80
    ExpectRect(Pane(1).scaleRect, {0, 216, 60, 276}, "scale 1");
    ExpectRect(Pane(1).plotRect, {60, 216, 760, 276}, "plot 1");
    // The daily candle pane keeps 22 pixels above its plot for the signal strip.
    ExpectRect(Pane(0).plotFrameRect, {60, 16, 760, 216}, "frame 0");
    // Only the plot moves down, by 22 from 16 to 38. The frame and the pane keep the full band, so
    // code that converts prices to pixels has to use plotRect and not plotFrameRect.
    ExpectRect(Pane(0).plotRect, {60, 38, 760, 216}, "plot 0");
    ExpectRect(Pane(2).plotFrameRect, Pane(2).plotRect, "frame 2");
}

TEST_F(ChartLayoutTest, OnePaneTakesTheWholeColumnWhateverItsHeight)
{
    FillBars(50, 1000, 1100);
    slot_.paneKinds[0] = kPaneRsi;
    // The smallest height the layout accepts, chosen to show that a lone pane is not reduced to
    // its own share.
    settings_.paneHeights[kPaneRsi] = 5;
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    ExpectRect(Pane(0).paneRect, {0, 16, 760, 356}, "pane");
}

// The strip depends on both the period and the pane kind. The same two price panes are laid out
// first weekly, where plot and frame coincide, then daily, where both candle and ichimoku plots
// start 22 pixels lower.
TEST_F(ChartLayoutTest, WeeklyPricePanesHaveNoSignalStrip)
{
    FillBars(50, 1000, 1100, kPeriodWeekly);
    slot_.period = kPeriodWeekly;
    slot_.paneCount = 2;
    slot_.paneKinds[1] = kPaneIchimoku;
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    for (int pane = 0; pane < 2; ++pane) ExpectRect(Pane(pane).plotRect, Pane(pane).plotFrameRect, "weekly");
    slot_.period = kPeriodDaily;
    FillBars(50, 1000, 1100);
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    for (int pane = 0; pane < 2; ++pane) EXPECT_EQ(Pane(pane).plotRect.top, Pane(pane).plotFrameRect.top + 22);
}

TEST_F(ChartLayoutTest, DamagedPaneHeightsStayWithinTheDialogsRange)
{
    FillBars(50, 1000, 1100);
    slot_.paneCount = 2;
    slot_.paneKinds[1] = kPaneVolume;
    settings_.paneHeights[kPaneCandles] = 0;     // read as 5
    settings_.paneHeights[kPaneVolume] = 999;    // read as 200
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    // The clamped heights add up to 205, so the first pane gets 1700 / 205 = 8 pixels after
    // integer division, and the second takes the other 332. A raw height of 0 would have left the
    // candle pane without any pixels.
    EXPECT_EQ(RectHeight(Pane(0).paneRect), 5 * 340 / 205);
    EXPECT_EQ(Pane(1).paneRect.bottom, 356);
}

// Layout has to reset pane geometry field by field or save the box: the value panel box survives
// in used and unused panes alike, while other fields of a pane beyond paneCount return to zero.
// Clearing the whole struct would lose the boxes.
TEST_F(ChartLayoutTest, LeavesEveryValuePanelBoxAndClearsUnusedPanes)
{
    FillBars(50, 1000, 1100);
    for (PaneGeometry& pane : ctx_->layout.panes) {
        pane.valuePanelBox = {1, 2, 3, 4};
        // A marker in every pane. Pane 5 lies beyond the three panes in use, so finding 0 there
        // later proves that it was cleared.
        pane.maxValue = 77;
    }
    slot_.paneCount = 3;
    slot_.paneKinds[1] = kPaneVolume;
    slot_.paneKinds[2] = kPaneMacd;
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    for (int pane = 0; pane < kMaxPanesPerChart; ++pane) ExpectRect(Pane(pane).valuePanelBox, {1, 2, 3, 4}, "box");
    EXPECT_EQ(Pane(5).maxValue, 0);
    EXPECT_EQ(Pane(5).caption[0], '\0');
}

TEST_F(ChartLayoutTest, UnknownStockLeavesThePreviousLayout)
{
    FillBars(50, 1000, 1100);
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    const ChartLayout before = ctx_->layout;
    slot_.code = PackCode('0', '0', '0', '0');
    // The second call asks for another chart size, so even a partial update before the stock
    // lookup fails would change some rectangle and show up in the byte comparison.
    EXPECT_LT(Layout(ChartWithPlot(300, 100)), 0);
    EXPECT_EQ(memcmp(&before, &ctx_->layout, sizeof before), 0);
}

// --- Captions ---------------------------------------------------------------

struct CaptionCase {
    const char* id;
    int kind;
    int period;
    // The low bits choose the lines of a pane, bit 0 for the first; 0x5 therefore chooses the
    // first and third. The named options add bands, scale type and similar on top.
    uint32_t options;
    const char* expected;
};

// The rows cover the ways options act on a caption: ichimoku ignores them, RSI without a chosen
// line keeps its empty brackets, MACD and its like list their periods with no bits set, and a kind
// outside the known range gives an empty string instead of failing.
const CaptionCase kCaptionCases[] = {
    {"candles", kPaneCandles, kPeriodDaily, 0x7 | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 | kOptionLogScale,
     kCaptionCandles},
    {"ichimoku has no list", kPaneIchimoku, kPeriodDaily, 0xff, kCaptionIchimoku},
    {"weekly volume", kPaneVolume, kPeriodWeekly, 0x3, kCaptionVolumeWeekly},
    {"deviation with a second average", kPaneDeviation, kPeriodDaily, 0x5, kCaptionDeviation},
    {"monthly stochastics", kPaneStochastics, kPeriodMonthly, 0, kCaptionStochasticsMonthly},
    {"dmi", kPaneDmi, kPeriodDaily, 0, kCaptionDmi},
    {"rsi without lines", kPaneRsi, kPeriodDaily, 0, "RSI()"},
    {"macd", kPaneMacd, kPeriodDaily, 0, "MACD(12\x93\xfa,26\x93\xfa,9\x93\xfa)"},   // 日 is 0x93 0xFA
    {"s-roc", kPaneSroc, kPeriodDaily, 0, "S-ROC(13\x93\xfa,10\x93\xfa)"},
    {"obv", kPaneObv, kPeriodDaily, 0, "OBV(20\x93\xfa)"},
    {"unknown kind", 17, kPeriodDaily, 0, ""},
};

void SetCaptionParams(IndicatorParams* params)
{
    // The parameters are one flat array, with each group starting at its kParam index and its
    // lines following in order. Every value differs from its neighbours where the caption could
    // mix them up, apart from equal pairs such as the two DMI periods.
    uint16_t* p = params->entries;
    p[0] = 5, p[1] = 25, p[2] = 75;
    p[kParamVolumeAverage] = 5, p[kParamVolumeAverage + 1] = 25;
    p[kParamDeviationAverage] = 10, p[kParamDeviationAverage + 2] = 25;
    // The first deviation line has a second average of 0 and the third has 5, so the caption row
    // with options 0x5 covers a line without a second average and one with it.
    p[kParamDeviationSecond] = 0, p[kParamDeviationSecond + 2] = 5;
    p[kParamStochasticsK] = 9, p[kParamStochasticsD] = 3, p[kParamStochasticsSD] = 3;
    p[kParamMacdShort] = 12, p[kParamMacdLong] = 26, p[kParamMacdSignal] = 9;
    p[kParamDmiPlus] = 14, p[kParamDmiMinus] = 14, p[kParamAdx] = 9;
    p[kParamSrocAverage] = 13, p[kParamSrocSpan] = 10;
    p[kParamObvAverage] = 20;
    p[kParamBollinger] = 25;
}

TEST_F(ChartLayoutTest, CaptionsNameThePaneAndItsPeriods)
{
    for (ChartPeriodBlock& block : ctx_->periods) SetCaptionParams(&block.params);
    // The cases switch between daily, weekly and monthly, so parameters and bars are set for every
    // period up front; the layout reads the block that slot_.period selects.
    for (int period = 0; period < kChartPeriods; ++period) FillBars(50, 1000, 1100, period);
    for (const CaptionCase& c : kCaptionCases) {
        SCOPED_TRACE(c.id);
        slot_.paneKinds[0] = c.kind;
        slot_.paneOptions[0] = c.options;
        slot_.period = c.period;
        ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
        EXPECT_STREQ(Pane(0).caption, c.expected);
        // Measured with the caption font at the plot's top left before the strip shift.
        const int32_t width = static_cast<int32_t>(strlen(c.expected)) * kFakeCharWidth;
        // The caption sits 5 pixels right of and 3 below the corner of the plot frame at 60, 16.
        // On daily price panes it stays at 19 although the plot itself starts at 38.
        ExpectRect(Pane(0).captionRect, {65, 19, 65 + width, 19 + kFakeLineHeight}, "captionRect");
    }
}

TEST_F(ChartLayoutTest, ALongCaptionIsCutOnACharacterBoundaryInsideItsField)
{
    IndicatorParams& params = ctx_->periods[kPeriodDaily].params;
    // Four-digit periods for every average, together with all bands and the log scale, make the
    // caption longer than its 63 bytes.
    for (int k = 0; k < kPriceAverages; ++k) params.entries[k] = static_cast<uint16_t>(1000 + k);
    params.entries[kParamBollinger] = 1000;
    FillBars(50, 1000, 1100);
    slot_.paneOptions[0] = 0x3f | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 | kOptionBand3 | kOptionLogScale;
    // The boxes serve as markers: a layout keeps their values, so any change afterwards means that
    // the caption text was written past its end.
    for (PaneGeometry& pane : ctx_->layout.panes) pane.valuePanelBox = {9, 9, 9, 9};
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    const std::string full = kCaptionLongCandles;
    const std::string caption = Pane(0).caption;
    ASSERT_GT(full.size(), 63u);
    EXPECT_LE(caption.size(), 63u);
    // The cut text has to be an exact prefix of the full caption, with nothing rewritten or marked
    // at the end.
    EXPECT_EQ(full.compare(0, caption.size(), caption), 0);
    // The next character would not have fitted.
    const unsigned char next = static_cast<unsigned char>(full[caption.size()]);
    // Bytes 0x81 to 0x9F and 0xE0 upwards open a two-byte Shift-JIS character. A cut at 62 bytes
    // is thus right only before such a character, since 62 + 2 = 64 exceeds 63; before a
    // single-byte one it would be a byte too short.
    const size_t nextLength = (next >= 0x81 && next <= 0x9f) || next >= 0xe0 ? 2 : 1;
    EXPECT_GT(caption.size() + nextLength, 63u);
    ExpectRect(Pane(0).valuePanelBox, {9, 9, 9, 9}, "box behind the caption");
}

// --- Value ranges -----------------------------------------------------------

TEST(RoundRangeToNiceStepTest, WidensOutwardToTheStepOfTheRangesSize)
{
    struct Case {
        int32_t min, max, expectedMin, expectedMax;
    };
    // Division truncates toward zero, and then a negative min drops one unit while max always
    // rises one. For -35..120 with unit 25, min goes to -25 and then -50, max to 100 and then 125.
    // In the last row, INT32_MIN + 5 truncates to INT32_MIN + 8 and rises by 10 to INT32_MIN + 18,
    // while min would leave the 32-bit range and stays at INT32_MIN.
    const Case cases[] = {
        {930, 1013, 930, 1020},                     // d = 83: unit 10
        {-35, 120, -50, 125},                       // d = 155: unit 25; a negative min drops a unit
        {-50, -20, -60, -10},                       // a multiple still drops; a negative max rises
        {0, 0, 0, 10},                              // a flat range still opens up
        {1000, 1100, 1000, 1125},                   // d = 100 is not below 100: unit 25
        {0, 349, 0, 350},                           // d < 500: unit 50; max rises above itself
        {-300, 300, -375, 375},                     // d < 750: unit 75
        {0, 700, 0, 750},                           // d < 750: unit 75
        {0, 74999999, 0, 75000000},                 // unit 7,500,000
        {0, 75000000, 0, 75000000},                 // from 75,000,000 on: unchanged
        {INT32_MAX - 5, INT32_MAX, INT32_MAX - 7, INT32_MAX},   // no overflow at the top
        {INT32_MIN, INT32_MIN + 5, INT32_MIN, INT32_MIN + 18},  // nor at the bottom
    };
    for (const Case& c : cases) {
        // The function rewrites its arguments in place, so it works on copies and the messages can
        // still show the original range.
        int32_t min = c.min, max = c.max;
        RoundRangeToNiceStep(&min, &max);
        EXPECT_EQ(min, c.expectedMin) << c.min << ".." << c.max;
        EXPECT_EQ(max, c.expectedMax) << c.min << ".." << c.max;
    }
}

// The top is taken one above the highest price, so the data give 930..1013, d = 83, unit 10 and
// thus 930..1020. Weekly bars are used because a daily candle pane would lose 22 of its 300 pixels
// to the signal strip and change every scale below.
TEST_F(ChartLayoutTest, LinearCandleRangeIsPaddedRoundedAndWidenedByOnePixel)
{
    FillBars(30, 930, 1012, kPeriodWeekly);
    slot_.period = kPeriodWeekly;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    EXPECT_EQ(Pane(0).minValue, 930);
    EXPECT_EQ(Pane(0).maxValue, 1020);
    EXPECT_DOUBLE_EQ(Pane(0).valuePerPixel, 90.0 / 300);
    EXPECT_DOUBLE_EQ(Pane(0).logMin, std::log10(930.0));
    EXPECT_DOUBLE_EQ(Pane(0).logPerPixel, (std::log10(1020.0) - std::log10(930.0)) / 300);
    // The full trend-line range: 929.7 .. 1020.3, truncated and rounded again.
    settings_.showFullTrendLineRange = true;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    // One pixel is worth 0.3 here, so the widened range truncates to 929..1020. With d = 91 the
    // unit is still 10: 929 falls to 920 and 1020 rises to 1030.
    EXPECT_EQ(Pane(0).minValue, 920);
    EXPECT_EQ(Pane(0).maxValue, 1030);
    EXPECT_DOUBLE_EQ(Pane(0).valuePerPixel, 110.0 / 300);
}

// The padding is 6 of 300 pixels, or 2 % of the log range. For 5000..6000 that is about 0.0016 in
// log units, which lowers 5000 to 4981. Its logarithm, 3.70, is well above a third of log10(6250),
// about 1.27, so the minimum stays unrounded while the maximum still goes up to 6250.
TEST_F(ChartLayoutTest, LogCandleRangeKeepsItsPaddedMinimumUnlessTheRangeStartsNearZero)
{
    struct Case {
        int32_t low, high;
        bool fullRange;
        int32_t expectedMin, expectedMax;
    };
    // Half a 12-pixel text line of padding in log units on a 300-pixel plot.
    const Case cases[] = {
        {5000, 6000, false, 4981, 6250},   // rounding to 4750 would stretch the log scale
        {1, 1000, false, 0, 1250},         // log10 of 0 is below a third of log10(1250): rounded
        {5000, 6000, true, 4750, 6500},    // the one-pixel widening rounds again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        FillBars(30, c.low, c.high, kPeriodWeekly);
        slot_.period = kPeriodWeekly;
        slot_.paneOptions[0] = kOptionLogScale;
        settings_.showFullTrendLineRange = c.fullRange;
        ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
        EXPECT_EQ(Pane(0).minValue, c.expectedMin);
        EXPECT_EQ(Pane(0).maxValue, c.expectedMax);
        // The minimum can be 0 on a log scale, as in the second case, where a plain log10 would
        // give minus infinity and spoil every value derived from it.
        EXPECT_DOUBLE_EQ(Pane(0).logMin, SafeLog10(c.expectedMin));
        EXPECT_DOUBLE_EQ(Pane(0).logMax, std::log10(static_cast<double>(c.expectedMax)));
        EXPECT_DOUBLE_EQ(Pane(0).logPerPixel, (Pane(0).logMax - Pane(0).logMin) / 300);
        // The linear scale is filled in even for a log pane, from the same final range.
        EXPECT_DOUBLE_EQ(Pane(0).valuePerPixel, (c.expectedMax - c.expectedMin) / 300.0);
    }
}

// The one-pixel widening needs a scale, which has to come from the current call. If it read the
// value still stored in the layout, the second stock's far larger range would leak into the third
// layout and the two results would differ.
TEST_F(ChartLayoutTest, LogLayoutDependsOnlyOnTheDataShown)
{
    slot_.period = kPeriodWeekly;
    slot_.paneOptions[0] = kOptionLogScale;
    settings_.showFullTrendLineRange = true;
    FillBars(30, 5000, 6000, kPeriodWeekly);
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    // A copy, because Pane(0) refers to the shared layout that the next calls overwrite.
    const PaneGeometry fresh = Pane(0);
    // Lay out a very different stock first, then this one again.
    FillBars(30, 10, 900000, kPeriodWeekly);
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    FillBars(30, 5000, 6000, kPeriodWeekly);
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    EXPECT_EQ(Pane(0).minValue, fresh.minValue);
    EXPECT_EQ(Pane(0).maxValue, fresh.maxValue);
    // Exact equality is meant here: the same data must go through the same arithmetic, so not even
    // a rounding difference is allowed.
    EXPECT_EQ(Pane(0).valuePerPixel, fresh.valuePerPixel);
    EXPECT_EQ(Pane(0).logPerPixel, fresh.logPerPixel);
}

TEST_F(ChartLayoutTest, BandsAndParabolicWidenThePriceRangeButAveragesDoNot)
{
    FillBars(30, 1000, 1012, kPeriodWeekly);
    slot_.period = kPeriodWeekly;
    ChartPeriodBlock& block = ctx_->periods[kPeriodWeekly];
    block.params.entries[kParamBollinger] = 5;
    // A series only counts up to its own count, so without this the band and parabolic values
    // below would be ignored.
    for (RealSeries* series : block.realSeries) series->count = 30;
    for (int bar = 0; bar < 30; ++bar) {
        block.realSeries[kRealPriceAverage]->values[bar] = 5000;   // never widens
        // With a period of 5, band values count from bar 6 on. The 3000 on bar 5 would otherwise
        // push the maximum far beyond 1060.
        block.realSeries[kRealBollingerUp2]->values[bar] = bar == 5 ? 3000 : 1050;   // bar 5 is not past the period
        // Truncated to 960 when it becomes the minimum; rounding to the nearest integer would give
        // 961.
        block.realSeries[kRealBollingerDown2]->values[bar] = 960.9;
        // The low value sits on bar 0 because the parabolic line, unlike the bands, has no period
        // to wait for and counts from the first bar.
        block.realSeries[kRealParabolicSar]->values[bar] = bar == 0 ? 900 : 1000;
    }
    slot_.paneOptions[0] = 0x3f | kOptionBand2;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    // 960 .. 1051: d = 91, unit 10.
    EXPECT_EQ(Pane(0).minValue, 960);
    EXPECT_EQ(Pane(0).maxValue, 1060);
    slot_.paneOptions[0] |= kOptionParabolic;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    EXPECT_EQ(Pane(0).minValue, 900);   // 900 .. 1051: d = 151, unit 25
    EXPECT_EQ(Pane(0).maxValue, 1075);
}

// When the newest bar is shown, the range covers at least the last 20 bars even if fewer fit. The
// two altered lows lie on either side of that limit: the 500 on bar 80 has to count and the 100 on
// bar 79 must not.
TEST_F(ChartLayoutTest, NarrowChartAtTheEndScalesOverTheLastTwentyBars)
{
    FillBars(100, 1000, 1100);
    Series().bars[80].low = 500;   // the 20th bar from the end
    Series().bars[79].low = 100;   // the 21st
    // 10 bars wide: visibleBarCount 7, first 89, then 80 for the range:
    // 500 .. 1101, d = 601, unit 75.
    ASSERT_EQ(Layout(ChartWithPlot(70, 300)), 0);
    EXPECT_EQ(Pane(0).minValue, 450);
    EXPECT_EQ(Pane(0).maxValue, 1125);
    // Not at the end: only the bars in view count.
    slot_.scrollPos = 98;
    ASSERT_EQ(Layout(ChartWithPlot(70, 300)), 0);
    EXPECT_EQ(Pane(0).minValue, 1000);
    EXPECT_EQ(Pane(0).maxValue, 1125);
}

struct IndicatorRangeCase {
    const char* id;
    int kind;
    uint32_t options;
    std::vector<std::pair<int, int32_t>> series;   // int series slot, value on every other bar
    int32_t expectedMin, expectedMax;
};

// Deviation is mirrored around 0 before rounding: 300 and -120 become -300..300, d = 600, unit 75,
// so 375. Rounding -120..300 first would use unit 50 and end at 350. Series of other panes, such
// as OBV in the volume ratio row, and the S-ROC average hold values that would change the result
// if they were read.
TEST_F(ChartLayoutTest, IndicatorRangesByKind)
{
    const IndicatorRangeCase cases[] = {
        {"macd -35..120 made symmetric", kPaneMacd, 0, {{kIntMacdLine, -35}, {kIntMacdSignal, 120}}, -125, 125},
        {"deviation with no line", kPaneDeviation, 0, {{kIntDeviation, 500}}, -10000, 10000},
        {"deviation made symmetric", kPaneDeviation, 0x5, {{kIntDeviation, 300}, {kIntDeviation + 2, -120}}, -375, 375},
        {"deviation skips unchosen lines", kPaneDeviation, 0x1, {{kIntDeviation, 300}, {kIntDeviation + 1, -9000}},
         -375, 375},
        {"rsi fixed", kPaneRsi, 0x7, {{kIntRsi, 12345}}, 0, 10000},
        {"stochastics fixed", kPaneStochastics, 0, {}, 0, 10000},
        {"psychological fixed", kPanePsychological, 0, {}, 0, 10000},
        {"rci fixed", kPaneRci, 0, {}, -10000, 10000},
        // The search starts at INT32_MAX..0: positive values keep their own minimum.
        {"volume ratio", kPaneVolumeRatio, 0, {{kIntVolumeRatio, 50}, {kIntObv, -99999}}, 50, 60},
        {"dmi reads +DI, -DI and ADX", kPaneDmi, 0, {{kIntPlusDi, 2000}, {kIntMinusDi, 1500}, {kIntAdx, 3100}},
         1500, 3250},
        {"s-roc", kPaneSroc, 0, {{kIntSroc, 9500}, {kIntSrocAverage, 1}}, 9500, 9510},
        {"obv reaches up past 0", kPaneObv, 0, {{kIntObv, -700}, {kIntObvAverage, -400}}, -750, 75},
        {"advance/decline", kPaneAdvanceDecline, 0, {{kIntAdvanceDecline, 12000}}, 12000, 12010},
    };
    FillBars(40, 1000, 1100);
    for (const IndicatorRangeCase& c : cases) {
        SCOPED_TRACE(c.id);
        // Empties every series first, so that values set for an earlier case cannot enter the
        // range of the next one.
        for (IntSeries* series : ctx_->periods[kPeriodDaily].intSeries) series->count = 0;
        for (const auto& [slot, value] : c.series) SetIntSeries(slot, 40, value);
        // A second value on bar 0 would change nothing: every bar holds the same.
        slot_.paneKinds[0] = c.kind;
        slot_.paneOptions[0] = c.options;
        ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
        EXPECT_EQ(Pane(0).minValue, c.expectedMin);
        EXPECT_EQ(Pane(0).maxValue, c.expectedMax);
        EXPECT_DOUBLE_EQ(Pane(0).valuePerPixel, (c.expectedMax - c.expectedMin) / 300.0);
    }
}

TEST_F(ChartLayoutTest, VolumeRangeStartsAtZero)
{
    FillBars(40, 1000, 1100);
    // One high volume decides the top, and 4000 rises to the next step, 4500. The bottom is fixed
    // at 0 instead of the smallest volume, so bar heights stay proportional.
    Series().bars[39].volume = 4000;
    slot_.paneKinds[0] = kPaneVolume;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    EXPECT_EQ(Pane(0).minValue, 0);
    EXPECT_EQ(Pane(0).maxValue, 4500);
}

// --- Trend lines and memos --------------------------------------------------

TEST_F(ChartLayoutTest, TrendLinesInViewWidenTheRangeWhileTheFullRangeIsShown)
{
    FillBars(100, 1000, 1100);
    settings_.trendLines = lines_.get();
    settings_.showFullTrendLineRange = true;
    const PackedDate inView = Series().bars[50].date, late = Series().bars[99].date;
    // Earlier than the first bar, for lines that begin or lie wholly outside the data. A line that
    // ends in view counts with both its ends, so its 1500 from before the data still raises the
    // maximum.
    const PackedDate beforeData = PackDate(2023, 6, 1);
    struct Case {
        const char* id;
        TrendLineRecord line;
        bool drawing;
        int32_t expectedMin, expectedMax;
    };
    auto line = [&](PackedDate d1, int32_t v1, PackedDate d2, int32_t v2, int kind) {
        // Starts from all zeros, so the period is 0 and matches the slot in these cases; only the
        // weekly record sets another.
        TrendLineRecord record = {};
        record.code = kChartStock;
        record.date1 = d1, record.value1 = v1, record.date2 = d2, record.value2 = v2;
        record.paneKind = static_cast<int16_t>(kind);
        return record;
    };
    TrendLineRecord otherStock = line(inView, 1500, late, 800, 0);
    otherStock.code = kOtherStock;
    TrendLineRecord weekly = line(inView, 1500, late, 800, 0);
    weekly.period = kPeriodWeekly;
    // The first row gives the later end first, so the order of the two dates must not matter.
    // Candle and ichimoku panes share their lines, since both show prices, while a volume line
    // stays out of them.
    const Case cases[] = {
        {"line in view", line(late, 800, inView, 1500, 0), false, 799, 1501},
        {"ichimoku line on the candle pane", line(inView, 1500, late, 1200, 1), false, 1000, 1501},
        {"reaching into view from before", line(beforeData, 1500, inView, 1200, 0), false, 1000, 1501},
        {"entirely before the data", line(beforeData, 1500, beforeData, 600, 0), false, 1000, 1100},
        {"volume line", line(inView, 1500, late, 800, 2), false, 1000, 1100},
        {"another stock", otherStock, false, 1000, 1100},
        {"another period", weekly, false, 1000, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        lines_->count = 1;
        lines_->records[0] = c.line;
        int32_t min = 1000, max = 1100;
        ExtendPaneRangeForTrendLines(slot_, 0, *ctx_, 0, 0, 99, settings_, &min, &max);
        EXPECT_EQ(min, c.expectedMin);
        EXPECT_EQ(max, c.expectedMax);
    }
}

TEST_F(ChartLayoutTest, TheLineBeingDrawnCountsAndNothingCountsWithTheFullRangeOff)
{
    FillBars(100, 1000, 1100);
    settings_.trendLines = lines_.get();
    settings_.showFullTrendLineRange = true;
    AddLine(Series().bars[10].date, 2000, Series().bars[20].date, 2000);
    // Only the count is lowered; the record itself stays in the array. It is ignored until
    // drawingNewTrendLine is set, and then records[count] is read as well.
    lines_->count = 0;   // the record past the count: a line being drawn
    int32_t min = 1000, max = 1100;
    ExtendPaneRangeForTrendLines(slot_, 0, *ctx_, 0, 0, 99, settings_, &min, &max);
    EXPECT_EQ(max, 1100);
    settings_.drawingNewTrendLine = true;
    ExtendPaneRangeForTrendLines(slot_, 0, *ctx_, 0, 0, 99, settings_, &min, &max);
    EXPECT_EQ(max, 2001);
    lines_->count = 1;
    settings_.showFullTrendLineRange = false;
    // The range is passed in and out, so the 2001 from the call before has to be cleared or the
    // last check could not tell whether the line was counted.
    max = 1100;
    ExtendPaneRangeForTrendLines(slot_, 0, *ctx_, 0, 0, 99, settings_, &min, &max);
    EXPECT_EQ(max, 1100);
}

struct MemoCall {
    int pane;
    double firstPassValuePerPixel;
};
// RecordMemoCall is a free function with no argument through which a test could pass its own
// storage, so the calls are collected here. The vector outlives a test, hence the clear before
// use.
std::vector<MemoCall> g_memoCalls;

// Stands in for the memo code. It reads the scale out of the layout at the moment of the call,
// which shows what a memo box would be measured with.
void RecordMemoCall(const ChartSlot&, int, const ChartView& ctx, int pane, int32_t, int32_t, int32_t*,
                    int32_t* maxValue)
{
    g_memoCalls.push_back({pane, ctx.layout.panes[pane].valuePerPixel});
    *maxValue += 5000;   // a memo box reaching above the prices
}

// Memo boxes have a size in pixels, so turning them into a price range needs a scale that exists
// only after a first pass. The single recorded call shows that the first pass asks for no memos
// and that the RSI pane, with its fixed range, is left out.
TEST_F(ChartLayoutTest, MemosWidenRangedPanesInTheSecondPassWithTheFirstPassScale)
{
    FillBars(30, 930, 1012, kPeriodWeekly);
    slot_.period = kPeriodWeekly;
    slot_.paneCount = 2;
    slot_.paneKinds[1] = kPaneRsi;   // a fixed range: no memo widening
    settings_.extendForMemos = RecordMemoCall;
    g_memoCalls.clear();
    ASSERT_EQ(Layout(ChartWithPlot(700, 340)), 0);
    ASSERT_EQ(g_memoCalls.size(), 1u);
    EXPECT_EQ(g_memoCalls[0].pane, 0);
    // The first pass's scale: 930..1020 over the 242-pixel candle band.
    EXPECT_DOUBLE_EQ(g_memoCalls[0].firstPassValuePerPixel, 90.0 / 242);
    // With unit 750, 930 truncates to 750, and 6013 truncates to 6000 and rises to 6750.
    EXPECT_EQ(Pane(0).minValue, 750);    // 930 .. 6013: d = 5083, unit 750
    EXPECT_EQ(Pane(0).maxValue, 6750);
}

// --- Extremes ---------------------------------------------------------------

TEST_F(ChartLayoutTest, EveryPaneKindGetsAUsableScaleWithoutData)
{
    for (const bool flat : {false, true}) {
        // The loop runs one past the last kind on purpose, so a damaged pane kind also has to end
        // up with a usable scale.
        for (int kind = 0; kind < kPaneKindCount + 1; ++kind) {
            for (const uint32_t options : {0u, 0x7u | kOptionLogScale}) {
                SCOPED_TRACE(testing::Message() << "flat " << flat << " kind " << kind << " options " << options);
                if (flat) {
                    FillBars(60, 1000, 1000);
                    // With all values equal the span is 0, and a scale taken straight from it
                    // would be 0 per pixel; the rounding has to open the range.
                    for (int slot = 0; slot < kIntSeriesSlots; ++slot) SetIntSeries(slot, 60, 0);
                } else {
                    FillBars(0, 0, 0);
                    for (IntSeries* series : ctx_->periods[kPeriodDaily].intSeries) series->count = 0;
                }
                slot_.paneKinds[0] = kind;
                slot_.paneOptions[0] = options;
                ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
                ExpectUsableScale(Pane(0));
            }
        }
    }
}

// An empty series has to be skipped, not read as zeros, or the minimum would fall from 1000 to 0
// and flatten the candles.
TEST_F(ChartLayoutTest, IndicatorsNotYetComputedDoNotWidenTheRange)
{
    FillBars(60, 1000, 1100);
    ctx_->periods[kPeriodDaily].params.entries[kParamBollinger] = 5;
    slot_.paneOptions[0] = kOptionBand1 | kOptionParabolic;   // the band series hold 0 and count 0
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    EXPECT_EQ(Pane(0).minValue, 1000);
}

struct ExtremeCase {
    const char* id;
    int bars;
    ChartRect chart;
    int32_t scroll;
    int paneCount;
};

// The chart 20 pixels high has no room for the 16-pixel title row and the 24 pixels below the
// plot, so its column is -20 pixels tall. The chart 30 wide is narrower than its 60-pixel scale
// column. Both must still lay out with status 0.
TEST_F(ChartLayoutTest, ExtremesStillGiveUsableGeometry)
{
    const ExtremeCase cases[] = {
        {"one bar", 1, ChartWithPlot(700, 300), -1, 3},
        {"a full series", kMaxDailyBars, ChartWithPlot(7 * 5200, 300), -1, 12},
        {"a pane 1 pixel high", 50, ChartWithPlot(700, 1), -1, 1},
        {"twelve panes in 10 pixels", 50, ChartWithPlot(700, 10), -1, 12},
        {"a plot column of negative height", 50, ChartRect{0, 0, 760, 20}, -1, 3},
        {"narrower than one bar", 50, ChartWithPlot(3, 300), -1, 2},
        {"narrower than the scale column", 50, ChartRect{0, 0, 30, 300}, -1, 2},
        {"scrolled far beyond the data", 50, ChartWithPlot(700, 300), 100000, 3},
        {"scrolled before the data", 50, ChartWithPlot(700, 300), -7, 3},
        {"scrolled to the first bar", 50, ChartWithPlot(700, 300), 0, 3},
        {"empty series", 0, ChartWithPlot(700, 300), -1, 3},
    };
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(c.id);
        FillBars(c.bars, 1000, 1100);
        slot_.scrollPos = c.scroll;
        slot_.paneCount = c.paneCount;
        // Kinds repeat from the start when there are more panes than kinds, so the rows with
        // twelve panes mix all of them.
        for (int pane = 0; pane < kMaxPanesPerChart; ++pane) slot_.paneKinds[pane] = pane % kPaneKindCount;
        slot_.paneOptions[0] = kOptionLogScale;
        settings_.showFullTrendLineRange = true;
        ASSERT_EQ(Layout(c.chart), 0);
        for (int pane = 0; pane < c.paneCount; ++pane) {
            SCOPED_TRACE(pane);
            ExpectUsableScale(Pane(pane));
            if (pane > 0) {
                // Each pane starts exactly where the one above ends, even when the panes share 10
                // pixels and some have no height.
                EXPECT_EQ(Pane(pane).paneRect.top, Pane(pane - 1).paneRect.bottom);
            }
        }
        const int32_t last = LastShownBar(slot_, *ctx_);
        // The upper limit is at least 0, so the first bar may be 0 even when the last one is
        // negative.
        EXPECT_LE(FirstShownBar(slot_, *ctx_), std::max(last, 0));
        // -3 is the count for a plot narrower than one bar, 0 - 3, and a negative plot width must
        // not push it lower. The smallest pitch, 3, belongs to a bar of width 1.
        EXPECT_GE(ctx_->layout.visibleBarCount, -3);
        EXPECT_GE(ctx_->layout.barPitch, 3);
    }
}

// The visible count is 3 / 7 - 3 = -3, so the first bar cannot simply be worked out from it: that
// would put it after the last one. It is held at the last bar, and one bar is still drawn.
TEST_F(ChartLayoutTest, NarrowWindowShowsOnlyTheLastBar)
{
    FillBars(50, 1000, 1100);
    ASSERT_EQ(Layout(ChartWithPlot(3, 300)), 0);
    EXPECT_EQ(ctx_->layout.visibleBarCount, -3);
    EXPECT_EQ(FirstShownBar(slot_, *ctx_), 49);
    EXPECT_EQ(LastShownBar(slot_, *ctx_), 49);
}

TEST_F(ChartLayoutTest, ScrollPositionsResolveToTheLastShownBar)
{
    FillBars(50, 1000, 1100);
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    struct Case {
        int32_t scroll, last;
    };
    // Any negative position follows the newest bar. A position past the data is kept, as 60 shows
    // with 50 bars, which leaves empty space on the right, but it is limited to kMaxDailyBars
    // beyond the last bar so that later sums cannot overflow.
    const Case cases[] = {{-1, 49}, {-7, 49}, {0, 0}, {60, 60}, {INT32_MAX, 49 + kMaxDailyBars}};
    for (const Case& c : cases) {
        // No new layout is needed, since the position is read from the slot on each call.
        slot_.scrollPos = c.scroll;
        EXPECT_EQ(LastShownBar(slot_, *ctx_), c.last) << c.scroll;
    }
}

}  // namespace

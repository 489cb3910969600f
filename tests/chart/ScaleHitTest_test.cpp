// Trend-line hit tests: end squares, line bodies of sloped, horizontal and
// vertical lines, which lines take part, and the selected lines' priority.
#include "LayoutTestSupport.h"

namespace {

class ScaleHitTest : public ChartTest {
protected:
    // 100 daily bars; bar b is centred at x = 794 - (99 - b) * 7, and value
    // v lies on row 1400 - v (1 per pixel from 1000 at row 400).
    void SetUp() override
    {
        ChartTest::SetUp();
        FillBars(100, 1000, 1100);
        ASSERT_EQ(Layout(ChartRect{0, 0, 800, 440}), 0);
        PaneGeometry& pane = ctx_->layout.panes[0];
        pane.plotRect = {60, 100, 800, 400};
        pane.minValue = 1000;
        pane.valuePerPixel = 1.0;
    }

    PackedDate BarDate(int bar) { return Series().bars[bar].date; }
    static int32_t X(int bar) { return 794 - (99 - bar) * 7; }
    static int32_t Y(int32_t value) { return 1400 - value; }

    int Hit(int32_t x, int32_t y, bool ctrl = false)
    {
        index_ = -1;
        return HitTestTrendLine(*lines_, slot_, *ctx_, 0, x, y, ctrl, &index_);
    }

    int32_t index_ = -1;
};

TEST_F(ScaleHitTest, AShortLinesOverlappingEndSquaresPickTheBody)
{
    AddLine(BarDate(98), 1100, BarDate(99), 1102);   // ends (787, 300) and (794, 298)
    EXPECT_EQ(Hit(790, 299), kTrendLineBody);
    EXPECT_EQ(index_, 0);
    EXPECT_EQ(Hit(787, 300), kTrendLineBody);   // exactly on an end, still in both squares
}

TEST_F(ScaleHitTest, EndSquaresPickTheirEndUnlessCtrlIsHeld)
{
    AddLine(BarDate(50), 1100, BarDate(90), 1300);   // first end (451, 300), second (731, 100)
    AddLine(BarDate(90), 1200, BarDate(50), 1250).code = kOtherStock;
    struct Case {
        const char* id;
        int32_t x, y;
        bool ctrl;
        int expected;
    };
    // Pen width 1: t = 3, end squares of half-size 6 (right and bottom edges outside).
    const Case cases[] = {
        {"first end", X(50), Y(1100), false, kTrendLineFirstEnd},
        {"first end, right inside", X(50) + 5, Y(1100) + 5, false, kTrendLineFirstEnd},
        {"first end, left edge", X(50) - 6, Y(1100) - 6, false, kTrendLineFirstEnd},
        {"second end", X(90), Y(1300), false, kTrendLineSecondEnd},
        {"ctrl moves the line", X(90), Y(1300), true, kTrendLineBody},
        {"past the right edge of the end square and off the line", X(50) + 6, Y(1100) + 6, false, kTrendLineMissed},
        {"far away", 100, 380, false, kTrendLineMissed},
    };
    for (const Case& c : cases) EXPECT_EQ(Hit(c.x, c.y, c.ctrl), c.expected) << c.id;
    // The ends are told apart by their place in the record, not by date.
    std::swap(lines_->records[0].date1, lines_->records[0].date2);
    std::swap(lines_->records[0].value1, lines_->records[0].value2);
    EXPECT_EQ(Hit(X(50), Y(1100)), kTrendLineSecondEnd);
}

// A line keeps the shares it was drawn at: one drawn while the volume pane
// counted shares (no unit noted) lies on the same shares once the pane
// counts thousands, and one noted in thousands on a pane of shares.
TEST_F(ScaleHitTest, AVolumeLineFollowsAChangeOfThePanesUnit)
{
    slot_.paneKinds[0] = kPaneVolume;
    ctx_->periods[kPeriodDaily].volumeUnit = 1000;
    AddLine(BarDate(50), 1200000, BarDate(90), 1200000, kPaneVolume);   // shares
    EXPECT_EQ(Hit(X(70), Y(1200)), kTrendLineBody);
    EXPECT_EQ(index_, 0);
    ctx_->periods[kPeriodDaily].volumeUnit = 1;
    PaneGeometry& pane = ctx_->layout.panes[0];
    pane.minValue = 1000000;
    pane.valuePerPixel = 1000.0;   // 1,000 shares a pixel from 1,000,000 at row 400
    lines_->records[0].value1 = lines_->records[0].value2 = 1150;
    lines_->records[0].volumeUnit = 1000;
    EXPECT_EQ(Hit(X(70), 250), kTrendLineBody) << "1,150 thousand shares";
    EXPECT_EQ(Hit(X(70), 399), kTrendLineMissed) << "not 1,150 shares";
}

TEST_F(ScaleHitTest, SlopedLinesAreHitNearTheirRows)
{
    AddLine(BarDate(50), 1100, BarDate(90), 1300);   // (451, 300) to (731, 100): 5 pixels per 7 columns
    struct Case {
        int32_t x, y;
        int expected;
    };
    // At x = 591 the line is at row 200; its rows at x -+ 8 are 206 and 195.
    const Case cases[] = {
        {591, 200, kTrendLineBody}, {591, 195, kTrendLineBody}, {591, 205, kTrendLineBody},
        {591, 206, kTrendLineMissed},   // the box's bottom edge is outside
        {591, 194, kTrendLineMissed},  {591, 260, kTrendLineMissed},
        {440, 310, kTrendLineMissed},   // outside the ends' box
    };
    for (const Case& c : cases) EXPECT_EQ(Hit(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(ScaleHitTest, HorizontalAndVerticalLinesAreHitWithinEightPixels)
{
    AddLine(BarDate(20), 1050, BarDate(40), 1050);   // row 350 from x 241 to 381
    AddLine(BarDate(30), 1000, BarDate(30), 1200);   // column 311 from row 400 up to 200
    struct Case {
        const char* id;
        int32_t x, y;
        int expected, index;
    };
    const Case cases[] = {
        {"on the horizontal line", 300, 350, kTrendLineBody, 0},
        {"8 below it", 300, 358, kTrendLineBody, 0},
        {"8 above it", 300, 342, kTrendLineBody, 0},
        {"9 below it", 300, 359, kTrendLineMissed, -1},
        {"at its right end, beside the end square", 381, 357, kTrendLineBody, 0},
        {"right of its end", 391, 350, kTrendLineMissed, -1},
        {"beside the vertical line", 319, 300, kTrendLineBody, 1},
        {"9 beside it", 320, 300, kTrendLineMissed, -1},
        {"above its top end", 311, 180, kTrendLineMissed, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(c.x, c.y), c.expected) << c.id;
        EXPECT_EQ(index_, c.index) << c.id;
    }
}

TEST_F(ScaleHitTest, OnlyTheChartsLinesInViewTakePart)
{
    struct Case {
        const char* id;
        PackedStockCode code;
        int period;
        int paneKind;
        PackedDate date1, date2;
        int expected;
    };
    const PackedDate before = PackDate(2023, 6, 1);
    const Case cases[] = {
        {"the chart's line", kChartStock, kPeriodDaily, kPaneCandles, 0, 0, kTrendLineBody},
        {"an Ichimoku line on the candle pane", kChartStock, kPeriodDaily, kPaneIchimoku, 0, 0, kTrendLineBody},
        {"a volume line", kChartStock, kPeriodDaily, kPaneVolume, 0, 0, kTrendLineMissed},
        {"another stock", kOtherStock, kPeriodDaily, kPaneCandles, 0, 0, kTrendLineMissed},
        {"a weekly line", kChartStock, kPeriodWeekly, kPaneCandles, 0, 0, kTrendLineMissed},
        {"before the shown bars", kChartStock, kPeriodDaily, kPaneCandles, before, before, kTrendLineMissed},
    };
    for (const Case& c : cases) {
        lines_->count = 0;
        TrendLineRecord& line = AddLine(c.date1 ? c.date1 : BarDate(20), 1050, c.date2 ? c.date2 : BarDate(40), 1050,
                                        c.paneKind);
        line.code = c.code;
        line.period = c.period;
        EXPECT_EQ(Hit(300, 350), c.expected) << c.id;
    }
    // A chart with fewer than 2 bars shows no lines.
    lines_->count = 0;
    AddLine(BarDate(0), 1050, BarDate(0), 1050);
    FillBars(1, 1000, 1100);
    EXPECT_EQ(Hit(X(0), Y(1050)), kTrendLineMissed);
}

TEST_F(ScaleHitTest, SelectedLinesComeFirstThenTheNewestLine)
{
    AddLine(BarDate(20), 1050, BarDate(40), 1050);
    AddLine(BarDate(20), 1052, BarDate(40), 1052);
    EXPECT_EQ(Hit(300, 350), kTrendLineBody);
    EXPECT_EQ(index_, 1);   // from the highest index down
    lines_->records[0].selected = 1;
    EXPECT_EQ(Hit(300, 350), kTrendLineBody);
    EXPECT_EQ(index_, 0);
    int32_t index = -1;
    EXPECT_EQ(HitTestTrendLineOnce(*lines_, slot_, *ctx_, 0, 300, 300, false, true, &index), kTrendLineMissed);
    EXPECT_EQ(index, -1);
}

TEST_F(ScaleHitTest, TwoDatesOnOneBarStandUpright)
{
    // A Saturday and the Tuesday after it (Monday 2024-01-08 is closed) map
    // to the same bar: an upright line, not a division by zero.
    ASSERT_EQ(BarDate(2), PackDate(2024, 1, 9));
    AddLine(PackDate(2024, 1, 6), 1100, PackDate(2024, 1, 9), 1200);
    EXPECT_EQ(Hit(X(2) + 3, Y(1150)), kTrendLineBody);
    EXPECT_EQ(Hit(X(2) + 12, Y(1150)), kTrendLineMissed);
}

TEST(RectFromPointsTest, NormalisesAndWidensThinRectangles)
{
    struct Case {
        int32_t x1, x2, y1, y2;
        ChartRect expected;
    };
    const Case cases[] = {
        {10, 0, 20, 5, {0, 5, 10, 20}},       // normalised
        {5, 7, 0, 100, {1, 0, 11, 100}},      // narrower than 4: 4 more on each side
        {0, 100, 52, 50, {0, 46, 100, 56}},   // lower than 4: 4 more above and below
        {0, 1, 0, 1, {-4, 0, 5, 1}},          // both: only the width
    };
    for (const Case& c : cases) {
        ChartRect rect;
        RectFromPoints(&rect, c.x1, c.x2, c.y1, c.y2, 4, 4);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
}

}  // namespace

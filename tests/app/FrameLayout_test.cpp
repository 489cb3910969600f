// The frame's layout arithmetic: the chart area between toolbar, status
// bar and the two lists, charts stacked by the weight of their panes, the
// group-list parts of stock-linked charts, the search box, the toolbar's
// button states and the status bar's parts.
#include "app/FrameCommands.h"
#include "app/FrameLayout.h"

#include <gtest/gtest.h>

namespace {

// Hands fixed sizes and patterns to the layout functions and compares the rectangles, edges and
// button states they return with numbers worked out by hand. In the fixture's tests, input_ holds
// the addresses of pattern_ and heights_, so a change to either reaches the next Areas() call
// without input_ being set again. Areas() computes everything afresh from these members and
// returns a copy, so areas taken before a change can be compared with areas taken after it. The
// tests without the fixture build their own chart layout, pattern or widths.
class FrameLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitDefaultScreenPattern(&pattern_, 0);
        // heights_ has no initialiser, so each slot must be filled here before a layout reads it
        // as a weight.
        for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) heights_[kind] = DefaultPaneHeight(kind);
        // The list is positional: client 1000 x 700, toolbar 30, status bar 20, font size 12, then
        // for each list whether it is shown and its width of 100.
        input_ = FrameLayoutInput{1000, 700, 30, 20, 12, true, 100, true, 100, &pattern_, heights_};
    }
    FrameAreas Areas() const
    {
        FrameAreas areas;
        ComputeFrameAreas(input_, &areas);
        return areas;
    }
    ScreenPattern pattern_;
    int16_t heights_[kPaneKindHeightSlots];
    FrameLayoutInput input_;
};

TEST_F(FrameLayoutTest, ChartAreaLiesBetweenToolbarStatusBarAndBothLists)
{
    const FrameAreas areas = Areas();
    EXPECT_EQ(areas.groupListSplitter.left, 100);
    EXPECT_EQ(areas.groupListSplitter.right, 104);
    EXPECT_EQ(areas.groupListSplitter.bottom, 700) << "the splitter reaches past the status bar";
    // Client right - 1 = 999; the detail list takes 100 of it, its splitter 4.
    EXPECT_EQ(areas.detailListSplitter.left, 895);
    EXPECT_EQ(areas.detailListSplitter.right, 899);
    // The area includes the splitter: 895 to 999 is 4 + 100, so its left edge is the splitter's
    // left edge and not 899.
    EXPECT_EQ(areas.detailListArea.left, 895);
    EXPECT_EQ(areas.detailListArea.right, 999);
    // Left is the group list's 100 plus its splitter of 4, top the toolbar's 30, right the detail
    // splitter's left edge and bottom 700 - 20.
    const ChartRect expected = {104, 30, 895, 680};
    EXPECT_EQ(areas.chartArea.left, expected.left);
    EXPECT_EQ(areas.chartArea.top, expected.top);
    EXPECT_EQ(areas.chartArea.right, expected.right);
    EXPECT_EQ(areas.chartArea.bottom, expected.bottom);
    // Stops the test here on a wrong count, before chartRects[0] is read.
    ASSERT_EQ(areas.chartCount, 1);
    EXPECT_EQ(areas.chartRects[0].top, 30);
    EXPECT_EQ(areas.chartRects[0].bottom, 680);

    // The widths of 100 stay in input_; clearing the flags alone must give the lists' room back to
    // the charts.
    input_.showGroupList = false;
    input_.showDetailList = false;
    const FrameAreas plain = Areas();
    EXPECT_EQ(plain.chartArea.left, 1) << "the client's left edge + 1";
    EXPECT_EQ(plain.chartArea.right, 999);
    EXPECT_EQ(plain.groupListSplitter.right, 0);
}

TEST_F(FrameLayoutTest, ChartsShareTheHeightByTheWeightOfTheirPanes)
{
    pattern_.chartCount = 2;
    pattern_.slots[1].paneCount = 1;
    pattern_.slots[1].paneKinds[0] = kPaneMacd;   // weight 40 against 100 + 30 + 40
    const FrameAreas areas = Areas();
    // H = 650 - 2 x 2 x (4 + 16) = 570; chart 0: 170 x 570 / 210 + 40.
    EXPECT_EQ(areas.chartRects[0].bottom - areas.chartRects[0].top, 170 * 570 / 210 + 40);
    EXPECT_EQ(areas.chartRects[1].top, areas.chartRects[0].bottom);
    // The same formula gives chart 1 a height of 40 x 570 / 210 + 40 = 148, which from 531 would
    // end at 679. The last chart is held to the area's bottom instead and takes the pixel lost in
    // the integer divisions.
    EXPECT_EQ(areas.chartRects[1].bottom, 680);

    // Zero heights: the charts share equally.
    for (int16_t& height : heights_) height = 0;
    // The sum of the weights is now 0 and cannot be a divisor; each chart gets 570 / 2 + 40 = 325.
    const FrameAreas equal = Areas();
    EXPECT_EQ(equal.chartRects[0].bottom - equal.chartRects[0].top, 570 / 2 + 40);
}

TEST_F(FrameLayoutTest, ThreeFullChartsInASmallWindowStillStackInOrder)
{
    pattern_.chartCount = 3;
    for (ChartSlot& slot : pattern_.slots) {
        slot.paneCount = 12;
        for (int pane = 0; pane < 12; ++pane) slot.paneKinds[pane] = pane;
    }
    input_.clientHeight = 150;   // H = 100 - 120 < 0
    const FrameAreas areas = Areas();
    EXPECT_EQ(areas.chartRects[0].top, 30);
    // Equality is allowed: chart 1 may shrink to no height, but its bottom must not rise above its
    // top.
    EXPECT_LE(areas.chartRects[0].bottom, areas.chartRects[1].bottom);
    EXPECT_EQ(areas.chartRects[1].top, areas.chartRects[0].bottom);
    EXPECT_EQ(areas.chartRects[2].top, areas.chartRects[1].bottom);
    EXPECT_EQ(areas.chartRects[2].bottom, 130) << "the last chart ends at the bottom of the chart area";
}

TEST_F(FrameLayoutTest, StockLinkedChartsShareOneGroupListPart)
{
    pattern_.chartCount = 3;
    // The link is kept in the upper chart of a pair: slot 0 ties chart 1 to chart 0, and chart 2
    // stays on its own.
    pattern_.slots[0].stockLinkNext = 1;
    const FrameAreas areas = Areas();
    ChartRect part, combo, list;
    ComputeGroupListRects(input_, areas, 0, &part, &combo, &list);
    EXPECT_EQ(part.left, 1);
    EXPECT_EQ(part.right, 100);
    EXPECT_EQ(part.top, areas.chartRects[0].top);
    EXPECT_EQ(part.bottom, areas.chartRects[1].bottom) << "down to the end of the linked run";
    // The combo takes the top 20 pixels of the part, one unit of 20 at font size 12, and the list
    // fills the rest.
    EXPECT_EQ(combo.bottom, part.top + 20);
    EXPECT_EQ(list.top, part.top + 20);
    EXPECT_EQ(list.bottom, part.bottom);
    // The answer for a chart comes from the link of the chart above it, so chart 0, with none
    // above, follows nothing.
    EXPECT_FALSE(FollowsStockLink(pattern_, 0));
    EXPECT_TRUE(FollowsStockLink(pattern_, 1));
    EXPECT_FALSE(FollowsStockLink(pattern_, 2));

    // Links chain: with slots 0 and 1 both linked, the part of chart 0 runs on to the bottom of
    // chart 2.
    pattern_.slots[1].stockLinkNext = 1;
    ComputeGroupListRects(input_, Areas(), 0, &part, &combo, &list);
    EXPECT_EQ(part.bottom, Areas().chartRects[2].bottom);
    ComputeGroupListRects(input_, Areas(), 2, &part, &combo, &list);
    EXPECT_EQ(part.bottom, Areas().chartRects[2].bottom) << "the bottom chart's link has no effect";
}

TEST_F(FrameLayoutTest, FontSizeScalesTheFramesUnits)
{
    // Size 12 is the base at which a unit comes back unchanged.
    EXPECT_EQ(ScaledByFont(16, 12), 16);
    EXPECT_EQ(ScaledByFont(20, 12), 20);
    EXPECT_EQ(ScaledByFont(100, 12), 100);
    EXPECT_EQ(ScaledByFont(128, 12), 128);
    // The scaled value is cut, not rounded: 16 x 20 / 12 = 26.67 gives 26, and 128 x 13 / 12 =
    // 138.67 gives 138.
    EXPECT_EQ(ScaledByFont(16, 20), 26);
    EXPECT_EQ(ScaledByFont(128, 13), 138);
}

TEST(SearchBoxRect, CentresOnThePlotColumnAndStaysInTheChart)
{
    ChartLayout layout = {};
    layout.chartRect = {100, 50, 900, 650};
    // The centre is (160 + 900) / 2 = 530 across and (66 + 626) / 2 = 346 down; the 32 passed in
    // gives a box 36 high.
    layout.plotColumnRect = {160, 66, 900, 626};
    ChartRect box = SearchBoxRect(layout, 12, 32);
    EXPECT_EQ(box.left, 530 - 128);
    EXPECT_EQ(box.right, 530 + 128);
    EXPECT_EQ(box.top, 346 - 18);
    EXPECT_EQ(box.bottom, 346 + 18);
    layout.chartRect = {100, 50, 400, 360};
    // The centre is now 280, so the box would span 152 to 408. Its left edge may leave the plot
    // column, which starts at 160, because the limit is the chart.
    layout.plotColumnRect = {160, 66, 400, 340};
    box = SearchBoxRect(layout, 12, 32);
    EXPECT_EQ(box.left, 152);
    EXPECT_EQ(box.right, 400) << "clipped to the chart";
}

TEST(ChartButtonRects, TakeTheChartsCornersAndTheBoxBesideTheTitle)
{
    ChartLayout layout = {};
    layout.cornerHeadRect = {0, 0, 20, 16};
    layout.cornerFootRect = {0, 100, 20, 124};
    layout.scaleHeadRect = {20, 0, 60, 16};
    layout.scaleFootRect = {20, 100, 60, 124};
    layout.titleLeftRect = {60, 0, 108, 16};
    ChartRect caps[kLinkCapCount], fix;
    ChartButtonRects(layout, caps, &fix);
    EXPECT_EQ(caps[kScrollCapTop].right, 20);
    EXPECT_EQ(caps[kScrollCapBottom].top, 100);
    EXPECT_EQ(caps[kStockCapTop].left, 20);
    EXPECT_EQ(caps[kStockCapBottom].bottom, 124);
    EXPECT_EQ(fix.left, 60);
    // Joins the foot of one chart with a head directly below it, 100 to 124 and 124 to 140, into
    // one button.
    const ChartRect button = UnionRect(caps[kScrollCapBottom], ChartRect{0, 124, 20, 140});
    EXPECT_EQ(button.top, 100);
    EXPECT_EQ(button.bottom, 140);
    // If the empty rectangle at 0 were counted, the left edge would be 0.
    EXPECT_EQ(UnionRect(ChartRect{}, fix).left, 60) << "an empty rectangle does not count";
}

TEST(ToolbarStateOf, FollowsThePatternTheSelectionAndTimeBack)
{
    ScreenPattern pattern;
    InitDefaultScreenPattern(&pattern, 0);
    pattern.chartCount = 2;
    struct Case {
        const char* name;
        int command, selected;
        bool timeBack, enabled, checked;
    };
    // The pattern index passed below is 2 and 32866 is the first pattern's button, so 32866 + 2 =
    // 32868 is the pressed one. A selection of -1 means no chart.
    const Case cases[] = {
        {"current pattern pressed", 32868, 0, false, true, true},
        {"other pattern released", 32866, 0, false, true, false},
        {"download", ID_FILE_DOWNLOAD_PRICES, 0, false, true, false},
        {"no download in time-back", ID_FILE_DOWNLOAD_PRICES, 0, true, false, false},
        {"add a chart to two", ID_CHART_ADD, -1, false, true, false},
        {"delete one of two", ID_CHART_DELETE, 1, false, true, false},
        {"delete needs a selection", ID_CHART_DELETE, -1, false, false, false},
        {"candles shown", 32801, 0, false, true, true},
        {"MACD not shown", 32796, 0, false, true, false},
        {"pane buttons need a chart", 32791, -1, false, false, false},
        {"volume ratio never disabled", 32812, -1, false, true, false},
        {"advance/decline never disabled", 32813, -1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolbarButtonState state = ToolbarStateOf(c.command, pattern, 2, c.selected, c.timeBack);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.checked, c.checked);
    }
    // Three charts are the most a pattern takes and one the least, so adding and deleting are each
    // disabled at their limit even with a chart selected.
    pattern.chartCount = 3;
    EXPECT_FALSE(ToolbarStateOf(ID_CHART_ADD, pattern, 0, 0, false).enabled);
    pattern.chartCount = 1;
    EXPECT_FALSE(ToolbarStateOf(ID_CHART_DELETE, pattern, 0, 0, false).enabled);
    // A chart left without panes shows no pane kind pressed, the one left in slot 0 included.
    pattern.slots[0].paneCount = 0;
    EXPECT_FALSE(ToolbarStateOf(32801, pattern, 0, 0, false).checked);
    EXPECT_TRUE(ToolbarStateOf(32801, pattern, 0, 0, false).enabled);
}

TEST(StatusBarPartEdges, LeaveRoomForTheLongestStatusText)
{
    int32_t edges[4];
    // The second edge is the text width plus 16, here 300 + 16 = 316. With the flag false the
    // third edge is the full width; with it true it is 1000 - 3 x 80 = 760.
    StatusBarPartEdges(80, 300, 1000, false, edges);
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[1], 316);
    EXPECT_EQ(edges[2], 1000);
    EXPECT_EQ(edges[3], 1000);
    StatusBarPartEdges(80, 30, 1000, true, edges);
    EXPECT_EQ(edges[1], 80) << "at least u";
    EXPECT_EQ(edges[2], 760);
    // 900 + 16 = 916 would pass the third edge, so the upper limit of 760 wins.
    StatusBarPartEdges(80, 900, 1000, true, edges);
    EXPECT_EQ(edges[1], 760) << "never beyond the third edge";
}

}  // namespace

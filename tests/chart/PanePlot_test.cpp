// Where series land in pixels: the bars a pane walks, candles, price and
// indicator lines with their first bars and shifts, the cloud, the
// parabolic marks, volume bars and cross-dotted lines; and that none of
// them reads a value outside its series whatever the bar count, pane
// height or scroll position.
#include "LayoutTestSupport.h"

#include "chart/IndicatorPanes.h"
#include "chart/PanePlot.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The tests that use this fixture fill the daily series of one slot, call Layout, and compare the
// points or boxes of a plotting function with pixels that X and Y work out from the same layout.
// Prices, bar width and pane kinds go in before Layout, because pitch and scale come from it. The
// helpers then read slot_ and ctx_ afresh at every call, so a changed scroll position moves both
// the result and the expectation. Tables of plain numbers cover the functions that need no chart:
// bar walks, line runs, hollow bodies, dotted lines and pane specs.
class PanePlotTest : public ChartTest {
protected:
    // Overwrites a bar already there and leaves the bar count alone, so FillBars has to come
    // first. A Layout must follow, or the pane keeps a scale made from the old prices.
    void SetBar(int bar, int32_t open, int32_t high, int32_t low, int32_t close, int32_t volume = 1000)
    {
        DailyBar& b = Series().bars[bar];
        b.open = open;
        b.high = high;
        b.low = low;
        b.close = close;
        b.volume = volume;
    }

    // Real and Int hand out the series inside the context itself, not a copy. Tests write values
    // and count through these pointers to set up short, long or damaged series.
    RealSeries* Real(int slot) { return ctx_->periods[kPeriodDaily].realSeries[slot]; }
    IntSeries* Int(int slot) { return ctx_->periods[kPeriodDaily].intSeries[slot]; }

    // Bar positions are counted from the last shown bar, so X gives another pixel for the same bar
    // once scrollPos changes. Bars beyond the shown range are allowed too, which the shifted lines
    // rely on.
    int32_t X(int32_t bar) { return BarCentreX(ctx_->layout, LastShownBar(slot_, *ctx_), bar); }
    int32_t Y(double price) { return PriceToY(slot_, *ctx_, 0, price); }

    // Returns the points from the rightmost bar to the leftmost. lowest is the first bar the line
    // may use, and shift moves each point by that many bars, to the right when positive.
    std::vector<ChartPoint> RealLine(int slot, int32_t lowest, int32_t shift)
    {
        // The point function gets no capacity, so the buffer starts at the full kMaxPlotPoints and
        // is cut to the returned count afterwards. Shrinking keeps the points already written.
        std::vector<ChartPoint> points(kMaxPlotPoints);
        points.resize(RealSeriesLinePoints(slot_, *ctx_, 0, LastShownBar(slot_, *ctx_), lowest, shift, Real(slot),
                                           points.data()));
        return points;
    }

    std::vector<CloudQuad> Cloud()
    {
        std::vector<CloudQuad> quads;
        // The sink is a plain function pointer with a void pointer beside it. The lambda therefore
        // captures nothing and finds the vector through out.
        ComputeCloudQuads(slot_, *ctx_, 0, FirstShownBar(slot_, *ctx_), LastShownBar(slot_, *ctx_),
                          CloudQuadSink{[](const CloudQuad& quad, void* out) {
                                            static_cast<std::vector<CloudQuad>*>(out)->push_back(quad);
                                        },
                                        &quads});
        return quads;
    }

    std::vector<ParabolicMark> Parabolic()
    {
        std::vector<ParabolicMark> marks;
        // Works as in Cloud: marks arrive one at a time, from the right, and are collected through
        // the untyped pointer.
        ComputeParabolicMarks(slot_, *ctx_, 0, FirstShownBar(slot_, *ctx_), LastShownBar(slot_, *ctx_),
                              ParabolicMarkSink{[](const ParabolicMark& mark, void* out) {
                                                    static_cast<std::vector<ParabolicMark>*>(out)->push_back(mark);
                                                },
                                                &marks});
        return marks;
    }
};

// The walk goes down from the smaller of last and count - 1 to the largest of first, lowest and 0.
// With last 140 and 100 bars it starts at 99; with first -30 it ends at 0.
TEST(WalkBarsTest, KeepsToTheDataAndTheLowestBar)
{
    struct Case {
        const char* id;
        int32_t first, last, count, lowest, from, to;
    };
    const Case cases[] = {
        {"all in the data", 10, 40, 100, 0, 40, 10},
        {"scrolled past the data", 10, 140, 100, 0, 99, 10},
        {"a warm-up above first", 10, 40, 100, 25, 40, 25},
        {"a negative first", -30, 40, 100, 0, 40, 0},
        {"an empty series", 0, -1, 0, 0, -1, 0},
        {"a warm-up beyond the view", 10, 40, 100, 75, 40, 75},
    };
    for (const Case& c : cases) {
        const BarWalk walk = WalkBars(c.first, c.last, c.count, c.lowest);
        EXPECT_EQ(walk.from, c.from) << c.id;
        EXPECT_EQ(walk.to, c.to) << c.id;
    }
    // A walk is empty when from lies below to, as in -1 down to 0 or 40 down to 75. A loop that
    // counts from from down to to then makes no pass.
    EXPECT_TRUE(IsEmptyWalk(WalkBars(0, -1, 0)));
    EXPECT_TRUE(IsEmptyWalk(WalkBars(10, 40, 100, 75)));
}

TEST_F(PanePlotTest, CandlesRiseHollowFallFilledAndADojiIsOnePixelHigh)
{
    FillBars(3, 1000, 1100);
    // The three bars have different bodies but stay within prices 1000 to 1100. Open and close
    // decide the body, high and low the wick.
    SetBar(0, 1010, 1060, 1000, 1050);   // rising
    SetBar(1, 1030, 1040, 1020, 1030);   // doji
    SetBar(2, 1050, 1060, 1000, 1010);   // falling
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    // The arguments after the pane are the last shown bar, which fixes the horizontal position,
    // and the bar to draw.
    const CandleShape rising = CandleAt(slot_, *ctx_, 0, 2, 0);
    EXPECT_TRUE(rising.rising);
    EXPECT_EQ(rising.x, X(0));
    EXPECT_EQ(rising.wickTop, Y(1060));
    EXPECT_EQ(rising.wickBottom, Y(1000));
    EXPECT_EQ(rising.body.top, Y(1050));
    // Body rectangles exclude their right and bottom edges. The lower price's own pixel row
    // belongs to the body, hence the + 1; likewise X - 2 to X + 3 covers five columns around the
    // centre.
    EXPECT_EQ(rising.body.bottom, Y(1010) + 1);
    EXPECT_EQ(rising.body.left, X(0) - 2);
    EXPECT_EQ(rising.body.right, X(0) + 3);
    const CandleShape doji = CandleAt(slot_, *ctx_, 0, 2, 1);
    // An equal open and close does not count as rising. Top and bottom come from the same price,
    // and the + 1 at the bottom leaves one row, so the doji stays visible.
    EXPECT_FALSE(doji.rising);
    EXPECT_EQ(doji.body.top, Y(1030));
    EXPECT_EQ(doji.body.bottom - doji.body.top, 1);
    const CandleShape falling = CandleAt(slot_, *ctx_, 0, 2, 2);
    EXPECT_FALSE(falling.rising);
    EXPECT_EQ(falling.body.top, Y(1050));
    EXPECT_EQ(falling.body.bottom, Y(1010) + 1);
}

// A segment counts as inside only when both of its end points are. A run is a stretch of segments
// of one kind, and the function returns the index of its last point, where the next run begins.
TEST(PolylineRunTest, SplitsALineWhereItsSegmentsLeaveOrEnterTheRectangle)
{
    // The right and bottom edges are outside: 19 is in, 20 is out. That is why the fourth point,
    // with x 20, ends the first run at point 2.
    const ChartRect rect = {10, 10, 20, 20};
    // In, in, out (right edge), in, in, out (bottom edge), out (above).
    const ChartPoint points[] = {{10, 10}, {15, 15}, {19, 19}, {20, 15}, {15, 12}, {12, 19}, {12, 20}, {12, 9}};
    const int count = static_cast<int>(std::size(points));
    struct Run {
        int end;
        bool inside;
    };
    // Segments 0-1 and 1-2 are inside and end at point 2. Segments 2-3 and 3-4 touch the outside
    // point 3 and end at 4, segment 4-5 is inside, and the last two are outside.
    const Run expected[] = {{2, true}, {4, false}, {5, true}, {7, false}};
    int from = 0;
    for (const Run& run : expected) {
        // Starts as the opposite of the expected answer, so the check passes only if the function
        // writes the flag.
        bool inside = !run.inside;
        EXPECT_EQ(PolylineRunEnd(points, count, from, rect, &inside), run.end) << from;
        EXPECT_EQ(inside, run.inside) << from;
        from = run.end;
    }
    // The last run must end on the last point. A loop that carries on from each run's end thus
    // covers every segment once and stops.
    EXPECT_EQ(from, count - 1);
    bool inside = false;
    EXPECT_EQ(PolylineRunEnd(points, 2, 0, rect, &inside), 1);   // a single segment
    EXPECT_TRUE(inside);
    // Points 6 and 7 lie below and above the rectangle, so their segment crosses it. It is still
    // reported as outside, because only the end points count.
    EXPECT_EQ(PolylineRunEnd(points + 6, 2, 0, rect, &inside), 1);
    EXPECT_FALSE(inside);
}

// Taking one pixel off each side leaves width - 2 by height - 2. Three by three keeps a single
// pixel, and two wide keeps nothing.
TEST(HollowBodyInsideTest, LiesOnePixelInAndIsEmptyForBodiesTwoPixelsWideOrHigh)
{
    struct Case {
        const char* id;
        ChartRect body;
        ChartRect inside;   // only compared when not empty
        bool empty;
    };
    const Case cases[] = {
        {"five by six", {10, 20, 15, 26}, {11, 21, 14, 25}, false},
        {"three by three", {10, 20, 13, 23}, {11, 21, 12, 22}, false},
        {"two wide", {10, 20, 12, 40}, {}, true},
        {"one wide", {10, 20, 11, 40}, {}, true},
        {"two high", {10, 20, 15, 22}, {}, true},
        {"one high, a doji", {10, 20, 15, 21}, {}, true},
        {"one pixel", {10, 20, 11, 21}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ChartRect inside = HollowBodyInside(c.body);
        // One empty direction is enough to make the inside empty. For a body one pixel wide the
        // plain subtraction would give -1, and the check asks for a reported size of exactly 0.
        EXPECT_EQ(RectWidth(inside) == 0 || RectHeight(inside) == 0, c.empty);
        if (c.empty) continue;
        EXPECT_EQ(inside.left, c.inside.left);
        EXPECT_EQ(inside.top, c.inside.top);
        EXPECT_EQ(inside.right, c.inside.right);
        EXPECT_EQ(inside.bottom, c.inside.bottom);
    }
}

TEST_F(PanePlotTest, PriceLinesRunFromTheLastBarDownToTheirFirstAndOnlyOverTheirValues)
{
    FillBars(60, 1000, 1100);
    // With 40 values for 60 bars the line has to start at bar 39, not at the last shown bar 59.
    // The warm-up of 10 ends it at bar 10, which gives 39 - 10 + 1 = 30 points.
    FillReal(kRealPriceAverage, 40, 1050);   // the average is shorter than the prices
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    const std::vector<ChartPoint> points = RealLine(kRealPriceAverage, UnshiftedLineLowest(0, 10), 0);
    ASSERT_EQ(points.size(), 30u);   // bars 39 down to 10
    EXPECT_EQ(points.front().x, X(39));
    // Lines lie one pixel higher than the plain price position that candles use.
    EXPECT_EQ(points.front().y, Y(1050) - 1);
    EXPECT_EQ(points.back().x, X(10));

    // A count past the capacity, or one left over from a stock with more
    // bars, reads only the bars the chart shows.
    Real(kRealPriceAverage)->count = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(RealLine(kRealPriceAverage, 0, 0).size(), 60u);
    Real(kRealPriceAverage)->count = -5;
    EXPECT_TRUE(RealLine(kRealPriceAverage, 0, 0).empty());
}

TEST_F(PanePlotTest, IchimokuLinesAreShiftedByTheirSpanAndStartWhereTheirValuesDo)
{
    FillBars(300, 1000, 1100);
    for (int slot : {kRealIchimokuSpan1, kRealIchimokuLagging}) FillReal(slot, 300, 1050);
    // Scrolled well into the data, so that the shift alone decides where each line begins. The
    // check that first is above 100 keeps the lines' own first bars out of the sums.
    slot_.scrollPos = 250;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    const int32_t first = FirstShownBar(slot_, *ctx_), last = LastShownBar(slot_, *ctx_);
    ASSERT_GT(first, 100);

    // Leading span 1: bar b at x(b + 25), from bar first - 25 on.
    const std::vector<ChartPoint> leading =
        RealLine(kRealIchimokuSpan1, ShiftedLineLowest(first, kIchimokuShift, kIchimokuSpan1From), kIchimokuShift);
    ASSERT_EQ(leading.size(), static_cast<size_t>(last - (first - 25) + 1));
    // The newest points fall to the right of the last shown bar. The function returns them all the
    // same and does not drop them at the view's edge.
    EXPECT_EQ(leading.front().x, X(last + 25));
    EXPECT_EQ(leading.back().x, X(first));

    // The lagging span: 25 bars to the left, starting with the bar first + 25.
    const std::vector<ChartPoint> lagging =
        RealLine(kRealIchimokuLagging, ShiftedLineLowest(first, -kIchimokuShift, kIchimokuShift), -kIchimokuShift);
    ASSERT_EQ(lagging.size(), static_cast<size_t>(last - (first + 25) + 1));
    EXPECT_EQ(lagging.front().x, X(last - 25));
    EXPECT_EQ(lagging.back().x, X(first));

    // Near the start of the data no shifted line reaches below its first bar.
    EXPECT_EQ(ShiftedLineLowest(0, kIchimokuShift, kIchimokuSpan2From), kIchimokuSpan2From);
    EXPECT_EQ(ShiftedLineLowest(0, -kIchimokuShift, kIchimokuShift), kIchimokuShift);
    EXPECT_EQ(ShiftedLineLowest(10, 0, kIchimokuLineFrom), kIchimokuLineFrom);
}

TEST_F(PanePlotTest, TheCloudLiesTwentyFiveBarsAheadAndNeverStartsBeforeBar25)
{
    FillBars(60, 1000, 1100);
    FillReal(kRealIchimokuSpan1, 60, 1080);
    FillReal(kRealIchimokuSpan2, 60, 1020);
    // Span 1 drops from bar 40 on, which is the last shown bar at scroll position 40. The first
    // view therefore holds the change of sides at its right edge only.
    for (int bar = 40; bar < 60; ++bar) Real(kRealIchimokuSpan1)->values[bar] = 1010;   // span 1 falls below
    slot_.scrollPos = 40;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    ASSERT_EQ(FirstShownBar(slot_, *ctx_), 0);
    const std::vector<CloudQuad> quads = Cloud();
    // Bars 40 down to 25: one piece between each pair of neighbours.
    ASSERT_EQ(quads.size(), 15u);
    const int32_t ahead = 25 * ctx_->layout.barPitch;
    for (size_t k = 0; k < quads.size(); ++k) {
        // Piece k spans the bars 39 - k and 40 - k, so the first joins 39 to 40 and the last, k =
        // 14, joins 25 to 26.
        const int32_t bar = 39 - static_cast<int32_t>(k);
        const CloudQuad& quad = quads[k];
        // Corners 0 and 1 are the upper and lower ones at the piece's left bar, 3 and 2 those at
        // its right bar. All are moved right by 25 bar pitches.
        EXPECT_EQ(quad.corners[0].x, X(bar) + ahead);
        EXPECT_EQ(quad.corners[3].x, X(bar + 1) + ahead);
        EXPECT_EQ(quad.corners[0].y, Y(1080));   // the higher span above
        EXPECT_EQ(quad.corners[1].y, Y(1020));
        EXPECT_TRUE(quad.span1Above);
    }
    // Bar 40, the first drawn, only starts the cloud; the piece up to it
    // takes the colour of bar 39. Scrolled on, span 1 lies below.
    slot_.scrollPos = 59;
    const std::vector<CloudQuad> later = Cloud();
    ASSERT_FALSE(later.empty());
    EXPECT_FALSE(later.front().span1Above);
    // The corners are sorted by height, not by span. With span 1 below, the upper corner takes
    // span 2's 1020 and only the flag tells the sides apart.
    EXPECT_EQ(later.front().corners[0].y, Y(1020));
    EXPECT_EQ(later.front().corners[1].y, Y(1010));
}

// Runs join the pieces of one colour: the same corners in the same order,
// so that a run's polygon has exactly its pieces' outer edges.
TEST_F(PanePlotTest, CloudRunsJoinNeighbouringPiecesOfOneColourRightToLeft)
{
    // Enough bars to overfill one run: the unbroken stretch on the right has 498 pieces, while a
    // run holds at most kMaxCloudRunPieces.
    constexpr int kBars = 700;
    FillBars(kBars, 1000, 1100);
    FillReal(kRealIchimokuSpan1, kBars, 1080);
    FillReal(kRealIchimokuSpan2, kBars, 1020);
    // Span 1 dips below span 2 over bars 100..109 and touches it at bar 200.
    for (int bar = 100; bar < 110; ++bar) Real(kRealIchimokuSpan1)->values[bar] = 1010;
    Real(kRealIchimokuSpan1)->values[200] = 1020;
    slot_.barWidth = 1;
    // The plot is made wide enough to show all the bars at width 1. The check on the first shown
    // bar guards this, since the piece counts below depend on it.
    ASSERT_EQ(Layout(ChartWithPlot(3 * kBars + 100, 300)), 0);
    ASSERT_EQ(FirstShownBar(slot_, *ctx_), 0);
    const std::vector<CloudQuad> quads = Cloud();
    ASSERT_EQ(quads.size(), static_cast<size_t>(kBars - 1 - 25));   // bars 698 down to 25

    struct Run {
        std::vector<ChartPoint> corners;
        bool span1Above;
    };
    std::vector<Run> runs;
    ComputeCloudRuns(slot_, *ctx_, 0, FirstShownBar(slot_, *ctx_), LastShownBar(slot_, *ctx_),
                     CloudRunSink{[](const CloudRun& run, void* out) {
                                      // Copies the corners during the call, so each collected run
                                      // owns its own and can be compared after the computation has
                                      // ended.
                                      static_cast<std::vector<Run>*>(out)->push_back(
                                          Run{std::vector<ChartPoint>(run.corners, run.corners + run.count),
                                              run.span1Above});
                                  },
                                  &runs});
    // Each run rebuilt from the pieces it should hold: its upper corners
    // from the right, then its lower corners from the left.
    size_t piece = 0;
    for (const Run& run : runs) {
        ASSERT_LT(piece, quads.size());
        ASSERT_EQ(run.corners.size() % 2, 0u);
        // A run of n pieces has n + 1 upper and n + 1 lower corners. One piece gives 4 corners and
        // 4 / 2 - 1 = 1; a full run of 256 gives 514.
        const size_t pieces = run.corners.size() / 2 - 1;
        ASSERT_GE(pieces, 1u);
        ASSERT_LE(pieces, static_cast<size_t>(kMaxCloudRunPieces));
        // Each list begins with the right-hand corners of the rightmost piece. Every further piece
        // then adds its left-hand corners only, because its right-hand ones are its neighbour's
        // left.
        std::vector<ChartPoint> upper = {quads[piece].corners[3]}, lower = {quads[piece].corners[2]};
        for (size_t k = piece; k < piece + pieces; ++k) {
            ASSERT_LT(k, quads.size());
            EXPECT_EQ(quads[k].span1Above, run.span1Above) << k;
            upper.push_back(quads[k].corners[0]);
            lower.push_back(quads[k].corners[1]);
        }
        std::vector<ChartPoint> expected = upper;
        // The lower corners were gathered from right to left and are appended in reverse. The
        // outline so goes left along the top and back right along the bottom without crossing
        // over.
        expected.insert(expected.end(), lower.rbegin(), lower.rend());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(run.corners[k].x, expected[k].x) << k;
            EXPECT_EQ(run.corners[k].y, expected[k].y) << k;
        }
        piece += pieces;
        // A run ends where the colour changes or where it is full.
        if (piece < quads.size() && pieces < static_cast<size_t>(kMaxCloudRunPieces)) {
            EXPECT_NE(quads[piece].span1Above, run.span1Above) << piece;
        }
    }
    // Together the runs must use up every piece: 256 + 242 + 1 + 90 + 10 + 75 = 674, the count
    // from Cloud. A lost or repeated piece would show here.
    EXPECT_EQ(piece, quads.size());
    // Up over bars 698..201 (256 pieces, then 242), down at bar 200 where the
    // spans touch (span 1 is not above), up over 199..110, down over
    // 109..100, up over 99..25.
    EXPECT_EQ(runs.size(), 6u);
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const Run& run) { return !run.span1Above; }), 2);

    // Bars only up to 24: no pieces, no runs.
    FillBars(20, 1000, 1100);
    int calls = 0;
    // The range is given directly as bars 0 to 19, all before bar 25 where the cloud starts. The
    // sink must not be called even once, not even with an empty run.
    ComputeCloudRuns(slot_, *ctx_, 0, 0, 19,
                     CloudRunSink{[](const CloudRun&, void* out) { ++*static_cast<int*>(out); }, &calls});
    EXPECT_EQ(calls, 0);
}

TEST_F(PanePlotTest, ParabolicMarksSitOnTheirValueAndTakeTheSideOfTheDirection)
{
    FillBars(10, 1000, 1100);
    FillReal(kRealParabolicSar, 10, 1050);
    IntSeries* direction = Int(kIntParabolicPosition);
    // Values exist for bars 0 to 7 only, while the marks reach up to bar 9. Missing directions
    // must not be read and must not drop the mark.
    direction->count = 8;   // the last two bars have no direction: the buy side
    for (int bar = 0; bar < 8; ++bar) direction->values[bar] = bar % 2;
    for (int32_t width : {3, 5}) {
        SCOPED_TRACE(width);
        slot_.barWidth = width;
        // Laid out again for each width, since the bar positions depend on it.
        ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
        const std::vector<ParabolicMark> marks = Parabolic();
        ASSERT_EQ(marks.size(), 7u);   // bars 9 down to 3
        const int32_t y = Y(1050);
        // Narrow bars get a mark two rows high, y - 2 to y; at width 5 it has four rows, y - 3 to
        // y + 1. The bottom edge is excluded.
        EXPECT_EQ(marks[0].box.top, width < 5 ? y - 2 : y - 3);
        EXPECT_EQ(marks[0].box.bottom, width < 5 ? y : y + 1);
        // Whole-number halving centres the odd widths: 3 starts one pixel left of the bar's
        // centre, 5 starts two pixels left.
        EXPECT_EQ(marks[0].box.left, X(9) - width / 2);
        EXPECT_EQ(marks[0].box.right - marks[0].box.left, width);
        EXPECT_FALSE(marks[0].sellSide);
        EXPECT_FALSE(marks[1].sellSide);
        // Mark k belongs to bar 9 - k. Bar 7 holds direction 1 and takes the sell side, and bar 6
        // holds 0.
        EXPECT_TRUE(marks[2].sellSide);   // bar 7
        EXPECT_FALSE(marks[3].sellSide);  // bar 6
    }
}

TEST_F(PanePlotTest, IndicatorLinesNeverRiseAboveTheSecondRowAndVolumeBarsAreNeverEmpty)
{
    FillBars(30, 1000, 1100);
    slot_.paneKinds[0] = kPaneRsi;
    IntSeries* rsi = Int(kIntRsi);
    rsi->count = 30;
    // The pattern repeats every three bars: far above the scale, far below it, and an ordinary
    // 5000. The huge values also test the conversion from value to pixel near the int32_t limits.
    for (int bar = 0; bar < 30; ++bar) rsi->values[bar] = bar % 3 == 0 ? 2000000000 : bar % 3 == 1 ? -2000000000 : 5000;
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    const PaneGeometry& pane = Pane(0);
    std::vector<ChartPoint> points(kMaxPlotPoints);
    points.resize(IndicatorLinePoints(slot_, *ctx_, 0, 0, 29, 5, rsi, points.data()));
    ASSERT_EQ(points.size(), 25u);   // bars 29 down to the warm-up bar 5
    // Only the top is limited, to the second row of the plot. Points under the plot keep their far
    // position, so the line still slopes towards it and is cut when drawn.
    for (const ChartPoint& p : points) EXPECT_GE(p.y, pane.plotRect.top + 1);
    EXPECT_EQ(points[2].y, pane.plotRect.top + 1);                          // bar 27: far above
    EXPECT_GT(points[1].y, pane.plotRect.bottom);                           // bar 28: far below, left to the clip
    // A value's height in pixels is value / valuePerPixel, rounded towards zero and measured up
    // from the bottom edge, with one pixel more. Point 0 is bar 29, and 29 % 3 = 2 selects the
    // 5000.
    EXPECT_EQ(points[0].y, pane.plotRect.bottom - TruncateToInt32(5000 / pane.valuePerPixel) - 1);

    slot_.paneKinds[0] = kPaneVolume;
    SetBar(3, 1000, 1000, 1000, 1000, 0);
    SetBar(4, 1000, 1000, 1000, 1000, 1000000);
    // The new pane kind and volumes need a new layout, because valuePerPixel still belongs to the
    // RSI scale.
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    const ChartRect none = VolumeBarAt(slot_, *ctx_, 0, 29, 3);
    EXPECT_EQ(none.bottom, Pane(0).plotRect.bottom);
    // A volume of 0 would give a bar without height. It gets one row, so every trading day leaves
    // a mark.
    EXPECT_EQ(none.bottom - none.top, 1);
    const ChartRect tallest = VolumeBarAt(slot_, *ctx_, 0, 29, 4);
    // Here the division is subtracted from the bottom first and the result truncated after, unlike
    // the line points, where the quotient alone is truncated. The two can differ by a pixel.
    EXPECT_EQ(tallest.top, TruncateToInt32(Pane(0).plotRect.bottom - 1000000 / Pane(0).valuePerPixel));
}

// Every computation over the extremes: a sanitizer reports any read outside
// a series, and every point stays within reach of the plot.
TEST_F(PanePlotTest, ExtremesReadNothingOutsideTheSeries)
{
    struct Case {
        const char* id;
        int bars;
        ChartRect chart;
        int32_t scroll;
        int32_t barWidth;
    };
    const Case cases[] = {
        {"one bar", 1, ChartWithPlot(700, 300), -1, 5},
        {"a full series", kMaxDailyBars, ChartWithPlot(3 * 5200, 300), -1, 1},
        {"a full series scrolled to its start", kMaxDailyBars, ChartWithPlot(700, 300), 3, 5},
        {"a pane 1 pixel high", 100, ChartWithPlot(700, 1), -1, 5},
        {"a pane 0 pixels high", 100, ChartRect{0, 0, 760, 20}, -1, 5},
        {"narrower than one bar", 100, ChartWithPlot(3, 300), -1, 19},
        {"scrolled far beyond the data", 100, ChartWithPlot(700, 300), 1000000, 5},
        {"scrolled before the data", 100, ChartWithPlot(700, 300), -3, 5},
        {"empty series", 0, ChartWithPlot(700, 300), -1, 5},
    };
    // Allocated once at the full capacity and reused by both line functions, which are given no
    // size to check against.
    std::vector<ChartPoint> points(kMaxPlotPoints);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The series are filled before Layout and the slot's settings follow, so each case is laid
        // out from its own state and not from that of the case before.
        FillEverySeries(c.bars);
        slot_.scrollPos = c.scroll;
        slot_.barWidth = c.barWidth;
        slot_.paneCount = 2;
        slot_.paneKinds[1] = kPaneMacd;
        ASSERT_EQ(Layout(c.chart), 0);
        const int32_t first = FirstShownBar(slot_, *ctx_), last = LastShownBar(slot_, *ctx_);
        const BarWalk walk = WalkBars(first, last, c.bars);
        // For the empty series the walk is empty and no candle or volume bar is asked for.
        // CandleAt and VolumeBarAt take a bar index directly, so the walk is what keeps that index
        // in the data.
        for (int32_t bar = walk.from; bar >= walk.to; --bar) {
            const CandleShape candle = CandleAt(slot_, *ctx_, 0, last, bar);
            EXPECT_LE(std::abs(candle.x), kFarPixel);
            // The result is not used. The call is there for the reads it makes, which a sanitizer
            // can check.
            VolumeBarAt(slot_, *ctx_, 1, last, bar);
        }
        const int lines = RealSeriesLinePoints(slot_, *ctx_, 0, last, ShiftedLineLowest(first, 25, 52), 25,
                                               Real(kRealIchimokuSpan1), points.data());
        EXPECT_LE(lines, std::max(c.bars, 0));
        // With a pane 0 or 1 pixel high the scale is at its most extreme, and this bounds the
        // height of each point to what kFarPixel allows.
        for (int k = 0; k < lines; ++k) EXPECT_LE(std::abs(points[k].y), kFarPixel);
        const int indicator = IndicatorLinePoints(slot_, *ctx_, 1, first, last, 0, Int(kIntMacdLine), points.data());
        EXPECT_LE(indicator, std::max(c.bars, 0));
        // There are no more pieces or marks than bars, whatever the scroll position; with no bars
        // there are none at all.
        EXPECT_LE(Cloud().size(), static_cast<size_t>(std::max(c.bars, 0)));
        EXPECT_LE(Parabolic().size(), static_cast<size_t>(std::max(c.bars, 0)));
    }
}

// The line is cut into length / 32 equal parts, rounded down, with at least one. A length of 63
// gives one part and two crosses, 64 gives two parts and three crosses.
TEST(CrossDottedLineTest, CrossesAtBothEndsAndEveryThirtyTwoPixelsOnLongLines)
{
    struct Case {
        const char* id;
        int32_t x1, y1, x2, y2;
        std::vector<ChartPoint> expected;
    };
    const Case cases[] = {
        {"short", 0, 0, 63, 0, {{0, 0}, {63, 0}}},
        {"64 pixels: one cross between", 0, 0, 64, 0, {{0, 0}, {32, 0}, {64, 0}}},
        {"100 pixels: thirds", 10, 0, 110, 0, {{10, 0}, {43, 0}, {76, 0}, {110, 0}}},
        {"sloped", 0, 0, 60, 80, {{0, 0}, {20, 26}, {40, 53}, {60, 80}}},
    };
    std::vector<ChartPoint> points(kMaxCrossPoints);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int count = CrossDottedLinePoints(c.x1, c.y1, c.x2, c.y2, points.data());
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(points[k].x, c.expected[k].x) << k;
            EXPECT_EQ(points[k].y, c.expected[k].y) << k;
        }
    }
    // A line far beyond any screen gets no more crosses than there is room for.
    EXPECT_EQ(CrossDottedLinePoints(-2000000000, 0, 2000000000, 0, points.data()), kMaxCrossPoints);
}

TEST(IndicatorPaneSpecTest, KindsHaveTheirScalesLevelsAndFirstBars)
{
    // The volume pane is not in the lookup and has its own VolumePaneSpec. Callers must expect
    // null for it and for a kind past the last.
    EXPECT_EQ(FindIndicatorPaneSpec(kPaneVolume), nullptr);
    EXPECT_EQ(FindIndicatorPaneSpec(kPaneKindCount), nullptr);
    const IndicatorPaneSpec& stochastics = *FindIndicatorPaneSpec(kPaneStochastics);
    EXPECT_EQ(stochastics.scaleLabels, 0);
    ASSERT_EQ(stochastics.levelCount, 4);
    EXPECT_EQ(stochastics.levels[0], 1500);
    EXPECT_EQ(stochastics.levels[3], 8500);
    EXPECT_TRUE(FindIndicatorPaneSpec(kPaneVolumeRatio)->levelAtMaxValue);

    IndicatorParams params = {};
    // Every entry holds its own index plus one, so a warm-up value shows which entry it came from:
    // 20 can only be entry 19.
    for (int entry = 0; entry < kIndicatorParamCount; ++entry) params.entries[entry] = static_cast<uint16_t>(entry + 1);
    const IndicatorPaneSpec& deviation = *FindIndicatorPaneSpec(kPaneDeviation);
    EXPECT_EQ(deviation.lines[2].seriesSlot, kIntDeviation + 2);
    EXPECT_EQ(deviation.lines[2].paletteEntry, 35);
    // A line based on several periods has no value before the longest of them has passed, so the
    // largest entry counts: max(17, 20) = 20.
    EXPECT_EQ(PaneLineWarmUp(deviation.lines[2], params), 20);   // max of entries 16 and 19
    EXPECT_TRUE(IsPaneLineShown(deviation.lines[2], 0x4));
    EXPECT_FALSE(IsPaneLineShown(deviation.lines[2], 0x3));
    const IndicatorPaneSpec& macd = *FindIndicatorPaneSpec(kPaneMacd);
    EXPECT_EQ(PaneLineWarmUp(macd.lines[1], params), 26);   // max of entries 23, 24, 25
    // This line is shown even with an empty mask, so the mask does not switch it.
    EXPECT_TRUE(IsPaneLineShown(macd.lines[1], 0));
    const IndicatorPaneSpec& volume = VolumePaneSpec();
    EXPECT_EQ(volume.lines[1].seriesSlot, kIntVolumeAverage + 1);
    EXPECT_EQ(volume.lines[1].paletteEntry, 26);
    EXPECT_EQ(PaneLineWarmUp(volume.lines[1], params), 8);
}

}  // namespace

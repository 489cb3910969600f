/*
 * Checks how the simulator's asset graph turns a run's series into pixels, labels and texts,
 * without drawing anything. A RealSimBuffer supplies the points and their range; LayoutAssetGraph
 * combines it with the window's metrics into a GraphPlot, which carries the plot area, the widened
 * range and the two scales. The point, value, grid label and extreme label functions all work from
 * that plot, so a plot has to be laid out before any of them is called. Labels placed clear of the
 * curves are also recorded in a GraphCurves, through which each placement affects the next.
 */
#include "simulator/AssetGraph.h"

#include "simulator/RealSim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Pairs AllocateRealSimBuffer with its own release function, so a buffer is freed even when a
// failed ASSERT leaves the test early.
struct BufferDeleter {
    void operator()(RealSimBuffer* buffer) const { FreeRealSimBuffer(buffer); }
};
using Buffer = std::unique_ptr<RealSimBuffer, BufferDeleter>;

// The range is stored as given, not computed from the points, which lets a test pass a NaN or a
// range for no points at all. The valuation climbs in a straight line from low to high, so its
// minimum is at point 0 and its maximum at the last point.
Buffer MakeBuffer(int points, double low, double high)
{
    Buffer buffer(AllocateRealSimBuffer());
    buffer->pointCount = points;
    buffer->graphMin = low;
    buffer->graphMax = high;
    for (int i = 0; i < points && i < kRealSimMaxPoints; ++i) {
        // The divisor is held to at least 1 so that a single point does not divide by zero.
        buffer->valuationSeries[i] = low + (high - low) * i / std::max(points - 1, 1);
        // The first date is left empty (0). The others count 21 days to a month and 250 points to
        // a year, which keeps every day between 1 and 21 and so valid in any month.
        buffer->pointDates[i] = i == 0 ? 0 : PackDate(2020 + i / 250, 1 + i / 21 % 12, 1 + i % 21);
    }
    return buffer;
}

// A 400 x 300 window. With no measured label width (the final 0), the label column falls back to
// five characters of 6 pixels, which is 30.
const GraphMetrics kMetrics = {400, 300, 20, 12, 6, 0};

TEST(AssetGraphTest, WidenGraphRangeTakesTheFirstCandidateAboveTheRange)
{
    // The range must lie strictly below the candidate: a range of exactly 100 moves on to the next
    // one and gains 25. The minimum is lowered by the same margin only when it is negative, as
    // with 75 on both sides of -300 to 400; at 0 or above it stays.
    struct Case {
        const char* id;
        double min, max;
        double widenedMin, widenedMax;
    } cases[] = {
        {"the Part's example", 0, 1234567, 0, 1484567},
        {"a flat series", 500000, 500000, 500000, 500010},
        {"a negative minimum drops", -300, 400, -375, 475},
        {"exactly a candidate", 0, 100, 0, 125},
        {"beyond every candidate", 0, 3e9, 0, 3e9},
        {"not finite", 0, std::numeric_limits<double>::infinity(), 0, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        // Both ends are widened in place, so copies are passed.
        double min = c.min, max = c.max;
        WidenGraphRange(&min, &max);
        EXPECT_DOUBLE_EQ(c.widenedMin, min) << c.id;
        EXPECT_DOUBLE_EQ(c.widenedMax, max) << c.id;
    }
}

TEST(AssetGraphTest, FewerThanTwoPointsOrNoPlotGiveTheAxesAlone)
{
    // Lines need at least two points, a finite range and a plot with room. The flat series still
    // qualifies because widening gives it a height above zero. In the 40 x 40 window the left edge
    // falls at 39 and the right at 35, so nothing is left to draw in.
    struct Case {
        const char* id;
        int points;
        double low, high;
        GraphMetrics metrics;
        bool lines;
    } cases[] = {
        {"no points (a sheet without trades)", 0, 0, 0, kMetrics, false},
        {"one point", 1, 100, 100, kMetrics, false},
        {"two points", 2, 100, 200, kMetrics, true},
        {"a flat series", 50, 100, 100, kMetrics, true},
        {"a range that is not finite", 50, 0, std::numeric_limits<double>::quiet_NaN(), kMetrics, false},
        {"a window too small for a plot", 50, 0, 100, {40, 40, 20, 12, 6, 0}, false},
    };
    for (const Case& c : cases) {
        Buffer buffer = MakeBuffer(c.points, c.low, c.high);
        const GraphPlot plot = LayoutAssetGraph(c.metrics, *buffer);
        EXPECT_EQ(c.lines, plot.drawsLines) << c.id;
        // The scales must be finite even when no lines are drawn, or a coordinate computed from
        // them would be infinite or NaN.
        EXPECT_TRUE(std::isfinite(plot.pointStep) && std::isfinite(plot.yenScale)) << c.id;
        GridLabel labels[kGraphMaxGridLabels];
        if (!c.lines) {
            EXPECT_EQ(0, PlaceGridLabels(plot, 12, labels, kGraphMaxGridLabels)) << c.id;
        }
    }
}

TEST(AssetGraphTest, LayoutAndScalesFollowTheWindow)
{
    Buffer buffer = MakeBuffer(100, 0, 1234567);
    const GraphPlot plot = LayoutAssetGraph(kMetrics, *buffer);
    EXPECT_EQ(5 + 30 + 4, plot.area.left);
    EXPECT_EQ(20 + 6 + 5, plot.area.top);
    EXPECT_EQ(395, plot.area.right);
    EXPECT_EQ(300 - 5 - 12 - 4, plot.area.bottom);
    EXPECT_EQ(plot.area.left, GraphPointX(plot, 0));
    // The plot is 395 - 39 = 356 pixels wide and is divided by the 100 points, not by the 99 gaps.
    // The last point therefore lands at 39 + 352 = 391, a little inside the right edge.
    EXPECT_EQ(plot.area.left + static_cast<int>(99 * (356.0 / 100)), GraphPointX(plot, 99));
    EXPECT_EQ(plot.area.bottom, GraphValueY(plot, 0));
    // The top edge is the widened maximum, not the 1,234,567 of the buffer, so the curve does not
    // touch the upper border.
    EXPECT_EQ(plot.area.top, GraphValueY(plot, 1484567));
    // A label wider than five characters widens the column.
    GraphMetrics wide = kMetrics;
    // 44 exceeds the 30 pixels of five characters and takes their place.
    wide.widestLabel = 44;
    EXPECT_EQ(5 + 44 + 4, LayoutAssetGraph(wide, *buffer).area.left);
}

TEST(AssetGraphTest, GridLabelsNeverOverlapStayWithinFiftyAndStopAtThirtyPercent)
{
    for (double high : {1234567.0, 9e9, 1e5, 50.0}) {
        Buffer buffer = MakeBuffer(300, 0, high);
        // The second window is 4000 pixels high, so many more labels fit and the limit on their
        // number comes into play.
        for (GraphMetrics metrics : {kMetrics, GraphMetrics{400, 4000, 20, 12, 6, 0}}) {
            const GraphPlot plot = LayoutAssetGraph(metrics, *buffer);
            GridLabel labels[kGraphMaxGridLabels];
            const int count = PlaceGridLabels(plot, 12, labels, kGraphMaxGridLabels);
            EXPECT_GT(count, 0) << high;
            EXPECT_LE(count, kGraphMaxGridLabels) << high;
            for (int i = 0; i < count; ++i) {
                EXPECT_GE(labels[i].cellTop, plot.area.top);
                EXPECT_LE(labels[i].cellBottom, plot.area.bottom);
                // Labels are placed by step size, not by height, so each one is compared with all
                // earlier ones in both directions. Cells that just touch are allowed.
                for (int j = 0; j < i; ++j)
                    EXPECT_TRUE(labels[i].cellTop >= labels[j].cellBottom || labels[i].cellBottom <= labels[j].cellTop);
            }
        }
    }
    // 0 .. 1,484,567 on a 218-pixel plot: 1,000,000 then 500,000 then
    // 100,000, after which the labels fill more than 30 %.
    Buffer buffer = MakeBuffer(300, 0, 1234567);
    const GraphPlot plot = LayoutAssetGraph(kMetrics, *buffer);
    GridLabel labels[kGraphMaxGridLabels];
    const int count = PlaceGridLabels(plot, 12, labels, kGraphMaxGridLabels);
    ASSERT_GE(count, 3);
    EXPECT_EQ(0, labels[0].value);
    EXPECT_EQ(1000000, labels[1].value);
    // Every step used divides evenly by 100,000, so a remainder would mean that a finer step was
    // still begun after the labels had filled their share.
    for (int i = 0; i < count; ++i) EXPECT_EQ(0, std::fmod(labels[i].value, 100000)) << labels[i].value;
    // An absurd range walks no step of billions of values.
    Buffer wide = MakeBuffer(2, -1e15, 10);
    const GraphPlot widePlot = LayoutAssetGraph(kMetrics, *wide);
    EXPECT_LE(PlaceGridLabels(widePlot, 12, labels, kGraphMaxGridLabels), kGraphMaxGridLabels);
}

// Each label names the value the scale gives its height: a range that
// starts far above zero gets no "0" label at its bottom.
TEST(AssetGraphTest, EveryGridLabelShowsTheValueAtItsOwnHeight)
{
    struct Case {
        double low, high;
    };
    // The first two ranges and the last start well above zero, so a label offset from the bottom
    // by a round amount would show the wrong value there; -300 to 400 puts zero inside the plot.
    const Case cases[] = {{3070000, 3600000}, {6630000, 6900000}, {-300, 400}, {0, 1234567}, {1e8, 1.2e8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        Buffer buffer = MakeBuffer(300, c.low, c.high);
        const GraphPlot plot = LayoutAssetGraph(kMetrics, *buffer);
        GridLabel labels[kGraphMaxGridLabels];
        const int count = PlaceGridLabels(plot, 12, labels, kGraphMaxGridLabels);
        EXPECT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(labels[i].value);
            EXPECT_GE(labels[i].value, plot.min);
            EXPECT_LE(labels[i].value, plot.max);
            EXPECT_EQ(labels[i].y, GraphValueY(plot, labels[i].value));
            EXPECT_LE(labels[i].cellTop, labels[i].y);
            EXPECT_GE(labels[i].cellBottom, labels[i].y);
            // The scale read back at the label's height gives its value within a pixel.
            const double read = plot.min + (plot.area.bottom - labels[i].y) / plot.yenScale;
            EXPECT_NEAR(read, labels[i].value, 1.0 / plot.yenScale);
        }
    }
}

TEST(AssetGraphTest, ExtremeLabelsKeepClearOfTheCurvesAndOfEachOther)
{
    // The valuation rises to its maximum at the right; the cash line runs
    // flat through the place the plain placement gives the maximum's label.
    Buffer buffer = MakeBuffer(100, 0, 1000);
    const GraphPlot plot = LayoutAssetGraph(kMetrics, *buffer);
    const int x = GraphPointX(plot, 99), y = GraphValueY(plot, buffer->valuationSeries[99]);
    // Where the label would go if curves were ignored; the cash line is then laid through the
    // middle of this rectangle to force a collision.
    const GraphRect plain = PlaceExtremeLabel(plot, x, y, 80, 24, 12, true);
    // Turns the middle height of the label back into a value, so that the flat series runs through
    // it when scaled again.
    const double through = plot.min + (plot.area.bottom - (plain.top + plain.bottom) / 2) / plot.yenScale;
    for (int i = 0; i < 100; ++i) buffer->cashSeries[i] = through;
    // Holds pointers to the two series, not copies, so the buffer has to outlive it. It starts
    // with two series and no labels.
    GraphCurves curves = {{buffer->valuationSeries, buffer->cashSeries}, 2, {}, 0};
    // Confirms that the plain placement really is blocked; otherwise the checks below would pass
    // without the label having to move.
    EXPECT_TRUE(RectCoversSeries(plot, buffer->cashSeries, plain));
    const auto expectClear = [&](const GraphRect& r) {
        EXPECT_FALSE(RectCoversSeries(plot, buffer->valuationSeries, r));
        EXPECT_FALSE(RectCoversSeries(plot, buffer->cashSeries, r));
        EXPECT_GE(r.top, plot.area.top);
        EXPECT_LE(r.bottom, plot.area.bottom);
        EXPECT_GE(r.left, plot.area.left);
        EXPECT_LE(r.right, plot.area.right);
    };
    const GraphRect high = PlaceExtremeLabelClear(plot, &curves, x, y, 80, 24, 12, true);
    expectClear(high);
    // A second extreme at the same point keeps off the first one's label.
    const GraphRect second = PlaceExtremeLabelClear(plot, &curves, x, y, 80, 24, 12, true);
    expectClear(second);
    // Two rectangles are apart when one ends before the other begins on at least one axis;
    // touching edges count as apart.
    EXPECT_TRUE(second.bottom <= high.top || second.top >= high.bottom || second.right <= high.left ||
                second.left >= high.right);
    // The minimum at the bottom left: below it is no room.
    const int x0 = GraphPointX(plot, 0), y0 = GraphValueY(plot, buffer->valuationSeries[0]);
    expectClear(PlaceExtremeLabelClear(plot, &curves, x0, y0, 80, 24, 12, false));
    // One entry for each of the three placements made with this object.
    EXPECT_EQ(curves.labelCount, 3);
    // A label already clear stays where the plain placement puts it.
    GraphCurves none = {};
    const GraphRect middle = PlaceExtremeLabelClear(plot, &none, 200, 150, 80, 24, 12, true);
    EXPECT_EQ(150 - 6, middle.bottom);
    EXPECT_EQ(160, middle.left);
}

TEST(AssetGraphTest, GridLabelTexts)
{
    char text[kGraphLabelBytes];
    // The unit follows the size of the value: 150,000,000 is shown as 1.5 hundred millions, while
    // 12,345,678 is shown in ten thousands, with the rest cut off, not rounded: 1,234.
    FormatGridLabel(150000000, text, sizeof text);
    EXPECT_STREQ("1.5\x89\xad", text);
    FormatGridLabel(12345678, text, sizeof text);
    EXPECT_STREQ("1,234\x96\x9c", text);
    FormatGridLabel(-50000, text, sizeof text);
    EXPECT_STREQ("-5\x96\x9c", text);
}

TEST(AssetGraphTest, MonthLinesOnlyBeyond181PointsAtEveryThirdChange)
{
    std::vector<PackedDate> dates(400);
    dates[0] = 0;
    // From point 1 on, a month has 20 points and a year 240, so the month changes at 1, 21, 41,
    // 61, 81 and 101. The step from the empty first date counts as a change.
    for (int i = 1; i < 400; ++i) dates[i] = PackDate(2024 + (i - 1) / 240, 1 + (i - 1) / 20 % 12, 1 + (i - 1) % 20);
    int points[64];
    EXPECT_EQ(0, MonthLinePoints(dates.data(), 181, points, 64));
    const int count = MonthLinePoints(dates.data(), 182, points, 64);
    // Changes at points 1 (from the empty first date), 21, 41, 61, ...
    ASSERT_GE(count, 2);
    // The third change is at 41 and the sixth at 101; the ones between get no line. Point 41 lies
    // in the third month, hence the label below.
    EXPECT_EQ(41, points[0]);
    EXPECT_EQ(101, points[1]);
    char label[kGraphLabelBytes];
    FormatGraphMonth(dates[41], label, sizeof label);
    EXPECT_STREQ("24/03", label);
}

TEST(AssetGraphTest, ExtremeLabelsStayInsideThePlotAndMarkersNeedTheirPoint)
{
    Buffer buffer = MakeBuffer(100, 0, 1000);
    const GraphPlot plot = LayoutAssetGraph(kMetrics, *buffer);
    // The point is the top right corner, where a centred label above it would leave the plot on
    // both sides, so it is pushed back to both edges.
    const GraphRect high = PlaceExtremeLabel(plot, plot.area.right, plot.area.top, 80, 24, 12, true);
    EXPECT_EQ(plot.area.top, high.top);
    EXPECT_EQ(plot.area.right, high.right);
    // The opposite corner, with the label meant to go below: it is held to the bottom edge and
    // starts 4 pixels in from the left one.
    const GraphRect low = PlaceExtremeLabel(plot, plot.area.left, plot.area.bottom, 80, 24, 12, false);
    EXPECT_EQ(plot.area.bottom, low.bottom);
    EXPECT_EQ(plot.area.left + 4, low.left);
    const GraphRect middle = PlaceExtremeLabel(plot, 200, 150, 80, 24, 12, true);
    EXPECT_EQ(150 - 6, middle.bottom);
    EXPECT_EQ(160, middle.left);
    // The index must lie within the 100 points, 0 to 99. An index of -1 or one past the end gets
    // no marker, since it would read outside the series.
    EXPECT_TRUE(ExtremeIsOnSeries(*buffer, 0));
    EXPECT_TRUE(ExtremeIsOnSeries(*buffer, 99));
    EXPECT_FALSE(ExtremeIsOnSeries(*buffer, 100));
    EXPECT_FALSE(ExtremeIsOnSeries(*buffer, -1));
    char label[kGraphLabelBytes];
    FormatExtremeLabel(1234567, PackDate(2025, 3, 4), label, sizeof label);
    EXPECT_STREQ("2025/03/04\n1,234,567\x89\x7e", label);
    // A value that is not a number prints as a dash between spaces, while the date line stays as
    // usual.
    FormatExtremeLabel(std::numeric_limits<double>::quiet_NaN(), PackDate(2025, 3, 4), label, sizeof label);
    EXPECT_STREQ("2025/03/04\n - \x89\x7e", label);
}

}  // namespace

/*
 * Turns a simulation buffer and the window's measurements into pixel positions and label texts,
 * without drawing anything. LayoutAssetGraph comes first: its GraphPlot holds the widened range
 * and the scales that GraphPointX and GraphValueY apply, and the placing of grid and extreme
 * labels works through these. The extremes' labels also depend on the order of calls, since each
 * one placed is added to GraphCurves and later ones keep clear of it. No state is kept here
 * between calls.
 */
#include "simulator/AssetGraph.h"

#include "simulator/AssetGraphTexts.h"
#include "simulator/RealSim.h"
#include "stockdb/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kWidenLimit = 200000000;
constexpr int kBoxGap = 6;
constexpr int kInset = 5;
constexpr int kDateLineGap = 4;
constexpr int kLabelColumnChars = 5;
constexpr int kLabelGap = 4;
constexpr double kGridSteps[] = {1000000000, 100000000, 10000000, 5000000, 1000000, 500000, 100000, 50000,
                                 10000,      5000,      1000,     500,     100,     50,     10,     5};
// A step that would place more values than this could not give two labels
// a pixel apart on any screen: it is not walked.
constexpr double kMostGridValuesPerStep = 20000;
constexpr int kLabelLeftMargin = 4;
constexpr int kExtremeSideGap = 6;

// Cuts toward zero and bounds the result, because converting a double beyond int's range is
// undefined. The first test is a negation so that NaN, which fails the comparison, ends at the
// lower bound.
int ToPixel(double value)
{
    if (!(value > -1e9)) return -1000000000;
    if (value > 1e9) return 1000000000;
    return static_cast<int>(value);
}

bool Overlaps(const GridLabel& a, int top, int bottom) { return top < a.cellBottom && bottom > a.cellTop; }

}  // namespace

void WidenGraphRange(double* min, double* max)
{
    const double range = *max - *min;
    if (!std::isfinite(range)) return;
    // The last power is 1,000,000, so the largest candidate is 750,000,000; a range of that size
    // or more leaves both ends as they are.
    for (double power = 1; 100 * power < kWidenLimit; power *= 10) {
        for (double factor : {100.0, 250.0, 500.0, 750.0}) {
            const double candidate = factor * power;
            // Equality moves on: a range of exactly 1,000,000 takes 2,500,000, so max rises by
            // 250,000. A range of 0 takes 100 and a step of 10, which gives a flat series some
            // height.
            if (candidate <= range) continue;
            const double step = candidate / 10;
            if (*min < 0) *min -= step;
            *max += step;
            return;
        }
    }
}

GraphPlot LayoutAssetGraph(const GraphMetrics& m, const RealSimBuffer& buffer)
{
    // Zeroed, so that without drawsLines both scales are 0 and points fall on the plot's left and
    // bottom edges.
    GraphPlot plot = {};
    // Five characters, unless a label is wider: a cut label would read as
    // another number ("1,900万" as ",900万").
    const int labelColumn = std::max(kLabelColumnChars * m.averageCharWidth, m.widestLabel);
    plot.area.left = kInset + labelColumn + kLabelGap;
    plot.area.top = m.boxesBottom + kBoxGap + kInset;
    plot.area.right = m.clientWidth - kInset;
    plot.area.bottom = m.clientHeight - kInset - m.textHeight - kDateLineGap;
    plot.pointCount = std::clamp(buffer.pointCount, 0, kRealSimMaxPoints);
    plot.min = buffer.graphMin;
    plot.max = buffer.graphMax;
    WidenGraphRange(&plot.min, &plot.max);
    const int width = plot.area.right - plot.area.left, height = plot.area.bottom - plot.area.top;
    const double range = plot.max - plot.min;
    plot.drawsLines = plot.pointCount >= 2 && width > 0 && height > 0 && std::isfinite(range) && range > 0;
    if (plot.drawsLines) {
        plot.yenScale = height / range;
        // Divided by the count, not the count less one: 4 points over 400 pixels stand 0, 100, 200
        // and 300 from the left edge, with one step free at the right.
        plot.pointStep = static_cast<double>(width) / plot.pointCount;
    }
    return plot;
}

int GraphPointX(const GraphPlot& plot, int point) { return plot.area.left + ToPixel(point * plot.pointStep); }

int GraphValueY(const GraphPlot& plot, double value)
{
    return plot.area.bottom - ToPixel((value - plot.min) * plot.yenScale);
}

int PlaceGridLabels(const GraphPlot& plot, int textHeight, GridLabel* out, int room)
{
    if (!plot.drawsLines || textHeight < 1) return 0;
    room = std::min(room, kGraphMaxGridLabels);
    const int plotHeight = plot.area.bottom - plot.area.top;
    int placed = 0, heights = 0;
    for (double step : kGridSteps) {
        if (plot.max < step) continue;
        // Both ends are multiples of the step, and end itself is left out. With min 1,200,000, max
        // 3,700,000 and step 1,000,000 the walk is 1,000,000, 2,000,000, 3,000,000, and the range
        // test drops the first.
        const double first = std::trunc(plot.min / step) * step;
        const double end = std::trunc(plot.max / step + 1) * step;
        if ((end - first) / step > kMostGridValuesPerStep) continue;
        for (double v = first; v < end && placed < room; v += step) {
            // A value outside the plotted range has no height of its own: a
            // label moved to the range's edge would name another height.
            if (v < plot.min || v > plot.max) continue;
            const int y = GraphValueY(plot, v);
            int top = y - textHeight / 2;
            // Near an edge the label moves inside the plot while y keeps the value's height. The
            // inner max holds the upper bound at or above the lower one, as std::clamp requires,
            // when the plot is shorter than a line.
            top = std::clamp(top, plot.area.top, std::max(plot.area.bottom - textHeight, plot.area.top));
            const int bottom = top + textHeight;
            bool free = true;
            // A value already labelled by a coarser step is met again here at the same height, and
            // so is dropped as an overlap.
            for (int i = 0; i < placed && free; ++i) free = !Overlaps(out[i], top, bottom);
            if (!free) continue;
            out[placed++] = {v, y, top, bottom};
            heights += textHeight;
        }
        // Tested after a whole step, so one step may go past the limit. With a plot height of 300
        // and lines of 12, 7 labels (84) let the next step run and 8 (96) end the walk.
        if (placed >= room || heights * 10 > plotHeight * 3) break;
    }
    return placed;
}

void FormatGridLabel(double value, char* out, size_t size)
{
    // Negative values do not take this branch: -150,000,000 is written as -15,000 ten-thousands.
    if (value >= 100000000) {
        snprintf(out, size, kTextGraphOku, value / 100000000);
        return;
    }
    char grouped[kDoubleThousandsTextBytes];
    if (FormatDoubleThousands(std::trunc(value / 10000), grouped, sizeof grouped) <= 0) grouped[0] = 0;
    snprintf(out, size, kTextGraphMan, grouped);
}

void FormatGraphMonth(PackedDate date, char* out, size_t size)
{
    snprintf(out, size, "%02d/%02d", DateYear(date) % 100, DateMonth(date));
}

int MonthLinePoints(const PackedDate* dates, int pointCount, int* out, int room)
{
    if (pointCount < kGraphMonthLineMinPoints) return 0;
    int count = 0, changes = 0;
    for (int i = 1; i < pointCount && count < room; ++i) {
        // Month 0 matches no date, so the second point counts as a change. Daily points from early
        // January count January, February and March, and the lines fall on the first points of
        // March, June and September.
        const int previousMonth = i == 1 ? 0 : DateMonth(dates[i - 1]);
        if (DateMonth(dates[i]) == previousMonth) continue;
        if (++changes < 3) continue;
        out[count++] = i;
        changes = 0;
    }
    return count;
}

GraphRect PlaceExtremeLabel(const GraphPlot& plot, int x, int y, int width, int height, int textHeight, bool above)
{
    GraphRect r;
    r.left = x - width / 2;
    r.right = r.left + width;
    r.top = above ? y - textHeight / 2 - height : y + textHeight / 2;
    r.bottom = r.top + height;
    const auto shiftY = [&r](int by) { r.top += by, r.bottom += by; };
    const auto shiftX = [&r](int by) { r.left += by, r.right += by; };
    // The order decides for a label larger than the plot: the later shifts win, so its top and
    // left stay inside while the bottom or right runs over.
    if (r.bottom > plot.area.bottom) shiftY(plot.area.bottom - r.bottom);
    if (r.right > plot.area.right) shiftX(plot.area.right - r.right);
    if (r.top < plot.area.top) shiftY(plot.area.top - r.top);
    if (r.left < plot.area.left + kLabelLeftMargin) shiftX(plot.area.left + kLabelLeftMargin - r.left);
    return r;
}

bool RectCoversSeries(const GraphPlot& plot, const double* series, const GraphRect& r)
{
    for (int i = 0; i + 1 < plot.pointCount; ++i) {
        const double x1 = GraphPointX(plot, i), x2 = GraphPointX(plot, i + 1);
        if (x2 < r.left || x1 > r.right) continue;
        const double y1 = GraphValueY(plot, series[i]), y2 = GraphValueY(plot, series[i + 1]);
        // The segment's heights over the part of it within the label's columns.
        const auto yAt = [&](double x) { return x2 > x1 ? y1 + (y2 - y1) * (x - x1) / (x2 - x1) : y1; };
        // Only the part beside the label counts: for a segment from (0, 100) to (10, 0) and a
        // label from x 5 to 20, the heights compared are 50 and 0, not 100 and 0.
        const double ya = yAt(std::max(x1, static_cast<double>(r.left)));
        const double yb = yAt(std::min(x2, static_cast<double>(r.right)));
        if (std::max(ya, yb) >= r.top && std::min(ya, yb) <= r.bottom) return true;
    }
    return false;
}

namespace {

bool RectsOverlap(const GraphRect& a, const GraphRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsClearPlace(const GraphPlot& plot, const GraphCurves& curves, const GraphRect& r)
{
    for (int k = 0; k < std::min(curves.count, kGraphMaxCurves); ++k)
        if (curves.series[k] && RectCoversSeries(plot, curves.series[k], r)) return false;
    for (int k = 0; k < std::min(curves.labelCount, kGraphMaxExtremeLabels); ++k)
        if (RectsOverlap(curves.labels[k], r)) return false;
    return true;
}

GraphRect FindClearPlace(const GraphPlot& plot, const GraphCurves& curves, int x, int y, int width, int height,
                         int textHeight, bool above)
{
    const GraphRect first = PlaceExtremeLabel(plot, x, y, width, height, textHeight, above);
    if (IsClearPlace(plot, curves, first)) return first;
    // Further from the point on its own side, then on the other side; at
    // each distance centred, then beside the point to the left and right.
    const int step = std::max(textHeight / 2, 1);
    const int plotHeight = plot.area.bottom - plot.area.top;
    for (bool side : {above, !above}) {
        for (int away = 0; away <= plotHeight; away += step) {
            const int y0 = side ? y - away : y + away;
            // Half the width plus the gap sets the label's near edge 6 pixels from the point: a
            // label 100 wide is shifted by 56.
            for (int shift : {0, -(width / 2 + kExtremeSideGap), width / 2 + kExtremeSideGap}) {
                const GraphRect r = PlaceExtremeLabel(plot, x + shift, y0, width, height, textHeight, side);
                if (IsClearPlace(plot, curves, r)) return r;
            }
        }
    }
    return first;
}

}  // namespace

GraphRect PlaceExtremeLabelClear(const GraphPlot& plot, GraphCurves* curves, int x, int y, int width, int height,
                                 int textHeight, bool above)
{
    const GraphRect placed = FindClearPlace(plot, *curves, x, y, width, height, textHeight, above);
    // Recorded even when no clear place was found, so that later labels avoid it too; with the
    // array full the place is still returned.
    if (curves->labelCount >= 0 && curves->labelCount < kGraphMaxExtremeLabels) curves->labels[curves->labelCount++] = placed;
    return placed;
}

bool ExtremeIsOnSeries(const RealSimBuffer& buffer, int point)
{
    return point >= 0 && point < std::min(buffer.pointCount, kRealSimMaxPoints);
}

void FormatExtremeLabel(double value, PackedDate date, char* out, size_t size)
{
    char grouped[kDoubleThousandsTextBytes];
    if (!std::isfinite(value) || FormatDoubleThousands(value, grouped, sizeof grouped) <= 0)
        snprintf(grouped, sizeof grouped, " - ");
    snprintf(out, size, kTextGraphExtreme, DateYear(date), DateMonth(date), DateDay(date), grouped);
}

// The asset graph's geometry and texts: the plot inside the window, the
// widened value range and its scales, the value grid's labels, the month
// lines of long periods and the place of an extreme's label. The window
// that draws them is AssetGraph_win.cpp.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

struct RealSimBuffer;

constexpr int kGraphMaxGridLabels = 50;
constexpr int kGraphMonthLineMinPoints = 182;
constexpr size_t kGraphLabelBytes = 64;

// Widens [min, max] for the plot: with r = max - min, the first of 100,
// 250, 500, 750 times a power of ten that exceeds r gives a step of a tenth
// of it; max rises by the step, min drops by it only when negative. A range
// no candidate exceeds (or that is not finite) stays.
void WidenGraphRange(double* min, double* max);

struct GraphRect {
    int left, top, right, bottom;
};

// The plot and its scales.
struct GraphPlot {
    GraphRect area;       // the plot in client coordinates
    double min, max;      // the widened range
    double yenScale;      // pixels per yen
    double pointStep;     // pixels per point
    int pointCount;
    bool drawsLines;      // two points or more over a finite range
};

struct GraphMetrics {
    int clientWidth, clientHeight;
    int boxesBottom;      // the bottom of the check boxes
    int textHeight;       // one line of the shared font
    int averageCharWidth;
    int widestLabel;      // the widest value label; the column takes at least it
};

// The plot of the buffer's series in a client area. Fewer than two points,
// a range that is not finite or a plot of no width or height give the axes
// alone (drawsLines false), and no scale divides by zero.
GraphPlot LayoutAssetGraph(const GraphMetrics& metrics, const RealSimBuffer& buffer);
int GraphPointX(const GraphPlot& plot, int point);
int GraphValueY(const GraphPlot& plot, double value);

// One label of the value grid: the value's height and its label cell.
struct GridLabel {
    double value;
    int y;
    int cellTop, cellBottom;
};
// The grid's labels from the coarsest step to the finest: a step is used
// only when max reaches it, a value outside [min, max] gets no label, a label that overlaps one placed earlier is
// skipped, no finer step is tried once the labels fill 30 % of the plot's
// height, and at most 50 are placed. The count.
int PlaceGridLabels(const GraphPlot& plot, int textHeight, GridLabel* out, int room);
// "1.2億" from 100,000,000 up, else the ten-thousands cut and grouped with
// "万" behind.
void FormatGridLabel(double value, char* out, size_t size);

// "%02d/%02d" of the two-digit year and the month.
void FormatGraphMonth(PackedDate date, char* out, size_t size);
// The points where a period of more than 181 points gets a month line:
// every third change of month, walking from the second point (the first
// point's date counts as none). The count.
int MonthLinePoints(const PackedDate* dates, int pointCount, int* out, int room);

// The label of an extreme: centred on the point's x, its bottom half a
// line above the point (above) or its top half a line below it, then
// pushed back inside the plot (bottom, right, top, and at least 4 pixels
// right of its left edge).
GraphRect PlaceExtremeLabel(const GraphPlot& plot, int x, int y, int width, int height, int textHeight, bool above);
// The lines drawn on the plot and the extremes' labels already placed,
// which a label must not cover.
constexpr int kGraphMaxCurves = 2;
constexpr int kGraphMaxExtremeLabels = 4;
struct GraphCurves {
    const double* series[kGraphMaxCurves];   // plot.pointCount values each
    int count;
    GraphRect labels[kGraphMaxExtremeLabels];
    int labelCount;
};
// True when a segment of the series' line passes through the rectangle.
bool RectCoversSeries(const GraphPlot& plot, const double* series, const GraphRect& r);
// PlaceExtremeLabel where the label covers none of the curves and none of
// the labels placed before (it is added to them): the first
// clear place walking away from the point on its own side, then on the other
// side, each distance tried centred and then beside the point to the left
// and right. Where no place is clear, the PlaceExtremeLabel one.
GraphRect PlaceExtremeLabelClear(const GraphPlot& plot, GraphCurves* curves, int x, int y, int width, int height,
                                 int textHeight, bool above);
// The extreme's point lies on the drawn series.
bool ExtremeIsOnSeries(const RealSimBuffer& buffer, int point);
// The extreme's label: the date, a line break and the grouped value with
// "円"; " - " for a value that is not finite.
void FormatExtremeLabel(double value, PackedDate date, char* out, size_t size);

// Where the series of a laid-out chart land in pixels: which bars a pane
// draws, the candles, the polylines of price-valued and indicator lines,
// the volume bars, the parabolic marks and the Ichimoku cloud. Computed
// here without any drawing, so that the Windows halves only hand the
// results to GDI. Every function reads a bar only when it lies inside both
// the displayed price series and the series it draws from, whatever the
// scroll position, bar count or pane height.
#pragma once

#include "analysis/AnalysisLimits.h"
#include "chart/ChartLayout.h"
#include "chart/ChartLimits.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

struct ChartView;
struct IntSeries;
struct RealSeries;

// Pixels further out than this are drawn as if they lay here: every line
// that reaches so far leaves the plot long before, and GDI never sees the
// extremes of 32-bit values.
constexpr int32_t kFarPixel = 1 << 20;
// Ichimoku: the leading spans are drawn this many bars ahead, the lagging
// span this many bars back; no cloud or shifted line starts before this bar.
constexpr int32_t kIchimokuShift = 25;
// The first bar of each Ichimoku line (conversion and base, span 1, span 2).
constexpr int32_t kIchimokuLineFrom = 30;
constexpr int32_t kIchimokuSpan1From = 52;
constexpr int32_t kIchimokuSpan2From = 77;
constexpr int32_t kParabolicFrom = 3;

// The layout of a Win32 POINT.
struct ChartPoint {
    int32_t x;
    int32_t y;
};
static_assert(sizeof(ChartPoint) == 8);

// A polyline's segments in runs: the segments from point `from` on either
// all have both ends inside the rectangle (its right and bottom edges
// outside) or all have an end outside it. Returns the index of the run's
// last point, after from; *inside says which kind of run it is. from must
// lie below count - 1.
int PolylineRunEnd(const ChartPoint* points, int count, int from, const ChartRect& rect, bool* inside);

// Bars from `from` down to `to`; none when from < to.
struct BarWalk {
    int32_t from;
    int32_t to;
};
// The bars of last..first (last down to first) that lie in 0..count-1 and
// are not below lowest.
BarWalk WalkBars(int32_t first, int32_t last, int32_t count, int32_t lowest = 0);
inline bool IsEmptyWalk(const BarWalk& walk) { return walk.from < walk.to; }

// Values a series holds for the chart: its own count, never past its
// capacity nor past the bars of the displayed price series (values beyond
// those belong to an earlier stock). 0 for a missing series.
int32_t ShownSeriesCount(const IntSeries* series, const ChartSlot& slot, const ChartView& ctx);
int32_t ShownSeriesCount(const RealSeries* series, const ChartSlot& slot, const ChartView& ctx);

// A value kept within kFarPixel of 0.
int32_t NearPixel(int64_t value);
// The centre of bar b, within kFarPixel.
int32_t BarX(const ChartView& ctx, int32_t last, int32_t bar);
// Row of a price on a candle or Ichimoku pane (PriceToY), within kFarPixel.
int32_t PriceRow(const ChartSlot& slot, const ChartView& ctx, int pane, double price);

// One candle: the wick at x from wickTop to wickBottom (rows of high and
// low) and the body, w wide; a rising candle (open < close) is hollow.
struct CandleShape {
    int32_t x;
    int32_t wickTop;
    int32_t wickBottom;
    ChartRect body;
    bool rising;
};
// Bar must lie in the displayed series.
CandleShape CandleAt(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last, int32_t bar);
// The inside of a hollow body: one pixel in from each side, empty (zero
// width or height) for a body two pixels wide or high or less. Filling the
// body in the rising colour and then its inside in the background leaves
// the one-pixel frame of a hollow candle.
ChartRect HollowBodyInside(const ChartRect& body);

// A price-valued line (averages, bands, Ichimoku lines): bars from last
// down to lowest, each at (x(b + shift), row of its value - 1). Returns the
// number of points written to out (room for kMaxPlotPoints).
int RealSeriesLinePoints(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last, int32_t lowest,
                         int32_t shift, const RealSeries* series, ChartPoint* out);
// The bars of an unshifted line start at max(first, warmUp); a shifted one
// at max(first - shift, 25, minBar).
int32_t UnshiftedLineLowest(int32_t first, int32_t warmUp);
int32_t ShiftedLineLowest(int32_t first, int32_t shift, int32_t minBar);

// An indicator line: bars from last down to max(first, warmUp), each at
// (x(b), plot bottom - trunc((v - min)/value per pixel) - 1), never above
// the plot's top row + 1. The scale is linear whatever the pane's log bit.
int IndicatorLinePoints(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                        int32_t warmUp, const IntSeries* series, ChartPoint* out);

// The volume bar of a bar in the displayed series, from its volume's row
// to the plot bottom, at least one pixel high.
ChartRect VolumeBarAt(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last, int32_t bar);

// One parabolic SAR mark: an ellipse outline in the box; sellSide when the
// direction series says the SAR lies above the prices.
struct ParabolicMark {
    ChartRect box;
    bool sellSide;
};
struct ParabolicMarkSink {
    void (*add)(const ParabolicMark& mark, void* context);
    void* context;
};
// The marks of bars last down to max(first, 3).
void ComputeParabolicMarks(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                           ParabolicMarkSink sink);

// One piece of the cloud between two neighbouring bars: corners (x, upper),
// (x, lower), (prevX, prevLower), (prevX, prevUpper); span1Above chooses
// the colour (leading span 1 above span 2 at the bar).
struct CloudQuad {
    ChartPoint corners[4];
    bool span1Above;
};
struct CloudQuadSink {
    void (*add)(const CloudQuad& quad, void* context);
    void* context;
};
// The cloud of bars last down to max(first - 25, 25), each placed 25 bars
// to the right of its bar.
void ComputeCloudQuads(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                       CloudQuadSink sink);

// Neighbouring pieces of one colour joined into one polygon, right to left
// as the pieces come: the upper corners from the rightmost bar to the
// leftmost, then the lower corners back from the leftmost to the
// rightmost. Its edges are the outer edges of its pieces, drawn in the
// pieces' own directions; the corners are valid only during the call.
constexpr int kMaxCloudRunPieces = 256;   // a longer stretch of one colour comes as several runs
struct CloudRun {
    const ChartPoint* corners;
    int count;
    bool span1Above;
};
struct CloudRunSink {
    void (*add)(const CloudRun& run, void* context);
    void* context;
};
// The pieces of ComputeCloudQuads as runs of up to kMaxCloudRunPieces
// pieces of one colour, in the same right-to-left order.
void ComputeCloudRuns(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                      CloudRunSink sink);

// The points at which a cross-dotted line gets its three-pixel crosses: both
// ends and, on a line of 64 pixels or more, n - 1 points between them (n =
// its length / 32). Returns their number; room for kMaxCrossPoints.
constexpr int kMaxCrossPoints = 4096;
int CrossDottedLinePoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ChartPoint* out);

/*
 * Turns bars and indicator series into pixel geometry for a chart pane: points, rectangles and
 * cloud outlines, without drawing anything. Each series routine limits its bars with WalkBars and
 * goes from the newest to the oldest, so its output runs from right to left. Prices pass through
 * PriceRow, while indicators and volume use the pane's linear scale. Results go into an array the
 * caller has made large enough, or one by one to a sink. Cloud outlines take two stages: quads
 * between neighbouring bars are computed first and then merged into longer runs.
 */
#include "chart/PanePlot.h"

#include "analysis/ChartContext.h"
#include "chart/PriceScale.h"

#include <algorithm>
#include <cmath>

namespace {

const PaneGeometry& GeometryOf(const ChartView& ctx, int pane)
{
    // A pane number out of range falls back to pane 0, so the index is valid for any input.
    return ctx.layout.panes[pane >= 0 && pane < kMaxPanesPerChart ? pane : 0];
}

int32_t ClampCount(int32_t count, const ChartSlot& slot, const ChartView& ctx)
{
    // A series may hold more values than there are displayed bars, or carry a count outside the
    // capacity; the smallest limit wins.
    return std::min(std::clamp(count, 0, kSeriesCapacity), DisplayedBarCount(slot, ctx));
}

// Rows of an indicator value on the pane's linear scale.
int64_t LinearRowsAbove(const PaneGeometry& geometry, double value)
{
    // The negated comparison also catches NaN, which a test for <= 0 would let through to the
    // division.
    if (!(geometry.valuePerPixel > 0)) return 0;
    // Truncates to whole rows: with a minimum of 20 and 0.5 per pixel, the value 30.4 lies 20.8
    // and thus 20 rows up.
    return TruncateToInt32((value - geometry.minValue) / geometry.valuePerPixel);
}

// The pieces of one run: the upper and lower corners of its bars from the
// rightmost on; a run of n pieces has n + 1 bars.
struct CloudRunBuilder {
    CloudRunSink sink;
    int pieces;
    bool span1Above;
    ChartPoint upper[kMaxCloudRunPieces + 1];
    ChartPoint lower[kMaxCloudRunPieces + 1];
    // Scratch space reused by every run. The sink gets its address, so it must use or copy the
    // points before it returns.
    ChartPoint corners[2 * (kMaxCloudRunPieces + 1)];
};

void FlushCloudRun(CloudRunBuilder* run)
{
    if (run->pieces == 0) return;
    const int bars = run->pieces + 1;
    // The upper corners go from right to left and the lower ones back again, which gives an
    // outline that does not cross itself. Two pieces have three bars: upper 0, 1, 2, then lower 2,
    // 1, 0.
    for (int k = 0; k < bars; ++k) {
        run->corners[k] = run->upper[k];
        run->corners[bars + k] = run->lower[bars - 1 - k];
    }
    run->sink.add(CloudRun{run->corners, 2 * bars, run->span1Above}, run->sink.context);
    // Marks the builder empty, so the next piece starts a new run and a further flush does
    // nothing.
    run->pieces = 0;
}

void AddPieceToRun(const CloudQuad& quad, void* context)
{
    CloudRunBuilder& run = *static_cast<CloudRunBuilder*>(context);
    // The full or differently sided run goes out before the new piece is added. This check also
    // keeps the index below within the arrays.
    if (run.pieces > 0 && (quad.span1Above != run.span1Above || run.pieces == kMaxCloudRunPieces)) FlushCloudRun(&run);
    if (run.pieces == 0) {   // a run starts at the right-hand bar of its first piece
        // The right-hand bar of this piece is the left-hand bar of the one before, so two
        // adjoining runs share an edge and leave no gap.
        run.upper[0] = quad.corners[3];
        run.lower[0] = quad.corners[2];
        run.span1Above = quad.span1Above;
    }
    ++run.pieces;
    run.upper[run.pieces] = quad.corners[0];
    run.lower[run.pieces] = quad.corners[1];
}

}  // namespace

int PolylineRunEnd(const ChartPoint* points, int count, int from, const ChartRect& rect, bool* inside)
{
    auto within = [&rect](const ChartPoint& p) {
        // The right and bottom edges lie outside the rectangle.
        return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
    };
    // A segment counts as inside only if both of its ends are; one that merely crosses the
    // rectangle counts as outside.
    auto segmentInside = [&](int k) { return within(points[k]) && within(points[k + 1]); };
    *inside = segmentInside(from);
    // Needs at least one segment, so from may be at most count - 2. With points inside, inside,
    // outside, a call from 0 returns 1 with true, and the next from 1 returns 2 with false; the
    // shared point keeps the line connected.
    int end = from + 1;
    while (end < count - 1 && segmentInside(end) == *inside) ++end;
    return end;
}

BarWalk WalkBars(int32_t first, int32_t last, int32_t count, int32_t lowest)
{
    // A count of 0 makes the start -1 while the end is at least 0, so the callers' loops do not
    // run.
    return BarWalk{std::min(last, count - 1), std::max({first, lowest, 0})};
}

int32_t ShownSeriesCount(const IntSeries* series, const ChartSlot& slot, const ChartView& ctx)
{
    // A missing series counts as empty, which also keeps the callers from dereferencing null.
    return series ? ClampCount(series->count, slot, ctx) : 0;
}

int32_t ShownSeriesCount(const RealSeries* series, const ChartSlot& slot, const ChartView& ctx)
{
    return series ? ClampCount(series->count, slot, ctx) : 0;
}

// Limits the value before narrowing it, so far-off positions stay on their side and do not wrap
// around.
int32_t NearPixel(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, -kFarPixel, kFarPixel)); }

int32_t BarX(const ChartView& ctx, int32_t last, int32_t bar) { return NearPixel(BarCentreX(ctx.layout, last, bar)); }

int32_t PriceRow(const ChartSlot& slot, const ChartView& ctx, int pane, double price)
{
    return NearPixel(PriceToY(slot, ctx, pane, price));
}

CandleShape CandleAt(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last, int32_t bar)
{
    // The bar is not checked here; it must be one of the displayed series.
    const DailyBar& prices = DisplayedSeries(slot, ctx)->bars[bar];
    CandleShape candle;
    candle.x = BarX(ctx, last, bar);
    candle.wickTop = PriceRow(slot, ctx, pane, prices.high);
    candle.wickBottom = PriceRow(slot, ctx, pane, prices.low);
    // Equal open and close count as not rising.
    candle.rising = prices.open < prices.close;
    const int32_t width = LayoutBarWidth(slot);
    const int32_t openRow = PriceRow(slot, ctx, pane, prices.open);
    const int32_t closeRow = PriceRow(slot, ctx, pane, prices.close);
    // A width of 5 around x = 100 gives left 98 and an exclusive right of 103, with the wick in
    // the middle.
    candle.body.left = candle.x - width / 2;
    candle.body.right = candle.body.left + width;
    candle.body.top = candle.rising ? closeRow : openRow;
    // The bottom is exclusive, so the added row gives a candle with equal open and close a body
    // one row high.
    candle.body.bottom = (candle.rising ? openRow : closeRow) + 1;
    return candle;
}

ChartRect HollowBodyInside(const ChartRect& body)
{
    // A body of two pixels or less in either direction is all border, so an empty rectangle is
    // returned. One of 3 by 3 keeps a single pixel.
    if (RectWidth(body) <= 2 || RectHeight(body) <= 2) return ChartRect{body.left, body.top, body.left, body.top};
    return ChartRect{body.left + 1, body.top + 1, body.right - 1, body.bottom - 1};
}

int32_t UnshiftedLineLowest(int32_t first, int32_t warmUp) { return std::max(first, warmUp); }

int32_t ShiftedLineLowest(int32_t first, int32_t shift, int32_t minBar)
{
    // A value is drawn shift bars further on, so the walk must reach back by that much: first 100
    // with shift 10 starts from 90. The wider type keeps the subtraction from overflowing.
    const int64_t from = static_cast<int64_t>(first) - shift;
    return static_cast<int32_t>(std::max<int64_t>({from, kIchimokuShift, minBar}));
}

int RealSeriesLinePoints(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last, int32_t lowest,
                         int32_t shift, const RealSeries* series, ChartPoint* out)
{
    const BarWalk walk = WalkBars(lowest, last, ShownSeriesCount(series, slot, ctx));
    // Bounding the shift keeps bar + shift within range.
    shift = std::clamp(shift, -kSeriesCapacity, kSeriesCapacity);
    int count = 0;
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        // Writes one point per walked bar without checking the room in out. The line runs one row
        // above the price's own row.
        out[count++] = ChartPoint{BarX(ctx, last, bar + shift),
                                  PriceRow(slot, ctx, pane, series->values[bar]) - 1};
    }
    return count;
}

int IndicatorLinePoints(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                        int32_t warmUp, const IntSeries* series, ChartPoint* out)
{
    const PaneGeometry& geometry = GeometryOf(ctx, pane);
    // Values above the scale are held just below the pane's top edge instead of leaving it.
    const int32_t highest = geometry.plotRect.top + 1;
    const BarWalk walk = WalkBars(std::max(first, warmUp), last, ShownSeriesCount(series, slot, ctx));
    int count = 0;
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        // The bottom is exclusive, so a value equal to the pane's minimum lands on the last row:
        // bottom 200 gives row 199.
        const int64_t row = geometry.plotRect.bottom - LinearRowsAbove(geometry, series->values[bar]) - 1;
        out[count++] = ChartPoint{BarX(ctx, last, bar), NearPixel(std::max<int64_t>(row, highest))};
    }
    return count;
}

ChartRect VolumeBarAt(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last, int32_t bar)
{
    const PaneGeometry& geometry = GeometryOf(ctx, pane);
    const int32_t volume = DisplayedSeries(slot, ctx)->bars[bar].volume;
    const int32_t bottom = geometry.plotRect.bottom;
    const double rows = geometry.valuePerPixel > 0 ? volume / geometry.valuePerPixel : 0;
    // Each bar is at least one row high, even with zero volume or no usable scale. With 100 per
    // pixel and bottom 200, a volume of 2550 gives 174.5 and so top 174.
    const int32_t top = std::min(NearPixel(TruncateToInt32(bottom - rows)), bottom - 1);
    const int32_t left = BarX(ctx, last, bar) - LayoutBarWidth(slot) / 2;
    return ChartRect{left, top, left + LayoutBarWidth(slot), bottom};
}

void ComputeParabolicMarks(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                           ParabolicMarkSink sink)
{
    const ChartPeriodBlock& block = ctx.periods[SlotPeriod(slot)];
    const RealSeries* sar = block.realSeries[kRealParabolicSar];
    const IntSeries* direction = block.intSeries[kIntParabolicPosition];
    const int32_t directionCount = ShownSeriesCount(direction, slot, ctx);
    const int32_t width = LayoutBarWidth(slot);
    const BarWalk walk = WalkBars(std::max(first, kParabolicFrom), last, ShownSeriesCount(sar, slot, ctx));
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        const int32_t x = BarX(ctx, last, bar), y = PriceRow(slot, ctx, pane, sar->values[bar]);
        ParabolicMark mark;
        mark.box.left = x - width / 2;
        mark.box.right = mark.box.left + width;
        // Narrow bars get a mark two rows high, from y - 2 to y; wider ones get four rows, from y
        // - 3 to y + 1.
        mark.box.top = width < 5 ? y - 2 : y - 3;
        mark.box.bottom = width < 5 ? y : y + 1;
        // The direction series may be missing or shorter than the other one; the count test comes
        // first and makes such bars count as not sell side.
        mark.sellSide = bar < directionCount && direction->values[bar] != 0;
        sink.add(mark, sink.context);
    }
}

void ComputeCloudQuads(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                       CloudQuadSink sink)
{
    const ChartPeriodBlock& block = ctx.periods[SlotPeriod(slot)];
    const RealSeries* span1 = block.realSeries[kRealIchimokuSpan1];
    const RealSeries* span2 = block.realSeries[kRealIchimokuSpan2];
    // Both spans are needed at each bar, so the shorter one sets the limit, and a missing one
    // leaves nothing to compute.
    const int32_t count = std::min(ShownSeriesCount(span1, slot, ctx), ShownSeriesCount(span2, slot, ctx));
    // The cloud is moved ahead in pixels, since its bars may lie beyond the last one that has
    // data.
    const int64_t ahead = static_cast<int64_t>(kIchimokuShift) * ctx.layout.barPitch;
    const BarWalk walk = WalkBars(ShiftedLineLowest(first, kIchimokuShift, kIchimokuShift), last, count);
    ChartPoint previousUpper = {}, previousLower = {};
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        const double value1 = span1->values[bar], value2 = span2->values[bar];
        const int32_t x = NearPixel(BarX(ctx, last, bar) + ahead);
        const int32_t row1 = PriceRow(slot, ctx, pane, value1), row2 = PriceRow(slot, ctx, pane, value2);
        const ChartPoint upper = {x, std::min(row1, row2)}, lower = {x, std::max(row1, row2)};
        // The first bar walked has no right-hand neighbour, so n bars give n - 1 quads. Left
        // corners come first, then the right ones from lower to upper. The values, not the rounded
        // rows, decide the side, and those of the left bar count for the whole piece.
        if (bar != walk.from) sink.add(CloudQuad{{upper, lower, previousLower, previousUpper}, value1 > value2}, sink.context);
        previousUpper = upper;
        previousLower = lower;
    }
}

void ComputeCloudRuns(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                      CloudRunSink sink)
{
    CloudRunBuilder run;
    run.sink = sink;
    run.pieces = 0;
    run.span1Above = false;
    ComputeCloudQuads(slot, ctx, pane, first, last, CloudQuadSink{AddPieceToRun, &run});
    // A run is otherwise passed on only when a later piece ends it, so the last one would be lost
    // without this call.
    FlushCloudRun(&run);
}

int CrossDottedLinePoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ChartPoint* out)
{
    const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
    // The squares are formed as doubles, because they could exceed 64 bits for extreme
    // coordinates.
    const int64_t length = static_cast<int64_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    // A line so long that its crosses would not fit is spaced more widely;
    // only lines far beyond any screen are that long.
    const int64_t pieces = std::min<int64_t>(length / 32, kMaxCrossPoints - 1);
    int count = 0;
    out[count++] = ChartPoint{x1, y1};
    // A line shorter than 64 pixels gets only its two ends. One of 100 pixels has three pieces:
    // from x 0 to 100 the points are 0, 33, 66 and 100. Multiplying before dividing keeps rounding
    // errors from adding up.
    for (int64_t k = 1; pieces >= 2 && k < pieces; ++k) {
        out[count++] = ChartPoint{NearPixel(x1 + k * dx / pieces), NearPixel(y1 + k * dy / pieces)};
    }
    out[count++] = ChartPoint{x2, y2};
    return count;
}

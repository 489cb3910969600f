/*
 * Computes the marks of a chart pane's value scale, each a grid line, a label or both on one pixel
 * row, and hands them one by one to the caller's sink. The price and tick grids choose round
 * values and ask PriceToY for their rows; the pane and volume scales space their marks evenly
 * upwards from the plot's bottom. Labels that would collide are held back by remembering the
 * rectangles already placed, so the order in which marks are computed decides which labels
 * survive. Indicator scales put AddApart in front of the sink, so the even labels and the level
 * lines share one such memory.
 */
#include "chart/Scales.h"

#include "analysis/ChartContext.h"
#include "chart/PriceScale.h"
#include "chart/ScalesTexts.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Must run from coarse to fine: the price grid gives room to the earlier steps first and fills
// gaps with the later ones.
constexpr int32_t kPriceGridSteps[] = {10000000, 5000000, 1000000, 500000, 100000, 50000, 10000,
                                       5000,     1000,    500,     100,    50,     10,    5};
constexpr int32_t kReferenceIndexTick = 10;
constexpr int32_t kLabelRightInset = 4;   // labels end this far left of the scale's right edge
constexpr int32_t kVolumeLabelInset = 6;  // volume labels are shortened to the scale width less this

ScaleMark EmptyMark(int32_t y)
{
    ScaleMark mark;
    // Zeroing leaves the mark with neither line nor label; callers switch on what they need.
    memset(&mark, 0, sizeof mark);
    mark.y = y;
    return mark;
}

// One text line centred on row y, pushed back inside the scale rectangle
// (by margin pixels past its edge) where it would stick out.
ChartRect LabelRect(const ChartRect& scale, int32_t y, int32_t textHeight, int32_t margin)
{
    // The half height is a whole number, so a text height of 13 gives a rectangle of 12 rows.
    ChartRect rect = {scale.left, y - textHeight / 2, scale.right - kLabelRightInset, y + textHeight / 2};
    if (rect.top < scale.top) {
        // With the scale's top at 100, y at 103, text 12 high and margin 1, the top of 97 is moved
        // down by 4, to 101.
        const int32_t shift = scale.top - rect.top + margin;
        rect.top += shift;
        rect.bottom += shift;
    }
    // In a scale lower than its text this second push can lift the label above the top again;
    // PlacedLabels::Take turns such a label away.
    if (rect.bottom > scale.bottom) {
        const int32_t shift = rect.bottom - scale.bottom + margin;
        rect.top -= shift;
        rect.bottom -= shift;
    }
    return rect;
}

void SetLine(ScaleMark* mark, int32_t left, int32_t right)
{
    mark->hasLine = true;
    mark->lineLeft = left;
    mark->lineRight = right;
}

void SetThousandsLabel(ScaleMark* mark, const ChartRect& rect, int32_t value)
{
    mark->hasLabel = true;
    mark->labelRect = rect;
    FormatThousands(value, mark->label, sizeof mark->label);
}

bool TouchesAny(const ChartRect& rect, const ChartRect* placed, int count)
{
    for (int k = 0; k < count; ++k) {
        // Only rows are compared, since labels of one scale share their columns. Rectangles that
        // merely share an edge row count as touching.
        if (rect.bottom >= placed[k].top && rect.top <= placed[k].bottom) return true;
    }
    return false;
}

// The labels of one pane's scale. A pane too low for its labels (fourteen
// panes in a chart) drops those that would overlap one already placed, and
// every label that would stick out of the scale.
struct PlacedLabels {
    static constexpr int kRoom = 16;
    ChartRect scale;
    ChartRect rects[kRoom] = {};
    int count = 0;

    bool Take(const ChartRect& rect)
    {
        if (rect.top < scale.top || rect.bottom > scale.bottom) return false;
        if (count == kRoom || TouchesAny(rect, rects, count)) return false;
        // Taking a label reserves its rows, so Take must be called only for a label that will be
        // shown if it succeeds. Callers read the stored rectangle back as the last entry.
        rects[count++] = rect;
        return true;
    }
};

// Marks passed on with only the labels that keep apart.
struct ApartLabels {
    PlacedLabels labels;
    ScaleMarkSink next;
};

void AddApart(const ScaleMark& mark, void* context)
{
    ApartLabels& apart = *static_cast<ApartLabels*>(context);
    ScaleMark kept = mark;
    // A refused label is cleared on the copy, and the mark still goes on, so its grid line is
    // drawn.
    if (kept.hasLabel && !apart.labels.Take(kept.labelRect)) kept.hasLabel = false;
    apart.next.add(kept, apart.next.context);
}

// Adapts a TextMeasurer to the width callback that ThousandsStepToFit takes; context must point to
// the measurer. Without a measure function every width reads as 0.
int MeasureFixedWidth(const char* text, int length, void* context)
{
    const TextMeasurer& measurer = *static_cast<const TextMeasurer*>(context);
    if (!measurer.measure || length <= 0) return 0;
    return measurer.measure(kChartFixedFont, text, length, measurer.context).width;
}

// The row and value of label k of n evenly spaced ones: the rows step by
// k * H / (n - 1), the values by whole (H / (n - 1)) pixels' worth.
struct EvenSpacing {
    int32_t bottom;
    int32_t height;
    int32_t intervals;
    double valueStep;

    int32_t RowOf(int k) const
    {
        // The product is formed in 64 bits and divided last, so rounding doesn't build up: for a
        // height of 100 and 3 intervals the rows lie 0, 33, 66 and 100 pixels above the bottom.
        return bottom + static_cast<int32_t>(-static_cast<int64_t>(k) * height / intervals);
    }
};

// Needs at least two labels, as one would make the divisor 0. The value step counts whole pixels:
// a height of 100 with 3 intervals and 2 per pixel gives 33 * 2 = 66, so the top label stands 198
// above the minimum.
EvenSpacing SpacingOf(const PaneGeometry& geometry, int labelCount)
{
    const int32_t height = RectHeight(geometry.plotRect);
    const int32_t intervals = labelCount - 1;
    return EvenSpacing{geometry.plotRect.bottom, height, intervals, (height / intervals) * geometry.valuePerPixel};
}

}  // namespace

void FormatScaleValue(double value, int divisor, char out[kScaleLabelBytes])
{
    // Here the value already counts hundredths, so it is rounded and not divided. Other divisors
    // cut the quotient towards zero, and a divisor of 0 leaves the value undivided.
    if (divisor == 100) {
        char text[kHundredthsTextBytes];
        FormatHundredths(TruncateToInt32(std::round(value)), text);
        snprintf(out, kScaleLabelBytes, "%s", text);
        return;
    }
    snprintf(out, kScaleLabelBytes, "%d", TruncateToInt32(divisor != 0 ? value / divisor : value));
}

void ComputePriceGridMarks(const ChartSlot& slot, const ChartView& ctx, int pane, const TextMeasurer& measurer,
                           ScaleMarkSink sink)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    const int32_t textHeight = ChartLineHeight(measurer, kChartFixedFont);
    const int32_t minValue = geometry->minValue, maxValue = geometry->maxValue;
    const int64_t scaleHeight = RectHeight(geometry->scaleRect);
    ChartRect placed[kMaxPriceGridLabels];
    int placedCount = 0;
    int64_t placedHeight = 0;
    for (const int32_t step : kPriceGridSteps) {
        if (step > maxValue) continue;
        // For a range of 870 to 1234 and step 1000, v runs from 0 to below 2000. The first
        // multiple, 0, lies under the range and is clamped to 870, so the minimum gets a mark; the
        // next one is 1000.
        const int64_t end = (static_cast<int64_t>(maxValue) / step + 1) * step;
        for (int64_t v = static_cast<int64_t>(minValue) / step * step; v < end; v += step) {
            if (placedCount == kMaxPriceGridLabels) return;
            const int32_t value = static_cast<int32_t>(std::clamp<int64_t>(v, minValue, maxValue));
            const int32_t y = PriceToY(slot, ctx, pane, value);
            const ChartRect rect = LabelRect(geometry->scaleRect, y, textHeight, 1);
            // Drops line and label together. This also removes values that a coarser step has
            // already marked, because they land on the same row.
            if (TouchesAny(rect, placed, placedCount)) continue;
            placed[placedCount++] = rect;
            placedHeight += rect.bottom - rect.top;
            ScaleMark mark = EmptyMark(y);
            SetThousandsLabel(&mark, rect, value);
            SetLine(&mark, geometry->plotRect.left, geometry->plotRect.right - 2);
            sink.add(mark, sink.context);
        }
        // Tested only after a whole step, so a step is not broken off for reaching the fill limit.
        // Five labels of 12 rows on a scale of 200 fill 60 * 100 / 200 = 30 percent. The zero test
        // guards the division.
        if (scaleHeight == 0 || placedHeight * 100 / scaleHeight > kPriceGridFillPercent) return;
    }
}

bool HasTickGrid(int stockIndex, PackedStockCode code)
{
    // The reference index needs no table entry, so it is answered before the table is looked at.
    if (code == kReferenceIndexCode) return true;
    if (!g_stockTable || stockIndex < 0 || stockIndex >= g_stockTable->count) return false;
    return g_stockTable->records[stockIndex].info.tradingUnit > 0;
}

void ComputeTickGridMarks(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane,
                          const TextMeasurer& measurer, ScaleMarkSink sink)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    const bool referenceIndex = slot.code == kReferenceIndexCode;
    const bool knownStock = g_stockTable && stockIndex >= 0 && stockIndex < g_stockTable->count;
    const int market = knownStock ? g_stockTable->records[stockIndex].info.market : 0;
    const int32_t textHeight = ChartLineHeight(measurer, kChartFixedFont);
    const int32_t minValue = geometry->minValue, maxValue = geometry->maxValue;
    int64_t value;
    if (referenceIndex) {
        // For a positive minimum this rounds down, 12345 to 12340, so the first mark may lie just
        // below the range.
        value = minValue / kReferenceIndexTick * kReferenceIndexTick;
    } else {
        const int64_t tick = GetTickSize(stockIndex, minValue, market);
        // Rounds up to a multiple of the tick: a minimum of 1003 with tick 5 gives 1007 and then
        // 1005, while 1005 gives 1009 and stays at 1005.
        const int64_t raised = static_cast<int64_t>(minValue) - 1 + tick;
        value = raised - raised % tick;
    }
    bool lined = false, labelled = false;
    int32_t lastLineY = 0, lastLabelTop = 0;
    // The tick is asked for again at each value, so the spacing follows a tick size that changes
    // with the price.
    for (; value <= maxValue;
         value += referenceIndex ? kReferenceIndexTick : GetTickSize(stockIndex, static_cast<int32_t>(value), market)) {
        const int32_t y = PriceToY(slot, ctx, pane, static_cast<double>(value));
        ScaleMark mark = EmptyMark(y);
        // Neighbouring ticks can fall on one row when the range is wide; the line is then set only
        // once.
        if (!lined || y != lastLineY) SetLine(&mark, geometry->plotRect.left, geometry->plotRect.right - 2);
        const ChartRect rect = LabelRect(geometry->scaleRect, y, textHeight, 1);
        // A label is taken only when it lies wholly above the last one taken. Unlike in
        // TouchesAny, a shared edge is allowed here.
        if (!labelled || rect.bottom <= lastLabelTop) {
            SetThousandsLabel(&mark, rect, static_cast<int32_t>(value));
            labelled = true;
            lastLabelTop = rect.top;
        }
        if (!mark.hasLine && !mark.hasLabel) continue;
        lined = true;
        lastLineY = y;
        sink.add(mark, sink.context);
    }
}

void ComputePaneScaleMarks(const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount, int divisor,
                           int32_t textSize, const TextMeasurer& measurer, ScaleMarkSink sink)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry || labelCount < 2) return;
    const EvenSpacing spacing = SpacingOf(*geometry, labelCount);
    const int32_t textHeight = ChartLineHeight(measurer, kChartFixedFont);
    const int32_t titleHeight = textSize * 16 / 12;
    // Thinning is limited to odd counts because then the first and last labels both have even
    // numbers and stay. With 5 labels, a height of 50 and text size 9, 50 / 5 = 10 is less than
    // 12, so labels 0, 2 and 4 remain.
    const bool evenOnly = labelCount % 2 == 1 && spacing.height / labelCount < titleHeight;
    PlacedLabels labels = {geometry->scaleRect};
    double value = geometry->minValue;
    for (int k = 0; k < labelCount; ++k, value += spacing.valueStep) {
        ScaleMark mark = EmptyMark(spacing.RowOf(k));
        // The first and last marks lie on the plot's edges and get no grid line.
        if (k >= 1 && k <= labelCount - 2) SetLine(&mark, geometry->plotRect.left - 3, geometry->plotRect.right - 2);
        // The even test comes first so that a skipped label reserves no rows.
        if ((!evenOnly || k % 2 == 0) && labels.Take(LabelRect(geometry->scaleRect, mark.y, textHeight, 2))) {
            mark.hasLabel = true;
            mark.labelRect = labels.rects[labels.count - 1];
            FormatScaleValue(value, divisor, mark.label);
        }
        sink.add(mark, sink.context);
    }
}

ScaleMark ComputeLevelLineMark(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t value, int divisor,
                               const TextMeasurer& measurer)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return EmptyMark(0);
    // Distance above the plot's bottom: value 70 with minimum 0 and 0.5 per pixel is 140 rows up.
    // Without a usable scale the line falls on the bottom edge.
    const double rows =
        geometry->valuePerPixel > 0 ? (static_cast<double>(value) - geometry->minValue) / geometry->valuePerPixel : 0;
    ScaleMark mark = EmptyMark(TruncateToInt32(geometry->plotRect.bottom - rows));
    SetLine(&mark, geometry->plotRect.left - 3, geometry->plotRect.right - 2);
    mark.hasLabel = true;
    mark.labelRect = LabelRect(geometry->scaleRect, mark.y, ChartLineHeight(measurer, kChartFixedFont), 2);
    FormatScaleValue(value, divisor, mark.label);
    return mark;
}

void ComputeIndicatorScaleMarks(const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount,
                                const int32_t* levels, int levelCount, int divisor, int32_t textSize,
                                const TextMeasurer& measurer, ScaleMarkSink sink)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    // Lives on this stack frame and is reached through the sink's context, so it serves only calls
    // made before this method returns.
    ApartLabels apart = {PlacedLabels{geometry->scaleRect}, sink};
    if (labelCount > 0)
        ComputePaneScaleMarks(slot, ctx, pane, labelCount, divisor, textSize, measurer, ScaleMarkSink{AddApart, &apart});
    // The level lines come after the even scale, so where labels meet it is the level's that gives
    // way. Among the levels, earlier entries win.
    for (int k = 0; k < levelCount; ++k) AddApart(ComputeLevelLineMark(slot, ctx, pane, levels[k], divisor, measurer), &apart);
}

void ComputeVolumeScaleMarks(const ChartSlot& slot, const ChartView& ctx, int pane, const TextMeasurer& measurer,
                             ScaleMarkSink sink)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    const int32_t textHeight = ChartLineHeight(measurer, kChartFixedFont);
    const int32_t tenth = RectHeight(geometry->plotRect) / 10;
    constexpr int kMostLabels = 11;
    // With text 12 high the limits are 24, 8 and 4: plot heights of 300, 100, 50 and 40 give 11,
    // 5, 3 and 2 labels.
    const int labelCount = tenth > 2 * textHeight       ? kMostLabels
                           : tenth > 2 * textHeight / 3 ? 5
                           : tenth > textHeight / 3     ? 3
                                                        : 2;
    const EvenSpacing spacing = SpacingOf(*geometry, labelCount);
    const ThousandsUnitWords words = {kTextThousands, kTextMillions, kTextHundredMillions};
    const int labelWidth = RectWidth(geometry->scaleRect) - kVolumeLabelInset;
    PlacedLabels labels = {geometry->scaleRect};
    // The labels read shares whatever unit the series keeps its volumes in,
    // all in the one shortening their widest value needs.
    const int64_t unit = PaneSharesPerVolume(slot, ctx);
    int64_t shares[kMostLabels];
    double value = geometry->minValue;
    // The value is cut to a whole number before the multiplication, which then runs in 64 bits.
    for (int k = 0; k < labelCount; ++k, value += spacing.valueStep) shares[k] = int64_t{TruncateToInt32(value)} * unit;
    int step = 0;
    for (int k = 0; k < labelCount; ++k)
        step = std::max(step, ThousandsStepToFit(shares[k], labelWidth, words, MeasureFixedWidth,
                                                 const_cast<TextMeasurer*>(&measurer)));
    // A label that would read as the one below it in that unit is left out
    // (its grid line stays); 0 reads the same in every unit.
    const int64_t divisor = ThousandsStepDivisor(step);
    int64_t below = -1;
    for (int k = 0; k < labelCount; ++k) {
        ScaleMark mark = EmptyMark(spacing.RowOf(k));
        if (k >= 1 && k <= labelCount - 2) SetLine(&mark, geometry->plotRect.left - 3, geometry->plotRect.right - 2);
        // With a divisor of 1000, both 1400 and 1900 shares come out as 1, so the upper one gets
        // no label.
        const int64_t shown = shares[k] / divisor;
        // Repeated text is ruled out before Take, so it doesn't occupy rows that a later label
        // could use.
        if ((k > 0 && shown == below) || !labels.Take(LabelRect(geometry->scaleRect, mark.y, textHeight, 2))) {
            sink.add(mark, sink.context);
            continue;
        }
        // Updated only when a label is placed, so the comparison is with the last label shown and
        // not simply with the previous mark.
        below = shown;
        mark.hasLabel = true;
        mark.labelRect = labels.rects[labels.count - 1];
        FormatThousandsInStep(shares[k], shares[k] == 0 ? 0 : step, mark.label, sizeof mark.label, words);
        sink.add(mark, sink.context);
    }
}

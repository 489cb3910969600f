/*
 * Walks the visible bars from the newest to the oldest and compares each bar's date with that of
 * the bar before it, to find where a period begins. ComputeDateAxis hands each separator to the
 * sink during that walk and keeps the major ones, rightmost first, in a fixed array. PlaceLabels
 * then works from that array alone, so labels are placed after the last separator has been
 * reported. Nothing is drawn here: the results are pixel positions and label texts.
 */
#include "chart/DateAxis.h"

#include "analysis/ChartContext.h"
#include "chart/PanePlot.h"
#include "chart/PriceScale.h"
#include "stockdb/MarketCalendar.h"

#include <algorithm>
#include <cstdio>

namespace {

struct LabelledSeparator {
    int32_t bar;
    int32_t x;
};

bool StartsMajorPeriod(int period, PackedDate date, PackedDate previous)
{
    if (period == kPeriodDaily) return DateMonth(date) != DateMonth(previous);
    return DateYear(date) != DateYear(previous);
}

// Called for bars that start no major period.
bool StartsMinorPeriod(int period, bool weekSeparators, PackedDate date, PackedDate previous)
{
    // A weekday that does not rise from one bar to the next means a new week: Monday after Friday,
    // or Tuesday after Thursday when holidays fall between. Equal weekdays count too, as those
    // bars are at least a week apart.
    if (period == kPeriodDaily) return weekSeparators && GetWeekday(date) <= GetWeekday(previous);
    if (period == kPeriodWeekly) return DateMonth(date) != DateMonth(previous);
    return false;
}

// Places the labels of one chart's axis.
struct LabelPlacer {
    const ChartSlot& slot;
    const PriceSeries& series;
    const DateAxisWords& words;
    const TextMeasurer& measurer;
    ChartRect axis;
    int32_t textHeight;
    DateLabels* labels;

    void Text(int32_t bar, char out[kDateLabelBytes]) const
    {
        const PackedDate date = series.bars[bar].date;
        if (SlotPeriod(slot) == kPeriodDaily) {
            snprintf(out, kDateLabelBytes, "%d/%d", DateYear(date), DateMonth(date));
        } else {
            // A null year word leaves the bare number.
            snprintf(out, kDateLabelBytes, "%d%s", DateYear(date), words.year ? words.year : "");
        }
    }

    // The label of a bar with its left edge where place() puts it for the
    // label's width.
    template <typename Place>
    void Add(int32_t bar, Place place)
    {
        // Labels beyond the capacity are dropped without notice, so the order of the Add calls
        // decides which ones stay.
        if (labels->count >= kMaxDateLabels) return;
        DateLabel& label = labels->labels[labels->count++];
        // The text comes first because place() needs its measured width.
        Text(bar, label.text);
        const int32_t width = MeasureChartText(measurer, kChartFixedFont, label.text).width;
        const int32_t left = place(width);
        label.rect = ChartRect{left, axis.top, left + width, axis.top + textHeight};
    }

    // Centred between two columns, or against the given side when wider.
    void AddCentred(int32_t bar, int32_t from, int32_t to, bool alignRightWhenWide)
    {
        // Between 100 and 200 a label 40 wide starts at 130. One 120 wide starts at 100, or at 80
        // when aligned right, so it spills over one side only.
        Add(bar, [&](int32_t width) {
            if (width <= to - from) return (from + to - width) / 2;
            return alignRightWhenWide ? to - width : from;
        });
    }
};

void PlaceLabels(LabelPlacer& placer, const LabelledSeparator* separators, int n, int32_t first, int32_t last,
                 int32_t count)
{
    const ChartRect& axis = placer.axis;
    if (n == 0) {
        // Without a separator the whole view lies in one period, and the date of its first bar
        // names it. A view of a single bar gets no label.
        if (last > first && first < count) {
            placer.Add(first, [&](int32_t width) { return (axis.left + axis.right - width) / 2; });
        }
        return;
    }
    const LabelledSeparator& right = separators[0];
    if (n == 1) {
        if (right.bar < last) placer.AddCentred(right.bar, right.x + 1, axis.right - 1, false);
        // The bar just before the separator is the last of the older period, so its date names
        // that period.
        if (right.bar > first && right.bar >= 2) placer.AddCentred(right.bar - 1, axis.left + 1, right.x - 1, true);
        return;
    }
    for (int k = 1; k < n; ++k) {
        // Separators run from right to left, so period k reaches from its own x to that of entry k
        // - 1. A label wider than the period spreads equally over both sides.
        const int32_t from = separators[k].x, to = separators[k - 1].x;
        placer.Add(separators[k].bar, [&](int32_t width) { return (to + from - width) / 2; });
    }
    if (right.bar < last && right.bar < count - 1) {
        // The newest period is taken to be as wide as the one before it: with separators at 200
        // and 300 its label is centred up to 400, or up to the axis edge if that comes first. The
        // label thus stays near its bars when much blank space follows.
        const int32_t end = std::min(2 * right.x - separators[1].x, axis.right - 1);
        placer.AddCentred(right.bar, right.x + 1, end, false);
    }
    // The period before the leftmost separator is labelled when the part of
    // it in view is at least 70 % as long as the period after it.
    const LabelledSeparator& leftmost = separators[n - 1];
    const int32_t leading = leftmost.bar - first, following = separators[n - 2].bar - leftmost.bar;
    const int32_t before = leftmost.bar - 1;
    // With 20 bars following, 14 leading bars are enough and 13 are not. The division truncates
    // toward zero, so 21 following bars also ask for just 14.
    if (-following * 7 / 10 + leading >= 0 && before < last && before < count - 1) {
        placer.AddCentred(before, axis.left, leftmost.x - 1, true);
    }
}

}  // namespace

int32_t SeparatorX(const ChartLayout& layout, int32_t last, int32_t bar)
{
    // Counted in 64 bits before the multiplication. The last bar is one cell from the edge: with
    // the column's right at 500 and a pitch of 8, it gives 490 and the bar before it 482.
    const int64_t cells = static_cast<int64_t>(last) - bar + 1;
    return NearPixel(layout.plotColumnRect.right - 2 - cells * layout.barPitch);
}

bool DateAxisSkipsTopTicks(const ChartSlot& slot)
{
    const int kind = slot.paneKinds[0];
    return SlotPeriod(slot) == kPeriodDaily && (kind == kPaneCandles || kind == kPaneIchimoku);
}

void ComputeDateAxis(const ChartSlot& slot, const ChartView& ctx, int32_t first, int32_t last, bool weekSeparators,
                     const DateAxisWords& words, const TextMeasurer& measurer, DateSeparatorSink sink,
                     DateLabels* labels)
{
    // Cleared before the early return, so a chart without a series leaves a valid empty list.
    labels->count = 0;
    const PriceSeries* series = DisplayedSeries(slot, ctx);
    const int32_t count = DisplayedBarCount(slot, ctx);
    if (!series) return;
    const int period = SlotPeriod(slot);
    LabelledSeparator separators[kMaxLabelledSeparators];
    int n = 0;
    // The lower limit of 1 keeps bar - 1 inside the data.
    const BarWalk walk = WalkBars(first, last, count, 1);
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        const PackedDate date = series->bars[bar].date, previous = series->bars[bar - 1].date;
        DateSeparator separator = {SeparatorX(ctx.layout, last, bar), bar, kMajorDateSeparator};
        if (StartsMajorPeriod(period, date, previous)) {
            // When the array is full, further major separators still reach the sink but take no
            // part in the labels. As the walk starts at the right, the newest ones are kept.
            if (n < kMaxLabelledSeparators) separators[n++] = LabelledSeparator{bar, separator.x};
        } else if (StartsMinorPeriod(period, weekSeparators, date, previous)) {
            separator.kind = kMinorDateSeparator;
        } else {
            continue;
        }
        sink.add(separator, sink.context);
    }
    LabelPlacer placer = {slot, *series, words, measurer, ctx.layout.dateAxisRect,
                          ChartLineHeight(measurer, kChartFixedFont), labels};
    PlaceLabels(placer, separators, n, first, last, count);
}

/*
 * Keeps neighbouring charts in step: it sets scroll positions, shows stocks, passes both on over
 * the links, and mirrors the cursor bar to the other charts by date. A link is a flag in the upper
 * chart of a pair, and changes travel outward from the chart where they happened over the flags
 * that are set. SetChartScrollPos moves a single chart; AlignChartScroll does the walking for
 * ScrollChart and the others. The cursor is held in g_frame, and SetCursorBar erases the old
 * marks, queues the mirrored boxes and draws anew, in that order.
 */
#include "app/ChartLinks.h"

#include "app/ChartScroll.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameLayout.h"
#include "app/FrameView.h"
#include "app/MouseDrag.h"
#include "chart/PriceScale.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>

namespace {

// The flag joins a chart to the one below, so the last chart's flag has no effect whatever it
// holds. A slot of -1 is not caught here; callers rule it out before they ask about slot - 1.
bool ScrollLinkedBelow(int slot) { return slot + 1 < CurrentChartCount() && CurrentSlot(slot).scrollLinkNext; }
bool StockLinkedBelow(int slot) { return slot + 1 < CurrentChartCount() && CurrentSlot(slot).stockLinkNext; }

bool HasSeries(int slot) { return IsShownSlot(slot) && HasChartContextBuffers(SlotView(slot)); }

// The first bar dated on or after the date, -1 when every bar is older.
int32_t FirstBarOnOrAfter(const PriceSeries& series, PackedDate date)
{
    // The binary search needs dates in ascending order; the clamped count keeps it inside the bars
    // array.
    const DailyBar* end = series.bars + std::clamp(series.count, 0, kMaxDailyBars);
    const DailyBar* found =
        std::lower_bound(series.bars, end, date, [](const DailyBar& bar, PackedDate d) { return bar.date < d; });
    return found == end ? -1 : static_cast<int32_t>(found - series.bars);
}

// One step of an alignment: false when the walk stops here.
bool AlignOnce(int target, int source)
{
    const ChartSlot& from = CurrentSlot(source);
    const PriceSeries* sourceSeries = DisplayedSeries(from, *SlotView(source));
    const PriceSeries* targetSeries = DisplayedSeries(CurrentSlot(target), *SlotView(target));
    if (!sourceSeries || !targetSeries) return false;
    // A source of 100 bars at position 102 gives bar 99 and an excess of 3. If the target first
    // reaches that bar's date at its bar 79, it is sent to 82, equally far beyond.
    int32_t position = from.scrollPos, excess = 0;
    const int32_t count = std::clamp(sourceSeries->count, 0, kMaxDailyBars);
    if (position >= count) {
        excess = position - count + 1;
        position = count - 1;
    }
    // An empty source series or a position of -1 offers no date to align by.
    if (position < 0) return false;
    const int32_t bar = FirstBarOnOrAfter(*targetSeries, sourceSeries->bars[position].date);
    if (bar < 0) return false;
    // The result is true even if the target stood there already, so the walk still reaches the
    // charts behind it.
    SetChartScrollPos(target, bar + excess, 1);
    return true;
}

}  // namespace

// --- Scrolling ----------------------------------------------------------------

void SetChartScrollPos(int slot, int32_t pos, int redraw)
{
    if (!HasSeries(slot)) return;
    ChartSlotView& view = g_frame.slots[slot];
    ChartSlot& chart = CurrentSlot(slot);
    // With a scroll bar set, the request is clamped and compared with the bar's own position, and
    // if they agree nothing changes, chart.scrollPos included. Without one, the position is taken
    // unclamped.
    if (view.scrollSet) {
        const int32_t clamped = ClampScrollPosition(view.scroll, pos);
        if (clamped == view.scroll.pos) return;
        view.scroll.pos = clamped;
        FrameDisplaySetScrollBar(slot, view.scroll);
        pos = clamped;
    } else if (pos == chart.scrollPos) {
        return;
    }
    chart.scrollPos = pos;
    if (!redraw) return;
    RedrawChart(slot);
    FrameDisplayRefreshCrosshair();
}

void ScrollChart(int slot, int code, int32_t trackPos)
{
    if (!HasSeries(slot) || !g_frame.slots[slot].scrollSet) return;
    ChartSlotView& view = g_frame.slots[slot];
    const int32_t pos = ClampScrollPosition(view.scroll, NextScrollPosition(code, view.scroll, trackPos));
    if (pos == view.scroll.pos) return;
    view.scroll.pos = pos;
    FrameDisplaySetScrollBar(slot, view.scroll);
    // The cursor marks belong to the old view, so they go before the chart's position changes and
    // it is redrawn.
    SetCursorBar(-1, -1, -1, 0, 0, 0, true);
    CurrentSlot(slot).scrollPos = pos;
    RedrawChart(slot);
    // Two walks are needed, one down and one up, because AlignChartScroll keeps to the direction
    // it starts in.
    if (ScrollLinkedBelow(slot)) AlignChartScroll(slot + 1, slot);
    if (slot > 0 && ScrollLinkedBelow(slot - 1)) AlignChartScroll(slot - 1, slot);
    FrameDisplayRefreshCrosshair();
}

void AlignChartScroll(int target, int source)
{
    // Each chart just aligned becomes the source for the next: from 0 to 1, then from 1 to 2 if
    // those are linked. The link between the first source and target is not checked here, so
    // callers decide that.
    while (HasSeries(target) && HasSeries(source) && AlignOnce(target, source)) {
        if (target < source) {
            // The test for 0 must come first, or the link lookup would ask for slot -1.
            if (target == 0 || !ScrollLinkedBelow(target - 1)) return;
            source = target--;
        } else {
            if (!ScrollLinkedBelow(target)) return;
            source = target++;
        }
    }
}

// --- Stocks and links -----------------------------------------------------------

bool ShowStockInChartSlot(int slot, PackedStockCode code)
{
    if (!IsShownSlot(slot)) return false;
    if (FindStockIndex(code) < 0) {
        BeepRefusal();
        return false;
    }
    CurrentSlot(slot).code = code;
    LoadChartSlot(slot, 1);
    UpdateChartScrollBar(slot);
    if (g_frame.cursorMarksShown) FrameDisplayEraseCursorMarks();
    // A linked neighbour sets the position, the chart above before the one below; an unlinked
    // chart goes to the end of its scroll range. From above, the walk also carries on to charts
    // linked further down.
    if (slot > 0 && ScrollLinkedBelow(slot - 1)) {
        AlignChartScroll(slot, slot - 1);
    } else if (ScrollLinkedBelow(slot)) {
        AlignChartScroll(slot, slot + 1);
    } else {
        // No redraw is asked for, as the chart is drawn just below in any case.
        SetChartScrollPos(slot, GetChartScrollRange(slot), 0);
    }
    RedrawChart(slot);
    SetDetailListBar(slot, -1, -1);
    FrameDisplayRefreshCrosshair();
    return true;
}

bool SetChartStock(int slot, PackedStockCode code)
{
    if (!ShowStockInChartSlot(slot, code)) return false;
    // Both walks stop at the first missing link. With charts 0 and 1 linked but not 1 and 2, a
    // stock set in chart 1 reaches 0 and leaves 2 alone.
    for (int above = slot - 1; above >= 0 && StockLinkedBelow(above); --above) ShowStockInChartSlot(above, code);
    for (int below = slot + 1; below < CurrentChartCount() && StockLinkedBelow(below - 1); ++below)
        ShowStockInChartSlot(below, code);
    return true;
}

namespace {

// The follower takes the leader's group and stock; a new stock is loaded,
// so that the chart never shows one stock's prices under another's name.
void TakeLinkedStock(int follower, int leader)
{
    ChartSlot& to = CurrentSlot(follower);
    const ChartSlot& from = CurrentSlot(leader);
    // Compared before the code is copied, since afterwards the two would always be equal.
    const bool newStock = to.code != from.code;
    to.group = from.group;
    to.code = from.code;
    FrameDisplayRefillGroupControls(follower);
    if (newStock) {
        LoadChartSlot(follower, 1);
        UpdateChartScrollBar(follower);
    }
}

}  // namespace

void SyncLinkedCharts(int slot)
{
    const int count = CurrentChartCount();
    // Walks away from slot so that each chart copies from one already brought up to date: for slot
    // 1 of 3, chart 2 takes from 1 here and chart 0 takes from 1 below. An unlinked pair is
    // skipped and does not end the walk.
    for (int t = std::max(slot, 0); t + 1 < count; ++t)
        if (StockLinkedBelow(t)) TakeLinkedStock(t + 1, t);
    for (int t = std::min(slot, count) - 1; t >= 0; --t)
        if (StockLinkedBelow(t)) TakeLinkedStock(t, t + 1);
}

void PropagateStockFixed(int slot)
{
    const int count = CurrentChartCount();
    for (int t = std::max(slot, 0); t + 1 < count; ++t)
        if (StockLinkedBelow(t)) CurrentSlot(t + 1).stockFixed = CurrentSlot(t).stockFixed;
    for (int t = std::min(slot, count) - 1; t >= 0; --t)
        if (StockLinkedBelow(t)) CurrentSlot(t).stockFixed = CurrentSlot(t + 1).stockFixed;
}

namespace {

// The half of the link button between charts upper and upper + 1 that
// holds the point: the chart it belongs to, or -1.
int PressedHalf(int upper, LinkCap bottomCap, LinkCap topCap, int32_t x, int32_t y)
{
    const ChartSlotView* views = g_frame.slots;
    if (IsPointInRect(views[upper].linkCapRects[bottomCap], x, y)) return upper;
    if (IsPointInRect(views[upper + 1].linkCapRects[topCap], x, y)) return upper + 1;
    return -1;
}

void FlipScrollLink(int upper, int pressed)
{
    ChartSlot& chart = CurrentSlot(upper);
    chart.scrollLinkNext = chart.scrollLinkNext ? 0 : 1;
    // The pressed chart keeps its place and the other one moves to it. Taking a link away moves
    // neither.
    if (chart.scrollLinkNext) AlignChartScroll(pressed == upper ? upper + 1 : upper, pressed);
    FrameDisplayInvalidateAll();
}

void FlipStockLink(int upper, int pressed)
{
    ChartSlot& chart = CurrentSlot(upper);
    chart.stockLinkNext = chart.stockLinkNext ? 0 : 1;
    // The pressed half decides whose stock and group win. If the link was just removed, this pair
    // is skipped.
    SyncLinkedCharts(pressed);
    // Starts at the upper chart whichever half was pressed, so its fixed flag is the one handed
    // down.
    PropagateStockFixed(upper);
    LayoutFrame();
    FrameDisplayInvalidateAll();
}

}  // namespace

bool PressLinkButton(int32_t x, int32_t y)
{
    for (int upper = 0; upper + 1 < CurrentChartCount(); ++upper) {
        int pressed = PressedHalf(upper, kScrollCapBottom, kScrollCapTop, x, y);
        if (pressed >= 0) {
            FlipScrollLink(upper, pressed);
            return true;
        }
        pressed = PressedHalf(upper, kStockCapBottom, kStockCapTop, x, y);
        if (pressed >= 0) {
            FlipStockLink(upper, pressed);
            return true;
        }
    }
    return false;
}

bool PressFixButton(int32_t x, int32_t y)
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        if (!IsPointInRect(g_frame.slots[slot].fixButtonRect, x, y)) continue;
        ChartSlot& chart = CurrentSlot(slot);
        chart.stockFixed = chart.stockFixed ? 0 : 1;
        PropagateStockFixed(slot);
        g_frame.selectedSlot = slot;
        g_frame.selectedPane = -1;
        g_frame.cursorBar = -1;
        FrameDisplayInvalidateAll();
        return true;
    }
    return false;
}

// --- Cursor bar -------------------------------------------------------------------

namespace {

// The bars of the other charts that fall in (the bar before, the bar] by
// date, queued for the cursor marks: the charts above first, then below.
void MirrorCursorBar(int slot, int bar)
{
    // Cleared before any return, so that a cursor taken off the charts leaves no boxes queued.
    ClearMirroredBoxes();
    if (!HasSeries(slot) || bar < 0) return;
    const PriceSeries* series = DisplayedSeries(CurrentSlot(slot), *SlotView(slot));
    const int32_t count = series ? std::clamp(series->count, 0, kMaxDailyBars) : 0;
    if (bar >= count) return;
    const PackedDate upTo = series->bars[bar].date;
    // The bar stands for the days since the one before it: on bars dated the 5th and the 12th, the
    // cursor at the second covers the 6th to the 12th of a daily chart. The first bar has none
    // before it and covers its own date only.
    const PackedDate after = bar > 0 ? series->bars[bar - 1].date : upTo - 1;
    int first = 0, last = 0;
    for (int other = slot - 1; other >= 0; --other)
        if (FindBarsInDateRange(other, after, upTo, &first, &last)) QueueMirroredBarBox(other, first, last);
    for (int other = slot + 1; other < CurrentChartCount(); ++other)
        if (FindBarsInDateRange(other, after, upTo, &first, &last)) QueueMirroredBarBox(other, first, last);
}

}  // namespace

void QueueMirroredBarBox(int slot, int fromBar, int toBar)
{
    if (!HasSeries(slot)) return;
    SetDetailListBar(slot, -1, toBar);
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView& ctx = *SlotView(slot);
    const int32_t scrollPos = LastShownBar(chart, ctx);
    const int paneCount = LayoutPaneCount(chart);
    // The boxes of the first and last bar together span the bars between them; the intersection
    // cuts off what lies outside the plot column.
    const ChartRect box = UnionRect(BarBoxRect(ctx.layout, paneCount, scrollPos, fromBar),
                                    BarBoxRect(ctx.layout, paneCount, scrollPos, toBar));
    PushMirroredBox(&g_mirroredBoxes, IntersectRects(box, DeflatedPlotColumn(ctx.layout)));
}

void SetCursorBar(int slot, int pane, int bar, int x, int y, int value, bool refresh)
{
    FrameState& frame = g_frame;
    // x is left out of the comparison, so a sideways move within one bar redraws nothing.
    if (slot == frame.cursorSlot && pane == frame.cursorPane && bar == frame.cursorBar && y == frame.cursorY &&
        value == frame.cursorValue)
        return;
    // Erased while g_frame still describes the old cursor, before the fields are overwritten.
    if (frame.cursorMarksShown) {
        FrameDisplayEraseCursorMarks();
        frame.cursorMarksShown = 0;
    }
    frame.cursorX = x;
    frame.cursorY = y;
    frame.cursorValue = value;
    frame.cursorSlot = slot;
    frame.cursorPane = pane;
    frame.cursorBar = bar;
    if (slot >= 0) SetDetailListBar(slot, pane, bar);
    // Has to run before the marks are drawn, because it replaces the queued boxes of the other
    // charts.
    MirrorCursorBar(slot, bar);
    if (bar >= 0 && !frame.dragMode) FrameDisplayDrawCursorMarks();
    if (!refresh) return;
    RefreshCursorHighlight();
    FrameDisplayRefreshValueWindow();
}

void RefreshCursorHighlight()
{
    if (g_settings.detailListShown) FrameDisplayInvalidate(g_frame.detailListArea);
    // The pointer off every chart: the panel shows each chart's last bar.
    if (g_frame.hoverBar >= 0) return;
    for (int slot = 0; slot < CurrentChartCount(); ++slot) SetDetailListBar(slot, 0, -1);
}

void SetDetailListBar(int slot, int pane, int bar)
{
    if (!HasSeries(slot)) return;
    ChartView* ctx = SlotView(slot);
    // A negative bar means the last displayed one; for an empty series it remains -1.
    if (bar < 0) bar = DisplayedBarCount(CurrentSlot(slot), *ctx) - 1;
    if (ctx->valuePanelBar == bar) return;
    ctx->valuePanelBar = bar;
    if (g_settings.detailListShown) FrameDisplayInvalidate(g_frame.detailListArea);
    (void)pane;
}

int FindBarsInDateRange(int slot, PackedDate after, PackedDate upTo, int* first, int* last)
{
    if (!HasSeries(slot)) return 0;
    const PriceSeries* series = DisplayedSeries(CurrentSlot(slot), *SlotView(slot));
    if (!series) return 0;
    const int32_t count = std::clamp(series->count, 0, kMaxDailyBars);
    // Only the lower end of the range is tested for this bar. A daily cursor on the 9th thus finds
    // a weekly bar dated the 12th, and first and last are then the same.
    const int32_t from = FirstBarOnOrAfter(*series, after + 1);
    // Index 0 counts as no match, like -1; it is also what a range that ends before the series
    // begins would give. The outputs are then left unwritten.
    if (from <= 0) return 0;
    int32_t to = from;
    while (to + 1 < count && series->bars[to + 1].date <= upTo) ++to;
    *first = from;
    *last = to;
    return 1;
}

/*
 * Carries out the main window's commands on charts and panes by editing the current screen pattern
 * and then bringing the display into line with it. Most of them act on g_frame.selectedSlot and
 * g_frame.selectedPane, which SelectedChart and SelectedPaneIndex check against the present
 * counts; SetChartPeriod is given its slot instead. A command edits the pattern first, then
 * corrects the selection, and only then lays out or redraws. Adding, deleting or moving charts and
 * panes needs a new layout, while a change of width, period or option bit redraws just the one
 * chart.
 */
#include "app/ChartCommands.h"

#include "app/ChartCommandsTexts.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameState.h"
#include "app/FrameView.h"
#include "chart/ChartLayout.h"
#include "platform/Ui.h"

#include <algorithm>

namespace {

ChartSlot* SelectedChart()
{
    return IsShownSlot(g_frame.selectedSlot) ? &CurrentSlot(g_frame.selectedSlot) : nullptr;
}

// The selected pane of the selected chart, -1 when there is none.
int SelectedPaneIndex()
{
    const ChartSlot* chart = SelectedChart();
    if (!chart) return -1;
    const int pane = g_frame.selectedPane;
    return pane >= 0 && pane < ChartPaneCount(*chart) ? pane : -1;
}

// The pane removed with the ones below moving up; the pane above becomes
// selected (-1 after the top one). A chart may be left with no pane.
void RemovePane(ChartSlot* chart, int pane)
{
    // The pane must lie in 0..count - 1: with no panes, the clearing below would write at index
    // -1. Only the pattern and the selection change here, so callers lay out the frame afterwards.
    const int count = ChartPaneCount(*chart);
    for (int at = pane; at + 1 < count; ++at) {
        chart->paneKinds[at] = chart->paneKinds[at + 1];
        chart->paneOptions[at] = chart->paneOptions[at + 1];
    }
    chart->paneKinds[count - 1] = 0;
    chart->paneOptions[count - 1] = 0;
    chart->paneCount = count - 1;
    g_frame.selectedPane = pane - 1;
}

// The bar of the scroll position that the period change keeps in view,
// and how many places beyond the newest real bar the chart stood.
struct KeptPlace {
    int32_t bar;      // -1: the series is empty or no real bar is in view
    int32_t beyond;
};
KeptPlace PlaceToKeep(int slot, const PriceSeries& series)
{
    const int32_t n = series.count;
    KeptPlace place = {CurrentSlot(slot).scrollPos, 0};
    // A series of 100 bars at position 102 stands 3 places beyond bar 99. If 5 of the 100 are
    // forecast candles, the kept bar becomes 94 and the distance 8; bar + beyond is 102 either
    // way.
    if (place.bar >= n) {
        place.beyond = place.bar - n + 1;
        place.bar = n - 1;
        if (g_forecast[slot].forecastMode != kForecastNone) {
            // Forecast candles stand at the end of the daily series only:
            // the new period counts them as places beyond its newest bar.
            place.beyond += g_forecast[slot].forecastCount;
            place.bar -= g_forecast[slot].forecastCount;
        }
    }
    // Position -1, an empty series and a series made up of forecast candles alone all end here.
    if (place.bar < 0 || place.bar >= n) place = {-1, 0};
    return place;
}

// Takes the cursor off every chart. The crosshair is refreshed separately because SetCursorBar
// returns early when the cursor was off already.
void RefreshCursorAndCrosshair()
{
    SetCursorBar(-1, -1, -1, 0, 0, 0, true);
    FrameDisplayRefreshCrosshair();
}

// Up from the top pane gives -1 and Down from the bottom one gives count, so CanMoveSelectedPane
// has to agree to the move first.
int MoveTarget(PaneMove move, int pane, int count)
{
    switch (move) {
    case PaneMove::ToTop: return 0;
    case PaneMove::Up: return pane - 1;
    case PaneMove::Down: return pane + 1;
    case PaneMove::ToBottom: return count - 1;
    }
    return pane;
}

void LayOutAndRepaint()
{
    LayoutFrame();
    FrameDisplayInvalidateAll();
}

}  // namespace

void ReloadChartLayout()
{
    LoadAllChartSlots();
    g_frame.selectedSlot = std::min(g_frame.selectedSlot, CurrentChartCount() - 1);
    LayOutAndRepaint();
    FrameDisplayPaintNow();
}

bool CanAddChart() { return CurrentScreenPattern().chartCount < kMaxChartsPerPattern; }

bool AddChart()
{
    if (!CanAddChart()) return false;
    ScreenPattern& pattern = CurrentScreenPattern();
    const int count = CurrentChartCount();
    const int source = IsShownSlot(g_frame.selectedSlot) ? g_frame.selectedSlot : count - 1;
    pattern.chartCount = count + 1;
    ChartSlot& added = pattern.slots[count];
    added = pattern.slots[source];
    // Copied link flags would come into force as soon as a further chart was added below this one.
    added.scrollLinkNext = 0;
    added.stockLinkNext = 0;
    FrameDisplayRefillGroupControls(count);
    ReloadChartLayout();
    return true;
}

bool CanDeleteSelectedChart() { return SelectedChart() && CurrentChartCount() >= 2; }

bool DeleteSelectedChart()
{
    if (!CanDeleteSelectedChart()) return false;
    ScreenPattern& pattern = CurrentScreenPattern();
    const int count = CurrentChartCount();
    const ChartSlot removed = pattern.slots[g_frame.selectedSlot];
    for (int slot = g_frame.selectedSlot; slot + 1 < count; ++slot) pattern.slots[slot] = pattern.slots[slot + 1];
    // With charts A, B and C, deleting A leaves B, C, A and a count of 2: the removed chart is
    // parked in the pattern's last place, beyond the new count.
    pattern.slots[kMaxChartsPerPattern - 1] = removed;
    pattern.chartCount = count - 1;
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = -1;
    g_frame.cursorBar = -1;
    LoadAllChartSlots();
    g_frame.selectedSlot = std::min(g_frame.selectedSlot, CurrentChartCount() - 1);
    LayOutAndRepaint();
    return true;
}

bool SetSelectedBarWidth(int32_t width)
{
    ChartSlot* chart = SelectedChart();
    if (!chart || width < kMinBarWidth || width > kMaxBarWidth || width == chart->barWidth) return false;
    const int slot = g_frame.selectedSlot;
    // The scroll bar clamps the highest position: a chart standing there
    // shows its newest bar.
    const ChartSlotView& view = g_frame.slots[slot];
    // Read before barWidth changes: only the old range tells whether the chart stood at its newest
    // bar.
    int32_t highestBefore = GetChartScrollRange(slot);
    if (view.scrollSet) highestBefore = ClampScrollPosition(view.scroll, highestBefore);
    const bool atNewest = chart->scrollPos < 0 || chart->scrollPos >= highestBefore;
    chart->barWidth = width;
    UpdateChartScrollBar(slot);
    // The range is asked for again under the new width, and the scroll bar is updated once more to
    // take over the new position.
    if (atNewest) {
        chart->scrollPos = GetChartScrollRange(slot);
        UpdateChartScrollBar(slot);
    }
    RedrawChart(slot);
    SetCursorBar(-1, -1, -1, 0, 0, 0, true);
    FrameDisplayRefreshCrosshair();
    return true;
}

bool StepSelectedBarWidth(int32_t delta)
{
    const ChartSlot* chart = SelectedChart();
    if (!chart) return false;
    // The steps stop at the ends rather than landing outside them.
    if (delta < 0 && chart->barWidth < kMinBarWidth + 2) return false;
    // With widths of 1 to 19, 17 may grow to 19, but 18 and 19 stay. The margin fits steps of 2; a
    // larger delta still meets the range check in SetSelectedBarWidth.
    if (delta > 0 && chart->barWidth > kMaxBarWidth - 2) return false;
    return SetSelectedBarWidth(chart->barWidth + delta);
}

bool CanMoveSelectedPane(PaneMove move)
{
    const int pane = SelectedPaneIndex();
    if (pane < 0) return false;
    const int count = ChartPaneCount(*SelectedChart());
    const bool upward = move == PaneMove::ToTop || move == PaneMove::Up;
    return upward ? pane > 0 : pane < count - 1;
}

bool MoveSelectedPane(PaneMove move)
{
    if (!CanMoveSelectedPane(move)) return false;
    ChartSlot& chart = *SelectedChart();
    const int pane = SelectedPaneIndex();
    const int target = MoveTarget(move, pane, ChartPaneCount(chart));
    // Moving pane 3 to the top turns A B C D into D A B C by swapping 3-2, 2-1 and 1-0, so the
    // other panes keep their order.
    const int step = target < pane ? -1 : 1;
    // The panes in between shift by one place toward the one left free.
    for (int at = pane; at != target; at += step) {
        std::swap(chart.paneKinds[at], chart.paneKinds[at + step]);
        std::swap(chart.paneOptions[at], chart.paneOptions[at + step]);
    }
    g_frame.selectedPane = target;
    LayOutAndRepaint();
    return true;
}

// The pane test has to come first: it fails without a selected chart, when the second test would
// dereference null.
bool CanDeletePane() { return SelectedPaneIndex() >= 0 && ChartPaneCount(*SelectedChart()) >= 2; }

bool DeletePane()
{
    if (!CanDeletePane()) return false;
    RemovePane(SelectedChart(), SelectedPaneIndex());
    LayOutAndRepaint();
    return true;
}

int FindIndicatorPane(int32_t kind)
{
    const ChartSlot* chart = SelectedChart();
    if (!chart) return -1;
    for (int pane = 0; pane < ChartPaneCount(*chart); ++pane)
        if (chart->paneKinds[pane] == kind) return pane;
    return -1;
}

bool FlipSelectedPaneOption(int32_t bit)
{
    const int pane = SelectedPaneIndex();
    // Shifting a 32-bit value by a negative count, or by 32 or more, is undefined.
    if (pane < 0 || bit < 0 || bit >= 32) return false;
    CurrentSlot(g_frame.selectedSlot).paneOptions[pane] ^= 1u << bit;
    RedrawChart(g_frame.selectedSlot);
    FrameDisplayPaintNow();
    return true;
}

// The stored count is not relied on: clamped, it can bound the loops over paneKinds and
// paneOptions.
int ChartPaneCount(const ChartSlot& chart) { return std::clamp(chart.paneCount, 0, kMaxPanesPerChart); }

bool SetChartPeriod(int slot, int32_t period)
{
    if (!IsShownSlot(slot) || period < 0 || period >= kChartPeriods || !SlotView(slot)) return false;
    ChartSlot& chart = CurrentSlot(slot);
    // The old period is used as an index too, so a bad value in the pattern is refused first.
    if (chart.period < 0 || chart.period >= kChartPeriods) return false;
    const PriceSeries* series = SlotView(slot)->periods[chart.period].adjusted;
    if (!series || series->count <= 0) return false;
    // Place and date are read while the chart still has its old period; in the new one the same
    // bar number means another date.
    const KeptPlace place = PlaceToKeep(slot, *series);
    const PackedDate date = place.bar >= 0 ? series->bars[place.bar].date : PackedDate{};
    chart.period = period;
    // Without a bar to keep (the forecast candles were all the chart
    // showed) the chart follows its newest bar.
    chart.scrollPos = -1;
    LoadChartSlot(slot, 1);
    UpdateChartScrollBar(slot);
    RedrawChart(slot);
    const PriceSeries* shown = SlotView(slot)->periods[period].adjusted;
    if (place.bar >= 0 && shown) {
        // The date carries the place over: a daily bar of the 10th leads to the weekly bar dated
        // the 12th if the one before it is dated the 5th. When every bar is older, the chart stays
        // at its newest bar, as already drawn above.
        for (int32_t bar = 0; bar < shown->count; ++bar) {
            if (shown->bars[bar].date < date) continue;
            SetChartScrollPos(slot, bar + place.beyond, 1);
            break;
        }
    }
    RefreshCursorAndCrosshair();
    return true;
}

int AddIndicatorPane(int32_t kind)
{
    ChartSlot* chart = SelectedChart();
    if (!chart || kind < 0 || kind >= kPaneKindCount) return 0;
    // Looked for before the limit is checked, so that an indicator can still be switched off in a
    // full chart.
    if (const int shown = FindIndicatorPane(kind); shown >= 0) {
        RemovePane(chart, shown);
        LayOutAndRepaint();
        return 0;
    }
    const int count = ChartPaneCount(*chart);
    if (count >= kMaxPanesPerChart) {
        ShowMessageText(GetMainWindowRef(), kTextTooManyPanes, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return 0;
    }
    // With pane 1 of 3 selected, the new pane takes place 2 and the old pane 2 moves to 3. Without
    // a selected pane, -1 + 1 gives the top place.
    const int at = std::clamp(SelectedPaneIndex() + 1, 0, count);
    // Runs from the bottom up because each copy overwrites the place below; downward, the pane at
    // the insertion point would be repeated to the end.
    for (int pane = count; pane > at; --pane) {
        chart->paneKinds[pane] = chart->paneKinds[pane - 1];
        chart->paneOptions[pane] = chart->paneOptions[pane - 1];
    }
    chart->paneKinds[at] = kind;
    chart->paneOptions[at] = 1;
    chart->paneCount = count + 1;
    g_frame.selectedPane = at;
    LayoutFrame();
    FrameDisplayInvalidateAll();
    FrameDisplayPaintNow();
    RefreshCursorAndCrosshair();
    return 1;
}

/*
 * Turns a client point into a cursor bar and a pointer shape. OnFrameMouseMove looks for what lies
 * under the point, from the time-back bar through splitters and margin handles to the pane plots,
 * and the first match decides. A plot goes to HoverPane, which sets the cursor bar through
 * TrackCursorBar and then picks the shape. While a drag mode is set, the search is skipped and
 * only the cursor bar is updated. The slot, pane and bar last found stay in g_frame, where later
 * calls read them.
 */
#include "app/FrameHover_win.h"

#include "app/FrameDragState_win.h"
#include "app/FramePointer_win.h"

#include "../../resources/ResourceIds.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/CursorMarks_win.h"
#include "app/FrameCommands_win.h"
#include "app/FrameDisplay.h"
#include "app/FrameLayout.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameValues.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/ForecastDrag.h"
#include "app/MemoCommands_win.h"
#include "app/MenuState_win.h"
#include "app/MouseDrag.h"
#include "app/MouseDragTexts.h"
#include "app/SmallDialogs_win.h"
#include "app/StartupState_win.h"
#include "app/TessaroCommands_win.h"
#include "app/TimeBackBar_win.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/PriceScale.h"
#include "chart/TextMeasure_win.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "chart/ValueWindow_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstring>

namespace {

HWND Frame() { return g_frameWindows.frame; }

// Picks the cursor bar under a point (Part of the chart links): outside a
// drag the bar in the pointed pane's plot, during one the bar in the pane
// where the drag runs.
void TrackCursorBar(int slot, int pane, int x, int y)
{
    // While an arrow key is held the pointer does not move the cursor bar.
    if (IsArrowKeyHeld()) return;
    const int32_t mode = g_frame.dragMode;
    // A forecast drag is named separately because IsBlockingDrag alone does not decide this
    // branch; it too follows the pane of the drag.
    if (!IsBlockingDrag(mode) && mode != kDragForecast) {
        ChartView* view = IsPaneOf(slot, pane) ? SlotView(slot) : nullptr;
        ChartRect valueWindow;
        const bool windowShown = WindowAreaInFrame(ValueWindowHandle(), true, &valueWindow);
        int32_t px = x, py = y, bar = -1, value = 0;
        // The visible value window's area goes into the test along with the point; px and py are
        // passed by address, and the bar is set with whatever they hold afterwards.
        if (view && BarAtPointInPlot(&CurrentSlot(slot), view, pane, &px, &py, &bar, &value,
                                     windowShown ? &valueWindow : nullptr)) {
            g_frame.hoverSlot = slot;
            g_frame.hoverPane = pane;
            g_frame.hoverBar = bar;
            SetCursorBar(slot, pane, bar, px, py, value, true);
        } else {
            ClearCursorBar();
        }
        return;
    }
    // The pointer may be over another pane by now, so the drag's own slot and pane replace the
    // arguments.
    slot = g_mouseDrag.dragSlot;
    pane = g_mouseDrag.dragPane;
    if (!IsPaneOf(slot, pane)) return;
    int32_t px = x, bar = -1, value = 0;
    // A miss during a drag keeps the last cursor bar, whereas a miss outside a drag clears it.
    if (!BarAtPoint(CurrentSlot(slot), *SlotView(slot), pane, &px, y, &bar, &value)) return;
    g_frame.hoverSlot = slot;
    g_frame.hoverPane = pane;
    g_frame.hoverBar = bar;
    SetCursorBar(slot, pane, bar, px, y, value, true);
}

// Step 6 of the hover: the cursor bar, then the pointer by what lies under it.
void HoverPane(int slot, int pane, int x, int y)
{
    TrackCursorBar(slot, pane, x, y);
    // The tests run by priority: new-line mode, forecast spot, memo, trend line. The first that
    // applies sets the pointer and returns.
    if (IsNewTrendLineMode()) {
        SetChartCursors(ChartProgramCursor(kChartCursorPen), nullptr);
        return;
    }
    if (IsForecastCandleSpot(nullptr)) {
        SetChartCursors(ChartProgramCursor(kChartCursorForecast), nullptr);
        return;
    }
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView& view = *SlotView(slot);
    int part = 0;
    // Memos come before trend lines, so where both lie under the point the memo decides the
    // pointer.
    if (HitTestMemo(g_memoTable, chart, view, pane, x, y, &part) >= 0) {
        const int normal = part == kMemoPartBox ? kChartCursorEndPoint : IDC_CURSOR_HAND_OPEN;
        SetChartCursors(ChartProgramCursor(normal), ChartProgramCursor(kChartCursorCopy));
        return;
    }
    int32_t line = -1;
    const int hit = g_trendLines ? HitTestTrendLine(*g_trendLines, chart, view, pane, x, y, false, &line) : 0;
    // The index must be proved live before it is used on the records; it stays -1 when there is no
    // line table.
    if (hit == kTrendLineMissed || !IsLiveTrendLine(line)) {
        SetChartCursors(ChartCrossCursor(), ChartProgramCursor(kChartCursorPen));
    } else if (g_trendLines->records[line].locked) {
        // A locked line shows the plain arrow wherever it is hit, body or end.
        SetChartCursors(ChartArrowCursor(), nullptr);
    } else if (hit == kTrendLineBody) {
        SetChartCursors(ChartProgramCursor(IDC_CURSOR_HAND_OPEN), ChartProgramCursor(kChartCursorCopy));
    } else {
        SetChartCursors(ChartProgramCursor(kChartCursorEndPoint), ChartProgramCursor(kChartCursorCopy));
    }
}

}  // namespace

void OnFrameMouseMove(int x, int y)
{
    // No hit test here: the pointer keeps the shape it had, and the slot and pane last hovered are
    // passed on.
    if (g_frame.dragMode) {
        TrackCursorBar(g_frame.hoverSlot, g_frame.hoverPane, x, y);
        return;
    }
    if (IsPointOverWindow(TimeBackBarWindow(), x, y)) {
        ClearCursorBar();
        if (!g_frame.dragMode) SetChartCursors(ChartArrowCursor(), nullptr);
        return;
    }
    // A splitter counts only while its list is shown. This path sets the pointer but leaves the
    // cursor bar as it was.
    if ((g_settings.groupListShown && IsPointInRect(g_frame.groupListSplitter, x, y)) ||
        (g_settings.detailListShown && IsPointInRect(g_frame.detailListSplitter, x, y))) {
        SetChartCursors(ChartProgramCursor(kChartCursorSplitter), nullptr);
        return;
    }
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        // Tested before the chart's own area, so that the handle wins over a plot at the same
        // point.
        if (IsPointInRect(RightMarginHandleOf(slot), x, y)) {
            SetChartCursors(ChartProgramCursor(kChartCursorSplitter), nullptr);
            return;
        }
        const ChartView* view = UsableView(slot);
        if (!view || !IsPointInRect(g_frame.slots[slot].chartRect, x, y)) continue;
        for (int pane = 0; pane < LayoutPaneCount(CurrentSlot(slot)); ++pane) {
            const PaneGeometry& geometry = view->layout.panes[pane];
            // Leaves the pane loop and, through the break after it, the slot loop as well, so a
            // menu button ends with the arrow and no cursor bar.
            if (IsPointInRect(PaneMenuButton(geometry), x, y)) break;
            const ChartRect& plot = geometry.plotRect;
            // All four edges belong to the plot: a point exactly on right or bottom still hovers
            // the pane.
            if (x >= plot.left && x <= plot.right && y >= plot.top && y <= plot.bottom) {
                HoverPane(slot, pane, x, y);
                return;
            }
        }
        break;
    }
    ClearCursorBar();
    if (!g_frame.dragMode) SetChartCursors(ChartArrowCursor(), nullptr);
}

void RefreshCrosshair()
{
    HWND frame = Frame();
    if (!g_mouseDrag.painted || !frame || !IsWindowVisible(frame)) return;
    POINT point;
    if (!GetCursorPos(&point)) return;
    ScreenToClient(frame, &point);
    int x = point.x, y = point.y;
    // Clamped before the hover runs, so that a pointer outside the pane still yields a position
    // inside it.
    if (IsPaneDragMode(g_frame.dragMode)) ClampIntoSelectedPane(&x, &y);
    OnFrameMouseMove(x, y);
}

/*
 * Takes the frame's mouse moves, the editing of a line at a point, the popups of a press, and an
 * idle check for what no mouse message reports. A move runs the hover first and then, with the
 * left button down, ContinueDrag. TrackMouseIdle replays that same sequence when Shift changes
 * under a resting pointer, and clears the hover once the pointer is gone. They share the drag mode
 * in g_frame and the press state in g_mouseDrag.
 */
#include "app/FrameMouse_win.h"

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
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

void OnFrameMouseMoveMessage(WPARAM keys, int x, int y)
{
    const int32_t mode = g_frame.dragMode;
    // Chart drags and stock sheet drags share one mode field; values above kDragRightMargin are
    // not handled here.
    if (mode > kDragRightMargin) return;   // a stock sheet's drag
    if (mode != kDragNone && !(keys & MK_LBUTTON)) {
        // The release happened where the frame could not see it (mode 6
        // takes no capture): the drag ends here.
        EndDrag(true);
        g_mouseDrag.pressedInFrame = false;
    }
    // The mode is read afresh, since EndDrag above may have changed it.
    if (IsPaneDragMode(g_frame.dragMode)) ClampIntoSelectedPane(&x, &y);
    const int32_t now = g_frame.dragMode;
    // Splitter and margin drags skip the hover, so the pointer keeps its shape while the layout
    // moves.
    if (now != kDragGroupSplitter && now != kDragDetailSplitter && now != kDragRightMargin) OnFrameMouseMove(x, y);
    if (keys & MK_LBUTTON) ContinueDrag(x, y, keys);
}

bool EditLineAtPoint(int x, int y)
{
    int slot = -1, pane = -1;
    FindChartAtPoint(x, y, &slot, &pane);
    if (!IsPaneOf(slot, pane) || !g_trendLines || !Frame()) return false;
    int32_t line = -1;
    const int hit = HitTestTrendLine(*g_trendLines, CurrentSlot(slot), *SlotView(slot), pane, x, y, false, &line);
    if (hit == kTrendLineMissed || !IsLiveTrendLine(line)) return false;
    const TrendLineRecord& record = g_trendLines->records[line];
    // Only a horizontal line, with both end values equal, can be edited here; for others the
    // selection stays untouched.
    if (record.value1 != record.value2) return false;
    // The command sent below carries no line index, so the selection has to be in place before it
    // runs.
    g_selectedTrendLine = line;
    g_frame.selectedSlot = slot;
    g_frame.selectedPane = pane;
    // A rung opens its own dialog; any other horizontal line its value.
    if (record.buyRung > 0 || record.shortRung > 0) {
        OpenTessaroDialogOfLine(line);
        UpdateMenus();
    } else {
        OnFrameCommand(Frame(), ID_LINE_EDIT_VALUE);
    }
    return true;
}

bool ShowMemoContextMenu(int x, int y) { return Frame() && TrackMemoPopupAt(Frame(), x, y); }

bool TrackPressPopup(int x, int y)
{
    // Relies on the selection the press has made: a valid pane offers only its menu button, and a
    // negative pane means that the chart's title may have been hit.
    const int slot = g_frame.selectedSlot, pane = g_frame.selectedPane;
    const ChartView* view = UsableView(slot);
    if (!Frame() || !view) return false;
    HMENU popup = nullptr;
    if (IsPaneOf(slot, pane)) {
        if (IsPointInRect(PaneMenuButton(view->layout.panes[pane]), x, y)) popup = g_frameWindows.movePopup;
    } else if (pane < 0 && IsPointInRect(view->layout.titleRect, x, y) && !IsPointInRect(RightMarginHandleOf(slot), x, y)) {
        UpdateStockPopup();
        popup = g_frameWindows.stockPopup;
    }
    if (!popup) return false;
    POINT screen = {x, y};
    ClientToScreen(Frame(), &screen);
    // Without TPM_RETURNCMD the choice reaches the frame as WM_COMMAND; the result is true even
    // when the user dismisses the menu.
    TrackPopupMenu(popup, TPM_LEFTALIGN, screen.x, screen.y, 0, Frame(), nullptr);
    return true;
}

void TrackMouseIdle()
{
    // Stands before the early return, so the flag also drops while the frame is hidden or in the
    // background.
    if (g_altHeldForDrag && !KeyDown(VK_MENU)) g_altHeldForDrag = false;
    HWND frame = Frame();
    if (!frame || !g_mouseDrag.painted || !IsWindowVisible(frame) || IsIconic(frame) || GetForegroundWindow() != frame)
        return;
    UpdateChartCursor();
    // TrackCursorBar does nothing while an arrow key is held, so the refresh updates the pointer
    // and the bar stays cleared.
    if (IsArrowKeyHeld()) {
        ClearCursorBar();
        RefreshCrosshair();
        return;
    }
    const int32_t mode = g_frame.dragMode;
    if (IsBlockingDrag(mode) && mode <= kDragRightMargin) {
        const bool shift = IsShiftDown();
        // Idle runs often; the drag step is replayed only when Shift differs from its state at the
        // last replay.
        if (shift == g_mouseDrag.lastShift) return;
        POINT point;
        if (!GetCursorPos(&point)) return;
        ScreenToClient(frame, &point);
        int x = point.x, y = point.y;
        if (IsPaneDragMode(mode)) ClampIntoSelectedPane(&x, &y);
        OnFrameMouseMove(x, y);
        // The flags are built as a real move would carry them, with the left button down, so
        // ContinueDrag treats the replay like any other step.
        ContinueDrag(x, y, MK_LBUTTON | (shift ? MK_SHIFT : 0) | (IsCtrlDown() ? MK_CONTROL : 0));
        g_mouseDrag.lastShift = shift;
        return;
    }
    // The value window being dragged is a drag too: its rows (and so its
    // size) stay as they were until it is dropped.
    if (mode != kDragNone || g_frame.hoverSlot < 0 || IsValueWindowDragging()) return;
    POINT point;
    if (!GetCursorPos(&point)) return;
    ScreenToClient(frame, &point);
    RECT client;
    GetClientRect(frame, &client);
    // A pointer that has left the client area, or lies over one of the two floating windows, sends
    // the frame no more moves, so the old cursor bar would otherwise remain.
    if (!PtInRect(&client, point) || IsPointOverWindow(ValueWindowHandle(), point.x, point.y) ||
        IsPointOverWindow(TimeBackBarWindow(), point.x, point.y)) {
        ClearCursorBar();
        RefreshCrosshair();
    }
}

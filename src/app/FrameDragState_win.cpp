/*
 * Keeps the one record of the current mouse press, g_mouseDrag, which the press code fills and the
 * later drag steps read back. The drag mode itself lives in g_frame and is mirrored to the trend
 * line drawing through SetMouseDragMode. The other functions check a stored index or pane before
 * it is used, or turn a window's place into frame coordinates.
 */
#include "app/FrameDragState_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/CursorMarks_win.h"
#include "app/FrameLayout.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "chart/PriceScale.h"
#include "chart/TrendLineCommands.h"

#include <algorithm>

namespace {

HWND Frame() { return g_frameWindows.frame; }

}  // namespace

MouseDragMemory g_mouseDrag = {};
bool g_altHeldForDrag = false;

int MousePaneKindAt(int slot, int pane)
{
    // The pane is clamped before the array is read, so -1 reads the kind of pane 0. Only the kind
    // found there can fall back to candles.
    const int kind = CurrentSlot(slot).paneKinds[std::clamp(pane, 0, kMaxPanesPerChart - 1)];
    return kind >= 0 && kind < kPaneKindCount ? kind : kPaneCandles;
}

void SetMouseDragMode(int32_t mode)
{
    g_frame.dragMode = mode;
    g_trendLineDrag.dragMode = mode;
    // Set g_mouseDrag.dragLine before the mode: it is passed on only from kDragFirstEnd to
    // kDragLockedLine, and the drawing gets -1 in other modes.
    g_trendLineDrag.dragLine = mode >= kDragFirstEnd && mode <= kDragLockedLine ? g_mouseDrag.dragLine : -1;
}

bool IsLiveTrendLine(int32_t index) { return g_trendLines && index >= 0 && index < g_trendLines->count; }
bool IsLiveMemo(int32_t index) { return g_memoTable && index >= 0 && index < g_memoTable->count; }

bool WindowAreaInFrame(HWND window, bool clientOnly, ChartRect* out)
{
    if (!window || !IsWindowVisible(window) || !Frame()) return false;
    RECT rect;
    if (clientOnly) {
        GetClientRect(window, &rect);
        MapWindowPoints(window, Frame(), reinterpret_cast<POINT*>(&rect), 2);
    } else {
        GetWindowRect(window, &rect);
        // With nullptr as the source the points are screen coordinates, which is what
        // GetWindowRect returns.
        MapWindowPoints(nullptr, Frame(), reinterpret_cast<POINT*>(&rect), 2);
    }
    *out = {rect.left, rect.top, rect.right, rect.bottom};
    return true;
}

bool IsPointOverWindow(HWND window, int x, int y)
{
    ChartRect area;
    return WindowAreaInFrame(window, false, &area) && IsPointInRect(area, x, y);
}

void ClearCursorBar()
{
    g_frame.hoverSlot = g_frame.hoverPane = g_frame.hoverBar = -1;
    SetCursorBar(-1, -1, -1, 0, 0, 0, true);
}

void EraseCursorMarksForDrag()
{
    if (g_frame.cursorMarksShown) DrawCursorMarks(nullptr, true, true);
    g_frame.cursorMarksShown = 0;
}

void ClampIntoSelectedPane(int* x, int* y)
{
    if (!IsPaneOf(g_mouseDrag.dragSlot, g_mouseDrag.dragPane)) return;
    // Right and bottom lie just outside the plot: one from 10 to 110 keeps x within 10..109. The
    // max keeps the clamp's bounds in order when the plot is empty.
    const ChartRect& plot = SlotView(g_mouseDrag.dragSlot)->layout.panes[g_mouseDrag.dragPane].plotRect;
    *x = std::clamp(*x, plot.left, std::max(plot.left, plot.right - 1));
    *y = std::clamp(*y, plot.top, std::max(plot.top, plot.bottom - 1));
}

ChartRect RightMarginHandleOf(int slot)
{
    const ChartView* view = UsableView(slot);
    return view ? RightMarginHandle(view->layout, CurrentSlot(slot).rightMargin) : ChartRect{};
}

void NoteFramePainted() { g_mouseDrag.painted = true; }

bool TakeAltHeldForDrag()
{
    const bool held = g_altHeldForDrag;
    g_altHeldForDrag = false;
    return held;
}

MouseDragView CurrentMouseDrag()
{
    return MouseDragView{g_frame.dragMode, g_mouseDrag.dragLine, g_mouseDrag.dragMemo, g_mouseDrag.memoPart, g_mouseDrag.moved.count,
                         g_mouseDrag.altGroupMove, g_mouseDrag.rungs.count, IsNewTrendLineMode()};
}

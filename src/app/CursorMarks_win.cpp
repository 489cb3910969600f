// The cursor marks that the mouse keeps on the charts, XOR-drawn, and the
// tests of a usable chart and pane that the mouse's parts share.
#include "app/CursorMarks_win.h"

#include "app/ChartSlots.h"
#include "app/FrameState.h"
#include "app/FrameWindows_win.h"
#include "app/MouseDrag.h"
#include "chart/PriceScale.h"
#include "chart/TextMeasure_win.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>

// The slot's chart with its series, or null.
ChartView* UsableView(int slot)
{
    ChartView* view = SlotView(slot);
    return IsShownSlot(slot) && HasChartContextBuffers(view) ? view : nullptr;
}

bool IsPaneOf(int slot, int pane) { return UsableView(slot) && pane >= 0 && pane < LayoutPaneCount(CurrentSlot(slot)); }

void DrawCursorMarks(HDC dc, bool drawBarBox, bool drawLine)
{
    const int slot = g_frame.cursorSlot;
    const ChartView* view = UsableView(slot);
    if (!view || !g_frameWindows.frame) return;
    const bool own = dc == nullptr;
    if (own) dc = GetDC(g_frameWindows.frame);
    if (!dc) return;
    const int saved = SaveDC(dc);
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartRect plot = DeflatedPlotColumn(view->layout);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    for (int32_t i = 0; i < std::clamp(g_mirroredBoxes.count, 0, kMaxMirroredBoxes); ++i) {
        const RECT box = ToRect(g_mirroredBoxes.boxes[i]);
        DrawFocusRect(dc, &box);
    }
    IntersectClipRect(dc, plot.left, plot.top, plot.right, plot.bottom);
    bool drawn = false;
    if (drawBarBox && g_frame.cursorBar >= 0) {
        const ChartRect box = IntersectRects(
            BarBoxRect(view->layout, LayoutPaneCount(chart), LastShownBar(chart, *view), g_frame.cursorBar), plot);
        if (!IsEmptyRect(box)) {
            const RECT rect = ToRect(box);
            DrawFocusRect(dc, &rect);
            drawn = true;
        }
    }
    // The line only across a pane's plot: not over the captions' rows
    // between the panes or the date axis.
    const int pane = g_frame.cursorPane;
    const bool inPlot = IsPaneOf(slot, pane) && g_frame.cursorY >= view->layout.panes[pane].plotRect.top &&
                        g_frame.cursorY < view->layout.panes[pane].plotRect.bottom;
    if ((drawn || drawLine) && drawLine && g_settings.guideLineShown && inPlot)
        PatBlt(dc, plot.left, g_frame.cursorY, plot.right - plot.left, 1, DSTINVERT);
    RestoreDC(dc, saved);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    if (own) ReleaseDC(g_frameWindows.frame, dc);
}

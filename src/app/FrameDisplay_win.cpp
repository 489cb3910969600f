// The frame's display on Windows: its scroll bars, combos, lists and
// invalidation, and chart text measured in the shared fonts on the
// frame's device context.
#include "app/ChartSlots.h"
#include "app/CursorMarks_win.h"
#include "app/FrameDisplay.h"
#include "app/FrameDisplay_win.h"
#include "app/FrameWindows_win.h"
#include "chart/MemoGeometry.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "chart/TrendLines.h"
#include "chart/ValueWindow_win.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>

namespace {

// Calls about a chart slot are turned into window messages and moves on the child windows held in
// g_frameWindows, and calls about the whole frame into invalidation and painting. Positions come
// from rectangles already stored in the slot's view, so the layout must be computed before scroll
// bars or group controls are placed. Work that belongs to windows above this layer goes through
// s_hooks, and a hook that is not set is skipped.
bool IsSlot(int slot) { return slot >= 0 && slot < kChartSlots; }

int32_t WindowHeight(HWND window)
{
    RECT rect;
    // A missing or hidden bar counts as height 0. IsWindowVisible also looks at the parents, so
    // the bars measure 0 while the frame itself is hidden.
    return window && IsWindowVisible(window) && GetWindowRect(window, &rect) ? rect.bottom - rect.top : 0;
}

void MoveTo(HWND window, const ChartRect& rect)
{
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// The measuring DC lives as long as the frame: layouts run many times.
GdiTextMeasure s_measure;

// What the display asks of the windows above it (installed with the frame).
FrameDisplayHooks s_hooks = {};

}  // namespace

void SetFrameDisplayHooks(const FrameDisplayHooks& hooks) { s_hooks = hooks; }

FrameMetrics FrameDisplayMetrics()
{
    FrameMetrics metrics;
    metrics.toolbarHeight = WindowHeight(g_frameWindows.toolbar);
    metrics.statusHeight = WindowHeight(g_frameWindows.statusBar);
    metrics.listFontHeight = g_sharedGdi.uiMetrics.tmHeight;
    metrics.searchFontHeight = g_sharedGdi.largeUiMetrics.tmHeight;
    return metrics;
}

ChartLayoutSettings FrameDisplayLayoutSettings()
{
    if (!s_measure.dc) s_measure.dc = CreateCompatibleDC(nullptr);
    // The DC is created once and handed back in here, while the rest of the measure is taken anew
    // on each call. The measurer gets the address of s_measure, which stays valid after the return
    // because it is static.
    s_measure = SharedChartFontsOn(s_measure.dc);
    ChartLayoutSettings settings = DefaultChartLayoutSettings(GdiTextMeasurer(&s_measure));
    settings.showFullTrendLineRange = IsTrendLineFullRange();
    settings.extendForMemos = ExtendPaneRangeForMemos;
    // The price ranges reach the lines in view (the new line while one is drawn).
    settings.trendLines = g_trendLines;
    settings.drawingNewTrendLine = g_trendLineDrag.dragMode == 1 || g_trendLineDrag.dragMode == 2;
    return settings;
}

void FrameDisplaySetScrollBar(int slot, const ChartScrollInfo& info)
{
    HWND bar = IsSlot(slot) ? g_frameWindows.scrollBars[slot] : nullptr;
    if (!bar) return;
    SCROLLINFO scroll = {};
    scroll.cbSize = sizeof scroll;
    // With SIF_DISABLENOSCROLL a bar whose page covers the whole range is disabled instead of
    // removed.
    scroll.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    scroll.nMin = info.min;
    scroll.nMax = info.max;
    // nPage is unsigned: a page of -1 would turn into 4294967295 without the clamp.
    scroll.nPage = static_cast<UINT>(std::max(info.page, 0));
    scroll.nPos = info.pos;
    SetScrollInfo(bar, SB_CTL, &scroll, TRUE);
    MoveTo(bar, SlotView(slot)->layout.bottomStripRect);
    // SW_SHOWNA shows the bar without activating it.
    ShowWindow(bar, SW_SHOWNA);
}

void FrameDisplayHideSlotControls(int slot)
{
    if (!IsSlot(slot)) return;
    for (HWND child : {g_frameWindows.scrollBars[slot], g_frameWindows.groupCombos[slot], g_frameWindows.stockLists[slot]})
        if (child) ShowWindow(child, SW_HIDE);
}

// The combo drops down over two thirds of the chart's part; the list fills
// what is left below the combo's own bottom edge.
void FrameDisplayPlaceGroupControls(int slot)
{
    if (!IsSlot(slot)) return;
    HWND combo = g_frameWindows.groupCombos[slot], list = g_frameWindows.stockLists[slot];
    if (!combo || !list) return;
    const ChartSlotView& view = g_frame.slots[slot];
    const int32_t part = view.groupListRect.bottom - view.groupListRect.top;
    ChartRect dropped = view.comboRect;
    // The height given to a drop-down combo includes its opened list. A part 300 high gives 200;
    // for a part of 30 the result 20 is raised to a comboRect height of 24.
    dropped.bottom = dropped.top + std::max(part * 2 / 3, view.comboRect.bottom - view.comboRect.top);
    MoveTo(combo, dropped);
    RECT comboRect;
    // The closed combo sets its own height, whatever was asked for, so its real bottom is read
    // back after the move. It comes in screen coordinates and must be converted to the frame's
    // before the list can use it.
    GetWindowRect(combo, &comboRect);
    POINT bottom = {0, comboRect.bottom};
    ScreenToClient(g_frameWindows.frame, &bottom);
    ChartRect listRect = view.listRect;
    listRect.top = std::max<int32_t>(bottom.y, view.groupListRect.top);
    MoveTo(list, listRect);
    ShowWindow(combo, SW_SHOWNA);
    ShowWindow(list, SW_SHOWNA);
}

void FrameDisplayRefillGroupControls(int slot)
{
    if (!IsSlot(slot)) return;
    const ChartSlot& chart = CurrentSlot(slot);
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so setting the group here does not look
    // like a choice by the user.
    if (g_frameWindows.groupCombos[slot]) SendMessageW(g_frameWindows.groupCombos[slot], CB_SETCURSEL, chart.group, 0);
    if (s_hooks.fillGroupMemberList) s_hooks.fillGroupMemberList(chart.group, g_frameWindows.stockLists[slot], chart.code);
}

int FrameDisplayListSelection(int slot)
{
    HWND list = IsSlot(slot) ? g_frameWindows.stockLists[slot] : nullptr;
    // With no selection LB_GETCURSEL returns LB_ERR, which is -1, the same answer as for a missing
    // list.
    return list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

void FrameDisplaySelectListRow(int slot, int row)
{
    HWND list = IsSlot(slot) ? g_frameWindows.stockLists[slot] : nullptr;
    // Row -1 clears the selection, and LB_SETCURSEL sends no LBN_SELCHANGE.
    if (list) SendMessageW(list, LB_SETCURSEL, row, 0);
}

void FrameDisplayInvalidate(const ChartRect& rect)
{
    // The check matters because InvalidateRect with a null window invalidates every window on the
    // screen.
    if (!g_frameWindows.frame) return;
    const RECT area = ToRect(rect);
    InvalidateRect(g_frameWindows.frame, &area, FALSE);
}

void FrameDisplayInvalidateAll()
{
    if (g_frameWindows.frame) InvalidateRect(g_frameWindows.frame, nullptr, FALSE);
}

void FrameDisplayPaintNow()
{
    // UpdateWindow sends WM_PAINT directly, past the message queue, and does nothing when no area
    // is invalid; invalidate first.
    if (g_frameWindows.frame) UpdateWindow(g_frameWindows.frame);
}

void FrameDisplaySetTitle() { SetFrameTitle(); }

void FrameDisplayEraseCursorMarks()
{
    // Drawing is XOR, so this runs only while the marks are on the screen; otherwise it would put
    // them there.
    if (g_frame.cursorMarksShown) DrawCursorMarks(nullptr, true, true);
    g_frame.cursorMarksShown = 0;
}

void FrameDisplayDrawCursorMarks()
{
    // The flag is not tested here: call this only when no marks are shown, since a second drawing
    // removes them while the flag stays 1.
    DrawCursorMarks(nullptr, true, true);
    g_frame.cursorMarksShown = 1;
}

void FrameDisplayRefreshCrosshair()
{
    if (s_hooks.refreshCrosshair) s_hooks.refreshCrosshair();
}

void FrameDisplayRefreshValueWindow()
{
    if (g_settings.valueWindowShown && g_frameWindows.frame) ShowValueWindow();
}

bool FrameDisplayAnyGroupComboDropped()
{
    // Only slots of the current pattern are asked, and never past the end of the handle array.
    for (int slot = 0; slot < CurrentChartCount() && slot < kChartSlots; ++slot) {
        HWND combo = g_frameWindows.groupCombos[slot];
        if (combo && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return true;
    }
    return false;
}

void FrameDisplayRedrawSheetsForStock(PackedStockCode code)
{
    if (s_hooks.redrawSheetsForStock) s_hooks.redrawSheetsForStock(code);
}

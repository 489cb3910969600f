/*
 * Reads rectangles that an earlier layout left in g_frame and in each slot's view, so a layout
 * must come before a paint. PaintFrame opens a buffer, has DrawFrameContents fill it, then closes
 * it and puts the cursor marks back on the screen DC. DrawFrameContents works from back to front,
 * and later steps draw over earlier ones, so their order matters. DrawPaneTitle runs for each pane
 * of a drawn chart and once more, highlighted, for the selected one.
 */
#include "app/FramePaint_win.h"

#include "app/ChartSlots.h"
#include "app/FrameLayout.h"
#include "app/FrameValues.h"
#include "app/CursorMarks_win.h"
#include "app/FrameWindows_win.h"
#include "app/StartupState_win.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartDraw_win.h"
#include "chart/Palette.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "chart/ValuePanel_win.h"
#include "platform/Cp932_win.h"
#include "platform/PaintBuffer_win.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <string>

namespace {


void DrawButton(HDC dc, const RECT& rect, bool pressed, int pressedBitmap, int releasedBitmap)
{
    // A slot with no button area has an empty rectangle and gets neither face nor frame.
    if (IsRectEmpty(&rect)) return;
    if (pressed) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    } else {
        FillButtonFace(dc, rect);
    }
    DrawSunkenFrame(dc, rect);
    // SRCAND combines the bitmap with the face filled above: white pixels let the face show and
    // black ones stay black, so the fill must come first. When the bitmap cannot be had, the
    // button still shows its face and frame.
    if (HBITMAP bitmap = GetProgramBitmap(pressed ? pressedBitmap : releasedBitmap)) BlitBitmap(dc, rect, bitmap, false, SRCAND);
}

void DrawPlainCap(HDC dc, const ChartRect& cap)
{
    const RECT rect = ToRect(cap);
    if (IsRectEmpty(&rect)) return;
    FillButtonFace(dc, rect);
    DrawSunkenFrame(dc, rect);
}

void DrawLinkButtons(HDC dc)
{
    // The count must be at least 1, as views[count - 1] is read below. With three charts the loop
    // draws the button pairs between 0 and 1 and between 1 and 2, while the top caps of chart 0
    // and the bottom caps of chart 2 have no neighbour and stay plain.
    const int count = CurrentChartCount();
    const ChartSlotView* views = g_frame.slots;
    DrawPlainCap(dc, views[0].linkCapRects[kScrollCapTop]);
    DrawPlainCap(dc, views[0].linkCapRects[kStockCapTop]);
    for (int slot = 0; slot + 1 < count; ++slot) {
        const ChartSlot& chart = CurrentSlot(slot);
        const ChartRect(&upper)[kLinkCapCount] = views[slot].linkCapRects;
        const ChartRect(&lower)[kLinkCapCount] = views[slot + 1].linkCapRects;
        // The upper chart's bottom cap and the lower chart's top cap become one button across the
        // border. Its state is kept by the upper chart, in the fields ending in Next.
        const RECT scroll = ToRect(UnionRect(upper[kScrollCapBottom], lower[kScrollCapTop]));
        const RECT stock = ToRect(UnionRect(upper[kStockCapBottom], lower[kStockCapTop]));
        DrawButton(dc, scroll, chart.scrollLinkNext != 0, IDB_SCROLL_LINKED, IDB_SCROLL_UNLINKED);
        DrawButton(dc, stock, chart.stockLinkNext != 0, IDB_STOCK_LINKED, IDB_STOCK_UNLINKED);
    }
    DrawPlainCap(dc, views[count - 1].linkCapRects[kScrollCapBottom]);
    DrawPlainCap(dc, views[count - 1].linkCapRects[kStockCapBottom]);
}

void DrawFixButtons(HDC dc)
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot)
        DrawButton(dc, ToRect(g_frame.slots[slot].fixButtonRect), CurrentSlot(slot).stockFixed != 0, IDB_FIX_PRESSED,
                   IDB_FIX_RELEASED);
}

// The selected chart without its link caps is framed; a selected pane is
// outlined.
void DrawSelectionFrame(HDC dc)
{
    const int slot = g_frame.selectedSlot;
    if (!IsShownSlot(slot) || !HasChartContextBuffers(SlotView(slot))) return;
    const COLORREF color = PaletteColor(kPaletteSelection);
    const ChartSlotView& view = g_frame.slots[slot];
    // A negative pane means that the whole chart is selected.
    if (g_frame.selectedPane < 0) {
        RECT chart = ToRect(view.chartRect);
        InflateRect(&chart, -1, -1);
        HRGN region = CreateRectRgnIndirect(&chart);
        // Each cap is cut out of the region, so FrameRgn follows the edge around the link buttons
        // instead of crossing them. CombineRgn keeps no hold on the hole, which can be deleted at
        // once.
        for (const ChartRect& cap : view.linkCapRects) {
            HRGN hole = CreateRectRgn(cap.left, cap.top, cap.right, cap.bottom);
            CombineRgn(region, region, hole, RGN_DIFF);
            DeleteObject(hole);
        }
        OwnedBrush brush(color);
        FrameRgn(dc, region, brush.brush, 1, 1);
        DeleteObject(region);
        return;
    }
    // The selected index may exceed the panes this chart has, and then nothing is outlined.
    if (g_frame.selectedPane >= LayoutPaneCount(CurrentSlot(slot))) return;
    RECT pane = ToRect(SlotView(slot)->layout.panes[g_frame.selectedPane].paneRect);
    InflateRect(&pane, -1, -1);
    // This takes back the inset at the bottom only: a pane from 100 to 200 becomes 101 to 199,
    // then 101 to 200.
    ++pane.bottom;
    OwnedPen pen(PS_SOLID, 1, color);
    HGDIOBJ previous = SelectObject(dc, pen.pen);
    DrawRectOutline(dc, pane);
    // GDI does not delete a pen that is still selected, so the old one goes back before pen leaves
    // its scope.
    SelectObject(dc, previous);
}

void DrawSplitters(HDC dc)
{
    if (g_settings.groupListShown) DrawRaisedPanel(dc, ToRect(g_frame.groupListSplitter));
    if (g_settings.detailListShown) DrawRaisedPanel(dc, ToRect(g_frame.detailListSplitter));
}

}  // namespace

void DrawPaneTitle(HDC dc, int slot, int pane, bool highlighted)
{
    // A slot or pane of -1 is accepted and draws nothing, so DrawFrameContents can pass the
    // selection on unchecked.
    if (slot < 0 || pane < 0 || !IsShownSlot(slot) || pane >= LayoutPaneCount(CurrentSlot(slot))) return;
    const PaneGeometry& geometry = SlotView(slot)->layout.panes[pane];
    if (!geometry.caption[0]) return;
    // The font, background mode and text colour set below are all undone by the one RestoreDC at
    // the end; a return in between would leak them to the caller.
    const int saved = SaveDC(dc);
    SelectObject(dc, g_sharedGdi.uiFixedFont);
    RECT box = ToRect(PaneMenuButton(geometry));
    const std::wstring caption = WideFromCp932(geometry.caption);
    // DT_NOPREFIX keeps an ampersand in a caption as a character instead of an underline.
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (highlighted) {
        FillButtonFace(dc, box);
        DrawSunkenFrame(dc, box);
        RECT outer = box;
        // The black border lies one pixel outside the title box, so it also covers pixels that the
        // plain title leaves alone.
        InflateRect(&outer, 1, 1);
        FrameRect(dc, &outer, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
    } else {
        // The caption of a daily price pane stands in the signal strip: the
        // strip's cells and triangles under it give way to the chart's
        // background, so the caption reads in the same place as when its
        // pane is selected.
        if (geometry.plotRect.top > geometry.plotFrameRect.top) FillBackground(dc, box);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, PaletteColor(kPaletteText));
    }
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &box, format);
    RestoreDC(dc, saved);
}

void DrawFrameContents(HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    const RECT client = {0, 0, g_frame.clientWidth, g_frame.clientHeight};
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        ChartView* ctx = SlotView(slot);
        // A chart without buffers is skipped and its area keeps the button face filled above.
        if (!HasChartContextBuffers(ctx)) continue;
        // Both forecast fields are refreshed before DrawChart gets the view, so the picture
        // follows the current forecast and not the one of the last paint.
        ctx->forecastBarsShown = SlotShowsForecastBars(*ctx);
        ctx->forecastBarCount = g_forecast[slot].forecastCount;
        DrawChart(dc, CurrentSlot(slot), *ctx);
        for (int pane = 0; pane < LayoutPaneCount(CurrentSlot(slot)); ++pane) DrawPaneTitle(dc, slot, pane, false);
    }
    if (g_settings.detailListShown) DrawValuePanel(dc, FrameValueSources());
    DrawLinkButtons(dc);
    DrawFixButtons(dc);
    DrawSplitters(dc);
    // The selected title was already drawn plain in the loop; the highlighted one now covers it.
    DrawPaneTitle(dc, g_frame.selectedSlot, g_frame.selectedPane, true);
    DrawSelectionFrame(dc);
}

void PaintFrame(const PAINTSTRUCT& paint, HDC dc)
{
    const RECT client = {0, 0, g_frame.clientWidth, g_frame.clientHeight};
    PaintBuffer buffer;
    // Drawn straight onto the screen (with flicker) when no bitmap can be had.
    HDC target = OpenPaintBuffer(dc, client, &buffer);
    DrawFrameContents(target);
    // The marks are XOR-drawn on the screen itself, so they must wait until the buffer has been
    // copied, or the copy would wipe them out.
    ClosePaintBuffer(&buffer);
    // The XOR cursor marks stand over the copied picture again.
    if (target != dc && g_frame.cursorMarksShown) DrawCursorMarks(dc, true, true);
    (void)paint;
}

/*
 * Paints a whole chart into a DC from its slot and a view computed beforehand. DrawChart works
 * from back to front: title, margin mark and backgrounds first, then the date axis and the
 * contents of the panes, and last the frames, which cover whatever ran over the edges. The steps
 * share one DC, whose font, clip region and colours are restored at the end, so a step may change
 * them but must not count on what an earlier one left.
 */
#include "chart/ChartDraw_win.h"

#include "analysis/ChartContext.h"
#include "analysis/TrendLineTable.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartDrawTexts.h"
#include "chart/ChartMarks_win.h"
#include "chart/ChartHighlights_win.h"
#include "chart/ChartTitle.h"
#include "chart/DateAxis_win.h"
#include "chart/IndicatorPanes_win.h"
#include "chart/MemoDrawing_win.h"
#include "chart/PricePane_win.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "chart/TrendLineDrawing_win.h"
#include "chart/UiWords.h"
#include "platform/Cp932_win.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr COLORREF kMarginMarkColor = RGB(168, 168, 168);
constexpr int kTitleTextInset = 8;

// The bottom of a RECT is exclusive, so a plot frame with bottom 200 gets its lower edge on row
// 200 instead of 199.
RECT WithBottomLower(const ChartRect& rect)
{
    RECT area = ToRect(rect);
    ++area.bottom;
    return area;
}

void DrawTitle(HDC dc, const ChartSlot& slot, const ChartView& ctx, int stockIndex)
{
    const RECT title = ToRect(ctx.layout.titleRect);
    FillButtonFace(dc, title);
    char text[kChartTitleBytes];
    FormatChartTitle(slot, stockIndex, ctx.forecastBarsShown, ctx.newestLoadedDate, g_uiWords, text);
    // With no title text the bar still gets its face and frame.
    if (text[0]) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT area = title;
        area.left += kTitleTextInset;
        DrawWideText(dc, WideFromCp932(text), area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    DrawSunkenFrame(dc, title);
}

void DrawMarginMark(HDC dc, const ChartLayout& layout)
{
    const RECT mark = ToRect(layout.marginMarkRect);
    FillSolidRect(dc, mark, kMarginMarkColor);
    // An empty rectangle means there is no mark, and then no frame is drawn either.
    if (!IsRectEmpty(&mark)) DrawSunkenFrame(dc, mark);
}

void DrawPaneBackgrounds(HDC dc, const ChartSlot& slot, const ChartLayout& layout)
{
    for (int pane = 0; pane < LayoutPaneCount(slot); ++pane) {
        const PaneGeometry& geometry = layout.panes[pane];
        const RECT scale = ToRect(geometry.scaleRect);
        FillButtonFace(dc, scale);
        DrawSunkenFrame(dc, scale);
        FillBackground(dc, ToRect(geometry.plotFrameRect));
        const RECT frame = WithBottomLower(geometry.plotFrameRect);
        FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

void DrawPaneContents(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                      int32_t firstRaw, int32_t last)
{
    switch (slot.paneKinds[pane]) {
    case kPaneCandles:
    case kPaneIchimoku:
        // Drawn for daily charts only, and before the price pane so that prices lie over the
        // strip.
        if (SlotPeriod(slot) == kPeriodDaily) DrawSignalStrip(dc, slot, ctx, pane, first, last);
        DrawPricePane(dc, slot, ctx, pane, first, last);
        break;
    case kPaneVolume: DrawVolumePane(dc, slot, ctx, pane, first, last); break;
    default: DrawIndicatorPane(dc, slot, ctx, pane, first, last); break;
    }
    // Trend lines and memos come last to lie on top of the plot, and they start from firstRaw
    // where the plot starts from first.
    DrawPaneTrendLines(dc, slot, ctx, pane, firstRaw, last);
    DrawMemos(dc, slot, ctx, pane, firstRaw, last);
}

// The plot frame in the inverse of the background colour: outlined in the
// background colour, then inverted.
void DrawPaneFrames(HDC dc, const ChartSlot& slot, const ChartLayout& layout, HPEN backgroundPen)
{
    for (int pane = 0; pane < LayoutPaneCount(slot); ++pane) {
        const PaneGeometry& geometry = layout.panes[pane];
        DrawSunkenFrame(dc, ToRect(geometry.scaleRect));
        const RECT frame = WithBottomLower(geometry.plotFrameRect);
        // The outline gives the whole frame one colour before it is inverted; without it, contents
        // drawn across the edge would be inverted to other colours. On a white background the
        // frame turns out black.
        HGDIOBJ previous = SelectObject(dc, backgroundPen);
        DrawRectOutline(dc, frame);
        SelectObject(dc, previous);
        InvertFrame(dc, frame);
    }
}

}  // namespace

void DrawChart(HDC dc, const ChartSlot& slot, const ChartView& ctx)
{
    const ChartLayout& layout = ctx.layout;
    OwnedPen backgroundPen(PS_SOLID, 1, PaletteColor(0));
    SavedDc saved(dc);
    SelectFont(dc, g_sharedGdi.uiFont);
    // Keeps the drawing inside this chart's own rectangle, whatever the steps below try to paint.
    ClipTo(dc, layout.chartRect);
    DrawTitle(dc, slot, ctx, FindStockIndex(slot.code));
    DrawMarginMark(dc, layout);
    const RECT dateAxis = ToRect(layout.dateAxisRect);
    FillButtonFace(dc, dateAxis);
    DrawSunkenFrame(dc, dateAxis);
    DrawPaneBackgrounds(dc, slot, layout);
    // Found once and handed to the axis and the panes alike, so that dates and bars cover the same
    // range.
    const int32_t last = LastShownBar(slot, ctx), first = FirstShownBar(slot, ctx);
    const int32_t firstRaw = FirstRawShownBar(slot, ctx);
    DrawDateAxis(dc, slot, ctx, first, last);
    for (int pane = 0; pane < LayoutPaneCount(slot); ++pane) DrawPaneContents(dc, slot, ctx, pane, first, firstRaw, last);
    // Framed a second time because the axis and the panes were drawn after the first frame and may
    // have painted over it.
    DrawSunkenFrame(dc, dateAxis);
    DrawPaneFrames(dc, slot, layout, backgroundPen.pen);
}

/*
 * Paints the coloured backgrounds and marks that lie above, behind or across a chart's bars. Which
 * cell, colour or line position applies is worked out by functions of the included headers; the
 * code here turns their answers into GDI fills, polygons and lines. A negative palette entry means
 * there is nothing to paint. The grey brushes and the counts of the last shading paint are
 * file-wide state, so SetShadingBrushes has to run before shading can show.
 */
#include "chart/ChartHighlights_win.h"

#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartMarks.h"
#include "chart/PriceScale.h"
#include "chart/VolumeShading.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <iterator>

namespace {

// The grey brushes of the shading, light and dark, made once at start-up.
const HBRUSH* s_lightGreys = nullptr;
const HBRUSH* s_darkGreys = nullptr;
ShadingPaintCounts s_lastShadingPaint = {};

void FillWithPalette(HDC dc, const ChartRect& rect, int entry)
{
    OwnedBrush brush(PaletteColor(entry));
    FillChartRect(dc, rect, brush.brush);
}

// The bar's column: from x(b) - w/2, w wide, as high as the rectangle.
ChartRect BarColumn(const ChartSlot& slot, const ChartView& ctx, int32_t bar, const ChartRect& barRect)
{
    // Centre 100 and width 5 give 98 to 103: the half is rounded down, and the right edge lies
    // outside the column.
    const int32_t left = BarCentreX(ctx.layout, LastShownBar(slot, ctx), bar) - LayoutBarWidth(slot) / 2;
    return {left, barRect.top, left + LayoutBarWidth(slot), barRect.bottom};
}

// Rows 0 and 1 point down, rows 2 and 3 up.
void DrawStripTriangle(HDC dc, const ChartRect& cell, int row)
{
    // The right edge is exclusive and one more pixel column stays free: a cell from 10 to 20 has
    // its base corners at x 10 and 18 and its tip at 14.
    const int32_t middle = (cell.left + cell.right - 2) / 2;
    const bool down = IsSellStripRow(row);
    const int32_t base = down ? cell.top : cell.bottom - 1, tip = down ? cell.bottom - 1 : cell.top;
    const POINT corners[3] = {{cell.left, base}, {cell.right - 2, base}, {middle, tip}};
    OwnedBrush brush(PaletteColor(kStripTriangle + row));
    OwnedPen pen(PS_SOLID, 1, PaletteColor(kStripTriangle + row));
    HGDIOBJ previousBrush = SelectObject(dc, brush.brush);
    HGDIOBJ previousPen = SelectObject(dc, pen.pen);
    Polygon(dc, corners, 3);
    // The old objects go back before the pen and brush reach the end of their scope, since a GDI
    // object must not be deleted while it is selected.
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
}

struct ShadingPainter {
    HDC dc;
    const HBRUSH* brushes;
    int fills;
};

// Reached through the sink that ComputeShadingCells is given; context is the ShadingPainter on the
// stack of DrawVolumeByPriceShading.
void PaintShadingCell(const ShadingCell& cell, void* context)
{
    ShadingPainter* painter = static_cast<ShadingPainter*>(context);
    FillChartRect(painter->dc, cell.rect, painter->brushes[std::clamp(cell.level, 0, kShadingTopLevel)]);
    ++painter->fills;
}

}  // namespace

// Takes both sets or neither, so a test of one pointer answers for both. Only the pointers are
// kept: the arrays must outlive every later shading paint.
void SetShadingBrushes(const HBRUSH* light, const HBRUSH* dark)
{
    s_lightGreys = light && dark ? light : nullptr;
    s_darkGreys = light && dark ? dark : nullptr;
}

ShadingPaintCounts LastShadingPaintCounts() { return s_lastShadingPaint; }

void DrawSignalStrip(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    // LayOutPaneBands lowers the plot below its frame only for a daily price pane; equal tops mean
    // that no room was left for a strip.
    if (!geometry || geometry->plotRect.top == geometry->plotFrameRect.top) return;
    SavedDc saved(dc);
    ClipTo(dc, geometry->plotFrameRect);
    for (int row = 0; row < kStripRows; ++row) FillWithPalette(dc, StripRowRect(*geometry, row), kStripRowBackground + row);
    const int32_t count = DisplayedBarCount(slot, ctx);
    const int32_t lastShown = LastShownBar(slot, ctx);
    for (int32_t bar = std::min(last, count - 1); bar >= std::max(first, 0); --bar) {
        const uint32_t kinds = StripSignalKindsAtBar(slot.code, &ctx, bar);
        for (int row = 0; row < kStripRows; ++row) {
            const int kind = StripRowKind(row);
            const ChartRect cell = StripCellRect(ctx, *geometry, lastShown, row, bar);
            // Bit k stands for signal kind k: with kinds 5 (bits 0 and 2), the rows of kinds 0 and
            // 2 get a triangle. A signal takes precedence over an exit background in the same
            // cell.
            if (kinds & 1u << kind) {
                DrawStripTriangle(dc, cell, row);
                continue;
            }
            const int entry = StripExitPalette(row, GetSignalExitAtBar(ctx, bar, kind));
            if (entry >= 0) FillWithPalette(dc, cell, entry);
        }
    }
}

void DrawVolumeByPriceShading(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                              int32_t last)
{
    // Cleared first, so that a call that returns early reports 0 columns and 0 fills.
    s_lastShadingPaint = {};
    const ShadingStorage* storage = GetShadingStorage();
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!storage || !geometry || !s_lightGreys) return;
    const ShadingAccumulation accumulation = AccumulateVolumeByPrice(slot, ctx, pane, first, last, storage);
    SavedDc saved(dc);
    ClipTo(dc, geometry->plotRect);
    ShadingPainter painter = {dc, UsesDarkShading(g_settings.palette[0]) ? s_darkGreys : s_lightGreys, 0};
    ComputeShadingCells(slot, ctx, pane, first, last, accumulation, *storage, ShadingCellSink{PaintShadingCell, &painter});
    s_lastShadingPaint = {accumulation.columns, painter.fills};
}

void DrawForecastBarBackground(HDC dc, const ChartSlot& slot, const ChartView& ctx, int32_t bar, const ChartRect& barRect)
{
    if (!IsForecastBar(ctx, bar)) return;
    FillWithPalette(dc, BarColumn(slot, ctx, bar, barRect), kForecastBackground);
}

void DrawTradeHighlightBar(HDC dc, const ChartSlot& slot, const ChartView& ctx, int32_t bar, const ChartRect& barRect)
{
    const int entry = TradeHighlightBarPalette(slot, ctx, bar, g_tradeHighlight);
    if (entry >= 0) FillWithPalette(dc, BarColumn(slot, ctx, bar, barRect), entry);
}

void DrawTradeHighlightLines(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last)
{
    const TradeHighlightLines lines = ComputeTradeHighlightLines(slot, ctx, pane, last, g_tradeHighlight);
    if (!lines.shown) return;
    const auto drawLine = [&](int32_t y, int entry) {
        OwnedPen pen(PS_SOLID, 1, PaletteColor(entry));
        HGDIOBJ previous = SelectObject(dc, pen.pen);
        // LineTo leaves out its end point: with xa 100 and xb 110 the pixels 101 to 108 are drawn.
        MoveToEx(dc, lines.xa + 1, y, nullptr);
        LineTo(dc, lines.xb - 1, y);
        SelectObject(dc, previous);
    };
    if (lines.hasFirst) drawLine(lines.firstY, kHighlightFirstLine);
    if (lines.hasSecond) drawLine(lines.secondY, kHighlightSecondLine);
}

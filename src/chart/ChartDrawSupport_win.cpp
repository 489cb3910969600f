#include "chart/ChartDrawSupport_win.h"

#include "analysis/ChartContext.h"
#include "stockdb/SettingsImage.h"

COLORREF PaletteColor(int entry)
{
    return entry >= 0 && entry < kPaletteEntries ? g_settings.palette[entry] : 0;
}

int ChartLineWidth(int requested) { return requested == 1 && g_settings.thickChartLines ? 2 : requested; }

HPEN CreateGeometricPen(int width, COLORREF color, DWORD styleFlags)
{
    LOGBRUSH brush = {BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | styleFlags, static_cast<DWORD>(width), &brush, 0, nullptr);
}

void ClipTo(HDC dc, const ChartRect& rect) { IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom); }

void SelectFont(HDC dc, HFONT font)
{
    if (font) SelectObject(dc, font);
}

void DrawPolyline(HDC dc, const ChartPoint* points, int count)
{
    if (count >= 2) Polyline(dc, reinterpret_cast<const POINT*>(points), count);
}

void FillChartRect(HDC dc, const ChartRect& rect, HBRUSH brush)
{
    const RECT area = ToRect(rect);
    FillRect(dc, &area, brush);
}

const PaneGeometry* PaneOf(const ChartView& ctx, int pane)
{
    return pane >= 0 && pane < kMaxPanesPerChart ? &ctx.layout.panes[pane] : nullptr;
}

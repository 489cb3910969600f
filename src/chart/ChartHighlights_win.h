// Marks and backgrounds that other parts of the program put on a chart:
// the signal strip above a daily price pane, the volume-by-price shading
// behind the candles, the background of forecast bars and the highlight of
// a back-tested trade.
#pragma once

#include "chart/ChartLayout.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

void DrawSignalStrip(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last);
void DrawVolumeByPriceShading(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                              int32_t last);
// barRect: the plot the bar's column runs through.
void DrawForecastBarBackground(HDC dc, const ChartSlot& slot, const ChartView& ctx, int32_t bar,
                               const ChartRect& barRect);
void DrawTradeHighlightBar(HDC dc, const ChartSlot& slot, const ChartView& ctx, int32_t bar,
                           const ChartRect& barRect);
void DrawTradeHighlightLines(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last);

// The 33 light and 33 dark grey brushes of the shading (light entry i of
// grey 255 - 2i, dark entry i of grey 6i), made once by the start-up and
// handed down here; null: the shading draws nothing.
void SetShadingBrushes(const HBRUSH* light, const HBRUSH* dark);
// What the last shading paint did: columns accumulated and rectangles filled.
struct ShadingPaintCounts {
    int32_t columns;
    int32_t fills;
};
ShadingPaintCounts LastShadingPaintCounts();

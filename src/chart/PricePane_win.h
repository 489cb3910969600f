// Candle and Ichimoku panes: the price grid, the cloud and the Ichimoku
// lines, the candles, the moving averages, the Bollinger bands and the
// parabolic SAR. Pens and brushes live for one call; the DC's state is
// restored when a call returns.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;
struct RealSeries;

// A candle (kind 0) or Ichimoku (kind 1) pane of a stock in the stock
// table; nothing for any other stock.
void DrawPricePane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last);
// A price-valued line from bar last down to max(first, warmUp), clipped to
// the plot. width 1 is made 2 by the thick chart lines.
void DrawRealSeriesLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                        int32_t last, const RealSeries* series, int paletteIndex, int width, int32_t warmUp);
// The same with each bar drawn shift bars to the right, from bar
// max(first - shift, 25) on, ending before minBar.
void DrawShiftedSeriesLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                           int32_t last, const RealSeries* series, int paletteIndex, int width, int32_t shift,
                           int32_t minBar);
// The cloud between the two leading spans, 25 bars ahead of its bars, in
// upPalette where span 1 lies above span 2 and downPalette elsewhere.
void DrawIchimokuCloud(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                       int upPalette, int downPalette);
// The cloud and, unless cloudOnly, the five Ichimoku lines.
void DrawIchimokuPane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                      bool cloudOnly);
void DrawParabolic(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last);
// The candles of bars last down to first (and the trade highlights behind
// them), within the clip region the caller has set.
void DrawCandles(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last);

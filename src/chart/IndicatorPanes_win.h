// The volume pane and the indicator panes (RSI to advance/decline ratio):
// their scales and level lines, the volume bars and the indicator lines.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;
struct IntSeries;

void DrawVolumePane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last);
// The volume bars of bars last down to first (each after its backgrounds),
// within the clip region the caller has set.
void DrawVolumeBars(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last);
// An indicator series from bar last down to max(first, warmUp) on the
// pane's linear scale, never above the plot's top row + 1; width 1 is made
// 2 by the thick chart lines. withBarBackgrounds: each bar drawn first gets
// its forecast and trade-highlight background. reserved is not read.
void DrawIndicatorLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                       const IntSeries* series, int paletteIndex, int width, int32_t warmUp, int reserved,
                       bool withBarBackgrounds);
// A pane of kinds 3 to 13 by its kind; nothing for any other kind.
void DrawIndicatorPane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last);

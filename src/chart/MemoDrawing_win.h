// The memos placed on one pane.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

// firstRaw may lie before the data (memos anchored off the chart's left edge).
void DrawMemos(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstRaw, int32_t last);

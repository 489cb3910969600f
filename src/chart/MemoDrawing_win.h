// The memos placed on one pane.
#pragma once

#include "app/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartContext;

// firstRaw may lie before the data (memos anchored off the chart's left edge).
void DrawMemos(HDC dc, const ChartSlot& slot, const ChartContext& ctx, int pane, int32_t firstRaw, int32_t last);

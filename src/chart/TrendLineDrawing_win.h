// The trend lines, alert lines and position-averaging rungs of one pane.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

// firstRaw may lie before the data (lines reach off the chart's left edge).
void DrawPaneTrendLines(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstRaw,
                        int32_t last);

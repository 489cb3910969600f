// The trend lines, alert lines and position-averaging rungs of one pane.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

// Every line of the slot's stock, period and pane kind, in its role's
// colour, with the companions of an active watch line, the handles of
// selected and locked lines, the value labels of horizontal lines with the
// ladder texts and profits, the dates of vertical lines, the measuring
// label of a dragged line and the ladders' average lines. firstRaw may lie
// before the data (lines reach off the chart's left edge). The DC is left
// as it was found.
void DrawPaneTrendLines(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstRaw,
                        int32_t last);

// The pens and brushes the drawing made since the start, and how many of
// them are not deleted yet.
struct TrendLineGdiCount {
    int64_t made;
    int64_t alive;
};
TrendLineGdiCount TrendLineGdiObjects();

// The frame's layout and redrawing: every chart rectangle and child placed
// from the settings, each chart laid out before it is invalidated.
#pragma once

#include <cstdint>

// Places every chart and child from the current settings.
void LayoutFrame();
// Lays the chart out again and invalidates it (and the detail list).
void RedrawChart(int slot);
void RedrawAllCharts();

// The chart and pane under a point of the frame: slot -1 outside every
// chart, pane -1 outside every pane (title and date axis).
void FindChartAtPoint(int32_t x, int32_t y, int* slot, int* pane);

// The frame's layout and redrawing: every chart rectangle and child placed
// from the settings, each chart laid out before it is invalidated.
#pragma once

#include "app/FrameRedraw.h"

#include <cstdint>

// The chart and pane under a point of the frame: slot -1 outside every
// chart, pane -1 outside every pane (title and date axis).
void FindChartAtPoint(int32_t x, int32_t y, int* slot, int* pane);

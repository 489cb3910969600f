// The detail list beside the charts: per chart and pane the values of the
// bar it follows.
#pragma once

#include "chart/ChartLayout.h"

#include <windows.h>

// Draws the detail list into its area of the frame.
void DrawValuePanel(HDC dc, const ChartRect& panel);

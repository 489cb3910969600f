// The cursor marks that the mouse (FrameMouse_win.cpp) keeps on the charts
// and that the painting and the display draw again over what they draw.
#pragma once

#include "chart/ChartView.h"

#include <windows.h>

// XOR-draws the cursor marks (dc null: the frame's own); a second identical
// call erases them.
void DrawCursorMarks(HDC dc, bool drawBarBox, bool drawLine);

// The slot's chart with its series, or null.
ChartView* UsableView(int slot);
// The pane exists in the slot's usable chart.
bool IsPaneOf(int slot, int pane);

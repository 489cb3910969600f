// The pointer over the main window's client area: the chart pointers set
// by the hover and the drags, the one with Ctrl, the arrow while the
// no-convert key is held, and the program's own cursors by id.
#pragma once

#include <windows.h>

// The program's cursors of the chart pointers.
constexpr int kChartCursorPen = 238, kChartCursorEndPoint = 239, kChartCursorCopy = 240, kChartCursorSplitter = 269,
              kChartCursorForecast = 271;

HCURSOR ChartArrowCursor();
HCURSOR ChartCrossCursor();
// The program's cursor of the id, the arrow when it cannot be loaded.
HCURSOR ChartProgramCursor(int id);

// The chart pointers: the normal one and the one with Ctrl (may be null);
// the arrow while the no-convert key is held.
void SetChartCursors(HCURSOR normal, HCURSOR withCtrl);
void UpdateChartCursor();
// WM_SETCURSOR over the frame's client area: the chart pointer set last.
bool ApplyFrameCursor();
// The no-convert key down and no mouse button down.
bool IsArrowKeyHeld();

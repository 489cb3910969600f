// The real-simulator grid of a result sheet (class
// "ZO2002TSIMREALWINCLASS"): its buffer is the view's realSim; without
// memory for it there is no grid (null).
#pragma once

#include <windows.h>

bool RegisterRealSimClass();
HWND CreateRealSimGrid(HWND sheetWindow, HWND parent);
void UpdateRealSimScrollRanges(HWND grid);
// The first field of the status bar: the shown simulator's settings.
void WriteRealSimParamLine(HWND sheetWindow);
// Runs the shown simulator when the buffer holds another one (or the
// trades changed), then writes the parameter line.
void EnsureRealSimulatorRun(HWND sheetWindow);

// The main window's commands that the frame carries out itself: the
// screen patterns, the forecast candles, the window sizes and the display
// switches. Every other command is not handled here yet (0).
#pragma once

#include <windows.h>

// 1 when the id was one of these commands, 0 otherwise; menus and toolbar
// are updated after a handled one.
int OnFrameCommand(HWND window, int id);
// The pattern pop-up of pattern index, filled with the pattern names and
// tracked at the screen point.
void TrackPatternPopup(int index, POINT screenPoint);

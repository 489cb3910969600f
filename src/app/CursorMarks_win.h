// The cursor marks that the mouse (FrameMouse_win.cpp) keeps on the charts
// and that the painting and the display draw again over what they draw.
#pragma once

#include <windows.h>

// XOR-draws the cursor marks (dc null: the frame's own); a second identical
// call erases them.
void DrawCursorMarks(HDC dc, bool drawBarBox, bool drawLine);

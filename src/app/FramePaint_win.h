// Painting the frame: every chart of the current pattern, the pane titles,
// the link and fixed buttons, the splitters, the detail list and the
// selection frame, drawn into one memory bitmap and copied at once.
#pragma once

#include <windows.h>

// The WM_PAINT body, into the DC that BeginPaint gave.
void PaintFrame(const PAINTSTRUCT& paint, HDC dc);
// A pane's caption in its title box; highlighted for the selected pane.
void DrawPaneTitle(HDC dc, int slot, int pane, bool highlighted);
// The whole client area drawn into dc (a memory bitmap of the client's
// size); also the frame paint benchmark's body.
void DrawFrameContents(HDC dc);

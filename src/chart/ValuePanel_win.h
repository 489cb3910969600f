// The detail list beside the charts: per chart and pane the values of the
// bar it follows.
#pragma once

#include <windows.h>

// Draws the detail list into the frame's detail-list area.
void DrawValuePanel(HDC dc);

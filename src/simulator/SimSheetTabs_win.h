// The shown tab of a result sheet: the all-trades grid, or the grid of one
// of the real simulators, run when its tab is chosen; the summary, the
// asset graph and the status line follow the tab.
#pragma once

#include "simulator/SimSheetView_win.h"

#include <windows.h>

// The tab control's selection becomes the shown view.
void SelectSimSheetView(HWND window);
// The all-trades view's status line, which says when the result is partial.
void ShowSimSheetPartialStatus(const SimSheetView& view);

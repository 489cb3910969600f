// What the portable code asks of the stock sheet windows
// (StockSheetWindow_win.cpp; without a window system there are none).
#pragma once

#include "platform/Ui.h"

// True when the window is a stock sheet (by its class).
bool IsSheetWindow(WindowRef window);
// Start-up: the sheet window class and the sheets' shared scratch.
void RegisterSheetClass();
// Idle task: re-applies the cursor of a sheet in front.
void UpdateSheetCursorIdle();

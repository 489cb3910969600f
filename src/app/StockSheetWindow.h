// What the portable code asks of the stock sheet windows
// (StockSheetWindow_win.cpp; without a window system there are none).
#pragma once

#include "app/SheetWindowState.h"
#include "platform/Ui.h"

// Start-up: the sheet window class and the sheets' shared scratch.
void RegisterSheetClass();
// Idle task: re-applies the cursor of a sheet in front.
void UpdateSheetCursorIdle();

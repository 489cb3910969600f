// What the portable code asks of the stock sheet windows' state
// (SheetWindowState_win.cpp; without a window system there are none).
#pragma once

#include "platform/Ui.h"

// True when the window is a stock sheet (by its class).
bool IsSheetWindow(WindowRef window);

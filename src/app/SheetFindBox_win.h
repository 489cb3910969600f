// The sheet window's in-cell box: typed text finds a row by code or, by
// name through the stock list, the one stock chosen; a miss is told.
#pragma once

#include "app/SheetWindowState_win.h"

#include <windows.h>

// The box made (hidden) in the window, its handles kept in the state.
void CreateSheetFindBox(HWND window, SheetWindowState* state);

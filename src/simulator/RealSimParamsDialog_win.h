// The shown simulator's parameter dialog (sheet command 33066); one in the
// program at a time.
#pragma once

#include <windows.h>

void EditRealSimParams(HWND sheetWindow);
// The parameter dialog is open for this sheet, which may not close meanwhile.
bool IsRealSimParamsDialogOwner(HWND sheetWindow);

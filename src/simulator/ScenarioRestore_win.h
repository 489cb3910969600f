// Sheet command 33052: dialog 310 chooses where the sheet's scenario and
// signal groups go, a question lists every overwrite, then the restore.
#pragma once

#include "simulator/SimSheet.h"

#include <windows.h>

void RestoreScenarioFromSheet(HWND sheetWindow, const SimSheet& sheet);
INT_PTR CALLBACK RestoreScenarioDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The names of groups 24..123 with entry selection (0..99) chosen.
void FillUserGroupCombo(HWND combo, int selection);

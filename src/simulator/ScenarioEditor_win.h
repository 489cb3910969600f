// The scenario editor (dialog 309) and its rename box (dialog 223).
#pragma once

#include "analysis/ScenarioRecord.h"

#include <windows.h>

// Runs the editor owned by owner over a copy of the scenario table; the
// table changes only on OK and only when the copy differs. IDOK or IDCANCEL.
INT_PTR RunScenarioEditor(HWND owner);
// Fills a combo with the sixteen names of table, with their marks.
void FillScenarioNameCombo(ScenarioTable* table, HWND dialog, int comboId);

// The summary window of a result sheet (class "VO2002ZURAZAZEVUVAROZU"):
// the lines of SummaryLines.h for the shown view.
#pragma once

#include "platform/CommandTable.h"

#include <windows.h>

// Registers the class and loads its pop-up menu.
bool RegisterSummaryClass();
// The sheet's summary window, hidden unless the saved flag shows it.
HWND CreateSummaryWindow(HWND sheetWindow);
// Sheet command 33067 while hidden: created when missing, kept inside the
// sheet, shown, filled for the shown view.
void ShowSimSummaryWindow(HWND sheetWindow);
// The lines for the all-trades view, or for the shown simulator whose run
// the sheet's buffer holds; nothing without a summary window.
void BuildAllTradesSummary(HWND sheetWindow);
void BuildRealSimSummary(HWND sheetWindow);
// The view changed: the scroll range renewed and the window repainted.
void ResizeSimSummaryWindow(HWND summaryWindow);
void UpdateSummaryScrollRange(HWND summaryWindow);
// The pop-up's command table, for the tests.
const CommandRow* SummaryCommandRows(int* rowCount);

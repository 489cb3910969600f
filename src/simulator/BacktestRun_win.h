// The back-test from the menu: the parameters dialog (222), the run with
// its progress dialog (214) on a hidden result sheet, and the sheet shown.
#pragma once

#include <windows.h>

// Dialog 222 owned by owner; true on OK (BacktestSettings then hold the
// parameters).
bool RunBacktestParamsDialog(HWND owner);
// Runs the chosen scenario into the hidden sheet: 0 when the scenario is
// invalid or the run could not start (nothing written, the caller destroys
// the sheet), else 1, also after an abort or the trade limit.
int RunBacktest(HWND sheetWindow);
// The menu command: parameters, a new hidden sheet, the run, the sheet
// shown and marked modified.
void StartBacktest(HWND owner);
// True while a run pumps messages: nothing else may start meanwhile.
bool IsBacktestRunning();
// The workers of the next run (0: as many as the refresh would start).
extern int g_backtestThreads;
// The progress dialog of the running back-test (null when none).
HWND BacktestProgressDialog();

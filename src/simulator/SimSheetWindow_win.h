// The result-sheet windows: each shows one SimSheet with a menu, a
// toolbar, the tabs "全取引" and "Sim-1".."Sim-10", the shown tab's view
// and a status bar. The all-trades grid is TradeGridWindow_win.cpp, the
// real simulators' grid RealSimGrid_win.cpp, the shown tab
// SimSheetTabs_win.cpp, the floating summary window SummaryWindow_win.cpp
// and the asset graph AssetGraph_win.cpp.
#pragma once

#include "platform/CommandTable.h"
#include "simulator/SimSheet.h"
#include "simulator/SimSheetView_win.h"
#include "simulator/SummaryLines.h"

#include <windows.h>

// Opens a sheet window: empty with no path, else the file (an open one is
// offered as a copy, which gets no path). stayHidden leaves it hidden for a
// back-test to fill. The window, or null.
HWND OpenSimSheet(const char* path, bool stayHidden);
// Dropped files and the command line: only names ending in ".tsx" whose
// magic is a result sheet's. 1 when a window was opened.
int TryOpenSimSheetFile(const char* path);
// 0, or the Win32 error of the write (the sheet then keeps its state).
int32_t SaveSimSheet(HWND window);
// -1 when the user cancelled the file dialog, else SaveSimSheet's result.
int32_t SaveSimSheetAs(HWND window);
// 1 when the window was destroyed, 0 when it stays.
int CloseSimSheet(HWND window);
// 1 when the command is one of the sheet's block of ids (those with a row
// of the sheet's table run, one table for every sheet); every one ends
// with the menu's and the toolbar's states from the table's rules.
int HandleSimSheetCommand(HWND window, int command);
// The sheet's command table, for the tests.
const CommandRow* SimSheetCommandRows(int* rowCount);
// A fresh run's result shown: the title and the status line with the
// partial mark, the all-trades summary.
void ShowSimSheetResult(HWND window);
// Registers the sheet class (and installs the sheet's command handler for
// its grids); true when it is registered.
bool RegisterSimSheetClass();

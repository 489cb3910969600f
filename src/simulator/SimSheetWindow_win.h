// The result-sheet windows: each shows one SimSheet with a menu, a
// toolbar, the tabs "全取引" and "Sim-1".."Sim-10", the shown tab's view
// and a status bar. The all-trades grid is TradeGrid_win.cpp, the real
// simulators' grid RealSimGrid_win.cpp, the floating summary window
// SummaryWindow_win.cpp and the asset graph AssetGraph_win.cpp.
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
void SelectSimSheetView(HWND window);
// A fresh run's result shown: the title and the status line with the
// partial mark, the all-trades summary.
void ShowSimSheetResult(HWND window);
int ListSimSheetWindows(HWND* out, int room);

// The all-trades grid (TradeGrid_win.cpp).
bool RegisterTradeGridClass();
HWND CreateTradeGrid(HWND sheetWindow, HWND parent);
void UpdateTradeScrollRanges(HWND grid);
// Columns too narrow for their texts in the grid's font widened (the
// sheet's trades just loaded or run).
void FitTradeGridColumns(HWND grid);
void RepaintTradeGrid(HWND grid);
void HideTradeFindBox(HWND grid);
// The sheet's command 33043.
void CopySelectedTrades(HWND sheetWindow);
// The number of selected trades, 0 unless the all-trades tab is shown.
int CountShownSelectedTrades(HWND sheetWindow);
// The first vertically shown row.
int TradeGridTopRow(HWND grid);
// Idle: the grid's last cursor again while the pointer rests on the grid of
// the sheet in front (other windows may have changed it).
void ReapplyTradeGridCursor();

// The trade of the sheet on the chart (a double click on a grid's row).
void ShowSheetTradeOnChart(HWND sheetWindow, int tradeIndex);

// The real-simulator grid (RealSimGrid_win.cpp): its buffer is the view's
// realSim; without memory for it there is no grid (null).
bool RegisterRealSimClass();
HWND CreateRealSimGrid(HWND sheetWindow, HWND parent);
void UpdateRealSimScrollRanges(HWND grid);
// The first field of the status bar: the shown simulator's settings.
void WriteRealSimParamLine(HWND sheetWindow);
// Runs the shown simulator when the buffer holds another one (or the
// trades changed), then writes the parameter line.
void EnsureRealSimulatorRun(HWND sheetWindow);

// Sheet command 33066 (RealSimParamsDialog_win.cpp): the shown simulator's
// parameter dialog; one in the program at a time.
void EditRealSimParams(HWND sheetWindow);
// The parameter dialog is open for this sheet, which may not close meanwhile.
bool IsRealSimParamsDialogOwner(HWND sheetWindow);

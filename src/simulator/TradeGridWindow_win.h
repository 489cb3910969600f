// The all-trades grid of a result sheet (class "ZO2002TSIMALLWINCLASS"):
// the sheet's trades, sorted by a click on a column's title, selected by
// clicks and drags, found by typing a code or a name.
#pragma once

#include <windows.h>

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
// The first vertically shown row.
int TradeGridTopRow(HWND grid);
// Idle: the grid's last cursor again while the pointer rests on the grid of
// the sheet in front (other windows may have changed it).
void ReapplyTradeGridCursor();

// The trade of the sheet on the chart (a double click on a grid's row).
void ShowSheetTradeOnChart(HWND sheetWindow, int tradeIndex);

// What a stock sheet window keeps and where it is found: the block behind
// each window, the windows of the sheet class, the grid's layout, the top
// row and the repaints and selections that only touch the window.
#pragma once

#include "app/SheetImage.h"
#include "app/SheetWindowState.h"
#include "platform/SheetGrid_win.h"

#include <windows.h>

// What a sheet window keeps: the block (its file image) and the handles of
// its in-cell box, which the file never holds.
struct SheetWindowState {
    StockSheet sheet;
    HWND edit;
    WNDPROC editPrevProc;
};

// The class every sheet window is made of.
const wchar_t* SheetClassName();

// The block of a sheet window, null for any other window.
StockSheet* SheetOf(HWND window);
SheetWindowState* SheetStateOf(HWND window);

// The grid's columns as the shared grid mechanics take them.
GridLayout SheetLayoutOf(HWND window, const StockSheet& sheet);

// Rows first..last selected, the others cleared, first scrolled into view.
void SelectSheetRows(HWND window, int first, int last);
int GetSheetRowCount(HWND window);
// Every sheet's visible rows of the code are repainted.
void RedrawSheetsForStock(PackedStockCode code);

// The row alone selected (with exclusive) and scrolled into view as the
// third shown row unless it is shown already.
void SelectSheetRow(HWND window, int row, bool exclusive);
void RepaintSheet(HWND window);
// The first vertically shown row.
int SheetTopRow(HWND window);
void SetSheetTopRow(HWND window, int row);

// The windows of the sheet class in this thread, front first.
int ListSheetWindows(HWND* out, int room);

// The stock sheet windows: each shows one StockSheet as a grid with a
// header row, the code and name columns fixed at the left and the value
// columns scrolled in pixels, rows scrolled one at a time; selection by
// mouse and keys, column widths dragged, an in-cell box that finds a row
// by code or name, dropped files and double-clicks to the main window's
// chart. The commands of its menu are StockSheetCommands_win.cpp's.
#pragma once

#include "app/SheetImage.h"
#include "app/StockSheetCommands.h"
#include "app/StockSheetWindow.h"
#include "platform/CommandTable.h"

#include <windows.h>
#include <shellapi.h>

// What a sheet window keeps: the block (its file image) and the handles of
// its in-cell box, which the file never holds.
struct SheetWindowState {
    StockSheet sheet;
    HWND edit;
    WNDPROC editPrevProc;
};

// The block of a sheet window, null for any other window.
StockSheet* SheetOf(HWND window);
SheetWindowState* SheetStateOf(HWND window);

// Opens a sheet: with a path the file is loaded (an open one is offered as
// a new untitled copy); without one, or when the file cannot be read, all
// stocks unless empty. The window, or null when nothing was opened.
HWND OpenSheetWindow(const char* path, bool empty);
// Appends a code (the new last row selected alone and scrolled into view
// when scroll is set); nothing at 4999 rows or for another window.
void AddStockToSheet(HWND window, PackedStockCode code, bool scroll);
// Rows first..last selected, the others cleared, first scrolled into view.
void SelectSheetRows(HWND window, int first, int last);
int GetSheetRowCount(HWND window);
// Every sheet's visible rows of the code are repainted.
void RedrawSheetsForStock(PackedStockCode code);
// The dropped files that are stock sheets ("*.bst" of a sheet's size) or
// result sheets ("*.tsx" with a result sheet's magic) open in windows of
// their own; the drop handle is finished.
void HandleDroppedFiles(HDROP drop);

// The row alone selected (with exclusive) and scrolled into view as the
// third shown row unless it is shown already.
void SelectSheetRow(HWND window, int row, bool exclusive);
// The scroll bars from the block's sizes; then the menu state.
void UpdateSheetScrollBars(HWND window);
void RepaintSheet(HWND window);
// The first vertically shown row.
int SheetTopRow(HWND window);
void SetSheetTopRow(HWND window, int row);

// The windows of the sheet class in this thread, front first.
int ListSheetWindows(HWND* out, int room);

// Commands (StockSheetCommands_win.cpp): one table serves every sheet.
// 1 when the id was a command of the sheet (it ran), 0 otherwise; every
// handled id ends with UpdateSheetMenuState.
int OnSheetCommand(HWND window, int id);
// The sheet's command table, for the tests.
const CommandRow* SheetCommandRows(int* rowCount);
// Each item of the sheet's menu with a rule set from it.
void UpdateSheetMenuState(HWND window);
void BuildSheetGroupMenus(HWND window);
void RebuildSheetGroupMenus();
void SortSheetRows(HWND window, int column, bool ascending);
// 1 when the window was destroyed, 0 when it stays.
int CloseSheetWindow(HWND window);
// 1 when no sheet is left, 0 when the user kept one.
int CloseAllSheets();
// The main window's commands 32960, 32973 and 33034.
void OpenNewSheet();
void OpenSheetFileDialog();
void OpenAnyFileDialog();
// 0 on success, else the write's error.
int32_t SaveSheet(HWND window);
// -1 when cancelled, else SaveSheet's result.
int32_t SaveSheetAs(HWND window);
// The rows' text on the clipboard as CF_TEXT and, converted from code page
// 932, as CF_UNICODETEXT. A clipboard that cannot be opened is reported
// once and the blocks are freed. True when both were handed over.
bool PutSheetTextOnClipboard(HWND owner, const char* text, size_t length);

// The stock sheets' commands: one table serves every sheet window's menu
// and keys; the opening of sheet windows, their scroll bars and menu state,
// the group menus, sorting, the clipboard, saving and closing.
#pragma once

#include "app/SheetWindowState_win.h"
#include "app/StockSheetCommands.h"
#include "platform/CommandTable.h"

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <cstdint>

// Opens a sheet: with a path the file is loaded (an open one is offered as
// a new untitled copy); without one, or when the file cannot be read, all
// stocks unless empty. The window, or null when nothing was opened. The
// window procedure sits above this module and registers the class
// (RegisterSheetClass, at start-up): before that every open gives null.
HWND OpenSheetWindow(const char* path, bool empty);
// Appends a code (the new last row selected alone and scrolled into view
// when scroll is set); nothing at 4999 rows or for another window.
void AddStockToSheet(HWND window, PackedStockCode code, bool scroll);
// The dropped files that are stock sheets ("*.bst" of a sheet's size) or
// result sheets ("*.tsx" with a result sheet's magic) open in windows of
// their own; the drop handle is finished.
void HandleDroppedFiles(HDROP drop);
// The scroll bars from the block's sizes; then the menu state.
void UpdateSheetScrollBars(HWND window);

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

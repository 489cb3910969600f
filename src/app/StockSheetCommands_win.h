// The commands of the stock sheet windows' menu and keys, their menu
// state and group menus, the closing with its save questions, the sheet
// commands of the main window, saving and the clipboard.
#pragma once

#include "app/StockSheetCommands.h"
#include "stockdb/Codes.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

int OnSheetCommand(HWND window, int id);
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

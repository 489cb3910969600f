// The stock sheets as the search of the saved quote-information pages
// reaches them (it lives below the main window's layer).
#include "app/StockSheetWindow_win.h"

#include "app/StartupState_win.h"
#include "online/QuoteInfoSearch.h"
#include "online/QuoteInfoSearch_win.h"

namespace {

HWND Window(WindowRef sheet) { return static_cast<HWND>(sheet); }

WindowRef OpenHiddenSheet() { return OpenSheetWindow(nullptr, true); }
int SheetRowCount(WindowRef sheet) { return GetSheetRowCount(Window(sheet)); }
void ShowSheet(WindowRef sheet)
{
    ShowWindow(Window(sheet), g_showCommand);
    UpdateSheetScrollBars(Window(sheet));
}
void AddStock(WindowRef sheet, PackedStockCode code) { AddStockToSheet(Window(sheet), code, true); }
void SelectRows(WindowRef sheet, int first, int last)
{
    SelectSheetRows(Window(sheet), first, last);
    RepaintSheet(Window(sheet));
    UpdateWindow(Window(sheet));
}
void DestroySheet(WindowRef sheet) { DestroyWindow(Window(sheet)); }

}  // namespace

void InstallQuoteSearchHooks()
{
    g_quoteSearchCalls = {OpenHiddenSheet, SheetRowCount, ShowSheet, AddStock, SelectRows, DestroySheet,
                          RunKeywordDialog};
}

// The window side of the chart slots' group combos and stock lists and of
// the search box: filling them, drawing their items, the stock lists'
// subclass, and the keyboard entry into the search box.
#pragma once

#include "stockdb/Codes.h"

#include <windows.h>

// The combo's items are the groups (item i is group i), the selection set.
void FillGroupNameCombo(HWND combo, int selection);
// The list's rows are the group's members; the code's row is selected, or
// the first one for code 0.
void FillGroupMemberList(int group, HWND list, PackedStockCode code);
// The code's row selected in the chart's list and, along the stock links
// in both directions, in the linked charts' lists whose group holds it.
void SelectStockInListWindows(int slot, PackedStockCode code);
// The lists follow the groups line by line while members are placed and
// removed, and are filled again when a whole group changed.
void InstallGroupListHooks();
void RemoveGroupListHooks();
// The chart's stock list subclassed with ChartStockListProc.
void SubclassStockList(int slot);
LRESULT CALLBACK ChartStockListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One item of a stock list or group combo, drawn into dc at rect.
void DrawListItem(const DRAWITEMSTRUCT& item, HDC dc, const RECT& rect, bool isStockList, bool isGroupCombo);
// WM_DRAWITEM of a combo or list of a chart: through the frame's item
// bitmap when the item fits it. False for another control.
bool DrawFrameListItem(const DRAWITEMSTRUCT& item);

// The search box: made hidden with the double-size UI font, at most 120
// characters; destroyed when the fonts change.
bool CreateSearchBox();
void DestroySearchBox();
// Hidden, its whole text selected so that the next character replaces it.
void HideSearchBox();
// WM_CHAR of the frame: TAB steps through the panes, a printable character
// opens the search box over the selected chart and goes into it.
void OnFrameChar(WPARAM character);
LRESULT CALLBACK StockSearchEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The text the user entered in the search box: a code or a name searched,
// the stock shown in the selected chart and the charts linked to it.
void RunStockSearch(const char* text);

// The group pop-up's checks and greying for the selected chart's group.
void UpdateGroupPopup();

// The group commands of the frame's pop-ups and menus on the charts' stock
// lists: sort, remove, clear, add, the clipboard copy with its choice of
// line form (dialog 313) and the import of a code list. The focused chart
// is the frame's selected chart; without one, or without a selected line
// where one is needed, a command does nothing.
#pragma once

#include "stockdb/Codes.h"

#include <cstdint>

#include <windows.h>

void SetFocusedGroupSortOrder(int order);
// code: an operand code, or 0xFFFF for the stock code.
void SetFocusedGroupSortKey(uint16_t code);
void RemoveSelectedStockFromGroup();
void ClearFocusedGroup();
void AddPanelStockToItsGroup();
// The focused chart's stock (useChartStock) or the member selected in its
// list goes into the group.
void AddFocusedStockToGroup(int group, bool useChartStock);
// The codes the store no longer knows leave the manual groups, the
// automatic ones are extracted again, and the lists follow.
void PurgeGroupsAndRefreshLists();

// Every shown chart's list of the group filled again, its first line selected.
void RefreshGroupLists(int group);
// The code's line selected in a list of the group (nothing when absent).
void SelectStockInList(int group, HWND list, PackedStockCode code);
// The member selected in the focused chart's list; false when none.
bool GetSelectedStockInFocusedList(PackedStockCode* code);

void CopyFocusedGroupToClipboard();
INT_PTR CALLBACK ClipboardFormatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ImportGroupFromTextFile();

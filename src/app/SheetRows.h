// The rows of a stock sheet: appending, deleting, the shared clipboard
// sheet, duplicates, the selection by clicks, ranges and keys, and the
// clipboard text of the selected rows. Every row index that comes from the
// pointer or the keys is clamped to the rows before a flag is written.
#pragma once

#include "app/SheetImage.h"

#include <cstddef>

struct StockGroup;

// A row index within 0..rowCount - 1, or -1 when the sheet has no rows.
int ClampSheetRow(const StockSheet& sheet, int row);
int CountSelectedRows(const StockSheet& sheet);

// Appends a row while there are fewer than 4999; modified. False when full.
bool AppendSheetRow(StockSheet* sheet, PackedStockCode code, bool selected);
// Every stock of the stock table in table order, none selected.
void FillSheetWithAllStocks(StockSheet* sheet);
// The group's members in member order, unselected, up to 4999 rows.
void LoadGroupRows(StockSheet* sheet, const StockGroup& group);

// Removes the selected rows (the others keep order and flags); the count removed.
int DeleteSelectedRows(StockSheet* sheet);
// The clipboard sheet holds the selected rows' codes in row order.
void CopySelectedRows(const StockSheet& sheet, StockSheet* clipboard);
// Every flag cleared, the clipboard's codes appended selected; the row
// count before the paste (the first pasted row).
int PasteSheetRows(StockSheet* sheet, const StockSheet& clipboard);
// The first occurrence of each code stays in place; the count removed.
int RemoveDuplicateRows(StockSheet* sheet);
void SelectAllSheetRows(StockSheet* sheet);
void ClearSheetSelection(StockSheet* sheet);

// A plain click: only the row selected (when it is a row), the anchor set.
void SelectOnlySheetRow(StockSheet* sheet, int row);
// Ctrl+click: the row's flag toggled; false beyond the rows.
bool ToggleSheetRow(StockSheet* sheet, int row);
// Rows between a and b (either order, both clamped) selected, all others
// cleared. True when any flag changed.
bool SelectSheetRowRange(StockSheet* sheet, int a, int b);
// Up or Down with the selection: the row to select alone, or -1 when the
// keys scroll a line instead (several rows selected, or no rows at all).
int NextSingleSelection(const StockSheet& sheet, bool down);

// The clipboard text of the selected rows: "code,name" CR LF per row (the
// name empty for a stock the table does not know), zero-terminated. With
// out null, the bytes needed including the zero.
size_t FormatSheetRowsText(const StockSheet& sheet, char* out, size_t size);

// A row's first position whose code is code, -1 when none.
int FindSheetRowByCode(const StockSheet& sheet, PackedStockCode code);

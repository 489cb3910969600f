// The columns of a stock sheet: their headers, the value each shows for a
// row's stock, its text, alignment and colour, and the sort by a column.
#pragma once

#include "app/SheetImage.h"
#include "stockdb/IndicatorParamRecord.h"
#include "stockdb/NumberFormat.h"

#include <cstddef>

constexpr size_t kSheetCellTextBytes = 256;

// DrawText alignments of a cell.
enum SheetCellAlign : int { kSheetAlignLeft = 0, kSheetAlignRight = 2 };

// The header of column 0..36 with the daily periods and the daily period
// word ("日"); an empty text for any other column.
int FormatSheetHeader(int column, const IndicatorParams& daily, const char* dayWord, char* out, size_t size);
// The same with the daily periods of the settings and the UI word table.
int FormatSheetHeaderNow(int column, char* out, size_t size);

// The value of a value column (2..36) for the row's stock, with the
// market-6 rule; 0 for a stock not in the stock table, for a row beyond the
// rows and for any other column.
double GetSheetCellValue(const StockSheet& sheet, int column, int row);

// Writes the cell's text (at most 255 characters) and alignment; returns
// the value its colour follows. A row beyond the rows gives an empty text,
// left aligned. A value that is not finite counts as 0; a value that could
// not be computed shows nothing.
double FormatSheetCell(const StockSheet& sheet, int column, int row, char out[kSheetCellTextBytes], int* alignment);
// FormatSheetCell held to width pixels as measure finds them. A number too
// wide for its cell is shown in thousands, millions or hundred millions
// ("6,633億"); what still does not fit is "#". A cell never shows digits cut
// off its front, which would read as another number.
double FormatSheetCellToFit(const StockSheet& sheet, int column, int row, int width, MeasureTextWidth measure,
                            void* context, char out[kSheetCellTextBytes], int* alignment);

// The palette entry of a right-aligned cell's text (6 rise, 7 fall, 5
// none), -1 for black (left-aligned cells).
int SheetCellColorEntry(double value, const char* text, int alignment);

// The sort key of every row for a column.
void ComputeSheetSortKeys(const StockSheet& sheet, int column, double keys[kSheetRowSlots]);
// Rows ordered by their keys, stably: equal keys keep their order.
void OrderSheetRowsByKeys(StockSheet* sheet, const double keys[kSheetRowSlots], bool ascending);
// Keys, every selection cleared, the order, modified.
void SortSheetRowsBy(StockSheet* sheet, int column, bool ascending);

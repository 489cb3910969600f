// The all-trades grid's portable part: the 29 columns' titles, values and
// cell texts, the stable sort, the selection rules, the search by code,
// the deletion of the selected trades, the clipboard text and the
// highlight a trade sets on the chart. The window is TradeGridWindow_win.cpp.
#pragma once

#include "analysis/ScenarioRecord.h"
#include "simulator/SimSheet.h"
#include "stockdb/NumberFormat.h"

#include <cstddef>
#include <cstdint>

constexpr int kTradeColumns = 29;
constexpr int kTradeFrozenColumns = 2;      // code and name stay at the left
constexpr int kTradeFirstValueColumn = 13;  // 13..28 the value columns of the back-test
constexpr size_t kTradeCellTextBytes = 160;

enum TradeAlign : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

// The column's title (code page 932); columns outside 0..28 give "".
void FormatTradeColumnTitle(const SimSheet& sheet, int column, char* out, size_t size);
// The value the column shows and sorts by; amounts and the percentage in
// 64 bits; NaN for a percentage of an entry amount of 0.
double TradeColumnValue(const SimSheet& sheet, int column, int row);
// The cell's text and alignment; returns the value. Rows outside the
// trades and columns outside 0..28 give "".
double FormatTradeCell(const SimSheet& sheet, int column, int row, char* out, size_t size, int* align);
// Palette entry of a right-aligned cell's text: 6 for a value above 0
// written with "+", 7 below 0, else 5; -1 for other alignments.
int TradeCellColorEntry(double value, const char* text, int align);

// The width a column needs for its title and the trades' texts as measure
// finds them, with the cell's margins; the longest texts in bytes are the
// ones measured.
int32_t TradeColumnTextWidth(const SimSheet& sheet, int column, MeasureTextWidth measure, void* context);
// Every column narrower than its texts widened to them (within the widths a
// column may have); true when any changed.
bool FitTradeColumns(SimSheet* sheet, MeasureTextWidth measure, void* context);

// The sort key of a trade: 0 for a stock no longer in the stock table, the
// code as a number (column 0), the first three name bytes (column 1), else
// the column's value.
double TradeSortKey(const SimSheet& sheet, int column, int row);
// Reorders the trades by the column, stable (equal keys keep their order;
// NaN keys count as lower than any number), and clears the selection.
// Fixed buffers, allocated on the first call: false (nothing changed) when
// they cannot be had.
bool SortTradesBy(SimSheet* sheet, int column, bool ascending);

int CountSelectedTrades(const SimSheet& sheet);
void SelectAllTrades(SimSheet* sheet);
void ClearTradeSelection(SimSheet* sheet);
// Rows anchor..row (row held within the trades) selected, the rest not.
void SelectTradeRange(SimSheet* sheet, int anchor, int row);

enum class TradeClick { Toggled, Range, Single };
// A click on a row with the keys held: Ctrl toggles the row; Shift with an
// anchor selects the range; otherwise the row alone, and it becomes the
// anchor. Rows past the last trade select nothing.
TradeClick ClickTradeRow(SimSheet* sheet, int row, bool ctrl, bool shift);

// The first trade of the code, or -1.
int FindTradeIndexByCode(const SimSheet& sheet, PackedStockCode code);
// The trade alone selected and made the anchor.
void SelectOnlyTrade(SimSheet* sheet, int index);

// Removes every selected trade in one pass, keeping the order of the rest;
// Modified when any went, and the statistics worked out again from the
// trades that remain. The number removed.
int DeleteSelectedTrades(SimSheet* sheet);

// The titles and the selected rows as TAB-separated lines ending in CR LF,
// then a zero byte. Returns the bytes needed (with the zero); writes only
// when room holds them all.
size_t FormatSelectedTradesText(const SimSheet& sheet, char* out, size_t room);

// The exit reason's text, with the numbers of the sheet's scenario and the
// names of the live group table.
void FormatExitReason(const SimSheet& sheet, int16_t reason, char* out, size_t size);

// What the chart marks for the trade: a buy from entry to exit, a sell from
// exit to entry; the price of a still-held exit is none (-1).
TradeHighlight TradeHighlightOf(const TradeRecord& trade);

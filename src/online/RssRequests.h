// The row commands of the spreadsheet link and their scheduler.
#pragma once

#include <cstddef>
#include <cstdint>

// The commands of one row: the row filled with the stock (flag 0 for fixed
// and group rows, 1 for rotation rows), or cleared for -1. True when a
// message was sent.
bool RequestRssRow(int32_t stockIndex, int32_t row, int32_t flag);
void RunRssRequestScheduler();

// The ticker of a stock ("%s.T", "N225", ...); false when the stock gets no
// row (market 5, another index, an unknown market).
bool MakeRssTicker(int32_t stockIndex, char* out, size_t size);
// The row command text; its length, 0 when the row gets nothing.
size_t BuildRssRowCommand(int32_t stockIndex, int32_t row, int32_t flag, int32_t kind, char* out, size_t size);

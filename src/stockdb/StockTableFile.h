// The stock table's files: stock.dat read at start-up or rebuilt from the
// stock master, the time-back table, the master merged into the table, and
// the table written back. Every change that moves records writes the price
// cache back and empties it first.
#pragma once

#include "stockdb/StockTable.h"

#include <cstdint>

// Start-up: reads stock.dat, or rebuilds the table from the master file.
// A stock.dat of the right size whose count is beyond 5000, or whose codes
// in use are out of "0000".."ZZZZ" or listed twice, is damaged: it is kept
// aside and the user told once.
// Returns false only when the table cannot be allocated.
bool LoadStockTable();
// Leaving time-back mode (which the caller has switched off): stock.dat
// replaces the table of the chosen day, read into a scratch image and
// checked (size, count, codes) first. When it cannot be taken the table is
// rebuilt from the master as at start-up, with the recalculation marks
// set; when the master cannot be read either, the table of the chosen day
// stays in memory and is never written to stock.dat. The price cache is
// written back and emptied first.
enum class StockTableReload { Read, Rebuilt, Kept };
StockTableReload ReloadMainStockTable();
// Writes the whole table to stocktb.dat in time-back mode (unless
// forceMain), else to stock.dat. Returns the write's error code.
int32_t SaveStockTable(bool forceMain);

// Merges a master-file image into the table (the price cache is written
// back and emptied first). False when the image was refused.
bool MergeStockInfo(const StockInfoFile* buffer);
// Reads BASEDATA\stockinf.dat and merges it; false (with the refusal beep)
// when the file cannot be read.
bool ReloadStockInfo();
// Merges a chosen master file's bytes: only the two known sizes are taken.
bool MergeStockInfoBytes(const void* bytes, int64_t size);

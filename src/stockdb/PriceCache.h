// Daily price files (DAY\<code>) and the write-behind cache of whole series
// that lets a refresh of all stocks read each file once. A cache block
// belongs to a stock-table index, so the table must not be sorted or merged
// while blocks are held: every such change empties the cache first.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/DailyFile.h"
#include "stockdb/PriceSeries.h"

#include <cstdint>
#include <mutex>

struct PriceCache {
    PriceSeries* block[kMaxStocks];   // null = not cached
    uint32_t dirty[kMaxStocks];       // 1 = the block holds changes not yet written
};

extern PriceCache* g_priceCache;

// Allocates the empty cache; false when out of memory.
bool InitDailyCache();
// Drops every block without writing (exit after the flush, tests); their
// memory stays in the block pool for the next fill.
void FreeDailyCache();
int CountCachedDailySeries();
// True when the stock at that table index has a block; asked under the
// cache's lock, so any thread may ask.
bool IsDailySeriesCached(int index);

// Fills out (room for 5120 bars) with the stock's series from the cache or
// its file, caching it while memory allows. Unknown code: count 0.
void LoadDailySeries(PackedStockCode code, PriceSeries* out);
// The same for threads that take turns at the files: only the file read of
// an uncached series holds readLock; the block, the copy and the clamps
// happen outside it.
void LoadDailySeriesTakingTurns(PackedStockCode code, PriceSeries* out, std::mutex& readLock);
// Stores the series into the cache (marked changed) or, when not cached,
// writes its file at once. Returns 0 or the write's error. In time-back
// mode it refuses with kErrorWriteProtect: every series loaded then is cut
// at the chosen day, and storing one would cut its file.
int32_t SaveDailySeries(PackedStockCode code, const PriceSeries* series);

int CountDirtyDailySeries();
// Writes that stock's series when it is changed. Returns the write's error.
int32_t FlushDailySeriesOfCode(PackedStockCode code);
// The idle write-behind step: writes the first changed series. Returns
// true when one was found (whether or not its write succeeded).
bool FlushOneDailySeries();
// Writes every changed series; the blocks stay. Returns the number of
// series whose write failed (they stay marked changed).
int FlushDailyCache();
// The same without an error box per failed write: the caller tells the
// user, with the Win32 error of the first failed write (0 when none).
int FlushDailyCache(int32_t* firstError);
// The same writing, then every block is freed.
int FlushAndFreeDailyCache();
// On a small machine: writes and drops the whole cache and gives its memory
// back to the system.
void FreeDailyCacheIfLowMemory();

// Fills the cache for a batch run; returns the number of batches needed to
// pass every stock through it.
int PreloadDailySeries();
// Moves the cached window on to the next stocks of the table.
void AdvanceDailyCacheWindow();

// Live prices merged into today's bar: one quote of one stock changes its
// daily series and record, is recomputed, and refreshes what shows it. The
// group lists of a quoted stock are refreshed through a queue while a group
// combo is dropped down, one code per idle pass once it is closed.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceSeries.h"

#include <cstdint>

struct ListUpdateQueue {
    int32_t count;                        // codes waiting, 0..5000
    PackedStockCode codes[kMaxStocks];    // oldest first; a code may stand more than once
    int32_t overflow;                     // 1 when a code found the queue full
};
extern ListUpdateQueue g_listUpdateQueue;

// Merges bar (dated date) into the stock's daily data with its quote time
// (hour << 16 | minute << 8 | second); true when the stock was changed.
// Refused: an unknown stock, a date before the record's last bar or after
// today, a day already closed, time-back mode, and a series whose file
// holds bars that could not be read.
bool ApplyRealtimeQuote(PackedStockCode code, const DailyBar& bar, PackedDate date, int32_t time);

// Allocates the work series of the merge (start-up); false when out of memory.
bool AllocRealtimeQuoteSeries();
void FreeRealtimeQuoteSeries();

// Idle task: one queued code's group lists, or the whole recomputation
// after an overflow; nothing while a group combo is dropped down.
void DrainListUpdateQueueIdle();

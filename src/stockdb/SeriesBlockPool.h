// The blocks the price cache keeps its series in. They come from one
// stretch of address space, reserved on first use and committed a slab at a
// time as the cache grows, and stay when the cache lets them go: a block
// given back is handed out again with its pages already in memory, so
// filling the cache after it was emptied stalls on no fresh page.
#pragma once

#include "stockdb/PriceSeries.h"

// A block whose bytes are left from its last use (or zero); null when the
// pool is used up or the system refuses memory. Any thread may call.
PriceSeries* TakeSeriesBlock();
// Gives a block from TakeSeriesBlock back to the pool; null is ignored.
void GiveBackSeriesBlock(PriceSeries* block);
// Returns the pool's memory to the system when no block is out (a small
// machine drops its cache); the next take starts a fresh pool.
void ReleaseSeriesPoolIfIdle();

int CountSeriesBlocksOut();
// Blocks whose memory the pool holds, out or free.
int CountSeriesBlocksCommitted();

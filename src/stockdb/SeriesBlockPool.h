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

// The memory load (per cent) up to which the price cache takes blocks.
constexpr uint32_t kSeriesCacheMemoryLoadLimit = 90;

// Brings the memory of the first blocks (room for that many series) in on a
// thread of its own and returns at once: start-up asks for it once the stock
// table is known, so that the first fill of the cache finds its blocks in
// memory instead of clearing fresh pages while the user waits. The pool grows
// a slab at a time under its lock, as a take grows it, on half the machine's
// cores; a take meanwhile waits at most for the slab being brought in. It
// stops at that many blocks, at the pool's end, when the memory load reaches
// the cache's limit, or when the pool is released. A call while one runs does
// nothing.
void PrepareSeriesBlocksInBackground(int blocks);
// Waits until the preparation above has ended (none running: returns at once).
void WaitForSeriesBlockPreparation();

int CountSeriesBlocksOut();
// Blocks whose memory the pool holds, out or free.
int CountSeriesBlocksCommitted();

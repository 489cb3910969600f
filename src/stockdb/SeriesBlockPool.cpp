// The pool keeps the blocks given back on a stack, so that the block most
// recently used, whose pages are surely still in memory, goes out first,
// and hands out untouched blocks in address order only when the stack is
// empty. Its own small lock lets the refresh workers take and give back
// blocks without holding the cache's lock.
#include "stockdb/SeriesBlockPool.h"

#include "platform/Platform.h"

#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_POOL_POISONS 1
#endif
#endif
#ifdef VELMORA_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Room for every stock's block and for the few a reader holds for a
// moment while another thread caches the same stock.
constexpr int kPoolBlocks = kMaxStocks + 64;
// Blocks committed at once (about 31 MB): the pool grows in twenty steps,
// each bringing its pages into memory on several threads at once.
constexpr int kSlabBlocks = 256;
constexpr size_t kPoolBytes = sizeof(PriceSeries) * kPoolBlocks;

std::mutex s_poolLock;
PriceSeries* s_base = nullptr;     // the reserved stretch; null until the first take
int s_committed = 0;               // blocks [0, s_committed) are committed
int s_untouched = 0;               // blocks [s_untouched, ...) were never handed out
int s_out = 0;
PriceSeries* s_free[kPoolBlocks];  // blocks given back, the latest on top
int s_freeCount = 0;

// Under a sanitizer a block is poisoned while it is in the pool, so that a
// block used after its return is reported.
void MarkInPool(void* start, size_t bytes)
{
#ifdef VELMORA_POOL_POISONS
    ASAN_POISON_MEMORY_REGION(start, bytes);
#else
    (void)start, (void)bytes;
#endif
}

void MarkHandedOut(void* start, size_t bytes)
{
#ifdef VELMORA_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#else
    (void)start, (void)bytes;
#endif
}

bool CommitNextSlab()
{
    if (!s_base) s_base = static_cast<PriceSeries*>(PlatformReserveMemory(kPoolBytes));
    if (!s_base || s_committed >= kPoolBlocks) return false;
    int blocks = kPoolBlocks - s_committed < kSlabBlocks ? kPoolBlocks - s_committed : kSlabBlocks;
    size_t bytes = sizeof(PriceSeries) * static_cast<size_t>(blocks);
    if (!PlatformCommitMemory(s_base + s_committed, bytes)) return false;
    MarkInPool(s_base + s_committed, bytes);
    s_committed += blocks;
    return true;
}

PriceSeries* TakeUnderLock()
{
    if (s_freeCount > 0) return s_free[--s_freeCount];
    if (s_untouched >= s_committed && !CommitNextSlab()) return nullptr;
    return s_base + s_untouched++;
}

}  // namespace

PriceSeries* TakeSeriesBlock()
{
    std::lock_guard<std::mutex> hold(s_poolLock);
    PriceSeries* block = TakeUnderLock();
    if (!block) return nullptr;
    ++s_out;
    MarkHandedOut(block, sizeof(PriceSeries));
    return block;
}

void GiveBackSeriesBlock(PriceSeries* block)
{
    if (!block) return;
    std::lock_guard<std::mutex> hold(s_poolLock);
    MarkInPool(block, sizeof(PriceSeries));
    s_free[s_freeCount++] = block;
    --s_out;
}

void ReleaseSeriesPoolIfIdle()
{
    std::lock_guard<std::mutex> hold(s_poolLock);
    if (!s_base || s_out > 0) return;
    MarkHandedOut(s_base, sizeof(PriceSeries) * static_cast<size_t>(s_committed));
    PlatformReleaseMemory(s_base, kPoolBytes);
    s_base = nullptr;
    s_committed = 0;
    s_untouched = 0;
    s_freeCount = 0;
}

int CountSeriesBlocksOut()
{
    std::lock_guard<std::mutex> hold(s_poolLock);
    return s_out;
}

int CountSeriesBlocksCommitted()
{
    std::lock_guard<std::mutex> hold(s_poolLock);
    return s_committed;
}

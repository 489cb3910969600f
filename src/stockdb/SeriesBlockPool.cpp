// The pool keeps the blocks given back on a stack, so that the block most
// recently used, whose pages are surely still in memory, goes out first,
// and hands out untouched blocks in address order only when the stack is
// empty. Its own small lock lets the refresh workers take and give back
// blocks without holding the cache's lock.
#include "stockdb/SeriesBlockPool.h"

#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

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

// threads: as for PlatformCommitMemory (0 for a take, which the user may be
// waiting on).
bool CommitNextSlab(int threads = 0)
{
    if (!s_base) s_base = static_cast<PriceSeries*>(PlatformReserveMemory(kPoolBytes));
    if (!s_base || s_committed >= kPoolBlocks) return false;
    int blocks = kPoolBlocks - s_committed < kSlabBlocks ? kPoolBlocks - s_committed : kSlabBlocks;
    size_t bytes = sizeof(PriceSeries) * static_cast<size_t>(blocks);
    if (!PlatformCommitMemory(s_base + s_committed, bytes, threads)) return false;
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

// The background preparation. Its thread is joined before a new one starts,
// by the wait, and at the latest when the program's statics are destroyed
// (it stops after its current slab then).
std::atomic<bool> s_stopPreparation{false};
std::atomic<bool> s_preparing{false};   // its thread has not yet ended its loop

struct PreparationThread {
    std::mutex lock;   // guards thread
    std::thread thread;
    ~PreparationThread()
    {
        s_stopPreparation = true;
        std::lock_guard<std::mutex> hold(lock);
        if (thread.joinable()) thread.join();
    }
};
PreparationThread s_preparation;

// One slab under the lock; false when the preparation is done.
bool PrepareOneSlab(int blocks, int threads)
{
    std::lock_guard<std::mutex> hold(s_poolLock);
    if (s_stopPreparation || s_committed >= blocks) return false;
    if (PlatformGetMemoryStatus().loadPercent >= kSeriesCacheMemoryLoadLimit) return false;
    return CommitNextSlab(threads);
}

void PrepareSlabs(int blocks)
{
    const int threads = std::max(static_cast<int>(std::thread::hardware_concurrency() / 2), 1);
    while (PrepareOneSlab(blocks, threads)) {
    }
    s_preparing = false;
}

}  // namespace

void PrepareSeriesBlocksInBackground(int blocks)
{
    std::lock_guard<std::mutex> hold(s_preparation.lock);
    // One told to stop (the pool was released) ends after its slab.
    if (s_preparing && !s_stopPreparation) return;
    if (s_preparation.thread.joinable()) s_preparation.thread.join();
    s_stopPreparation = false;
    s_preparing = true;
    try {
        s_preparation.thread = std::thread(PrepareSlabs, std::min(blocks, kPoolBlocks));
    } catch (const std::system_error&) {
        // No thread: the first fill brings the pages in itself, as without
        // the preparation.
        s_preparing = false;
    }
}

void WaitForSeriesBlockPreparation()
{
    std::lock_guard<std::mutex> hold(s_preparation.lock);
    if (s_preparation.thread.joinable()) s_preparation.thread.join();
}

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
    if (s_out > 0) return;
    // Also before the preparation reserved the pool: it must not bring in
    // what was just let go.
    s_stopPreparation = true;
    if (!s_base) return;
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

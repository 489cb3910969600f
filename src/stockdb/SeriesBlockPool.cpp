// The pool keeps the blocks given back on a stack, so that the block most
// recently used, whose pages are surely still in memory, goes out first,
// and hands out untouched blocks in address order only when the stack is
// empty. Its own small lock lets the refresh workers take and give back
// blocks without holding the cache's lock. Once a quarter of the last
// committed slab is handed out, the next slab is committed on a thread of
// its own, so that a cache filling up reads its files while the pages it
// will need next are brought in.
#include "stockdb/SeriesBlockPool.h"

#include "platform/Platform.h"

#include <mutex>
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

// The slab being committed ahead: blocks [s_committed, s_committed +
// blocks), which nobody touches until the thread is joined under the lock.
struct CommitAhead {
    std::thread thread;
    int blocks = 0;
    bool committed = false;
    // The process may end with a commit under way.
    ~CommitAhead()
    {
        if (thread.joinable()) thread.join();
    }
};
CommitAhead s_ahead;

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

int NextSlabBlocks() { return kPoolBlocks - s_committed < kSlabBlocks ? kPoolBlocks - s_committed : kSlabBlocks; }

size_t BytesOf(int blocks) { return sizeof(PriceSeries) * static_cast<size_t>(blocks); }

// Blocks committed (now or ahead) join the pool.
void AddCommitted(int blocks)
{
    MarkInPool(s_base + s_committed, BytesOf(blocks));
    s_committed += blocks;
}

// Waits for the slab committed ahead (if any); false when it failed.
bool JoinCommitAhead()
{
    if (!s_ahead.thread.joinable()) return false;
    s_ahead.thread.join();
    if (!s_ahead.committed) return false;
    AddCommitted(s_ahead.blocks);
    return true;
}

void StartCommitAhead()
{
    if (s_ahead.thread.joinable() || s_committed >= kPoolBlocks) return;
    s_ahead.blocks = NextSlabBlocks();
    s_ahead.committed = false;
    PriceSeries* start = s_base + s_committed;
    const size_t bytes = BytesOf(s_ahead.blocks);
    s_ahead.thread = std::thread([start, bytes] { s_ahead.committed = PlatformCommitMemory(start, bytes); });
}

bool CommitNextSlab()
{
    if (!s_base) s_base = static_cast<PriceSeries*>(PlatformReserveMemory(kPoolBytes));
    if (!s_base) return false;
    // A failed commit ahead is tried once more here.
    if (JoinCommitAhead()) return true;
    if (s_committed >= kPoolBlocks) return false;
    const int blocks = NextSlabBlocks();
    if (!PlatformCommitMemory(s_base + s_committed, BytesOf(blocks))) return false;
    AddCommitted(blocks);
    return true;
}

PriceSeries* TakeUnderLock()
{
    if (s_freeCount > 0) return s_free[--s_freeCount];
    if (s_untouched >= s_committed && !CommitNextSlab()) return nullptr;
    if (s_committed - s_untouched <= kSlabBlocks * 3 / 4) StartCommitAhead();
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
    JoinCommitAhead();
    MarkHandedOut(s_base, BytesOf(s_committed));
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

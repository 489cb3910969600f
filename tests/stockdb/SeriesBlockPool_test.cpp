// The price cache's block pool brought into memory ahead of the first fill:
// how far the background preparation goes, what stops it, and blocks taken
// while it still runs.
#include "platform/Platform.h"
#include "stockdb/SeriesBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

// Blocks one slab of the pool holds: the preparation grows the pool a slab
// at a time, as a take does.
constexpr int kSlab = 256;

class SeriesBlockPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReleaseSeriesPoolIfIdle();
        ASSERT_EQ(CountSeriesBlocksCommitted(), 0);
        SetMemoryLoad(10);
    }

    void TearDown() override
    {
        WaitForSeriesBlockPreparation();
        ReleaseSeriesPoolIfIdle();
        g_platformTestHooks.memoryOverride = false;
    }

    static void SetMemoryLoad(uint32_t percent)
    {
        g_platformTestHooks.memory = MemoryStatus{percent, uint64_t(8) << 30, uint64_t(1) << 40};
        g_platformTestHooks.memoryOverride = true;
    }
};

struct PreparationCase {
    uint32_t memoryLoad;
    int blocksAsked;
    int committedAfter;
};

// Whole slabs up to the blocks asked for, none while the memory load is at
// the cache's limit; nothing is handed out by it.
TEST_F(SeriesBlockPoolTest, PreparationCommitsTheSlabsAskedForWhileMemoryAllows)
{
    const PreparationCase cases[] = {
        {10, 1, kSlab},
        {10, kSlab + 1, 2 * kSlab},
        {kSeriesCacheMemoryLoadLimit - 1, 2 * kSlab, 2 * kSlab},
        {kSeriesCacheMemoryLoadLimit, 2 * kSlab, 0},
        {10, 0, 0},
    };
    for (const PreparationCase& row : cases) {
        SCOPED_TRACE(testing::Message() << row.memoryLoad << " % " << row.blocksAsked);
        SetMemoryLoad(row.memoryLoad);
        PrepareSeriesBlocksInBackground(row.blocksAsked);
        WaitForSeriesBlockPreparation();
        EXPECT_EQ(CountSeriesBlocksCommitted(), row.committedAfter);
        EXPECT_EQ(CountSeriesBlocksOut(), 0);
        ReleaseSeriesPoolIfIdle();
    }
}

// A pool released before or while it is prepared stays released: the
// preparation ends instead of reserving a new one.
TEST_F(SeriesBlockPoolTest, ReleaseEndsThePreparation)
{
    PrepareSeriesBlocksInBackground(8 * kSlab);
    ReleaseSeriesPoolIfIdle();
    WaitForSeriesBlockPreparation();
    EXPECT_EQ(CountSeriesBlocksCommitted(), 0);

    // A later request prepares again.
    PrepareSeriesBlocksInBackground(kSlab);
    WaitForSeriesBlockPreparation();
    EXPECT_EQ(CountSeriesBlocksCommitted(), kSlab);
}

// The first fill may start while the preparation still runs: threads taking
// and writing blocks meanwhile get distinct blocks that keep what was
// written, and the pool ends with every slab asked for.
TEST_F(SeriesBlockPoolTest, ConcurrentTakesDuringThePreparationGetDistinctBlocks)
{
    constexpr int kThreads = 4;
    constexpr int kBlocksEach = 160;
    PrepareSeriesBlocksInBackground(3 * kSlab);
    std::vector<PriceSeries*> taken[kThreads];
    std::thread takers[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        takers[t] = std::thread([t, &taken] {
            for (int k = 0; k < kBlocksEach; ++k) {
                PriceSeries* block = TakeSeriesBlock();
                if (!block) return;
                block->code = static_cast<PackedStockCode>(t * 1000 + k);
                block->count = k;
                block->bars[kMaxDailyBars - 1].close = t;
                taken[t].push_back(block);
            }
        });
    }
    for (std::thread& taker : takers) taker.join();
    WaitForSeriesBlockPreparation();

    std::set<PriceSeries*> distinct;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(static_cast<int>(taken[t].size()), kBlocksEach) << t;
        for (int k = 0; k < kBlocksEach; ++k) {
            const PriceSeries* block = taken[t][static_cast<size_t>(k)];
            EXPECT_EQ(block->code, static_cast<PackedStockCode>(t * 1000 + k));
            EXPECT_EQ(block->count, k);
            EXPECT_EQ(block->bars[kMaxDailyBars - 1].close, t);
            distinct.insert(taken[t][static_cast<size_t>(k)]);
        }
    }
    EXPECT_EQ(static_cast<int>(distinct.size()), kThreads * kBlocksEach);
    EXPECT_EQ(CountSeriesBlocksOut(), kThreads * kBlocksEach);
    EXPECT_EQ(CountSeriesBlocksCommitted(), 3 * kSlab);
    for (const std::vector<PriceSeries*>& blocks : taken)
        for (PriceSeries* block : blocks) GiveBackSeriesBlock(block);
    EXPECT_EQ(CountSeriesBlocksOut(), 0);
}

}  // namespace

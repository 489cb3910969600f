// The write-behind cache of daily series: what is cached and when, what the
// caller gets, the order and failure handling of the write-back, the batch
// window, and loads and saves from several threads.
#include "DailyPriceFixture.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "stockdb/DailyFile.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SeriesBlockPool.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockDbHooks.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kBlockBytes = sizeof(PriceSeries);

class PriceCacheTest : public DailyPriceTest {
protected:
    bool IsCached(int index) const { return g_priceCache->block[index] != nullptr; }
    bool IsDirty(int index) const { return IsCached(index) && g_priceCache->dirty[index] != 0; }

    void LoadEveryStock()
    {
        SeriesBuffer scratch = NewSeriesBuffer();
        for (int i = 0; i < g_stockTable->count; ++i) LoadDailySeries(CodeAt(i), scratch.get());
    }

    // A changed version of a stock's file series: one more bar and other prices.
    SeriesBuffer ChangedSeries(int index, int32_t base) const
    {
        return MakeSeries(CodeAt(index), 21 + index, PackDate(2020, 1, 6), base);
    }

    SeriesBuffer FileOf(int index) const { return ReadDayFileBytes(CodeAt(index)); }

    void SetMemory(uint32_t loadPercent, uint64_t totalPhysical, uint64_t availableVirtual)
    {
        g_platformTestHooks.memory = MemoryStatus{loadPercent, totalPhysical, availableVirtual};
        g_platformTestHooks.memoryOverride = true;
    }
};

TEST_F(PriceCacheTest, LoadedSeriesIsCachedAndServedFromTheCacheAfterwards)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    SeriesBuffer loaded = NewSeriesBuffer();
    LoadDailySeries(Code("1003"), loaded.get());
    EXPECT_TRUE(SameBars(*loaded, *FileSeries(2)));
    EXPECT_EQ(CountCachedDailySeries(), 1);
    ASSERT_TRUE(IsCached(2));
    EXPECT_FALSE(IsDirty(2));

    Remove("DAY/1003");
    loaded = NewSeriesBuffer();
    LoadDailySeries(Code("1003"), loaded.get());
    EXPECT_TRUE(SameBars(*loaded, *FileSeries(2)));
    EXPECT_EQ(CountCachedDailySeries(), 1);
}

TEST_F(PriceCacheTest, UnknownCodeGivesAnEmptySeriesAndCachesNothing)
{
    FillTenStocksWithFiles();
    WriteDayFile(*MakeSeries(Code("9999"), 5, PackDate(2020, 1, 6), 100));   // a file alone is not enough
    SeriesBuffer loaded = MakeSeries(Code("1001"), 30, PackDate(2020, 1, 6), 100);
    LoadDailySeries(Code("9999"), loaded.get());
    EXPECT_EQ(loaded->count, 0);
    EXPECT_EQ(CountCachedDailySeries(), 0);

    SeriesBuffer series = MakeSeries(Code("9999"), 7, PackDate(2021, 1, 6), 100);
    EXPECT_EQ(SaveDailySeries(Code("9999"), series.get()), 0);
    EXPECT_EQ(ReadBytes("DAY/9999").size(), 8u + 24u * 5u);   // the file was not touched
    EXPECT_EQ(CountDirtyDailySeries(), 0);
}

TEST_F(PriceCacheTest, NegativeVolumeIsZeroInTheCopyButKeptInTheBlock)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    SeriesBuffer series = FileSeries(1);
    series->bars[3].volume = -5;
    WriteDayFile(*series);

    for (int pass = 0; pass < 2; ++pass) {   // from the file, then from the cache
        SCOPED_TRACE(pass);
        SeriesBuffer loaded = NewSeriesBuffer();
        LoadDailySeries(Code("1002"), loaded.get());
        ASSERT_EQ(loaded->count, series->count);
        EXPECT_EQ(loaded->bars[3].volume, 0);
        EXPECT_EQ(loaded->bars[4].volume, series->bars[4].volume);
        ASSERT_TRUE(IsCached(1));
        EXPECT_EQ(g_priceCache->block[1]->bars[3].volume, -5);
    }
}

struct MemoryLoadCase {
    uint32_t loadPercent;
    bool cached;
};

// No block is made from 90 % memory load on; an uncached series is saved
// straight to its file.
TEST_F(PriceCacheTest, HighMemoryLoadServesUncachedAndSavesAtOnce)
{
    const MemoryLoadCase cases[] = {{0, true}, {89, true}, {90, false}, {99, false}};
    FillTenStocksWithFiles();
    for (const MemoryLoadCase& row : cases) {
        SCOPED_TRACE(row.loadPercent);
        FlushAndFreeDailyCache();
        WriteDayFile(*FileSeries(4));
        SetMemoryLoad(row.loadPercent);

        SeriesBuffer loaded = NewSeriesBuffer();
        LoadDailySeries(Code("1005"), loaded.get());
        EXPECT_TRUE(SameBars(*loaded, *FileSeries(4)));
        EXPECT_EQ(IsCached(4), row.cached);
        EXPECT_EQ(CountCachedDailySeries(), row.cached ? 1 : 0);

        SeriesBuffer changed = ChangedSeries(4, 7000);
        EXPECT_EQ(SaveDailySeries(Code("1005"), changed.get()), 0);
        EXPECT_EQ(CountDirtyDailySeries(), row.cached ? 1 : 0);
        EXPECT_TRUE(SameBars(*FileOf(4), row.cached ? *FileSeries(4) : *changed));
        LoadDailySeries(Code("1005"), loaded.get());
        EXPECT_TRUE(SameBars(*loaded, *changed));
    }
}

TEST_F(PriceCacheTest, SaveIntoTheCacheIsWrittenOnlyByAFlush)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    LoadEveryStock();
    SeriesBuffer changed = ChangedSeries(5, 4200);
    EXPECT_EQ(SaveDailySeries(CodeAt(5), changed.get()), 0);
    EXPECT_TRUE(IsDirty(5));
    EXPECT_EQ(CountDirtyDailySeries(), 1);
    EXPECT_TRUE(SameBars(*FileOf(5), *FileSeries(5)));

    SeriesBuffer loaded = NewSeriesBuffer();
    LoadDailySeries(CodeAt(5), loaded.get());
    EXPECT_TRUE(SameBars(*loaded, *changed));

    EXPECT_EQ(FlushDailySeriesOfCode(CodeAt(4)), 0);   // not changed: nothing to write
    EXPECT_TRUE(SameBars(*FileOf(5), *FileSeries(5)));
    EXPECT_EQ(FlushDailySeriesOfCode(CodeAt(5)), 0);
    EXPECT_TRUE(SameBars(*FileOf(5), *changed));
    EXPECT_EQ(FileOf(5)->code, CodeAt(5));
    EXPECT_FALSE(IsDirty(5));
    EXPECT_TRUE(IsCached(5));
}

TEST_F(PriceCacheTest, SaveOfAnUncachedStockWritesItsFileAtOnce)
{
    FillTenStocksWithFiles();
    SeriesBuffer changed = ChangedSeries(7, 333);
    EXPECT_EQ(SaveDailySeries(CodeAt(7), changed.get()), 0);
    EXPECT_TRUE(SameBars(*FileOf(7), *changed));
    EXPECT_EQ(CountCachedDailySeries(), 0);
}

TEST_F(PriceCacheTest, IdleWriteTakesTheFirstChangedSeriesInTableOrder)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    LoadEveryStock();
    SeriesBuffer late = ChangedSeries(6, 6000), early = ChangedSeries(2, 2000);
    SaveDailySeries(CodeAt(6), late.get());
    SaveDailySeries(CodeAt(2), early.get());

    EXPECT_TRUE(FlushOneDailySeries());
    EXPECT_TRUE(SameBars(*FileOf(2), *early));
    EXPECT_TRUE(SameBars(*FileOf(6), *FileSeries(6)));
    EXPECT_EQ(CountDirtyDailySeries(), 1);

    EXPECT_TRUE(FlushOneDailySeries());
    EXPECT_TRUE(SameBars(*FileOf(6), *late));
    EXPECT_FALSE(FlushOneDailySeries());
    EXPECT_EQ(CountDirtyDailySeries(), 0);
    EXPECT_EQ(CountCachedDailySeries(), 10);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

// The write of stock "1002" fails (access denied to its file).
class FailedWritePriceCacheTest : public PriceCacheTest {
protected:
    void SetUp() override
    {
        PriceCacheTest::SetUp();
        FillTenStocksWithFiles();
        SetMemoryLoad(10);
        LoadEveryStock();
        plan_.operation = FileOperation::Open;
        plan_.pathPrefix = "DAY\\1002";
        plan_.error = kErrorAccessDenied;
    }
    FileFaultPlan plan_;
};

// The idle loop must not report the same failure on every pass: a series
// whose write failed waits until it changes again or the whole cache is
// written.
TEST_F(FailedWritePriceCacheTest, IdleWriteSkipsAFailedSeriesUntilItChangesAgain)
{
    SeriesBuffer first = ChangedSeries(1, 1111), other = ChangedSeries(4, 4444);
    SaveDailySeries(CodeAt(1), first.get());
    SaveDailySeries(CodeAt(4), other.get());
    ArmFileFault(&plan_);

    EXPECT_TRUE(FlushOneDailySeries());
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(g_uiEventLog.lastErrorCode, kErrorAccessDenied);
    EXPECT_TRUE(IsDirty(1));
    EXPECT_TRUE(SameBars(*FileOf(1), *FileSeries(1)));

    EXPECT_TRUE(FlushOneDailySeries());   // passes "1002" by
    EXPECT_TRUE(SameBars(*FileOf(4), *other));
    EXPECT_FALSE(FlushOneDailySeries());
    EXPECT_FALSE(FlushOneDailySeries());
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(CountDirtyDailySeries(), 1);

    SeriesBuffer second = ChangedSeries(1, 2222);
    SaveDailySeries(CodeAt(1), second.get());
    EXPECT_TRUE(FlushOneDailySeries());   // changed again: tried again
    EXPECT_EQ(g_uiEventLog.errorBoxes, 2);

    DisarmFileFault();
    SaveDailySeries(CodeAt(1), second.get());
    EXPECT_TRUE(FlushOneDailySeries());
    EXPECT_TRUE(SameBars(*FileOf(1), *second));
    EXPECT_EQ(CountDirtyDailySeries(), 0);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 2);
}

TEST_F(FailedWritePriceCacheTest, WholeCacheFlushRetriesFailedSeriesAndCountsFailures)
{
    SeriesBuffer first = ChangedSeries(1, 1111), other = ChangedSeries(8, 8888);
    SaveDailySeries(CodeAt(1), first.get());
    SaveDailySeries(CodeAt(8), other.get());
    ArmFileFault(&plan_);

    EXPECT_EQ(FlushDailyCache(), 1);
    EXPECT_TRUE(SameBars(*FileOf(8), *other));
    EXPECT_TRUE(IsDirty(1));
    EXPECT_EQ(FlushDailyCache(), 1);   // still changed, so tried again
    EXPECT_EQ(g_uiEventLog.errorBoxes, 2);
    EXPECT_FALSE(FlushOneDailySeries());

    DisarmFileFault();
    EXPECT_EQ(FlushDailyCache(), 0);
    EXPECT_TRUE(SameBars(*FileOf(1), *first));
    EXPECT_EQ(CountDirtyDailySeries(), 0);
    EXPECT_EQ(CountCachedDailySeries(), 10);
}

TEST_F(FailedWritePriceCacheTest, FlushAndFreeRetriesAFailedSeriesThenEmptiesTheCache)
{
    SeriesBuffer first = ChangedSeries(1, 1111);
    SaveDailySeries(CodeAt(1), first.get());
    ArmFileFault(&plan_);
    EXPECT_TRUE(FlushOneDailySeries());
    EXPECT_FALSE(FlushOneDailySeries());
    DisarmFileFault();

    EXPECT_EQ(FlushAndFreeDailyCache(), 0);
    EXPECT_TRUE(SameBars(*FileOf(1), *first));
    EXPECT_EQ(CountCachedDailySeries(), 0);
    EXPECT_EQ(CountDirtyDailySeries(), 0);

    // When the write still fails the failure is counted and the cache emptied.
    LoadEveryStock();
    SaveDailySeries(CodeAt(1), ChangedSeries(1, 5555).get());
    ArmFileFault(&plan_);
    EXPECT_EQ(FlushAndFreeDailyCache(), 1);
    EXPECT_EQ(CountCachedDailySeries(), 0);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(IsCached(i)) << i;
}

// The whole write-back writes its series on several threads. One flush to
// the disk fails (which file's is up to the threads): that file keeps its
// old bytes and its series stays changed, every other file is replaced, no
// temporary copy is left, and the failure is counted.
std::atomic<int> s_flushFailuresLeft{0};

int32_t FailFlushesWhileAnyLeft(FileOperation operation, const char*, void*)
{
    if (operation != FileOperation::Flush) return 0;
    return s_flushFailuresLeft.fetch_sub(1) > 0 ? kErrorWriteFault : 0;
}

TEST_F(PriceCacheTest, WholeCacheFlushOnThreadsKeepsTheFileWhoseFlushFailed)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    LoadEveryStock();
    std::vector<SeriesBuffer> changed;
    for (int i = 0; i < 10; ++i) {
        changed.push_back(ChangedSeries(i, 1000 * (i + 1)));
        SaveDailySeries(CodeAt(i), changed.back().get());
    }
    s_flushFailuresLeft = 1;
    InstallFileFault(FailFlushesWhileAnyLeft, nullptr);
    int32_t firstError = 0;
    EXPECT_EQ(FlushDailyCache(&firstError), 1);
    RemoveFileFault();
    EXPECT_EQ(firstError, kErrorWriteFault);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);

    int kept = 0;
    for (int i = 0; i < 10; ++i) {
        kept += IsDirty(i);
        EXPECT_TRUE(SameBars(*FileOf(i), IsDirty(i) ? *FileSeries(i) : *changed[i])) << i;
        char relative[kMaxPathBytes];
        MakeDailyFilePath(CodeAt(i), relative, sizeof relative);
        EXPECT_FALSE(Exists(std::string(relative) + ".~tmp")) << i;
    }
    EXPECT_EQ(kept, 1);

    EXPECT_EQ(FlushDailyCache(&firstError), 0);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(SameBars(*FileOf(i), *changed[i])) << i;
}

struct LowMemoryCase {
    uint64_t totalPhysical;
    bool emptied;
};

TEST_F(PriceCacheTest, SmallMachineDropsTheWholeCacheAfterWritingIt)
{
    const LowMemoryCase cases[] = {{134217728, true}, {134217729, false}, {64 << 20, true}};
    FillTenStocksWithFiles();
    for (const LowMemoryCase& row : cases) {
        SCOPED_TRACE(row.totalPhysical);
        SetMemory(10, uint64_t(1) << 34, uint64_t(1) << 40);
        LoadEveryStock();
        SeriesBuffer changed = ChangedSeries(3, static_cast<int32_t>(row.totalPhysical % 1000) + 10);
        SaveDailySeries(CodeAt(3), changed.get());

        SetMemory(10, row.totalPhysical, uint64_t(1) << 40);
        FreeDailyCacheIfLowMemory();
        EXPECT_EQ(CountCachedDailySeries(), row.emptied ? 0 : 10);
        EXPECT_TRUE(SameBars(*FileOf(3), row.emptied ? *changed : *FileSeries(3)));
        FlushAndFreeDailyCache();
        WriteDayFile(*FileSeries(3));
    }
}

// The blocks of an emptied cache wait in the pool and take the next series:
// a refill touches no fresh memory.
TEST_F(PriceCacheTest, EmptiedCacheIsRefilledFromTheSameBlocks)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    LoadEveryStock();
    std::set<const PriceSeries*> first;
    for (int i = 0; i < 10; ++i) first.insert(g_priceCache->block[i]);
    const int committed = CountSeriesBlocksCommitted();
    EXPECT_EQ(CountSeriesBlocksOut(), 10);

    FreeDailyCache();
    EXPECT_EQ(CountSeriesBlocksOut(), 0);
    ASSERT_TRUE(InitDailyCache());
    LoadEveryStock();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(first.count(g_priceCache->block[i]), 1u) << i;
        SeriesBuffer loaded = NewSeriesBuffer();
        LoadDailySeries(CodeAt(i), loaded.get());
        EXPECT_TRUE(SameBars(*loaded, *FileSeries(i))) << i;
    }
    EXPECT_EQ(CountSeriesBlocksCommitted(), committed);
}

// Where the whole cache is dropped for a small machine, its memory goes back
// to the system too; a cache kept keeps its blocks.
TEST_F(PriceCacheTest, SmallMachineAlsoGivesTheBlockMemoryBack)
{
    const LowMemoryCase cases[] = {{134217728, true}, {134217729, false}};
    FillTenStocksWithFiles();
    for (const LowMemoryCase& row : cases) {
        SCOPED_TRACE(row.totalPhysical);
        SetMemory(10, uint64_t(1) << 34, uint64_t(1) << 40);
        LoadEveryStock();
        SetMemory(10, row.totalPhysical, uint64_t(1) << 40);
        FreeDailyCacheIfLowMemory();
        EXPECT_EQ(CountSeriesBlocksOut(), row.emptied ? 0 : 10);
        EXPECT_EQ(CountSeriesBlocksCommitted() == 0, row.emptied);
        FlushAndFreeDailyCache();
    }
    SetMemory(10, uint64_t(1) << 34, uint64_t(1) << 40);
    LoadEveryStock();   // a fresh pool after the release
    EXPECT_EQ(CountCachedDailySeries(), 10);
    SeriesBuffer loaded = NewSeriesBuffer();
    LoadDailySeries(CodeAt(5), loaded.get());
    EXPECT_TRUE(SameBars(*loaded, *FileSeries(5)));
}

// True when some thread holds lock; asked from a thread of its own, so that
// the holder may ask too.
bool IsHeld(std::mutex& lock)
{
    bool taken = false;
    std::thread probe([&] {
        taken = lock.try_lock();
        if (taken) lock.unlock();
    });
    probe.join();
    return !taken;
}

struct TurnProbe {
    std::mutex* readLock = nullptr;
    int opens = 0;
    int opensUnderLock = 0;
    int cuts = 0;
    int cutsUnderLock = 0;
};
TurnProbe* s_turnProbe = nullptr;

int32_t NoteLockAtOpen(FileOperation operation, const char* path, void* context)
{
    TurnProbe* probe = static_cast<TurnProbe*>(context);
    if (operation != FileOperation::Open || !strstr(path, "DAY\\")) return 0;
    ++probe->opens;
    if (IsHeld(*probe->readLock)) ++probe->opensUnderLock;
    return 0;
}

// Asked for by the time-back cut, the last step of a load.
PackedDate NoteLockAtTheCut()
{
    ++s_turnProbe->cuts;
    if (IsHeld(*s_turnProbe->readLock)) ++s_turnProbe->cutsUnderLock;
    return 0;
}

// The refresh workers take turns at the files, not at the copies: the lock
// is held while an uncached file is opened and read, and no longer when the
// series is cut for the caller; a cached series takes no turn at all.
TEST_F(PriceCacheTest, TurnTakingLoadHoldsTheLockOnlyForTheFileRead)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    std::mutex readLock;
    TurnProbe probe;
    probe.readLock = &readLock;
    s_turnProbe = &probe;
    const StockDbHooks savedHooks = g_stockDbHooks;
    g_stockDbHooks.timeBackDate = NoteLockAtTheCut;
    g_settings.timeBackMode = 1;
    InstallFileFault(NoteLockAtOpen, &probe);

    SeriesBuffer uncached = NewSeriesBuffer(), cached = NewSeriesBuffer();
    LoadDailySeriesTakingTurns(CodeAt(3), uncached.get(), readLock);
    LoadDailySeriesTakingTurns(CodeAt(3), cached.get(), readLock);

    RemoveFileFault();
    g_settings.timeBackMode = 0;
    g_stockDbHooks = savedHooks;
    s_turnProbe = nullptr;
    EXPECT_EQ(probe.opens, 1);
    EXPECT_EQ(probe.opensUnderLock, 1);
    EXPECT_EQ(probe.cuts, 2);
    EXPECT_EQ(probe.cutsUnderLock, 0);
    EXPECT_TRUE(SameBars(*uncached, *FileSeries(3)));
    EXPECT_TRUE(SameBars(*cached, *FileSeries(3)));
    EXPECT_EQ(CountCachedDailySeries(), 1);
}

// Workers that load the same uncached stocks at once, as a refresh might
// after a cancel, each get the whole series; every stock is cached once and
// the blocks of the loads that lost the race go back to the pool.
TEST_F(PriceCacheTest, ConcurrentTurnTakingLoadsCacheEveryStockOnce)
{
    constexpr int kWorkers = 4;
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    std::mutex readLock;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            SeriesBuffer loaded = NewSeriesBuffer();
            for (int k = 0; k < 10; ++k) {
                int index = k;   // all in the same order, to race for every stock
                LoadDailySeriesTakingTurns(CodeAt(index), loaded.get(), readLock);
                if (!SameBars(*loaded, *FileSeries(index))) ++wrong;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(CountCachedDailySeries(), 10);
    EXPECT_EQ(CountSeriesBlocksOut(), 10);
}

struct PreloadCase {
    const char* id;
    uint32_t loadPercent;
    uint64_t totalPhysical;
    uint64_t availableVirtual;
    int expectedCached;
    int expectedBatches;
};

// With a busy machine (load 90 % and more) the first pass caches nothing and
// the budget, half the smaller of physical and virtual memory, decides.
TEST_F(PriceCacheTest, PreloadFillsTheBudgetAndCountsTheBatches)
{
    const PreloadCase cases[] = {
        {"physical memory allows 3 of 10", 95, 6 * kBlockBytes + 1, uint64_t(1) << 40, 3, 4},
        {"virtual memory allows 4 of 10", 95, uint64_t(1) << 34, 8 * kBlockBytes, 4, 3},
        {"budget for 5 of 10", 90, 10 * kBlockBytes, 11 * kBlockBytes, 5, 2},
        {"budget above the stock count", 95, 100 * kBlockBytes, uint64_t(1) << 40, 10, 1},
        {"no block fits", 95, kBlockBytes, uint64_t(1) << 40, 0, 1},
        {"memory free: the first pass caches all", 20, 2 * kBlockBytes, uint64_t(1) << 40, 10, 1},
    };
    FillTenStocksWithFiles();
    for (const PreloadCase& row : cases) {
        SCOPED_TRACE(row.id);
        FlushAndFreeDailyCache();
        SetMemory(row.loadPercent, row.totalPhysical, row.availableVirtual);
        EXPECT_EQ(PreloadDailySeries(), row.expectedBatches);
        EXPECT_EQ(CountCachedDailySeries(), row.expectedCached);
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(IsCached(i), i < row.expectedCached);
            if (!IsCached(i)) continue;
            EXPECT_FALSE(IsDirty(i));
            EXPECT_TRUE(SameBars(*g_priceCache->block[i], *FileSeries(i)));
        }
    }
}

TEST_F(PriceCacheTest, PreloadWritesChangedSeriesFirst)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    LoadEveryStock();
    SeriesBuffer changed = ChangedSeries(9, 9999);
    SaveDailySeries(CodeAt(9), changed.get());

    SetMemory(95, 4 * kBlockBytes, uint64_t(1) << 40);
    EXPECT_EQ(PreloadDailySeries(), 5);
    EXPECT_TRUE(SameBars(*FileOf(9), *changed));
    EXPECT_EQ(CountDirtyDailySeries(), 0);
}

// The batch loop walks the table in windows of the cache's size; changed
// series are written before their block moves on.
TEST_F(PriceCacheTest, AdvanceMovesTheWindowToTheNextStocks)
{
    FillTenStocksWithFiles();
    SetMemory(95, 6 * kBlockBytes, uint64_t(1) << 40);
    ASSERT_EQ(PreloadDailySeries(), 4);
    SeriesBuffer changed = ChangedSeries(1, 1212);
    SaveDailySeries(CodeAt(1), changed.get());

    const std::vector<std::vector<int>> windows = {{3, 4, 5}, {6, 7, 8}, {9}, {}, {}};
    for (const std::vector<int>& window : windows) {
        AdvanceDailyCacheWindow();
        EXPECT_EQ(CountCachedDailySeries(), static_cast<int>(window.size()));
        for (int i = 0; i < 10; ++i) {
            bool expected = std::find(window.begin(), window.end(), i) != window.end();
            ASSERT_EQ(IsCached(i), expected) << "index " << i;
            if (!expected) continue;
            EXPECT_FALSE(IsDirty(i));
            EXPECT_TRUE(SameBars(*g_priceCache->block[i], *FileSeries(i))) << "index " << i;
        }
    }
    EXPECT_TRUE(SameBars(*FileOf(1), *changed));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

TEST_F(FailedWritePriceCacheTest, AdvanceKeepsABlockWhoseWriteFailed)
{
    FlushAndFreeDailyCache();
    SetMemory(95, 6 * kBlockBytes, uint64_t(1) << 40);
    ASSERT_EQ(PreloadDailySeries(), 4);
    SeriesBuffer changed = ChangedSeries(1, 1212);
    SaveDailySeries(CodeAt(1), changed.get());
    ArmFileFault(&plan_);

    AdvanceDailyCacheWindow();
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    ASSERT_TRUE(IsCached(1));
    EXPECT_TRUE(IsDirty(1));
    EXPECT_TRUE(SameBars(*g_priceCache->block[1], *changed));
    for (int i = 0; i < 10; ++i) {   // every other block holds its own stock's file
        if (i != 1 && IsCached(i)) {
            EXPECT_TRUE(SameBars(*g_priceCache->block[i], *FileSeries(i))) << i;
        }
    }

    // Later windows pass the kept block by, and the last flush writes it.
    for (int step = 0; step < 5; ++step) AdvanceDailyCacheWindow();
    EXPECT_TRUE(IsDirty(1));
    DisarmFileFault();
    EXPECT_EQ(FlushAndFreeDailyCache(), 0);
    EXPECT_TRUE(SameBars(*FileOf(1), *changed));
}

// Blocks belong to table indices: a merge of the stock master writes the
// changes and empties the cache before records move.
TEST_F(PriceCacheTest, MasterMergeWritesAndEmptiesTheCache)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    LoadEveryStock();
    SeriesBuffer changed = ChangedSeries(6, 6666);
    SaveDailySeries(CodeAt(6), changed.get());

    FillStockTable({"1000", "1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009", "1010"});
    EXPECT_EQ(CountCachedDailySeries(), 0);
    EXPECT_TRUE(SameBars(*ReadDayFileBytes(Code("1007")), *changed));

    SeriesBuffer loaded = NewSeriesBuffer();
    LoadDailySeries(Code("1007"), loaded.get());   // now at index 7
    EXPECT_TRUE(SameBars(*loaded, *changed));
}

// The cache is shared by the UI thread, the refresh workers and the
// past-price thread. Readers copying out of blocks while another thread
// saves into them and writes them back must only ever see whole versions.
// (Every stock is cached first: uncached reads of one file from several
// threads are serialised by the callers, and a file held open for reading
// cannot be replaced on Windows.)
TEST_F(PriceCacheTest, ConcurrentLoadsAndSavesSeeOnlyWholeVersions)
{
    constexpr int kStocks = 8, kVersions = 12, kReaders = 4, kLoadsPerReader = 400;
    FillStockTable({"2001", "2002", "2003", "2004", "2005", "2006", "2007", "2008"}, 20);
    SetMemoryLoad(10);
    // Version v of stock s has 20 + v bars priced from 10000 (s + 1) + 100 v.
    std::vector<std::vector<SeriesBuffer>> versions(kStocks);
    for (int s = 0; s < kStocks; ++s)
        for (int v = 0; v < kVersions; ++v)
            versions[s].push_back(MakeSeries(CodeAt(s), 20 + v, PackDate(2019, 4, 1), 10000 * (s + 1) + 100 * v));
    for (int s = 0; s < kStocks; ++s) WriteDayFile(*versions[s][0]);
    LoadEveryStock();
    ASSERT_EQ(CountCachedDailySeries(), kStocks);

    std::atomic<bool> go{false};
    std::atomic<int> torn{0};
    std::mutex reportLock;
    std::string firstTorn;
    auto reader = [&](int seed) {
        SeriesBuffer loaded = NewSeriesBuffer();
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < kLoadsPerReader; ++i) {
            int s = (seed + i * (seed + 1)) % kStocks;
            LoadDailySeries(CodeAt(s), loaded.get());
            int v = loaded->count - 20;
            if (v >= 0 && v < kVersions && SameBars(*loaded, *versions[s][v])) continue;
            if (torn++ == 0) {
                std::lock_guard<std::mutex> hold(reportLock);
                firstTorn = "stock " + std::to_string(s) + " count " + std::to_string(loaded->count);
            }
        }
    };
    auto writer = [&] {
        while (!go.load()) std::this_thread::yield();
        for (int v = 1; v < kVersions; ++v)
            for (int s = 0; s < kStocks; ++s) {
                SaveDailySeries(CodeAt(s), versions[s][v].get());
                if ((v + s) % 5 == 0) FlushOneDailySeries();
            }
        FlushDailyCache();
    };

    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) threads.emplace_back(reader, r);
    threads.emplace_back(writer);
    go = true;
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(torn.load(), 0) << firstTorn;
    EXPECT_EQ(CountDirtyDailySeries(), 0);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    // The last save of every stock is what the cache and the file hold.
    SeriesBuffer loaded = NewSeriesBuffer();
    for (int s = 0; s < kStocks; ++s) {
        LoadDailySeries(CodeAt(s), loaded.get());
        EXPECT_TRUE(SameBars(*loaded, *versions[s][kVersions - 1])) << s;
        EXPECT_TRUE(SameBars(*FileOf(s), *versions[s][kVersions - 1])) << s;
    }
}

// A stock that is not cached yet is read from its file while another
// thread saves it. The save must not be hidden by a block made from the
// older file. The reader is held once it has read the older file and closed
// it (the file free again, so that the save can replace it on every system)
// until the save has returned.
struct SaveDuringReadHook {
    std::thread::id readerThread;
    std::mutex lock;
    std::condition_variable changed;
    bool readClosed = false;
    bool saveDone = false;
};

int32_t HoldReaderUntilSaved(FileOperation operation, const char*, void* context)
{
    SaveDuringReadHook* hook = static_cast<SaveDuringReadHook*>(context);
    if (operation != FileOperation::Close) return 0;
    std::unique_lock<std::mutex> hold(hook->lock);
    if (std::this_thread::get_id() != hook->readerThread || hook->readClosed) return 0;
    hook->readClosed = true;
    hook->changed.notify_all();
    // Bounded only so that a save that never returns fails the test instead of hanging it.
    hook->changed.wait_for(hold, std::chrono::seconds(60), [&] { return hook->saveDone; });
    return 0;
}

TEST_F(PriceCacheTest, SaveWhileTheSameStockIsReadUncachedIsNotLost)
{
    FillTenStocksWithFiles();
    SetMemoryLoad(10);
    SeriesBuffer saved = ChangedSeries(0, 5050);
    SeriesBuffer loadedDuring = NewSeriesBuffer();

    SaveDuringReadHook hook;
    g_platformTestHooks.fileFaultContext = &hook;
    g_platformTestHooks.fileFault = HoldReaderUntilSaved;
    int32_t saveResult = -100;
    std::thread writer([&] {
        {
            std::unique_lock<std::mutex> hold(hook.lock);
            hook.changed.wait(hold, [&] { return hook.readClosed; });
        }
        saveResult = SaveDailySeries(CodeAt(0), saved.get());
        std::lock_guard<std::mutex> hold(hook.lock);
        hook.saveDone = true;
        hook.changed.notify_all();
    });
    std::thread reader([&] {
        {
            std::lock_guard<std::mutex> hold(hook.lock);
            hook.readerThread = std::this_thread::get_id();
        }
        LoadDailySeries(CodeAt(0), loadedDuring.get());
    });
    reader.join();
    bool readHeld = false;
    {
        std::lock_guard<std::mutex> hold(hook.lock);   // the read never closed its file: release the writer
        readHeld = hook.readClosed;
        hook.readClosed = true;
        hook.changed.notify_all();
    }
    writer.join();
    DisarmFileFault();

    EXPECT_TRUE(readHeld) << "the reader read the file and closed it";
    EXPECT_TRUE(SameBars(*loadedDuring, *FileSeries(0))) << "the reader had the file from before the save";
    ASSERT_EQ(saveResult, 0) << "the save replaces the file that the reader has closed";
    SeriesBuffer loaded = NewSeriesBuffer();
    LoadDailySeries(CodeAt(0), loaded.get());
    EXPECT_TRUE(SameBars(*loaded, *saved)) << "the cache serves the series from before the save";
    FlushDailyCache();
    EXPECT_TRUE(SameBars(*FileOf(0), *saved));
}

}  // namespace

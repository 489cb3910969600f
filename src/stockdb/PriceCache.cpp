// The write-behind cache of daily series. One readers-writer lock guards
// the table and its blocks: copies out of a block may run side by side,
// every change holds it alone. It is never held while a message box or the
// progress window could pump messages, since a handler may load a series.
#include "stockdb/PriceCache.h"

#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "stockdb/Backups.h"
#include "stockdb/DailyFile.h"
#include "stockdb/PriceCacheTexts.h"
#include "stockdb/SeriesBlockPool.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockDbHooks.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>

PriceCache* g_priceCache = nullptr;

namespace {

constexpr uint32_t kCacheMemoryLoadLimit = kSeriesCacheMemoryLoadLimit;
constexpr uint64_t kLowMemoryMachine = 134217728;            // 128 MB of physical memory

std::shared_mutex s_cacheLock;
std::atomic<int> s_blockCount{0};
// A series whose write failed stays changed, but the idle write-behind
// passes it by until it changes again or the whole cache is flushed:
// otherwise every idle pass would retry it and show the error again.
uint8_t s_writeFailed[kMaxStocks];
// Raised before and after every direct write of an uncached series: a read
// of the file that began before the write finished must not be cached over
// the newer bars.
uint32_t s_fileGeneration[kMaxStocks];

void CopySeries(PriceSeries* to, const PriceSeries* from)
{
    int32_t count = std::clamp(from->count, 0, kMaxDailyBars);
    to->code = from->code;
    to->count = count;
    memcpy(to->bars, from->bars, sizeof(DailyBar) * static_cast<size_t>(count));
}

// A buffer for one write or read outside the cache.
PriceSeries* NewScratch() { return static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries))); }

// A block for a series about to be cached, while the memory load allows.
PriceSeries* TakeBlockIfMemoryAllows()
{
    if (PlatformGetMemoryStatus().loadPercent >= kCacheMemoryLoadLimit) return nullptr;
    return TakeSeriesBlock();
}

int StockCount() { return g_stockTable ? g_stockTable->count : 0; }

PackedStockCode CodeAtIndex(int index) { return g_stockTable->records[index].info.code; }

// Copies the cached series into out (unless out is null); when there is
// none, notes the file's generation for the read that follows.
bool CopyFromBlock(int index, PriceSeries* out, uint32_t* generation)
{
    std::shared_lock<std::shared_mutex> hold(s_cacheLock);
    *generation = s_fileGeneration[index];
    if (!g_priceCache || !g_priceCache->block[index]) return false;
    if (out) CopySeries(out, g_priceCache->block[index]);
    return true;
}

// Adopts block for index unless another thread cached the stock or wrote
// its file meanwhile. Returns false when block was not taken (the caller
// gives it back).
bool AdoptBlock(int index, PriceSeries* block, uint32_t generation)
{
    std::unique_lock<std::shared_mutex> hold(s_cacheLock);
    if (!g_priceCache || g_priceCache->block[index] || s_fileGeneration[index] != generation) return false;
    g_priceCache->block[index] = block;
    g_priceCache->dirty[index] = 0;
    s_writeFailed[index] = 0;
    s_blockCount.fetch_add(1);
    return true;
}

// Stores into the block when the stock is cached; else raises the file's
// generation (the caller then writes the file) and returns false.
bool StoreIntoBlockOrBeginWrite(int index, const PriceSeries* series)
{
    std::unique_lock<std::shared_mutex> hold(s_cacheLock);
    ++s_fileGeneration[index];
    if (!g_priceCache || !g_priceCache->block[index]) return false;
    CopySeries(g_priceCache->block[index], series);
    g_priceCache->dirty[index] = 1;
    s_writeFailed[index] = 0;
    return true;
}

// After a direct write: a block cached meanwhile takes the written series.
void EndDirectWrite(int index, const PriceSeries* series, int32_t error)
{
    std::unique_lock<std::shared_mutex> hold(s_cacheLock);
    ++s_fileGeneration[index];
    if (!g_priceCache || !g_priceCache->block[index]) return;
    CopySeries(g_priceCache->block[index], series);
    g_priceCache->dirty[index] = error ? 1 : 0;
}

void ZeroNegativeVolumes(PriceSeries* series)
{
    for (int i = 0; i < series->count; ++i)
        if (series->bars[i].volume < 0) series->bars[i].volume = 0;
}

void CutAfterTimeBackDate(PriceSeries* series)
{
    if (!IsTimeBackModeOn()) return;
    PackedDate last = HookedTimeBackDate();
    if (!last) return;
    while (series->count > 0 && series->bars[series->count - 1].date > last) --series->count;
}

// Only the file's bytes are read under the lock (when given): the clamps,
// the cuts and the damage note need no file.
void ReadDailyFileTakingTurns(PackedStockCode code, PriceSeries* out, std::mutex* readLock)
{
    std::unique_lock<std::mutex> hold;
    if (readLock) hold = std::unique_lock<std::mutex>(*readLock);
    const DailyFileRead read = ReadDailyFileBytes(code, out);
    if (hold.owns_lock()) hold.unlock();
    FinishDailyFileRead(code, out, read);
}

// Reads an uncached series straight into a new block and caches it; when
// memory allows no block, the file is read into fallback alone. copy (when
// not null) receives the series from the block, also when another thread
// cached the stock meanwhile.
void ReadAndCache(int index, PackedStockCode code, PriceSeries* fallback, PriceSeries* copy, uint32_t generation,
                  std::mutex* readLock)
{
    PriceSeries* block = TakeBlockIfMemoryAllows();
    ReadDailyFileTakingTurns(code, block ? block : fallback, readLock);
    if (!block) return;
    if (copy) CopySeries(copy, block);
    if (!AdoptBlock(index, block, generation)) GiveBackSeriesBlock(block);
}

void LoadDailySeriesReadingUnder(PackedStockCode code, PriceSeries* out, std::mutex* readLock)
{
    int index = FindStockIndex(code);
    if (index < 0) {
        out->count = 0;
        return;
    }
    uint32_t generation = 0;
    if (!CopyFromBlock(index, out, &generation)) ReadAndCache(index, code, out, out, generation, readLock);
    ZeroNegativeVolumes(out);
    CutAfterTimeBackDate(out);
}

// LoadDailySeries for a caller that wants the series cached, not a copy of
// it; scratch takes the file when memory allows no block.
void CacheDailySeries(PackedStockCode code, PriceSeries* scratch)
{
    int index = FindStockIndex(code);
    uint32_t generation = 0;
    if (index >= 0 && !CopyFromBlock(index, nullptr, &generation))
        ReadAndCache(index, code, scratch, nullptr, generation, nullptr);
}

// Takes a copy of a changed block and marks it written; false when the
// index holds no changed block (or skipFailed and its last write failed).
bool TakeChangedSeries(int index, bool skipFailed, PriceSeries* copy)
{
    std::unique_lock<std::shared_mutex> hold(s_cacheLock);
    if (!g_priceCache || !g_priceCache->block[index] || !g_priceCache->dirty[index]) return false;
    if (skipFailed && s_writeFailed[index]) return false;
    CopySeries(copy, g_priceCache->block[index]);
    g_priceCache->dirty[index] = 0;
    return true;
}

void MarkWriteFailed(int index)
{
    std::unique_lock<std::shared_mutex> hold(s_cacheLock);
    if (!g_priceCache || !g_priceCache->block[index]) return;
    g_priceCache->dirty[index] = 1;
    s_writeFailed[index] = 1;
}

// Writes one changed series under its record's code. Returns -1 when there
// was nothing to write, 0 on success, else the write's error (the series
// then stays changed).
int32_t WriteChangedSeries(int index, bool skipFailed, PriceSeries* scratch, bool quiet = false)
{
    if (!TakeChangedSeries(index, skipFailed, scratch)) return -1;
    const PackedStockCode code = CodeAtIndex(index);
    const int32_t error = quiet ? WriteDailyFileQuietly(code, scratch) : WriteDailyFile(code, scratch);
    if (error) MarkWriteFailed(index);
    return error;
}

// The user chose to quit without saving: the record must no longer claim a
// last bar that never reached its file.
void DiscardChangedSeries(int index)
{
    {
        std::unique_lock<std::shared_mutex> hold(s_cacheLock);
        if (!g_priceCache || !g_priceCache->block[index] || !g_priceCache->dirty[index]) return;
        g_priceCache->dirty[index] = 0;
        s_writeFailed[index] = 0;
    }
    StockRecord& record = g_stockTable->records[index];
    record.staleMark = 0;
    record.lastBar.volume = 0;
}

void FreeBlockAt(int index)
{
    std::unique_lock<std::shared_mutex> hold(s_cacheLock);
    if (!g_priceCache || !g_priceCache->block[index]) return;
    GiveBackSeriesBlock(g_priceCache->block[index]);
    g_priceCache->block[index] = nullptr;
    g_priceCache->dirty[index] = 0;
    s_writeFailed[index] = 0;
    s_blockCount.fetch_sub(1);
}

uint32_t CurrentGeneration(int index)
{
    std::shared_lock<std::shared_mutex> hold(s_cacheLock);
    return s_fileGeneration[index];
}

bool HasBlock(int index)
{
    std::shared_lock<std::shared_mutex> hold(s_cacheLock);
    return g_priceCache && g_priceCache->block[index];
}

bool IsChanged(int index)
{
    std::shared_lock<std::shared_mutex> hold(s_cacheLock);
    return g_priceCache && g_priceCache->block[index] && g_priceCache->dirty[index];
}

// A block whose write failed keeps its changes: the batch window must not
// move it on to another stock.
bool HasMovableBlock(int index)
{
    std::shared_lock<std::shared_mutex> hold(s_cacheLock);
    return g_priceCache && g_priceCache->block[index] && !s_writeFailed[index];
}

// The whole cache's write-back writes a batch of changed series at a time on
// several threads, so that the flushes of their files to the disk overlap:
// each file is still replaced only after its own complete copy reached the
// disk, and a failed write leaves the old file. The progress, the quit
// button and the error boxes stay on the calling thread, between batches.
constexpr int kWriteBatch = 128;
constexpr int kWriteThreads = 8;

struct WriteBatch {
    int count;
    int index[kWriteBatch];
    int32_t error[kWriteBatch];
    std::atomic<int> next;
};

void WriteBatchEntries(WriteBatch* batch, PriceSeries* scratch)
{
    for (int k = batch->next.fetch_add(1); k < batch->count; k = batch->next.fetch_add(1)) {
        const int32_t error = scratch ? WriteChangedSeries(batch->index[k], false, scratch, true) : kErrorNotEnoughMemory;
        batch->error[k] = error > 0 ? error : 0;
    }
}

// Writes the batch's series on the threads that have a scratch buffer, the
// calling thread among them, or forgets their changes when the user chose
// to quit without saving.
void WriteOrDiscardBatch(WriteBatch* batch, PriceSeries* const* scratch)
{
    if (IsProgressQuitRequested()) {
        for (int k = 0; k < batch->count; ++k) {
            DiscardChangedSeries(batch->index[k]);
            batch->error[k] = 0;
        }
        return;
    }
    batch->next.store(0);
    std::thread helpers[kWriteThreads];
    for (int t = 1; t < kWriteThreads && t < batch->count; ++t)
        if (scratch[t]) helpers[t] = std::thread(WriteBatchEntries, batch, scratch[t]);
    WriteBatchEntries(batch, scratch[0]);
    for (std::thread& helper : helpers)
        if (helper.joinable()) helper.join();
}

int WriteEveryChangedSeries(int32_t* firstError = nullptr)
{
    if (IsProgressWindowOpen()) {
        SetProgressDetailText(kTextWritingToDisk);
        SetProgressStepCount(CountDirtyDailySeries());
    }
    DisableProgressCancel();
    if (!HookedDownloadRunActive()) ShowProgressQuitButton();

    int failures = 0;
    PriceSeries* scratch[kWriteThreads];
    for (PriceSeries*& buffer : scratch) buffer = NewScratch();
    WriteBatch batch;
    for (int index = 0; index < kMaxStocks && g_stockTable;) {
        batch.count = 0;
        for (; index < kMaxStocks && batch.count < kWriteBatch; ++index)
            if (IsChanged(index)) batch.index[batch.count++] = index;
        WriteOrDiscardBatch(&batch, scratch);
        for (int k = 0; k < batch.count; ++k) {
            const int32_t error = batch.error[k];
            // A caller that collects the first error tells the user itself.
            if (!firstError) TellDailyFileWriteError(error);
            if (error != 0 && failures++ == 0 && firstError) *firstError = error;
        }
        AdvanceProgressStep(batch.count);
    }
    for (PriceSeries* buffer : scratch) free(buffer);

    HideProgressQuitButton();
    EnableProgressCancel();
    NextProgressStage();
    return failures;
}

// The first run of consecutive cached indices: its start, length and the
// index after it (-1 when the run reaches the end of the table).
void FindFirstCachedRun(int* first, int* length, int* after)
{
    int count = StockCount();
    *first = 0;
    *length = 0;
    *after = -1;
    int index = 0;
    while (index < count && !HasMovableBlock(index)) ++index;
    if (index >= count) return;
    *first = index;
    while (index < count && HasMovableBlock(index)) ++index;
    *length = index - *first;
    *after = index < count ? index : -1;
}

// Moves the block of index from to index to and reads that stock's file
// into it.
void MoveBlockAndRead(int from, int to)
{
    PriceSeries* block;
    {
        std::unique_lock<std::shared_mutex> hold(s_cacheLock);
        block = g_priceCache->block[from];
        if (!block || g_priceCache->block[to]) return;
        g_priceCache->block[from] = nullptr;
        g_priceCache->dirty[from] = 0;
        s_writeFailed[from] = 0;
        s_blockCount.fetch_sub(1);
    }
    uint32_t generation = CurrentGeneration(to);
    ReadDailyFile(CodeAtIndex(to), block);
    if (!AdoptBlock(to, block, generation)) GiveBackSeriesBlock(block);
}

}  // namespace

bool InitDailyCache()
{
    if (!g_priceCache) g_priceCache = static_cast<PriceCache*>(calloc(1, sizeof(PriceCache)));
    memset(s_writeFailed, 0, sizeof s_writeFailed);
    return g_priceCache != nullptr;
}

void FreeDailyCache()
{
    if (!g_priceCache) return;
    for (int index = 0; index < kMaxStocks; ++index) FreeBlockAt(index);
    free(g_priceCache);
    g_priceCache = nullptr;
    s_blockCount.store(0);
}

int CountCachedDailySeries() { return s_blockCount.load(); }

bool IsDailySeriesCached(int index) { return index >= 0 && index < kMaxStocks && HasBlock(index); }

void LoadDailySeries(PackedStockCode code, PriceSeries* out) { LoadDailySeriesReadingUnder(code, out, nullptr); }

void LoadDailySeriesTakingTurns(PackedStockCode code, PriceSeries* out, std::mutex& readLock)
{
    LoadDailySeriesReadingUnder(code, out, &readLock);
}

int32_t SaveDailySeries(PackedStockCode code, const PriceSeries* series)
{
    // While a restore replaces DAY, a stored series would be written over
    // the restored file by the write-back that follows.
    if (IsTimeBackModeOn() || IsRestoreRunning()) return kErrorWriteProtect;
    int index = FindStockIndex(code);
    if (index < 0) return 0;
    if (StoreIntoBlockOrBeginWrite(index, series)) return 0;
    PriceSeries* copy = NewScratch();
    int32_t error = kErrorNotEnoughMemory;
    if (copy) {
        CopySeries(copy, series);
        error = WriteDailyFile(code, copy);
    }
    EndDirectWrite(index, copy ? copy : series, error);
    free(copy);
    return error;
}

int CountDirtyDailySeries()
{
    std::shared_lock<std::shared_mutex> hold(s_cacheLock);
    if (!g_priceCache) return 0;
    int dirty = 0;
    for (int index = 0; index < kMaxStocks; ++index)
        if (g_priceCache->block[index] && g_priceCache->dirty[index]) ++dirty;
    return dirty;
}

int32_t FlushDailySeriesOfCode(PackedStockCode code)
{
    int index = FindStockIndex(code);
    if (index < 0) return 0;
    PriceSeries* scratch = NewScratch();
    if (!scratch) return kErrorNotEnoughMemory;
    int32_t result = WriteChangedSeries(index, false, scratch);
    free(scratch);
    return result < 0 ? 0 : result;
}

bool FlushOneDailySeries()
{
    PriceSeries* scratch = NewScratch();
    if (!scratch) return false;
    bool found = false;
    for (int index = 0; index < kMaxStocks && g_stockTable && !found; ++index)
        found = WriteChangedSeries(index, true, scratch) >= 0;
    free(scratch);
    return found;
}

int FlushDailyCache() { return WriteEveryChangedSeries(); }

int FlushDailyCache(int32_t* firstError)
{
    *firstError = 0;
    return WriteEveryChangedSeries(firstError);
}

int FlushAndFreeDailyCache()
{
    int failures = WriteEveryChangedSeries();
    for (int index = 0; index < kMaxStocks; ++index) FreeBlockAt(index);
    return failures;
}

void FreeDailyCacheIfLowMemory()
{
    if (PlatformGetMemoryStatus().totalPhysical > kLowMemoryMachine) return;
    FlushAndFreeDailyCache();
    ReleaseSeriesPoolIfIdle();
}

int PreloadDailySeries()
{
    int stocks = StockCount();
    MemoryStatus memory = PlatformGetMemoryStatus();
    uint64_t budgetBytes = std::min(memory.totalPhysical / 2, memory.availableVirtual / 2);
    int budget = static_cast<int>(std::min<uint64_t>(budgetBytes / sizeof(PriceSeries), static_cast<uint64_t>(stocks)));

    FlushAndFreeDailyCache();
    if (IsProgressWindowOpen()) {
        SetProgressDetailText(kTextPreparingDataLoad);
        SetProgressStepCount(stocks);
    }
    PriceSeries* scratch = NewScratch();
    for (int index = 0; scratch && index < stocks; ++index) {
        CacheDailySeries(CodeAtIndex(index), scratch);
        AdvanceProgressStep(1);
        if (!HasBlock(index)) break;
    }
    for (int index = 0; scratch && index < stocks && CountCachedDailySeries() < budget; ++index) {
        if (HasBlock(index)) continue;
        PriceSeries* block = TakeSeriesBlock();
        if (!block) break;
        uint32_t generation = CurrentGeneration(index);
        ReadDailyFile(CodeAtIndex(index), block);
        if (!AdoptBlock(index, block, generation)) GiveBackSeriesBlock(block);
    }
    free(scratch);

    int cached = CountCachedDailySeries();
    NextProgressStage();
    if (cached <= 0) return 1;
    return (stocks - 1 + cached) / cached;
}

void AdvanceDailyCacheWindow()
{
    int first, length, after;
    FindFirstCachedRun(&first, &length, &after);
    SetProgressDetailText(kTextWritingToDisk);
    SetProgressStepCount(CountDirtyDailySeries());
    if (length == 0) {
        NextProgressStage();
        return;
    }
    int stocks = StockCount();
    PriceSeries* scratch = NewScratch();
    for (int k = 0; k < length; ++k) {
        int index = first + k;
        bool written = scratch ? WriteChangedSeries(index, false, scratch) <= 0 : !IsChanged(index);
        if (written && after >= 0 && after + k < stocks) MoveBlockAndRead(index, after + k);
        if (written) FreeBlockAt(index);   // a block that did not move (or had no place) is freed
        AdvanceProgressStep(1);
        char text[64];
        snprintf(text, sizeof text, kTextStocksProcessed, first + 1 + k, stocks);
        SetProgressText(text);
    }
    free(scratch);
    NextProgressStage();
}

// The refresh of all stocks: a pool of workers, each with its own chart
// context and kernel scratch, takes stock-table indices one at a time from
// one atomic counter, while the user-interface thread waits in short steps,
// shows the progress and keeps its messages moving.
#include "analysis/RefreshAllStocks.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/Groups.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/OperandValues.h"
#include "analysis/RefreshAllStocksTexts.h"
#include "analysis/RefreshWait.h"
#include "analysis/SignalFile.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

const RefreshSeams kNoRefreshSeams = {};
const RefreshSeams* s_refreshSeams = &kNoRefreshSeams;
const RefreshSeams& Seams() { return *s_refreshSeams; }
BufferAllocator SeamAllocator(BufferAllocator (*seam)()) { return seam ? seam() : BufferAllocator{}; }

constexpr uint16_t kMarketOneFlag = 0x100;            // the market the advance/decline ratio counts
constexpr auto kWaitStep = std::chrono::milliseconds(200);
constexpr uint64_t kBytesPerRefreshThread = 20;       // MiB of available memory per worker

std::atomic<bool> s_running{false};
RefreshRunReport s_lastReport = {};
ChartContext* s_mainContext = nullptr;

void ReadValidFlags(const ScenarioTable& table, uint8_t valid[kScenarioMarkSlots])
{
    for (int s = 0; s < kScenarioMarkSlots; ++s) valid[s] = table.scenarios[s].valid != 0;
}

// ------------------------------------------------------------ one stock

int StockCount() { return g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0; }

int32_t* BarCountOf(StockRecord& record, int period)
{
    if (period == kPeriodWeekly) return &record.weeklyBarCount;
    if (period == kPeriodMonthly) return &record.monthlyBarCount;
    return &record.dailyBarCount;
}

// The periods a computation derives and stores: the daily always; the
// weekly and monthly unless the back-tester restricts them away. What is
// not derived keeps its stored values (also its bar count: the context's
// series then belong to whichever stock it computed before).
struct PeriodsWanted {
    bool period[kChartPeriods];
};

PeriodsWanted CurrentPeriodsWanted()
{
    return {{true, IsIndicatorPeriodWanted(kPeriodWeekly), IsIndicatorPeriodWanted(kPeriodMonthly)}};
}

void CopyBars(const PriceSeries* from, PriceSeries* to)
{
    const int count = std::clamp(from->count, 0, kMaxDailyBars);
    to->code = from->code;
    to->count = count;
    memcpy(to->bars, from->bars, sizeof(DailyBar) * static_cast<size_t>(count));
}

// The adjusted daily series, and the weekly and monthly series wanted,
// made from it (their raw series are the same bars).
void PrepareSeries(ChartContext* ctx, const PeriodsWanted& wanted)
{
    ChartPeriodBlock* blocks = ctx->periods;
    ApplySplitAdjustment(blocks[kPeriodDaily].raw, blocks[kPeriodDaily].adjusted);
    for (int period : {kPeriodWeekly, kPeriodMonthly}) {
        if (!wanted.period[period]) continue;
        BuildAdjustedPeriodBlock(ctx, period);
        CopyBars(blocks[period].adjusted, blocks[period].raw);
    }
}

int BarsOf(const ChartContext* ctx, int period)
{
    return std::clamp(ctx->periods[period].adjusted->count, 0, kMaxDailyBars);
}

// A record that does not describe the newest bar (one of a table rebuilt
// from the stock master holds no date at all) takes it from the series, as
// a command that changed the bars would write it.
void StoreNewestBar(StockRecord& record, const PriceSeries* daily)
{
    const PackedDate newest = NewestBarDate(daily);
    if (newest == 0 || record.lastBarDate == newest) return;
    record.lastBar = daily->bars[daily->count - 1];
    record.lastBarDate = newest;
    record.staleMark = newest < GetTodayPacked() ? kLastBarFinished : 0;
}

void StoreBarCounts(StockRecord& record, const ChartContext* ctx, const PeriodsWanted& wanted)
{
    for (int p = 0; p < kChartPeriods; ++p)
        if (wanted.period[p]) *BarCountOf(record, p) = BarsOf(ctx, p);
    StoreNewestBar(record, ctx->periods[kPeriodDaily].raw);
}

void ClearScenarioMarkCodes(StockRecord& record)
{
    record.stateFlags &= ~kScenarioMarkFlag;
    memset(record.pluginScenarioCodes, 0, sizeof record.pluginScenarioCodes);
    memset(record.ownScenarioCodes, 0, sizeof record.ownScenarioCodes);
}

// Copies bar last of the valid scenarios below count; true when one of
// them has a mark there.
bool CopyMarksAt(ScenarioCodeBuffer* const* codes, IntSeries* const* values, const uint8_t* valid, int count,
                 int last, uint8_t* codesOut, int32_t* datesOut)
{
    bool marked = false;
    for (int s = 0; s < count; ++s) {
        if (!valid[s] || !codes[s] || !values[s]) continue;
        codesOut[s] = codes[s]->codes[last];
        datesOut[s] = values[s]->values[last];
        marked = marked || codesOut[s] != 0;
    }
    return marked;
}

void UpdateSignalMarksAt(int index, const ChartContext* ctx, const ScenarioMarkSources& sources)
{
    StockRecord& record = g_stockTable->records[index];
    ClearScenarioMarkCodes(record);
    if (!ctx || !ctx->periods[kPeriodDaily].adjusted) return;
    const int last = BarsOf(ctx, kPeriodDaily) - 1;
    if (last < 0) return;
    const ScenarioMarks& marks = ctx->marks;
    const int pluginCount = std::clamp(sources.pluginScenarios, 0, kScenarioMarkSlots);
    const bool pluginMarked = CopyMarksAt(marks.pluginCodes, marks.pluginValues, sources.pluginValid, pluginCount,
                                          last, record.pluginScenarioCodes, record.pluginScenarioDates);
    const bool ownMarked = CopyMarksAt(marks.ownCodes, marks.ownValues, sources.ownValid, kScenarioMarkSlots, last,
                                       record.ownScenarioCodes, record.ownScenarioDates);
    if (pluginMarked || ownMarked) record.stateFlags |= kScenarioMarkFlag;
}

// Only the periods derived for this stock: the others hold another stock's bars.
void CountAdvanceDeclineOf(const StockRecord& record, const ChartContext* ctx, const PeriodsWanted& wanted)
{
    if (!IsAdvanceDeclineCounting() || !(record.info.listedMarkets & kMarketOneFlag)) return;
    const AdvanceDecline& counts = g_advanceDecline;
    for (int p = 0; p < kChartPeriods; ++p)
        if (wanted.period[p] && counts.calendar[p] && counts.rising[p] && counts.falling[p])
            CountAdvanceDecline(ctx->periods[p].adjusted, counts.calendar[p], counts.rising[p], counts.falling[p]);
}

void AddConditionReads(const ExtractCondition* conditions, int count, WholeSeriesReads* reads)
{
    for (int c = 0; c < std::clamp(count, 0, kMaxConditions); ++c)
        for (int code : {conditions[c].left, conditions[c].right})
            if (IsItemOperand(code)) reads->period[OperandPeriod(code)] |= WholeSeriesBitOfItem(OperandItem(code));
}

// The signals the replay may test for a scenario: its entry and its exits
// by signal. The back-tester decides which scenarios are usable and which
// exits they take; every one named counts here, so that whatever it
// replays reads whole series.
template <typename AddSignal>
void ForEachScenarioSignal(const Scenario& scenario, AddSignal add)
{
    for (int signal : {scenario.entryGroup, scenario.takeProfitSignalGroup, scenario.lossCutSignalGroup}) add(signal);
}

// The series a worker's context holds are read by nothing but the operand
// values of the last two bars, unless the workers compute every bar.
bool OnlyOperandBarsRead() { return !(Seams().wholeSeries && Seams().wholeSeries()); }

// The computation shared by the workers and RefreshOneStock, on series
// prepared by PrepareSeries; a worker's context (operandBarsOnly) leaves
// out the bars of the window kernels' series that nothing reads. False when
// the indicators could not be computed (nothing is then written).
bool ComputeStock(int index, ChartContext* ctx, const PeriodsWanted& wanted, bool operandBarsOnly)
{
    StockRecord& record = g_stockTable->records[index];
    IndicatorInputs inputs = CurrentIndicatorInputs();
    int32_t firstBarRead[kChartPeriods];
    WholeSeriesReads reads;
    if (operandBarsOnly && OnlyOperandBarsRead()) {
        int32_t barCounts[kChartPeriods];
        for (int p = 0; p < kChartPeriods; ++p) barCounts[p] = wanted.period[p] ? BarsOf(ctx, p) : 0;
        OperandBarsRead(barCounts, firstBarRead);
        inputs.firstBarRead = firstBarRead;
        reads = WholeSeriesReadsOf(GetLoadedSignalSettings(), g_ownScenarioTable, g_groupTable);
        inputs.wholeSeriesRead = reads.period;
    }
    if (!ComputeIndicatorsWith(record.info.code, ctx, inputs)) return false;
    StoreBarCounts(record, ctx, wanted);
    for (int p = 0; p < kChartPeriods; ++p) {
        if (!wanted.period[p]) continue;
        const int last = BarsOf(ctx, p) - 1;
        ComputeOperandValuesAt(index, 2 * p, last, ctx, p);
        ComputeOperandValuesAt(index, 2 * p + 1, last - 1, ctx, p);
    }
    if (!IsIndicatorRestrictionOn()) {
        EvaluateSignalEntriesAt(index, ctx);
        UpdateSignalMarksAt(index, ctx, CurrentScenarioMarkSources());
    }
    CountAdvanceDeclineOf(record, ctx, wanted);
    return true;
}

// ------------------------------------------------------------ the run

// Everything the workers of one run share; the count of workers still
// going is what a command's wait reads (RefreshWait.h).
struct RefreshRun : RefreshWorkerCount {
    int32_t stocks = 0;
    bool updateOnly = false;
    std::atomic<int32_t> nextStockIndex{0};
    std::atomic<int32_t> doneCount{0};
    std::atomic<int32_t> computedCount{0};
    std::atomic<bool> cancelled{false};
    std::mutex uncachedLoadLock;          // uncached DAY files are read one at a time
    const StockPoolJob* job = nullptr;    // another task on the same workers; null: the refresh
};

struct RefreshWorkerBlock {
    ChartContext* ctx;
    RefreshRun* run;
};

BufferAllocator OrDefault(BufferAllocator allocator)
{
    return allocator.allocate ? allocator : DefaultBufferAllocator();
}

// Loads the daily series into the context; false when the stock is
// skipped (update-only and not cached).
bool LoadForRefresh(int index, PackedStockCode code, ChartContext* ctx, RefreshRun& run)
{
    PriceSeries* raw = ctx->periods[kPeriodDaily].raw;
    if (IsDailySeriesCached(index)) {
        LoadDailySeries(code, raw);
        return true;
    }
    if (run.updateOnly) return false;
    LoadDailySeriesTakingTurns(code, raw, run.uncachedLoadLock);
    return true;
}

// True when the stock's record was written.
bool RefreshStockAt(int index, ChartContext* ctx, RefreshRun& run)
{
    const PackedStockCode code = g_stockTable->records[index].info.code;
    if (!IsStockCodeInRange(code) || !LoadForRefresh(index, code, ctx, run)) return false;
    const PeriodsWanted wanted = CurrentPeriodsWanted();
    PrepareSeries(ctx, wanted);
    // Fewer than two bars (a cut file, a time-back date before the stock's
    // listing) say nothing new: the record keeps what its last whole series
    // gave, so a file that reads short for a while costs the screens nothing.
    if (BarsOf(ctx, kPeriodDaily) < 2) return false;
    return ComputeStock(index, ctx, wanted, true);
}

void NoteDone(RefreshRun& run)
{
    const int32_t done = run.doneCount.fetch_add(1) + 1;
    if (Seams().cancelOnceDone && Seams().cancelOnceDone(done) && !run.updateOnly) run.cancelled = true;
}

void EndWorker(RefreshRun& run)
{
    {
        std::lock_guard<std::mutex> hold(run.endLock);
        --run.running;
    }
    run.workerEnded.notify_all();
}

// 0 after its loop, 1 when its kernel scratch could not be had (it then
// takes no stock). The scratch is freed before the thread ends: nothing
// frees a thread's scratch for it.
uint32_t RefreshWorker(RefreshWorkerBlock* block)
{
    RefreshRun& run = *block->run;
    uint32_t result = 1;
    if (AllocKernelScratchWith(OrDefault(SeamAllocator(Seams().scratchAllocator)))) {
        for (int32_t i = run.nextStockIndex.fetch_add(1); i < run.stocks && !run.cancelled;
             i = run.nextStockIndex.fetch_add(1)) {
            if (run.job) {
                if (!run.job->work(i, block->ctx, run.job->user)) run.cancelled = true;
            } else if (RefreshStockAt(i, block->ctx, run)) {
                run.computedCount.fetch_add(1);
            }
            NoteDone(run);
        }
        FreeKernelScratch();
        result = 0;
    }
    EndWorker(run);
    return result;
}

// std::thread reports a thread it could not create only by throwing.
bool StartWorker(int number, std::thread* handle, RefreshWorkerBlock* block)
{
    if (Seams().threadRefused && Seams().threadRefused(number)) return false;
    try {
        *handle = std::thread(RefreshWorker, block);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool IsCancelRequested()
{
    bool cancelled = false;
    if (Seams().cancelQuery && Seams().cancelQuery(&cancelled)) return cancelled;
    return IsProgressCancelled();
}

// Cancel stops a full run only: an update-only run belongs to an import
// that must see its merged stocks computed.
void PollCancel(RefreshRun& run)
{
    if (!run.updateOnly && IsCancelRequested()) run.cancelled = true;
}

void ShowDone(const RefreshRun& run, int threads, int32_t* shown)
{
    const int32_t done = run.doneCount;
    if (done == *shown) return;
    *shown = done;
    SetProgressStep(done);
    char text[64];
    snprintf(text, sizeof text, "%d threads: %ld/%ld", threads, static_cast<long>(done),
             static_cast<long>(run.stocks));
    SetProgressText(text);
}

// Waits in steps until every worker ended; between steps the cancel
// flag is read, the progress shown and the messages dispatched.
void WaitForWorkers(RefreshRun& run, int threads)
{
    int32_t shown = -1;
    std::unique_lock<std::mutex> hold(run.endLock);
    while (!run.workerEnded.wait_for(hold, kWaitStep, [&] { return run.running == 0; })) {
        hold.unlock();
        if (run.job) {
            if (run.job->waitStep(run.job->user)) run.cancelled = true;
        } else {
            PollCancel(run);
            ShowDone(run, threads, &shown);
            PumpPendingMessages();
        }
        hold.lock();
    }
}

// Starts the workers, waits for them and joins them; the number started.
int RunWorkers(RefreshRun& run, ChartContext* contexts, int threads)
{
    RefreshWorkerBlock blocks[kMaxRefreshThreads];
    std::thread handles[kMaxRefreshThreads];
    int started = 0;
    for (int t = 0; t < threads; ++t) {
        blocks[t] = {&contexts[t], &run};
        {
            std::lock_guard<std::mutex> hold(run.endLock);
            ++run.running;
        }
        if (StartWorker(t, &handles[t], &blocks[t])) {
            ++started;
            continue;
        }
        std::lock_guard<std::mutex> hold(run.endLock);
        --run.running;
    }
    SetActiveRefreshWorkers(&run);
    WaitForWorkers(run, threads);
    SetActiveRefreshWorkers(nullptr);
    for (std::thread& handle : handles)
        if (handle.joinable()) handle.join();
    return started;
}

int MachineThreadCount()
{
    const int processors = std::max(1u, std::thread::hardware_concurrency());
    const MemoryStatus memory = PlatformGetMemoryStatus();
    const bool known = memory.totalPhysical > 0;
    const uint64_t freePercent = 100 - std::min<uint64_t>(memory.loadPercent, 100);
    return RefreshThreadCount(processors, known, memory.totalPhysical / 100 * freePercent);
}

int ChooseThreadCount()
{
    const int forced = Seams().threadCount ? Seams().threadCount() : 0;
    if (forced >= 1 && forced <= kMaxRefreshThreads) return forced;
    return MachineThreadCount();
}

// The workers' contexts, their buffers in one block where it could be had.
struct WorkerContexts {
    ChartContext* contexts = nullptr;
    int ready = 0;              // contexts with all their buffers
    void* block = nullptr;      // null: each buffer allocated on its own
};

// Buffer by buffer: the number of contexts whose buffers were all allocated
// (the first failure ends the count: a context without its buffers is
// never used).
int AllocBufferByBuffer(ChartContext* contexts, int wanted, BufferAllocator allocator)
{
    int ready = 0;
    while (ready < wanted && AllocChartContextBuffersWith(&contexts[ready], allocator)) ++ready;
    return ready;
}

// One context per worker. Allocating ten thousand zero-filled buffers one
// after another on the calling thread took as long as half the computation
// of a run on eight workers; carved from one block, each worker's first
// writes bring in only the pages it uses. A test's allocator is asked
// buffer by buffer, and so is the default when the block is refused.
WorkerContexts AllocWorkerContexts(int wanted)
{
    WorkerContexts out;
    out.contexts = static_cast<ChartContext*>(calloc(static_cast<size_t>(wanted), sizeof(ChartContext)));
    if (!out.contexts) return out;
    const BufferAllocator allocator = SeamAllocator(Seams().contextAllocator);
    if (!allocator.allocate) {
        out.block = AllocChartContextsInBlock(out.contexts, wanted);
        if (out.block) {
            out.ready = wanted;
            return out;
        }
    }
    out.ready = AllocBufferByBuffer(out.contexts, wanted, OrDefault(allocator));
    return out;
}

void FreeWorkerContexts(WorkerContexts& workers, int wanted)
{
    if (!workers.contexts) return;
    if (workers.block) {
        FreeChartContextsInBlock(workers.contexts, wanted, workers.block);
    } else {
        for (int t = 0; t < wanted; ++t) FreeChartContextBuffers(&workers.contexts[t]);
    }
    free(workers.contexts);
    workers = {};
}

// The whole run; false when it could not start (no context could be
// allocated, or no worker thread created).
bool RunRefresh(bool updateOnly)
{
    s_lastReport = {};
    const int32_t stocks = StockCount();
    s_lastReport.stocks = stocks;
    SetProgressDetailText(kTextComputingAllStocks);
    SetProgressStepCount(stocks);
    if (updateOnly) DisableProgressCancel();

    const int wanted = ChooseThreadCount();
    WorkerContexts workers = AllocWorkerContexts(wanted);
    int started = 0;
    if (workers.ready > 0) {
        RefreshRun run;
        run.stocks = stocks;
        run.updateOnly = updateOnly;
        PollCancel(run);
        started = RunWorkers(run, workers.contexts, workers.ready);
        s_lastReport.threads = started;
        SetProgressStep(stocks);
        s_lastReport.done = run.doneCount;
        s_lastReport.computed = run.computedCount;
        s_lastReport.cancelled = run.cancelled;
    }
    FreeWorkerContexts(workers, wanted);
    NextProgressStage();
    // Also after a failed start: the import's Cancel must not stay disabled.
    if (updateOnly) EnableProgressCancel();
    return started > 0;
}

}  // namespace

int RunStockPool(const StockPoolJob& job)
{
    if (s_running.exchange(true)) return 0;
    const int32_t stocks = StockCount();
    const int wanted = std::clamp(job.threads, 1, kMaxRefreshThreads);
    WorkerContexts workers = AllocWorkerContexts(wanted);
    int started = 0;
    if (workers.ready > 0) {
        RefreshRun run;
        run.stocks = stocks;
        run.job = &job;
        started = RunWorkers(run, workers.contexts, workers.ready);
    }
    FreeWorkerContexts(workers, wanted);
    s_running = false;
    return started;
}

int StockPoolThreadCount() { return MachineThreadCount(); }

void SetRefreshSeams(const RefreshSeams* seams) { s_refreshSeams = seams ? seams : &kNoRefreshSeams; }

int RefreshThreadCount(int processors, bool memoryKnown, uint64_t availablePhysicalBytes)
{
    int threads = std::clamp(processors - 2, 1, kMaxRefreshThreads);
    if (memoryKnown) {
        const uint64_t byMemory = std::max<uint64_t>((availablePhysicalBytes >> 20) / kBytesPerRefreshThread, 1);
        threads = static_cast<int>(std::min<uint64_t>(threads, byMemory));
    }
    return threads;
}

bool RefreshAllStocks(uint32_t updateOnly)
{
    // Messages dispatched while the run waits may ask for another one.
    if (s_running.exchange(true)) return false;
    const bool started = RunRefresh(updateOnly != 0);
    s_running = false;
    return started;
}

bool RefreshAllStocksTimed(uint32_t updateOnly)
{
    return RefreshAllStocks(updateOnly);
}

RefreshRunReport LastRefreshRunReport() { return s_lastReport; }

bool IsRefreshRunning() { return s_running; }

void SetMainChartContext(ChartContext* ctx) { s_mainContext = ctx; }

ChartContext* GetMainChartContext() { return s_mainContext; }

void RefreshOneStock(PackedStockCode code)
{
    // While a run is active its workers own the records.
    if (IsRefreshRunning()) return;
    ChartContext* ctx = s_mainContext;
    if (!HasChartContextBuffers(ctx)) return;
    const int index = FindStockIndex(code);
    if (index < 0) return;
    LoadDailySeries(code, ctx->periods[kPeriodDaily].raw);
    const PeriodsWanted wanted = CurrentPeriodsWanted();
    PrepareSeries(ctx, wanted);
    ComputeStock(index, ctx, wanted, false);
}

void OperandBarsRead(const int32_t barCounts[kChartPeriods], int32_t firstBarRead[kChartPeriods])
{
    for (int p = 0; p < kChartPeriods; ++p) firstBarRead[p] = std::max(barCounts[p] - 2 - kLongCloudShift, 0);
}

WholeSeriesReads WholeSeriesReadsOf(const SignalSettings* file, const ScenarioTable* own, const GroupTable* groups)
{
    WholeSeriesReads reads = {};
    if (file) {
        const int entries = std::clamp(file->entryCount, 0, kMaxSignalEntries);
        const int scenarios = std::clamp(file->scenarioCount, 0, kMaxSignalScenarios);
        for (int s = 0; s < scenarios; ++s) {
            ForEachScenarioSignal(file->scenarioTable.scenarios[s], [&](int e) {
                if (e >= 0 && e < entries)
                    AddConditionReads(file->entries[e].conditions, file->entries[e].conditionCount, &reads);
            });
        }
    }
    if (own && groups) {
        for (const Scenario& scenario : own->scenarios) {
            ForEachScenarioSignal(scenario, [&](int g) {
                if (g >= 0 && g < kGroupCount)
                    AddConditionReads(groups->groups[g].conditions, groups->groups[g].conditionCount, &reads);
            });
        }
    }
    return reads;
}

ScenarioMarkSources ScenarioMarkSourcesOf(const SignalSettings* file, const ScenarioTable* ownScenarioTable)
{
    ScenarioMarkSources sources = {};
    if (file) {
        sources.pluginScenarios = std::clamp(file->scenarioCount, 0, kMaxSignalScenarios);
        ReadValidFlags(file->scenarioTable, sources.pluginValid);
    }
    if (ownScenarioTable) ReadValidFlags(*ownScenarioTable, sources.ownValid);
    return sources;
}

ScenarioMarkSources CurrentScenarioMarkSources()
{
    return ScenarioMarkSourcesOf(GetLoadedSignalSettings(), g_ownScenarioTable);
}

void UpdateSignalMarksWith(PackedStockCode code, const ChartContext* ctx, const ScenarioMarkSources& sources)
{
    const int index = FindStockIndex(code);
    if (index >= 0) UpdateSignalMarksAt(index, ctx, sources);
}

void UpdateSignalMarks(PackedStockCode code, ChartContext* ctx)
{
    UpdateSignalMarksWith(code, ctx, CurrentScenarioMarkSources());
}

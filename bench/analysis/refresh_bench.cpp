// The refresh of all stocks over the full demo market (5000 stocks, twenty
// years of daily bars) with 1, 2, 4 and 8 workers, in three states of the
// price cache:
// - BM_RefreshAllStocks: every series already in the cache (a second
//   refresh after start);
// - BM_RefreshCacheEmpty: the cache emptied before each run, its pool's
//   blocks kept (the workers then take turns at reading the DAY files,
//   holding their lock only for the read; the files are in the page cache
//   after the first pass);
// - BM_RefreshFirstFill: the cache emptied and its pool given back to the
//   system before each run, then the pool prepared in the background as
//   start-up does once the stock table is loaded, and the run started when
//   that has ended (as it has behind the splash, whose 2 s minimum
//   "prepare_ms" compares with); each run is followed by a second refresh
//   with the cache as the first left it (full), timed apart, and preceded
//   by a first refresh into fresh memory without the preparation, timed
//   apart too ("ratio_to_second_unprepared").
// "items_per_second" is stocks per second; "speedup" is that rate over the
// one-worker rate of the same case, measured in the same process;
// "ratio_to_plain_read" is the run's time over a plain read of every DAY
// file (fopen, fread, fclose into one buffer, the median of five passes)
// timed right after it; "cpu_ms_per_stock" is the CPU time of the whole
// process (every worker) per stock; "ratio_to_second" (first fill only) is
// the first refresh's time over the second's. BM_PlainReadFloor times the
// plain read alone. With every series cached,
// each run is followed by one whose workers compute every bar of every
// series (as before they computed only the bars the refresh reads), timed
// apart: "cpu_ratio_to_whole_series" is the CPU time over that one's.
// BM_RefreshWithDemoSignals: every series cached, with what the demo
// folder shows at start: its signal file loaded (the entries computed a
// second time with the file's periods and tested at the last bars) and its
// signal groups with the scenario on them (replayed over every bar of every
// stock). Each run is followed by one computing every bar of every series
// ("cpu_ratio_to_whole_series") and by one without the file, the groups
// and the scenario ("cpu_ratio_to_without_signals",
// "cpu_ms_per_stock_without_signals").
#include "analysis/ComputeIndicators.h"
#include "analysis/Groups.h"
#include "analysis/RefreshAllStocks.h"
#include "analysis/SignalFile.h"
#include "demodata/DemoReady.h"
#include "observers/RefreshTestHooks.h"
#include "simulator/ScenarioMarkers.h"
#include "simulator/Scenarios.h"
#include "stockdb/SeriesBlockPool.h"
#include "support/BenchMarket.h"
#include "support/ThreadClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The full demo folder, written once per process into the temporary
// folder, loaded as the program loads its data folder, removed at exit.
class RefreshMarket {
public:
    static RefreshMarket& Get()
    {
        static RefreshMarket market;
        return market;
    }

    void FillCache()
    {
        auto series = std::make_unique<PriceSeries>();
        for (int i = 0; i < g_stockTable->count; ++i) LoadDailySeries(g_stockTable->records[i].info.code, series.get());
    }

    void EmptyCache()
    {
        FreeDailyCache();
        InitDailyCache();
    }

    // The cache emptied and its pool's memory returned: the next fill takes
    // fresh pages, as the first one after start does.
    void EmptyCacheAndPool()
    {
        FreeDailyCache();
        ReleaseSeriesPoolIfIdle();
        InitDailyCache();
    }

    // The start-up's preparation of the pool for every stock; the seconds
    // until it has ended.
    double PreparePool()
    {
        const auto start = std::chrono::steady_clock::now();
        PrepareSeriesBlocksInBackground(g_stockTable->count);
        WaitForSeriesBlockPreparation();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Seconds for a plain read of every DAY file into one buffer: the
    // median of five passes, so that one pass slowed by the machine does
    // not decide the ratio.
    double PlainReadSeconds()
    {
        double passes[5];
        for (double& pass : passes) pass = OnePlainReadPass();
        std::sort(std::begin(passes), std::end(passes));
        return passes[2];
    }

    // Stocks per second of one worker, per case.
    double oneWorkerRate[3] = {0.0, 0.0, 0.0};

    double OnePlainReadPass()
    {
        auto buffer = std::make_unique<PriceSeries>();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < g_stockTable->count; ++i) {
            char relative[kMaxPathBytes];
            MakeDailyFilePath(g_stockTable->records[i].info.code, relative, sizeof relative);
            std::string path = path_ + "/" + relative;
            for (char& c : path)
                if (c == '\\') c = '/';
            FILE* file = fopen(path.c_str(), "rb");
            if (!file) continue;
            benchmark::DoNotOptimize(fread(buffer.get(), 1, sizeof(PriceSeries), file));
            fclose(file);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    RefreshMarket() : path_(LoadFullDemoMarket("velmora-refresh-bench-")) {}
    ~RefreshMarket() { UnloadFullDemoMarket(path_); }

    std::string path_;
};

enum class CacheCase { kFull, kEmpty, kFirstFill };

// Seconds of wall time and of the process's CPU time of one refresh.
struct RefreshTimes {
    double seconds = 0.0, cpuSeconds = 0.0;
};

// A full recomputation with the advance/decline count, as the recompute
// command runs it; only the refresh itself is timed.
RefreshTimes TimeOneRefresh(benchmark::State& state)
{
    BeginAdvanceDeclineCount();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessSeconds();
    if (!RefreshAllStocks(0)) state.SkipWithError("the refresh did not start");
    const RefreshTimes times = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                ProcessSeconds() - cpuStart};
    FinishAdvanceDecline();
    return times;
}

void RunRefreshCase(benchmark::State& state, CacheCase cacheCase)
{
    RefreshMarket& market = RefreshMarket::Get();
    const int threads = static_cast<int>(state.range(0));
    g_refreshTestHooks.forcedThreadCount = threads;
    // The emptied cache's blocks are in memory already: a pool left fresh by
    // the cases before (or none run before) is filled once untimed.
    if (cacheCase != CacheCase::kFirstFill) market.FillCache();
    RefreshTimes first, second, whole, unprepared;
    double prepareSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cacheCase == CacheCase::kEmpty) market.EmptyCache();
        if (cacheCase == CacheCase::kFirstFill) {
            market.EmptyCacheAndPool();
            const RefreshTimes fresh = TimeOneRefresh(state);
            unprepared.seconds += fresh.seconds;
            unprepared.cpuSeconds += fresh.cpuSeconds;
            market.EmptyCacheAndPool();
            prepareSeconds += market.PreparePool();
        }
        const RefreshTimes run = TimeOneRefresh(state);
        first.seconds += run.seconds;
        first.cpuSeconds += run.cpuSeconds;
        if (cacheCase == CacheCase::kFirstFill) {
            const RefreshTimes after = TimeOneRefresh(state);
            second.seconds += after.seconds;
            second.cpuSeconds += after.cpuSeconds;
        }
        if (cacheCase == CacheCase::kFull) {
            g_refreshTestHooks.wholeSeries = true;
            const RefreshTimes every = TimeOneRefresh(state);
            g_refreshTestHooks.wholeSeries = false;
            whole.seconds += every.seconds;
            whole.cpuSeconds += every.cpuSeconds;
        }
        state.SetIterationTime(run.seconds);
        state.ResumeTiming();
    }
    const double plainSeconds = market.PlainReadSeconds();
    const RefreshRunReport report = LastRefreshRunReport();
    if (report.computed != kDemoFullStocks) state.SkipWithError("not every stock was computed");
    const double runs = static_cast<double>(state.iterations());
    const double rate = static_cast<double>(kDemoFullStocks) * runs / first.seconds;
    double& oneWorker = market.oneWorkerRate[static_cast<int>(cacheCase)];
    if (threads == 1) oneWorker = rate;
    state.SetItemsProcessed(static_cast<int64_t>(kDemoFullStocks) * state.iterations());
    state.counters["workers"] = report.threads;
    if (oneWorker > 0.0) state.counters["speedup"] = rate / oneWorker;
    state.counters["ratio_to_plain_read"] = first.seconds / runs / plainSeconds;
    state.counters["cpu_ms_per_stock"] = first.cpuSeconds * 1000.0 / runs / kDemoFullStocks;
    if (cacheCase == CacheCase::kFull) state.counters["cpu_ratio_to_whole_series"] = first.cpuSeconds / whole.cpuSeconds;
    if (cacheCase == CacheCase::kFirstFill) {
        state.counters["ratio_to_second"] = first.seconds / second.seconds;
        state.counters["ratio_to_second_unprepared"] = unprepared.seconds / second.seconds;
        state.counters["prepare_ms"] = prepareSeconds * 1000.0 / runs;
        state.counters["second_cpu_ms_per_stock"] = second.cpuSeconds * 1000.0 / runs / kDemoFullStocks;
    }
    g_refreshTestHooks = RefreshTestHooks{};
}

// The demo folder's signal file, signal groups and scenario, replayed by
// the back-tester's marker as in the program; false when the file did not
// load.
bool LoadDemoSignals()
{
    SetScenarioMarker(ComputeScenarioMarkers);
    if (!AllocateSignalSettings(DefaultBufferAllocator()) || !AllocateGroupTables()) return false;
    snprintf(g_settings.signalFilePath, sizeof g_settings.signalFilePath, "PLUGIN\\demo.dat");
    if (LoadSignalSettings() != kSignalFileLoaded) return false;
    BuildDefaultScenarioTable(&g_scenarioTable);
    g_ownScenarioTable = &g_scenarioTable;
    SetDemoSignalGroupsAndScenario();
    return g_scenarioTable.scenarios[kDemoScenario].valid != 0;
}

void UnloadDemoSignals()
{
    g_ownScenarioTable = nullptr;
    FreeGroupTables();
    FreeSignalSettings();
    SetScenarioMarker(nullptr);
}

void BM_RefreshWithDemoSignals(benchmark::State& state)
{
    RefreshMarket& market = RefreshMarket::Get();
    g_refreshTestHooks.forcedThreadCount = static_cast<int>(state.range(0));
    market.FillCache();
    if (!LoadDemoSignals()) state.SkipWithError("the demo signals did not load");
    RefreshTimes with, whole, without;
    for (auto _ : state) {
        state.PauseTiming();
        const RefreshTimes run = TimeOneRefresh(state);
        with.cpuSeconds += run.cpuSeconds;
        g_refreshTestHooks.wholeSeries = true;
        whole.cpuSeconds += TimeOneRefresh(state).cpuSeconds;
        g_refreshTestHooks.wholeSeries = false;
        UnloadDemoSignals();
        without.cpuSeconds += TimeOneRefresh(state).cpuSeconds;
        if (!LoadDemoSignals()) state.SkipWithError("the demo signals did not load");
        state.SetIterationTime(run.seconds);
        state.ResumeTiming();
    }
    UnloadDemoSignals();
    if (LastRefreshRunReport().computed != kDemoFullStocks) state.SkipWithError("not every stock was computed");
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_stock"] = with.cpuSeconds * 1000.0 / runs / kDemoFullStocks;
    state.counters["cpu_ms_per_stock_without_signals"] = without.cpuSeconds * 1000.0 / runs / kDemoFullStocks;
    state.counters["cpu_ratio_to_without_signals"] = with.cpuSeconds / without.cpuSeconds;
    state.counters["cpu_ratio_to_whole_series"] = with.cpuSeconds / whole.cpuSeconds;
    g_refreshTestHooks = RefreshTestHooks{};
}

// The floor of the ratios: a plain read of every DAY file, one pass a run.
void BM_PlainReadFloor(benchmark::State& state)
{
    RefreshMarket& market = RefreshMarket::Get();
    for (auto _ : state) state.SetIterationTime(market.OnePlainReadPass());
}

void BM_RefreshAllStocks(benchmark::State& state) { RunRefreshCase(state, CacheCase::kFull); }
void BM_RefreshCacheEmpty(benchmark::State& state) { RunRefreshCase(state, CacheCase::kEmpty); }
void BM_RefreshFirstFill(benchmark::State& state) { RunRefreshCase(state, CacheCase::kFirstFill); }

}  // namespace

// One worker first in each case: the speed-ups refer to it.
void WorkerCounts(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("workers");
    for (int workers : {1, 2, 4, 8}) bench->Arg(workers);
    bench->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlainReadFloor)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAllStocks)->Apply(WorkerCounts);
BENCHMARK(BM_RefreshCacheEmpty)->Apply(WorkerCounts);
BENCHMARK(BM_RefreshFirstFill)->Apply(WorkerCounts);
BENCHMARK(BM_RefreshWithDemoSignals)->Apply(WorkerCounts);

BENCHMARK_MAIN();

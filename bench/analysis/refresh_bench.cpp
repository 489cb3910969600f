// The refresh of all stocks over the full demo market (5000 stocks, twenty
// years of daily bars) with 1, 2, 4 and 8 workers, once with every series
// already in the price cache and once with the cache emptied before each
// run (the DAY files are then read one at a time under the workers' lock;
// they are in the page cache after the first pass). "items_per_second" is
// stocks per second; "speedup" is that rate over the one-worker rate of the
// same cache state, measured in the same process.
#include "analysis/AdvanceDecline.h"
#include "analysis/IndicatorParams.h"
#include "analysis/RefreshAllStocks.h"
#include "demodata/DemoMarket.h"
#include "simulator/BacktestRestriction.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace fs = std::filesystem;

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

    // Stocks per second of one worker count, per cache state.
    double oneWorkerRate[2] = {0.0, 0.0};

private:
    RefreshMarket()
    {
        std::random_device random;
        path_ = (fs::temp_directory_path() / ("velmora-refresh-bench-" + std::to_string(random()))).string();
        DemoMarketOptions options;
        options.stocks = kDemoFullStocks;
        DemoMarketSummary summary = {};
        if (!WriteDemoMarket(path_.c_str(), options, &summary)) {
            fprintf(stderr, "could not write the demo market into %s\n", path_.c_str());
            exit(1);
        }
        fprintf(stderr, "demo market: %d stocks, %lld bars, %d splits\n", summary.stocks,
                static_cast<long long>(summary.bars), summary.splits);
        memset(&g_settings, 0, sizeof g_settings);
        ResetIndicatorParams();
        SetDataRoot(path_.c_str());
        MakeDataRootCurrent();
        InitDailyCache();
        if (!LoadStockTable() || g_stockTable->count != kDemoFullStocks) {
            fprintf(stderr, "the demo stock table did not load\n");
            exit(1);
        }
        LoadKenDat();
        ClearIndicatorRestriction();
        if (InitAdvanceDecline() != 1) exit(1);
    }
    ~RefreshMarket()
    {
        FreeAdvanceDecline();
        FreeDailyCache();
        FreeSplitTable();
        FreeStockTable();
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(path_, error);
    }

    std::string path_;
};

// A full recomputation with the advance/decline count, as the recompute
// command runs it; only the refresh itself is timed.
void BM_RefreshAllStocks(benchmark::State& state)
{
    RefreshMarket& market = RefreshMarket::Get();
    const int threads = static_cast<int>(state.range(0));
    const bool cacheFull = state.range(1) != 0;
    g_refreshTestHooks.forcedThreadCount = threads;
    if (cacheFull) market.FillCache();
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!cacheFull) market.EmptyCache();
        BeginAdvanceDeclineCount();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!RefreshAllStocks(0)) state.SkipWithError("the refresh did not start");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        FinishAdvanceDecline();
        state.ResumeTiming();
    }
    const RefreshRunReport report = LastRefreshRunReport();
    if (report.computed != kDemoFullStocks) state.SkipWithError("not every stock was computed");
    const double rate = static_cast<double>(kDemoFullStocks) * static_cast<double>(state.iterations()) / seconds;
    double& oneWorker = market.oneWorkerRate[cacheFull ? 1 : 0];
    if (threads == 1) oneWorker = rate;
    state.SetItemsProcessed(static_cast<int64_t>(kDemoFullStocks) * state.iterations());
    state.counters["workers"] = report.threads;
    if (oneWorker > 0.0) state.counters["speedup"] = rate / oneWorker;
    g_refreshTestHooks = RefreshTestHooks{};
}

}  // namespace

// One worker first in each cache state: the speed-ups refer to it.
BENCHMARK(BM_RefreshAllStocks)
    ->ArgNames({"workers", "cache_full"})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

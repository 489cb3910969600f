// The refresh of all stocks over the full demo market (5000 stocks, twenty
// years of daily bars) with 1, 2, 4 and 8 workers, once with every series
// already in the price cache and once with the cache emptied before each
// run (the workers then take turns at reading the DAY files, holding their
// lock only for the read; the files are in the page cache after the first
// pass). "items_per_second" is stocks per second; "speedup" is that rate
// over the one-worker rate of the same cache state, measured in the same
// process; "ratio_to_plain_read" is the run's time over a plain read of
// every DAY file (fopen, fread, fclose into one buffer, the median of five
// passes) timed right after it.
#include "analysis/RefreshAllStocks.h"
#include "support/BenchMarket.h"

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

    // Stocks per second of one worker count, per cache state.
    double oneWorkerRate[2] = {0.0, 0.0};

private:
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

    RefreshMarket() : path_(LoadFullDemoMarket("velmora-refresh-bench-")) {}
    ~RefreshMarket() { UnloadFullDemoMarket(path_); }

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
    const double plainSeconds = market.PlainReadSeconds();
    const RefreshRunReport report = LastRefreshRunReport();
    if (report.computed != kDemoFullStocks) state.SkipWithError("not every stock was computed");
    const double rate = static_cast<double>(kDemoFullStocks) * static_cast<double>(state.iterations()) / seconds;
    double& oneWorker = market.oneWorkerRate[cacheFull ? 1 : 0];
    if (threads == 1) oneWorker = rate;
    state.SetItemsProcessed(static_cast<int64_t>(kDemoFullStocks) * state.iterations());
    state.counters["workers"] = report.threads;
    if (oneWorker > 0.0) state.counters["speedup"] = rate / oneWorker;
    state.counters["ratio_to_plain_read"] = seconds / static_cast<double>(state.iterations()) / plainSeconds;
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

// The range positions of every bar of a full daily series (5120 bars), as a
// walk over all bars (the scenario replay) asks for them: each bar's window
// scanned anew beside the sliding lowest and highest of one pass. One
// benchmark per kind of window (months of dates, a span of bars, the
// deviation rate's months); "ratio_scan_to_sliding" is the bar-by-bar time
// over the sliding one, measured in the same run, both in the thread's
// CPU time.
#include "support/BenchContext.h"
#include "support/ThreadClock.h"

#include "analysis/OperandValues.h"
#include "stockdb/SettingsImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Workspace {
    std::unique_ptr<ChartContext> ctx = NewBenchDailyContext();

    Workspace()
    {
        IndicatorInputs inputs = {g_settings.indicatorParams, nullptr, nullptr, nullptr};
        inputs.skipScenarioMarks = true;
        if (!ComputeIndicatorsWith(kBenchStock, ctx.get(), inputs)) abort();
    }
    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }
};

void BM_RangeItemOfEveryBar(benchmark::State& state)
{
    const int item = static_cast<int>(state.range(0));
    const ChartPeriodBlock& block = Workspace::Get().ctx->periods[kPeriodDaily];
    const int bars = block.adjusted->count;
    std::vector<double> scanned(kSeriesCapacity), slid(kSeriesCapacity);
    double scan = 0.0, sliding = 0.0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        for (int bar = 0; bar < bars; ++bar) scanned[bar] = OperandItemAt(block, bar, 100, item);
        scan += ThreadSeconds() - start;
        start = ThreadSeconds();
        FillRangeItemOfAllBars(block, item, slid.data());
        const double once = ThreadSeconds() - start;
        sliding += once;
        state.SetIterationTime(once);
        benchmark::DoNotOptimize(scanned.data());
        benchmark::DoNotOptimize(slid.data());
    }
    if (memcmp(scanned.data(), slid.data(), sizeof(double) * bars) != 0) state.SkipWithError("positions differ");
    state.counters["bars"] = bars;
    state.counters["ratio_scan_to_sliding"] = scan / sliding;
}

}  // namespace

BENCHMARK(BM_RangeItemOfEveryBar)
    ->ArgName("item")
    ->Arg(kItemRange36Months)
    ->Arg(kItemRange3Months)
    ->Arg(kItemRangeBars + kPriceRangeSpans - 1)
    ->Arg(kItemDeviationRange + 4)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

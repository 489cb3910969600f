// The cost per bar of the indicators of one full daily series (5120 bars),
// every indicator of the daily period wanted ("ns_per_bar"), and the MACD's
// two exponential averages computed side by side beside one after the
// other ("ratio_one_after_other_to_together", measured in the same run).
// Times are the thread's CPU time.
#include "support/BenchContext.h"
#include "support/ThreadClock.h"

#include "analysis/AverageKernels.h"
#include "analysis/IndicatorRestriction.h"
#include "stockdb/SettingsImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

double SecondsSince(double start) { return ThreadSeconds() - start; }

struct Workspace {
    std::unique_ptr<ChartContext> ctx = NewBenchDailyContext();
    IndicatorRestriction dailyOnly = {};

    Workspace()
    {
        dailyOnly.on = 1;
        dailyOnly.periodFlags[kPeriodDaily] = 1;
        for (auto& row : dailyOnly.mask.flags) std::fill(row, row + kNeedIndicatorFlags, 1u);
    }
    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }
};

void BM_DailyIndicatorsPerBar(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    IndicatorInputs inputs = {g_settings.indicatorParams, &work.dailyOnly, nullptr, nullptr};
    inputs.skipScenarioMarks = true;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        if (!ComputeIndicatorsWith(kBenchStock, work.ctx.get(), inputs)) state.SkipWithError("not computed");
        benchmark::ClobberMemory();
        seconds += SecondsSince(start);
    }
    const int bars = work.ctx->periods[kPeriodDaily].adjusted->count;
    state.counters["ns_per_bar"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * bars);
}
BENCHMARK(BM_DailyIndicatorsPerBar)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_MacdAveragesTogether(benchmark::State& state)
{
    const ChartPeriodBlock& daily = Workspace::Get().ctx->periods[kPeriodDaily];
    const uint16_t* p = g_settings.indicatorParams[kPeriodDaily].entries;
    IntSeries* a = daily.intSeries[kIntMacdShort];
    IntSeries* b = daily.intSeries[kIntMacdLong];
    double apart = 0.0, together = 0.0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        ScaledEmaOfCloses(daily.adjusted, a, p[kParamMacdShort]);
        ScaledEmaOfCloses(daily.adjusted, b, p[kParamMacdLong]);
        benchmark::ClobberMemory();
        apart += SecondsSince(start);
        start = ThreadSeconds();
        ScaledEmasOfCloses(daily.adjusted, a, p[kParamMacdShort], b, p[kParamMacdLong]);
        benchmark::ClobberMemory();
        const double once = SecondsSince(start);
        together += once;
        state.SetIterationTime(once);
    }
    state.counters["ratio_one_after_other_to_together"] = apart / together;
}
BENCHMARK(BM_MacdAveragesTogether)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

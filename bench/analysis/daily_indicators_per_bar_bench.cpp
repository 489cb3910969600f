// The cost per bar of the indicators of one full daily series (5120 bars),
// every indicator of the daily period wanted ("ns_per_bar"), and the MACD's
// two exponential averages computed side by side beside one after the
// other ("ratio_one_after_other_to_together", measured in the same run).
// BM_DailyIndicatorsPerBarAsTheRefresh computes them as a refresh worker
// does, the window kernels only from the first bar the operand values read,
// with "ratio_to_whole_series" its time over the whole computation's
// measured in the same iterations.
// Times are the thread's CPU time.
#include "support/BenchContext.h"
#include "support/ThreadClock.h"

#include "analysis/AverageKernels.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/RefreshAllStocks.h"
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

IndicatorInputs DailyInputs(Workspace& work)
{
    IndicatorInputs inputs = {g_settings.indicatorParams, &work.dailyOnly, nullptr, nullptr};
    inputs.skipScenarioMarks = true;
    return inputs;
}

double SecondsOfOne(benchmark::State& state, Workspace& work, const IndicatorInputs& inputs)
{
    const double start = ThreadSeconds();
    if (!ComputeIndicatorsWith(kBenchStock, work.ctx.get(), inputs)) state.SkipWithError("not computed");
    benchmark::ClobberMemory();
    return SecondsSince(start);
}

double NsPerBar(benchmark::State& state, Workspace& work, double seconds)
{
    const int bars = work.ctx->periods[kPeriodDaily].adjusted->count;
    return seconds * 1e9 / (static_cast<double>(state.iterations()) * bars);
}

void BM_DailyIndicatorsPerBar(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const IndicatorInputs inputs = DailyInputs(work);
    double seconds = 0.0;
    for (auto _ : state) seconds += SecondsOfOne(state, work, inputs);
    state.counters["ns_per_bar"] = NsPerBar(state, work, seconds);
}
BENCHMARK(BM_DailyIndicatorsPerBar)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_DailyIndicatorsPerBarAsTheRefresh(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const IndicatorInputs whole = DailyInputs(work);
    IndicatorInputs refresh = whole;
    int32_t counts[kChartPeriods] = {work.ctx->periods[kPeriodDaily].adjusted->count, 0, 0};
    int32_t firstBarRead[kChartPeriods];
    OperandBarsRead(counts, firstBarRead);
    refresh.firstBarRead = firstBarRead;
    double seconds = 0.0, wholeSeconds = 0.0;
    for (auto _ : state) {
        seconds += SecondsOfOne(state, work, refresh);
        wholeSeconds += SecondsOfOne(state, work, whole);
    }
    state.counters["ns_per_bar"] = NsPerBar(state, work, seconds);
    state.counters["ratio_to_whole_series"] = seconds / wholeSeconds;
}
BENCHMARK(BM_DailyIndicatorsPerBarAsTheRefresh)->Iterations(300)->Unit(benchmark::kMicrosecond);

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

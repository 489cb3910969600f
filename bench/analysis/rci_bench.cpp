// The rank correlation kernel over a full daily series (5120 bars) at the
// periods a sheet uses, beside its earlier form (the test reference, one
// linear search and shift and a full sum of squares per bar) in the same run.
// Counter "per_bar" is the time per input bar (shown in seconds: 12n = 12 ns).
#include "support/BenchSeries.h"

#include "analysis/IndicatorParams.h"
#include "analysis/RciKernel.h"
#include "analysis/RciReference.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kBars = kMaxDailyBars;
const int kPeriods[] = {5, 9, 14, 25, 75, 150, 300};
const int kLongLines[] = {75, 150, 300};

using RciKernel = void (*)(const PriceSeries* prices, IntSeries* out, int n);

struct RciWorkspace {
    std::unique_ptr<PriceSeries> daily = NewBenchDailySeries();
    std::unique_ptr<IntSeries> lines[kRciLines] = {std::make_unique<IntSeries>(), std::make_unique<IntSeries>(),
                                                   std::make_unique<IntSeries>()};
    int defaults[kRciLines];
    RciWorkspace()
    {
        IndicatorParams records[kChartPeriods];
        ResetIndicatorParamRecords(records);
        for (int k = 0; k < kRciLines; ++k) defaults[k] = records[kPeriodDaily].entries[kParamRci + k];
    }
    static RciWorkspace& Get()
    {
        static RciWorkspace workspace;
        return workspace;
    }
};

void CountBars(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kBars);
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(state.iterations() * kBars),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunOneLine(benchmark::State& state, RciKernel kernel, int n)
{
    RciWorkspace& work = RciWorkspace::Get();
    for (auto _ : state) {
        kernel(work.daily.get(), work.lines[0].get(), n);
        benchmark::ClobberMemory();
    }
    CountBars(state);
}

// Three lines one by one, as the indicator computation once asked for them.
void RunLinesOneByOne(benchmark::State& state, RciKernel kernel, const int* periods)
{
    RciWorkspace& work = RciWorkspace::Get();
    for (auto _ : state) {
        for (int k = 0; k < kRciLines; ++k) kernel(work.daily.get(), work.lines[k].get(), periods[k]);
        benchmark::ClobberMemory();
    }
    CountBars(state);
}

// Three lines in one call.
void RunLinesTogether(benchmark::State& state, const int* periods)
{
    RciWorkspace& work = RciWorkspace::Get();
    IntSeries* outs[kRciLines] = {work.lines[0].get(), work.lines[1].get(), work.lines[2].get()};
    for (auto _ : state) {
        ComputeRciLines(work.daily.get(), outs, periods, kRciLines);
        benchmark::ClobberMemory();
    }
    CountBars(state);
}

bool RegisterRciBenchmarks()
{
    const RciWorkspace& work = RciWorkspace::Get();
    const struct {
        const char* name;
        RciKernel kernel;
    } kinds[] = {{"Reference", ReferenceComputeRci},
                 {"ComputeRci", [](const PriceSeries* prices, IntSeries* out, int n) { ComputeRci(prices, out, n); }}};
    for (int n : kPeriods)
        for (const auto& kind : kinds)
            benchmark::RegisterBenchmark((std::string(kind.name) + "/" + std::to_string(n)).c_str(),
                                         [kernel = kind.kernel, n](benchmark::State& state) {
                                             RunOneLine(state, kernel, n);
                                         });
    // The factory's daily periods, and three long ones a user may set.
    const struct {
        const char* name;
        const int* periods;
    } sets[] = {{"DefaultLines", work.defaults}, {"LongLines", kLongLines}};
    for (const auto& set : sets) {
        for (const auto& kind : kinds)
            benchmark::RegisterBenchmark((std::string(kind.name) + "/" + set.name).c_str(),
                                         [kernel = kind.kernel, periods = set.periods](benchmark::State& state) {
                                             RunLinesOneByOne(state, kernel, periods);
                                         });
        benchmark::RegisterBenchmark((std::string("ComputeRciLines/") + set.name).c_str(),
                                     [periods = set.periods](benchmark::State& state) {
                                         RunLinesTogether(state, periods);
                                     });
    }
    return true;
}
[[maybe_unused]] const bool kRegistered = RegisterRciBenchmarks();

}  // namespace

BENCHMARK_MAIN();

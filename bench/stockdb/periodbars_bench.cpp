// Weekly and monthly conversion and split adjustment of a full daily series
// (5120 bars), the work a chart does each time it shows a stock, and the
// calendar steps its date axis makes.
#include "support/BenchSeries.h"

#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SplitTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

void BM_DailyToWeekly(benchmark::State& state)
{
    auto daily = NewBenchDailySeries();
    auto weekly = std::make_unique<PriceSeries>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DailyToWeekly(daily.get(), weekly.get()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMaxDailyBars);
}
BENCHMARK(BM_DailyToWeekly);

void BM_DailyToMonthly(benchmark::State& state)
{
    auto daily = NewBenchDailySeries();
    auto monthly = std::make_unique<PriceSeries>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DailyToMonthly(daily.get(), monthly.get()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMaxDailyBars);
}
BENCHMARK(BM_DailyToMonthly);

// range(0): 1 = the stock has three splits, 0 = it has none (scan and copy only).
void BM_ApplySplitAdjustment(benchmark::State& state)
{
    auto daily = NewBenchDailySeries();
    if (state.range(0) == 0) daily->code = PackCode('9', '9', '9', '9');
    FillBenchSplitTable(*daily);
    auto adjusted = std::make_unique<PriceSeries>();
    for (auto _ : state) {
        ApplySplitAdjustment(daily.get(), adjusted.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMaxDailyBars);
    FreeSplitTable();
}
BENCHMARK(BM_ApplySplitAdjustment)->Arg(1)->Arg(0);

// The date axis projects bars beyond the data: one step per projected bar.
void BM_ProjectBarDates(benchmark::State& state)
{
    const PackedDate last = PackDate(2026, 11, 30);
    for (auto _ : state) {
        for (int n = 1; n <= 100; ++n) {
            benchmark::DoNotOptimize(AddBusinessDays(last, n));
            benchmark::DoNotOptimize(AddWeeksToBarDate(last, n));
            benchmark::DoNotOptimize(AddMonthsToBarDate(last, n));
        }
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_ProjectBarDates);

}  // namespace

BENCHMARK_MAIN();

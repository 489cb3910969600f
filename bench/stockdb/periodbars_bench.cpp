// Weekly and monthly conversion and split adjustment of a full daily series
// (5120 bars), the work a chart does each time it shows a stock, and the
// calendar steps its date axis makes.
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

constexpr PackedStockCode kBenchStock = PackCode('6', '7', '5', '8');
constexpr int kSplitRecords = 3000;   // about what twenty years of split lists hold

std::unique_ptr<PriceSeries> FullDailySeries()
{
    auto series = std::make_unique<PriceSeries>();
    memset(series.get(), 0, sizeof(PriceSeries));
    series->code = kBenchStock;
    std::mt19937 random(7);
    int32_t price = 3000;
    PackedDate date = PreviousBusinessDay(PackDate(2005, 6, 1));
    for (int i = 0; i < kMaxDailyBars; ++i) {
        price = std::max(10, price + static_cast<int32_t>(random() % 101) - 50);
        int32_t spread = static_cast<int32_t>(random() % 40);
        series->bars[i] = DailyBar{date, price, price + spread, price - spread, price + spread / 2,
                                   static_cast<int32_t>(100000 + random() % 5000000)};
        date = AddBusinessDays(date, 1);
    }
    series->count = kMaxDailyBars;
    return series;
}

// Splits of many stocks, three of them the benchmarked stock's, in no order.
void FillSplitTable(const PriceSeries& series)
{
    if (!g_splitTable) g_splitTable = static_cast<SplitTable*>(calloc(1, sizeof(SplitTable)));
    g_splitTable->magic = kSplitTableMagic;
    g_splitTable->count = kSplitRecords;
    std::mt19937 random(11);
    for (int i = 0; i < kSplitRecords; ++i) {
        int bar = static_cast<int>(random() % kMaxDailyBars);
        PackedStockCode code = PackCode('1', '3', '0', '0') + static_cast<PackedStockCode>(random() % 2000);
        if (code == kBenchStock) ++code;
        g_splitTable->records[i] = SplitRecord{series.bars[bar].date, code, 100};
    }
    g_splitTable->records[kSplitRecords / 5] = SplitRecord{series.bars[1200].date, kBenchStock, 100};
    g_splitTable->records[kSplitRecords / 2] = SplitRecord{series.bars[3000].date, kBenchStock, 200};
    g_splitTable->records[kSplitRecords - 7] = SplitRecord{series.bars[4500].date, kBenchStock, 10};
}

void BM_DailyToWeekly(benchmark::State& state)
{
    auto daily = FullDailySeries();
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
    auto daily = FullDailySeries();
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
    auto daily = FullDailySeries();
    if (state.range(0) == 0) daily->code = PackCode('9', '9', '9', '9');
    FillSplitTable(*daily);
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

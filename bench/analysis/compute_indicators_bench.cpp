// The indicator computation of one stock with a full daily series (5120
// bars): all three periods as a refresh worker computes them, each period
// alone (the back-tester's restriction with every indicator flagged), and
// the same with a signal file whose periods all differ from the user's, so
// that the second set is computed afresh too. Times are per stock;
// "items_per_second" is the number of stocks one thread computes a second.
#include "support/BenchContext.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ChartContext.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/IndicatorParams.h"
#include "analysis/IndicatorRestriction.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

// The market's calendar is the stock's own days, with ratios on every bar.
void SetUpAdvanceDecline(const PriceSeries& daily)
{
    if (InitAdvanceDecline() != 1) abort();
    PriceSeries* const* calendar = g_advanceDecline.calendar;
    memcpy(calendar[kPeriodDaily], &daily, sizeof(PriceSeries));
    DailyToWeekly(&daily, calendar[kPeriodWeekly]);
    DailyToMonthly(&daily, calendar[kPeriodMonthly]);
    for (int p = 0; p < kChartPeriods; ++p) {
        IntSeries* ratio = g_advanceDecline.ratio[p];
        ratio->count = calendar[p]->count;
        for (int k = 0; k < ratio->count; ++k) ratio->values[k] = 7000 + (k * 131) % 6000;
    }
}

struct Workspace {
    std::unique_ptr<ChartContext> ctx = NewBenchDailyContext();
    IndicatorParams signalParams[kChartPeriods];
    IndicatorNeedMask everything = {};

    Workspace()
    {
        ChartPeriodBlock* blocks = ctx->periods;
        DailyToWeekly(blocks[kPeriodDaily].adjusted, blocks[kPeriodWeekly].adjusted);
        DailyToMonthly(blocks[kPeriodDaily].adjusted, blocks[kPeriodMonthly].adjusted);
        SetUpAdvanceDecline(*blocks[kPeriodDaily].adjusted);

        // Every period of the signal file one bar longer than the user's:
        // nothing of the second set can be copied but what has no period.
        memcpy(signalParams, g_settings.indicatorParams, sizeof signalParams);
        for (IndicatorParams& record : signalParams)
            for (int entry = 0; entry < kParamPriceRange; ++entry) ++record.entries[entry];
        for (auto& row : everything.flags) std::fill(row, row + kNeedIndicatorFlags, 1u);
    }
    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }
};

void Run(benchmark::State& state, const IndicatorInputs& inputs)
{
    Workspace& work = Workspace::Get();
    for (auto _ : state) {
        if (!ComputeIndicatorsWith(kBenchStock, work.ctx.get(), inputs)) state.SkipWithError("not computed");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Only one period, every indicator of it.
IndicatorRestriction OnlyPeriod(int period)
{
    IndicatorRestriction restriction = {};
    restriction.on = 1;
    restriction.periodFlags[period] = 1;
    restriction.mask = Workspace::Get().everything;
    return restriction;
}

void BM_ComputeIndicatorsAllPeriods(benchmark::State& state)
{
    Run(state, {g_settings.indicatorParams, nullptr, nullptr, nullptr});
}

void BM_ComputeIndicatorsOnePeriod(benchmark::State& state)
{
    const IndicatorRestriction restriction = OnlyPeriod(static_cast<int>(state.range(0)));
    Run(state, {g_settings.indicatorParams, &restriction, nullptr, nullptr});
}

void BM_ComputeIndicatorsWithSecondSet(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    Run(state, {g_settings.indicatorParams, nullptr, work.signalParams, &work.everything});
}

}  // namespace

BENCHMARK(BM_ComputeIndicatorsAllPeriods)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeIndicatorsOnePeriod)
    ->ArgName("period")
    ->Arg(kPeriodDaily)
    ->Arg(kPeriodWeekly)
    ->Arg(kPeriodMonthly)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeIndicatorsWithSecondSet)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

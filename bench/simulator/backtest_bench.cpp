// The signal back-test over the full demo market (5000 stocks, twenty
// years of daily bars): the daily loop with 1 and 8 workers, each as a
// ratio to RefreshAllStocks with as many workers in the same process
// ("ratio_to_refresh"); the weekly loop over the first 100 stocks; and the
// share of the scenario-mark replay in one ComputeIndicators
// ("marks_share": the time the replay adds over a computation that skips
// it, as a part of the whole).
//
// The scenario buys when the first RSI is below 20 on a day the close fell
// by more than 8%, and sells the position when the RSI is above 70, with a
// 5% stop, a 10% take and an exit at the open after 20 days; the weekly
// scenario buys on a weekly RSI below 15.
#include "analysis/ComputeIndicators.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/RefreshAllStocks.h"
#include "observers/RefreshTestHooks.h"
#include "simulator/BacktestEngine.h"
#include "simulator/Scenarios.h"
#include "support/BenchMarket.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

constexpr int kEntryGroup = 19;
constexpr int kTakeGroup = 20;
constexpr int kWeeklyStocks = 100;
// Rare enough that the whole market runs without reaching the 10,000-trade
// cut (about 3,800 daily and 1,100 weekly trades).
constexpr double kDailyRsiBelow = 20;
constexpr double kCloseChangeBelow = -8;   // per cent against the previous close
constexpr double kWeeklyRsiBelow = 15;

using Clock = std::chrono::steady_clock;
using SeriesBuffer = std::unique_ptr<PriceSeries>;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void SetGroup(int g, int kind, std::initializer_list<ExtractCondition> conditions)
{
    StockGroup& group = g_groupTable->groups[g];
    group.automatic = 1;
    group.marketMask = 0xFFFF;
    group.signalKind = static_cast<uint32_t>(kind);
    group.conditionCount = 0;
    for (const ExtractCondition& condition : conditions) group.conditions[group.conditionCount++] = condition;
}

class BacktestMarket {
public:
    static BacktestMarket& Get()
    {
        static BacktestMarket market;
        return market;
    }

    // Seconds of one refresh of all stocks with that many workers.
    double RefreshSeconds(int threads)
    {
        double& seconds = refreshSeconds_[threads];
        if (seconds > 0.0) return seconds;
        g_refreshTestHooks.forcedThreadCount = threads;
        const auto start = Clock::now();
        if (!RefreshAllStocks(0)) exit(1);
        seconds = SecondsSince(start);
        g_refreshTestHooks = RefreshTestHooks{};
        return seconds;
    }

    Scenario scenario;
    BacktestSettings settings = {};
    SeriesBuffer reference;

private:
    BacktestMarket() : path_(LoadFullDemoMarket("velmora-backtest-bench-"))
    {
        if (!AllocateGroupTables()) exit(1);
        SetGroup(kEntryGroup, kSignalShortBuy,
                 {{kItemRsi, kCompareLess, kOperandConstant, 0, kDailyRsiBelow},
                  {kItemCloseChange, kCompareLess, kOperandConstant, 0, kCloseChangeBelow}});
        SetGroup(kTakeGroup, kSignalBuyExit, {{kItemRsi, kCompareGreater, kOperandConstant, 0, 70}});
        BuildDefaultScenario(&scenario, 0);
        scenario.entryGroup = kEntryGroup;
        scenario.takeProfitSignalExit = 1;
        scenario.takeProfitSignalGroup = kTakeGroup;
        scenario.exitAtOpen = 1;
        scenario.openDays = 20;
        settings.purchaseAmount = 1000000;
        settings.periodMode = kPeriodAllData;
        reference = std::make_unique<PriceSeries>();
        LoadDailySeries(TextToStockCode("1001"), reference.get());
        // Every series in the cache, as after the program's start.
        auto series = std::make_unique<PriceSeries>();
        for (int i = 0; i < g_stockTable->count; ++i) LoadDailySeries(g_stockTable->records[i].info.code, series.get());
    }
    ~BacktestMarket()
    {
        FreeGroupTables();
        UnloadFullDemoMarket(path_);
    }

    std::string path_;
    double refreshSeconds_[kMaxRefreshThreads + 1] = {};
};


struct SheetDeleter {
    void operator()(SimSheet* sheet) const { free(sheet); }
};

double RunOnce(const Scenario& scenario, const BacktestSettings& settings, const PriceSeries* reference, int threads,
               int32_t* trades)
{
    std::unique_ptr<SimSheet, SheetDeleter> sheet(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet))));
    const BacktestRun run = {reference, threads, {}};
    const auto start = Clock::now();
    const BacktestOutcome outcome = RunBacktestEngine(scenario, settings, run, sheet.get());
    const double seconds = SecondsSince(start);
    if (outcome != kBacktestFinished && outcome != kBacktestTradeLimit) exit(2);
    *trades = sheet->tradeCount;
    return seconds;
}

void BM_BacktestDaily(benchmark::State& state)
{
    BacktestMarket& market = BacktestMarket::Get();
    const int threads = static_cast<int>(state.range(0));
    const double refresh = market.RefreshSeconds(threads);
    double seconds = 0.0;
    int32_t trades = 0;
    for (auto _ : state) {
        const double once = RunOnce(market.scenario, market.settings, nullptr, threads, &trades);
        seconds += once;
        state.SetIterationTime(once);
    }
    state.SetItemsProcessed(static_cast<int64_t>(g_stockTable->count) * state.iterations());
    state.counters["trades"] = trades;
    state.counters["ratio_to_refresh"] = seconds / static_cast<double>(state.iterations()) / refresh;
}

void BM_BacktestWeekly(benchmark::State& state)
{
    BacktestMarket& market = BacktestMarket::Get();
    const int threads = static_cast<int>(state.range(0));
    Scenario scenario = market.scenario;
    StockGroup saved = g_groupTable->groups[kEntryGroup];
    SetGroup(kEntryGroup, kSignalShortBuy,
             {{2 * kOperandItems + kItemRsi, kCompareLess, kOperandConstant, 0, kWeeklyRsiBelow}});
    const int32_t stocks = g_stockTable->count;
    g_stockTable->count = kWeeklyStocks;
    int32_t trades = 0;
    for (auto _ : state) state.SetIterationTime(RunOnce(scenario, market.settings, market.reference.get(), threads, &trades));
    g_stockTable->count = stocks;
    g_groupTable->groups[kEntryGroup] = saved;
    state.SetItemsProcessed(int64_t{kWeeklyStocks} * state.iterations());
    state.counters["trades"] = trades;
}

// One context over the first 500 stocks: with the scenario-mark replay and
// without it.
void BM_MarksShareOfComputeIndicators(benchmark::State& state)
{
    BacktestMarket::Get();
    auto ctx = std::make_unique<ChartContext>();
    if (!AllocChartContextBuffers(ctx.get())) exit(1);
    IndicatorInputs inputs = CurrentIndicatorInputs();
    IndicatorInputs skipping = inputs;
    skipping.skipScenarioMarks = true;
    double with = 0.0, without = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            const PackedStockCode code = g_stockTable->records[i].info.code;
            LoadDailySeries(code, ctx->periods[kPeriodDaily].raw);
            ApplySplitAdjustment(ctx->periods[kPeriodDaily].raw, ctx->periods[kPeriodDaily].adjusted);
            auto start = Clock::now();
            ComputeIndicatorsWith(code, ctx.get(), inputs);
            with += SecondsSince(start);
            start = Clock::now();
            ComputeIndicatorsWith(code, ctx.get(), skipping);
            without += SecondsSince(start);
        }
        state.SetIterationTime(with);
    }
    state.counters["marks_share"] = (with - without) / with;
    FreeChartContextBuffers(ctx.get());
}

}  // namespace

BENCHMARK(BM_BacktestDaily)->ArgNames({"workers"})->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BacktestWeekly)->ArgNames({"workers"})->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarksShareOfComputeIndicators)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

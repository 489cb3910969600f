// FillValueRows as the value window runs it on every pointer move: the
// candle pane with every average, band and the parabolic SAR over a full
// daily series of 5,120 bars, at a bar in the middle of the series.
//   plain:     no signal groups (the rows of the pane alone)
//   conditions: all 124 groups automatic signal groups of kinds 1..4, each
//              with a golden-cross test and an RSI test that the bar
//              mostly fails (their conditions evaluated, few rows)
//   matching:  all 124 groups match without conditions (the rows fill
//              the table and the further ones are dropped)
//   holding:   all 124 groups with three conditions that hold at the bar
//              (conditions evaluated and the table filled)
// Times are microseconds per call; BM_ValueRowsRatio gives each case as a
// ratio to the plain one measured in the same run. BM_ValuePanelWidth is
// the panel's width worked out over every bar of the series, as a newly
// loaded chart needs it (a bar changed before every call, so that nothing
// is remembered), and as a redraw of the same chart finds it remembered.
#include "support/BenchSeries.h"

#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/IndicatorParams.h"
#include "chart/ChartLayout.h"
#include "chart/ValueRows.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr uint32_t kEveryCandleOption = 0x3f | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 | kOptionBand3 |
                                        kOptionParabolic;
constexpr int kBenchBar = 2500;

enum class Groups { None, Conditions, Matching, Holding };

struct Workspace {
    std::unique_ptr<ChartView> ctx = std::make_unique<ChartView>();
    ChartSlot slot = {};
    ValueSources sources = {};
    ValueRows rows = {};

    Workspace()
    {
        if (!InitStockTable() || !AllocChartContextBuffers(ctx.get()) || !AllocateGroupTables()) abort();
        g_stockTable->count = 1;
        StockRecord& record = g_stockTable->records[0];
        record.info.code = kBenchStock;
        record.info.market = 1;
        record.info.tradingUnit = 100;
        record.staleMark = kLastBarFinished;
        ResetIndicatorParams();
        ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
        daily.params = g_settings.indicatorParams[kPeriodDaily];
        FillBenchDailySeries(daily.adjusted);
        std::mt19937 random(3);
        for (IntSeries* series : daily.intSeries) {
            series->count = kMaxDailyBars;
            for (int bar = 0; bar < kMaxDailyBars; ++bar) series->values[bar] = static_cast<int32_t>(random() % 10001);
        }
        for (RealSeries* series : daily.realSeries) {
            series->count = kMaxDailyBars;
            for (int bar = 0; bar < kMaxDailyBars; ++bar)
                series->values[bar] = daily.adjusted->bars[bar].close * (0.9 + 0.2 * (random() % 1000) / 1000.0);
        }
        slot.code = kBenchStock;
        slot.period = kPeriodDaily;
        slot.scrollPos = -1;
        slot.barWidth = 5;
        slot.paneCount = 1;
        slot.paneKinds[0] = kPaneCandles;
        slot.paneOptions[0] = kEveryCandleOption;
        sources.chartCount = 1;
        sources.charts[0] = ValueChart{&slot, ctx.get(), false, 0};
        sources.hoverSlot = sources.hoverPane = 0;
        sources.hoverBar = kBenchBar;
        sources.selectedSlot = sources.selectedPane = 0;
    }

    ~Workspace()
    {
        FreeGroupTables();
        FreeChartContextBuffers(ctx.get());
        FreeStockTable();
    }

    void SetGroups(Groups groups)
    {
        for (int g = 0; g < kGroupCount; ++g) {
            StockGroup& group = g_groupTable->groups[g];
            memset(group.markOperandFlags, 0, sizeof group.markOperandFlags);
            snprintf(group.name, sizeof group.name, "signal %d", g);
            group.automatic = groups == Groups::None ? 0 : 1;
            group.signalKind = groups == Groups::None ? 0 : 1 + g % 4;
            group.marketMask = 0xFFFF;
            group.conditionCount = 0;
            if (groups == Groups::Holding) {
                // Both averages and the RSI above 0.
                group.conditionCount = 3;
                group.conditions[0] = ExtractCondition{9, kCompareGreater, kOperandConstant, 0, 0.0};
                group.conditions[1] = ExtractCondition{kOperandItems + 10, kCompareGreater, kOperandConstant, 0, 0.0};
                group.conditions[2] = ExtractCondition{17, kCompareGreaterEqual, kOperandConstant, 0, 0.0};
            }
            if (groups != Groups::Conditions) continue;
            // Average 1 above average 2 today, not yesterday, and the RSI low.
            group.conditionCount = 3;
            group.conditions[0] = ExtractCondition{9, kCompareGreater, 10, 0, 0};
            group.conditions[1] = ExtractCondition{kOperandItems + 9, kCompareLessEqual, kOperandItems + 10, 0, 0};
            group.conditions[2] = ExtractCondition{17, kCompareLess, kOperandConstant, 0, 20.0 + g % 7};
        }
    }
};

void BM_FillValueRows(benchmark::State& state)
{
    static Workspace workspace;
    const Groups groups = static_cast<Groups>(state.range(0));
    workspace.SetGroups(groups);
    const bool forWindow = state.range(1) != 0;
    for (auto _ : state) {
        FillValueRows(workspace.sources, 0, 0, kBenchBar, forWindow, &workspace.rows);
        benchmark::DoNotOptimize(workspace.rows.count);
    }
    state.counters["rows"] = workspace.rows.count;
    const char* const kLabels[] = {"plain", "124 groups with conditions", "124 groups matching",
                                   "124 groups with conditions that hold"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_FillValueRows)
    ->ArgsProduct({{static_cast<int>(Groups::None), static_cast<int>(Groups::Conditions), static_cast<int>(Groups::Matching),
                    static_cast<int>(Groups::Holding)},
                   {1, 0}})
    ->ArgNames({"groups", "window"})
    ->Unit(benchmark::kMicrosecond);

void BM_ValuePanelWidth(benchmark::State& state)
{
    static Workspace workspace;
    workspace.SetGroups(static_cast<Groups>(state.range(0)));
    const bool remembered = state.range(1) != 0;
    const TextMeasurer measurer = {[](ChartFont, const char*, int32_t length, void*) { return TextExtent{length * 7, 12}; },
                                   [](ChartFont, void*) { return int32_t{12}; }, nullptr};
    DailyBar& changed = workspace.ctx->periods[kPeriodDaily].adjusted->bars[kBenchBar];
    for (auto _ : state) {
        if (!remembered) changed.volume ^= 1;
        benchmark::DoNotOptimize(ValuePanelWidth(workspace.sources, 0, measurer, kChartCaptionFont));
    }
    const char* const kLabels[] = {"plain", "124 groups with conditions"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_ValuePanelWidth)
    ->ArgsProduct({{static_cast<int>(Groups::None), static_cast<int>(Groups::Conditions)}, {0, 1}})
    ->ArgNames({"groups", "remembered"})
    ->Unit(benchmark::kMillisecond);

// Seconds of calls calls for the window with the groups set so.
double SecondsOfCalls(Workspace& workspace, Groups groups, int calls)
{
    workspace.SetGroups(groups);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) {
        FillValueRows(workspace.sources, 0, 0, kBenchBar, true, &workspace.rows);
        benchmark::DoNotOptimize(workspace.rows.count);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The groups' cost in one run: the window's call with the groups set so
// beside the call without signal groups ("ratio_to_plain").
void BM_ValueRowsRatio(benchmark::State& state)
{
    static Workspace workspace;
    const Groups groups = static_cast<Groups>(state.range(0));
    constexpr int kCalls = 200;
    double with = 0.0, plain = 0.0;
    for (auto _ : state) {
        plain += SecondsOfCalls(workspace, Groups::None, kCalls);
        const double once = SecondsOfCalls(workspace, groups, kCalls);
        with += once;
        state.SetIterationTime(once / kCalls);
    }
    state.counters["ratio_to_plain"] = with / plain;
    const char* const kLabels[] = {"plain", "124 groups with conditions", "124 groups matching",
                                   "124 groups with conditions that hold"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_ValueRowsRatio)
    ->ArgName("groups")
    ->Arg(static_cast<int>(Groups::Conditions))
    ->Arg(static_cast<int>(Groups::Matching))
    ->Arg(static_cast<int>(Groups::Holding))
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

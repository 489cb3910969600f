// The chart commands' portable work on the full demo market: an unforced
// switch between two patterns of three charts with twelve panes each, a
// period change of one such chart (daily and weekly in turn), and the
// option-item texts that every menu update builds for a candle pane.
#include "app/ChartCommands.h"
#include "app/ChartSlots.h"
#include "app/FrameState.h"
#include "app/FrameView.h"
#include "app/MenuTexts.h"
#include "app/PatternCommands.h"
#include "support/BenchMarket.h"

#include <benchmark/benchmark.h>

namespace {

// Also the mark that the set-up has run: empty means there is nothing to skip in SetUpCharts and
// nothing to release in main.
std::string s_folder;

// Slot 1 shows the second stock and the other slots the first. Calling it with the two stocks
// swapped therefore gives a pattern that differs from the other in the stock of every slot. Each
// slot has its own period, and pane kinds run from 0 up, one per pane.
void MakeFullPattern(ScreenPattern* pattern, PackedStockCode first, PackedStockCode second)
{
    pattern->chartCount = kMaxChartsPerPattern;
    for (int slot = 0; slot < kMaxChartsPerPattern; ++slot) {
        ChartSlot& chart = pattern->slots[slot];
        chart = ChartSlot{};
        chart.code = slot == 1 ? second : first;
        chart.period = slot;
        chart.scrollPos = -1;
        chart.barWidth = 5;
        chart.paneCount = kMaxPanesPerChart;
        for (int pane = 0; pane < kMaxPanesPerChart; ++pane) {
            chart.paneKinds[pane] = pane;
            chart.paneOptions[pane] = 1;
        }
    }
}

// Runs once however often the benchmarks call it. The market must be loaded first, because the
// patterns take their codes from the stock table, and the patterns must be filled before the first
// switch.
void SetUpCharts()
{
    if (!s_folder.empty()) return;
    s_folder = LoadFullDemoMarket("velmora-chart-commands-bench-");
    InitDefaultScreenSettings(&g_settings);
    g_frame = FrameState{};
    ResetFrameState();
    g_frame.clientWidth = 1280;
    g_frame.clientHeight = 800;
    if (!AllocChartSlotContexts()) exit(1);
    const PackedStockCode first = g_stockTable->records[5].info.code, second = g_stockTable->records[6].info.code;
    MakeFullPattern(&g_settings.screenPatterns[0], first, second);
    MakeFullPattern(&g_settings.screenPatterns[1], second, first);
    SwitchScreenPattern(0, 1);
}

void BM_PatternSwitchThreeChartsOfTwelvePanes(benchmark::State& state)
{
    SetUpCharts();
    // Goes 1, 0, 1, ..., so every pass after the first really leaves the pattern set by the pass
    // before.
    int next = 1;
    for (auto _ : state) {
        SwitchScreenPattern(next, 0);
        next = 1 - next;
    }
}
BENCHMARK(BM_PatternSwitchThreeChartsOfTwelvePanes)->Unit(benchmark::kMillisecond);

void BM_PeriodChangeOfATwelvePaneChart(benchmark::State& state)
{
    SetUpCharts();
    g_frame.selectedSlot = 0;
    int32_t period = 1;
    for (auto _ : state) {
        SetChartPeriod(0, period);
        period = 1 - period;
    }
}
BENCHMARK(BM_PeriodChangeOfATwelvePaneChart)->Unit(benchmark::kMillisecond);

// Needs no demo market: it resets the parameter records itself and copies the first, so running it
// alone leaves s_folder empty.
void BM_CandleOptionItemTexts(benchmark::State& state)
{
    IndicatorParams params = {};
    ResetIndicatorParamRecords(g_settings.indicatorParams);
    params = g_settings.indicatorParams[0];
    RuntimeMenuItem items[kMaxRuntimeItems];
    for (auto _ : state) benchmark::DoNotOptimize(PaneOptionMenuItems(kPaneCandles, params, "D", items));
}
BENCHMARK(BM_CandleOptionItemTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the charts and the demo folder can be released
// after the last run. The slot contexts go before the market, the reverse of their set-up, and
// both are skipped when no chart benchmark was selected.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!s_folder.empty()) {
        FreeChartSlotContexts();
        UnloadFullDemoMarket(s_folder);
    }
    benchmark::Shutdown();
    return 0;
}

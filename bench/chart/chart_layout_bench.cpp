// The layout of one chart of 12 panes (the candle pane with bands and the
// parabolic SAR, then the eleven indicator kinds from RSI on) over a full
// daily series of 5,120 bars, with a full table of 10,000 trend lines (one
// in ten of them the charted stock's, spread over its panes) and the full
// trend-line range shown, as every redraw after a change does it. "in view"
// is the number of bars the chart shows: a screen-wide chart, and one so
// wide that every bar is shown. Times are per PrepareChartLayout (two
// passes).
#include "support/BenchSeries.h"

#include "analysis/IndicatorParams.h"
#include "analysis/TrendLineTable.h"
#include "chart/ChartLayout.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

TextExtent FixedWidthMeasure(ChartFont, const char*, int32_t length, void*) { return TextExtent{length * 8, 16}; }
int32_t FixedLineHeight(ChartFont, void*) { return 16; }

struct Workspace {
    std::unique_ptr<ChartView> ctx = std::make_unique<ChartView>();
    std::unique_ptr<TrendLineTable> lines = std::make_unique<TrendLineTable>();
    ChartSlot slot = {};
    ChartLayoutSettings settings = {};

    Workspace()
    {
        if (!InitStockTable() || !AllocChartContextBuffers(ctx.get())) abort();
        g_stockTable->count = 1;
        g_stockTable->records[0].info.code = kBenchStock;
        g_stockTable->records[0].info.tradingUnit = 100;
        ResetIndicatorParams();
        ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
        daily.params = g_settings.indicatorParams[kPeriodDaily];
        FillBenchDailySeries(daily.adjusted);
        FillIndicatorSeries(&daily, *daily.adjusted);
        FillTrendLines(*daily.adjusted);

        slot.code = kBenchStock;
        slot.period = kPeriodDaily;
        slot.scrollPos = -1;
        slot.barWidth = 5;
        slot.paneCount = kMaxPanesPerChart;
        for (int pane = 0; pane < kMaxPanesPerChart; ++pane) slot.paneKinds[pane] = pane + 2 < kPaneKindCount ? pane + 2 : 0;
        slot.paneKinds[0] = kPaneCandles;
        slot.paneOptions[0] = 0x3f | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 | kOptionBand3 |
                              kOptionParabolic;
        for (int pane = 1; pane < kMaxPanesPerChart; ++pane) slot.paneOptions[pane] = 0x7;
        slot.rightMargin = 32;

        settings.textSize = 12;
        for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) settings.paneHeights[kind] = DefaultPaneHeight(kind);
        settings.showFullTrendLineRange = true;
        settings.trendLines = lines.get();
        settings.measurer = TextMeasurer{FixedWidthMeasure, FixedLineHeight, nullptr};
    }

    static void FillIndicatorSeries(ChartPeriodBlock* block, const PriceSeries& prices)
    {
        std::mt19937 random(3);
        for (IntSeries* series : block->intSeries) {
            series->count = prices.count;
            for (int bar = 0; bar < prices.count; ++bar) series->values[bar] = static_cast<int32_t>(random() % 20001) - 10000;
        }
        for (RealSeries* series : block->realSeries) {
            series->count = prices.count;
            for (int bar = 0; bar < prices.count; ++bar) {
                series->values[bar] = prices.bars[bar].close * (0.9 + 0.2 * (random() % 1000) / 1000.0);
            }
        }
    }

    void FillTrendLines(const PriceSeries& prices)
    {
        std::mt19937 random(5);
        lines->count = kMaxTrendLines;
        for (int i = 0; i < kMaxTrendLines; ++i) {
            TrendLineRecord& line = lines->records[i];
            const int first = static_cast<int>(random() % prices.count), last = static_cast<int>(random() % prices.count);
            line.code = i % 10 == 0 ? kBenchStock : PackCode('1', '3', '0', '0') + static_cast<PackedStockCode>(i % 2000);
            line.date1 = prices.bars[first].date;
            line.date2 = prices.bars[last].date;
            line.value1 = prices.bars[first].close;
            line.value2 = prices.bars[last].close;
            line.paneKind = static_cast<int16_t>(i / 10 % kPaneKindCount);
            line.period = kPeriodDaily;
            line.penWidth = 1;
        }
    }

    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }
};

void BM_PrepareChartLayout(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const int32_t plotWidth = static_cast<int32_t>(state.range(0)) * 7;
    const ChartRect chart = {0, 0, 60 + plotWidth, 900};
    for (auto _ : state) {
        if (PrepareChartLayout(chart, work.slot, work.ctx.get(), work.settings) < 0) state.SkipWithError("unknown");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PrepareChartLayout)->ArgName("in view")->Arg(180)->Arg(kMaxDailyBars)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The hit tests of every mouse move over a chart: the trend lines under the
// pointer among 10,000 lines of which one in ten is the charted stock's
// (the selected ones first, then all), per line of the table ("items"), and
// the arithmetic of one whole-line drag step of 20 lines (bar and value
// distance, 64-bit sums, rounding and limits), without the redraw.
#include "support/BenchSeries.h"

#include "analysis/IndicatorParams.h"
#include "analysis/TrendLineTable.h"
#include "app/MouseDrag.h"
#include "chart/ChartLayout.h"
#include "chart/PriceScale.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kOwnLineEvery = 10;
constexpr int32_t kBarsInView = 180;

// Counts 8 pixels a character and 16 in height, so "12345" is 40 by 16. No font is involved, which
// keeps the layout the same on every machine.
TextExtent FixedWidthMeasure(ChartFont, const char*, int32_t length, void*) { return TextExtent{length * 8, 16}; }
int32_t FixedLineHeight(ChartFont, void*) { return 16; }

// One laid-out daily chart and its line table, shared by both benchmarks. The constructor aborts
// when a step fails, so no benchmark runs on a half-built chart.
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
        g_stockTable->records[0].info.market = 1;
        g_stockTable->records[0].info.tradingUnit = 100;
        ResetIndicatorParams();
        ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
        daily.params = g_settings.indicatorParams[kPeriodDaily];
        FillBenchDailySeries(daily.adjusted);
        // Sets only the lengths, to match the price series in bar count; no indicator is computed
        // here.
        for (IntSeries* series : daily.intSeries) series->count = daily.adjusted->count;
        for (RealSeries* series : daily.realSeries) series->count = daily.adjusted->count;
        slot.code = kBenchStock;
        slot.period = kPeriodDaily;
        slot.scrollPos = -1;
        slot.barWidth = 5;
        slot.paneCount = 1;
        slot.paneKinds[0] = kPaneCandles;
        slot.rightMargin = 32;
        settings.textSize = 12;
        for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) settings.paneHeights[kind] = DefaultPaneHeight(kind);
        settings.measurer = TextMeasurer{FixedWidthMeasure, FixedLineHeight, nullptr};
        // Comes after the series, slot and settings are filled, since the layout is worked out
        // from them. The width is 60 + 180 * 7 = 1320 pixels.
        if (PrepareChartLayout(ChartRect{0, 0, 60 + kBarsInView * 7, 600}, slot, ctx.get(), settings) < 0) abort();
        FillLines(*daily.adjusted);
    }

    // The fixed seed gives the same lines in every run. Each line joins the closes of two random
    // bars.
    void FillLines(const PriceSeries& prices)
    {
        memset(lines.get(), 0, sizeof(TrendLineTable));
        std::mt19937 random(11);
        const int32_t count = prices.count;
        for (int32_t i = 0; i < kMaxTrendLines; ++i) {
            TrendLineRecord& line = lines->records[i];
            const int32_t a = static_cast<int32_t>(random() % count), b = static_cast<int32_t>(random() % count);
            line.code = i % kOwnLineEvery == 0 ? kBenchStock : PackCode('1', '3', '0', '0') + static_cast<PackedStockCode>(i % 2000);
            // The lower bar index goes to the first end, so the ends follow the order of the
            // series; two equal draws put both ends on one bar.
            line.date1 = prices.bars[std::min(a, b)].date;
            line.date2 = prices.bars[std::max(a, b)].date;
            line.value1 = prices.bars[std::min(a, b)].close;
            line.value2 = prices.bars[std::max(a, b)].close;
            line.penWidth = 2;
            line.selected = i % 500 == 0;
        }
        lines->count = kMaxTrendLines;
    }

    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }
};

void BM_HitTestTrendLine(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const PaneGeometry& pane = work.ctx->layout.panes[0];
    const int32_t x = (pane.plotRect.left + pane.plotRect.right) / 2, y = pane.plotRect.top + 1;
    for (auto _ : state) {
        // Reset on each pass, so that no earlier result is carried into the next test.
        int32_t index = -1;
        benchmark::DoNotOptimize(HitTestTrendLine(*work.lines, work.slot, *work.ctx, 0, x, y, false, &index));
    }
    // Counts table lines rather than tests: a test of 100 microseconds shows as 100 million items
    // per second.
    state.SetItemsProcessed(state.iterations() * kMaxTrendLines);
}
BENCHMARK(BM_HitTestTrendLine)->Unit(benchmark::kMicrosecond);

void BM_WholeLineStepOf20Lines(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const ValueRule rule = {kPaneCandles, 0, false, 100};
    MovedLines moved = {};
    for (int32_t i = 0; i < kMaxMovedLines; ++i) {
        const TrendLineRecord& line = work.lines->records[i * kOwnLineEvery];
        AddMovedLine(&moved, MovedLine{i * kOwnLineEvery, 100 + i, 200 + i, line.value1, line.value2});
    }
    int32_t x = 0;
    for (auto _ : state) {
        // The position runs through 0 to 399 against a fixed 200, so the steps fall on both sides
        // of it.
        const int32_t distance = BarDistance(++x % 400, 200, work.ctx->layout.barPitch);
        for (int32_t i = 0; i < moved.count; ++i) {
            const MovedLine& line = moved.lines[i];
            int32_t value1, value2;
            // The shift changes with x, 0 to 299, so the compiler cannot compute the values once
            // and reuse them for every step.
            MoveLineValues(rule, ShiftedValue(line.value1, x % 300, false, 1.0), ShiftedValue(line.value2, x % 300, false, 1.0),
                           true, &value1, &value2);
            benchmark::DoNotOptimize(MovedBar(line.bar1, distance, kMaxDailyBars));
            // The sum uses both values, so neither calculation can be dropped as unused.
            benchmark::DoNotOptimize(value1 + value2);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMaxMovedLines);
}
BENCHMARK(BM_WholeLineStepOf20Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

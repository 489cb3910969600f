// The memo scans that run on every mouse move (HitTestMemo) and on every
// paint (the range widening of the layout's second pass and the drawing's
// walk over the pane's memos), each over a table of 10,000 memos of which
// one in a hundred is the charted stock's. Per-scan figures are given per
// memo of the table ("items"). The three-chart figure lays out three charts
// of three panes each (candles, volume, RSI; a full daily series, 180 bars
// in view) and walks every pane's memos as the drawing does, once without
// any memo table and once with the 10,000 memos: the GDI drawing of the few
// memos in view is not part of it.
#include "support/BenchSeries.h"

#include "analysis/IndicatorParams.h"
#include "chart/ChartLayout.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/PriceScale.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int32_t kBenchMemos = 10000;
constexpr int kOwnMemoEvery = 100;      // one memo in a hundred is the charted stock's
constexpr int kCharts = 3;
constexpr int kPanes = 3;
constexpr int32_t kBarsInView = 180;

TextExtent FixedWidthMeasure(ChartFont, const char*, int32_t length, void*) { return TextExtent{length * 8, 16}; }
int32_t FixedLineHeight(ChartFont, void*) { return 16; }

struct Workspace {
    std::unique_ptr<ChartView> ctx = std::make_unique<ChartView>();
    ChartSlot slot = {};
    ChartLayoutSettings settings = {};
    ChartRect chart = {};
    MemoTable* memos = nullptr;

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
        for (IntSeries* series : daily.intSeries) series->count = daily.adjusted->count;
        for (RealSeries* series : daily.realSeries) series->count = daily.adjusted->count;

        slot.code = kBenchStock;
        slot.period = kPeriodDaily;
        slot.scrollPos = -1;
        slot.barWidth = 5;
        slot.paneCount = kPanes;
        slot.paneKinds[0] = kPaneCandles;
        slot.paneKinds[1] = kPaneVolume;
        slot.paneKinds[2] = kPaneRsi;
        slot.rightMargin = 32;
        settings.textSize = 12;
        for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) settings.paneHeights[kind] = DefaultPaneHeight(kind);
        settings.measurer = TextMeasurer{FixedWidthMeasure, FixedLineHeight, nullptr};
        chart = ChartRect{0, 0, 60 + kBarsInView * 7, 600};
        FillMemos(*daily.adjusted);
        if (PrepareChartLayout(chart, slot, ctx.get(), settings) < 0) abort();
    }

    void FillMemos(const PriceSeries& prices)
    {
        memos = AllocateMemoTable(kBenchMemos);
        if (!memos) abort();
        std::mt19937 random(7);
        for (int32_t i = 0; i < kBenchMemos; ++i) {
            MemoRecord& memo = MemoRecords(memos)[i];
            const int bar = static_cast<int>(random() % prices.count);
            memo.code = i % kOwnMemoEvery == 0 ? kBenchStock : PackCode('1', '3', '0', '0') + static_cast<PackedStockCode>(i % 2000);
            memo.paneKind = static_cast<int16_t>(slot.paneKinds[i / kOwnMemoEvery % kPanes]);
            memo.period = kPeriodDaily;
            memo.anchorDate = prices.bars[bar].date;
            memo.anchorValue = prices.bars[bar].close;
            memo.boxOffsetX = 16;
            memo.boxOffsetY = 16;
            memo.box = MemoBox{0, 0, 120, 36};
            memo.arrowHidden = i % 2;
        }
        g_memoTable = memos;
    }

    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }
};

void CountVisited(int32_t, void* context) { ++*static_cast<int*>(context); }

void BM_HitTestMemo(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const PaneGeometry& pane = work.ctx->layout.panes[0];
    const int32_t x = (pane.plotRect.left + pane.plotRect.right) / 2, y = pane.plotRect.top + 1;
    for (auto _ : state) {
        int part = 0;
        benchmark::DoNotOptimize(HitTestMemo(work.memos, work.slot, *work.ctx, 0, x, y, &part));
    }
    state.SetItemsProcessed(state.iterations() * kBenchMemos);
}

void BM_ExtendPaneRangeForMemos(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const int32_t last = LastShownBar(work.slot, *work.ctx), first = FirstRawShownBar(work.slot, *work.ctx);
    for (auto _ : state) {
        int32_t low = 1000, high = 1100;
        ExtendPaneRangeForMemosIn(work.memos, work.slot, 0, *work.ctx, 0, first, last, &low, &high);
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
    state.SetItemsProcessed(state.iterations() * kBenchMemos);
}

void BM_VisitPaneMemos(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const int32_t last = LastShownBar(work.slot, *work.ctx), first = FirstRawShownBar(work.slot, *work.ctx);
    for (auto _ : state) {
        int visited = 0;
        VisitPaneMemos(work.memos, work.slot, *work.ctx, 0, first, last, CountVisited, &visited);
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * kBenchMemos);
}

// Arg 0: no memos; 1: the 10,000 memos.
void BM_ThreeChartLayoutAndMemoWalk(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    const bool withMemos = state.range(0) != 0;
    ChartLayoutSettings settings = work.settings;
    settings.extendForMemos = withMemos ? ExtendPaneRangeForMemos : nullptr;
    const MemoTable* table = withMemos ? work.memos : nullptr;
    for (auto _ : state) {
        int visited = 0;
        for (int chart = 0; chart < kCharts; ++chart) {
            PrepareChartLayout(work.chart, work.slot, work.ctx.get(), settings);
            const int32_t last = LastShownBar(work.slot, *work.ctx), first = FirstRawShownBar(work.slot, *work.ctx);
            for (int pane = 0; pane < kPanes; ++pane)
                VisitPaneMemos(table, work.slot, *work.ctx, pane, first, last, CountVisited, &visited);
        }
        benchmark::DoNotOptimize(visited);
    }
}

}  // namespace

BENCHMARK(BM_HitTestMemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtendPaneRangeForMemos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitPaneMemos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreeChartLayoutAndMemoWalk)->ArgName("memos")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// velmora_memo_paint_bench [paints]
// Milliseconds per layout and full paint of three charts (candles, volume
// and RSI over 5,120 daily bars of a demo stock each, 1920 x 1080 pixels),
// first with no memos, then with a table of 10,000 memos of which one in a
// hundred belongs to one of the three stocks (spread over their panes and
// their whole history; about a tenth of those lie in view). The layout
// runs its memo pass as the frame's does. Not a test: nothing is asserted.
#include "chart/ChartDraw_win.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "demodata/DemoChart.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kCharts = 3;
constexpr int32_t kMemoCount = 10000;
constexpr int kOwnMemoEvery = 100;
constexpr int kPanes = 3;

using Clock = PaintClock;

// Stops at the first chart that fails; the views after it stay without a context, which the
// clean-up in main allows for.
bool MakeCharts(DemoChartView (&views)[kCharts])
{
    for (int chart = 0; chart < kCharts; ++chart) {
        const PackedStockCode code = g_stockTable->records[4 + chart].info.code;
        // Multiplying before dividing makes neighbours share an edge and the last chart end at the
        // full width: 0 to 640, 640 to 1280, 1280 to 1920.
        const ChartRect rect = {chart * kWidth / kCharts, 0, (chart + 1) * kWidth / kCharts, kHeight};
        if (!MakeDemoChartView(code, kPeriodDaily, 5, {{kPaneCandles, 0x7}, {kPaneVolume, 0x3}, {kPaneRsi, 0x7}},
                               rect, &views[chart]))
            return false;
    }
    return true;
}

// Needs the charts loaded, since each memo takes its date from a real bar of one of them. Null
// when the table can't be allocated; otherwise main frees it.
MemoTable* MakeMemos(const DemoChartView (&views)[kCharts])
{
    MemoTable* table = AllocateMemoTable(kMemoCount);
    if (!table) return nullptr;
    std::mt19937 random(11);
    const int kinds[kPanes] = {kPaneCandles, kPaneVolume, kPaneRsi};
    for (int32_t i = 0; i < kMemoCount; ++i) {
        MemoRecord& memo = MemoRecords(table)[i];
        // Memos 0 to 99 use chart 0, 100 to 199 chart 1, 200 to 299 chart 2, then chart 0 again.
        const DemoChartView& view = views[i / kOwnMemoEvery % kCharts];
        const PriceSeries& prices = *view.ctx->periods[kPeriodDaily].adjusted;
        const int bar = static_cast<int>(random() % prices.count);
        // The pane changes every 300 memos, after all three charts had a turn: memos 0, 100 and
        // 200 go to the candles, 300, 400 and 500 to volume, 600, 700 and 800 to RSI.
        const int kind = kinds[i / (kOwnMemoEvery * kCharts) % kPanes];
        // Only the first memo of each hundred gets the chart's own code; the others take theirs
        // from a run of 2,000 values.
        memo.code = i % kOwnMemoEvery == 0 ? view.slot.code : PackCode('1', '3', '0', '0') + static_cast<PackedStockCode>(i % 2000);
        memo.paneKind = static_cast<int16_t>(kind);
        memo.anchorDate = prices.bars[bar].date;
        memo.anchorValue = kind == kPaneCandles ? prices.bars[bar].close : kind == kPaneVolume ? prices.bars[bar].volume : 5000;
        memo.boxOffsetX = 16;
        memo.boxOffsetY = -40;
        memo.box = MemoBox{0, 0, 120, 30};
        memo.arrowHidden = i % 2;
        memo.colour = i % 16;
        // Multiples of 300 are own memos of chart 0, so the 34 selected ones all belong to that
        // chart.
        memo.selected = i % 300 == 0;
        snprintf(memo.text, sizeof memo.text, "memo %d\r\nsecond line", i);
    }
    return table;
}

// The memos aren't a parameter: main sets g_memoTable before each call. The paint times are
// returned and the layout times go to *layout.
Timing Measure(const PixelCanvas& canvas, DemoChartView (&views)[kCharts], int paints, Timing* layout)
{
    GdiTextMeasure measure = SharedChartFontsOn(canvas.dc);
    ChartLayoutSettings settings = DefaultChartLayoutSettings(GdiTextMeasurer(&measure));
    // Set in the run without memos too, so that the settings of the two runs are the same.
    settings.extendForMemos = ExtendPaneRangeForMemos;
    std::vector<double> layoutTimes, paintTimes;
    for (int round = 0; round <= paints; ++round) {
        const Clock::time_point start = Clock::now();
        for (DemoChartView& view : views) PrepareChartLayout(view.rect, view.slot, view.ctx.get(), settings);
        const Clock::time_point laidOut = Clock::now();
        for (DemoChartView& view : views) DrawChart(canvas.dc, view.slot, *view.ctx);
        GdiFlush();
        const Clock::time_point painted = Clock::now();
        if (round == 0) continue;   // the first round warms the caches and the font
        layoutTimes.push_back(Milliseconds(laidOut - start));
        paintTimes.push_back(Milliseconds(painted - laidOut));
    }
    *layout = Summarise(layoutTimes);
    return Summarise(paintTimes);
}

}  // namespace

int main(int argc, char** argv)
{
    const int paints = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const std::string folder = OpenDemoMarket(DemoMarketOptions{.stocks = 8, .years = 22, .seed = 3});
    if (folder.empty() || !StartChartDrawing()) return 1;
    PixelCanvas canvas;
    DemoChartView views[kCharts];
    bool ready = CreatePixelCanvas(kWidth, kHeight, GetSysColor(COLOR_BTNFACE), &canvas) && MakeCharts(views);
    // A null table stands for any failure up to here, of canvas, charts or memos. The same
    // clean-up then runs and the exit code is 1.
    MemoTable* memos = ready ? MakeMemos(views) : nullptr;
    if (memos) {
        printf("%d paints of three charts of three panes, %d x %d pixels\n", paints, kWidth, kHeight);
        Timing layoutWithout, layoutWith;
        g_memoTable = nullptr;
        const Timing without = Measure(canvas, views, paints, &layoutWithout);
        g_memoTable = memos;
        const Timing with = Measure(canvas, views, paints, &layoutWith);
        // Cleared before the table is freed, so the global doesn't point at freed memory.
        g_memoTable = nullptr;
        printf("no memos:      paint %.2f ms median, layout %.2f ms median\n", without.median, layoutWithout.median);
        printf("10,000 memos:  paint %.2f ms median, layout %.2f ms median\n", with.median, layoutWith.median);
        // With medians of 10 ms paint and 1 ms layout without memos, and 12 and 2 with them, the
        // ratios are 1.20, 2.00 and 14 / 11 = 1.27.
        printf("ratio with/without: paint %.2f, layout %.2f, both %.2f\n", with.median / without.median,
               layoutWith.median / layoutWithout.median,
               (with.median + layoutWith.median) / (without.median + layoutWithout.median));
        FreeMemoTable(memos);
    }
    for (DemoChartView& view : views) FreeDemoChartView(&view);
    FreePixelCanvas(&canvas);
    EndChartDrawing();
    CloseDemoMarket(folder);
    if (!memos) fprintf(stderr, "the charts could not be made\n");
    return memos ? 0 : 1;
}

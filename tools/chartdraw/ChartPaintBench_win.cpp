// velmora_chart_paint_bench [paints]
// Milliseconds per full paint of the main window's charts: three charts of
// twelve panes each (the candle pane with every average, band, the cloud
// and the parabolic SAR, volume with its averages, and ten indicator
// panes), each of a demo stock with 5,120 daily bars, drawn into one
// memory bitmap of 1920 x 1080 pixels. Also with the narrowest bars, which
// put the most bars in view. Layout is timed apart: the frame lays charts
// out only when what they show changes. Not a test: nothing is asserted.
#include "chart/ChartDraw_win.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "demodata/DemoChart.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kCharts = 3;
constexpr uint32_t kEveryCandleOverlay = 0x3f | (1u << 7) | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 |
                                         kOptionBand3 | kOptionParabolic;

using Clock = PaintClock;

bool MakeCharts(int barWidth, DemoChartView (&views)[kCharts])
{
    for (int chart = 0; chart < kCharts; ++chart) {
        const PackedStockCode code = g_stockTable->records[4 + chart].info.code;
        const ChartRect rect = {chart * kWidth / kCharts, 0, (chart + 1) * kWidth / kCharts, kHeight};
        if (!MakeDemoChartView(code, kPeriodDaily, barWidth,
                               {{kPaneCandles, kEveryCandleOverlay}, {kPaneVolume, 0x3}, {kPaneRsi, 0x7},
                                {kPaneRci, 0x7}, {kPaneDeviation, 0x7}, {kPaneStochastics, 0}, {kPaneMacd, 0},
                                {kPaneDmi, 0}, {kPaneSroc, 0}, {kPanePsychological, 0x7}, {kPaneObv, 0},
                                {kPaneVolumeRatio, 0}},
                               rect, &views[chart])) {
            return false;
        }
        const int bars = views[chart].ctx->periods[kPeriodDaily].adjusted->count;
        if (bars != kMaxDailyBars) fprintf(stderr, "chart %d has %d bars\n", chart, bars);
    }
    return true;
}

bool Measure(const PixelCanvas& canvas, int barWidth, int paints)
{
    DemoChartView views[kCharts];
    bool made = MakeCharts(barWidth, views);
    std::vector<double> layoutTimes, paintTimes;
    for (int round = 0; made && round <= paints; ++round) {
        const Clock::time_point start = Clock::now();
        for (DemoChartView& view : views) made = made && LayOutDemoChart(canvas, &view);
        const Clock::time_point laidOut = Clock::now();
        for (DemoChartView& view : views) DrawChart(canvas.dc, view.slot, *view.ctx);
        GdiFlush();
        const Clock::time_point painted = Clock::now();
        if (round == 0) continue;   // the first round warms the caches and the font
        layoutTimes.push_back(Milliseconds(laidOut - start));
        paintTimes.push_back(Milliseconds(painted - laidOut));
    }
    if (made) {
        const Timing paint = Summarise(paintTimes), layout = Summarise(layoutTimes);
        const ChartLayout& layoutOfOne = views[0].ctx->layout;
        printf("bar width %2d (%d bars in view per chart): full paint %.2f ms mean, %.2f ms median, %.2f ms fastest;"
               " layout of the three %.2f ms mean\n",
               barWidth, layoutOfOne.visibleBarCount + 3, paint.mean, paint.median, paint.fastest, layout.mean);
    }
    for (DemoChartView& view : views) FreeDemoChartView(&view);
    return made;
}

}  // namespace

int main(int argc, char** argv)
{
    const int paints = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const std::string folder = OpenDemoMarket(DemoMarketOptions{.stocks = 8, .years = 22, .seed = 3});
    if (folder.empty() || !StartChartDrawing()) return 1;
    PixelCanvas canvas;
    bool measured = CreatePixelCanvas(kWidth, kHeight, GetSysColor(COLOR_BTNFACE), &canvas);
    printf("%d paints of three charts of twelve panes, %d x %d pixels\n", paints, kWidth, kHeight);
    for (int barWidth : {5, 1}) measured = measured && Measure(canvas, barWidth, paints);
    FreePixelCanvas(&canvas);
    EndChartDrawing();
    CloseDemoMarket(folder);
    if (!measured) fprintf(stderr, "the charts could not be made\n");
    return measured ? 0 : 1;
}

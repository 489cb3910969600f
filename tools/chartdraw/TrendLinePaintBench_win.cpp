// velmora_trendline_paint_bench [paints]
// Milliseconds per paint of one chart (candles, volume, RSI) of a demo
// stock with 5,120 daily bars, 1280 x 800 pixels: without trend lines, and
// with 10,000 lines in the table of which 50 belong to the shown stock
// and its panes (rungs, watch lines, sloped and vertical lines). Prints the
// ratio of the two. Not a test: nothing is asserted.
#include "chart/ChartDraw_win.h"
#include "chart/TrendLines.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "demodata/DemoChart.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kShownLines = 50;

// Fills the whole table, so that a paint has to pass over many lines of another stock. With 10,000
// lines and 50 shown, each 200th line (0, 200, up to 9,800) gets the code of the chart's stock.
void FillLines(const DemoChartView& view)
{
    const PriceSeries& series = *view.ctx->periods[kPeriodDaily].adjusted;
    const PackedStockCode other = g_stockTable->records[5].info.code;
    g_trendLines->count = 0;
    for (int i = 0; i < kMaxTrendLines; ++i) {
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
        const bool shown = i % (kMaxTrendLines / kShownLines) == 0;
        // A line starts 10 to 159 bars before the newest bar and ends at most 4 bars before it.
        // The series therefore needs at least 160 bars, or the index would fall below zero.
        const int last = series.count - 1, first = last - 10 - (i * 7) % 150;
        line.code = shown ? view.slot.code : other;
        line.date1 = series.bars[first].date;
        line.date2 = series.bars[last - (i % 5)].date;
        const int32_t close = series.bars[last].close;
        line.value1 = close - 20 * (i % 7);
        // Each third line is level: i = 3 puts both values at close - 60, while i = 1 slopes from
        // close - 20 to close + 15.
        line.value2 = i % 3 == 0 ? line.value1 : close + 15 * (i % 5);
        line.paneKind = i % 4 == 3 ? kPaneRsi : kPaneCandles;
        // Lines in the RSI pane drop the price values for one level on that pane's own scale; i =
        // 3 gives 3300.
        if (line.paneKind == kPaneRsi) line.value1 = line.value2 = 3000 + 100 * (i % 40);
        line.penWidth = 1 + i % 3;
        line.alertKind = i % 4;
        line.labelSide = i % 4;
        // Tested after the values are final, since only level lines in the candle pane get a rung:
        // i = 6 gets rung 7.
        if (line.value1 == line.value2 && line.paneKind == kPaneCandles) line.buyRung = 1 + i % 10;
        line.buyShares = 100;
    }
}

double MeanPaint(const PixelCanvas& canvas, DemoChartView* view, int paints)
{
    std::vector<double> times;
    for (int round = 0; round <= paints; ++round) {
        // The layout is made anew for each round but before the clock starts, so only drawing is
        // timed. A failed layout ends the run with -1, which no real mean can be.
        if (!LayOutDemoChart(canvas, view)) return -1;
        const PaintClock::time_point start = PaintClock::now();
        DrawChart(canvas.dc, view->slot, *view->ctx);
        GdiFlush();
        if (round > 0) times.push_back(Milliseconds(PaintClock::now() - start));
    }
    return Summarise(times).mean;
}

}  // namespace

int main(int argc, char** argv)
{
    const int paints = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const std::string folder = OpenDemoMarket(DemoMarketOptions{.stocks = 8, .years = 22, .seed = 3});
    if (folder.empty() || !StartChartDrawing() || !AllocTrendLineTables()) return 1;
    PixelCanvas canvas;
    DemoChartView view;
    bool made = CreatePixelCanvas(kWidth, kHeight, GetSysColor(COLOR_BTNFACE), &canvas) &&
                MakeDemoChartView(g_stockTable->records[4].info.code, kPeriodDaily, 5,
                                  {{kPaneCandles, 0x3f}, {kPaneVolume, 0x3}, {kPaneRsi, 0x7}}, {0, 0, kWidth, kHeight},
                                  &view);
    if (made) {
        // Measured before FillLines puts its lines into the table; both runs share the canvas and
        // the view, so the lines are what differs.
        const double bare = MeanPaint(canvas, &view, paints);
        FillLines(view);
        const double lined = MeanPaint(canvas, &view, paints);
        printf("%d paints of one chart, %d x %d: no lines %.2f ms, 10,000 lines (%d shown) %.2f ms, ratio %.2f\n",
               paints, kWidth, kHeight, bare, kShownLines, lined, lined / bare);
        // Freed only when it was made, while the canvas and the tables below are released either
        // way.
        FreeDemoChartView(&view);
    }
    FreePixelCanvas(&canvas);
    FreeTrendLineTables();
    EndChartDrawing();
    CloseDemoMarket(folder);
    return made ? 0 : 1;
}

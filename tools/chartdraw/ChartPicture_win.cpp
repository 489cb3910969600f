// velmora_chart_picture <picture.png>
// Draws charts of a demo-market stock with every pane kind into one memory
// bitmap and saves it as a PNG: a daily chart of twelve panes (candles with
// averages, bands, the cloud and the parabolic SAR, volume, and every
// indicator but the advance/decline ratio), a weekly chart with the
// Ichimoku pane and the advance/decline ratio, and a monthly chart on a
// logarithmic price scale.
#include "chart/ChartDraw_win.h"
#include "chart/ChartLayout.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PngFile.h"
#include "demodata/DemoChart.h"
#include "stockdb/StockTable.h"

#include <cstdio>

namespace {

constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 1240;
constexpr int kDailyHeight = 800;
constexpr uint32_t kAllAverages = 0x3f;
constexpr uint32_t kThreeLines = 0x7;
constexpr uint32_t kCloudInCandles = 1u << 7;

// The first stock after the four indices.
PackedStockCode PictureStock() { return g_stockTable->count > 4 ? g_stockTable->records[4].info.code : 0; }

int Draw(const char* path)
{
    const PackedStockCode code = PictureStock();
    PixelCanvas canvas;
    if (!CreatePixelCanvas(kPictureWidth, kPictureHeight, GetSysColor(COLOR_BTNFACE), &canvas)) {
        fprintf(stderr, "no memory bitmap\n");
        return 1;
    }
    DemoChartView views[3];
    const int half = kPictureWidth / 2;
    bool made =
        MakeDemoChartView(code, kPeriodDaily, 5,
                          {{kPaneCandles, kAllAverages | kCloudInCandles | kOptionBand2 | kOptionParabolic},
                           {kPaneVolume, 0x3}, {kPaneRsi, kThreeLines}, {kPaneRci, kThreeLines},
                           {kPaneDeviation, kThreeLines}, {kPaneStochastics, 0}, {kPaneMacd, 0}, {kPaneDmi, 0},
                           {kPaneSroc, 0}, {kPanePsychological, kThreeLines}, {kPaneObv, 0}, {kPaneVolumeRatio, 0}},
                          ChartRect{0, 0, kPictureWidth, kDailyHeight}, &views[0]) &&
        MakeDemoChartView(code, kPeriodWeekly, 5, {{kPaneIchimoku, 0}, {kPaneVolume, 0x1}, {kPaneAdvanceDecline, 0}},
                          ChartRect{0, kDailyHeight, half, kPictureHeight}, &views[1]) &&
        MakeDemoChartView(code, kPeriodMonthly, 7,
                          {{kPaneCandles, 0x3 | kOptionLogScale | kOptionBollingerCentre | kOptionBand1 | kOptionParabolic},
                           {kPaneVolume, 0x3}, {kPaneMacd, 0}},
                          ChartRect{half, kDailyHeight, kPictureWidth, kPictureHeight}, &views[2]);
    for (DemoChartView& view : views) {
        if (!made) break;
        made = LayOutDemoChart(canvas, &view);
        if (made) DrawChart(canvas.dc, view.slot, *view.ctx);
    }
    GdiFlush();
    const bool written = made && WritePngFile(path, canvas.pixels, canvas.width, canvas.height);
    for (DemoChartView& view : views) FreeDemoChartView(&view);
    FreePixelCanvas(&canvas);
    if (!made) fprintf(stderr, "the charts could not be made\n");
    else if (!written) fprintf(stderr, "could not write %s\n", path);
    return made && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: velmora_chart_picture <picture.png>\n");
        return 2;
    }
    // The picture is written where the caller asked, not into the demo folder.
    char path[MAX_PATH];
    if (!_fullpath(path, argv[1], sizeof path)) return 2;
    const std::string folder = OpenDemoMarket(DemoMarketOptions{.stocks = 24, .years = 22, .seed = 7});
    if (folder.empty() || !StartChartDrawing()) return 1;
    const int result = Draw(path);
    EndChartDrawing();
    CloseDemoMarket(folder);
    if (result == 0) printf("wrote %s\n", path);
    return result;
}

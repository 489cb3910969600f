// velmora_shading_paint_bench [paints]
// Milliseconds per paint of one daily chart of 1,800 shown bars (bar width
// 1) of a demo stock with 5,120 bars, its candle pane drawn with and
// without the volume-by-price shading, and the rectangles the shading
// fills per paint. The shading works in buffers, weights and brushes made
// once here, as the program's start-up makes them. Not a test: nothing is
// asserted.
#include "chart/ChartDraw_win.h"
#include "chart/ChartHighlights_win.h"
#include "chart/VolumeShading.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "demodata/DemoChart.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The width below grows with this count: 60 + 5,400 + 2 + 1 = 5,463 pixels. The pitch of 3 belongs
// to the bar width of 1 that Measure passes.
constexpr int kShownBars = 1800;
constexpr int kWidth = 60 + 3 * kShownBars + 2 + 1, kHeight = 700;   // 1,800 bars of pitch 3 in the plot

// Owns the cells, weights and brushes and registers them with the chart code for as long as it
// lives. It has to outlive each shaded paint, and a copy would delete the same brushes twice.
struct ShadingWorkspace {
    std::vector<double> cells = std::vector<double>(static_cast<size_t>(kShadingPriceBands) * kShadingColumns);
    double weights[kShadingPriceBands][kShadingPriceBands];
    HBRUSH greys[2 * kShadingLevels] = {};

    ShadingWorkspace()
    {
        FillShadingWeights(weights);
        ShadingStorage storage = {};
        // Each band gets its own row of kShadingColumns cells, so band 2 starts at cell 2 *
        // kShadingColumns. The vector must not be resized afterwards, as that could move the rows.
        for (int band = 0; band < kShadingPriceBands; ++band) storage.bands[band] = cells.data() + band * kShadingColumns;
        storage.weights = weights;
        SetShadingStorage(&storage);
        for (int level = 0; level < kShadingLevels; ++level) {
            // Only the low byte is kept and then used for red, green and blue alike, which gives a
            // pure grey.
            const int light = static_cast<int>(ShadingGrey(false, level) & 0xff), dark = static_cast<int>(ShadingGrey(true, level) & 0xff);
            greys[level] = CreateSolidBrush(RGB(light, light, light));
            greys[kShadingLevels + level] = CreateSolidBrush(RGB(dark, dark, dark));
        }
        SetShadingBrushes(greys, greys + kShadingLevels);
    }
    ~ShadingWorkspace()
    {
        // The registrations are withdrawn before the brushes are deleted and the members
        // destroyed, so the chart code is not left with pointers to freed objects.
        SetShadingStorage(nullptr);
        SetShadingBrushes(nullptr, nullptr);
        for (HBRUSH brush : greys) DeleteObject(brush);
    }
};

bool Measure(const PixelCanvas& canvas, bool shading, int paints)
{
    DemoChartView view;
    const PackedStockCode code = g_stockTable->records[4].info.code;
    // Bit 8 is the one difference between the two runs: the options are 0x103 with shading and 0x3
    // without.
    const uint32_t options = 0x3 | (shading ? 1u << 8 : 0);
    if (!MakeDemoChartView(code, kPeriodDaily, 1, {{kPaneCandles, options}}, ChartRect{0, 0, kWidth, kHeight}, &view) ||
        !LayOutDemoChart(canvas, &view))
        return false;
    std::vector<double> times;
    // Round 0 is painted but not recorded, so first-time costs stay out of the mean and the
    // median.
    for (int round = 0; round <= paints; ++round) {
        const PaintClock::time_point start = PaintClock::now();
        DrawChart(canvas.dc, view.slot, *view.ctx);
        GdiFlush();
        if (round > 0) times.push_back(Milliseconds(PaintClock::now() - start));
    }
    const Timing timing = Summarise(times);
    const ShadingPaintCounts counts = LastShadingPaintCounts();
    // The run without shading prints 0 for both counts, whatever LastShadingPaintCounts returned.
    printf("%s: %d bars in view, paint %.2f ms mean, %.2f ms median; shading columns %d, fills %d\n",
           shading ? "with shading   " : "without shading", view.ctx->layout.visibleBarCount + 3, timing.mean,
           timing.median, shading ? counts.columns : 0, shading ? counts.fills : 0);
    FreeDemoChartView(&view);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int paints = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const std::string folder = OpenDemoMarket(DemoMarketOptions{.stocks = 8, .years = 22, .seed = 3});
    if (folder.empty() || !StartChartDrawing()) return 1;
    bool measured = false;
    {
        // The enclosing block makes the workspace's destructor run before EndChartDrawing and
        // CloseDemoMarket.
        ShadingWorkspace workspace;
        PixelCanvas canvas;
        measured = CreatePixelCanvas(kWidth, kHeight, GetSysColor(COLOR_BTNFACE), &canvas);
        printf("%d paints of one daily candle chart, %d x %d pixels\n", paints, kWidth, kHeight);
        // The plain chart is measured first. After a failure, the canvas's included, the && skips
        // the remaining runs and main returns 1.
        for (bool shading : {false, true}) measured = measured && Measure(canvas, shading, paints);
        FreePixelCanvas(&canvas);
    }
    EndChartDrawing();
    CloseDemoMarket(folder);
    if (!measured) fprintf(stderr, "the chart could not be made\n");
    return measured ? 0 : 1;
}

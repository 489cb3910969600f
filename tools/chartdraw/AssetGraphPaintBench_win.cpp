// velmora_asset_graph_paint_bench [paints] [picture.png]
// Milliseconds per paint of the asset graph (800 x 500 pixels, the shared
// font) with the simulator's full series of 5,120 points of a margin
// account, the valuation line alone and with the cash line, beside a
// period of 181 points; the picture of the full graph is saved when a
// path is given. Not a test: nothing is asserted.
#include "chart/SharedGdi_win.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "chartdraw/PngFile.h"
#include "simulator/AssetGraph_win.h"
#include "simulator/RealSim.h"
#include "simulator/SimSheetFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 500;
constexpr int kBoxesBottom = 20;

// A random walk of the assets and the cash over working days from 2005.
void FillSeries(RealSimBuffer* buffer, int points)
{
    // The fixed seed gives the same walk on every run. Each call starts afresh, so the series of
    // 181 points equals the first 181 points of the full one.
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0004, 0.012);
    double valuation = 3000000, cash = 3000000;
    buffer->cashAccount = 0;
    buffer->pointCount = points;
    // The extremes start at the first value and point 0, which keeps them until a later point
    // passes them; an equal value leaves the earlier point in place.
    buffer->graphMin = buffer->graphMax = valuation;
    buffer->maxValuation = buffer->minValuation = buffer->maxCash = buffer->minCash = {valuation, 0, 0};
    int year = 2005, month = 1, day = 1;
    for (int i = 0; i < points; ++i) {
        if (i > 0) {
            valuation *= 1 + step(random);
            // The sum runs from the left in double, so the unsigned random number can't wrap. A
            // step lies between -99,000 and +100,999, about +1,000 on average, and the cash stops
            // at zero.
            cash = std::max(0.0, cash + (random() % 200000) - 99000.0);
            // Each month has 21 days, so a year has 252 points. Point 5,119 is 20 years and 79
            // points on: 17 April 2025, still inside the period main sets.
            if (++day > 21) day = 1, ++month;
            if (month > 12) month = 1, ++year;
        }
        // Point 0 is the starting amount and carries no date.
        buffer->pointDates[i] = i == 0 ? 0 : PackDate(year, month, day);
        buffer->valuationSeries[i] = valuation;
        buffer->cashSeries[i] = cash;
        // The range takes in both lines, also for the run that draws the valuation alone.
        buffer->graphMin = std::min({buffer->graphMin, valuation, cash});
        buffer->graphMax = std::max({buffer->graphMax, valuation, cash});
        const PackedDate date = buffer->pointDates[i];
        if (valuation > buffer->maxValuation.value) buffer->maxValuation = {valuation, date, i};
        if (valuation < buffer->minValuation.value) buffer->minValuation = {valuation, date, i};
        if (cash > buffer->maxCash.value) buffer->maxCash = {cash, date, i};
        if (cash < buffer->minCash.value) buffer->minCash = {cash, date, i};
    }
}

// Draws the graph paints + 1 times, each over fresh white, and leaves the first out. paints must
// be at least 1, because Summarise reads the first element and divides by the count.
Timing Measure(const PixelCanvas& canvas, const SimSheet& sheet, const RealSimBuffer& buffer, bool cash, int paints)
{
    std::vector<double> times;
    HGDIOBJ oldFont = SelectObject(canvas.dc, g_sharedGdi.uiFont);
    for (int round = 0; round <= paints; ++round) {
        FillPixelCanvas(canvas, RGB(255, 255, 255));
        // GDI may batch calls. This flush keeps the white fill out of the time, and the one after
        // the drawing brings all of its work in.
        GdiFlush();
        const PaintClock::time_point start = PaintClock::now();
        DrawAssetGraph(canvas.dc, kWidth, kHeight, sheet, buffer, true, cash, kBoxesBottom);
        GdiFlush();
        if (round > 0) times.push_back(Milliseconds(PaintClock::now() - start));   // the first warms the font
    }
    SelectObject(canvas.dc, oldFont);
    return Summarise(times);
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that isn't a number gives 0 from atoi and so one paint.
    const int paints = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    SimSheet* sheet = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    RealSimBuffer* full = AllocateRealSimBuffer();
    RealSimBuffer* half = AllocateRealSimBuffer();
    PixelCanvas canvas;
    if (!sheet || !full || !half || !StartChartDrawing() ||
        !CreatePixelCanvas(kWidth, kHeight, RGB(255, 255, 255), &canvas))
        return 1;
    InitSimSheet(sheet, 300000);
    sheet->shownView = 1;
    sheet->realSim[0].wholePeriod = 0;
    sheet->realSim[0].periodFrom = PackDate(2005, 1, 1);
    sheet->realSim[0].periodTo = PackDate(2025, 4, 30);
    // One trade spanning the period, which the date axis reads.
    sheet->tradeCount = 1;
    sheet->trades[0].entryDate = PackDate(2005, 1, 4);
    sheet->trades[0].exitDate = PackDate(2025, 4, 30);
    FillSeries(full, kRealSimMaxPoints);
    FillSeries(half, 181);
    printf("%d paints of the asset graph, %d x %d pixels\n", paints, kWidth, kHeight);
    const Timing small = Measure(canvas, *sheet, *half, true, paints);
    const Timing valuation = Measure(canvas, *sheet, *full, false, paints);
    const Timing both = Measure(canvas, *sheet, *full, true, paints);
    printf("181 points, both lines:    %.2f ms median (fastest %.2f)\n", small.median, small.fastest);
    printf("5,120 points, valuation:   %.2f ms median (fastest %.2f)\n", valuation.median, valuation.fastest);
    printf("5,120 points, both lines:  %.2f ms median (fastest %.2f)\n", both.median, both.fastest);
    // 5,120 / 181 is about 28: a ratio near that means the cost grows with the points, one near 1
    // that the fixed parts outweigh them.
    printf("ratio 5,120 / 181 points (both lines): %.2f\n", both.median / small.median);
    if (argc > 2) {
        FillPixelCanvas(canvas, RGB(255, 255, 255));
        HGDIOBJ oldFont = SelectObject(canvas.dc, g_sharedGdi.uiFont);
        DrawAssetGraph(canvas.dc, kWidth, kHeight, *sheet, *full, true, true, kBoxesBottom);
        SelectObject(canvas.dc, oldFont);
        // The pixels are read straight from memory next, so batched drawing has to reach them
        // first.
        GdiFlush();
        printf("picture %s: %s\n", argv[2], WritePngFile(argv[2], canvas.pixels, kWidth, kHeight) ? "written" : "not written");
    }
    FreePixelCanvas(&canvas);
    EndChartDrawing();
    FreeRealSimBuffer(full);
    FreeRealSimBuffer(half);
    free(sheet);
    return 0;
}

// velmora_print_picture_bench [rounds]
// The picture that printing, the page setup and the clipboard share: three
// charts of twelve panes, each of a demo stock with 5,120 daily bars, drawn
// into an enhanced metafile (RenderScreenToMetafile), beside the paint of
// the same frame into a memory bitmap of 1920 x 1080 pixels. Prints the
// milliseconds of each, their ratio and the metafile's size. Not a test:
// nothing is asserted.
#include "app/ChartSlots.h"
#include "app/FramePaint_win.h"
#include "app/FrameView.h"
#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/PrintChart_win.h"
#include "app/Startup_win.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "demodata/DemoChart.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr uint32_t kEveryCandleOverlay = 0x3f | (1u << 7) | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 |
                                         kOptionBand3 | kOptionParabolic;

// Overwrites pattern 0 of the global settings, so it runs after InitDefaultScreenSettings and
// before LoadAllChartSlots. It reads records 4, 5 and 6 of the stock table, which the market of
// eight stocks made in main covers.
void SetUpPattern()
{
    g_settings.currentPattern = 0;
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 3;
    for (int chart = 0; chart < 3; ++chart)
        pattern.slots[chart] = DemoChartSlot(g_stockTable->records[4 + chart].info.code, kPeriodDaily, 5,
                                             {{kPaneCandles, kEveryCandleOverlay}, {kPaneVolume, 0x3}, {kPaneRsi, 0x7},
                                              {kPaneRci, 0x7}, {kPaneDeviation, 0x7}, {kPaneStochastics, 0}, {kPaneMacd, 0},
                                              {kPaneDmi, 0}, {kPaneSroc, 0}, {kPanePsychological, 0x7}, {kPaneObv, 0},
                                              {kPaneVolumeRatio, 0}});
}

// Paints rounds + 1 times into one bitmap and drops the first time, so 10 rounds mean 11 paints
// and 10 times.
std::vector<double> TimeBitmapPaints(int rounds)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
    // compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ReleaseDC(nullptr, screen);
    std::vector<double> times;
    for (int round = 0; round <= rounds; ++round) {
        const PaintClock::time_point start = PaintClock::now();
        DrawFrameContents(memory);
        // GDI may hold drawing calls back in a batch; flushing before the clock is read keeps them
        // inside the measured time.
        GdiFlush();
        if (round > 0) times.push_back(Milliseconds(PaintClock::now() - start));
    }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return times;
}

std::vector<double> TimeMetafiles(int rounds, UINT* bytes)
{
    std::vector<double> times;
    for (int round = 0; round <= rounds; ++round) {
        const PaintClock::time_point start = PaintClock::now();
        HENHMETAFILE picture = RenderScreenToMetafile();
        if (round > 0) times.push_back(Milliseconds(PaintClock::now() - start));
        // The clock has already been read, so the size query and the deletion stay out of the
        // times. Without a buffer GetEnhMetaFileBits only returns the size needed, and the caller
        // ends up with that of the last picture made.
        if (!picture) continue;
        *bytes = GetEnhMetaFileBits(picture, 0, nullptr);
        DeleteEnhMetaFile(picture);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi returns 0 for text that is no number, and this is raised to 1, so Summarise gets at
    // least one time.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const std::string folder = OpenDemoMarket(DemoMarketOptions{.stocks = 8, .years = 22, .seed = 3});
    if (folder.empty()) return 1;
    InitDefaultScreenSettings(&g_settings);
    LoadStartupResources(GetModuleHandleW(nullptr));
    if (!RegisterFrameClasses(GetModuleHandleW(nullptr)) || !CreateFrameWindow()) {
        fprintf(stderr, "the frame window could not be made\n");
        return 1;
    }
    HWND frame = g_frameWindows.frame;
    SetWindowPos(frame, HWND_TOP, 0, 0, kWidth, kHeight, SWP_SHOWWINDOW);
    SetUpPattern();
    LoadAllChartSlots();
    // SetWindowPos sets the outer size, borders included, so the real client area can be smaller.
    // The bitmap's size is put in by hand before LayoutFrame.
    g_frame.clientWidth = kWidth;
    g_frame.clientHeight = kHeight;
    LayoutFrame();
    const Timing paint = Summarise(TimeBitmapPaints(rounds));
    UINT bytes = 0;
    const Timing picture = Summarise(TimeMetafiles(rounds, &bytes));
    // The ratio compares medians, so 30 ms against 10 ms prints 3.00; a bitmap median of zero
    // prints 0.00 instead of dividing by it.
    printf("%d rounds, three charts of twelve panes, %d bars per series\n"
           "  frame painted into a %d x %d bitmap: %.2f ms median, %.2f ms fastest\n"
           "  screen drawn into an enhanced metafile: %.2f ms median, %.2f ms fastest, %u bytes\n"
           "  metafile / bitmap (medians): %.2f\n",
           rounds, SlotView(0)->periods[0].adjusted->count, kWidth, kHeight, paint.median, paint.fastest,
           picture.median, picture.fastest, bytes, paint.median > 0 ? picture.median / paint.median : 0.0);
    DestroyWindow(frame);
    ReleaseStartupResources();
    CloseDemoMarket(folder);
    return 0;
}

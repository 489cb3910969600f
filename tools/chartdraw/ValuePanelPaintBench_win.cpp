// velmora_value_panel_bench [paints]
// Milliseconds per paint of the value panel: the column beside a screen
// pattern of three charts of twelve panes each (the candle pane with every
// average, band and the parabolic SAR, volume with its averages, and ten
// indicator panes), each of a demo stock with 5,120 daily bars, laid out
// in a main window of 1920 x 1080 pixels: every pane's box filled, its
// rows made and drawn, the date boxes and the frames. Beside it, in the
// same run, the whole frame drawn into the same bitmap, for the panel's
// share of a paint. Not a test: nothing is asserted.
#include "app/ChartSlots.h"
#include "app/FramePaint_win.h"
#include "app/FrameValues.h"
#include "app/FrameView.h"
#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/Startup_win.h"
#include "chart/ValuePanel_win.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "demodata/DemoChart.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr uint32_t kEveryCandleOverlay = 0x3f | (1u << 7) | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 |
                                         kOptionBand3 | kOptionParabolic;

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

template <typename Draw>
Timing TimePaints(HDC memory, int paints, Draw draw)
{
    std::vector<double> times;
    for (int round = 0; round <= paints; ++round) {
        const PaintClock::time_point start = PaintClock::now();
        draw(memory);
        GdiFlush();
        if (round > 0) times.push_back(Milliseconds(PaintClock::now() - start));   // the first warms the caches
    }
    return Summarise(times);
}

}  // namespace

int main(int argc, char** argv)
{
    const int paints = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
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
    g_settings.detailListShown = 1;
    g_frame.clientWidth = kWidth;
    g_frame.clientHeight = kHeight;
    LayoutFrame();

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ReleaseDC(nullptr, screen);
    const Timing panel = TimePaints(memory, paints, [](HDC dc) { DrawValuePanel(dc, FrameValueSources()); });
    const Timing whole = TimePaints(memory, paints, [](HDC dc) { DrawFrameContents(dc); });
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);

    printf("%d paints, three charts of twelve panes, %d bars each, panel %d pixels wide:\n", paints,
           SlotView(0)->periods[0].adjusted->count, g_settings.detailListWidth);
    printf("  value panel: %.3f ms mean, %.3f ms median, %.3f ms fastest\n", panel.mean, panel.median, panel.fastest);
    printf("  whole frame with the panel: %.3f ms mean, %.3f ms median, %.3f ms fastest\n", whole.mean, whole.median,
           whole.fastest);
    printf("  the panel's share of the frame's paint (medians): %.3f\n", panel.median / whole.median);
    DestroyWindow(frame);
    ReleaseStartupResources();
    CloseDemoMarket(folder);
    return 0;
}

// velmora_frame_paint_bench [paints] [picture prefix]
// Milliseconds per full paint of the main window: the frame of 1920 x 1080
// pixels showing a screen pattern of three charts of twelve panes each
// (the candle pane with every average, band, the cloud and the parabolic
// SAR, volume with its averages, and ten indicator panes), each of a demo
// stock with 5,120 daily bars, with the group list, the detail list, the
// link and fixed buttons and the pane titles. Timed twice: the frame's
// drawing into a memory bitmap of 1920 x 1080 pixels, laid out for that
// size whatever the screen; and the whole WM_PAINT of the window as the
// display lets it be sized (its drawing into the frame's own bitmap and the
// copy to the screen). Not a test: nothing is asserted. With a picture
// prefix, the drawing into the bitmap is also saved as <prefix>-<bar
// width>.png, so that two builds' paints can be compared byte for byte.
#include "app/ChartSlots.h"
#include "app/FramePaint_win.h"
#include "app/FrameView.h"
#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/Startup_win.h"
#include "chartdraw/DemoCanvas_win.h"
#include "chartdraw/PaintTiming.h"
#include "chartdraw/PngFile.h"
#include "demodata/DemoChart.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr uint32_t kEveryCandleOverlay = 0x3f | (1u << 7) | kOptionBollingerCentre | kOptionBand1 | kOptionBand2 |
                                         kOptionBand3 | kOptionParabolic;

using Clock = PaintClock;

void SetUpPattern(int barWidth)
{
    g_settings.currentPattern = 0;
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 3;
    for (int chart = 0; chart < 3; ++chart)
        pattern.slots[chart] = DemoChartSlot(g_stockTable->records[4 + chart].info.code, kPeriodDaily, barWidth,
                                             {{kPaneCandles, kEveryCandleOverlay}, {kPaneVolume, 0x3}, {kPaneRsi, 0x7},
                                              {kPaneRci, 0x7}, {kPaneDeviation, 0x7}, {kPaneStochastics, 0}, {kPaneMacd, 0},
                                              {kPaneDmi, 0}, {kPaneSroc, 0}, {kPanePsychological, 0x7}, {kPaneObv, 0},
                                              {kPaneVolumeRatio, 0}});
}

// The bitmap's pixels as a PNG file; false when they could not be read or
// written.
bool SaveBitmap(HDC memory, HBITMAP bitmap, int width, int height, const std::string& path)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    if (GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height) return false;
    return WritePngFile(path.c_str(), pixels.data(), width, height);
}

std::vector<double> TimeDrawing(int paints, int width, int height, const std::string& picture)
{
    g_frame.clientWidth = width;
    g_frame.clientHeight = height;
    LayoutFrame();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ReleaseDC(nullptr, screen);
    std::vector<double> times;
    for (int round = 0; round <= paints; ++round) {
        const Clock::time_point start = Clock::now();
        DrawFrameContents(memory);
        GdiFlush();
        if (round > 0) times.push_back(Milliseconds(Clock::now() - start));   // the first warms the caches
    }
    SelectObject(memory, previous);
    if (!picture.empty() && !SaveBitmap(memory, bitmap, width, height, picture))
        fprintf(stderr, "could not write %s\n", picture.c_str());
    DeleteObject(bitmap);
    DeleteDC(memory);
    return times;
}

std::vector<double> TimeWindowPaints(HWND frame, int paints)
{
    RECT client;
    GetClientRect(frame, &client);
    g_frame.clientWidth = client.right;
    g_frame.clientHeight = client.bottom;
    LayoutFrame();
    std::vector<double> times;
    for (int round = 0; round <= paints; ++round) {
        const Clock::time_point start = Clock::now();
        RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        GdiFlush();
        if (round > 0) times.push_back(Milliseconds(Clock::now() - start));
    }
    return times;
}

void Measure(HWND frame, int barWidth, int paints, const char* picturePrefix)
{
    SetUpPattern(barWidth);
    LoadAllChartSlots();
    const std::string picture = picturePrefix ? std::string(picturePrefix) + "-" + std::to_string(barWidth) + ".png" : "";
    const Timing draw = Summarise(TimeDrawing(paints, kWidth, kHeight, picture));
    const int visible = SlotView(0)->layout.visibleBarCount + 3;
    const Timing paint = Summarise(TimeWindowPaints(frame, paints));
    printf("bar width %2d, %d bars per series:\n"
           "  frame drawn into a %d x %d bitmap (%d bars in view per chart): %.2f ms mean, %.2f ms median, %.2f ms fastest\n"
           "  whole WM_PAINT of the window (client %d x %d): %.2f ms mean, %.2f ms median, %.2f ms fastest\n",
           barWidth, SlotView(0)->periods[0].adjusted->count, kWidth, kHeight, visible, draw.mean, draw.median,
           draw.fastest, g_frame.clientWidth, g_frame.clientHeight, paint.mean, paint.median, paint.fastest);
}

}  // namespace

int main(int argc, char** argv)
{
    const int paints = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    // The pictures go where the caller asked, not into the demo folder.
    char picturePrefix[MAX_PATH];
    if (argc > 2 && !_fullpath(picturePrefix, argv[2], sizeof picturePrefix)) return 2;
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
    printf("%d paints of the frame with three charts of twelve panes\n", paints);
    for (int barWidth : {5, 1}) Measure(frame, barWidth, paints, argc > 2 ? picturePrefix : nullptr);
    DestroyWindow(frame);
    ReleaseStartupResources();
    CloseDemoMarket(folder);
    return 0;
}

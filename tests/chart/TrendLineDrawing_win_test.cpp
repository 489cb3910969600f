// Trend lines drawn by DrawChart into a bitmap (under Wine), checked by
// pixels: the colour of every role, handles of selected and locked lines,
// value labels at both ends, lines off the visible range, far ends, and
// every pen and brush deleted again. The picture of all roles can be kept
// as a PNG, to be looked at.
#include "LayoutTestSupport.h"

#include "app/Startup_win.h"
#include "chart/ChartDraw_win.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineDrawing_win.h"
#include "chart/TrendLines.h"
#include "chartdraw/PngFile.h"
#include "fixtures/PixelCanvas_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>

#include <windows.h>

namespace {

constexpr int kCanvasWidth = 900, kCanvasHeight = 600;
constexpr ChartRect kChart = {20, 20, 880, 580};
constexpr COLORREF kOutside = Rgb(1, 2, 3);
constexpr int kBars = 60;

class TrendLineDrawingTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        savedSettings_ = g_settings;
        g_settings.programFontSize = 12;
        g_settings.thickChartLines = 0;
        g_settings.ladderValuesShown = 0;
        g_settings.ladderAverageShown = 0;
        g_settings.exitProfitShown = 0;
        for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = TestPaletteColor(entry);
        LoadStartupResources(GetModuleHandleW(nullptr));
        ASSERT_TRUE(CreateSharedGdiObjects());
        ASSERT_TRUE(CreatePixelCanvas(kCanvasWidth, kCanvasHeight, Rgb(0, 0, 0), &canvas_));
        measure_ = SharedChartFontsOn(canvas_.dc);
        settings_.measurer = GdiTextMeasurer(&measure_);
        ASSERT_TRUE(AllocTrendLineTables());
        settings_.trendLines = g_trendLines;
        FillBars(kBars, 1000, 1100);
        g_stockTable->records[0].lastBar.date = Series().bars[kBars - 1].date;
        g_trendLineDrag = TrendLineDragState{0, -1, 1};
    }

    void TearDown() override
    {
        FreeTrendLineTables();
        FreePixelCanvas(&canvas_);
        DeleteSharedGdiObjects();
        g_settings = savedSettings_;
        ChartTest::TearDown();
    }

    PackedDate Date(int bar) { return Series().bars[bar].date; }

    TrendLineRecord& Line(int bar1, int32_t value1, int bar2, int32_t value2)
    {
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
        memset(&line, 0, sizeof line);
        line.code = kChartStock;
        line.date1 = Date(bar1);
        line.value1 = value1;
        line.date2 = Date(bar2);
        line.value2 = value2;
        line.penWidth = 1;
        line.labelSide = 3;
        return line;
    }

    void Draw()
    {
        ASSERT_EQ(Layout(kChart), 0);
        FillPixelCanvas(canvas_, kOutside);
        DrawChart(canvas_.dc, slot_, *ctx_);
        GdiFlush();
    }

    COLORREF At(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return kOutside;
        const uint32_t pixel = canvas_.pixels[y * kCanvasWidth + x];
        return Rgb(pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff);
    }
    int Count(const ChartRect& rect, COLORREF color) const
    {
        int count = 0;
        for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, kCanvasHeight); ++y)
            for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, kCanvasWidth); ++x)
                count += At(x, y) == color;
        return count;
    }
    int CountDrawnOutside(const ChartRect& rect) const
    {
        int count = 0;
        for (int32_t y = 0; y < kCanvasHeight; ++y)
            for (int32_t x = 0; x < kCanvasWidth; ++x) {
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                count += !inside && At(x, y) != kOutside;
            }
        return count;
    }
    int32_t X(int bar) { return DateToChartX(slot_, *ctx_, Date(bar), LastShownBar(slot_, *ctx_)); }
    int32_t Y(int32_t price) { return ValueToY(slot_, *ctx_, 0, price); }
    ChartRect Around(int32_t x, int32_t y, int32_t half) { return ChartRect{x - half, y - half, x + half + 1, y + half + 1}; }
    const ChartRect& Plot() { return Pane(0).plotRect; }

    SettingsImage savedSettings_;
    PixelCanvas canvas_ = {};
    GdiTextMeasure measure_ = {};
};

TEST_F(TrendLineDrawingTest, EveryRoleInItsColourWithHandlesLabelsAndAverages)
{
    Line(5, 1005, 25, 1045);                                   // 0 trend line
    Line(5, 1095, 20, 1060).selected = 1;                      // 1 selected
    TrendLineRecord& watch = Line(30, 1010, kBars - 1, 1030);  // 2 active lower watch line
    watch.alertKind = kAlertLower;
    TrendLineRecord& rung1 = Line(35, 1050, 50, 1050);         // 3 buy rung 1, labels both sides
    rung1.buyRung = 1;
    rung1.buyShares = 100;
    rung1.labelSide = 0;
    TrendLineRecord& rung2 = Line(35, 1020, 50, 1020);         // 4 buy rung 2
    rung2.buyRung = 2;
    rung2.buyShares = 100;
    Line(35, 1090, 50, 1090).buyRung = -1;                     // 5 buy exit: the sell colour
    Line(35, 1004, 50, 1004).buyRung = -2;                     // 6 buy stop: the text colour
    TrendLineRecord& locked = Line(8, 1080, 18, 1070);         // 7 locked
    locked.locked = 1;
    Line(12, 1002, 12, 1098);                                  // 8 vertical
    const TrendLineGdiCount before = TrendLineGdiObjects();
    Draw();
    const TrendLineGdiCount after = TrendLineGdiObjects();
    // With VELMORA_CHART_PICTURES set to a folder the picture is kept there.
    if (const char* folder = getenv("VELMORA_CHART_PICTURES"); folder && *folder)
        WritePngFile((std::string(folder) + "/trendline-roles.png").c_str(), canvas_.pixels, kCanvasWidth, kCanvasHeight);

    const ChartRect plot = Plot();
    for (int entry : {10, 8, 11, 55, 54, 5})
        EXPECT_GT(Count(plot, TestPaletteColor(entry)), 10) << "palette " << entry;
    // The sloped trend line passes its middle.
    EXPECT_GT(Count(Around((X(5) + X(25)) / 2, (Y(1005) + Y(1045)) / 2, 2), TestPaletteColor(10)), 0);
    // Square handles of the selected line in the selection colour.
    EXPECT_GE(Count(Around(X(5), Y(1095), 3), TestPaletteColor(8)), 30);
    // Round handles of the locked line in its own colour.
    EXPECT_GE(Count(Around(X(18), Y(1070), 3), TestPaletteColor(10)), 15);
    // The watch line's dotted companions lie below it.
    EXPECT_GT(Count(ChartRect{X(40), Y(1020) + 2, X(55), Y(1020) + 12}, TestPaletteColor(11)), 3);
    // Rung 1's label at both ends, in the buy colour.
    EXPECT_GT(Count(ChartRect{X(50) + 4, Y(1050) - 7, X(50) + 120, Y(1050) + 7}, TestPaletteColor(55)), 10);
    EXPECT_GT(Count(ChartRect{X(35) - 120, Y(1050) - 7, X(35) - 3, Y(1050) + 7}, TestPaletteColor(55)), 10);
    // The average line of two rungs (palette 28) at 1035.
    EXPECT_GT(Count(ChartRect{X(36), Y(1035) - 1, X(49), Y(1035) + 2}, TestPaletteColor(28)), 10);
    // The vertical line's date in the text colour below its lower end.
    EXPECT_GT(Count(ChartRect{X(12) - 40, Y(1002) + 1, X(12) + 40, Y(1002) + 16}, TestPaletteColor(5)), 5);

    EXPECT_GT(after.made, before.made);
    EXPECT_EQ(after.alive, before.alive) << "every pen and brush is deleted";
    EXPECT_EQ(CountDrawnOutside(kChart), 0);
}

TEST_F(TrendLineDrawingTest, LinesOffTheRangeAreLeftOutAndFarEndsClipped)
{
    // Both ends before the shown bars: not drawn (the chart shows the last bars).
    slot_.barWidth = 9;
    TrendLineRecord& before = Line(0, 1050, 1, 1050);
    before.date1 = PackDate(2000, 1, 4);
    before.date2 = PackDate(2000, 2, 1);
    Draw();
    EXPECT_EQ(Count(Plot(), TestPaletteColor(10)), 0);

    // From far before the data to far after it, climbing a billion yen:
    // clipped to the pane, drawn through the middle.
    g_trendLines->count = 0;
    TrendLineRecord& spanning = Line(0, 1050, 0, 1050);
    spanning.date1 = PackDate(1990, 1, 4);
    spanning.date2 = PackDate(2099, 12, 30);
    spanning.value2 = 1050;
    Draw();
    EXPECT_GT(Count(Plot(), TestPaletteColor(10)), (Plot().right - Plot().left) / 2);
    g_trendLines->count = 0;
    TrendLineRecord& steep = Line(kBars - 10, 1050, kBars - 1, 1050);
    steep.date2 = PackDate(2099, 12, 30);
    steep.value2 = 2000000000;
    Draw();
    EXPECT_GT(Count(Around(X(kBars - 10), Y(1050), 3), TestPaletteColor(10)), 0);
    EXPECT_EQ(CountDrawnOutside(kChart), 0);
}

TEST_F(TrendLineDrawingTest, AnArmedRungBlinksWhileOrdersAreOnAndShowsHaltedWhileOff)
{
    TrendLineRecord& rung = Line(40, 1050, kBars - 1, 1050);
    rung.buyRung = 1;
    rung.buyShares = 100;
    rung.orderState = 1;
    rung.alertKind = kAlertLower;
    rung.labelSide = 1;
    const int32_t savedSwitch = g_privateSettings.autoOrderSwitch;
    g_privateSettings.autoOrderSwitch = 1;
    g_trendLineDrag.blinkPhase = 0;
    Draw();
    EXPECT_EQ(Count(Plot(), TestPaletteColor(11)), 0) << "hidden in the dark phase";
    g_trendLineDrag.blinkPhase = 1;
    Draw();
    EXPECT_GT(Count(Plot(), TestPaletteColor(11)), 10);
    g_privateSettings.autoOrderSwitch = 0;
    g_trendLineDrag.blinkPhase = 0;
    Draw();
    EXPECT_GT(Count(Plot(), TestPaletteColor(11)), 10) << "steady while orders are off";
    g_privateSettings.autoOrderSwitch = savedSwitch;
}

}  // namespace

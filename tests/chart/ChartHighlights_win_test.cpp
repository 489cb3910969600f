// The signal strip, the volume-by-price shading, forecast bars and the
// trade highlight drawn with GDI into a bitmap (under Wine) and checked
// pixel by pixel: row colours, a triangle over a scenario exit on the same
// bar, the grey tables of white and black palettes, and no column for a
// negative first price. With VELMORA_CHART_PICTURES set to a folder the
// charts are kept there as PNG files, to be looked at.
#include "LayoutTestSupport.h"

#include "analysis/Groups.h"
#include "analysis/ScenarioRecord.h"
#include "app/Startup_win.h"
#include "chart/ChartDraw_win.h"
#include "chart/ChartHighlights_win.h"
#include "chart/ChartMarks.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "chart/VolumeShading.h"
#include "chartdraw/PngFile.h"
#include "fixtures/PixelCanvas_win.h"
#include "stockdb/SettingsImage.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace {

constexpr int kCanvasWidth = 900, kCanvasHeight = 600;
constexpr ChartRect kChart = {20, 20, 880, 580};
// Bars run from 0 to 399, so the marked bar 390 has nine bars to its right and stays clear of the
// four forecast bars, 396 to 399.
constexpr int kBars = 400;
constexpr int32_t kMarkedBar = 390;   // the scenario marks and the highlight sit here

// Each test sets up signals, marks or a highlight, calls Draw once or more, and then counts
// colours in rectangles taken from the layout that Draw left behind. Cell, Column and Pane(0)
// therefore give the right places only after Draw. The drawing code reaches its inputs through
// globals and registered pointers, many of them to members of this fixture, so SetUp installs them
// and TearDown takes them back.
class ChartHighlightsTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        // Saved before the first change, because TearDown writes this copy back over the global
        // settings.
        savedSettings_ = g_settings;
        g_settings.programFontSize = 12;
        g_settings.thickChartLines = 0;
        g_settings.weekSeparators = 0;
        g_settings.gridAtEveryTick = 0;
        for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = TestPaletteColor(entry);
        LoadStartupResources(GetModuleHandleW(nullptr));
        ASSERT_TRUE(CreateSharedGdiObjects());
        ASSERT_TRUE(CreatePixelCanvas(kCanvasWidth, kCanvasHeight, Rgb(0, 0, 0), &canvas_));
        // The canvas must exist by now, since the fonts are measured on its device context. The
        // measurer is built on the address of measure_, which is why that is a member and not a
        // local.
        measure_ = SharedChartFontsOn(canvas_.dc);
        settings_.measurer = GdiTextMeasurer(&measure_);
        MakeShadingWorkspace();
        MakeMarket();
        ASSERT_TRUE(AllocateGroupTables());
        // Starting from zeroed tables, only the groups and scenarios that a test fills in have any
        // content.
        memset(g_groupTable, 0, sizeof(GroupTable));
        own_ = std::make_unique<ScenarioTable>();
        memset(own_.get(), 0, sizeof(ScenarioTable));
        g_ownScenarioTable = own_.get();
        g_tradeHighlight = {};
    }

    // Also runs when an assertion in SetUp fails, so it must cope with a fixture that is only
    // partly built; brushes not yet created are still null in greys_.
    void TearDown() override
    {
        g_tradeHighlight = {};
        // The global holds a bare pointer to memory owned by own_, which dies with the fixture, so
        // it is cleared first.
        g_ownScenarioTable = nullptr;
        FreeGroupTables();
        SetShadingStorage(nullptr);
        // The brushes are unregistered before they are deleted, so that no registered table is
        // left holding dead handles.
        SetShadingBrushes(nullptr, nullptr);
        for (HBRUSH brush : greys_) DeleteObject(brush);
        FreePixelCanvas(&canvas_);
        DeleteSharedGdiObjects();
        g_settings = savedSettings_;
        ChartTest::TearDown();
    }

    void MakeShadingWorkspace()
    {
        FillShadingWeights(weights_);
        // One zeroed block holds the whole grid, and band b starts at b * kShadingColumns. The
        // band pointers point into this vector, so it must not be resized while the storage is
        // registered.
        cells_.assign(static_cast<size_t>(kShadingPriceBands) * kShadingColumns, 0.0);
        ShadingStorage storage = {};
        for (int band = 0; band < kShadingPriceBands; ++band) storage.bands[band] = cells_.data() + band * kShadingColumns;
        storage.weights = weights_;
        SetShadingStorage(&storage);
        // The brushes share one array: light level n is at index n, and dark level n at
        // kShadingLevels + n. The low byte of each grey serves as red, green and blue alike.
        for (int level = 0; level < kShadingLevels; ++level) {
            const uint32_t light = ShadingGrey(false, level), dark = ShadingGrey(true, level);
            greys_[level] = CreateSolidBrush(RGB(light & 0xff, light & 0xff, light & 0xff));
            greys_[kShadingLevels + level] = CreateSolidBrush(RGB(dark & 0xff, dark & 0xff, dark & 0xff));
        }
        SetShadingBrushes(greys_, greys_ + kShadingLevels);
    }

    // A wavy market with rising volume, so that the shading has shape.
    void MakeMarket()
    {
        FillBars(kBars, 1000, 1100);
        for (int b = 0; b < kBars; ++b) {
            DailyBar& bar = Series().bars[b];
            // A sine wave on a slow climb of half a unit per bar. Bar 0 has mid 1000, so it opens
            // at 995, closes at 1005 and spans 980 to 1020; bar 390 has mid 1000 + 16 + 195 =
            // 1211.
            const int32_t mid = 1000 + static_cast<int32_t>(150 * sin(b / 25.0)) + b / 2;
            bar.open = mid - 5;
            bar.close = mid + 5;
            bar.low = mid - 20;
            bar.high = mid + 20;
            // Volume climbs from 1000 to 2813 over fifty bars, then starts again at 1000.
            bar.volume = 1000 + 37 * (b % 50);
        }
        // The same code is given in the trade highlights below, and the signal conditions compare
        // it with 0.
        Series().code = kChartStock;
    }

    // An automatic signal group of a kind whose one condition always or
    // never holds (the stock's code against 0).
    void SignalGroup(int g, uint32_t kind, bool always)
    {
        StockGroup& group = g_groupTable->groups[g];
        group.automatic = 1;
        group.marketMask = 0xFFFF;
        group.signalKind = kind;
        group.conditionCount = 1;
        group.conditions[0] = ExtractCondition{kOperandStockCode, static_cast<int16_t>(always ? kCompareGreater : kCompareLess),
                                               kOperandConstant, 0, 0.0};
    }
    // Own scenario s entering on group g, with a mark at the marked bar.
    void OwnScenario(int s, int32_t group, int code)
    {
        own_->scenarios[s].valid = 1;
        own_->scenarios[s].entryGroup = group;
        ScenarioCodeBuffer* codes = ctx_->marks.ownCodes[s];
        // The count covers the whole series, so that the code at bar 390 lies within it.
        codes->count = kBars;
        // Codes are kept as unsigned bytes, so a negative one is stored in two's complement: -1
        // would become 255.
        codes->codes[kMarkedBar] = static_cast<uint8_t>(static_cast<int8_t>(code));
    }

    // Lays out and clears the canvas on every call, so a test may change settings and draw again.
    // A failed layout ends only this helper, not the calling test.
    void Draw(const char* picture)
    {
        ASSERT_EQ(Layout(kChart), 0);
        FillPixelCanvas(canvas_, Rgb(1, 2, 3));
        DrawChart(canvas_.dc, slot_, *ctx_);
        // GDI may batch its calls, and the tests read the bitmap memory directly, so the batch has
        // to be finished first.
        GdiFlush();
        const char* folder = getenv("VELMORA_CHART_PICTURES");
        if (folder && *folder)
            WritePngFile((std::string(folder) + "/" + picture + ".png").c_str(), canvas_.pixels, kCanvasWidth, kCanvasHeight);
    }

    COLORREF At(int32_t x, int32_t y) const
    {
        // Off the canvas the result is 0, which is also black, so a count of black is meaningful
        // only for rectangles that lie on the canvas.
        if (x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return 0;
        const uint32_t pixel = canvas_.pixels[y * kCanvasWidth + x];
        // The bitmap keeps red in the higher byte and a COLORREF keeps it in the lowest: pixel
        // 0x112233 becomes 0x332211.
        return Rgb(pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff);
    }
    int Count(const ChartRect& rect, COLORREF color) const
    {
        int count = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) count += At(x, y) == color ? 1 : 0;
        return count;
    }
    int CountGreys(const ChartRect& rect, bool dark) const
    {
        int count = 0;
        // Level 0 is left out. A pixel is counted once for each level it matches, so the tests
        // compare the result only with zero or a coarse minimum.
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                for (int level = 1; level < kShadingLevels; ++level) count += At(x, y) == ShadingGrey(dark, level) ? 1 : 0;
        return count;
    }
    ChartRect Cell(int row, int32_t bar) const
    {
        return StripCellRect(*ctx_, Pane(0), LastShownBar(slot_, *ctx_), row, bar);
    }
    ChartRect Column(int32_t bar) const
    {
        // The halving drops the remainder: a bar 5 wide centred on x = 100 starts at 98 and covers
        // 98 to 102.
        const int32_t left = BarCentreX(ctx_->layout, LastShownBar(slot_, *ctx_), bar) - LayoutBarWidth(slot_) / 2;
        return {left, Pane(0).plotRect.top, left + LayoutBarWidth(slot_), Pane(0).plotRect.bottom};
    }

    SettingsImage savedSettings_;
    PixelCanvas canvas_ = {};
    GdiTextMeasure measure_ = {};
    double weights_[kShadingPriceBands][kShadingPriceBands];
    std::vector<double> cells_;
    HBRUSH greys_[2 * kShadingLevels] = {};
    std::unique_ptr<ScenarioTable> own_;
};

TEST_F(ChartHighlightsTest, StripRowsShowTrianglesOverExitsAndExitColours)
{
    SignalGroup(0, 4, true);    // row 0: a mid/long-term sell signal on every bar
    SignalGroup(1, 3, false);   // row 1: short-term sell, never
    SignalGroup(2, 1, false);   // row 2: short-term buy, never
    SignalGroup(3, 2, false);   // row 3: mid/long-term buy, never
    SignalGroup(4, 5, false);   // a settle signal
    SignalGroup(5, 7, false);   // a stop-loss signal
    // Scenario s enters on group s, and that group's kind decides the strip row. The exit codes 4
    // and 5 below are the indices of the settle and stop-loss groups.
    OwnScenario(0, 0, kMarkHeld);   // row 0 at the marked bar: the triangle wins
    OwnScenario(1, 1, 4);           // row 1: exit by the settle group
    OwnScenario(2, 2, kMarkHeld);   // row 2: held
    OwnScenario(3, 3, 5);           // row 3: exit by the stop-loss group
    Draw("strip");

    // Row backgrounds away from the marked bar (rows 1..3) and triangles
    // on every bar of row 0.
    for (int row = 1; row < kStripRows; ++row)
        EXPECT_GT(Count(Cell(row, kMarkedBar - 3), TestPaletteColor(kStripRowBackground + row)), 0) << row;
    EXPECT_GT(Count(Cell(0, kMarkedBar - 3), TestPaletteColor(kStripTriangle)), 0);
    EXPECT_GT(Count(Cell(0, kMarkedBar), TestPaletteColor(kStripTriangle)), 0);
    EXPECT_EQ(Count(Cell(0, kMarkedBar), TestPaletteColor(68)), 0) << "no held colour under the triangle";
    const ChartRect cell1 = Cell(1, kMarkedBar), cell2 = Cell(2, kMarkedBar), cell3 = Cell(3, kMarkedBar);
    // Matching the full area proves that one colour fills the cell with nothing drawn over it. The
    // area of row 1 stands for all three rows, so their cells must be equal in size.
    const int area = RectWidth(cell1) * RectHeight(cell1);
    EXPECT_EQ(Count(cell1, TestPaletteColor(71)), area) << "sell row, settle exit";
    EXPECT_EQ(Count(cell2, TestPaletteColor(69)), area) << "buy row, held";
    EXPECT_EQ(Count(cell3, TestPaletteColor(72)), area) << "buy row, stop-loss exit";
}

TEST_F(ChartHighlightsTest, ShadingUsesTheLightTableOnWhiteAndTheDarkOneOnBlack)
{
    // The shift binds first, which gives 0x103.
    slot_.paneOptions[0] = 3 | 1u << 8;
    Draw("shading-white");
    const ChartRect plot = Pane(0).plotRect;
    const int light = CountGreys(plot, false);
    EXPECT_GT(light, 1000);
    EXPECT_EQ(CountGreys(plot, true), 0);

    const PalettePreset* inverted = FindPalettePreset(kPresetInverted);
    ASSERT_NE(inverted, nullptr);
    // Only the palette changes between the two drawings. Both brush tables stay registered, so the
    // table is chosen while drawing, and the plot rectangle from the first drawing is used again.
    for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = inverted->entries[entry];
    Draw("shading-black");
    EXPECT_GT(CountGreys(plot, true), 1000);
    EXPECT_EQ(CountGreys(plot, false), 0);
}

TEST_F(ChartHighlightsTest, ForecastBarsAndATradeHighlight)
{
    ctx_->forecastBarsShown = true;
    ctx_->forecastBarCount = 4;
    // The first price, 1040, belongs to bar 370 and the second, 1090, to bar 390.
    g_tradeHighlight = {1, kChartStock, Series().bars[kMarkedBar - 20].date, 1040, Series().bars[kMarkedBar].date, 1090};
    Draw("forecast-highlight");
    EXPECT_GT(Count(Column(kBars - 1), TestPaletteColor(kForecastBackground)), 0);
    EXPECT_GT(Count(Column(kBars - 4), TestPaletteColor(kForecastBackground)), 0);
    // With four forecast bars the background must begin at bar 396, so bar 395 checks the
    // boundary.
    EXPECT_EQ(Count(Column(kBars - 5), TestPaletteColor(kForecastBackground)), 0);
    EXPECT_GT(Count(Column(kMarkedBar - 20), TestPaletteColor(51)), 0);
    EXPECT_GT(Count(Column(kMarkedBar), TestPaletteColor(50)), 0);
    const ChartRect plot = Pane(0).plotRect;
    EXPECT_GT(Count(plot, TestPaletteColor(kHighlightFirstLine)), 20);
    EXPECT_GT(Count(plot, TestPaletteColor(kHighlightSecondLine)), 20);
}

TEST_F(ChartHighlightsTest, ANegativeFirstPricePaintsNoFirstColumn)
{
    // As a signed 32-bit number this price is -1. The first date is still that of a real bar, so
    // the price alone keeps its column and line away, while the second column is painted as usual.
    g_tradeHighlight = {1, kChartStock, Series().bars[kMarkedBar - 20].date, 0xffffffffu, Series().bars[kMarkedBar].date,
                        1090};
    Draw("highlight-no-first-price");
    EXPECT_EQ(Count(Column(kMarkedBar - 20), TestPaletteColor(51)), 0);
    EXPECT_EQ(Count(Pane(0).plotRect, TestPaletteColor(kHighlightFirstLine)), 0);
    EXPECT_GT(Count(Column(kMarkedBar), TestPaletteColor(50)), 0);
}

}  // namespace

// Charts drawn with GDI into a bitmap (under Wine), checked pixel by pixel
// where the drawing is fixed: candle bodies, the shifted cloud, lines kept
// inside their pane, the date-axis separators of weekly charts, the title,
// traded-price marks, and nothing drawn outside the chart at the extremes.
// Every case runs with the default chart font and with a chosen face, whose
// letters the title must show.
#include "LayoutTestSupport.h"

#include "app/Startup_win.h"
#include "chart/ChartDraw_win.h"
#include "chart/ChartTitle.h"
#include "chart/DateAxis.h"
#include "chart/DrawTestTexts.h"
#include "chart/Palette.h"
#include "chart/PanePlot.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "chart/UiWords.h"
#include "fixtures/PixelCanvas_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

constexpr int kCanvasWidth = 900, kCanvasHeight = 600;
constexpr ChartRect kChart = {20, 20, 880, 580};
constexpr COLORREF kOutside = Rgb(1, 2, 3);   // the canvas around the chart

// The chart font's face: the default one, and a chosen one whose letters
// differ from it.
constexpr const char* kChartFaces[] = {"", "IPAMincho"};

class ChartDrawTest : public ChartTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        savedSettings_ = g_settings;
        LOGFONTA face = {};
        snprintf(face.lfFaceName, sizeof face.lfFaceName, "%s", GetParam());
        memcpy(g_privateSettings.programFont, &face, sizeof face);
        g_settings.programFontSize = 12;
        g_settings.thickChartLines = 0;
        g_settings.weekSeparators = 0;
        g_settings.gridAtEveryTick = 0;
        g_settings.ladderValuesShown = 0;
        for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = TestPaletteColor(entry);
        LoadStartupResources(GetModuleHandleW(nullptr));
        ASSERT_TRUE(CreateSharedGdiObjects());
        ASSERT_TRUE(CreatePixelCanvas(kCanvasWidth, kCanvasHeight, Rgb(0, 0, 0), &canvas_));
        measure_ = SharedChartFontsOn(canvas_.dc);
        settings_.measurer = GdiTextMeasurer(&measure_);
        StockRecord& record = g_stockTable->records[0];
        strcpy(record.info.name, kTestStockName);
        record.lastBarDate = PackDate(2024, 3, 8);
        record.staleMark = kNoQuoteTime;
        ctx_->newestLoadedDate = record.lastBarDate;   // as the slot's load sets it
    }

    void TearDown() override
    {
        FreePixelCanvas(&canvas_);
        DeleteSharedGdiObjects();
        memset(g_privateSettings.programFont, 0, sizeof g_privateSettings.programFont);
        g_settings = savedSettings_;
        ChartTest::TearDown();
    }

    // Lays the slot out in the chart rectangle and draws it on a clear canvas.
    void Draw(const ChartRect& chart = kChart)
    {
        ASSERT_EQ(Layout(chart), 0);
        FillPixelCanvas(canvas_, kOutside);
        DrawChart(canvas_.dc, slot_, *ctx_);
        GdiFlush();
        SavePictureWhenAsked();
    }

    // With VELMORA_CHART_PICTURES set to a folder, every drawn canvas is kept
    // there as a bitmap file named after the test, to be looked at.
    void SavePictureWhenAsked()
    {
        const char* folder = getenv("VELMORA_CHART_PICTURES");
        if (!folder || !*folder) return;
        // A parameterised test's name ends in "/<parameter>".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string path = std::string(folder) + "/" + name + "-" + std::to_string(pictures_++) + ".bmp";
        WriteCanvasBmp(canvas_, path.c_str());
    }

    // The colour at a pixel as a COLORREF; the outside colour off the canvas.
    COLORREF At(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return kOutside;
        const uint32_t pixel = canvas_.pixels[y * kCanvasWidth + x];
        return Rgb(pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff);
    }

    int Count(const ChartRect& rect, const std::function<bool(COLORREF)>& match) const
    {
        int count = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) count += match(At(x, y)) ? 1 : 0;
        return count;
    }
    int Count(const ChartRect& rect, COLORREF color) const
    {
        return Count(rect, [color](COLORREF c) { return c == color; });
    }

    // Pixels of the rectangle that differ from a snapshot.
    int CountChanged(const std::vector<uint32_t>& before, const ChartRect& rect) const
    {
        int count = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                count += canvas_.pixels[y * kCanvasWidth + x] != before[y * kCanvasWidth + x];
        return count;
    }

    // Pixels outside the rectangle that are not the canvas colour.
    int CountDrawnOutside(const ChartRect& rect) const
    {
        int count = 0;
        for (int32_t y = 0; y < kCanvasHeight; ++y) {
            for (int32_t x = 0; x < kCanvasWidth; ++x) {
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                count += !inside && At(x, y) != kOutside ? 1 : 0;
            }
        }
        return count;
    }

    std::vector<uint32_t> Snapshot() const
    {
        return std::vector<uint32_t>(canvas_.pixels, canvas_.pixels + kCanvasWidth * kCanvasHeight);
    }

    // The bounding box of the pixels that differ from a snapshot.
    ChartRect ChangedArea(const std::vector<uint32_t>& before) const
    {
        ChartRect box = {kCanvasWidth, kCanvasHeight, -1, -1};
        for (int y = 0; y < kCanvasHeight; ++y) {
            for (int x = 0; x < kCanvasWidth; ++x) {
                if (canvas_.pixels[y * kCanvasWidth + x] == before[y * kCanvasWidth + x]) continue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
            }
        }
        return box;
    }

    void SetBar(int bar, int32_t open, int32_t high, int32_t low, int32_t close)
    {
        DailyBar& b = Series(slot_.period).bars[bar];
        b.open = open;
        b.high = high;
        b.low = low;
        b.close = close;
    }

    int32_t X(int32_t bar) { return BarCentreX(ctx_->layout, LastShownBar(slot_, *ctx_), bar); }
    int32_t Y(double price, int pane = 0) { return PriceToY(slot_, *ctx_, pane, price); }

    SettingsImage savedSettings_;
    PixelCanvas canvas_ = {};
    GdiTextMeasure measure_ = {};
    int pictures_ = 0;
};

TEST_P(ChartDrawTest, RisingBodiesAreHollowFallingOnesFilledAndADojiIsOnePixelHigh)
{
    FillBars(30, 1000, 1100);
    SetBar(27, 1010, 1090, 1000, 1070);   // rising
    SetBar(28, 1040, 1060, 1020, 1040);   // doji
    SetBar(29, 1070, 1090, 1000, 1010);   // falling
    Draw();
    const COLORREF background = TestPaletteColor(0), rising = TestPaletteColor(2), falling = TestPaletteColor(3);
    const int32_t halfWidth = LayoutBarWidth(slot_) / 2;

    // Rising: a frame in the rising colour around the background colour.
    const ChartRect body = {X(27) - halfWidth, Y(1070), X(27) - halfWidth + 5, Y(1010) + 1};
    ASSERT_GT(RectHeight(body), 4);
    const ChartRect inside = {body.left + 1, body.top + 1, body.right - 1, body.bottom - 1};
    EXPECT_EQ(Count(inside, background), RectWidth(inside) * RectHeight(inside));
    EXPECT_EQ(Count(body, rising), 2 * RectWidth(body) + 2 * (RectHeight(body) - 2));
    EXPECT_EQ(At(X(27), Y(1090)), rising);   // the wick above the body

    // Doji: its body columns hold the falling colour in one row only.
    for (int32_t x = X(28) - halfWidth; x < X(28) - halfWidth + 5; ++x) {
        if (x == X(28)) continue;   // the wick's column
        const ChartRect column = {x, Pane(0).plotRect.top, x + 1, Pane(0).plotRect.bottom};
        EXPECT_EQ(Count(column, falling), 1) << x;
        EXPECT_EQ(At(x, Y(1040)), falling) << x;
    }
    EXPECT_EQ(At(X(28), Y(1060)), falling);   // a doji's wick is of the falling colour

    // Falling: a filled body.
    const ChartRect filled = {X(29) - halfWidth, Y(1070), X(29) - halfWidth + 5, Y(1010) + 1};
    EXPECT_EQ(Count(filled, falling), RectWidth(filled) * RectHeight(filled));

    // Above a daily price plot, the five rules of the signal strip.
    const ChartRect& frame = Pane(0).plotFrameRect;
    for (int rule = 0; rule < 5; ++rule) {
        const ChartRect row = {frame.left + 1, frame.top + 1 + 5 * rule, frame.right - 2, frame.top + 2 + 5 * rule};
        EXPECT_EQ(Count(row, TestPaletteColor(1)), RectWidth(row)) << rule;
    }
}

TEST_P(ChartDrawTest, TheCloudIsDrawnTwentyFiveBarsToTheRightOfItsBars)
{
    FillBars(60, 1000, 1100);
    FillReal(kRealIchimokuSpan1, 60, 1080);
    FillReal(kRealIchimokuSpan2, 60, 1020);
    for (int bar = 30; bar < 60; ++bar) {   // from bar 30 span 1 lies below span 2
        ctx_->periods[kPeriodDaily].realSeries[kRealIchimokuSpan1]->values[bar] = 1030;
        ctx_->periods[kPeriodDaily].realSeries[kRealIchimokuSpan2]->values[bar] = 1070;
    }
    slot_.paneOptions[0] = 1u << 7;   // the cloud behind the candles
    Draw();
    const COLORREF up = TestPaletteColor(18), down = TestPaletteColor(67);
    const int32_t ahead = 25 * ctx_->layout.barPitch;
    const int32_t middle = Y(1050);
    // Each bar's piece lies 25 bars to its right, in the colour of its spans.
    // Looked at between the candles, whose hollow bodies cover the cloud.
    const int32_t gap = ctx_->layout.barPitch / 2;
    EXPECT_EQ(At(X(27) + ahead + gap, middle), up);
    EXPECT_EQ(At(X(33) + ahead + gap, middle), down);
    // Bars below 25 have no cloud, so nothing lies left of bar 25's place.
    const ChartRect before = {Pane(0).plotRect.left, Pane(0).plotRect.top, X(25) + ahead - 1, Pane(0).plotRect.bottom};
    EXPECT_EQ(Count(before, [&](COLORREF c) { return c == up || c == down; }), 0);
    EXPECT_GT(Count(ChartRect{X(25) + ahead, middle, X(30) + ahead, middle + 1}, up), 0);
}

TEST_P(ChartDrawTest, LinesNeverLeaveTheirPane)
{
    FillBars(120, 1000, 1100);
    slot_.paneCount = 3;
    slot_.paneKinds[1] = kPaneRsi;
    slot_.paneKinds[2] = kPaneMacd;
    // Values far beyond every range, alternating up and down.
    RealSeries* average = ctx_->periods[kPeriodDaily].realSeries[kRealPriceAverage];
    average->count = 120;
    for (int bar = 0; bar < 120; ++bar) average->values[bar] = bar % 2 ? 1e12 : -1e12;
    for (int slot = kIntRsi; slot < kIntRsi + 3; ++slot) {
        IntSeries* rsi = ctx_->periods[kPeriodDaily].intSeries[slot];
        rsi->count = 120;
        for (int bar = 0; bar < 120; ++bar) rsi->values[bar] = bar % 2 ? 2000000000 : -2000000000;
    }
    for (int thick : {0, 1}) {
        SCOPED_TRACE(thick ? "thick lines" : "thin lines");
        g_settings.thickChartLines = thick;
        slot_.paneOptions[0] = 0;
        slot_.paneOptions[1] = 0;
        Draw();
        const std::vector<uint32_t> without = Snapshot();
        slot_.paneOptions[0] = 0x1;   // the first average
        Draw();
        ChartRect changed = ChangedArea(without);
        const ChartRect& price = Pane(0).plotRect;
        EXPECT_GE(changed.left, price.left);
        EXPECT_LE(changed.right, price.right);
        EXPECT_GE(changed.top, price.top);
        EXPECT_LE(changed.bottom, price.bottom);

        const std::vector<uint32_t> withAverage = Snapshot();
        slot_.paneOptions[1] = 0x7;   // three RSI lines
        Draw();
        changed = ChangedArea(withAverage);
        const ChartRect& rsi = Pane(1).plotRect;
        EXPECT_GE(changed.left, rsi.left);
        EXPECT_LE(changed.right, rsi.right);
        EXPECT_GE(changed.top, rsi.top + (thick ? 0 : 1));   // never above the second row
        EXPECT_LE(changed.bottom, rsi.bottom);
        EXPECT_GT(changed.bottom - changed.top, RectHeight(rsi) / 2);
    }
}

TEST_P(ChartDrawTest, WeeklyChartsMarkMonthChangesLightlyAndYearsThroughTheDateAxis)
{
    slot_.period = kPeriodWeekly;
    FillBars(70, 1050, 1051, kPeriodWeekly);
    Draw();
    const PriceSeries& weeks = Series(kPeriodWeekly);
    const ChartLayout& layout = ctx_->layout;
    const int32_t last = LastShownBar(slot_, *ctx_);
    const COLORREF axis = TestPaletteColor(1);
    const COLORREF lighter = Rgb(std::min(RedOf(axis) + 32, 255), std::min(GreenOf(axis) + 32, 255),
                                 std::min(BlueOf(axis) + 32, 255));
    auto startsMonth = [&](int32_t bar) { return DateMonth(weeks.bars[bar].date) != DateMonth(weeks.bars[bar - 1].date); };
    // The rows of the plot column that neither the ticks nor the price grid
    // (drawn in the same colour) touch: those without that colour left of
    // the first bar.
    ASSERT_GT(X(0) - layout.plotColumnRect.left, 40);
    std::vector<int32_t> rows;
    for (int32_t y = layout.plotColumnRect.top + 8; y < layout.plotColumnRect.bottom - 8; ++y) {
        const ChartRect left = {layout.plotColumnRect.left + 2, y, layout.plotColumnRect.left + 40, y + 1};
        if (Count(left, axis) == 0) rows.push_back(y);
    }
    ASSERT_GT(rows.size(), 100u);
    int minors = 0, majors = 0;
    for (int32_t bar = 1; bar <= last; ++bar) {
        SCOPED_TRACE(bar);
        const int32_t x = SeparatorX(layout, last, bar);
        int lightPixels = 0, axisPixels = 0;
        for (int32_t y : rows) {
            lightPixels += At(x, y) == lighter ? 1 : 0;
            axisPixels += At(x, y) == axis ? 1 : 0;
        }
        if (DateYear(weeks.bars[bar].date) != DateYear(weeks.bars[bar - 1].date)) {
            ++majors;
            EXPECT_GT(axisPixels, 20);
            EXPECT_EQ(lightPixels, 0);
            // Continued through the date axis in the shadow colour.
            EXPECT_EQ(At(x, layout.dateAxisRect.top + 4), GetSysColor(COLOR_BTNSHADOW));
        } else if (startsMonth(bar)) {
            ++minors;
            EXPECT_GT(lightPixels, 20);
            EXPECT_EQ(axisPixels, 0);
        } else {
            EXPECT_EQ(lightPixels + axisPixels, 0);
        }
    }
    EXPECT_EQ(majors, 1);
    EXPECT_GE(minors, 14);
    // No signal strip on a weekly chart: the top row holds only the ticks.
    const ChartRect& frame = Pane(0).plotFrameRect;
    const ChartRect row = {frame.left + 1, frame.top + 1, frame.right - 2, frame.top + 2};
    EXPECT_LT(Count(row, axis), RectWidth(row) / 2);
}

TEST_P(ChartDrawTest, TheTitleShowsTheStockPeriodMarketUnitAndDate)
{
    FillBars(30, 1000, 1100);
    g_stockTable->records[0].info.market = 1;
    char title[kChartTitleBytes];
    FormatChartTitle(slot_, 0, false, ctx_->newestLoadedDate, g_uiWords, title);
    ASSERT_STREQ(title, kTitleFinished);   // the words come from the program's string table
    LOGFONTW chartFont = {};
    GetObjectW(g_sharedGdi.uiFont, sizeof chartFont, &chartFont);
    ASSERT_EQ(Cp932FromWide(chartFont.lfFaceName), GetParam()) << "the chart font has the stored face";
    Draw();
    const ChartRect& titleRect = ctx_->layout.titleRect;
    // Inside the title's frame, left of the margin mark that lies on it.
    const ChartRect inside = {titleRect.left + 1, titleRect.top + 1, ctx_->layout.marginMarkRect.left,
                              titleRect.bottom - 1};
    const std::vector<uint32_t> drawn = Snapshot();

    // The same text drawn by hand in a font, 8 pixels in and vertically
    // centred on the button face: the pixels that differ from the chart's.
    auto differingPixels = [&](HFONT font) {
        FillButtonFace(canvas_.dc, ToRect(titleRect));
        HGDIOBJ previous = SelectObject(canvas_.dc, font);
        SetBkMode(canvas_.dc, TRANSPARENT);
        SetTextColor(canvas_.dc, GetSysColor(COLOR_BTNTEXT));
        const std::wstring expected = WideFromCp932(kTitleFinished);
        RECT area = ToRect(titleRect);
        area.left += 8;
        DrawTextW(canvas_.dc, expected.c_str(), static_cast<int>(expected.size()), &area,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        SelectObject(canvas_.dc, previous);
        GdiFlush();
        return CountChanged(drawn, inside);
    };
    EXPECT_EQ(differingPixels(g_sharedGdi.uiFont), 0) << "the title differs from the text in the chart font";
    EXPECT_GT(Count(inside, GetSysColor(COLOR_BTNTEXT)), 100);
    if (GetParam()[0]) {
        HFONT defaultFace = CreateUiFont(LOGFONTA{}, ProgramFontSize(), kDefaultPitchFont);
        EXPECT_GT(differingPixels(defaultFace), 100) << "the chosen face reached the title";
        DeleteObject(defaultFace);
    }
}

TEST_P(ChartDrawTest, TradeMarksLabelTheSidesTheirLineAsksFor)
{
    FillBars(30, 1000, 1100);
    ASSERT_EQ(Layout(kChart), 0);
    const COLORREF mark = TestPaletteColor(28);
    const int32_t xStart = 300, xEnd = 500, y = Y(1050);
    struct Case {
        const char* id;
        int32_t labelSide;
        uint8_t valuesHidden;
        bool right, left;
    };
    const Case cases[] = {
        {"both ends", 0, 0, true, true},   {"right", 1, 0, true, false}, {"left", 2, 0, false, true},
        {"none", 3, 0, false, false},      {"values hidden", 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TrendLineRecord line = {};
        line.penWidth = 0;   // read as 2
        line.labelSide = c.labelSide;
        g_settings.ladderValuesShown = c.valuesHidden;
        FillPixelCanvas(canvas_, Rgb(128, 128, 128));
        SelectObject(canvas_.dc, g_sharedGdi.uiFixedFont);
        DrawTradeMark(canvas_.dc, slot_, *ctx_, 0, 1050, 300, "avg", line, xEnd, xStart);
        GdiFlush();
        EXPECT_EQ(At(400, y), mark);
        EXPECT_EQ(At(400, y - 2), Rgb(128, 128, 128));   // two pixels wide
        const ChartRect right = {xEnd + 6, y - 10, kCanvasWidth, y + 10}, left = {0, y - 10, xStart - 4, y + 10};
        EXPECT_EQ(Count(right, mark) > 0, c.right);
        EXPECT_EQ(Count(left, mark) > 0, c.left);
        // The outline in the background colour keeps the label legible.
        EXPECT_EQ(Count(right, TestPaletteColor(0)) > 0, c.right);
    }
}

// Japanese draws with real glyphs, not empty boxes, in the charts' default
// face and in every face the program's resources and settings ask for by
// name (the Wine prefix maps those to installed Japanese fonts).
TEST_P(ChartDrawTest, JapaneseHasGlyphsInEveryFaceTheProgramAsksFor)
{
    const wchar_t text[] = L"日足週足月足確定予想株単位年東証";
    const int length = static_cast<int>(wcslen(text));
    for (const wchar_t* face : {L"", L"MS Gothic", L"MS PGothic", L"MS UI Gothic", L"ＭＳ ゴシック", L"ＭＳ Ｐゴシック"}) {
        SCOPED_TRACE(std::string(Cp932FromWide(face)));
        HFONT font = CreateFontW(16, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, face);
        ASSERT_NE(font, nullptr);
        HGDIOBJ previous = SelectObject(canvas_.dc, font);
        std::vector<WORD> glyphs(length);
        ASSERT_EQ(GetGlyphIndicesW(canvas_.dc, text, length, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS),
                  static_cast<DWORD>(length));
        for (int k = 0; k < length; ++k) EXPECT_NE(glyphs[k], 0xffff) << k;
        SelectObject(canvas_.dc, previous);
        DeleteObject(font);
    }
}

// Extremes: nothing is drawn outside the chart, and every pane kind copes.
TEST_P(ChartDrawTest, ExtremesDrawNothingOutsideTheChart)
{
    struct Case {
        const char* id;
        int bars;
        ChartRect chart;
        int32_t scroll;
        int32_t barWidth;
    };
    const Case cases[] = {
        {"one bar", 1, kChart, -1, 5},
        {"a full series", kMaxDailyBars, kChart, -1, 1},
        {"a full series scrolled to its start", kMaxDailyBars, kChart, 10, 19},
        {"panes 1 pixel high", 200, ChartRect{20, 20, 880, 20 + 16 + 12 + 24}, -1, 5},
        {"a plot column of negative height", 200, ChartRect{20, 20, 880, 40}, -1, 5},
        {"narrower than one bar", 200, ChartRect{20, 20, 20 + 60 + 4, 580}, -1, 19},
        {"scrolled far beyond the data", 200, kChart, 1000000, 5},
        {"no bars", 0, kChart, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        for (int period = 0; period < kChartPeriods; ++period) FillEverySeries(c.bars, period);
        slot_.scrollPos = c.scroll;
        slot_.barWidth = c.barWidth;
        slot_.paneCount = kMaxPanesPerChart;
        for (int offset : {0, 2}) {
            for (int period = 0; period < kChartPeriods; ++period) {
                slot_.period = period;
                for (int pane = 0; pane < kMaxPanesPerChart; ++pane) {
                    slot_.paneKinds[pane] = (pane + offset) % kPaneKindCount;
                    slot_.paneOptions[pane] = 0x3fff | kOptionLogScale | kOptionParabolic;
                }
                Draw(c.chart);
                EXPECT_EQ(CountDrawnOutside(c.chart), 0) << "period " << period << ", kinds from " << offset;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ChartFonts, ChartDrawTest, ::testing::ValuesIn(kChartFaces),
                         [](const ::testing::TestParamInfo<const char*>& face) {
                             return std::string(face.param[0] ? face.param : "DefaultFace");
                         });

}  // namespace

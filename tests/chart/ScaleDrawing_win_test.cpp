// The GDI halves: text measured in the shared chart fonts, a layout whose
// captions are measured on a device context, and scales drawn into a bitmap.
#include "LayoutTestSupport.h"

#include "chart/ChartLayoutTexts.h"
#include "chart/Palette.h"
#include "chart/PaneScale_win.h"
#include "chart/Scales.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "fixtures/PixelCanvas_win.h"
#include "stockdb/SettingsImage.h"

#include <vector>

#include <windows.h>

namespace {

// The three colours differ so that a pixel count tells grid dots, painted background and canvas
// that nothing has drawn on apart.
constexpr COLORREF kGridColor = Rgb(255, 0, 0);
constexpr COLORREF kBackground = Rgb(255, 255, 255);
constexpr COLORREF kUntouched = Rgb(0, 0, 0);

// The context must point to a std::vector<ScaleMark>, as the cast is unchecked; marks are appended
// in the order they are emitted.
void Collect(const ScaleMark& mark, void* context) { static_cast<std::vector<ScaleMark>*>(context)->push_back(mark); }

class ScaleDrawingTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        // g_settings is global, so it is saved before the test values go in and TearDown puts it
        // back for later tests.
        savedSettings_ = g_settings;
        g_settings.programFontSize = 12;
        g_settings.palette[0] = kBackground;
        g_settings.palette[1] = kGridColor;
        // A failed ASSERT here skips the rest of SetUp and the test body, but GoogleTest still
        // runs TearDown.
        ASSERT_TRUE(CreateSharedGdiObjects());
        ASSERT_TRUE(CreatePixelCanvas(800, 440, kUntouched, &canvas_));
        FillBars(60, 1000, 1100);
    }

    void TearDown() override
    {
        FreePixelCanvas(&canvas_);
        DeleteSharedGdiObjects();
        g_settings = savedSettings_;
        ChartTest::TearDown();
    }

    // Right and bottom are exclusive, so a rectangle filled with one colour counts exactly width
    // times height. GetPixel returns CLR_INVALID outside the bitmap, which matches none of the
    // colours, so a rectangle reaching past the canvas counts short.
    int CountPixels(const ChartRect& rect, COLORREF color)
    {
        int count = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            for (int32_t x = rect.left; x < rect.right; ++x) count += GetPixel(canvas_.dc, x, y) == color ? 1 : 0;
        }
        return count;
    }

    SettingsImage savedSettings_;
    // Zeroed because TearDown hands it to FreePixelCanvas even when SetUp stopped before creating
    // the canvas.
    PixelCanvas canvas_ = {};
};

TEST_F(ScaleDrawingTest, MeasuresInTheSharedChartFonts)
{
    GdiTextMeasure state = SharedChartFontsOn(canvas_.dc);
    const TextMeasurer measurer = GdiTextMeasurer(&state);
    const int32_t height = ChartLineHeight(measurer, kChartFixedFont);
    EXPECT_GT(height, 0);
    const TextExtent number = MeasureChartText(measurer, kChartFixedFont, "1,000");
    EXPECT_GT(number.width, 0);
    EXPECT_EQ(number.height, height);
    // Japanese is converted from code page 932, not measured byte by byte.
    const TextExtent caption = MeasureChartText(measurer, kChartCaptionFont, kTextPaneCandles);
    EXPECT_GT(caption.width, 0);
    EXPECT_LT(caption.width, 10 * height);
}

TEST_F(ScaleDrawingTest, LaysOutWithCaptionsMeasuredOnTheScreen)
{
    ASSERT_EQ(PrepareChartLayoutOnWindow(nullptr, ChartRect{0, 0, 800, 440}, slot_, ctx_.get(), settings_), 0);
    const PaneGeometry& pane = Pane(0);
    EXPECT_EQ(pane.captionRect.left, pane.plotFrameRect.left + 5);
    EXPECT_GT(RectWidth(pane.captionRect), 0);
    EXPECT_GT(RectHeight(pane.captionRect), 0);
    ExpectUsableScale(pane);
}

TEST_F(ScaleDrawingTest, DrawsLabelsAndDottedGridLinesOfAnIndicatorScale)
{
    slot_.paneKinds[0] = kPaneRsi;
    GdiTextMeasure state = SharedChartFontsOn(canvas_.dc);
    // The measurer is built on the address of the local state, so it must not be used once this
    // test body has ended.
    settings_.measurer = GdiTextMeasurer(&state);
    ASSERT_EQ(Layout(ChartRect{0, 0, 800, 440}), 0);
    std::vector<ScaleMark> marks;
    // Computes the marks with the same pane, label count 5 and divisor 100 as the drawing call
    // below, so they tell where to look for its pixels.
    ComputePaneScaleMarks(slot_, *ctx_, 0, 5, 100, 12, settings_.measurer, ScaleMarkSink{Collect, &marks});
    ASSERT_EQ(marks.size(), 5u);
    DrawPaneScale(canvas_.dc, slot_, *ctx_, 0, 5, 100);
    // Labels on the button face in the scale column.
    EXPECT_GT(CountPixels(Pane(0).scaleRect, GetSysColor(COLOR_BTNFACE)), 0);
    // A dotted line: grid and background pixels alternate along the row.
    const ScaleMark& grid = marks[1];
    const ChartRect row = {grid.lineLeft, grid.y, grid.lineRight, grid.y + 1};
    const int gridPixels = CountPixels(row, kGridColor), backgroundPixels = CountPixels(row, kBackground);
    EXPECT_GT(gridPixels, 100);
    EXPECT_GT(backgroundPixels, 100);
    // The two counts add up to the full width only if no black pixel is left: the gaps between
    // dots are painted too, not skipped.
    EXPECT_EQ(gridPixels + backgroundPixels, RectWidth(row));
    // Rows between the grid lines stay untouched in the plot.
    const ChartRect between = {Pane(0).plotRect.left + 10, grid.y + 5, Pane(0).plotRect.right - 10, grid.y + 6};
    EXPECT_EQ(CountPixels(between, kUntouched), RectWidth(between));
}

TEST_F(ScaleDrawingTest, LevelLinesStayInsideTheirPane)
{
    slot_.paneCount = 2;
    slot_.paneKinds[0] = kPaneStochastics;
    slot_.paneKinds[1] = kPaneVolume;
    GdiTextMeasure state = SharedChartFontsOn(canvas_.dc);
    settings_.measurer = GdiTextMeasurer(&state);
    ASSERT_EQ(Layout(ChartRect{0, 0, 800, 440}), 0);
    const ChartRect below = {0, Pane(0).paneRect.bottom, 800, 440};
    // With divisor 100 this is -30.00, which would fall below the pane's bottom edge.
    DrawLevelLine(canvas_.dc, slot_, *ctx_, 0, -3000, 100);   // a value below the pane's range
    EXPECT_EQ(CountPixels(below, kUntouched), RectWidth(below) * RectHeight(below));
    // 3000, or 30.00, is in range and must show, which proves that the empty area above was not
    // just a call that never draws.
    DrawLevelLine(canvas_.dc, slot_, *ctx_, 0, 3000, 100);
    EXPECT_GT(CountPixels(Pane(0).plotRect, kGridColor), 100);
    // Drawn last because it paints in the lower pane, which the check above needs untouched.
    DrawVolumeScale(canvas_.dc, slot_, *ctx_, 1);
    EXPECT_GT(CountPixels(Pane(1).scaleRect, GetSysColor(COLOR_BTNFACE)), 0);
}

}  // namespace

// Memos drawn with GDI into a bitmap (under Wine), checked pixel by pixel
// where the drawing is fixed: the box stored for the hit tests, the frame
// in the memo's colour, a selected memo opaque in the selection colour, a
// custom size below 6 faded toward the background, the arrow's head at the
// anchor, and nothing for memos of other charts.
#include "LayoutTestSupport.h"

#include "app/Startup_win.h"
#include "chart/MemoDrawing_win.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/SharedGdi_win.h"
#include "fixtures/PixelCanvas_win.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>

#include <windows.h>

namespace {

// Draws memos over a uniform fill in an in-memory bitmap, then reads single pixels or counts those
// of one colour. SetUp fixes the palette, the fonts and the pane's scale so that a bar and a value
// lead to a known pixel. Add puts a memo into the global table, a test may then change the record,
// and Draw repaints the bitmap and draws. Settings, shared GDI objects and the memo table are
// global state, so TearDown has to restore or free them.
constexpr int kCanvasWidth = 800, kCanvasHeight = 440;
constexpr uint32_t kCanvasFill = 0x004080C0;   // neither a palette nor a named colour

// A COLORREF keeps red in the lowest byte, the bitmap's pixels keep blue there. RGB(255, 0, 0) is
// 0x000000FF as a COLORREF and becomes 0x00FF0000.
uint32_t Pixel(COLORREF color) { return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color); }

class MemoDrawingTest : public ChartTest {
protected:
    // 100 daily bars; bar b is centred at x = 794 - (99 - b) * 7, and value
    // v lies on row 1400 - v.
    void SetUp() override
    {
        ChartTest::SetUp();
        // Copied before the palette and memo settings are changed, so that TearDown can give later
        // tests the settings they expect.
        savedSettings_ = g_settings;
        for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = TestPaletteColor(entry);
        g_settings.memoTextSize = 12;
        g_settings.memoLineSpacing = 2;
        LoadStartupResources(GetModuleHandleW(nullptr));
        ASSERT_TRUE(CreateSharedGdiObjects());
        ASSERT_TRUE(CreatePixelCanvas(kCanvasWidth, kCanvasHeight, RGB(0, 0, 0), &canvas_));
        // The metrics are those of the font selected in the device context, so the memo font is
        // selected first. The old font goes back afterwards, because GDI objects should not be
        // deleted while selected.
        HGDIOBJ previous = SelectObject(canvas_.dc, g_sharedGdi.memoFont);
        GetTextMetricsW(canvas_.dc, &g_sharedGdi.memoMetrics);
        SelectObject(canvas_.dc, previous);
        FillBars(100, 1000, 1100);
        ASSERT_EQ(Layout(ChartRect{0, 0, kCanvasWidth, kCanvasHeight}), 0);
        PaneGeometry& pane = ctx_->layout.panes[0];
        // Replaces the scale Layout worked out, so it has to come after that call. With 1000 on
        // the bottom row 400 and one value per pixel, 1200 lies on row 200.
        pane.plotRect = {60, 100, 800, 400};
        pane.minValue = 1000;
        pane.valuePerPixel = 1.0;
        g_memoTable = AllocateMemoTable(0);
        ASSERT_NE(g_memoTable, nullptr);
    }
    void TearDown() override
    {
        FreeMemoTable(g_memoTable);
        // The table is global, so the pointer is cleared to keep later code from reaching freed
        // memory.
        g_memoTable = nullptr;
        // The canvas goes before the shared objects, so that none of them is still selected in its
        // device context when deleted.
        FreePixelCanvas(&canvas_);
        DeleteSharedGdiObjects();
        g_settings = savedSettings_;
        ChartTest::TearDown();
    }

    // Bar 50 is centred at 794 - 49 * 7 = 451, the anchor column of the memos below.
    static int32_t X(int bar) { return 794 - (99 - bar) * 7; }
    static int32_t Y(int32_t value) { return 1400 - value; }

    void Add(int bar, int32_t value, int32_t dx, int32_t dy, const char* text)
    {
        // A zeroed record belongs to the daily chart and the price pane and is drawn in black.
        // Tests change just the field they are about.
        MemoRecord memo = {};
        memo.code = kChartStock;
        memo.anchorDate = Series().bars[bar].date;
        memo.anchorValue = value;
        memo.boxOffsetX = dx;
        memo.boxOffsetY = dy;
        memo.arrowHidden = 1;
        snprintf(memo.text, sizeof memo.text, "%s", text);
        // Every preset gets the same size and spacing, so the result does not depend on which one
        // is active.
        for (int p = 0; p < kMemoPresets; ++p) {
            memo.size[p] = 12;
            memo.spacing[p] = 2;
        }
        ASSERT_GE(AppendMemo(&memo, -1), 0);
        // A selected memo is drawn in other colours, so none stays selected unless a test sets the
        // flag itself.
        SelectMemo(-1);
    }
    MemoRecord& At(int index) { return MemoRecords(g_memoTable)[index]; }

    void Draw()
    {
        // Must be the colour of kCanvasFill. Repainting also removes what an earlier Draw left,
        // which matters to the test that draws twice.
        FillPixelCanvas(canvas_, RGB(0x40, 0x80, 0xC0));
        DrawMemos(canvas_.dc, slot_, *ctx_, 0, FirstRawShownBar(slot_, *ctx_), LastShownBar(slot_, *ctx_));
        // GDI may hold drawing calls back in a batch. The pixels are read straight from memory, so
        // the batch has to be finished first.
        GdiFlush();
    }
    uint32_t At(int x, int y) const { return canvas_.pixels[y * canvas_.width + x]; }
    // How many pixels of the rectangle hold the colour.
    int Count(const MemoBox& box, uint32_t color) const
    {
        int count = 0;
        // The box is cut to the canvas so that no pixel outside it is read. Its right and bottom
        // edges are not part of it.
        for (int y = std::max(0, box.top); y < std::min(canvas_.height, box.bottom); ++y)
            for (int x = std::max(0, box.left); x < std::min(canvas_.width, box.right); ++x) count += At(x, y) == color;
        return count;
    }

    SettingsImage savedSettings_;
    PixelCanvas canvas_ = {};
};

TEST_F(MemoDrawingTest, AMemoIsFramedInItsColourAndItsBoxIsStored)
{
    Add(50, 1200, 20, 10, "memo\r\nsecond line\r\n");
    At(0).colour = 6;   // Red
    Draw();
    // Copied only after Draw, since drawing is what stores the box. Its left is 451 + 20 = 471 and
    // its top 200 + 10 = 210.
    const MemoBox box = At(0).box;
    EXPECT_EQ(box.left, X(50) + 20);
    EXPECT_EQ(box.top, Y(1200) + 10);
    const int32_t advance = g_sharedGdi.memoMetrics.tmHeight + 2;
    EXPECT_EQ(box.bottom - box.top, 2 * advance) << "two lines: the trailing CR LF starts none";
    EXPECT_GT(box.right - box.left, 0);
    const uint32_t red = 0x00FF0000;
    EXPECT_EQ(At(box.left - 3, box.top - 3), red) << "the frame stands 3 pixels outside the box";
    // The right and bottom edges lie outside the box, so adding 2 gives the third pixel beyond it,
    // matching the 3 subtracted at the top left.
    EXPECT_EQ(At(box.right + 2, box.bottom + 2), red);
    EXPECT_GT(Count(box, red), 10) << "the text in the memo's colour";
    EXPECT_GT(Count(box, Pixel(TestPaletteColor(0))), 0) << "its halo in the background colour";
    EXPECT_EQ(At(box.left - 5, box.top - 5), kCanvasFill) << "nothing outside the frame";
}

TEST_F(MemoDrawingTest, ASelectedMemoIsOpaqueInTheSelectionColour)
{
    Add(50, 1200, 20, 10, "selected");
    At(0).selected = 1;
    Draw();
    const MemoBox box = At(0).box;
    const uint32_t selection = Pixel(TestPaletteColor(kPaletteSelection));
    EXPECT_EQ(At(box.left - 3, box.top - 3), selection);
    EXPECT_EQ(At(box.right + 2, box.top), selection);
    // Reaches right up to the frame: columns left - 2 to right + 1, with the frame on left - 3 and
    // right + 2. Any fill colour in here would mean the memo is not opaque.
    const MemoBox inside = {box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
    EXPECT_EQ(Count(inside, kCanvasFill), 0) << "the frame's inside is filled";
    EXPECT_GT(Count(inside, Pixel(TestPaletteColor(kPaletteBackground))), 0);
}

TEST_F(MemoDrawingTest, ACustomSizeBelowSixIsFadedTowardTheBackground)
{
    Add(50, 1200, 20, 10, "small text");
    // With a custom size the first element of the size array is used, so the presets filled by Add
    // play no part.
    At(0).customSize = 1;
    At(0).size[0] = 5;
    Draw();
    const MemoBox box = At(0).box;
    const uint32_t faded = Pixel(FadeTowardBackground(RGB(0, 0, 0), TestPaletteColor(kPaletteBackground)));
    // Six tenths of the way from 0 to 255 is 153, or 0x99, in each channel.
    EXPECT_EQ(faded, 0x00999999u);
    EXPECT_EQ(At(box.left - 3, box.top - 3), faded) << "the frame in the faded colour";
    EXPECT_EQ(Count(box, 0x00000000), 0) << "no text in full black";
    At(0).size[0] = 6;
    Draw();
    // The box is read again because the new text size may have given it other edges.
    EXPECT_EQ(At(At(0).box.left - 3, At(0).box.top - 3), 0x00000000u) << "size 6 is drawn in the colour itself";
}

TEST_F(MemoDrawingTest, TheArrowEndsInAHeadAtTheAnchor)
{
    // With no vertical offset the arrow is level. The box starts at 451 + 40 = 491 and its frame
    // at 488, which leaves the line room beside the head.
    Add(50, 1200, 40, 0, "arrow");
    At(0).arrowHidden = 0;
    Draw();
    // The arrow runs left along the row from the frame to the anchor; its
    // head fills the pixels just right of the anchor, 8 pixels deep.
    const int32_t x = X(50), y = Y(1200);
    EXPECT_EQ(At(x + 4, y), 0x00000000u);
    EXPECT_EQ(At(x + 5, y - 2), 0x00000000u) << "the head is wider than the line";
    EXPECT_EQ(At(x + 20, y), 0x00000000u) << "the line";
    EXPECT_EQ(At(x - 3, y), kCanvasFill) << "nothing beyond the anchor";
}

TEST_F(MemoDrawingTest, MemosOfOtherChartsOrOutsideTheSpanAreNotDrawn)
{
    // All three memos have a place and text that would show, so only the one field changed in each
    // can keep it from being drawn.
    Add(50, 1200, 20, 10, "other stock");
    At(0).code = kOtherStock;
    Add(50, 1200, 20, 10, "weekly");
    At(1).period = kPeriodWeekly;
    Add(50, 1200, 20, 10, "volume");
    At(2).paneKind = kPaneVolume;
    Draw();
    const MemoBox all = {0, 0, kCanvasWidth, kCanvasHeight};
    // All 352000 pixels must still hold the fill, so even a single stray pixel fails the test.
    EXPECT_EQ(Count(all, kCanvasFill), kCanvasWidth * kCanvasHeight);
}

TEST(FadeTowardBackgroundTest, EachChannelMovesSixTenthsTruncated)
{
    struct Case {
        COLORREF color, background, expected;
    };
    // From 255 to 0 a channel moves by 153 and ends at 102. A difference of 1 would move 0.6,
    // which truncates to 0, so the third colour stays as it is.
    const Case cases[] = {
        {RGB(0, 0, 0), RGB(255, 255, 255), RGB(153, 153, 153)},
        {RGB(255, 0, 0), RGB(0, 0, 0), RGB(102, 0, 0)},
        {RGB(10, 20, 30), RGB(11, 21, 31), RGB(10, 20, 30)},
        {RGB(200, 100, 0), RGB(200, 100, 0), RGB(200, 100, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(FadeTowardBackground(c.color, c.background), c.expected);
}

}  // namespace

// The value panel and the value window drawn with GDI (under Wine): the
// boxes the main window lays out filled, framed and written in the rows'
// colours, nothing drawn outside them; the window made, sized, captioned
// and kept inside its parent.
#include "LayoutTestSupport.h"

#include "app/Startup_win.h"
#include "chart/SharedGdi_win.h"
#include "chart/ValuePanel_win.h"
#include "chart/ValueWindow_win.h"
#include "fixtures/PixelCanvas_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"

#include <functional>
#include <string>

#include <windows.h>

namespace {

// The boxes below span x 20 to 200 and y 20 to 262, which leaves a border of at least 20 pixels on
// every side of the canvas where stray drawing shows.
constexpr int kCanvasWidth = 300, kCanvasHeight = 400;
// The canvas starts filled with this colour, so a pixel that still has it was not painted. The
// value must differ from the palette colours and from black, which the frame uses.
constexpr COLORREF kOutside = Rgb(1, 2, 3);
// The three boxes are stacked without gaps, each top equal to the bottom above it (40, then 240).
// Right and bottom are exclusive, as the loops in Count take them.
constexpr ChartRect kDateBox = {20, 20, 200, 40};
constexpr ChartRect kCandleBox = {20, 40, 200, 240};
constexpr ChartRect kRsiBox = {20, 240, 200, 262};   // room for one row only

class ValuePanelTest : public ChartTest {
protected:
    // The settings are saved before the first change to them, and font size and palette are set
    // before the resources and shared GDI objects are made. The sources come last because they
    // point into the slot and context prepared above.
    void SetUp() override
    {
        ChartTest::SetUp();
        savedSettings_ = g_settings;
        g_settings.programFontSize = 12;
        // A distinct colour per entry lets a test tell from a pixel which palette entry painted
        // it.
        for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = TestPaletteColor(entry);
        LoadStartupResources(GetModuleHandleW(nullptr));
        ASSERT_TRUE(CreateSharedGdiObjects());
        ASSERT_TRUE(CreatePixelCanvas(kCanvasWidth, kCanvasHeight, kOutside, &canvas_));
        g_stockTable->records[0].staleMark = kLastBarFinished;
        FillBars(100, 1000, 1100);
        Series().bars[99].close = 1200;   // a rise on the last bar
        // All integer series hold -50, which an RSI row prints as "-0.50", so the RSI lines have
        // text to draw.
        for (int slot = 0; slot < kIntSeriesSlots; ++slot) SetIntSeries(slot, 100, -50);
        slot_.paneCount = 2;
        slot_.paneKinds[1] = kPaneRsi;
        // One bit for each RSI line: all three are asked for although the box has room for one,
        // which is what the cutting test needs.
        slot_.paneOptions[1] = 0x7;
        ctx_->layout.panes[0].valuePanelBox = kCandleBox;
        ctx_->layout.panes[1].valuePanelBox = kRsiBox;
        ctx_->dateBox = kDateBox;
        ctx_->valuePanelBar = -10000;   // as every layout leaves it: the last bar
        sources_ = {};
        sources_.chartCount = 1;
        // The entry holds plain pointers to the fixture's slot and context, so sources_ must not
        // be used after either is gone. The last two values mean no forecast candles.
        sources_.charts[0] = {&slot_, ctx_.get(), false, 0};
        // With no hover pane the panel adds no pointer row to the boxes.
        sources_.hoverSlot = sources_.hoverPane = -1;
        sources_.selectedSlot = sources_.selectedPane = 0;
    }

    // Settings are global to the test program, so the saved copy must go back or the next test
    // would start with this palette and font size.
    void TearDown() override
    {
        FreePixelCanvas(&canvas_);
        DeleteSharedGdiObjects();
        g_settings = savedSettings_;
        ChartTest::TearDown();
    }

    // The canvas keeps red in bits 16 to 23 and blue in the low byte, while a COLORREF has red
    // lowest, so the channels are taken apart and put together again: pixel 0x010203 gives Rgb(1,
    // 2, 3). The index assumes rows stored from the top without padding. Nothing checks x and y,
    // so callers must stay inside the canvas.
    COLORREF At(int32_t x, int32_t y) const
    {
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
    // The match is exact: a pixel that smoothing blends with the background is not counted.
    int Count(const ChartRect& rect, COLORREF color) const
    {
        return Count(rect, [color](COLORREF c) { return c == color; });
    }

    void Draw()
    {
        DrawValuePanel(canvas_.dc, sources_);
        // GDI may hold drawing calls back in a batch. Without the flush, At could read the pixel
        // memory before the last calls have reached it.
        GdiFlush();
    }

    SettingsImage savedSettings_;
    PixelCanvas canvas_ = {};
    ValueSources sources_;
};

TEST_F(ValuePanelTest, BoxesAreFilledFramedAndWrittenInTheRowsColours)
{
    Draw();
    // One pixel is taken off each side so that the frame does not enter the counts.
    const ChartRect inside = {kCandleBox.left + 1, kCandleBox.top + 1, kCandleBox.right - 1, kCandleBox.bottom - 1};
    // The limits here are low bounds, because the exact number of text pixels depends on the font
    // at hand.
    EXPECT_GT(Count(inside, TestPaletteColor(5)), 50) << "the prices in the plain colour";
    EXPECT_GT(Count(inside, TestPaletteColor(6)), 10) << "the change of the last bar in the rising colour";
    EXPECT_EQ(Count(inside, TestPaletteColor(7)), 0) << "no falling colour";
    const ChartRect dateInside = {kDateBox.left + 1, kDateBox.top + 1, kDateBox.right - 1, kDateBox.bottom - 1};
    EXPECT_GT(Count(dateInside, TestPaletteColor(5)), 10) << "the date box holds the date";
    // Entry 27 is the colour of the first RSI line; the second and third use 28 and 29.
    EXPECT_GT(Count({kRsiBox.left + 1, kRsiBox.top + 1, kRsiBox.right - 1, kRsiBox.bottom}, TestPaletteColor(27)), 5)
        << "the RSI box's first line";
    // The frame: the outline in the background colour, inverted: black.
    EXPECT_EQ(At(kCandleBox.left, kCandleBox.top + 50), Rgb(0, 0, 0));
    // The right side is exclusive, so the frame's last column is x 199.
    EXPECT_EQ(At(kCandleBox.right - 1, kCandleBox.top + 50), Rgb(0, 0, 0));
}

// The RSI box has room for one of its three lines: the rest is cut by the
// box, and nothing reaches past any box.
TEST_F(ValuePanelTest, RowsThatDoNotFitAreCutByTheBox)
{
    Draw();
    // The boxes touch, so one rectangle encloses all three. The extra row at the bottom lets a
    // frame line at y 262 pass.
    const ChartRect all = {kDateBox.left, kDateBox.top, kDateBox.right, kRsiBox.bottom + 1};
    int outside = 0;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            const bool in = x >= all.left && x < all.right && y >= all.top && y < all.bottom;
            outside += !in && At(x, y) != kOutside ? 1 : 0;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(Count({kRsiBox.left, kRsiBox.top, kRsiBox.right, kRsiBox.bottom}, TestPaletteColor(29)), 0)
        << "the third line does not fit";
}

// A chart without bars leaves its boxes empty.
TEST_F(ValuePanelTest, EmptySeriesGivesEmptyBoxes)
{
    // The bars stay in memory and just the count says there are none, so drawing must go by the
    // count.
    Series().count = 0;
    Draw();
    const ChartRect inside = {kCandleBox.left + 1, kCandleBox.top + 1, kCandleBox.right - 1, kCandleBox.bottom - 1};
    // The whole interior, 178 by 198 or 35,244 pixels, must have the fill colour of entry 0; a
    // single pixel of text would break the equality.
    EXPECT_EQ(Count(inside, TestPaletteColor(0)), (inside.right - inside.left) * (inside.bottom - inside.top));
}

// --- The value window ------------------------------------------------------------

HWND s_parent = nullptr;
// The hooks below are plain functions without an object, so their answers live at file scope, and
// SetUp must refresh them for each test.
ValueSources s_sources = {};
int s_menus = 0;
HWND TestParent() { return s_parent; }
ValueSources TestSources() { return s_sources; }
void CountMenus() { ++s_menus; }
void Nothing() {}
void NoCursor(int) {}
bool NotClosing() { return false; }

// Builds on the panel fixture, so the stock data, the palette and the shared GDI objects exist
// before the value window is made and until after it is gone.
class ValueWindowTest : public ValuePanelTest {
protected:
    void SetUp() override
    {
        ValuePanelTest::SetUp();
        WNDCLASSW parentClass = {};
        parentClass.lpfnWndProc = DefWindowProcW;
        parentClass.hInstance = GetModuleHandleW(nullptr);
        parentClass.lpszClassName = L"VALUEWINDOWTESTPARENT";
        // The class stays registered for the life of the process, so from the second test on this
        // call fails. That does no harm: the result is not used and CreateWindowExW finds the
        // class registered before.
        RegisterClassW(&parentClass);
        // A pop-up: no caption and no smallest size, so that it can be made
        // smaller than the value window.
        s_parent = CreateWindowExW(0, L"VALUEWINDOWTESTPARENT", L"", WS_POPUP, 0, 0, 800, 600, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(s_parent);
        // IsWindowVisible also looks at the parents, so with a hidden parent the value window
        // would count as hidden whatever its own state. The parent is shown without taking the
        // focus.
        ShowWindow(s_parent, SW_SHOWNOACTIVATE);
        s_sources = sources_;
        // The pointer is put over pane 1, the RSI pane, from which the window takes its caption.
        s_sources.hoverSlot = 0;
        s_sources.hoverPane = 1;
        s_sources.hoverBar = 50;
        s_menus = 0;
        SetValueWindowHooks({TestParent, TestSources, CountMenus, Nothing, NoCursor, NotClosing, Nothing});
        ASSERT_TRUE(RegisterValueWindowClass(GetModuleHandleW(nullptr), L"VMNUMCHILDWINDCLASSNAME"));
        g_settings.valueWindowShown = 0;
        g_settings.detailListShown = 0;
        // Left position 32767 marks a window never placed. The next element is the top position,
        // and the last two are the flags for docking to the right and to the bottom.
        g_settings.valueWindowPlacement[0] = 32767;
        g_settings.valueWindowPlacement[1] = 0;
        g_settings.valueWindowPlacement[2] = g_settings.valueWindowPlacement[3] = 0;
        CreateValueWindow();
    }
    void TearDown() override
    {
        // Destroying the parent destroys its child windows too, so the value window needs no call
        // of its own. It must happen before the base TearDown, which deletes the shared GDI
        // objects and restores the settings: closing the window changes valueWindowShown.
        DestroyWindow(s_parent);
        s_parent = nullptr;
        ValuePanelTest::TearDown();
    }
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    static SIZE Client()
    {
        RECT rect;
        GetClientRect(s_parent, &rect);
        return SIZE{rect.right, rect.bottom};
    }
    static RECT InParent(HWND window)
    {
        RECT rect;
        GetWindowRect(window, &rect);
        // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into
        // the parent's client area, the system in which places are stored and compared.
        MapWindowPoints(nullptr, s_parent, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
};

TEST_F(ValueWindowTest, ShownCaptionedAtLeastMinimumAndDockedAtTheRightWhenNeverPlaced)
{
    HWND window = ValueWindowHandle();
    ASSERT_TRUE(window);
    EXPECT_FALSE(IsWindowVisible(window)) << "the option was off";
    ToggleValueWindow();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(g_settings.valueWindowShown, 1);
    EXPECT_GT(s_menus, 0);
    EXPECT_EQ(GetDlgCtrlID(window), 400);
    wchar_t caption[32] = {};
    GetWindowTextW(window, caption, 32);
    EXPECT_STREQ(caption, L"RSI");
    const RECT rect = InParent(window);
    EXPECT_GE(rect.right - rect.left, kValueWindowMinWidth);
    EXPECT_GE(rect.bottom - rect.top, kValueWindowMinHeight);
    EXPECT_EQ(rect.right, Client().cx) << "a window never placed goes to the right edge";
    // The stored top is 0, but 1 is the smallest the placing allows.
    EXPECT_EQ(rect.top, 1);
    ToggleValueWindow();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(g_settings.valueWindowShown, 0);
}

TEST_F(ValueWindowTest, TheTwoSwitchesAreExclusive)
{
    ToggleValuePanel();
    EXPECT_EQ(g_settings.detailListShown, 1);
    ToggleValueWindow();
    EXPECT_EQ(g_settings.detailListShown, 0) << "the window switches the panel off";
    EXPECT_EQ(g_settings.valueWindowShown, 1);
    ToggleValuePanel();
    EXPECT_EQ(g_settings.detailListShown, 1);
    EXPECT_EQ(g_settings.valueWindowShown, 0) << "the panel hides the window";
    EXPECT_FALSE(IsWindowVisible(ValueWindowHandle()));
}

TEST_F(ValueWindowTest, DockedWindowFollowsTheParentsResizeAndALargeWindowSitsTopLeft)
{
    ToggleValueWindow();
    HWND window = ValueWindowHandle();
    g_settings.valueWindowPlacement[2] = 1;   // docked right
    g_settings.valueWindowPlacement[3] = 1;   // and bottom
    // From a width of 800 the parent is first narrowed, then widened, so the window has to follow
    // its edge in both directions.
    for (int width : {700, 900}) {
        SetWindowPos(s_parent, nullptr, 0, 0, width, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The parent runs on DefWindowProcW, which does not move its children, so the test asks
        // for the new place itself after each resize.
        PlaceValueWindow(false);
        const RECT rect = InParent(window);
        EXPECT_EQ(rect.right, Client().cx) << width;
        EXPECT_EQ(rect.bottom, Client().cy) << width;
    }
    // A parent smaller than the window: its caption stays in view.
    SetWindowPos(s_parent, nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceValueWindow(false);
    const RECT rect = InParent(window);
    // Still docked right and bottom, the window would get a negative left and top here; the limits
    // at the left and top edge win over docking.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 1);
}

TEST_F(ValueWindowTest, ClosedWindowIsMadeAgainByTheSwitch)
{
    ToggleValueWindow();
    // Destroying the window stands for the user's close box: the handle must become null, or the
    // next switch would try to show a window that no longer exists.
    DestroyWindow(ValueWindowHandle());
    EXPECT_EQ(ValueWindowHandle(), nullptr);
    EXPECT_EQ(g_settings.valueWindowShown, 0) << "the close box clears the option";
    ToggleValueWindow();
    ASSERT_TRUE(ValueWindowHandle());
    EXPECT_TRUE(IsWindowVisible(ValueWindowHandle()));
}

}  // namespace

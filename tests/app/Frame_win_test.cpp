// The frame window made in this process: its children with their ids, its
// menus and toolbar; a creation in which any one part fails is reported,
// leaves no window behind and frees what was made; and new font sizes
// rebuild the search box and the list heights and reach the time-back bar.
#include "RecordedFrame_win.h"
#include "app/ChartSlots.h"
#include "app/FrameFonts_win.h"
#include "app/FrameWindowTexts.h"
#include "app/Frame_win.h"
#include "app/Startup_win.h"
#include "app/TimeBackBar_win.h"
#include "chart/SharedGdi_win.h"
#include "observers/UiEventLog.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <string>

namespace {

class FrameWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepareRecordedFrame());
    }
    void TearDown() override
    {
        g_frameCreationFaultAt = 0;
        DiscardFrameWindow();
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
    }
    static std::wstring MenuText(HMENU menu, UINT item, UINT flags)
    {
        wchar_t text[128] = {};
        GetMenuStringW(menu, item, text, 128, flags);
        return text;
    }
};

TEST_F(FrameWinTest, MakesEveryChildWithItsIdAndTheMenus)
{
    ASSERT_TRUE(CreateFrameWindow());
    HWND frame = static_cast<HWND>(GetMainWindowRef());
    ASSERT_EQ(frame, g_frameWindows.frame);
    const struct {
        int id;
        const wchar_t* className;
    } children[] = {{100, L"ScrollBar"}, {104, L"ScrollBar"}, {108, L"ScrollBar"}, {500, L"ComboBox"},
                    {504, L"ComboBox"},  {508, L"ComboBox"},  {600, L"ListBox"},   {604, L"ListBox"},
                    {608, L"ListBox"},   {700, L"Edit"},      {800, TOOLBARCLASSNAMEW}, {810, STATUSCLASSNAMEW}};
    for (const auto& child : children) {
        HWND window = GetDlgItem(frame, child.id);
        ASSERT_NE(window, nullptr) << child.id;
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        EXPECT_EQ(_wcsicmp(className, child.className), 0) << child.id;
    }
    EXPECT_FALSE(IsWindowVisible(g_frameWindows.searchBox)) << "the search box waits for typing";
    HWND toolbar = GetDlgItem(frame, 800);
    EXPECT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 32);
    EXPECT_NE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, 32866, 0), 0) << "pattern 1 is pressed";

    HMENU menu = GetMenu(frame);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 9);
    EXPECT_EQ(MenuText(menu, 32866, MF_BYCOMMAND), WideFromCp932("\x83\x70\x83\x5e\x81\x5b\x83\x93" "1\tF1"));
    EXPECT_EQ(MenuText(menu, 32877, MF_BYCOMMAND), WideFromCp932("\x83\x70\x83\x5e\x81\x5b\x83\x93" "12\tF12"));
    // The twenty items of the template, then the option items of the
    // selected candle pane (14 items, a separator before and 4 among them).
    for (HMENU indicators : {g_frameWindows.indicatorMenu, g_frameWindows.chartIndicatorMenu}) {
        EXPECT_EQ(GetMenuItemID(indicators, 19), 32813u);
        EXPECT_EQ(GetMenuItemCount(indicators), 20 + 1 + 18);
    }
    EXPECT_EQ(GetMenuItemID(g_frameWindows.chartPopup, 2), 33182u) << "the past-price item inserted";
    EXPECT_NE(GetMenuState(g_frameWindows.chartPopup, 33182, MF_BYCOMMAND) & MF_GRAYED, 0u);
    HMENU system = GetSystemMenu(frame, FALSE);
    EXPECT_EQ(MenuText(system, 33025, MF_BYCOMMAND), WideFromCp932(kTextSystemSize1));
    EXPECT_EQ(MenuText(system, 33027, MF_BYCOMMAND), WideFromCp932(kTextSystemSize3));
    wchar_t title[64] = {};
    GetWindowTextW(frame, title, 64);
    EXPECT_STREQ(title, L"Velmora22\u3000\uFF0D\u3000\u30D1\u30BF\u30FC\u30F31");
    EXPECT_TRUE(HasChartContextBuffers(SlotView(2)));
    EXPECT_EQ(g_frame.selectedSlot, 0);
    EXPECT_EQ(g_frame.selectedPane, 0);
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(FrameWinTest, APartThatCannotBeMadeIsReportedAndNothingIsLeft)
{
    // Drawing objects, chart buffers, pop-up menus, the list bitmap, the
    // status bar, 3 scroll bars, 3 combos and 3 lists, the toolbar and the
    // search box.
    constexpr int kParts = 16;
    for (int part = 1; part <= kParts; ++part) {
        SCOPED_TRACE(part);
        ResetUiEventLog();
        g_frameCreationFaultAt = part;
        EXPECT_FALSE(CreateFrameWindow());
        EXPECT_EQ(g_uiEventLog.messages, 1);
        const std::string message = g_uiEventLog.lastMessage;
        EXPECT_NE(message.find("\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1"), std::string::npos)
            << "could not be made";
        EXPECT_EQ(FindWindowW(L"VELMORA", nullptr), nullptr);
        EXPECT_EQ(GetMainWindowRef(), nullptr);
        EXPECT_FALSE(HasChartContextBuffers(SlotView(0)));
        MSG quit;
        EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "no quit left behind";
    }
    g_frameCreationFaultAt = kParts + 1;
    EXPECT_TRUE(CreateFrameWindow()) << "every part counted";
}

TEST_F(FrameWinTest, NewFontSizesRebuildTheSearchBoxAndTheListHeights)
{
    ASSERT_TRUE(CreateFrameWindow());
    HWND box = g_frameWindows.searchBox;
    ApplyFontSizes(-1, -1, -1, 0);
    EXPECT_EQ(g_frameWindows.searchBox, box) << "nothing changes, nothing is done";
    ApplyFontSizes(16, -1, -1, 0);
    EXPECT_EQ(g_settings.programFontSize, 16);
    EXPECT_NE(g_frameWindows.searchBox, nullptr);
    EXPECT_EQ(SendMessageW(g_frameWindows.searchBox, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(g_sharedGdi.largeUiFont));
    RECT rect;
    GetWindowRect(g_frameWindows.searchBox, &rect);
    EXPECT_EQ(rect.right - rect.left, 16 * 100 / 6 / 2) << "the search box's side follows the size";
    EXPECT_EQ(SendMessageW(g_frameWindows.stockLists[1], LB_GETITEMHEIGHT, 0, 0), g_sharedGdi.uiMetrics.tmHeight);
    // The time-back bar's children hold the new font, not the deleted one.
    HWND bar = TimeBackBarWindow();
    ASSERT_NE(bar, nullptr);
    for (int child : {100, 300})   // the label and the button (a scroll bar keeps no font)
        EXPECT_EQ(SendMessageW(GetDlgItem(bar, child), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(g_sharedGdi.uiFont))
            << child;
    RECT label;
    GetWindowRect(GetDlgItem(bar, 100), &label);
    EXPECT_EQ(label.bottom - label.top, g_sharedGdi.uiMetrics.tmHeight) << "the label is one font height high";
    box = g_frameWindows.searchBox;
    ApplyFontSizes(-1, -1, -1, 1);
    EXPECT_NE(g_frameWindows.searchBox, box) << "forced: rebuilt all the same";
}

}  // namespace

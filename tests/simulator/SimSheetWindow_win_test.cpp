// The result-sheet window made in this process: a saved sheet opened with
// its title and tabs, the already-open question (No leaves one window, Yes
// a copy without a path), the failed read's message over an empty sheet,
// deletion, the function-key tabs, the summary and the asset graph shown,
// hidden and kept inside the sheet, the close question whose failed save keeps the window, and the
// extension rule of dropped files.
#include "observers/UiEventLog.h"
#include "simulator/SimSheetWindow_win.h"
#include "simulator/EngineFixture.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetFileTexts.h"
#include "simulator/SimulatorWindows.h"
#include "simulator/SummaryLinesTexts.h"
#include "simulator/TradeGrid.h"

#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"

#include "../../resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for tests that drive real sheet windows in this process. Questions are answered from
// g_uiEventLog.nextAnswer, so a test sets the answer before the call that asks and reads the
// message counts and last text afterwards. The helpers look at the live view and sheet, not at
// copies, so a test can alter a field and then run a command on it.
class SimSheetWindowTest : public DailyPriceTest {
protected:
    // The base fixture goes first, and the shared GDI objects and window classes must exist before
    // a test opens a sheet. The log is reset last, so the message counts start from zero. A failed
    // ASSERT here makes googletest skip the test body but still run TearDown.
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        ASSERT_TRUE(CreateSharedGdiObjects());
        RegisterSimulatorClasses();
        FillStockTable({"1301", "2001", "3001", "5001", "7203"});
        g_uiRecordOnly = true;
        ResetUiEventLog();
    }
    // Runs in the reverse order of SetUp: windows first, then the GDI objects they may draw with,
    // then the base fixture. DestroyWindow sends no WM_CLOSE, so a sheet left modified by a test
    // does not go through the close question. The handles are copied to an array first, so
    // destroying windows cannot disturb the listing.
    void TearDown() override
    {
        HWND windows[64];
        const int count = ListSimSheetWindows(windows, 64);
        for (int i = 0; i < count; ++i) DestroyWindow(windows[i]);
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
        DeleteSharedGdiObjects();
        DailyPriceTest::TearDown();
    }
    // A file of count trades of 7203 and 1301 by turns.
    std::string WriteSheet(const char* name, int count)
    {
        SheetBuffer sheet = NewSheet();
        InitSimSheet(sheet.get(), 1000000);
        sheet->itemsPerTimeframe = kItemsPerTimeframe;
        for (int i = 0; i < count; ++i) {
            TradeRecord& trade = sheet->trades[i];
            // Both codes are in the table filled by SetUp. Even indexes get 7203 and odd ones
            // 1301, so the first trade is 7203.
            trade.code = Code(i % 2 ? "1301" : "7203");
            trade.entryDate = PackDate(2024, 1, 5);
            trade.exitDate = PackDate(2024, 2, 9);
            trade.entryPrice = 1000 + i;
            trade.exitPrice = 1100;
            trade.shares = 100;
            // Equals (exitPrice - entryPrice) * shares: trade 0 gains (1100 - 1000) * 100 = 10000
            // and trade 1 gains 9900. The result is above zero for i below 100, so the small
            // sheets used here hold winning trades only.
            trade.profit = (1100 - 1000 - i) * 100;
            trade.exitReason = kExitCloseAfterDays;   // a recorded trade always has its exit
        }
        sheet->tradeCount = count;
        const std::string path = FullPath(name);
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // cannot stand in a function that returns a string.
        EXPECT_EQ(WriteSimSheetFile(path.c_str(), *sheet), 0);
        return path;
    }
    // The window text is read as UTF-16 and turned into code page 932 bytes, so that it can be
    // compared directly with the narrow text constants. A title of 600 characters or more would be
    // cut.
    static std::string Title(HWND window)
    {
        wchar_t wide[600];
        GetWindowTextW(window, wide, 600);
        return Cp932FromWide(wide);
    }
    // The window must still be an open sheet, since the view is used without a null check; the
    // tests assert the handle first. The pointer must not be kept past the closing of the window.
    static SimSheet* Sheet(HWND window) { return FindSimSheetView(window)->sheet; }
    static int Windows()
    {
        HWND windows[64];
        return ListSimSheetWindows(windows, 64);
    }
};

TEST_F(SimSheetWindowTest, SavedSheetOpensWithItsTitleTabsAndTrades)
{
    const std::string path = WriteSheet("three.tsx", 3);
    HWND window = OpenSimSheet(path.c_str(), false);
    ASSERT_NE(window, nullptr);
    char expected[600];
    snprintf(expected, sizeof expected, kTextSheetTitleWithFile, "three.tsx");
    EXPECT_EQ(Title(window), expected);
    SimSheetView* view = FindSimSheetView(window);
    // Eleven tabs give the indexes 0 to 10: 0 is the list of all trades, and the simulators start
    // at 1.
    EXPECT_EQ(SendMessageW(view->tabControl, TCM_GETITEMCOUNT, 0, 0), 11);
    EXPECT_EQ(Sheet(window)->tradeCount, 3);
    EXPECT_EQ(Sheet(window)->hasPath, 1);
    EXPECT_STREQ(Sheet(window)->path, path.c_str());
    // Sending the message directly asks the window for its smallest size without having to resize
    // it.
    MINMAXINFO info = {};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 400);
    EXPECT_EQ(info.ptMinTrackSize.y, 400);
    EXPECT_NE(GetMenuState(GetMenu(window), ID_SIM_DELETE, MF_BYCOMMAND) & MF_GRAYED, 0u) << "nothing selected";
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(SimSheetWindowTest, AlreadyOpenPathAsksAndNoLeavesOneWindow)
{
    const std::string path = WriteSheet("same.tsx", 2);
    HWND first = OpenSimSheet(path.c_str(), false);
    ASSERT_NE(first, nullptr);
    // The answer has to be in place before the call, because the recorded question returns at
    // once. With No the caller gets a null window, and the first sheet stays the only one.
    g_uiEventLog.nextAnswer = kAnswerNo;
    EXPECT_EQ(OpenSimSheet(path.c_str(), false), nullptr);
    EXPECT_EQ(Windows(), 1);
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("same.tsx"), std::string::npos);
    g_uiEventLog.nextAnswer = kAnswerYes;
    // Yes reads the file again into a second window. The copy has the same two trades but hasPath
    // is 0, so it is not tied to the file the first window holds.
    HWND copy = OpenSimSheet(path.c_str(), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Windows(), 2);
    EXPECT_EQ(Sheet(copy)->tradeCount, 2);
    EXPECT_EQ(Sheet(copy)->hasPath, 0) << "a copy belongs to no file";
    char expected[600];
    snprintf(expected, sizeof expected, kTextSheetTitleCopy, "same.tsx");
    EXPECT_EQ(Title(copy), expected);
}

TEST_F(SimSheetWindowTest, UnreadableFileLeavesAnEmptySheetAndSaysWhy)
{
    const std::string path = FullPath("bad.tsx");
    // 200 bytes that are zero after the first four. The read is refused with the too-old text, yet
    // a window is still returned, so callers cannot take a non-null handle as proof that the file
    // was read.
    std::vector<uint8_t> bytes(200, 0);
    memcpy(bytes.data(), "msTc", 4);
    WriteBytes("bad.tsx", bytes);
    HWND window = OpenSimSheet(path.c_str(), false);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextSimSheetTooOld);
    EXPECT_EQ(Sheet(window)->tradeCount, 0);
    EXPECT_EQ(Sheet(window)->hasPath, 0);
    EXPECT_EQ(Title(window), kTextSheetTitle) << "the empty sheet names no file";
    EXPECT_EQ(ReadBytes("bad.tsx"), bytes) << "opening never changes the file";
}

TEST_F(SimSheetWindowTest, DeleteRemovesAdjacentSelectedTradesAndMarksTheSimulatorsStale)
{
    HWND window = OpenSimSheet(WriteSheet("five.tsx", 5).c_str(), false);
    ASSERT_NE(window, nullptr);
    // The command returns true because it was handled, even though there was nothing to delete;
    // modified is what tells whether the sheet changed.
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_DELETE));
    EXPECT_EQ(Sheet(window)->modified, 0) << "no selection changes nothing";
    // Neighbours are chosen on purpose: when trade 1 is removed and the rest move up, trade 2
    // lands in its place, and a loop that simply stepped on would miss it. Of five trades, 0, 3
    // and 4 remain.
    Sheet(window)->trades[1].selected = 1;
    Sheet(window)->trades[2].selected = 1;
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_DELETE));
    EXPECT_EQ(Sheet(window)->tradeCount, 3);
    EXPECT_EQ(Sheet(window)->modified, 1);
    EXPECT_TRUE(FindSimSheetView(window)->realSimStale);
    // The three trades left gain 10000, 9700 and 9600, so wins and losses together must come to 3.
    // Statistics kept from before the deletion would give another count.
    const BacktestStatistics& st = Sheet(window)->statistics;
    EXPECT_EQ(st.winCount + st.lossCount, 3) << "the statistics follow the trades left";
}

TEST_F(SimSheetWindowTest, FunctionKeyCommandsSelectTheTabs)
{
    // A null path opens a new sheet that belongs to no file.
    HWND window = OpenSimSheet(nullptr, false);
    ASSERT_NE(window, nullptr);
    SimSheetView* view = FindSimSheetView(window);
    // The order leaves the trade list, returns to it and leaves it again, so both hiding and
    // showing the grid are checked. The command id is the first tab's id plus the tab index, and
    // the stored shownView and the tab control must agree after each step.
    for (int tab : {3, 10, 0, 1}) {
        EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_TAB_FIRST + tab));
        EXPECT_EQ(Sheet(window)->shownView, tab);
        EXPECT_EQ(SendMessageW(view->tabControl, TCM_GETCURSEL, 0, 0), tab);
        EXPECT_EQ(IsWindowVisible(view->tradeGrid) != 0, tab == 0);
    }
    const int before = g_uiEventLog.messages;
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_NEW));
    EXPECT_EQ(g_uiEventLog.messages, before) << "Ctrl+N does nothing";
    // An id the sheet does not handle returns false, which sets it apart from ID_SIM_NEW, which is
    // accepted and does nothing.
    EXPECT_FALSE(HandleSimSheetCommand(window, 33035));
}

TEST_F(SimSheetWindowTest, SummaryAndGraphCommandsShowAndHideTheirWindows)
{
    HWND window = OpenSimSheet(WriteSheet("floating.tsx", 4).c_str(), false);
    ASSERT_NE(window, nullptr);
    SimSheetView* view = FindSimSheetView(window);
    ASSERT_NE(view->summaryWindow, nullptr) << "the summary is made with the sheet";
    ASSERT_NE(view->graphWindow, nullptr);
    EXPECT_FALSE(IsWindowVisible(view->summaryWindow));
    // The lines are filled while the window is still hidden. All trades give 32 lines and a
    // simulator 49, so the count also shows which kind of summary is loaded.
    EXPECT_EQ(view->summary.count, 32) << "the all-trades summary is filled at once";

    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_SUMMARY));
    EXPECT_EQ(Sheet(window)->summaryShown, 1);
    EXPECT_TRUE(IsWindowVisible(view->summaryWindow));
    wchar_t caption[64] = {};
    GetWindowTextW(view->summaryWindow, caption, 64);
    EXPECT_EQ(Cp932FromWide(caption), kTextSummaryAllTrades);
    EXPECT_EQ(GetMenuState(GetMenu(window), ID_SIM_SUMMARY, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // The same command shows and hides: a second call puts summaryShown back to 0. The third call
    // below leaves the summary open, so that the tab change can be seen altering its caption.
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_SUMMARY));
    EXPECT_EQ(Sheet(window)->summaryShown, 0);
    EXPECT_FALSE(IsWindowVisible(view->summaryWindow));
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_SUMMARY));

    // A simulator: its summary, and the graph shown with it.
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_TAB_FIRST + 1));
    GetWindowTextW(view->summaryWindow, caption, 64);
    char expected[64];
    // The number in the caption is the tab index, so tab 1 is simulator 1.
    snprintf(expected, sizeof expected, kTextSummaryRealSim, 1);
    EXPECT_EQ(Cp932FromWide(caption), expected);
    EXPECT_EQ(view->summary.count, 49);
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_GRAPH));
    EXPECT_EQ(Sheet(window)->graphShown, 1);
    EXPECT_TRUE(IsWindowVisible(view->graphWindow));
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_TAB_FIRST));
    EXPECT_FALSE(IsWindowVisible(view->graphWindow)) << "all trades hide the graph";
    // graphShown holds the user's choice, not the present visibility. It stays 1 while tab 0 hides
    // the graph, and that is how the next simulator tab knows to show it again.
    EXPECT_EQ(Sheet(window)->graphShown, 1);
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_TAB_FIRST + 2));
    EXPECT_TRUE(IsWindowVisible(view->graphWindow)) << "the next simulator shows it again";

    // Its close box hides it and forgets the window; the command makes a new one.
    SendMessageW(view->graphWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(view->graphWindow, nullptr);
    EXPECT_EQ(Sheet(window)->graphShown, 0);
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_GRAPH));
    // The handle is read from the view again, because closing the graph destroyed the earlier
    // window.
    ASSERT_NE(view->graphWindow, nullptr);
    EXPECT_TRUE(IsWindowVisible(view->graphWindow));
}

// The view's two coloured controls are the graph's boxes: their colour
// messages reach the sheet, which draws the cash box blue and the valuation
// box red, or black while the view's selector is set, both on white.
TEST_F(SimSheetWindowTest, TheSheetColoursTheGraphsTwoBoxes)
{
    HWND window = OpenSimSheet(WriteSheet("colours.tsx", 2).c_str(), false);
    ASSERT_NE(window, nullptr);
    SimSheetView* view = FindSimSheetView(window);
    ASSERT_TRUE(view->graphWindow && view->cashBox && view->valuationBox);
    // A memory DC is enough, since only its text and background colours are read back and nothing
    // is drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    const auto colourOf = [&](HWND control, COLORREF* text) {
        // Odd colours are set first, so a handler that leaves the DC alone cannot pass by finding
        // the right colours already there.
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkColor(dc, RGB(4, 5, 6));
        // Windows sends this message to a control's parent, so it goes to the graph window, which
        // has to pass it on to the sheet. The brush returned fills the box, while the DC colours
        // apply to its text.
        const LRESULT brush = SendMessageW(view->graphWindow, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(control));
        *text = GetTextColor(dc);
        return brush == reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)) && GetBkColor(dc) == RGB(255, 255, 255);
    };
    // The selector is tried with both boxes: set to 1 it turns the valuation box from red to
    // black, but the cash box must remain blue.
    const struct {
        HWND control;
        int32_t black;
        COLORREF text;
    } rows[] = {{view->cashBox, 0, RGB(0, 0, 255)},
                {view->valuationBox, 0, RGB(255, 0, 0)},
                {view->cashBox, 1, RGB(0, 0, 255)},
                {view->valuationBox, 1, RGB(0, 0, 0)}};
    for (const auto& row : rows) {
        view->valuationBoxBlack = row.black;
        COLORREF text = 0;
        EXPECT_TRUE(colourOf(row.control, &text)) << row.black;
        EXPECT_EQ(text, row.text) << row.black;
    }
    COLORREF text = 0;
    EXPECT_FALSE(colourOf(view->tabControl, &text)) << "another control keeps the default colours";
    DeleteDC(dc);
}

TEST_F(SimSheetWindowTest, FloatingWindowsStayInsideAndKeepToTheirEdge)
{
    HWND window = OpenSimSheet(WriteSheet("edges.tsx", 2).c_str(), false);
    ASSERT_NE(window, nullptr);
    SetWindowPos(window, nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOMOVE);
    SimSheetView* view = FindSimSheetView(window);
    SimSheet* sheet = Sheet(window);
    // Saved beyond the sheet: shown inside it.
    sheet->summaryRect[0] = 5000;
    // A top of -40 is brought back to 1, not 0. The left of 5000 becomes the client width less the
    // summary's width: with a width of 300, a client area 880 wide would give 580.
    sheet->summaryRect[1] = -40;
    ASSERT_TRUE(HandleSimSheetCommand(window, ID_SIM_SUMMARY));
    RECT client;
    // The 900 by 700 set above is the outer size with frame and menu, so the limits are taken from
    // the client area.
    GetClientRect(window, &client);
    EXPECT_EQ(sheet->summaryRect[0], client.right - sheet->summaryRect[2]);
    EXPECT_EQ(sheet->summaryRect[1], 1);
    EXPECT_EQ(sheet->summaryDock[0], 1) << "it stands on the right edge";
    // Glued to the right edge, it follows the sheet's resizing.
    SetWindowPos(window, nullptr, 0, 0, 1100, 700, SWP_NOZORDER | SWP_NOMOVE);
    GetClientRect(window, &client);
    RECT placed;
    GetWindowRect(view->summaryWindow, &placed);
    // GetWindowRect gives screen coordinates. The RECT is converted as two points, to be
    // comparable with the sheet's client area and with summaryRect.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.right, client.right);
    EXPECT_EQ(sheet->summaryRect[0], client.right - sheet->summaryRect[2]);
    // Moved off the edge, it stays where it was put.
    MoveWindow(view->summaryWindow, 20, 30, sheet->summaryRect[2], sheet->summaryRect[3], TRUE);
    // Moving the window by any means must update the stored rectangle and the dock flag, since the
    // next resize decides from them whether to follow the edge.
    EXPECT_EQ(sheet->summaryDock[0], 0);
    SetWindowPos(window, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(sheet->summaryRect[0], 20);
    EXPECT_EQ(sheet->summaryRect[1], 30);
    // A minimised sheet shrinks nothing.
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(sheet->summaryRect[2], 300);
    EXPECT_EQ(sheet->summaryRect[3], 400);
}

TEST_F(SimSheetWindowTest, CloseQuestionKeepsTheWindowWhenTheSaveFails)
{
    HWND window = OpenSimSheet(WriteSheet("keep.tsx", 2).c_str(), false);
    ASSERT_NE(window, nullptr);
    // Set by hand, because a sheet without changes closes with no question.
    Sheet(window)->modified = 1;
    // The sheet's folder is gone: the save cannot be written.
    snprintf(Sheet(window)->path, sizeof Sheet(window)->path, "%s", FullPath("gone/keep.tsx").c_str());
    g_uiEventLog.nextAnswer = kAnswerYes;
    // The result 0 means the window stayed open. Yes leads to a save, and when that fails the
    // close is dropped and modified stays 1, so the changes are not lost.
    EXPECT_EQ(CloseSimSheet(window), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1) << "the failed save is told";
    EXPECT_EQ(Sheet(window)->modified, 1);
    g_uiEventLog.nextAnswer = kAnswerCancel;
    EXPECT_EQ(CloseSimSheet(window), 0);
    // No closes without saving and returns 1. From here on Sheet(window) must not be called.
    g_uiEventLog.nextAnswer = kAnswerNo;
    EXPECT_EQ(CloseSimSheet(window), 1);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(SimSheetWindowTest, SaveWritesTheSheetAndClearsModified)
{
    HWND window = OpenSimSheet(WriteSheet("save.tsx", 4).c_str(), false);
    ASSERT_NE(window, nullptr);
    Sheet(window)->trades[0].selected = 1;
    ASSERT_TRUE(HandleSimSheetCommand(window, ID_SIM_DELETE));
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_SAVE));
    EXPECT_EQ(Sheet(window)->modified, 0);
    // Four trades less the deleted one leave three, and the file must shrink to the exact size for
    // three, with no remains of the longer file.
    EXPECT_EQ(ReadBytes("save.tsx").size(), static_cast<size_t>(SimSheetFileBytes(3)));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    EXPECT_EQ(CloseSimSheet(window), 1) << "an unchanged sheet asks nothing";
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(SimSheetWindowTest, FailedSaveFromTheMenuIsToldAndKeepsTheSheetChanged)
{
    HWND window = OpenSimSheet(WriteSheet("menu.tsx", 2).c_str(), false);
    ASSERT_NE(window, nullptr);
    Sheet(window)->modified = 1;
    snprintf(Sheet(window)->path, sizeof Sheet(window)->path, "%s", FullPath("gone/menu.tsx").c_str());
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_SAVE));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(Sheet(window)->modified, 1);
    // The path survives the failure, so a later save still aims at the same file.
    EXPECT_EQ(Sheet(window)->hasPath, 1);
}

// A stored placement off every screen is not taken: the window opens where
// the system puts a new one.
TEST_F(SimSheetWindowTest, PlacementOffEveryScreenGivesTheDefault)
{
    const std::string path = WriteSheet("far.tsx", 1);
    std::vector<uint8_t> bytes = ReadBytes("far.tsx");
    SimPlacement offScreen = {sizeof(SimPlacement), 0, SW_SHOWNORMAL, 0, 0, 0, 0, 50000, 50000, 50600, 50500};
    // The placement is patched at its offset within SimSheet, which relies on the file holding the
    // structure's layout from its first byte.
    memcpy(bytes.data() + offsetof(SimSheet, placement), &offScreen, sizeof offScreen);
    WriteBytes("far.tsx", bytes);
    HWND window = OpenSimSheet(path.c_str(), false);
    ASSERT_NE(window, nullptr);
    RECT rect;
    GetWindowRect(window, &rect);
    // The system chooses the default place, so only a loose bound can be tested: anything well
    // short of the stored 50000 shows that the placement was refused.
    EXPECT_LT(rect.left, 40000);
    EXPECT_LT(rect.top, 40000);
    SimPlacement onScreen = {sizeof(SimPlacement), 0, SW_SHOWNORMAL, 0, 0, 0, 0, 60, 70, 660, 570};
    memcpy(bytes.data() + offsetof(SimSheet, placement), &onScreen, sizeof onScreen);
    // A second file name is needed, because far.tsx is still open and opening it again would ask
    // the already-open question.
    WriteBytes("near.tsx", bytes);
    HWND placed = OpenSimSheet(FullPath("near.tsx").c_str(), false);
    ASSERT_NE(placed, nullptr);
    GetWindowRect(placed, &rect);
    // A visible placement is taken exactly: left 60 and right 660 keep the stored width of 600.
    EXPECT_EQ(rect.left, 60);
    EXPECT_EQ(rect.right, 660);
}

TEST_F(SimSheetWindowTest, SelectAllAndTheDefaultWidthCommands)
{
    HWND window = OpenSimSheet(WriteSheet("widths.tsx", 4).c_str(), false);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_SELECT_ALL));
    EXPECT_EQ(CountSelectedTrades(*Sheet(window)), 4);
    EXPECT_EQ(GetMenuState(GetMenu(window), ID_SIM_COPY, MF_BYCOMMAND) & MF_GRAYED, 0u);
    Sheet(window)->tradeColumnWidths[5] = 200;
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_SAVE_WIDTHS));
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextCellWidthsSaved);
    EXPECT_EQ(ReadBytes(kSimCellWidthsFile).size(), 260u);
    // The sheet's width is made to differ from the saved 200, so a reset that does nothing can be
    // told from one that reads the saved widths.
    Sheet(window)->tradeColumnWidths[5] = 50;
    g_uiEventLog.nextAnswer = kAnswerNo;
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_RESET_WIDTHS));
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextCellWidthsAskReset);
    EXPECT_EQ(Sheet(window)->tradeColumnWidths[5], 50) << "No keeps the sheet's widths";
    g_uiEventLog.nextAnswer = kAnswerYes;
    EXPECT_TRUE(HandleSimSheetCommand(window, ID_SIM_RESET_WIDTHS));
    // The reset brings back the widths stored by the save command, and the scroll width has to be
    // summed again from them.
    EXPECT_EQ(Sheet(window)->tradeColumnWidths[5], 200);
    EXPECT_EQ(Sheet(window)->tradeScrollWidth, SumTradeScrollWidth(*Sheet(window)));
}

TEST_F(SimSheetWindowTest, OnlyALowerCaseTsxNameOpensFromADrop)
{
    // On Windows both names normally mean the same file, so the refusal must come from the letters
    // of the path given and not from what is on the disk.
    const std::string upper = WriteSheet("x.TSX", 1);
    EXPECT_EQ(TryOpenSimSheetFile(upper.c_str()), 0);
    EXPECT_EQ(Windows(), 0);
    const std::string lower = WriteSheet("x.tsx", 1);
    EXPECT_EQ(TryOpenSimSheetFile(lower.c_str()), 1);
    EXPECT_EQ(Windows(), 1);
}

}  // namespace

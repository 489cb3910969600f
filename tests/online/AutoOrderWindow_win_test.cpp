// The status window of the automatic orders (template 1525): shown only
// while orders are switched on, its list from the last armed line to the
// first, its log without the file's first line, its layout on resizing,
// its saved rectangle, and the hidden TEST button that asks before it
// places an order (No, the default, places nothing).
#include "RssTestPeer.h"

#include "analysis/TrendLineTable.h"
#include "chart/TrendLines.h"
#include "demodata/DemoMarket.h"
#include "observers/UiEventLog.h"
#include "online/AutoOrderWindow.h"
#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "online/RssReceive.h"
#include "online/RssRequests.h"
#include "online/RssTestTexts.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"
#include "../../resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Gives each test a fresh data folder with eight demo stocks, empty trend line tables, orders
// switched on and an in-memory peer in place of the real link. The window, the settings and the
// link are globals that outlive a test, so SetUp puts them in a known state and TearDown undoes
// the parts that hold resources.
class AutoOrderWindowTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 8, .years = 1}, &summary_));
        ASSERT_TRUE(LoadStockTable());
        InitDefaultScreenSettings(&g_settings);
        ASSERT_TRUE(AllocTrendLineTables());
        g_rssLink = RssLinkState{};
        g_rssLink.notConnected = true;
        g_rssLinkHooks = RssLinkHooks{};
        SetRssTransport(peer_.Transport());
        CloseAutoOrderWindow();   // one a test before left open
        g_privateSettings.autoOrderSwitch = 1;
        // Message boxes must be answered from the log; a real one would hold the test until
        // someone clicked.
        g_uiRecordOnly = true;
        ResetUiEventLog();
    }
    void TearDown() override
    {
        // The window lists trend lines, so it goes before their tables are freed, and the mailslot
        // is closed while the peer's transport is still set.
        CloseAutoOrderWindow();
        if (IsRssLinkOpen()) CloseRssMailslot();
        g_privateSettings.autoOrderSwitch = 0;
        SetRssTransport(RssTransport{});
        FreeTrendLineTables();
        DataFolderTest::TearDown();
    }
    static HWND Window() { return static_cast<HWND>(AutoOrderWindowHandle()); }
    static std::wstring ItemText(int id)
    {
        wchar_t text[4096] = {};
        GetDlgItemTextW(Window(), id, text, 4096);
        return text;
    }
    // Appends a line to the table, so the first call fills index 0 and the next index 1. It relies
    // on the stock and trend line tables that SetUp loads. kOrderNone as the state makes a line
    // that is not armed.
    static void Arm(int stock, uint8_t state)
    {
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
        line = TrendLineRecord{};
        line.code = g_stockTable->records[stock].info.code;
        line.value1 = line.value2 = 500;
        line.buyRung = 1;
        line.buyShares = 100;
        line.orderState = state;
    }
    RssMemoryPeer peer_;
    DemoMarketSummary summary_ = {};
};

TEST_F(AutoOrderWindowTest, OpensOnlyWhileOrdersAreSwitchedOnAndOutOfTimeBack)
{
    g_privateSettings.autoOrderSwitch = 0;
    ShowAutoOrderWindow();
    // Writing to the log must not open the window either while orders are off.
    AppendAutoOrderLog("x");
    EXPECT_EQ(Window(), nullptr);
    g_privateSettings.autoOrderSwitch = 1;
    // Orders are on again here, so only the time-back mode can keep the window closed.
    g_settings.timeBackMode = 1;
    ShowAutoOrderWindow();
    EXPECT_EQ(Window(), nullptr);
    g_settings.timeBackMode = 0;
    ShowAutoOrderWindow();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Window()));
}

TEST_F(AutoOrderWindowTest, ListsArmedLinesLastFirstAndTheLogFromItsSecondLine)
{
    const std::string log = "[2026/12/01 09:00:00] first\r\n[2026/12/01 09:00:01] second\r\n";
    // Written before the window opens, because opening it is what fills the log control.
    WriteBytes(kAutoOrderLogFile, log.data(), log.size());
    // The three lines take indices 0, 1 and 2. The middle one is not armed, so the list holds two
    // items.
    Arm(4, kOrderWaiting);
    Arm(5, kOrderNone);
    Arm(6, kOrderSent);
    ShowAutoOrderWindow();
    ASSERT_NE(Window(), nullptr);
    HWND list = GetDlgItem(Window(), IDC_AUTO_ORDER_LIST);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    // The item data is the line's index in the table: 2 comes before 0, which shows the reversed
    // order.
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 0);
    EXPECT_EQ(ItemText(IDC_AUTO_ORDER_LOG), L"[2026/12/01 09:00:01] second\r\n");
    AppendAutoOrderLog("third");
    const std::wstring all = ItemText(IDC_AUTO_ORDER_LOG);
    // After an append the control holds the whole file, first line included. The new line's time
    // is not fixed by the test, so only the text from its closing bracket on is looked for.
    EXPECT_EQ(all.rfind(L"[2026/12/01 09:00:00] first\r\n", 0), 0u);
    EXPECT_NE(all.find(L"] third\r\n"), std::wstring::npos);
}

TEST_F(AutoOrderWindowTest, LayoutFollowsTheSizeAndTheRectangleIsKept)
{
    ShowAutoOrderWindow();
    ASSERT_NE(Window(), nullptr);
    SetWindowPos(Window(), nullptr, 30, 40, 900, 600, SWP_NOZORDER);
    // 900 by 600 is the outer size with the frame, so the client area the layout works from is
    // read back.
    RECT client = {};
    GetClientRect(Window(), &client);
    RECT list = {}, log = {}, check = {};
    GetWindowRect(GetDlgItem(Window(), IDC_AUTO_ORDER_LIST), &list);
    GetWindowRect(GetDlgItem(Window(), IDC_AUTO_ORDER_LOG), &log);
    GetWindowRect(GetDlgItem(Window(), IDC_AUTO_ORDER_RECEIVE), &check);
    // GetWindowRect answers in screen coordinates; mapping each rectangle as two points makes it
    // relative to the client area.
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&list), 2);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&log), 2);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&check), 2);
    // Whole-number division, as in the layout: a client width of 806 gives a list 466 wide.
    EXPECT_EQ(list.right - list.left, client.right * 233 / 403);
    EXPECT_EQ(log.right, client.right - 7);
    EXPECT_EQ(log.bottom, client.bottom - 7);
    EXPECT_EQ(check.right, client.right - 7);
    SendMessageW(Window(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(Window(), nullptr);
    // The words are left, top, width and height: the third is 900, not the right edge at 930. They
    // are read after the window has closed, since they must outlast it.
    const int16_t* saved = reinterpret_cast<const int16_t*>(g_settings.autoOrderWords);
    EXPECT_EQ(saved[0], 30);
    EXPECT_EQ(saved[1], 40);
    EXPECT_EQ(saved[2], 900);
    EXPECT_EQ(saved[3], 600);
}

TEST_F(AutoOrderWindowTest, TheHiddenTestButtonAsksFirstAndNoPlacesNothing)
{
    StockRecord& etf = g_stockTable->records[4];
    etf.info.code = PackCode('1', '3', '0', '8');   // still in code order
    etf.lastBar.close = 1500;
    // Record 4 has just changed its code, so an earlier look-up result could name the wrong stock.
    ResetStockLookupCache();
    OpenRssMailslot();
    RunRssRequestScheduler();
    ASSERT_FALSE(g_rssLink.notConnected);
    // Connecting may have written requests of its own; from here on the list holds only what the
    // button sends.
    peer_.written.clear();
    ShowAutoOrderWindow();
    ASSERT_NE(Window(), nullptr);
    ResetUiEventLog();
    g_uiEventLog.nextAnswer = kAnswerNo;
    SendMessageW(Window(), WM_COMMAND, IDOK, 0);   // Enter reaches the default button
    EXPECT_EQ(g_uiEventLog.messages, 1);
    // The mask keeps the button set and the default button and drops the icon bits. 0x100 makes
    // the second button, No, the default.
    EXPECT_EQ(g_uiEventLog.lastStyle & 0xF0F, static_cast<uint32_t>(kMsgYesNo | 0x100));
    EXPECT_TRUE(peer_.written.empty());
    // The first box used up the No, so the Yes is set anew. The same command now sends exactly one
    // order, which shows that the answer alone made the difference.
    g_uiEventLog.nextAnswer = kAnswerYes;
    SendMessageW(Window(), WM_COMMAND, IDOK, 0);
    ASSERT_EQ(peer_.written.size(), 1u);
    EXPECT_EQ(peer_.written[0].rfind("RssStockOrder_v ", 0), 0u);
    EXPECT_NE(peer_.written[0].find(" 1308 3 0 1 1 1 1300 1 x 1"), std::string::npos);
}

}  // namespace

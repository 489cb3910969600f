// The spreadsheet link over real mailslots under Windows: a thread of the
// test plays the workbook (support/RssMailslotPeer_win.h). It checks every
// row command against the program's builder, answers "WAIT" counts and
// sends a price row of a fixture stock, whose bar then reaches the DAY
// file; an order line arrives as the workbook reads it. Without a peer the
// workbook prompt appears, and OK says whether the book is missing or
// could not be opened.
#include "app/RealtimeQuotes.h"
#include "demodata/DemoMarket.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "online/RssReceive.h"
#include "online/RssRequests.h"
#include "online/RssTestTexts.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"
#include "support/RssMailslotPeer_win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr PackedDate kToday = PackDate(2026, 12, 1);

// Row commands as the program builds them for the rows it may fill.
bool IsKnownCommand(const std::string& command)
{
    if (command.empty() || command == "CLEAR_ALL") return true;
    if (command.rfind("RssStockOrder_v ", 0) == 0 || command.rfind("RssMarginOpenOrder_v ", 0) == 0) return true;
    int row = 0, flag = 0;
    if (sscanf(command.c_str(), "set %d 1 =%d", &row, &flag) != 2) return command.rfind("clr ", 0) == 0;
    for (int i = 0; i < g_stockTable->count; ++i) {
        char built[2048];
        if (BuildRssRowCommand(i, row, flag, g_settings.rssKind, built, sizeof built) && command == built) return true;
    }
    return false;
}

class RssMailslotTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 8, .years = 1}, &summary_));
        ASSERT_TRUE(LoadStockTable());
        InitDefaultScreenSettings(&g_settings);
        g_settings.rssKind = 1;
        g_settings.rssGroupChoice = 0;
        g_rssLink = RssLinkState{};
        g_rssLinkHooks = RssLinkHooks{};
        g_rssLinkHooks.applyRealtimeQuote = ApplyRealtimeQuote;
        SetRssTransport(SystemRssTransport());
        ResetRssDayState();
        g_platformTestHooks.clockOverride = true;
        g_platformTestHooks.clock = LocalTime{2026, 12, 1, 10, 0, 0, 2};
        g_platformTestHooks.tickCount = 50000;
        g_uiRecordOnly = true;
        ResetUiEventLog();
        // The link's log lines stay in the test's folder.
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
    }
    void TearDown() override
    {
        if (IsRssLinkOpen()) CloseRssMailslot();
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
        g_platformTestHooks.clockOverride = false;
        g_rssLinkHooks = RssLinkHooks{};
        DataFolderTest::TearDown();
    }
    // One idle pass of the link, the clock moved on by a run's interval.
    static void Pass()
    {
        PollRssMailslot();
        g_platformTestHooks.tickCount += 20;
    }
    DemoMarketSummary summary_ = {};
};

TEST_F(RssMailslotTest, ThePeerGetsCheckedCommandsAndItsPriceRowReachesTheDayFile)
{
    RssMailslotPeer peer(IsKnownCommand);
    ASSERT_TRUE(peer.Start());
    OpenRssMailslot();
    ASSERT_TRUE(IsRssLinkOpen());
    ASSERT_TRUE(peer.WaitFor([](const auto& got) { return got.size() >= 4; }, 10000, Pass));
    const std::vector<std::string> got = peer.Received();
    EXPECT_EQ(got[0], "CLEAR_ALL");
    EXPECT_EQ(got[1].rfind("set 1 1 =0 set 1 2 =\"1001\" set 1 3 =RssIndexMarket(\"N225\",", 0), 0u);
    EXPECT_FALSE(g_rssLink.notConnected);

    // The rotation (its first band: eight stocks fill no other) starts
    // after the WAIT answers and the 15 s pause.
    g_platformTestHooks.tickCount += 15000;
    ASSERT_TRUE(peer.WaitFor(
        [](const auto& all) {
            for (const std::string& command : all)
                if (command.rfind("set 7 1 =1 ", 0) == 0) return true;
            return false;
        },
        10000, Pass));

    const PackedStockCode stock = g_stockTable->records[5].info.code;
    peer.Queue({"r", StockCodeToText(stock), "2345", "2300", "2350", "2290", "777", "2026/12/01", "10:00:00"});
    ASSERT_TRUE(peer.WaitFor([&](const auto&) { return g_rssLink.todayCount == 1; }, 10000, Pass));
    EXPECT_EQ(FlushDailyCache(), 0);
    PriceSeries series = {};
    LoadDailySeries(stock, &series);
    ASSERT_GT(series.count, 0);
    EXPECT_EQ(series.bars[series.count - 1].date, kToday);
    EXPECT_EQ(series.bars[series.count - 1].close, 2345);
    EXPECT_EQ(series.bars[series.count - 1].volume, 777);

    const int32_t id = PlaceRssOrder(kOrderKindCash, stock, 2300, 100, "3", "0", "1", "0", "1");
    ASSERT_GT(id, 0);
    const std::string line = "RssStockOrder_v " + std::to_string(id) + " " + StockCodeToText(stock) + " 3 0 0 100 1 2300 1 x 0";
    EXPECT_TRUE(peer.WaitFor(
        [&](const auto& all) {
            for (const std::string& command : all)
                if (command == line) return true;
            return false;
        },
        10000, Pass));
    peer.QueueText("Rtn_RssStockOrder_v," + std::to_string(id));
    const std::string reply = std::string(kExpectReplyPrefix) + std::to_string(id) + kExpectReplySuffix;
    EXPECT_TRUE(peer.WaitFor(
        [&](const auto&) {
            const std::vector<uint8_t> log = ReadBytes(kAutoOrderLogFile);
            return std::string(log.begin(), log.end()).find(reply) != std::string::npos;
        },
        10000, Pass));
    EXPECT_EQ(peer.WrongCommands(), 0);
    peer.Stop();
}

TEST_F(RssMailslotTest, AnEmptyOrOversizedMessageLeavesTheQueueAndTheNextQuoteArrives)
{
    OpenRssMailslot();
    ASSERT_TRUE(IsRssLinkOpen());
    g_uiEventLog.nextAnswer = kAnswerCancel;   // the workbook prompt of the passes
    ASSERT_TRUE(RssMailslotPeer::SendToProgram(""));
    // The system may refuse a message above the slot's maximum; one that
    // gets through must not block the queue either.
    RssMailslotPeer::SendToProgram(std::string(kRssMaxMessageBytes + 100, 'x'));
    const PackedStockCode stock = g_stockTable->records[5].info.code;
    const std::string row = std::string("r") + '\0' + StockCodeToText(stock) + '\0' + "2345" + '\0' + "2300" + '\0' +
                            "2350" + '\0' + "2290" + '\0' + "777" + '\0' + "2026/12/01" + '\0' + "10:00:00";
    ASSERT_TRUE(RssMailslotPeer::SendToProgram(row));
    for (int pass = 0; pass < 20 && g_rssLink.todayCount == 0; ++pass) Pass();
    EXPECT_EQ(g_rssLink.todayCount, 1);
}

TEST_F(RssMailslotTest, WithoutAPeerTheWorkbookPromptSaysMissingOrNotOpened)
{
    OpenRssMailslot();
    ASSERT_TRUE(IsRssLinkOpen());
    g_uiEventLog.nextAnswer = kAnswerOk;
    Pass();
    EXPECT_TRUE(g_rssLink.notConnected);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kExpectWorkbookMissing);

    WriteBytes(kRssWorkbookFile, "not a workbook", 14);
    CloseRssMailslot();
    OpenRssMailslot();
    ResetUiEventLog();
    g_uiEventLog.nextAnswer = kAnswerOk;
    Pass();
    EXPECT_STREQ(g_uiEventLog.lastMessage, kExpectWorkbookNotOpened);
}

}  // namespace

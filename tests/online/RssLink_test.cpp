// The spreadsheet link against a workbook played in memory: tickers and
// row commands byte for byte, the scheduler at the times of day that
// matter, flow control, the parser's numbered results, the status texts,
// the workbook prompt and the automatic orders with their files and log.
#include "RssTestPeer.h"

#include "analysis/GroupFile.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/TrendLineTable.h"
#include "chart/PriceScale.h"
#include "chart/TrendLines.h"
#include "demodata/DemoMarket.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/AutoOrderWindow.h"
#include "online/CommLogTestTexts.h"
#include "online/RssLink.h"
#include "online/RssMessages.h"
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
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// This must stay the date that SetClock sets, because quotes are accepted or refused by comparing
// their day with the clock.
constexpr PackedDate kToday = PackDate(2026, 12, 1);
const char* const kRssItems[7] = {kExpectItem0, kExpectItem1, kExpectItem2, kExpectItem3, kExpectItem4, kExpectItem5, kExpectItem6};
// Differs from kRssItems in the last item only. Rows of kind 0 use this list, and so does the
// index row even with kind 1.
const char* const kRssOldItems[7] = {kExpectItem0, kExpectItem1, kExpectItem2, kExpectItem3, kExpectItem4, kExpectItem5, kExpectItem7};

struct MergeCall {
    PackedStockCode code;
    DailyBar bar;
    PackedDate date;
    int32_t time;
};
std::vector<MergeCall> s_merges;
// What the merge hook answers. ApplyRealtimeBar turns false into a result of 1, so a test can play
// a quote that changes nothing.
bool s_mergeChanges = true;
std::string s_status[3];

bool RecordMerge(PackedStockCode code, const DailyBar& bar, PackedDate date, int32_t time)
{
    s_merges.push_back({code, bar, date, time});
    return s_mergeChanges;
}
void RecordStatus(int part, const char* text)
{
    // Parts outside 0 to 2 are dropped, which keeps the index inside s_status.
    if (part >= 0 && part < 3) s_status[part] = text;
}

// Runs the link without a spreadsheet, a mailslot or real time. The transport is replaced by
// peer_, which keeps what was written and hands out what a test puts into inbound. The clock and
// the tick count stand still until SetClock or Step moves them, so tests call the scheduler by
// hand and know which pauses have passed.
class RssLinkTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The market files have to exist before LoadStockTable can read them. If one of these
        // assertions fails, GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 12, .years = 1}, &summary_));
        ASSERT_TRUE(LoadStockTable());
        InitDefaultScreenSettings(&g_settings);
        ASSERT_TRUE(InitGroups());
        ASSERT_TRUE(AllocTrendLineTables());
        g_settings.rssKind = 1;
        g_rssLink = RssLinkState{};
        g_rssLink.notConnected = true;
        s_merges.clear();
        s_mergeChanges = true;
        for (std::string& s : s_status) s.clear();
        g_rssLinkHooks = RssLinkHooks{};
        g_rssLinkHooks.applyRealtimeQuote = RecordMerge;
        g_rssLinkHooks.setStatusText = RecordStatus;
        SetRssTransport(peer_.Transport());
        // The communication log of the link's refusals stays in the test's folder.
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
        // The day state and the last order id belong to the process, so they would otherwise carry
        // over from the test before.
        ResetRssDayState();
        ResetRssOrderIds();
        g_platformTestHooks.clockOverride = true;
        SetClock(10, 0, 0);
        g_platformTestHooks.tickCount = 100000;
        ResetUiEventLog();
        // The ranking follows the average trading value: stock n+4 gets 100 - n.
        // Every stock gets a row (a market of Tokyo); the tests of the
        // tickers set their own.
        for (int i = 0; i < g_stockTable->count; ++i) {
            // The values fall by one from record to record, starting at 1000, so the ranking
            // equals the table order and record 0 comes first.
            g_stockTable->records[i].operandValues[kOperandToday][kItemTradingValueAverage10] = 1000.0 - i;
            g_stockTable->records[i].info.market = 1;
        }
    }
    void TearDown() override
    {
        CloseAutoOrderWindow();
        g_privateSettings.autoOrderSwitch = 0;
        // The link is closed while the peer is still its transport; peer_ is a member and is gone
        // once the fixture is destroyed.
        if (IsRssLinkOpen()) CloseRssMailslot();
        g_platformTestHooks.clockOverride = false;
        // The entry points into root_'s own buffer, so it must not outlive the fixture.
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
        SetRssTransport(RssTransport{});
        g_rssLinkHooks = RssLinkHooks{};
        FreeTrendLineTables();
        FreeGroupTables();
        DataFolderTest::TearDown();
    }

    static void SetClock(int hour, int minute, int second)
    {
        g_platformTestHooks.clock = LocalTime{2026, 12, 1, hour, minute, second, 2};
    }
    static void Step(uint32_t ms) { g_platformTestHooks.tickCount += ms; }
    static int Index(PackedStockCode code) { return FindStockIndex(code); }
    // Counts from record 4, so Stock(0) is record 4 and record 6, which the ticker tests rewrite,
    // is Stock(2).
    static PackedStockCode Stock(int n) { return g_stockTable->records[4 + n].info.code; }

    // Opens the link and lets the workbook answer: connected, one WAIT.
    void Connect(int waiting = 0)
    {
        OpenRssMailslot();
        ASSERT_TRUE(IsRssLinkOpen());
        RunRssRequestScheduler();
        ASSERT_FALSE(g_rssLink.notConnected);
        const std::string wait = RssMemoryPeer::Fields({"WAIT", std::to_string(waiting)});
        ASSERT_EQ(ParseRssMessage(wait.data(), static_cast<uint32_t>(wait.size())), 0);
        peer_.written.clear();
    }

    int32_t Parse(const std::string& message)
    {
        std::string copy = message;
        // The length is passed along because zero bytes separate the fields; measured as a C
        // string, the message would end after its first field.
        return ParseRssMessage(copy.c_str(), static_cast<uint32_t>(copy.size()));
    }

    std::string Row(int row) const
    {
        for (const std::string& command : peer_.Commands()) {
            const std::string prefix = "set " + std::to_string(row) + " 1 =";
            if (command.rfind(prefix, 0) == 0) return command;
        }
        return "";
    }

    std::vector<int> RowsSent() const
    {
        std::vector<int> rows;
        for (const std::string& command : peer_.Commands()) {
            int row = 0;
            // A row command sets nine cells but begins with its row number, so reading the start
            // counts each row once. CLEAR_ALL and the empty probe match neither pattern.
            if (sscanf(command.c_str(), "set %d ", &row) == 1 || sscanf(command.c_str(), "clr %d", &row) == 1)
                rows.push_back(row);
        }
        return rows;
    }

    // The lines of the communication log so far.
    std::vector<std::string> CommLogLines() const
    {
        int64_t size = 0;
        // A missing log gives a null block, which is read as no lines, so tests can count lines
        // before anything has been logged.
        char* block = LoadWholeFile((root_ + "\\Velmora22\\" + kExpectLogFile).c_str(), &size, true);
        const std::string bytes = block ? std::string(block, static_cast<size_t>(size)) : "";
        FreeWholeFile(block);
        std::vector<std::string> lines;
        std::string line;
        for (char byte : bytes) {
            // A line counts once its line feed is reached; an unfinished piece at the end is left
            // out.
            if (byte == '\n') lines.push_back(line), line.clear();
            else if (byte != '\r') line += static_cast<char>(byte);
        }
        return lines;
    }

    RssMemoryPeer peer_;
    DemoMarketSummary summary_ = {};
};

// ------------------------------------------------------------ row commands

TEST_F(RssLinkTest, TickersFollowTheMainMarket)
{
    struct Case {
        int16_t market;
        PackedStockCode code;
        const char* ticker;   // null: no row
    };
    // Markets 1, 4 and 9 share the suffix .T, while 10, 11 and 12 have their own. In market 6 the
    // code itself picks the name, and a code without one, such as 1003, gets no row. Markets 0, 5
    // and 13 get none either.
    const Case cases[] = {
        {1, PackCode('7', '2', '0', '3'), "7203.T"}, {4, PackCode('7', '2', '0', '3'), "7203.T"},
        {9, PackCode('7', '2', '0', '3'), "7203.T"}, {10, PackCode('7', '2', '0', '3'), "7203.Q"},
        {11, PackCode('7', '2', '0', '3'), "7203.OS"}, {12, PackCode('7', '2', '0', '3'), "7203.OJ"},
        {5, PackCode('7', '2', '0', '3'), nullptr},  {0, PackCode('7', '2', '0', '3'), nullptr},
        {13, PackCode('7', '2', '0', '3'), nullptr}, {6, PackCode('1', '0', '0', '1'), "N225"},
        {6, PackCode('1', '0', '0', '2'), "TOPX"},   {6, PackCode('1', '0', '5', '0'), "NOTC"},
        {6, PackCode('1', '0', '0', '3'), nullptr},
    };
    StockInfoRecord& info = g_stockTable->records[6].info;
    // A copy, not a reference: record 6 is overwritten for each case and must be whole again
    // afterwards.
    const StockInfoRecord kept = info;
    for (const Case& c : cases) {
        info.market = c.market;
        info.code = c.code;
        char ticker[16] = "";
        SCOPED_TRACE(std::to_string(c.market) + " " + StockCodeToText(c.code));
        EXPECT_EQ(MakeRssTicker(6, ticker, sizeof ticker), c.ticker != nullptr);
        if (c.ticker) {
            EXPECT_STREQ(ticker, c.ticker);
        }
        char command[2048];
        // A row command must exist exactly when a ticker does; otherwise a row would be written
        // with a formula that names no stock.
        EXPECT_EQ(BuildRssRowCommand(6, 9, 1, 1, command, sizeof command) > 0, c.ticker != nullptr);
    }
    info = kept;
}

TEST_F(RssLinkTest, RowCommandsOfBothKindsByteForByte)
{
    StockInfoRecord& info = g_stockTable->records[6].info;
    info.market = 1;
    char code[5];
    StockCodeToBuffer(info.code, code);
    const std::string c = code;
    char command[2048];
    // The third argument becomes the value of column 1 and the fourth selects the kind of formula.
    // Columns 3 to 9 take the seven items in order.
    ASSERT_GT(BuildRssRowCommand(6, 12, 1, 1, command, sizeof command), 0u);
    const std::string t = c + ".T";
    std::string expected = "set 12 1 =1 set 12 2 =\"" + c + "\"";
    for (int column = 3; column <= 9; ++column)
        expected += " set 12 " + std::to_string(column) + " =RssMarket(\"" + t + "\",\"" + kRssItems[column - 3] + "\")";
    EXPECT_EQ(std::string(command), expected);

    // Kind 0 writes a DDE reference, with the ticker in quotes and the item after the exclamation
    // mark, instead of a function call.
    ASSERT_GT(BuildRssRowCommand(6, 12, 0, 0, command, sizeof command), 0u);
    expected = "set 12 1 =0 set 12 2 =\"" + c + "\"";
    for (int column = 3; column <= 9; ++column)
        expected += " set 12 " + std::to_string(column) + " =RSS|'" + t + "'!" + kRssOldItems[column - 3];
    EXPECT_EQ(std::string(command), expected);

    const int index = Index(PackCode('1', '0', '0', '1'));
    ASSERT_GE(index, 0);
    g_stockTable->records[index].info.market = 6;
    // The kind is 1 here too, but a stock of market 6 gets RssIndexMarket and the ticker N225 in
    // place of its code.
    ASSERT_GT(BuildRssRowCommand(index, 1, 0, 1, command, sizeof command), 0u);
    expected = "set 1 1 =0 set 1 2 =\"1001\"";
    for (int column = 3; column <= 9; ++column)
        expected += " set 1 " + std::to_string(column) + " =RssIndexMarket(\"N225\",\"" + kRssOldItems[column - 3] + "\")";
    EXPECT_EQ(std::string(command), expected);

    // A negative index clears the row. The result is the length without the terminator: "clr 300"
    // has 7 characters. Row 301 below is refused, so 300 is the last row.
    EXPECT_EQ(BuildRssRowCommand(-1, 300, 1, 1, command, sizeof command), 7u);
    EXPECT_STREQ(command, "clr 300");
    EXPECT_EQ(BuildRssRowCommand(6, 301, 1, 1, command, sizeof command), 0u);
    EXPECT_EQ(BuildRssRowCommand(6, 12, 1, 1, command, 40), 0u);   // never cut short
}

// ---------------------------------------------------------------- scheduler

TEST_F(RssLinkTest, ConnectingSendsClearAllThenTheFixedRowsAndWaitsForTheWorkbook)
{
    // Without a workbook the first send fails and raises the prompt, which the prepared answer
    // cancels. The link stays open and goes on probing, so the workbook can be opened later.
    peer_.present = false;
    g_uiEventLog.nextAnswer = kAnswerCancel;
    OpenRssMailslot();
    ASSERT_TRUE(IsRssLinkOpen());
    EXPECT_EQ(s_status[1], kExpectSearching);
    RunRssRequestScheduler();
    EXPECT_EQ(g_uiEventLog.messages, 1);   // the workbook prompt, on the first send
    RunRssRequestScheduler();              // within the second: no probe
    // The tick count stood still between the first two runs. After 1000 ms the next probe is due,
    // and it must not ask the user again.
    Step(1000);
    RunRssRequestScheduler();              // a probe, without a second prompt
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_TRUE(g_rssLink.notConnected);

    peer_.present = true;
    Step(1000);
    RunRssRequestScheduler();
    EXPECT_FALSE(g_rssLink.notConnected);
    ASSERT_GE(peer_.written.size(), 3u);
    EXPECT_EQ(peer_.written[0], "CLEAR_ALL");
    // CLEAR_ALL goes ahead of the rows because it would wipe them if it came later.
    EXPECT_EQ(RowsSent(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(peer_.written.back(), "");   // no WAIT yet: only the probe
    // Three rows were sent and no WAIT has corrected the count, so the link counts them as
    // outstanding itself.
    EXPECT_EQ(g_rssLink.outstanding, 3);
    peer_.written.clear();
    RunRssRequestScheduler();
    EXPECT_EQ(peer_.Commands().size(), 0u);   // fixed rows unchanged
    UpdateRssStatus();
    EXPECT_EQ(s_status[1], kExpectReceiving0);
}

TEST_F(RssLinkTest, TheRotationFollowsTheTimeOfDay)
{
    // Twelve stocks: the second and third bands (ranking positions from
    // 150 and 450) hold no stock, so only their cursors move.
    struct Case {
        int hour, minute;
        std::vector<int> rows;   // of the first run after the pause
        std::vector<int> next;   // of the run 15 s later
        std::vector<int> bandRows;
    };
    g_settings.rssGroupChoice = 0;
    // The three bands start at rows 7, 57 and 107. At 10:00 the first run sends row 7 and the
    // second row 8, which leaves the cursors at 9, 59 and 109. At 12:00 and 16:00 the same rows go
    // out but the band cursors stay at their start, so another cursor leads there. At 8:30 nothing
    // is sent.
    const Case cases[] = {
        {8, 30, {}, {}, {7, 57, 107}},
        {8, 49, {7}, {8}, {9, 59, 109}},
        {10, 0, {7}, {8}, {9, 59, 109}},
        {12, 0, {7}, {8}, {7, 57, 107}},
        {16, 0, {7}, {8}, {7, 57, 107}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        SetClock(c.hour, c.minute, 0);
        // Reopening the link puts the cursors back to their start, so a case does not depend on
        // the one before.
        if (IsRssLinkOpen()) CloseRssMailslot();
        Connect();
        RunRssRequestScheduler();   // the first run after the reset
        EXPECT_EQ(RowsSent(), c.rows);
        peer_.written.clear();
        // 10 ms is well inside the pause; the 15000 ms below then carry the tick count past it.
        Step(10);
        RunRssRequestScheduler();   // the 15 s pause
        EXPECT_TRUE(peer_.written.empty());
        Step(15000);
        RunRssRequestScheduler();
        EXPECT_EQ(RowsSent(), c.next);
        EXPECT_EQ(std::vector<int>(g_rssLink.bandRow, g_rssLink.bandRow + 3), c.bandRows);
        peer_.written.clear();
    }
}

TEST_F(RssLinkTest, RotationRowsCarryTheRankingAndWrapAtTheirEnds)
{
    // At 16:00 the rotation is a single run through the whole ranking, not the three bands, so
    // consecutive runs visit consecutive stocks.
    SetClock(16, 0, 0);
    g_settings.rssGroupChoice = 0;
    Connect();
    const int stocks = g_stockTable->count;
    std::vector<std::string> rows;
    // One run more than there are stocks, so that the last one shows the wrap. Without the step
    // after each run, the 15 s pause would swallow the next.
    for (int run = 0; run < stocks + 1; ++run) {
        RunRssRequestScheduler();
        Step(15000);
    }
    // Positions wrap at the stock count: the first stock comes again.
    const std::vector<std::string> commands = peer_.Commands();
    ASSERT_EQ(static_cast<int>(commands.size()), stocks + 1);
    char first[5];
    StockCodeToBuffer(g_stockTable->records[0].info.code, first);
    EXPECT_NE(commands[0].find(std::string("=\"") + first + "\""), std::string::npos);
    EXPECT_EQ(commands[0].rfind("set 7 1 =1 ", 0), 0u);
    // The ranking position in column 1 is back at 1 while the row number has gone on to 7 +
    // stocks: position and row wrap independently.
    EXPECT_EQ(commands[stocks].rfind("set " + std::to_string(7 + stocks) + " 1 =1 ", 0), 0u);
    EXPECT_NE(commands[stocks].find(std::string("=\"") + first + "\""), std::string::npos);
}

TEST_F(RssLinkTest, RankingPutsValuesThatCouldNotBeComputedLastAndKeepsTableOrderOnTies)
{
    auto value = [](int i) -> double& { return g_stockTable->records[i].operandValues[kOperandToday][kItemTradingValueAverage10]; };
    // With all values at 5, record 7 raised to 9 and record 3 unavailable, the order is 7, 0, 1,
    // 2, 4 and so on, with 3 at the end. The equal values stay in table order.
    for (int i = 0; i < g_stockTable->count; ++i) value(i) = 5;
    value(3) = kOperandUnavailable;
    value(7) = 9;
    RebuildRssRanking();
    EXPECT_EQ(g_rssLink.ranking[0], 7);
    EXPECT_EQ(g_rssLink.ranking[1], 0);
    EXPECT_EQ(g_rssLink.ranking[2], 1);
    EXPECT_EQ(g_rssLink.ranking[g_stockTable->count - 1], 3);
    // The slots behind the last stock hold -1 up to the end of the array, so a reader can tell
    // where the ranking stops.
    EXPECT_EQ(g_rssLink.ranking[g_stockTable->count], -1);
    EXPECT_EQ(g_rssLink.ranking[kMaxStocks - 1], -1);
}

TEST_F(RssLinkTest, FlowControlHoldsTheRotationAboveNinetyOutstanding)
{
    // 91 is the first count that holds the rotation: the run writes the empty probe and no row. At
    // 90 rows flow again, so the limit itself is still allowed.
    Connect(91);
    EXPECT_EQ(g_rssLink.outstanding, 91);
    RunRssRequestScheduler();
    EXPECT_EQ(peer_.written, std::vector<std::string>{""});
    const std::string wait = RssMemoryPeer::Fields({"WAIT", "90"});
    EXPECT_EQ(Parse(wait), 0);
    peer_.written.clear();
    RunRssRequestScheduler();
    EXPECT_EQ(RowsSent(), std::vector<int>{7});   // the first band; the others hold no stock
}

TEST_F(RssLinkTest, GroupRowsFollowTheChoice)
{
    struct Case {
        const char* name;
        uint16_t choice;
        int16_t topGroup;
        uint8_t maxStocks;
        int rows;
    };
    // Choice 65535 follows the group of the top chart, and so does 200, which names no group. A
    // top chart with group 300 yields no rows. In the chosen case the top chart's 5 must be
    // ignored, and the -1 means that the expected count is worked out from the table.
    const Case cases[] = {
        {"no group rows", 0, 0, 50, 0},
        {"the top chart's group", 65535, 0, 3, 3},
        {"a chosen group", 1, 5, 50, -1},
        {"a damaged choice reads the top chart's group", 200, 0, 2, 2},
        {"a top chart without a group", 65535, 300, 50, 0},
        {"at most max group stocks", 65535, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_settings.rssGroupChoice = c.choice;
        g_settings.rssMaxGroupStocks = c.maxStocks;
        g_settings.screenPatterns[g_settings.currentPattern].slots[0].group = c.topGroup;
        if (IsRssLinkOpen()) CloseRssMailslot();
        Connect();
        RunRssRequestScheduler();
        int groupRows = 0;
        // Fixed and rotation rows are sent in the same run, so rows are counted from the first
        // group row on.
        for (int row : RowsSent()) groupRows += row >= kRssFirstGroupRow;
        // The smallest of three bounds counts: the group's members, 50 and the user's maximum.
        const int expected =
            c.rows >= 0 ? c.rows : std::min({GroupMemberCount(g_groupTable->groups[1]), 50, int(c.maxStocks)});
        EXPECT_EQ(groupRows, expected);
        EXPECT_EQ(g_rssLink.groupRows, expected);
        peer_.written.clear();
    }
}

// ------------------------------------------------------------------ parser

TEST_F(RssLinkTest, WaitCountsAreHeldWithinZeroTo250)
{
    // Values outside the range are clamped, not refused: 300 gives 250 and -4 gives 0. The long
    // number does not fit 32 bits and must end at 250 instead of wrapping. An empty field reads as
    // 0.
    for (auto [text, expected] : {std::pair{"300", 250}, {"-4", 0}, {"17", 17}, {"", 0}, {"99999999999", 250}}) {
        EXPECT_EQ(Parse(RssMemoryPeer::Fields({"WAIT", text})), 0);
        EXPECT_EQ(g_rssLink.outstanding, expected);
        EXPECT_TRUE(g_rssLink.waitSeen);
    }
    // A WAIT without its count field is accepted as well.
    EXPECT_EQ(Parse("WAIT"), 0);
}

TEST_F(RssLinkTest, PriceRowsAreCheckedInOrder)
{
    const std::string code = StockCodeToText(Stock(0));
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        int32_t result;
        bool merged;
    };
    // The base row is valid, so a case has a single fault and its result names the check that
    // caught it. with() replaces one field; cut() keeps the first n fields.
    const std::vector<std::string> good = {"r", code, "1000", "990", "1010", "980", "500", "2026/12/01", "09:15:30"};
    auto with = [&](size_t i, const std::string& value) {
        std::vector<std::string> f = good;
        f[i] = value;
        return f;
    };
    auto cut = [&](size_t n) { return std::vector<std::string>(good.begin(), good.begin() + n); };
    // A field that is absent and one that is empty give different results: 9 when nothing follows
    // the code, 10 when the price is empty. An empty open is no error but returns 0 without a
    // merge. Prices are cut to whole numbers before the test, so a low of 0.9 fails as 0.
    // 2147483648 is one more than a signed 32-bit number holds.
    const Case cases[] = {
        {"a good row", good, 0, true},
        {"nothing after field 1", cut(1), 2, false},
        {"a code of three characters", with(1, "100"), 5, false},
        {"a code in lower case", with(1, "abcd"), 5, false},
        {"an unknown stock", with(1, "9998"), 6, false},
        {"nothing after the code", cut(2), 9, false},
        {"no price", with(2, ""), 10, false},
        {"price 0", with(2, "0"), 11, false},
        {"nothing after the price", cut(3), 12, false},
        {"no open yet", with(3, ""), 0, false},
        {"open 0", with(3, "0"), 14, false},
        {"nothing after the open", cut(4), 15, false},
        {"no high", with(4, ""), 16, false},
        {"high -1", with(4, "-1"), 17, false},
        {"nothing after the high", cut(5), 18, false},
        {"no low", with(5, ""), 19, false},
        {"low 0", with(5, "0.9"), 20, false},
        {"nothing after the low", cut(6), 21, false},
        {"no volume", with(6, ""), 22, false},
        {"a negative volume", with(6, "-5"), kRssRefusedQuote, false},
        {"a volume that overflowed", with(6, "99999999999999999999999999999999999999999"), kRssRefusedQuote, false},
        {"a price that overflowed", with(2, "2147483648"), kRssRefusedQuote, false},
        {"a high below the low", with(4, "970"), kRssRefusedQuote, false},
        {"an open above the high", with(3, "1020"), kRssRefusedQuote, false},
        {"a day after today", with(7, "2099/12/31"), kRssRefusedQuote, false},
        {"a day before the last trading day", with(7, "2026/11/20"), kRssRefusedQuote, false},
        {"a time that is none", with(8, "99:99:99"), kRssRefusedQuote, false},
        {"a minute of 60", with(8, "09:60:00"), kRssRefusedQuote, false},
        {"nothing after the volume", cut(7), 23, false},
        {"a date of 9 characters", with(7, "2026/12/1"), 24, false},
        {"year 2003", with(7, "2003/12/01"), 25, false},
        {"month 0", with(7, "2026/00/01"), 26, false},
        {"month 13", with(7, "2026/13/01"), 27, false},
        {"day 0", with(7, "2026/12/00"), 28, false},
        {"day 32", with(7, "2026/12/32"), 29, false},
        {"nothing after the date", cut(8), 30, false},
        {"a time of 5 characters", with(8, "09:15"), 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_merges.clear();
        std::string message;
        // The separator is built as a string of one zero byte, since the literal "\0" would
        // convert to an empty string. No separator follows the last field.
        for (size_t i = 0; i < c.fields.size(); ++i) message += (i ? std::string(1, '\0') : "") + c.fields[i];
        EXPECT_EQ(Parse(message), c.result);
        EXPECT_EQ(s_merges.size(), c.merged ? 1u : 0u);
    }
    s_merges.clear();
    // The fraction is cut off, not rounded, so 1000.9 is stored as a close of 1000.
    EXPECT_EQ(Parse(RssMemoryPeer::Fields({"r", code, "1000.9", "990", "1010", "980", "500", "2026/12/01", "09:15:30"})), 0);
    ASSERT_EQ(s_merges.size(), 1u);
    EXPECT_EQ(s_merges[0].bar.close, 1000);
    EXPECT_EQ(s_merges[0].bar.open, 990);
    EXPECT_EQ(s_merges[0].bar.high, 1010);
    EXPECT_EQ(s_merges[0].bar.low, 980);
    EXPECT_EQ(s_merges[0].bar.volume, 500);
    EXPECT_EQ(s_merges[0].date, kToday);
    EXPECT_EQ(s_merges[0].time, 9 << 16 | 15 << 8 | 30);
    // The status shows the message as it came, 1000.9 included, with a hyphen in place of each
    // zero byte.
    EXPECT_EQ(s_status[2], "r-" + code + "-1000.9-990-1010-980-500-2026/12/01-09:15:30");
}

TEST_F(RssLinkTest, RefusedQuotesAreCountedInTheStatusAndLoggedAtTheirFirstAndAtTheClose)
{
    Connect();
    const std::string code = StockCodeToText(Stock(0));
    const std::string bad = RssMemoryPeer::Fields({"r", code, "1000", "990", "1010", "980", "-1", "2026/12/01", "09:15:30"});
    // Taken after Connect, so lines that the connection may have logged do not disturb the
    // comparison.
    const size_t lines = CommLogLines().size();
    EXPECT_EQ(Parse(bad), kRssRefusedQuote);
    EXPECT_EQ(Parse(bad), kRssRefusedQuote);
    EXPECT_EQ(s_status[2], kExpectRssRefused2);
    EXPECT_TRUE(s_merges.empty());
    // Two refusals add a single line, so a workbook that keeps sending bad rows cannot flood the
    // log. The close adds the second line, with the total.
    EXPECT_EQ(CommLogLines().size(), lines + 1);
    CloseRssMailslot();
    const std::vector<std::string> log = CommLogLines();
    ASSERT_EQ(log.size(), lines + 2);
    EXPECT_NE(log.back().find(kExpectRssRefusedTotal2), std::string::npos) << log.back();
}

TEST_F(RssLinkTest, EmptyAndOversizedMessagesLeaveTheQueueAndTheNextQuoteArrives)
{
    Connect();
    const std::string code = StockCodeToText(Stock(0));
    const std::string row = RssMemoryPeer::Fields({"r", code, "1000", "990", "1010", "980", "500", "2026/12/01", "09:15:30"});
    // The long message exceeds the limit by one byte. Both unusable messages must be taken out of
    // the queue, or they would block the good row behind them for good.
    peer_.inbound = {"", std::string(kRssMaxMessageBytes + 1, 'x'), row};
    for (int pass = 0; pass < 3; ++pass) PollRssMailslot();
    EXPECT_TRUE(peer_.inbound.empty());
    ASSERT_EQ(s_merges.size(), 1u);
    EXPECT_EQ(s_merges[0].bar.close, 1000);
    // The empty message is not counted here; only the long one is.
    EXPECT_EQ(g_rssLink.oversizedMessages, 1);
}

TEST_F(RssLinkTest, TodaysListStartsOverWithALaterDate)
{
    // Stock(0) enters the list although its merge changed nothing, and Stock(1) enters once
    // although it comes twice, which makes 2.
    s_mergeChanges = false;
    EXPECT_EQ(ApplyRealtimeBar(Stock(0), DailyBar{}, kToday, 0, "a"), 1);
    s_mergeChanges = true;
    EXPECT_EQ(ApplyRealtimeBar(Stock(1), DailyBar{}, kToday, 0, "b"), 0);
    EXPECT_EQ(ApplyRealtimeBar(Stock(1), DailyBar{}, kToday, 0, "b"), 0);
    EXPECT_EQ(g_rssLink.todayCount, 2);
    // Another day than today or the last trading day is not merged.
    EXPECT_EQ(ApplyRealtimeBar(Stock(2), DailyBar{}, PackDate(2026, 12, 3), 0, "c"), 0);
    EXPECT_EQ(s_merges.size(), 3u);
    EXPECT_EQ(g_rssLink.todayCount, 1);
    // The later date emptied the list before Stock(2) was added, so it stands alone at the front.
    EXPECT_EQ(g_rssLink.today[0], Stock(2));
    EXPECT_EQ(g_rssLink.latestDate, PackDate(2026, 12, 3));
    // The list is declared full by its count alone; a further stock must leave the count at the
    // limit.
    g_rssLink.todayCount = kRssTodayListLimit;
    ApplyRealtimeBar(Stock(3), DailyBar{}, PackDate(2026, 12, 3), 0, "d");
    EXPECT_EQ(g_rssLink.todayCount, kRssTodayListLimit);
}

TEST_F(RssLinkTest, PollingReadsOneMessagePerPassAndWaitsForOpenCombos)
{
    Connect();
    const std::string code = StockCodeToText(Stock(0));
    const std::string row = RssMemoryPeer::Fields({"r", code, "1000", "990", "1010", "980", "500", "2026/12/01", "09:15:30"});
    peer_.inbound = {row, row, "junk"};
    bool pending = true;
    // The hook lambda captures nothing, so it reaches the local flag through a static pointer.
    static bool* s_pending;
    s_pending = &pending;
    g_rssLinkHooks.inputPending = [] { return *s_pending; };
    PollRssMailslot();
    // While input is pending the message stays queued, so a quote is delayed but not lost.
    EXPECT_EQ(peer_.inbound.size(), 3u);
    pending = false;
    PollRssMailslot();
    EXPECT_EQ(peer_.inbound.size(), 2u);
    EXPECT_EQ(s_merges.size(), 1u);
    // Two more passes: one for the second row, one for the junk.
    PollRssMailslot();
    PollRssMailslot();
    EXPECT_TRUE(peer_.inbound.empty());
    ASSERT_FALSE(peer_.debugLines.empty());
    // "junk" is a first field of 4 characters with nothing behind it, hence code 2, the same as a
    // price row cut after field 1.
    EXPECT_EQ(peer_.debugLines.back().rfind("Invalid RSS data received. Code = 2 / Length = 4 / Data = junk", 0), 0u);
    EXPECT_EQ(s_status[1], kExpectReceiving1);
}

TEST_F(RssLinkTest, StatusTextsFollowTheLinkState)
{
    UpdateRssStatus();
    EXPECT_EQ(s_status[1], kExpectStopped);
    peer_.refuseInbound = true;
    // The switch is set by hand so that the failed opening has something to take back; otherwise
    // the setting would claim a link that does not exist.
    g_settings.rssReceiveOn = 1;
    OpenRssMailslot();
    EXPECT_FALSE(IsRssLinkOpen());
    EXPECT_EQ(g_settings.rssReceiveOn, 0);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kExpectMailslotFailed);
    peer_.refuseInbound = false;
    OpenRssMailslot();
    EXPECT_EQ(s_status[1], kExpectSearching);
    EXPECT_EQ(s_status[2], kExpectOpenWorkbook);
    CloseRssMailslot();
    EXPECT_EQ(s_status[1], kExpectStopped);
    EXPECT_EQ(s_status[2], "");
}

TEST_F(RssLinkTest, TheWorkbookPromptSaysWhetherTheBookIsMissingOrCouldNotBeOpened)
{
    peer_.present = false;
    OpenRssMailslot();
    g_uiEventLog.nextAnswer = kAnswerOk;
    // The OK answer makes the link try to open the workbook once. The peer is still absent
    // afterwards, so the send fails.
    EXPECT_FALSE(SendToRss("CLEAR_ALL"));
    EXPECT_EQ(peer_.workbookOpens, 1);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kExpectWorkbookMissing);

    // The file now exists but still does not bring up the peer, which is what separates the second
    // message from the first.
    WriteBytes(kRssWorkbookFile, "xls", 3);
    // The prompt comes once per opening of the link, so the link is reopened to see it again.
    CloseRssMailslot();
    OpenRssMailslot();
    EXPECT_FALSE(SendToRss("CLEAR_ALL"));
    EXPECT_STREQ(g_uiEventLog.lastMessage, kExpectWorkbookNotOpened);
    const int boxes = g_uiEventLog.messages;
    EXPECT_FALSE(SendToRss("CLEAR_ALL"));   // the loss was told once
    EXPECT_EQ(g_uiEventLog.messages, boxes);
}

// ------------------------------------------------------------------ orders

class RssOrderTest : public RssLinkTest {
protected:
    // Appends a line straight to the table. Both ends share one date and one value, so the price
    // is the given value. A side's rung is set when its share count is not 0, and the line starts
    // out waiting, which is the state an order is sent from.
    int32_t ArmLine(int32_t value, int32_t buyShares, int32_t shortShares, uint8_t tradeKind, uint8_t priceKind)
    {
        TrendLineTable* table = g_trendLines;
        const int32_t index = table->count++;
        TrendLineRecord& line = table->records[index];
        line = TrendLineRecord{};
        line.code = Stock(0);
        line.date1 = line.date2 = kToday;
        line.value1 = line.value2 = value;
        line.alertKind = 1;
        line.buyRung = buyShares ? 1 : 0;
        line.buyShares = buyShares;
        line.shortRung = shortShares ? 1 : 0;
        line.shortShares = shortShares;
        line.orderState = kOrderWaiting;
        line.tradeKind = tradeKind;
        line.priceKind = priceKind;
        line.routing = 1;
        return index;
    }
    std::string Log() const
    {
        // Compared as raw bytes, because the log holds two-byte characters and CR LF ends that
        // must stay as they are.
        const std::vector<uint8_t> bytes = ReadBytes(kAutoOrderLogFile);
        return std::string(bytes.begin(), bytes.end());
    }
    static std::string Code() { return StockCodeToText(Stock(0)); }
};

TEST_F(RssOrderTest, OrderLinesAreSentExactly)
{
    Connect();
    const int32_t cash = PlaceRssOrder(kOrderKindCash, Stock(0), 1500, 100, "3", "0", "1", "0", "1");
    const int32_t margin = PlaceRssOrder(kOrderKindMargin, Stock(0), 1490, 200, "1", "1", "0", "1", "4");
    ASSERT_GT(cash, 0);
    EXPECT_EQ(margin, cash + 1);   // the same tenth of a second
    ASSERT_EQ(peer_.written.size(), 2u);
    // The first text argument follows the code, and the third stands between the shares and the
    // price. The fifth does not appear in the cash line; in the margin line it is the 4 ahead of
    // the 200 shares.
    EXPECT_EQ(peer_.written[0], "RssStockOrder_v " + std::to_string(cash) + " " + Code() + " 3 0 0 100 1 1500 1 x 0");
    EXPECT_EQ(peer_.written[1],
              "RssMarginOpenOrder_v " + std::to_string(margin) + " " + Code() + " 1 0 1 4 200 0 1490 1 x 1");
    EXPECT_NE(Log().find(kExpectSentMarker + std::to_string(cash) + "\r\n"), std::string::npos);
}

TEST_F(RssOrderTest, OrderIdsRiseStrictly)
{
    // The id is the larger of the given time and the last id plus one: 1000, then 1001 for the
    // same time, 1002 for the earlier 999, and 5000 once time has moved ahead.
    EXPECT_EQ(NextRssOrderIdAt(1000), 1000);
    EXPECT_EQ(NextRssOrderIdAt(1000), 1001);
    EXPECT_EQ(NextRssOrderIdAt(999), 1002);
    EXPECT_EQ(NextRssOrderIdAt(5000), 5000);
    // The time is taken modulo 0x7FFFFFFF and becomes 7. That is below the last id, so the result
    // is 5001; after the reset the same time gives 7.
    EXPECT_EQ(NextRssOrderIdAt(0x7FFFFFFFLL + 7), 5001);
    ResetRssOrderIds();
    EXPECT_EQ(NextRssOrderIdAt(0x7FFFFFFFLL + 7), 7);
    EXPECT_EQ(NextRssOrderIdAt(5), 8);
    EXPECT_EQ(NextRssOrderIdAt(-3), 0x7FFFFFFF - 3);   // before 2025: still a positive id
    // The last id now lies close to the top of the range, so the count has to restart before small
    // times can be tested.
    ResetRssOrderIds();
    // Time 0 gives 1, because an order id of 0 stands for no order.
    EXPECT_EQ(NextRssOrderIdAt(0), 1);
    ResetRssOrderIds();
    const int32_t a = NextRssOrderId();
    EXPECT_EQ(NextRssOrderId(), a + 1);
}

TEST_F(RssOrderTest, AHitRungIsOrderedOnceAndMarkedSent)
{
    Connect();
    g_privateSettings.autoOrderSwitch = 1;
    const int32_t line = ArmLine(1000, 100, 0, 0, 2);
    // Price kind 2 moves the limit by one tick past the line, up for a buy and down for a short
    // sale. The tick is looked up so that the expected price follows the demo stock.
    const int32_t tick = GetTickSize(Index(Stock(0)), 1000, g_stockTable->records[Index(Stock(0))].info.market);
    const int32_t id = PlaceLineOrder(line);
    ASSERT_GT(id, 0);
    ASSERT_EQ(peer_.written.size(), 1u);
    EXPECT_EQ(peer_.written[0], "RssStockOrder_v " + std::to_string(id) + " " + Code() + " 3 0 0 100 1 " +
                                    std::to_string(1000 + tick) + " 1 x 0");
    const TrendLineRecord& record = g_trendLines->records[line];
    EXPECT_EQ(record.orderState, kOrderSent);
    EXPECT_EQ(record.orderId, id);
    EXPECT_EQ(record.locked, 1);
    EXPECT_EQ(record.alertKind, 0);
    // The record left the waiting state with the first order, and that is what stops a repeat
    // while the price stays at the line.
    EXPECT_EQ(PlaceLineOrder(line), 0);   // never a second time
    EXPECT_EQ(peer_.written.size(), 1u);

    const int32_t sell = ArmLine(1000, 0, 300, 1, 2);
    // Margin kind 2 is written as 3, one higher than stored; it is the number ahead of the 300
    // shares.
    g_trendLines->records[sell].marginKind = 2;
    const int32_t sellId = PlaceLineOrder(sell);
    ASSERT_GT(sellId, 0);
    EXPECT_EQ(peer_.written[1], "RssMarginOpenOrder_v " + std::to_string(sellId) + " " + Code() + " 1 0 0 3 300 1 " +
                                    std::to_string(1000 - tick) + " 1 x 0");
    g_privateSettings.autoOrderSwitch = 0;
}

TEST_F(RssOrderTest, NothingIsSentForAnOrderThatCannotBeRight)
{
    Connect();
    struct Case {
        const char* name;
        int32_t value, buy, sell;
        uint8_t priceKind, marginKind, account;
    };
    // Each case has one fault in an otherwise valid line. A refused line stays waiting, so it can
    // still be ordered once its values are corrected.
    const Case cases[] = {
        {"price kind 3", 1000, 100, 0, 3, 0, 0}, {"no shares", 1000, 0, 0, 1, 0, 0},
        {"0 shares on the buy rung", 1000, -1, 0, 1, 0, 0}, {"price 0", 0, 100, 0, 1, 0, 0},
        {"margin kind 4", 1000, 100, 0, 1, 4, 0}, {"account 2", 1000, 100, 0, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t line = ArmLine(c.value, c.buy, c.sell, 0, c.priceKind);
        TrendLineRecord& record = g_trendLines->records[line];
        // ArmLine sets the rung flag for -1 shares, and the count is then put to 0. This gives an
        // armed rung without shares, unlike the case in which no rung is set.
        if (c.buy < 0) record.buyRung = 1, record.buyShares = 0;
        record.marginKind = c.marginKind;
        record.account = c.account;
        EXPECT_EQ(PlaceLineOrder(line), 0);
        EXPECT_EQ(record.orderState, kOrderWaiting);
    }
    EXPECT_TRUE(peer_.written.empty());
}

TEST_F(RssOrderTest, AFailedWriteIsNoOrderAndTheLineKeepsWaiting)
{
    Connect();
    const int32_t line = ArmLine(1000, 100, 0, 0, 1);
    peer_.failWritesLeft = 1;
    g_uiEventLog.nextAnswer = kAnswerCancel;
    EXPECT_EQ(PlaceLineOrder(line), 0);
    // State and id change after a successful write, so a failed one leaves the line ready to be
    // tried again.
    EXPECT_EQ(g_trendLines->records[line].orderState, kOrderWaiting);
    EXPECT_EQ(g_trendLines->records[line].orderId, 0);
    EXPECT_NE(Log().find(kExpectWriteFailedMarker), std::string::npos);
    // The log must not contain the marker of a sent order, since a reader would take it as proof
    // that the order went out.
    EXPECT_EQ(Log().find(kExpectSentMarker), std::string::npos);

    // With the link closed nothing is written at all, and the log gives that reason under a marker
    // of its own.
    CloseRssMailslot();
    EXPECT_EQ(PlaceLineOrder(line), 0);
    EXPECT_EQ(g_trendLines->records[line].orderState, kOrderWaiting);
    EXPECT_NE(Log().find(kExpectLinkClosedMarker), std::string::npos);
}

TEST_F(RssOrderTest, RepliesAreLoggedAndTheLockTextLocksTheLine)
{
    const int32_t line = ArmLine(1000, 100, 0, 0, 1);
    g_trendLines->records[line].orderState = kOrderSent;
    g_trendLines->records[line].orderId = 4242;
    // Replies go straight into the parser and find their line through the order id, so no open
    // link is needed.
    EXPECT_EQ(Parse("Rtn_RssStockOrder_v,4242"), 0);
    EXPECT_NE(Log().find(kExpectReplyPlaced4242), std::string::npos);
    // Only the first two commas separate fields; the text keeps its own comma. The line end is
    // stripped before the log adds its closing mark and line end.
    EXPECT_EQ(Parse("Rtn_RssMarginOpenOrder_v,4242,some text, with a comma\r\n"), 0);
    EXPECT_NE(Log().find("4242)\x81\x46some text, with a comma\x81\x42\r\n"), std::string::npos);
    EXPECT_EQ(g_trendLines->records[line].orderState, kOrderSent);
    // This one text changes the state. The free text above was logged and left the line as sent.
    EXPECT_EQ(Parse(std::string("Rtn_RssStockOrder_v,4242,") + kExpectLockReply), 0);
    EXPECT_EQ(g_trendLines->records[line].orderState, kOrderLocked);
    // A reply without an id, or with 0 or a negative id, belongs to no order and leaves the log as
    // it was.
    const std::string before = Log();
    EXPECT_EQ(Parse("Rtn_RssStockOrder_v"), 0);
    EXPECT_EQ(Parse("Rtn_RssStockOrder_v,0,x"), 0);
    EXPECT_EQ(Parse("Rtn_RssStockOrder_v,-3"), 0);
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(Parse("Rtn_RssStockOrder_v,4243," + std::string(5000, 'x')), 0);   // cut, logged
    EXPECT_LT(Log().size(), before.size() + 2048);
}

TEST_F(RssOrderTest, OrderListsGoOnlyToPlainNamesInsideTheirFolders)
{
    // The second field names the file, and the whole message is appended as one line ended by a
    // line feed. Two messages with the same id therefore share a file.
    EXPECT_EQ(Parse("\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"777\""), 0);
    EXPECT_EQ(Parse("\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"-\""), 0);
    EXPECT_EQ(Parse("\"RssOrderList\",\"777\",\"x\""), 0);
    EXPECT_TRUE(Exists("RssOrderIDList/4242.csv"));
    EXPECT_TRUE(Exists("RssOrderList/777.csv"));
    const std::vector<uint8_t> ids = ReadBytes("RssOrderIDList/4242.csv");
    EXPECT_EQ(std::string(ids.begin(), ids.end()),
              "\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"777\"\n\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"-\"\n");

    // From inside the list folder, "..\stock" with the ending .csv would hit this file, so its
    // bytes show whether a name got out.
    WriteBytes("stock.csv", "keep", 4);
    // The names try path separators, a drive letter, the parent folder, Windows device names in
    // either case, a control character and excessive length. The message still counts as handled
    // and returns 0.
    for (const char* name : {"..\\stock", "../stock", "a\\b", "C:x", "..", "con", "LPT1", "a\tb",
                             "0123456789012345678901234567890123456789012345678901234567890123456789"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Parse(std::string("\"RssOrderList\",\"") + name + "\",\"x\""), 0);
    }
    EXPECT_EQ(ReadBytes("stock.csv"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    // The tag has to match in full. With the extra X the message falls through to the price rows
    // and fails there for lack of fields.
    EXPECT_EQ(Parse("\"RssOrderListX\",\"9\""), 2);   // no order list: a row without fields
    EXPECT_FALSE(Exists("RssOrderListX"));
    EXPECT_FALSE(IsPlainOrderFileName("", 0));
    EXPECT_TRUE(IsPlainOrderFileName("20261201-0001", 13));
}

TEST_F(RssOrderTest, AnOrderListFileStopsGrowingAtItsLimit)
{
    // The fields ahead of the filler take 21 bytes, so the message stays 11 bytes below the
    // largest size allowed. Large lines reach the file limit in few rounds.
    const std::string message = "\"RssOrderList\",\"777\"," + std::string(kRssMaxMessageBytes - 32, 'x');
    const int64_t lineBytes = static_cast<int64_t>(message.size()) + 1;
    const int64_t lines = kOrderListFileLimitBytes / lineBytes;
    for (int64_t i = 0; i < lines + 5; ++i) ASSERT_EQ(Parse(message), 0);
    // The division gives the lines that fit whole. The five beyond them are dropped without
    // leaving a part of a line, although Parse still returns 0.
    EXPECT_EQ(static_cast<int64_t>(ReadBytes("RssOrderList/777.csv").size()), lines * lineBytes);
}

TEST_F(RssOrderTest, ReadingAnOrdersFilesJoinsThemAndARungResetDeletesOnlyThem)
{
    EXPECT_EQ(ReadRssOrderFiles(4242, false), nullptr);
    WriteBytes("stock.csv", "keep", 4);
    std::filesystem::create_directories(FullPath("RssOrderIDList"));
    std::filesystem::create_directories(FullPath("RssOrderList"));
    // The three lines end in CR LF, in a lone CR and in nothing, and the reader must split at each
    // of them. Of the last fields, the path is refused, the hyphen means no list, and 777 names a
    // file.
    const std::string idText = "\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"..\\\\stock\"\r\n"
                               "\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"-\"\r"
                               "\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"777\"";
    WriteBytes("RssOrderIDList/4242.csv", idText.data(), idText.size());
    WriteBytes("RssOrderList/777.csv", "L1\nL2\n", 6);
    char* text = ReadRssOrderFiles(4242, false);
    ASSERT_NE(text, nullptr);
    // The id file comes first and unchanged, then a line break, then the list file.
    EXPECT_EQ(std::string(text), idText + "\r\nL1\nL2\n");
    free(text);
    // With true the files are deleted after reading; the text is still returned and still belongs
    // to the caller, who releases it with free.
    text = ReadRssOrderFiles(4242, true);
    free(text);
    EXPECT_FALSE(Exists("RssOrderIDList/4242.csv"));
    EXPECT_FALSE(Exists("RssOrderList/777.csv"));
    EXPECT_TRUE(Exists("stock.csv"));

    WriteBytes("RssOrderIDList/5.csv", "", 0);
    text = ReadRssOrderFiles(5, false);
    ASSERT_NE(text, nullptr);
    // An empty file gives an empty text, which is not the null pointer of a missing one.
    EXPECT_STREQ(text, "");
    free(text);
    // Thousands of empty fields in short lines name no list file, so the result is the text itself
    // plus the two bytes of the line break.
    std::string lines(5000, ',');
    for (size_t i = 100; i < lines.size(); i += 97) lines[i] = '\n';
    WriteBytes("RssOrderIDList/6.csv", lines.data(), lines.size());
    text = ReadRssOrderFiles(6, false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), lines.size() + 2);
    free(text);
}

TEST_F(RssOrderTest, TheLogKeepsItsNewestWholeLinesWithinTheLimit)
{
    std::string old;
    // Old lines are a little over 100 bytes long and together exceed the limit. Dropping whole
    // lines from the front therefore wastes less than one line, which is why 200 bytes of slack
    // are enough below.
    for (int i = 0; old.size() < 40000; ++i) old += "old line " + std::to_string(i) + std::string(90, '.') + "\r\n";
    WriteBytes(kAutoOrderLogFile, old.data(), old.size());
    AppendAutoOrderLog("newest");
    const std::string log = Log();
    EXPECT_LE(log.size(), static_cast<size_t>(kAutoOrderLogLimit));
    EXPECT_GT(log.size(), static_cast<size_t>(kAutoOrderLogLimit) - 200);
    EXPECT_EQ(log.rfind("old line ", 0), 0u);
    EXPECT_NE(log.find("] newest\r\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 8), "newest\r\n");
    // The part ahead of the new entry must be an unbroken tail of the old log: it has to be found
    // exactly its own length before the end.
    EXPECT_EQ(old.find(log.substr(0, log.find("[2026"))), old.size() - log.find("[2026"));
    EXPECT_EQ(std::string(AutoOrderLogText()), log);
    // The time stamp takes 21 characters, then come a space, the 6 of "newest" and the line end,
    // which makes 30.
    EXPECT_EQ(log.rfind("[2026/12/01 10:00:00] newest\r\n"), log.size() - 30);
    char* shown = LoadAutoOrderLogForWindow();
    ASSERT_NE(shown, nullptr);
    // The window's copy leaves out the first line of the log and is released by the caller.
    EXPECT_EQ(std::string(shown), log.substr(log.find('\n') + 1));
    free(shown);
}

TEST_F(RssOrderTest, ListItemsNameStateStockAndKind)
{
    const int32_t line = ArmLine(1000, 100, 0, 1, 1);
    char item[256];
    ASSERT_TRUE(FormatAutoOrderItem(line, item, sizeof item));
    EXPECT_EQ(std::string(item).find(std::string("\x81\x79") + kExpectWaiting + "\x81\x7a " + Code() + "("), 0u);
    // A state outside the known ones still gives an item, with a text that says so. State 0 and an
    // index of -1 give none.
    g_trendLines->records[line].orderState = 9;
    ASSERT_TRUE(FormatAutoOrderItem(line, item, sizeof item));
    EXPECT_NE(std::string(item).find(kExpectUnknownState), std::string::npos);
    g_trendLines->records[line].orderState = 0;
    EXPECT_FALSE(FormatAutoOrderItem(line, item, sizeof item));
    EXPECT_FALSE(FormatAutoOrderItem(-1, item, sizeof item));
}

}  // namespace

namespace {

bool s_kindAnswer = false;
bool AnswerKind()
{
    // The setting changes before the answer is returned, so cancelling has to bring back a kind
    // that was saved before the question.
    g_settings.rssKind = 0;   // the user picked the other kind first
    return s_kindAnswer;
}

TEST_F(RssLinkTest, TheReceiveSwitchAsksForTheKindAndCancelRestoresIt)
{
    g_rssLinkHooks.chooseRssKind = AnswerKind;
    g_settings.rssKind = 1;
    g_settings.rssReceiveOn = 0;
    s_kindAnswer = false;
    ToggleRssReceive();
    EXPECT_EQ(g_settings.rssReceiveOn, 0);
    // The hook had put 0 here, so the 1 shows that the old kind was restored.
    EXPECT_EQ(g_settings.rssKind, 1);
    EXPECT_FALSE(IsRssLinkOpen());
    EXPECT_EQ(s_status[1], kExpectStopped);

    // Accepting keeps the new kind 0 and opens the link in the same call.
    s_kindAnswer = true;
    ToggleRssReceive();
    EXPECT_EQ(g_settings.rssReceiveOn, 1);
    EXPECT_EQ(g_settings.rssKind, 0);
    EXPECT_TRUE(IsRssLinkOpen());
    EXPECT_EQ(s_status[1], kExpectSearching);

    ToggleRssReceive();
    EXPECT_EQ(g_settings.rssReceiveOn, 0);
    EXPECT_FALSE(IsRssLinkOpen());
    // Besides the link's own state, the receiving end at the peer must be gone too.
    EXPECT_FALSE(peer_.inboundMade);
    EXPECT_EQ(s_status[1], kExpectStopped);
}

}  // namespace

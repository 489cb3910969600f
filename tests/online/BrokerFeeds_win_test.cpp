// The broker's two worker threads over WinINet against the broker's local
// stand-in, which answers the market-price and history requests from a
// small fixture market: the stored session is probed, the real-time rounds
// ask under the broker's codes and their quotes reach the idle pass, a
// failed round ends reception, and a past-price run stores the histories
// and the split of the replies.
#include "BrokerTestSupport.h"
#include "StandIns.h"

#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerFeedsTexts.h"
#include "online/BrokerFiles.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "online/RealtimeFeed.h"
#include "online/RssLink.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The limit handed to each StepUntil wait in these tests. The worker threads finish in their own
// time, so the tests wait for a condition instead of sleeping for a fixed span.
constexpr int kWaitSeconds = 20;
// The stocks put into the table. The broker knows two of them by other codes, 1001 as 101 and 1004
// as 179; the other three keep theirs. The last test expects one split per entry, so its count of
// 5 follows from this list.
const char* const kCodes[] = {"1001", "1004", "1301", "6758", "7203"};

// The fixture market's quotes: every stock of the table under its broker
// code, 1301 with an open of 0 (no trade yet).
std::string MarketPriceReply()
{
    std::string text = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[";
    // Same order as kCodes, with the broker's own codes in the first two places. A stock added to
    // kCodes needs its broker code here as well.
    const char* brokerCodes[] = {"101", "179", "1301", "6758", "7203"};
    for (const char* code : brokerCodes) {
        const bool noTrade = strcmp(code, "1301") == 0;
        // The comma goes before each object but the first. Comparing pointers is enough here,
        // because code is a copy of one of the array's own elements.
        text += std::string(code == brokerCodes[0] ? "" : ",") + "{\"sIssueCode\":\"" + code +
                "\",\"pDPP\":\"1234\",\"pDOP\":\"" + (noTrade ? "0" : "1200") +
                "\",\"pDHP\":\"1250\",\"pDLP\":\"1190\",\"pDV\":\"5000\",\"tDPP:T\":\"10:00\"}";
    }
    return text + "]}";
}

// Nine trading days up to 30 Nov 2026 (23 Nov a holiday) for every stock, with a 1:2 split on
// 25 Nov.
std::string HistoryReply()
{
    std::string text = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPriceHistory\":[";
    // The weekends of 21 and 28 Nov and the holiday explain the jumps from 20 to 24 and from 27 to
    // 30. The length of this list is the bar count that the history test expects for each stock.
    const char* dates[] = {"20261117", "20261118", "20261119", "20261120", "20261124",
                           "20261125", "20261126", "20261127", "20261130"};
    for (const char* date : dates) {
        const bool split = strcmp(date, "20261125") == 0;
        // Ordinary days carry both split fields too, but empty, so an empty field must not be
        // taken for a split. 25 Nov sends 1 and 2.
        text += std::string(date == dates[0] ? "" : ",") + "{\"sDate\":\"" + date +
                "\",\"pDOP\":\"100\",\"pDHP\":\"110\",\"pDLP\":\"90\",\"pDPP\":\"105\",\"pDV\":\"1000\"" +
                (split ? ",\"pSPUO\":\"1\",\"pSPUC\":\"2\"" : ",\"pSPUO\":\"\",\"pSPUC\":\"\"") + "}";
    }
    return text + "]}";
}

// Codes in the order they were applied, with repeats when later rounds bring the same stock again.
// No lock guards the list, so the hook has to run on the thread that reads it, the one calling
// ProcessRealtimeQuotes.
std::vector<PackedStockCode> s_applied;
// Keeps the code and drops the bar and its date, so the tests built on it prove which stocks
// arrive and under which code, not the prices.
bool RecordQuote(PackedStockCode code, const DailyBar&, PackedDate, int32_t)
{
    s_applied.push_back(code);
    return true;
}
uint32_t OneSecond() { return 1000; }
// The three charts show 7203, the index 1004 and 6758.
int ThreeCharts(PackedStockCode codes[3], int32_t groups[3])
{
    const char* shown[] = {"7203", "1004", "6758"};
    for (int chart = 0; chart < 3; ++chart) {
        codes[chart] = TextToStockCode(shown[chart]);
        groups[chart] = -1;
    }
    return 3;
}

class BrokerFeedsWire : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        // A skip returns from SetUp at once, yet GoogleTest still runs TearDown, which therefore
        // has to cope with a feed that was never started.
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        // The stored session of an earlier run, pointing at the stand-in:
        // the start probes it and needs no key.
        ASSERT_TRUE(LoadStoredSession(StandIns::BaseUrl("broker"), 1));
        g_privateSettings.brokerFetchAllowed = 1;
        g_privateSettings.dataSource = 2;
        g_privateSettings.batchSize = 120;
        auto master = std::make_unique<StockInfoFile>();
        // Zeroed before the count and records are filled, so each field not set below is 0.
        memset(master.get(), 0, sizeof(StockInfoFile));
        master->count = static_cast<int32_t>(std::size(kCodes));
        for (int i = 0; i < master->count; ++i) {
            master->records[i].code = TextToStockCode(kCodes[i]);
            master->records[i].market = 1;
            master->records[i].tradingUnit = 100;
        }
        // The block is released when SetUp ends; the tests read the merged records through
        // g_stockTable, never through master.
        ASSERT_TRUE(MergeStockInfo(master.get()));
        LoadKenDat();
        // Comes after LoadKenDat so that splits it may have loaded are discarded too. The last
        // test counts from an empty table.
        if (g_splitTable) g_splitTable->count = 0;
        s_applied.clear();
        // The hooks are in place before a test starts either worker, so the first round already
        // uses them.
        g_rssLinkHooks.applyRealtimeQuote = RecordQuote;
        g_realtimeFeedHooks.pollInterval = OneSecond;
        g_realtimeFeedHooks.readShownCharts = ThreeCharts;
        g_historyFeedHooks.pacingMs = 0;
        ResetUiEventLog();
    }
    void TearDown() override
    {
        // Both workers are stopped before their hooks are reset and the split table is freed. A
        // test that left early on a failed ASSERT may still have one running.
        ShutdownRealtimePolling();
        ShutdownAutoHistoryFetch();
        ResetRealtimeFeedHooks();
        ResetHistoryFeedHooks();
        g_rssLinkHooks.applyRealtimeQuote = nullptr;
        FreeSplitTable();
        ForgetLocalFolder();
        BrokerTest::TearDown();
    }
    bool Applied(const char* code) const
    {
        for (PackedStockCode applied : s_applied)
            if (applied == TextToStockCode(code)) return true;
        return false;
    }
    static std::string AppliedText()
    {
        std::string text;
        for (PackedStockCode code : s_applied) {
            // Four characters of the code and the terminating zero.
            char buffer[5];
            StockCodeToBuffer(code, buffer);
            text += std::string(buffer) + " ";
        }
        return text;
    }
    // The decoded targets of the requests that named the key.
    std::vector<std::string> RequestsWith(const char* key) const
    {
        std::vector<std::string> found;
        for (const StandInRequest& request : standIns_.Requests()) {
            const std::string text = DecodedTarget(request.target);
            // A plain substring search, so the caller decides how exact the match is. A key ending
            // in a quotation mark, CLMMfdsGetMarketPrice", leaves out the
            // CLMMfdsGetMarketPriceHistory requests that the bare name would also find.
            if (text.find(key) != std::string::npos) found.push_back(text);
        }
        return found;
    }
    // The index is used without a check, so the code must be one of the table's; the callers pass
    // entries of kCodes.
    static StockRecord& RecordOf(const char* code) { return g_stockTable->records[FindStockIndex(TextToStockCode(code))]; }

    StandIns standIns_;
};

}  // namespace

TEST_F(BrokerFeedsWire, QuotesOfTheRoundsReachTheIdlePassUnderTheTablesCodes)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200, MarketPriceReply()}});
    ToggleRealtimeFeed();
    ASSERT_TRUE(IsRealtimePollingRunning());
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 1);
    ProcessRealtimeQuotes();   // the idle pass tells the thread the charts' stocks
    // The rounds run on the worker, but quotes are applied in the idle pass, so the wait keeps
    // calling ProcessRealtimeQuotes until all three chart stocks have come back under the table's
    // codes.
    ASSERT_TRUE(StepUntil([this] { return Applied("7203") && Applied("1004") && Applied("6758"); },
                          [] { ProcessRealtimeQuotes(); }, kWaitSeconds))
        << "quotes applied: " << AppliedText() << " asked: " << RequestsWith("CLMMfdsGetMarketPrice\"").back();
    EXPECT_FALSE(Applied("1301")) << "an open of 0 is not queued";
    const std::vector<std::string> rounds = RequestsWith("CLMMfdsGetMarketPrice\"");
    ASSERT_FALSE(rounds.empty());
    bool askedAs179 = false;
    for (const std::string& round : rounds) {
        // The table's 1004 must not show up anywhere in a request, since the broker's code for it
        // is 179.
        EXPECT_EQ(round.find("1004"), std::string::npos) << round;
        // The leading comma or quotation mark ties the match to the start of a code: a stock 7179
        // would not count as 179.
        askedAs179 = askedAs179 || round.find(",179") != std::string::npos || round.find("\"179") != std::string::npos;
    }
    EXPECT_TRUE(askedAs179) << rounds.back();
    ToggleRealtimeFeed();
    EXPECT_FALSE(IsRealtimePollingRunning());
}

TEST_F(BrokerFeedsWire, AFailedRoundEndsReceptionAndDropsTheSession)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200, MarketPriceReply()}});
    ToggleRealtimeFeed();
    ASSERT_TRUE(IsRealtimePollingRunning());
    // Swapped only once the feed is running. The start probes the stored session, so a 500 served
    // from the beginning would meet the probe and not a round.
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 500, "broken"}});
    ASSERT_TRUE(StepUntil([] { return g_privateSettings.realtimeFeedOn == 0; }, [] { ProcessRealtimeQuotes(); }, kWaitSeconds));
    EXPECT_FALSE(IsRealtimePollingRunning());
    EXPECT_EQ(g_brokerSession.open, 0);
    EXPECT_FALSE(Exists(kBrokerAccessFile));
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextFeedErrorCaption);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextFeedFailed);
}

TEST_F(BrokerFeedsWire, APastPriceRunStoresEveryHistoryAndTheSplitOnce)
{
    // The day after the fixture's last bar, so the newest history date a run can store is 30 Nov.
    SetClock(2026, 12, 1, 16, 0, 0);
    // The general price pattern matches history requests as well, so the narrower one is listed
    // before it.
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*CLMMfdsGetMarketPriceHistory*", 200, HistoryReply()},
                          {"broker", "/e_api_v4r10/price/*", 200, MarketPriceReply()}});
    StartAutoHistoryFetch();
    ASSERT_TRUE(IsAutoHistoryFetchRunning());
    ASSERT_TRUE(StepUntil([] { return !IsAutoHistoryFetchRunning(); }, [] { ProcessAutoHistoryResults(); }, kWaitSeconds));
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextHistoryDone);
    for (const char* code : kCodes) {
        EXPECT_EQ(RecordOf(code).dailyBarCount, 9) << code;
        // 1001 is left out because it is the reference: it is asked for again on each run, as the
        // second run below shows.
        if (strcmp(code, "1001") != 0) { EXPECT_EQ(RecordOf(code).historyCheckDate, PackDate(2026, 11, 30)) << code; }
    }
    EXPECT_FALSE(RequestsWith("\"sIssueCode\":\"101\"").empty()) << "the reference goes as 101";
    EXPECT_TRUE(RequestsWith("\"sIssueCode\":\"1001\"").empty());
    ASSERT_NE(g_splitTable, nullptr);
    int splitsOf7203 = 0;
    for (int i = 0; i < g_splitTable->count; ++i) {
        const SplitRecord& split = g_splitTable->records[i];
        if (split.code != TextToStockCode("7203")) continue;
        ++splitsOf7203;
        // The reply's 1 and 2 are stored as a ratio of 100, dated by the bar that carried them.
        EXPECT_EQ(split.ratio, 100);
        EXPECT_EQ(split.exDate, PackDate(2026, 11, 25));
    }
    EXPECT_EQ(splitsOf7203, 1);

    // A second run the same day asks for nothing but the reference.
    const size_t before = RequestsWith("CLMMfdsGetMarketPriceHistory").size();
    StartAutoHistoryFetch();
    ASSERT_TRUE(StepUntil([] { return !IsAutoHistoryFetchRunning(); }, [] { ProcessAutoHistoryResults(); }, kWaitSeconds));
    EXPECT_EQ(RequestsWith("CLMMfdsGetMarketPriceHistory").size(), before + 1);
    // The second run receives the reference's split again, so a total still at 5 shows that a
    // known split is not added twice.
    EXPECT_EQ(g_splitTable->count, 5) << "each stock's split once";
}

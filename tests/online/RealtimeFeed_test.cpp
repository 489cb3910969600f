// The real-time polling thread against a broker played by the test: the
// rounds, the queue, the idle pass that applies one quote, the stop and the
// failed round.
#include "BrokerTestSupport.h"

#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerFeedsTexts.h"
#include "online/BrokerFiles.h"
#include "online/OnlineLinks.h"
#include "online/RealtimeBatch.h"
#include "online/RealtimeFeed.h"
#include "online/RssLink.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/StockTable.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The broker as the test plays it: every requested code gets a quote.
struct FakeBroker {
    // Guards requests, which FakeFetch extends on the polling thread while a test body reads it.
    // The two atomics need no lock, so a test can set them without holding it.
    std::mutex lock;
    std::vector<std::vector<PackedStockCode>> requests;
    std::atomic<int32_t> result{0};
    std::atomic<int32_t> openPrice{100};
};
// FakeFetch has no parameter for the broker, so it finds it here. The pointer must be set before
// polling starts and stay valid until the thread has ended.
FakeBroker* s_broker = nullptr;

int32_t FakeFetch(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries, int capacity)
{
    // A request larger than the answer array is refused before it is recorded, so neither requests
    // nor entries changes.
    if (count > capacity) return kBrokerInvalidParameter;
    {
        std::lock_guard<std::mutex> hold(s_broker->lock);
        s_broker->requests.emplace_back(codes, codes + count);
    }
    for (int i = 0; i < count; ++i) {
        entries[i] = BrokerQuoteEntry{};
        entries[i].code = codes[i];
        // Hour, minute and second are packed from bit 16 downwards, so this is 10:05:00.
        entries[i].time = 10 << 16 | 5 << 8;
        entries[i].date = GetTodayPacked();
        // With the default of 100 the open lies between the low of 90 and the high of 120. Setting
        // openPrice to 0 changes this one value and leaves the rest of the quote as it was.
        entries[i].open = s_broker->openPrice;
        entries[i].high = 120;
        entries[i].low = 90;
        entries[i].current = 110;
        entries[i].volume = 5000;
    }
    // The entries are filled even when result is an error, so a failed round can be recognised by
    // its return value alone.
    return s_broker->result;
}

uint32_t ShortInterval() { return 1; }

// A request that hangs until the test lets it go.
HeldRequest s_feedRequest;
int32_t HangingFetch(const PackedStockCode*, int, BrokerQuoteEntry*, int)
{
    s_feedRequest.Wait();
    return kBrokerStopped;
}
bool LoggedIn() { return true; }

std::vector<PackedStockCode> s_applied;
bool RecordQuote(PackedStockCode code, const DailyBar&, PackedDate, int32_t)
{
    s_applied.push_back(code);
    return true;
}

class RealtimeFeedThreadTest : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        s_broker = &broker_;
        s_applied.clear();
        g_realtimeFeedHooks.ensureLogin = LoggedIn;
        g_realtimeFeedHooks.fetchMarketPrices = FakeFetch;
        g_realtimeFeedHooks.pollInterval = ShortInterval;
        g_rssLinkHooks.applyRealtimeQuote = RecordQuote;
        // The codes run from 1000 to 1199. With 200 stocks and a batch size of 120, one request
        // cannot cover the table.
        g_stockTable->count = 200;
        for (int i = 0; i < 200; ++i) {
            char text[8];
            snprintf(text, sizeof text, "%04d", 1000 + i);
            g_stockTable->records[i].info.code = TextToStockCode(text);
        }
        g_brokerSession.open = 1;
        g_privateSettings.batchSize = 120;
    }
    void TearDown() override
    {
        // The thread has to end first: FakeFetch reads s_broker, which is cleared below, and
        // broker_ dies with the fixture.
        ShutdownRealtimePolling();
        ResetRealtimeFeedHooks();
        g_rssLinkHooks.applyRealtimeQuote = nullptr;
        g_stockTable->count = 0;
        s_broker = nullptr;
        BrokerTest::TearDown();
    }
    static void WaitForQueued(int32_t count)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test body
        // goes on after a timeout.
        ASSERT_TRUE(WaitFor([count] { return QueuedQuoteCount() >= count; })) << "queued " << QueuedQuoteCount();
    }
    FakeBroker broker_;
};

}  // namespace

TEST_F(RealtimeFeedThreadTest, QuotesQueuedByTheThreadAreAppliedOnePerPass)
{
    ToggleRealtimeFeed();
    ASSERT_TRUE(IsRealtimePollingRunning());
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 1);
    WaitForQueued(1);
    ProcessRealtimeQuotes();
    // More quotes may be waiting by now; exactly one applied shows that a pass takes a single
    // quote from the queue.
    ASSERT_EQ(s_applied.size(), 1u);
    EXPECT_EQ(s_applied[0], TextToStockCode("1001")) << "the main index comes first";
    ToggleRealtimeFeed();
    EXPECT_FALSE(IsRealtimePollingRunning());
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 0);
}

TEST_F(RealtimeFeedThreadTest, AFullQueueHoldsTheThreadAndTheStopReleasesIt)
{
    ToggleRealtimeFeed();
    WaitForQueued(kQuoteQueueSlots);
    // The thread now waits for a free slot inside its round.
    ToggleRealtimeFeed();
    EXPECT_FALSE(IsRealtimePollingRunning());
    EXPECT_EQ(QueuedQuoteCount(), kQuoteQueueSlots) << "queued quotes stay for the next run";
}

TEST_F(RealtimeFeedThreadTest, IndexCodesTravelAsTheBrokersAndComeBackAsTheTables)
{
    ToggleRealtimeFeed();
    WaitForQueued(3);
    ToggleRealtimeFeed();
    {
        std::lock_guard<std::mutex> hold(broker_.lock);
        ASSERT_FALSE(broker_.requests.empty());
        // Table code 1001 leaves as the three characters 101 with a zero in fourth place.
        // FakeFetch echoes that code, so the 1001 applied in the first test shows the conversion
        // back.
        EXPECT_EQ(broker_.requests[0][0], PackCode('1', '0', '1', 0));
        EXPECT_EQ(broker_.requests[0][1], PackCode('1', '5', '1', 0));
        EXPECT_LE(broker_.requests[0].size(), 120u);
    }
    // The switch is set by hand while no thread runs. At least three quotes are queued, yet none
    // is applied, so the running thread decides and not the setting.
    g_privateSettings.realtimeFeedOn = 1;
    ProcessRealtimeQuotes();   // quotes are taken only while the thread runs
    EXPECT_TRUE(s_applied.empty());
}

TEST_F(RealtimeFeedThreadTest, AnOpenOfZeroIsNotQueued)
{
    broker_.openPrice = 0;
    ToggleRealtimeFeed();
    // A second request means the thread is past its first answer. Without this wait, a count of 0
    // could just mean that no quote had arrived yet.
    EXPECT_TRUE(WaitFor([this] {
        std::lock_guard<std::mutex> hold(broker_.lock);
        return broker_.requests.size() >= 2;
    }));
    ToggleRealtimeFeed();
    EXPECT_EQ(QueuedQuoteCount(), 0);
}

TEST_F(RealtimeFeedThreadTest, AFailedRoundSwitchesTheFeedOffAndDropsTheSession)
{
    broker_.result = kBrokerNetworkError;
    // A one-byte file is planted so that its absence at the end proves the removal.
    WriteBytes(kBrokerAccessFile, "x", 1);
    ToggleRealtimeFeed();
    // The wait runs the idle pass itself, because the test has no message loop that would do it.
    ASSERT_TRUE(WaitFor([] {
        ProcessRealtimeQuotes();
        return !IsRealtimePollingRunning();
    }));
    EXPECT_FALSE(IsRealtimePollingRunning());
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 0);
    EXPECT_EQ(g_brokerSession.open, 0);
    EXPECT_FALSE(Exists(kBrokerAccessFile));
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextFeedErrorCaption);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextFeedFailed);
}

TEST_F(RealtimeFeedThreadTest, WithoutASessionNothingStarts)
{
    // The fixture's LoggedIn would report success without a session, so the hooks are reset before
    // the session is closed.
    g_realtimeFeedHooks = {};
    ResetRealtimeFeedHooks();
    g_brokerSession.open = 0;
    ToggleRealtimeFeed();
    EXPECT_FALSE(IsRealtimePollingRunning());
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 0);
    EXPECT_NE(g_uiEventLog.lastMessage[0], 0) << "the login tells why";
    EXPECT_STRNE(g_uiEventLog.lastMessage, kTextFeedNotStarted);
}

TEST_F(RealtimeFeedThreadTest, AStartWhileAStoppedThreadStillRunsIsRefused)
{
    // The request must be held before the thread starts, or the first fetch could return at once
    // and the stop would find nothing to wait for.
    s_feedRequest.held = true;
    s_feedRequest.asked = false;
    g_realtimeFeedHooks.fetchMarketPrices = HangingFetch;
    g_realtimeFeedHooks.stopWaitMs = kShortStopWaitMs;
    ToggleRealtimeFeed();
    ASSERT_TRUE(StepUntil([] { return s_feedRequest.asked.load(); }, [] {}));
    ToggleRealtimeFeed();   // its request outlasts the stop's wait
    EXPECT_TRUE(IsRealtimePollingRunning()) << "a thread that did not end still counts";
    // The previous toggle switched the feed off, so this one is a start. It is refused while the
    // old thread lives, and the switch stays 0.
    ToggleRealtimeFeed();
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextOldThreadRuns);
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 0);
    s_feedRequest.held = false;
    ASSERT_TRUE(StepUntil([] { return !IsRealtimePollingRunning(); }, [] { ProcessRealtimeQuotes(); }));
    ToggleRealtimeFeed();
    EXPECT_TRUE(IsRealtimePollingRunning()) << "once it ended, polling starts again";
}

// The past-price thread against a broker played by the test: the walk, the
// notices the idle pass applies, the splits of a reply and the re-logins.
#include "BrokerTestSupport.h"

#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerFeedsTexts.h"
#include "online/BrokerFiles.h"
#include "online/BrokerPrices.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "online/RealtimeBatch.h"
#include "online/RealtimeFeed.h"
#include "platform/Ui.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr PackedDate kFirstDay = PackDate(2026, 11, 21);   // ten days up to yesterday, 30 Nov
constexpr PackedDate kYesterday = PackDate(2026, 11, 30);

// Both are atomic because the test's thread and the feed's thread use them. A value other than 0
// makes each request fail with that code.
std::atomic<int32_t> s_failWith{0};
std::atomic<int> s_requests{0};

// Plays the broker's answer to one request. It counts first, so failed tries are counted too, then
// turns the broker's code back into the table's form to choose the answer: no prices for 9984,
// otherwise ten bars that end yesterday.
int32_t FakeHistory(PackedStockCode apiCode, const char*, PriceSeries* series)
{
    ++s_requests;
    if (s_failWith) return s_failWith;
    const PackedStockCode code = FromBrokerCode(apiCode);
    if (code == TextToStockCode("9984")) return kBrokerNoPrices;
    SeriesBuffer made = MakeSeries(code, 10, kFirstDay, 100);
    memcpy(series, made.get(), sizeof(PriceSeries));
    if (code == TextToStockCode("6758")) {
        // The reply file as the request keeps it, listing a split.
        char name[64], path[kMaxPathBytes], folder[kMaxPathBytes];
        MakeDataRootPath(kBrokerHistoryFolder, folder, sizeof folder);
        if (!PlatformFolderExists(folder)) PlatformCreateFolder(folder);
        // The name is built from the broker's form of the code, which is what the request was
        // given, and not from the converted one.
        BrokerHistoryFileName(apiCode, name, sizeof name);
        MakeDataRootPath(name, path, sizeof path);
        // One old share becomes two on 25 November, which the run should record as a ratio of 100,
        // meaning 100 percent more shares.
        const std::string reply = "{\"p_errno\":\"0\",\"a\":[{\"sDate\":\"20261125\",\"pSPUO\":\"1\",\"pSPUC\":\"2\"}]}";
        WriteWholeFile(path, reply.data(), static_cast<int64_t>(reply.size()));
    }
    return kBrokerOk;
}

bool ReloginWorks() { return true; }

// A request that hangs until the test lets it go.
HeldRequest s_request;
// The series is left unfilled. Once released, the request reports a stop, so the run ends without
// a result for the stock.
int32_t HangingHistory(PackedStockCode, const char*, PriceSeries*)
{
    s_request.Wait();
    return kBrokerStopped;
}
bool SessionThere() { return true; }

// Gives each test an open session, hooks that play the broker, and five stocks whose local files
// differ in how much they lack. The feed's thread makes the requests, while the test's thread
// plays the idle pass by calling ProcessAutoHistoryResults. Tests change hooks or settings before
// they start a run.
class HistoryFeedThreadTest : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        s_failWith = 0;
        s_requests = 0;
        g_historyFeedHooks.fetchHistory = FakeHistory;
        g_historyFeedHooks.pacingMs = 0;
        g_historyFeedHooks.relogin = ReloginWorks;
        g_historyFeedHooks.ensureLogin = SessionThere;
        g_brokerSession.open = 1;
        LoadKenDat();
        // The table may already exist when a test begins. Emptying it makes the count of splits
        // show only what this test's run added.
        if (g_splitTable) g_splitTable->count = 0;
        auto master = std::make_unique<StockInfoFile>();
        memset(master.get(), 0, sizeof(StockInfoFile));
        const char* codes[] = {"1001", "1301", "6758", "7203", "9984"};
        master->count = 5;
        for (int i = 0; i < 5; ++i) {
            master->records[i].code = TextToStockCode(codes[i]);
            master->records[i].market = 1;
            master->records[i].tradingUnit = 100;
        }
        ASSERT_TRUE(MergeStockInfo(master.get()));
        // 7203 complete, 1301 two days short, 6758 and 9984 without a file.
        SeriesBuffer complete = MakeSeries(TextToStockCode("7203"), 10, kFirstDay, 500);
        WriteBytes("DAY/7203", complete.get(), static_cast<size_t>(SeriesFileBytes(10)));
        SeriesBuffer shorter = MakeSeries(TextToStockCode("1301"), 8, kFirstDay, 500);
        WriteBytes("DAY/1301", shorter.get(), static_cast<size_t>(SeriesFileBytes(8)));
        // The files are written directly, so the counts in the stock table are set by hand to
        // match them.
        RecordOf("7203").dailyBarCount = 10;
        RecordOf("1301").dailyBarCount = 8;
        // Comes last, so that a message from the set-up cannot pass for one from the run.
        ResetUiEventLog();
    }
    void TearDown() override
    {
        // The thread is shut down first, because it works with the hooks and the split table that
        // the next lines reset and free.
        ShutdownAutoHistoryFetch();
        ResetHistoryFeedHooks();
        FreeSplitTable();
        BrokerTest::TearDown();
    }
    static StockRecord& RecordOf(const char* code)
    {
        return g_stockTable->records[FindStockIndex(TextToStockCode(code))];
    }
    // The thread's notices take effect only when the idle pass applies them, so each poll runs
    // that pass before asking whether the run is over. A failed ASSERT leaves only this helper.
    static void RunUntilStopped()
    {
        ASSERT_TRUE(WaitFor([] {
            ProcessAutoHistoryResults();
            return !IsAutoHistoryFetchRunning();
        }));
    }
};

}  // namespace

TEST_F(HistoryFeedThreadTest, AWholeRunFetchesWhatIsMissingAndEndsWithTheMessage)
{
    StartAutoHistoryFetch();
    ASSERT_TRUE(IsAutoHistoryFetchRunning());
    RunUntilStopped();
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextHistoryDone);
    const HistoryRunCounts counts = GetHistoryRunCounts();
    EXPECT_EQ(counts.total, 5);
    // A stock counts as either fetched or complete. 9984, for which the broker has no prices, is
    // among the five as well.
    EXPECT_EQ(counts.fetched + counts.complete, 5);
    EXPECT_EQ(s_requests.load(), 4) << "the reference, 1301, 6758 and 9984; 7203 was complete";
    EXPECT_EQ(RecordOf("1301").dailyBarCount, 10);
    EXPECT_EQ(RecordOf("1301").historyCheckDate, kYesterday);
    EXPECT_EQ(RecordOf("9984").historyCheckDate, kYesterday) << "no data: complete for the day";
    // 7203 was complete by its own bars, so no request was made for it and no check date was set.
    EXPECT_EQ(RecordOf("7203").historyCheckDate, 0u);
    for (const char* code : {"1001", "1301", "6758", "7203", "9984"})
        EXPECT_TRUE(IsHistoryStockDone(FindStockIndex(TextToStockCode(code)))) << code;
    ASSERT_NE(g_splitTable, nullptr);
    ASSERT_EQ(g_splitTable->count, 1);
    EXPECT_EQ(g_splitTable->records[0].ratio, 100);
    EXPECT_EQ(g_splitTable->records[0].exDate, PackDate(2026, 11, 25));
    EXPECT_FALSE(Exists("TMPDOWN/historical_prices_6758.json")) << "the reply file is deleted once read";
}

TEST_F(HistoryFeedThreadTest, ACheckedStockIsNotFetchedAgainTheSameDay)
{
    // The check date alone settles it: 1301 still has 8 of 10 bars, yet the requests drop from
    // four to three and its count stays at 8.
    RecordOf("1301").historyCheckDate = kYesterday;
    StartAutoHistoryFetch();
    RunUntilStopped();
    EXPECT_EQ(s_requests.load(), 3) << "the reference, 6758 and 9984";
    EXPECT_EQ(RecordOf("1301").dailyBarCount, 8);
}

TEST_F(HistoryFeedThreadTest, FourConnectionFailuresInARowGiveUpWithTheMessage)
{
    s_failWith = kBrokerNetworkError;
    StartAutoHistoryFetch();
    // Waits for the message and not for the end of the thread, because a failed run is followed by
    // a new login and another run. Only the fourth failure in a row brings the message.
    ASSERT_TRUE(WaitFor([] {
        ProcessAutoHistoryResults();
        return g_uiEventLog.messages != 0;
    }));
    EXPECT_FALSE(IsAutoHistoryFetchRunning());
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextHistoryRepeatedErrors);
    EXPECT_EQ(g_brokerSession.open, 0);
    EXPECT_EQ(s_requests.load(), 4 * 4) << "four runs of four tries each";
}

TEST_F(HistoryFeedThreadTest, TheStopEndsAPacedRunAtOnce)
{
    // With an hour between requests, the run cannot get past its pause by itself within the test.
    // Waiting for the first request makes sure that the stop meets a walk under way.
    g_historyFeedHooks.pacingMs = 3600000;
    StartAutoHistoryFetch();
    ASSERT_TRUE(WaitFor([] { return s_requests.load() >= 1; }));
    StopAutoHistoryFetch();
    EXPECT_FALSE(IsAutoHistoryFetchRunning());
}

TEST_F(HistoryFeedThreadTest, InTimeBackModeNoDailyFileChanges)
{
    const std::vector<uint8_t> before = ReadBytes("DAY/1301");
    // The pause is set before the start, so the thread finds it before its first request.
    PauseAutoHistoryFetch(true);
    StartAutoHistoryFetch();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    // Bars that had been changed only in memory would reach the disk here, so the comparison below
    // would show them too.
    FlushDailyCache();
    EXPECT_EQ(ReadBytes("DAY/1301"), before);
    EXPECT_FALSE(Exists("DAY/6758"));
    EXPECT_EQ(s_requests.load(), 0) << "the paused thread asks for nothing";
    PauseAutoHistoryFetch(false);
    RunUntilStopped();
    FlushDailyCache();
    EXPECT_NE(ReadBytes("DAY/1301"), before) << "resumed, it fetches as usual";
}

TEST_F(HistoryFeedThreadTest, TheOneStockFetchStoresTheStockOrSaysItFailed)
{
    g_privateSettings.dataSource = 2;
    g_privateSettings.brokerFetchAllowed = 1;
    // This fetch is done when the call returns, so its results are checked at once, without a wait
    // or an idle pass.
    FetchFullHistoryOfStock(TextToStockCode("6758"));
    EXPECT_EQ(RecordOf("6758").dailyBarCount, 10);
    EXPECT_EQ(RecordOf("6758").historyCheckDate, kYesterday);
    EXPECT_EQ(g_uiEventLog.lastMessage[0], 0) << g_uiEventLog.lastMessage;
    s_failWith = kBrokerNetworkError;
    FetchFullHistoryOfStock(TextToStockCode("1301"));
    EXPECT_EQ(RecordOf("1301").dailyBarCount, 8) << "nothing stored";
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextOneStockFailed);
    // One request for 6758, which succeeded at the first try, plus all the tries for 1301, which
    // failed each time.
    EXPECT_EQ(s_requests.load(), 1 + kHistoryFetchTries);
    ResetUiEventLog();
    g_privateSettings.dataSource = 0;
    FetchFullHistoryOfStock(TextToStockCode("1301"));
    EXPECT_EQ(s_requests.load(), 1 + kHistoryFetchTries) << "only with the broker as the source";
}

TEST_F(HistoryFeedThreadTest, AStartWhileAStoppedThreadStillRunsIsRefused)
{
    // Must be set before the start; otherwise the first request could run through before the test
    // holds it.
    s_request.held = true;
    s_request.asked = false;
    g_historyFeedHooks.fetchHistory = HangingHistory;
    // Keeps the stop's wait short, so that StopAutoHistoryFetch returns while the request still
    // hangs.
    g_historyFeedHooks.stopWaitMs = kShortStopWaitMs;
    g_privateSettings.autoPastFetchOn = 1;
    StartAutoHistoryFetch();
    ASSERT_TRUE(StepUntil([] { return s_request.asked.load(); }, [] {}));
    StopAutoHistoryFetch();   // its request outlasts the stop's wait
    EXPECT_TRUE(IsAutoHistoryFetchRunning()) << "a thread that did not end still counts";
    StartAutoHistoryFetch();
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextHistoryNotStarted);
    // The refused start also switches the automatic fetch off in the settings, besides showing the
    // message.
    EXPECT_EQ(g_privateSettings.autoPastFetchOn, 0);
    s_request.held = false;
    ASSERT_TRUE(StepUntil([] { return !IsAutoHistoryFetchRunning(); }, [] { ProcessAutoHistoryResults(); }));
    // The hook is exchanged only after the old thread has ended, so it does not change under a
    // thread that may still call it.
    g_historyFeedHooks.fetchHistory = FakeHistory;
    StartAutoHistoryFetch();
    EXPECT_TRUE(IsAutoHistoryFetchRunning()) << "once it ended, a new run starts";
}

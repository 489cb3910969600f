/*
 * Moves broker quotes from a polling thread to the user-interface thread through one queue. The
 * thread builds a batch, fetches it and queues the usable quotes; ProcessRealtimeQuotes, run on
 * the user-interface side, takes out one per pass, applies it and feeds the measured time back
 * into the choice of batch size. Atomic flags carry the rest: a failed round is only marked by the
 * thread, and the other side then stops polling and tells the user. A stop can time out, so a
 * start first settles the old thread and refuses to run beside one that is still alive.
 */
#include "online/RealtimeFeed.h"

#include "analysis/Groups.h"
#include "chart/TrendLines.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeedsTexts.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/BrokerStop.h"
#include "online/FeedQueue.h"
#include "online/FeedThread.h"
#include "online/RealtimeBatch.h"
#include "online/RssLink.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

using QuoteQueue = FeedQueue<BrokerQuoteRecord, kQuoteQueueSlots>;

namespace {

// 55,800 seconds. CountSameData returns at this value too, so 15:30:01 is the first second that
// can end reception.
constexpr int32_t kSameDataStopAfter = 15 * 3600 + 30 * 60;   // after 15:30:00
constexpr int kStatusPart = 1;
constexpr size_t kStatusBytes = 128;

// Made once and kept: a thread that outlived its stop still uses them.
QuoteQueue* s_quotes = nullptr;
FeedThread* s_thread = nullptr;

// Means started and not yet joined. It stays true after a stop that timed out, which keeps a
// second thread from starting.
std::atomic<bool> s_running{false};
std::atomic<bool> s_receiving{false};
// Raised by the polling thread and consumed in TakeFailedRound, because stopping means waiting for
// that very thread to end.
std::atomic<bool> s_failed{false};

// The charts on screen, published by the user-interface thread every idle
// pass, read by the thread: single words.
std::atomic<int32_t> s_shownCount{0};
std::atomic<PackedStockCode> s_shownCodes[kRealtimeChartSlots];
std::atomic<int32_t> s_shownGroups[kRealtimeChartSlots];

RealtimeBatchCursor s_cursor;      // the thread's own

// Sum and count belong together: the thread must not copy a new sum with an old count while a
// measured time is being added.
std::mutex s_statisticsLock;
ApplyStatistics s_statistics;
int32_t s_sameDataCount = 0;
// Begins with byte 1, so the first comparison in UpdateBrokerFeedStatus differs even from an empty
// text and the text is sent.
char s_lastStatus[kStatusBytes] = "\x01";

int NoCharts(PackedStockCode*, int32_t*) { return 0; }
// After a failed round the next start logs in afresh.
void DropSession()
{
    CloseBrokerSession();
    g_brokerSession.open = 0;
    DeleteBrokerAccessFile();
}

int32_t SecondsOfDayNow()
{
    const LocalTime now = PlatformGetLocalTime();
    return now.hour * 3600 + now.minute * 60 + now.second;
}

void ShowFeedMessage(const char* text, const char* caption, uint32_t icon)
{
    ShowMessageText(GetMainWindowRef(), text, caption, kMsgOk | icon);
}

void RefreshMenus()
{
    if (g_brokerFeedHooks.refreshMenus) g_brokerFeedHooks.refreshMenus();
}

bool CreateQueueOnce()
{
    if (!s_quotes) s_quotes = new (std::nothrow) QuoteQueue;
    if (!s_thread) s_thread = new (std::nothrow) FeedThread;
    return s_quotes && s_thread;
}

// A slot without a group holds -1 and gives null here, as does a missing group table.
const StockGroup* ShownGroup(int32_t group)
{
    if (!g_groupTable || group < 0 || group >= kGroupCount) return nullptr;
    return &g_groupTable->groups[group];
}

// The spreadsheet link's group: 1..123 a group, 124 and above chart 1's.
const StockGroup* LinkGroup(const RealtimeBatchSources& sources)
{
    const int32_t choice = __atomic_load_n(&g_settings.rssGroupChoice, __ATOMIC_RELAXED);
    if (choice < 1) return nullptr;
    if (choice < kGroupCount) return ShownGroup(choice);
    return sources.chartCount > 0 ? sources.chartGroups[0] : nullptr;
}

RealtimeBatchSources ReadSources(int32_t secondsOfDay)
{
    RealtimeBatchSources sources{};
    sources.table = g_stockTable;
    // The count is loaded before the slots, the reverse of the order in which PublishShownCharts
    // stores them.
    sources.chartCount = std::clamp(s_shownCount.load(), 0, kRealtimeChartSlots);
    for (int chart = 0; chart < sources.chartCount; ++chart) {
        sources.chartCodes[chart] = s_shownCodes[chart].load();
        sources.chartGroups[chart] = ShownGroup(s_shownGroups[chart].load());
    }
    sources.trendLines = g_trendLines;
    // Has to follow the loop above: a choice past the last group takes chartGroups[0], which is
    // null until then.
    sources.linkGroup = LinkGroup(sources);
    sources.linkMaximum = kRssMaxGroupRows;
    sources.ranking = g_rssLink.ranking;
    sources.secondsOfDay = secondsOfDay;
    return sources;
}

// The statistics are copied under the lock and judged outside it, so adding a measured time never
// waits for the choice.
int32_t BatchSizeNow(int32_t secondsOfDay, uint32_t waitMs)
{
    ApplyStatistics statistics;
    {
        std::lock_guard<std::mutex> hold(s_statisticsLock);
        statistics = s_statistics;
    }
    return ChooseRealtimeBatchSize(secondsOfDay, __atomic_load_n(&g_privateSettings.batchSize, __ATOMIC_RELAXED),
                                   statistics, waitMs);
}

// A missing table counts as empty, and a count read during an edit is held within 0..kMaxStocks.
int32_t TableCount()
{
    return g_stockTable ? std::clamp(__atomic_load_n(&g_stockTable->count, __ATOMIC_RELAXED), 0, kMaxStocks) : 0;
}

BrokerQuoteEntry* s_entries = nullptr;

void PollThreadBody(uint32_t)
{
    if (TableCount() < 1) return;
    // One buffer of the largest batch serves each round until the thread ends, so a round
    // allocates nothing for its entries.
    s_entries = static_cast<BrokerQuoteEntry*>(calloc(kRealtimeLargestBatch, sizeof(BrokerQuoteEntry)));
    if (!s_entries) return;
    // The rotation starts over with each new thread; nothing is carried over from the polling
    // before a stop.
    ResetRealtimeBatchCursor(&s_cursor, TableCount(), kRealtimeLargestBatch);
    while (!WaitForFeedStop(*s_quotes, g_realtimeFeedHooks.pollInterval())) RunRealtimeRound();
    free(s_entries);
    s_entries = nullptr;
}

void BuildQuoteRecord(const BrokerQuoteEntry& entry, PackedStockCode code, BrokerQuoteRecord* record)
{
    // The entry supplies only a time here; the date comes from the calendar and is read once, so
    // that bar, record and text agree.
    const PackedDate day = GetLastTradingDay();
    *record = BrokerQuoteRecord{};
    record->code = code;
    record->bar = {day, entry.open, entry.high, entry.low, entry.current, entry.volume};
    record->date = day;
    record->time = entry.time;
    char text[5];
    StockCodeToBuffer(code, text);
    // The time is unpacked by shifts: 9:15 is stored as 0x090F00, where >> 16 gives 9 and >> 8 &
    // 0xff gives 15. A line too long for the record is cut, not overrun.
    snprintf(record->text, sizeof record->text, kTextQuoteLine, text, static_cast<long>(entry.current),
             static_cast<long>(entry.high), static_cast<long>(entry.low), static_cast<long>(entry.volume),
             DateYear(day), DateMonth(day), DateDay(day), static_cast<int>(entry.time >> 16),
             static_cast<int>(entry.time >> 8 & 0xff));
}

void PublishShownCharts()
{
    PackedStockCode codes[kRealtimeChartSlots] = {};
    int32_t groups[kRealtimeChartSlots] = {-1, -1, -1};
    const int count = std::clamp(g_realtimeFeedHooks.readShownCharts(codes, groups), 0, kRealtimeChartSlots);
    for (int chart = 0; chart < kRealtimeChartSlots; ++chart) {
        // Slots past the count are cleared, so a reader still holding a larger old count finds
        // code 0 and no group instead of a chart that is gone.
        s_shownCodes[chart] = chart < count ? codes[chart] : 0;
        s_shownGroups[chart] = chart < count ? groups[chart] : -1;
    }
    // Stored last: a reader that sees a raised count also finds the new slots filled.
    s_shownCount = count;
}

bool BrokerAccountHasRealtime()
{
    BrokerLoginBlock login;
    // Copied into a typed block instead of being read in place through a cast, so the alignment of
    // the stored bytes does not matter.
    memcpy(&login, g_privateSettings.brokerLogin, sizeof login);
    return login.realtime != 0;
}

void AddMeasuredApply(int64_t milliseconds)
{
    std::lock_guard<std::mutex> hold(s_statisticsLock);
    AddApplyTime(&s_statistics, milliseconds);
}

// After 15:30 a table's worth of unchanged quotes in a row: the broker
// sends the close over and over, so reception stops.
void CountSameData(bool unchanged)
{
    s_sameDataCount = unchanged ? s_sameDataCount + 1 : 0;
    // With 3,000 stocks the 3,001st unchanged quote in a row is the first that can stop reception.
    // A single changed quote sets the run back to 0, and quotes before 15:30 count towards it as
    // well.
    if (s_sameDataCount <= TableCount() || SecondsOfDayNow() <= kSameDataStopAfter) return;
    s_sameDataCount = 0;
    if (g_privateSettings.realtimeFeedOn) ToggleRealtimeFeed();
    ShowFeedMessage(kTextSameDataStop, kTextFeedErrorCaption, kMsgIconInformation);
    RefreshMenus();
}

void ApplyOneQuote()
{
    BrokerQuoteRecord record;
    // An empty queue ends the pass here, leaving the statistics and the run of unchanged quotes as
    // they were.
    if (!TakeFeedRecord(*s_quotes, &record)) return;
    const auto started = std::chrono::steady_clock::now();
    const int32_t unchanged = ApplyRealtimeBar(record.code, record.bar, record.date, static_cast<int32_t>(record.time),
                                               record.text);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // The cast drops fractions: an apply of 1.9 ms is added as 1, one of 0.9 ms as 0.
    AddMeasuredApply(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    CountSameData(unchanged == 1);
}

void TakeFailedRound()
{
    // Read and cleared in one step, so one failure gives one message although this runs on each
    // pass.
    if (!s_failed.exchange(false)) return;
    if (g_privateSettings.realtimeFeedOn) ToggleRealtimeFeed();
    else StopRealtimePolling();
    // Closed after the stop, so that a thread that ended in time no longer uses the session.
    g_realtimeFeedHooks.closeSession();
    ShowFeedMessage(kTextFeedFailed, kTextFeedErrorCaption, kMsgIconStop);
    RefreshMenus();
}

// A thread that outlived its stop's time-out and has ended since: joined
// now, so that polling can start again.
void SettleStoppedThread()
{
    if (!s_running || !s_quotes || !s_thread || !IsFeedStopSignalled(*s_quotes)) return;
    // The thread is known to have ended before the wait, so joining with a wait of 0 does not hold
    // up the idle pass.
    if (!IsFeedThreadAlive(*s_thread) && WaitForFeedThread(*s_thread, 0)) s_running = false;
}

// Changes only the setting and the menus. The failed starts use it because ToggleRealtimeFeed
// would also run a stop.
void SwitchSettingOff()
{
    __atomic_store_n(&g_privateSettings.realtimeFeedOn, 0, __ATOMIC_RELAXED);
    RefreshMenus();
}

// Filled by position: the order must follow the members of RealtimeFeedHooks.
const RealtimeFeedHooks kDefaultRealtimeFeedHooks = {NoCharts,    EnsureBrokerLogin, FetchMarketPrices,
                                                     ComputePollInterval, DropSession, kRealtimeStopWaitMs};

}  // namespace

RealtimeFeedHooks g_realtimeFeedHooks = kDefaultRealtimeFeedHooks;

void ResetRealtimeFeedHooks() { g_realtimeFeedHooks = kDefaultRealtimeFeedHooks; }

void RunRealtimeRound()
{
    const int32_t secondsOfDay = SecondsOfDayNow();
    // A pause leaves both the receiving and the failed flag untouched, so it does not count as a
    // failed round.
    if (IsRealtimePauseTime()) return;
    const int32_t stockCount = TableCount();
    const int32_t batch = BatchSizeNow(secondsOfDay, g_realtimeFeedHooks.pollInterval());
    const int32_t n = NextRealtimeRoundCount(&s_cursor, stockCount, batch);
    PackedStockCode codes[kRealtimeLargestBatch];
    const int built = n > 0 ? BuildRealtimeBatch(ReadSources(secondsOfDay), &s_cursor, codes, n) : 0;
    // Stays in place when no code could be built, so an empty batch ends as a failed round without
    // a request.
    int32_t result = kBrokerNoPrices;
    if (built > 0) {
        // Replaced in place: from here on the array holds the broker's codes, and
        // QueueRealtimeQuotes maps the returned ones back.
        ToBrokerCodes(codes, built);
        result = g_realtimeFeedHooks.fetchMarketPrices(codes, built, s_entries, kRealtimeLargestBatch);
    }
    if (result == kBrokerOk && built > 0) {
        // Only a successful round moves the cycle on, and by the n asked for, even if the builder
        // filled fewer.
        AdvanceRealtimeCycle(&s_cursor, n);
        s_receiving = true;
        QueueRealtimeQuotes(s_entries, built);
        return;
    }
    s_receiving = false;
    // A fetch cut short by a stop is no failure; marking it would show the user an error for their
    // own switch-off.
    if (result != kBrokerStopped) s_failed = true;
}

void QueueRealtimeQuotes(const BrokerQuoteEntry* entries, int count)
{
    for (int i = 0; i < count; ++i) {
        const BrokerQuoteEntry& entry = entries[i];
        // A fault or any of the four prices below 1 drops the quote; the volume is not checked.
        if (entry.fault != 0 || entry.open < 1 || entry.high < 1 || entry.low < 1 || entry.current < 1) continue;
        // Checked again for each entry, so a switch-off in the middle of a round keeps the
        // remaining quotes out of the queue.
        if (!__atomic_load_n(&g_privateSettings.realtimeFeedOn, __ATOMIC_RELAXED) || !s_running) continue;
        BrokerQuoteRecord record;
        BuildQuoteRecord(entry, FromBrokerCode(entry.code), &record);
        // A refused push gives up the rest of the round.
        if (!PushFeedRecord(*s_quotes, record)) return;
    }
}

bool IsRealtimePollingRunning() { return s_running; }

// A stopped thread that outlived its time-out: it still waits on the stop
// that a new start would reset.
bool OldThreadStillEnding()
{
    return s_running && s_quotes && s_thread && IsFeedStopSignalled(*s_quotes) && IsFeedThreadAlive(*s_thread);
}

void StartRealtimePolling()
{
    // Comes first, so that a thread that ended after its stop timed out does not block this start.
    SettleStoppedThread();
    if (OldThreadStillEnding()) {
        ShowFeedMessage(kTextOldThreadRuns, kProgramTitle, kMsgIconExclamation);
        SwitchSettingOff();
        UpdateBrokerFeedStatus();
        return;
    }
    if (s_running) return;
    // The login has told the user why there is no session.
    if (!IsMarketHoliday(GetTodayPacked()) && !g_realtimeFeedHooks.ensureLogin()) {
        // On a market holiday the login is not even tried, and polling starts without this check.
        SwitchSettingOff();
        return;
    }
    if (!CreateQueueOnce()) {
        ShowFeedMessage(kTextFeedNotStarted, kProgramTitle, kMsgIconStop);
        SwitchSettingOff();
        UpdateBrokerFeedStatus();
        return;
    }
    // A thread past its stop's time-out still polls: a second one beside
    // it would reset the stop it waits on.
    if (IsFeedThreadAlive(*s_thread)) {
        ShowFeedMessage(kTextOldThreadRuns, kProgramTitle, kMsgIconExclamation);
        SwitchSettingOff();
        UpdateBrokerFeedStatus();
        return;
    }
    // The ranking is rebuilt before the thread reads it, not beside it.
    ClearTodayQuoteList();
    RebuildRssRanking();
    // Must precede the thread's start: with the last stop still signalled, the new thread would
    // leave its loop at once.
    ResetFeedStop(*s_quotes);
    // Set before the thread exists, because QueueRealtimeQuotes discards quotes while it is false.
    s_running = true;
    // A failure left from the previous run would otherwise stop the new one on the next pass.
    s_failed = false;
    if (!StartFeedThread(*s_thread, PollThreadBody, 0)) {
        s_running = false;
        ShowFeedMessage(kTextFeedNotStarted, kProgramTitle, kMsgIconStop);
        SwitchSettingOff();
        UpdateBrokerFeedStatus();
        return;
    }
    UpdateBrokerFeedStatus();
}

// Leaves the setting alone, which is the callers' part. With nothing running it only clears the
// receiving flag and refreshes the status.
void StopRealtimePolling()
{
    if (s_running && s_quotes && s_thread) {
        SignalFeedStop(*s_quotes);
        // A thread that did not end in time still runs: it keeps its queue
        // and no second one starts beside it.
        if (WaitForFeedThread(*s_thread, g_realtimeFeedHooks.stopWaitMs)) s_running = false;
    }
    // Survives only when the wait timed out and the thread may still be receiving.
    s_receiving = s_running && s_receiving;
    UpdateBrokerFeedStatus();
}

void ToggleRealtimeFeed()
{
    // The polling thread reads the setting: whole stores.
    if (g_privateSettings.realtimeFeedOn) {
        __atomic_store_n(&g_privateSettings.realtimeFeedOn, 0, __ATOMIC_RELAXED);
        StopRealtimePolling();
    } else {
        // Stored before the start, since the thread queues nothing while the setting is off. A
        // start that fails switches it off again.
        __atomic_store_n(&g_privateSettings.realtimeFeedOn, 1, __ATOMIC_RELAXED);
        StartRealtimePolling();
    }
    RefreshMenus();
    UpdateBrokerFeedStatus();
}

void ShutdownRealtimePolling()
{
    StopRealtimePolling();
    // If the thread cannot be released, both objects stay allocated, because it may still use
    // them.
    if (s_thread && ReleaseFeedThread(*s_thread)) {
        delete s_thread;
        delete s_quotes;
        s_thread = nullptr;
        s_quotes = nullptr;
    }
}

void ProcessRealtimeQuotes()
{
    // Waiting input puts off the whole step, including the handling of a failed round, to a later
    // pass.
    if (g_rssLinkHooks.inputPending && g_rssLinkHooks.inputPending()) return;
    RunBrokerBudgetStep();
    SettleStoppedThread();
    PublishShownCharts();
    // Applying a quote can itself stop polling through CountSameData, so the steps below read the
    // state afresh.
    if (g_privateSettings.realtimeFeedOn && s_running && s_quotes) ApplyOneQuote();
    UpdateBrokerFeedStatus();
    TakeFailedRound();
}

void UpdateBrokerFeedStatus()
{
    if (!g_rssLinkHooks.setStatusText || IsRssLinkOpen()) return;
    char text[kStatusBytes] = "";
    const int32_t calls = g_privateSettings.apiCallsToday;
    if (s_running) {
        // The receiving text shows whole seconds: an interval of 1,500 ms appears as 1.
        if (IsRealtimePauseTime()) snprintf(text, sizeof text, kTextStatusWaiting, g_rssLink.todayCount, calls);
        else
            snprintf(text, sizeof text, kTextStatusReceiving, static_cast<int>(ComputePollInterval() / 1000),
                     g_rssLink.todayCount, calls);
    } else if (g_privateSettings.dataSource != 2 && !BrokerAccountHasRealtime()) {
        s_lastStatus[0] = 1;   // forgotten: the next text is sent whatever it is
        return;
    } else {
        snprintf(text, sizeof text, kTextStatusStopped, calls);
    }
    // Sent only when it changed, since this runs on each idle pass. Both buffers have the same
    // size, so a cut text still compares equal.
    if (strcmp(text, s_lastStatus) == 0) return;
    snprintf(s_lastStatus, sizeof s_lastStatus, "%s", text);
    g_rssLinkHooks.setStatusText(kStatusPart, text);
}

int32_t QueuedQuoteCount() { return s_quotes ? FeedRecordCount(*s_quotes) : 0; }
bool IsRealtimeReceiving() { return s_receiving; }

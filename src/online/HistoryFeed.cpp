/*
 * Downloads daily price histories on a worker thread and hands the results to the user-interface
 * thread. The worker fetches the reference index first, then the stocks shown in charts, chart 1's
 * group and the table, merges what it gets into the stored series and queues notices.
 * ProcessAutoHistoryResults takes these, updates stock records and splits, and answers a
 * connection problem by stopping, logging in and starting again. The worker never writes
 * s_running; it reports through atomics and the queue. A stop is a request, and a thread that
 * outlasts its time-out blocks a new start.
 */
#include "online/HistoryFeed.h"

#include "analysis/Groups.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeedsTexts.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/BrokerPrices.h"
#include "online/BrokerStop.h"
#include "online/BrokerStopState.h"
#include "online/FeedQueue.h"
#include "online/FeedThread.h"
#include "online/HistoryMerge.h"
#include "online/RealtimeBatch.h"
#include "online/RealtimeFeed.h"
#include "online/RssLink.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

using NoticeQueue = FeedQueue<FetchNotice, kNoticeQueueSlots>;

namespace {

std::atomic<bool> s_autoHistoryPaused = false;

constexpr int kStatusPart = 3;
constexpr int kLastCodes = 10;
constexpr int kSplitsPerReply = 256;
constexpr uint32_t kPausedPollMs = 200;
constexpr int32_t kBrokerDataSource = 2;
constexpr int kProgressTitleStringId = 234;

// Stop and ConnectionProblem end the walk; the other three let it go on to the next stock.
enum class FetchOutcome { Stop, ConnectionProblem, Failed, Stored, NoData };

// Made once and kept: a thread that outlived its stop still uses them.
NoticeQueue* s_notices = nullptr;
FeedThread* s_thread = nullptr;

std::atomic<bool> s_running{false};
// Raised at each start and copied into t_run of the new thread, so a notice tells which run sent
// it.
std::atomic<uint32_t> s_runNumber{0};
thread_local uint32_t t_run = 0;
std::atomic<bool> s_fullRestart{false};
std::atomic<bool> s_connectionProblem{false};
// Counts the restarts after connection problems; it survives a successful login and returns to 0
// when a run reaches its end notice or the attempts are given up.
int32_t s_reloginCount = 0;

// The user-interface thread renews these codes while the worker reads them, so a newly shown stock
// can move ahead during a run.
std::atomic<PackedStockCode> s_priorityCodes[kRealtimeChartSlots];
// Chart 1's group as the run started; written only while no thread runs.
int32_t s_groupCount = 0;
PackedStockCode s_groupCodes[kMaxGroupMembers];
// One mark per table index, cleared at the start of a run; the walks pass over a marked stock for
// the rest of that run.
std::atomic<uint8_t> s_done[kMaxStocks];

// Valid stocks of the run; s_fetched and s_complete (up to date, or without data) count towards
// it. With a total of 100, 60 complete and 39 fetched give 99, and the done message stays away.
std::atomic<int32_t> s_total{0};
std::atomic<int32_t> s_fetched{0};
std::atomic<int32_t> s_complete{0};

// Ring of the codes taken last: s_lastNext is the slot written next, s_lastFill grows to 10 and
// stays there.
PackedStockCode s_lastCodes[kLastCodes];
int s_lastNext = 0;
int s_lastFill = 0;
struct ShownStatus {
    int32_t fetched = -1, complete = -1, fill = -1;
    bool running = false;
};
// Starts with counts of -1, which match no real count, so the first status update always goes
// through.
ShownStatus s_shown;

// The thread's own: the stocks of this run that had no data.
PackedStockCode* s_noData = nullptr;
int32_t s_noDataCount = 0;

bool FreshLogin() { return OpenBrokerSession() == kBrokerOk; }
void NothingToRefresh(PackedStockCode, int32_t) {}
void NothingToLayOut() {}

void RefreshMenus()
{
    if (g_brokerFeedHooks.refreshMenus) g_brokerFeedHooks.refreshMenus();
}

// 0 without a table, otherwise clamped to the size of s_done. CodeAt reads the table without
// testing that it exists, so its index must come from below this count.
int32_t TableCount()
{
    return g_stockTable ? std::clamp(__atomic_load_n(&g_stockTable->count, __ATOMIC_RELAXED), 0, kMaxStocks) : 0;
}

PackedStockCode CodeAt(int index) { return __atomic_load_n(&g_stockTable->records[index].info.code, __ATOMIC_RELAXED); }

bool Stopped() { return IsFeedStopSignalled(*s_notices); }

void MarkDone(int index)
{
    if (index >= 0 && index < kMaxStocks) s_done[index] = 1;
}
bool IsDone(int index) { return index >= 0 && index < kMaxStocks && s_done[index] != 0; }

PackedDate CheckDateOf(int index)
{
    return index < 0 ? 0 : __atomic_load_n(&g_stockTable->records[index].historyCheckDate, __ATOMIC_RELAXED);
}
void SetCheckDate(int index, PackedDate date)
{
    if (index >= 0) __atomic_store_n(&g_stockTable->records[index].historyCheckDate, date, __ATOMIC_RELAXED);
}

// Time-back mode shows a past day: no daily file may change meanwhile.
bool WaitWhilePaused()
{
    // The wait doubles as the poll of the pause: a stop ends it at once with false, otherwise the
    // flag is looked at again after 200 ms.
    while (IsAutoHistoryFetchPaused())
        if (WaitForFeedStop(*s_notices, kPausedPollMs)) return false;
    return true;
}

bool PushNotice(FetchNotice notice)
{
    notice.run = t_run;
    // Blocks while the queue is full, until the user-interface thread takes a record; false means
    // that the stop came and the notice was not queued.
    return PushFeedRecord(*s_notices, notice);
}

// The pause before a retry: true when the thread was stopped meanwhile.
using RetryPause = bool (*)(uint32_t milliseconds);
bool ThreadPause(uint32_t milliseconds) { return WaitForFeedStop(*s_notices, milliseconds); }
bool PlainPause(uint32_t milliseconds)
{
    PlatformSleep(milliseconds);
    return false;
}

// FetchPriceHistory with its retries: an expired session or a network
// failure is tried again after a pause and a fresh login, 4 tries in all.
int32_t FetchStockHistory(PackedStockCode code, PriceSeries* series, RetryPause pause = ThreadPause)
{
    const PackedStockCode apiCode = ToBrokerCode(code);
    int32_t result = kBrokerNetworkError;
    for (int attempt = 0; attempt < kHistoryFetchTries; ++attempt) {
        if (attempt > 0) {
            // The first try has no pause or login. A failed login gives back the error of the last
            // try, whereas a stop during the pause gives kBrokerStopped, which callers do not take
            // for a connection problem.
            if (pause(g_historyFeedHooks.pacingMs)) return kBrokerStopped;
            if (!g_historyFeedHooks.relogin()) return result;
        }
        // Clears the fields ahead of bars and leaves the array as it is, so nothing of an earlier
        // try or another stock stands in them.
        memset(series, 0, offsetof(PriceSeries, bars));
        result = g_historyFeedHooks.fetchHistory(apiCode, kBrokerMarketCode, series);
        if (result != kBrokerSessionExpired && result != kBrokerNetworkError) return result;
    }
    return result;
}

// The fetch of one stock and what follows it: the merge, the check date,
// the notice and the marks.
FetchOutcome FetchAndStore(PackedStockCode code, int index, PriceSeries* work, PackedDate referenceDate)
{
    const int32_t result = FetchStockHistory(code, work);
    if (result == kBrokerSessionExpired || result == kBrokerNetworkError) {
        s_connectionProblem = true;
        return FetchOutcome::ConnectionProblem;
    }
    if (result == kBrokerStopped) return FetchOutcome::Stop;
    // Other errors concern this stock alone: it is marked and counted as fetched, so the run can
    // still reach its total.
    if (result != kBrokerOk && result != kBrokerNoPrices) {
        MarkDone(index);
        ++s_fetched;
        return FetchOutcome::Failed;
    }
    if (result == kBrokerNoPrices || work->count <= 0) {
        // No data is an answer too: the check date is set and the stock counts as complete.
        SetCheckDate(index, referenceDate);
        MarkDone(index);
        ++s_complete;
        return FetchOutcome::NoData;
    }
    // A local series that cannot be read keeps the stock for a later run;
    // so does time-back mode, begun while the request was under way.
    HistoryMergeResult merged = HistoryMergeResult::LeftForLater;
    {
        std::lock_guard<std::mutex> hold(HistoryStoreLock());
        // The flag is tested inside the lock: PauseAutoHistoryFetch sets it first and then passes
        // through the same lock, so a merge either ends before that call returns or sees the pause
        // and is skipped.
        if (!IsAutoHistoryFetchPaused()) merged = MergeFetchedHistory(code, work);
    }
    if (merged == HistoryMergeResult::LeftForLater) return FetchOutcome::Failed;
    MarkDone(index);
    ++s_fetched;
    if (merged != HistoryMergeResult::Saved) return FetchOutcome::Failed;
    // Reached only after a saved merge, so a failed save keeps the old check date.
    SetCheckDate(index, referenceDate);
    FetchNotice notice{code, work->count, NewestBarDate(work), work->bars[work->count - 1], 0};
    return PushNotice(notice) ? FetchOutcome::Stored : FetchOutcome::Stop;
}

bool NeedsFetch(PackedStockCode code, int index, PriceSeries* work, const PriceSeries* reference, PackedDate referenceDate)
{
    LoadDailySeries(code, work);
    return s_fullRestart || work->count == 0 || IsHistoryIncomplete(work, reference, referenceDate, CheckDateOf(index));
}

bool InNoDataList(PackedStockCode code)
{
    for (int i = 0; i < s_noDataCount; ++i)
        if (s_noData[i] == code) return true;
    return false;
}

bool UsableCode(PackedStockCode code) { return IsStockCodeInRange(code) && code != kReferenceIndexCode; }

// 1 when a chart stock was processed, 0 when none is left or the run must stop.
int FetchHistoryForStock(const PriceSeries* reference, PriceSeries* work, PackedDate referenceDate)
{
    // Goes through the chart slots in order, handles the first stock that still needs a fetch,
    // then returns. The caller asks again, so the slots are read afresh and a chart changed
    // meanwhile is seen before the next request.
    for (int chart = 0; chart < kRealtimeChartSlots; ++chart) {
        const PackedStockCode code = s_priorityCodes[chart].load();
        if (!UsableCode(code)) continue;
        const int index = FindStockIndex(code);
        if (index < 0 || IsDone(index)) continue;
        if (InNoDataList(code)) {
            MarkDone(index);
            continue;
        }
        if (!WaitWhilePaused()) return 0;
        if (!NeedsFetch(code, index, work, reference, referenceDate)) {
            MarkDone(index);
            continue;
        }
        const FetchOutcome outcome = FetchAndStore(code, index, work, referenceDate);
        return outcome == FetchOutcome::Stop || outcome == FetchOutcome::ConnectionProblem ? 0 : 1;
    }
    return 0;
}

bool MustStopWalk()
{
    int64_t until = GetStopUntilTime();
    return s_connectionProblem || IsNightStopTime(nullptr) || until > PlatformTime64() || Stopped();
}

void FetchChartStocks(const PriceSeries* reference, PriceSeries* work, PackedDate referenceDate)
{
    while (!MustStopWalk() && FetchHistoryForStock(reference, work, referenceDate) == 1) {}
}

// Sorts out the stocks that need no request by looking at their stored series alone, so they are
// counted before the walks begin. The walks pass over what is marked here.
void PreScan(const PriceSeries* reference, PriceSeries* work, PackedDate referenceDate)
{
    const int32_t count = TableCount();
    for (int index = 0; index < count && !Stopped(); ++index) {
        const PackedStockCode code = CodeAt(index);
        if (code == kReferenceIndexCode) {
            MarkDone(index);
            ++s_complete;
            continue;
        }
        if (!IsStockCodeInRange(code)) continue;
        LoadDailySeries(code, work);
        if (work->count > 0 && !IsHistoryIncomplete(work, reference, referenceDate, CheckDateOf(index))) {
            MarkDone(index);
            ++s_complete;
        }
    }
}

// One stock of the group or table walk; false when the walk must stop.
bool WalkOneStock(PackedStockCode code, const PriceSeries* reference, PriceSeries* work, PackedDate referenceDate,
                  uint32_t* nextWait)
{
    const int index = FindStockIndex(code);
    if (index < 0 || IsDone(index)) return true;
    // Reached when a full restart skipped PreScan; RunHistoryWalk has already fetched the
    // reference index.
    if (code == kReferenceIndexCode) {
        MarkDone(index);
        ++s_complete;
        return true;
    }
    if (!WaitWhilePaused()) return false;
    LoadDailySeries(code, work);
    if (!s_fullRestart && work->count > 0 &&
        !IsHistoryIncomplete(work, reference, referenceDate, CheckDateOf(index))) {
        MarkDone(index);
        ++s_complete;
        return true;
    }
    // The pause lies before the request and depends on the one before it: pacingMs after a stored
    // stock, 0 after a failure or a stock without data. Stocks skipped above cost no pause.
    if (WaitForFeedStop(*s_notices, *nextWait)) return false;
    const FetchOutcome outcome = FetchAndStore(code, index, work, referenceDate);
    *nextWait = g_historyFeedHooks.pacingMs;
    if (outcome == FetchOutcome::NoData) {
        if (s_noDataCount < kMaxStocks) s_noData[s_noDataCount++] = code;
        *nextWait = 0;
    } else if (outcome == FetchOutcome::Failed) {
        *nextWait = 0;
    }
    return outcome != FetchOutcome::Stop && outcome != FetchOutcome::ConnectionProblem;
}

void WalkGroup(const PriceSeries* reference, PriceSeries* work, PackedDate referenceDate)
{
    uint32_t wait = 0;   // no pause before the first member
    for (int i = 0; i < s_groupCount; ++i) {
        // An early return needs no result: WalkTable, which follows, tests the stop and the
        // connection flag before its own stocks.
        if (Stopped() || s_connectionProblem || IsBrokerStopped()) return;
        const PackedStockCode code = s_groupCodes[i];
        if (!UsableCode(code)) continue;
        if (!WalkOneStock(code, reference, work, referenceDate, &wait)) return;
    }
}

// False when the run ended without its end notice.
bool WalkTable(const PriceSeries* reference, PriceSeries* work, PackedDate referenceDate)
{
    uint32_t wait = g_historyFeedHooks.pacingMs;
    for (int index = 0; index < TableCount(); ++index) {
        if (Stopped()) return false;
        // Chart stocks get their turn before each table stock, so a chart opened during the walk
        // does not wait for the end of the table.
        FetchChartStocks(reference, work, referenceDate);
        if (s_connectionProblem) return false;
        if (IsNightStopTime(nullptr) || GetStopUntilTime() > PlatformTime64()) return false;
        const PackedStockCode code = CodeAt(index);
        if (!IsStockCodeInRange(code)) continue;
        if (!WalkOneStock(code, reference, work, referenceDate, &wait)) return false;
    }
    return true;
}

void EmptyHistoryFolder()
{
    char folder[kMaxPathBytes];
    char relative[32];
    snprintf(relative, sizeof relative, "%s\\", kBrokerHistoryFolder);
    MakeDataRootPath(relative, folder, sizeof folder);
    if (PlatformFolderExists(folder)) DeleteFolderTree(folder, false);
}

void CountValidStocks()
{
    int32_t total = 0;
    for (int index = 0; index < TableCount(); ++index)
        if (IsStockCodeInRange(CodeAt(index))) ++total;
    s_total = total;
    s_fetched = 0;
    s_complete = 0;
}

void RunHistoryWalk(PriceSeries* reference, PriceSeries* work)
{
    const int32_t result = FetchStockHistory(kReferenceIndexCode, reference);
    if (result == kBrokerStopped) return;
    // Any failure on the index, an empty reply included, is handled as a connection problem,
    // because the walks need this series to judge whether a stock is complete.
    if (result != kBrokerOk || reference->count <= 0) {
        s_connectionProblem = true;
        return;
    }
    // The merge gets a copy; reference stays as fetched for the comparisons with the other stocks.
    memcpy(work, reference, sizeof(PriceSeries));
    if (!WaitWhilePaused()) return;
    HistoryMergeResult merged = HistoryMergeResult::LeftForLater;
    {
        std::lock_guard<std::mutex> hold(HistoryStoreLock());
        if (!IsAutoHistoryFetchPaused()) merged = MergeFetchedHistory(kReferenceIndexCode, work);
    }
    if (merged == HistoryMergeResult::Saved) {
        FetchNotice notice{kReferenceIndexCode, work->count, NewestBarDate(work), work->bars[work->count - 1], 0};
        if (!PushNotice(notice)) return;
    }
    const PackedDate referenceDate = PreviousCalendarDay();
    // Must run before PreScan, which adds to the s_complete that is set to 0 there.
    CountValidStocks();
    if (!s_fullRestart) PreScan(reference, work, referenceDate);
    FetchChartStocks(reference, work, referenceDate);
    WalkGroup(reference, work, referenceDate);
    if (!WalkTable(reference, work, referenceDate)) return;
    // WalkTable tests these before a stock, not after its last one; without this second look a
    // stop that arrives at the very end could still be followed by the end notice.
    if (s_connectionProblem || IsNightStopTime(nullptr) || GetStopUntilTime() > PlatformTime64() || Stopped()) return;
    // The empty notice is the end mark: TakeNotices knows it by code 0 and EndRun closes the run.
    PushNotice(FetchNotice{});
}

void HistoryThreadBody(uint32_t run)
{
    t_run = run;
    if (TableCount() < 1 || !WaitWhilePaused()) return;
    EmptyHistoryFolder();
    PriceSeries* reference = static_cast<PriceSeries*>(malloc(sizeof(PriceSeries)));
    PriceSeries* work = static_cast<PriceSeries*>(malloc(sizeof(PriceSeries)));
    s_noData = static_cast<PackedStockCode*>(malloc(sizeof(PackedStockCode) * kMaxStocks));
    s_noDataCount = 0;
    if (reference && work && s_noData) RunHistoryWalk(reference, work);
    free(reference);
    free(work);
    free(s_noData);
    s_noData = nullptr;
    // Cleared nowhere else; the early return at the top leaves it set for the next run.
    s_fullRestart = false;
}

void RefreshPriorityCodes()
{
    PackedStockCode codes[kRealtimeChartSlots] = {};
    int32_t groups[kRealtimeChartSlots] = {-1, -1, -1};
    const int count = g_realtimeFeedHooks.readShownCharts ? g_realtimeFeedHooks.readShownCharts(codes, groups) : 0;
    for (int chart = 0; chart < kRealtimeChartSlots; ++chart) s_priorityCodes[chart] = chart < count ? codes[chart] : 0;
}

void CopyFirstChartGroup()
{
    PackedStockCode codes[kRealtimeChartSlots] = {};
    int32_t groups[kRealtimeChartSlots] = {-1, -1, -1};
    const int count = g_realtimeFeedHooks.readShownCharts ? g_realtimeFeedHooks.readShownCharts(codes, groups) : 0;
    s_groupCount = 0;
    if (count < 1 || !g_groupTable || groups[0] < 0 || groups[0] >= kGroupCount) return;
    const StockGroup& group = g_groupTable->groups[groups[0]];
    s_groupCount = std::clamp(group.memberCount, 0, kMaxGroupMembers);
    memcpy(s_groupCodes, group.members, sizeof(PackedStockCode) * static_cast<size_t>(s_groupCount));
}

void SwitchSettingOff()
{
    g_privateSettings.autoPastFetchOn = 0;
    RefreshMenus();
}

void ShowHistoryMessage(const char* text, uint32_t icon)
{
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | icon);
}

void NoteLastCode(PackedStockCode code)
{
    s_lastCodes[s_lastNext] = code;
    s_lastNext = (s_lastNext + 1) % kLastCodes;
    s_lastFill = std::min(s_lastFill + 1, kLastCodes);
}

void ApplyNoticeToRecord(const FetchNotice& notice)
{
    const int index = FindStockIndex(notice.code);
    if (index < 0) return;
    StockRecord& record = g_stockTable->records[index];
    const int32_t oldCount = record.dailyBarCount;
    record.dailyBarCount = notice.count;
    // A newest bar dated before today is stored as the finished last bar. One dated today is not
    // stored; if polling runs, a finished mark is reset to 0 instead.
    if (notice.lastDate < GetTodayPacked()) {
        record.lastBarDate = notice.lastDate;
        record.staleMark = kLastBarFinished;
        record.lastBar = notice.lastBar;
    } else if (IsRealtimePollingRunning() && record.staleMark == kLastBarFinished) {
        record.staleMark = 0;
    }
    g_historyFeedHooks.stockUpdated(notice.code, oldCount);
}

// The splits the reply of the stock listed, into the split table and ken.dat.
void TakeSplitsOfReply(PackedStockCode code)
{
    char name[64], path[kMaxPathBytes];
    BrokerHistoryFileName(ToBrokerCode(code), name, sizeof name);
    MakeDataRootPath(name, path, sizeof path);
    int64_t size = 0;
    char* text = LoadWholeFile(path, &size, true);
    if (text && size > 0) {
        SplitRecord found[kSplitsPerReply];
        const int count = ScanHistorySplits(text, static_cast<size_t>(size), code, found, kSplitsPerReply);
        // At most 256 splits are taken from one reply, and ken.dat is written only when records
        // were added. The reply file is deleted in any case.
        if (AddSplitRecords(g_splitTable, found, count) > 0) SaveKenDat();
    }
    FreeWholeFile(text);
    PlatformDeleteFile(path);
}

void EndRun()
{
    SaveStockTable(false);
    // Cleared before the status update and the message, so the status line already reads as
    // finished.
    s_running = false;
    s_reloginCount = 0;
    const int32_t total = s_total;
    if (total > 0 && s_fetched + s_complete >= total) {
        UpdateAutoHistoryStatus();
        ShowHistoryMessage(kTextHistoryDone, kMsgIconInformation);
    }
}

void TakeNotices()
{
    FetchNotice notice;
    while (s_notices && TakeFeedRecord(*s_notices, &notice)) {
        if (notice.code == 0) {
            // An end notice queued before a stop survives into the next run; its older number
            // keeps it from ending the new run. Stock notices of an older run are still applied,
            // since their series were saved.
            if (notice.run == s_runNumber) EndRun();
            continue;
        }
        NoteLastCode(notice.code);
        ApplyNoticeToRecord(notice);
        TakeSplitsOfReply(notice.code);
    }
}

void HandleConnectionProblem()
{
    if (IsBrokerStopped()) {
        StopAutoHistoryFetch();
        return;
    }
    // Counted before the limit is tested: a restart is tried up to kHistoryRelogins times, and the
    // next problem gives up with a message.
    ++s_reloginCount;
    StopAutoHistoryFetch();
    if (s_reloginCount > kHistoryRelogins) {
        s_reloginCount = 0;
        g_brokerSession.open = 0;
        UpdateAutoHistoryStatus();
        ShowHistoryMessage(kTextHistoryRepeatedErrors, kMsgIconExclamation);
        return;
    }
    g_brokerSession.open = 0;
    if (g_historyFeedHooks.relogin()) {
        StartAutoHistoryFetch();
        return;
    }
    s_reloginCount = 0;
    UpdateAutoHistoryStatus();
    if (!g_brokerLinkState.stopReported) ShowHistoryMessage(kTextHistoryReloginFailed, kMsgIconExclamation);
}

const HistoryFeedHooks kDefaultHistoryFeedHooks = {EnsureBrokerLogin, FreshLogin,       FetchPriceHistory,
                                                   kHistoryPacingMs,  NothingToRefresh, NothingToLayOut,
                                                   kHistoryStopWaitMs};

}  // namespace

HistoryFeedHooks g_historyFeedHooks = kDefaultHistoryFeedHooks;

void ResetHistoryFeedHooks() { g_historyFeedHooks = kDefaultHistoryFeedHooks; }

std::mutex& HistoryStoreLock()
{
    static std::mutex lock;
    return lock;
}

void PauseAutoHistoryFetch(bool paused)
{
    s_autoHistoryPaused = paused;
    // A store that began before the pause ends before time-back mode cuts
    // the series it loads.
    if (paused) std::lock_guard<std::mutex> hold(HistoryStoreLock());
}
bool IsAutoHistoryFetchPaused() { return s_autoHistoryPaused; }

bool IsAutoHistoryFetchRunning() { return s_running; }
bool IsHistoryStockDone(int index) { return IsDone(index); }
HistoryRunCounts GetHistoryRunCounts() { return {s_total, s_fetched, s_complete}; }

void StartAutoHistoryFetch()
{
    // A stopped thread past its time-out still writes series: no second one.
    if (s_running && s_notices && s_thread && IsFeedStopSignalled(*s_notices) && IsFeedThreadAlive(*s_thread)) {
        ShowHistoryMessage(kTextHistoryNotStarted, kMsgIconStop);
        SwitchSettingOff();
        return;
    }
    // A run that was not told to stop makes a second start a no-op. A stop that timed out leaves
    // s_running true too, so the test above has to come first.
    if (s_running) return;
    if (!g_historyFeedHooks.ensureLogin()) {
        SwitchSettingOff();
        return;
    }
    if (!s_notices) s_notices = new (std::nothrow) NoticeQueue;
    if (!s_thread) s_thread = new (std::nothrow) FeedThread;
    // A thread past its stop's time-out still writes series: no second one.
    if (!s_notices || !s_thread || IsFeedThreadAlive(*s_thread)) {
        ShowHistoryMessage(kTextHistoryNotStarted, kMsgIconStop);
        SwitchSettingOff();
        return;
    }
    // Allowed only because no old thread lives at this point; one that still had to notice its
    // stop would carry on with its walk.
    ResetFeedStop(*s_notices);
    RefreshPriorityCodes();
    CopyFirstChartGroup();
    for (std::atomic<uint8_t>& mark : s_done) mark = 0;
    const uint32_t run = ++s_runNumber;
    s_connectionProblem = false;
    s_running = true;
    if (!StartFeedThread(*s_thread, HistoryThreadBody, run)) {
        s_running = false;
        ShowHistoryMessage(kTextHistoryNotStarted, kMsgIconStop);
        SwitchSettingOff();
    }
    UpdateAutoHistoryStatus();
}

void StopAutoHistoryFetch()
{
    if (s_running && s_notices && s_thread) {
        SignalFeedStop(*s_notices);
        // On a time-out s_running stays true, which makes the next start refuse and a restart
        // return early.
        if (WaitForFeedThread(*s_thread, g_historyFeedHooks.stopWaitMs)) s_running = false;
    } else if (s_thread && !IsFeedThreadAlive(*s_thread)) {
        s_running = false;
    }
    UpdateAutoHistoryStatus();
}

void ShutdownAutoHistoryFetch()
{
    StopAutoHistoryFetch();
    // Queue and thread object are deleted only when the thread has ended; otherwise both stay
    // allocated, because the released thread goes on using them.
    if (s_thread && ReleaseFeedThread(*s_thread)) {
        delete s_thread;
        delete s_notices;
        s_thread = nullptr;
        s_notices = nullptr;
    }
}

void ToggleAutoHistoryFetch()
{
    if (g_privateSettings.autoPastFetchOn) {
        g_privateSettings.autoPastFetchOn = 0;
        StopAutoHistoryFetch();
    } else {
        // Set before the start, because a start that fails switches the setting off again.
        g_privateSettings.autoPastFetchOn = 1;
        StartAutoHistoryFetch();
    }
    RefreshMenus();
    UpdateAutoHistoryStatus();
}

void RestartAutoHistoryFetch()
{
    StopAutoHistoryFetch();
    if (s_running) return;   // the old thread still runs: it keeps its marks and dates
    s_fetched = 0;
    s_complete = 0;
    s_lastFill = 0;
    s_lastNext = 0;
    // Set only now, after the old thread has ended: the last step of its body clears this flag.
    s_fullRestart = true;
    g_privateSettings.lastBrokerMasterDate = 0;
    for (int index = 0; index < TableCount(); ++index) g_stockTable->records[index].historyCheckDate = 0;
    StartAutoHistoryFetch();
}

void FetchFullHistoryOfStock(PackedStockCode code)
{
    if (g_privateSettings.dataSource != kBrokerDataSource || !g_privateSettings.brokerFetchAllowed) return;
    const int index = IsStockCodeInRange(code) ? FindStockIndex(code) : -1;
    if (index < 0) return;
    const bool wasRunning = s_running;
    if (wasRunning) StopAutoHistoryFetch();
    OpenProgressWindow(GetMainWindowRef(), false, kProgressTitleStringId, 1);
    SetProgressText(kTextOneStockFetching);
    PriceSeries* fetched = static_cast<PriceSeries*>(malloc(sizeof(PriceSeries)));
    // PlainPause, since ThreadPause looks at the worker's queue: that may not exist yet, and after
    // a stop its switch is set, which would end the first retry with kBrokerStopped.
    int32_t result = fetched ? FetchStockHistory(code, fetched, PlainPause) : kBrokerUnknownError;
    bool stored = false;
    if (result == kBrokerOk && fetched->count > 0) {
        // The whole history completes a cut or short price file of the stock.
        ReleaseShortDailyFilesForMending(code);
        std::lock_guard<std::mutex> hold(HistoryStoreLock());
        stored = !IsAutoHistoryFetchPaused() && MergeFetchedHistory(code, fetched) == HistoryMergeResult::Saved;
    }
    if (stored) {
        StockRecord& record = g_stockTable->records[index];
        const int32_t oldCount = record.dailyBarCount;
        record.dailyBarCount = fetched->count;
        record.historyCheckDate = PreviousCalendarDay();
        g_historyFeedHooks.stockUpdated(code, oldCount);
        SaveStockTable(false);
    }
    free(fetched);
    CloseProgressWindow();
    if (!stored && IsBrokerStopped()) {
        HandleBrokerStop();
        return;
    }
    if (!stored) ShowHistoryMessage(kTextOneStockFailed, kMsgIconStop);
    if (wasRunning && !s_running) StartAutoHistoryFetch();
}

void ProcessAutoHistoryResults()
{
    if (IsBrokerStopPending() || ((s_running || IsRealtimePollingRunning()) && IsNightStopTime(nullptr)))
        HandleBrokerStop();
    // exchange takes a report only once. Notices still queued are left for a later call and are
    // applied then.
    if (s_connectionProblem.exchange(false)) {
        HandleConnectionProblem();
        UpdateAutoHistoryStatus();
        return;
    }
    if (s_running) {
        // Taken before the notices: a thread that had ended sends no more.
        const bool ended = s_thread && !IsFeedThreadAlive(*s_thread);
        RefreshPriorityCodes();
        TakeNotices();
        // A run that ended without its end notice (an empty table, no
        // memory, a stop) is over too; its thread is joined at the next start.
        if (ended && s_running) s_running = false;
    }
    UpdateAutoHistoryStatus();
}

void UpdateAutoHistoryStatus()
{
    const bool running = s_running;
    if (s_shown.fetched == s_fetched && s_shown.complete == s_complete && s_shown.running == running &&
        s_shown.fill == s_lastFill)
        return;
    const bool runChanged = s_shown.running != running;
    // Noted before the hook is called, so a status update made from inside it finds nothing
    // changed and returns.
    s_shown = {s_fetched, s_complete, s_lastFill, running};
    if (runChanged && g_historyFeedHooks.runStateChanged) g_historyFeedHooks.runStateChanged();
    if (!g_rssLinkHooks.setStatusText) return;
    // Stays empty when the run stopped short of its total; the status part is then set to no text.
    char text[256] = "";
    const int32_t done = s_fetched + s_complete, total = s_total;
    if (running) {
        int length = snprintf(text, sizeof text, kTextHistoryStatus, static_cast<long>(done), static_cast<long>(total));
        // The 8 reserved bytes are the separator (up to 2), a code of at most 4 characters, the
        // closing bracket and the zero: from 247 the text grows to 253, then 254.
        for (int i = 0; i < s_lastFill && length > 0 && length < static_cast<int>(sizeof text) - 8; ++i) {
            // Oldest first: with s_lastNext 3 and a full ring, i = 0 gives (3 - 10 + 0 + 10) % 10
            // = 3, the slot that is overwritten next.
            const int slot = (s_lastNext - s_lastFill + i + kLastCodes) % kLastCodes;
            char code[5];
            StockCodeToBuffer(s_lastCodes[slot], code);
            length += snprintf(text + length, sizeof text - static_cast<size_t>(length), "%s%s", i ? "," : " [", code);
        }
        if (s_lastFill > 0 && length > 0 && length < static_cast<int>(sizeof text) - 1) snprintf(text + length, sizeof text - static_cast<size_t>(length), "]");
    } else if (total > 0 && done >= total) {
        snprintf(text, sizeof text, "%s", kTextHistoryStatusDone);
    }
    g_rssLinkHooks.setStatusText(kStatusPart, text);
}

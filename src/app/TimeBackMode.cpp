/*
 * Switches the program from its present tables to a chosen past trading day, moves that day along
 * the bars of the reference series, and brings the present back. Entering stops the feeds and
 * saves the tables before any record is marked, so that leaving can reload the files and drop what
 * the past day changed in memory. In between, a scroll step passes through ScrollTimeBack to
 * MoveTimeBackTo, which stamps the records, reloads the charts and refreshes the bar. A backtest
 * borrows the same saving and reloading without turning the mode on. The position, the entry date
 * and copies of two marks are kept in g_settings.
 */
#include "app/TimeBackMode.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "analysis/IndicatorRestriction.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameView.h"
#include "app/Recalculation.h"
#include "app/StockLists.h"
#include "app/TimeBackBar.h"
#include "app/TimeBackModeTexts.h"
#include "chart/TimeBack.h"
#include "chart/TrendLineAlerts.h"
#include "online/BrokerFeeds.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "online/RssLink.h"
#include "online/RssReceive.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <cstdio>

namespace {

constexpr int kProgramTitleStringId = 234;
// More changed series than this are written under the progress window.
constexpr int kQuietFlushLimit = 10;

// Nothing may merge a quote into a stock record or a price file while the
// tables show a past day.
void StopLiveFeeds()
{
    // Switched off as the user would, so that the order window's check box
    // follows; a link left open without its switch is closed all the same.
    if (g_settings.rssReceiveOn) ToggleRssReceive();
    if (IsRssLinkOpen()) CloseRssMailslot();
    g_settings.rssReceiveOn = 0;
    RefreshRssStatusText();
    if (g_privateSettings.realtimeFeedOn) {
        ShutdownBrokerApi();
        g_privateSettings.realtimeFeedOn = 0;
    }
    // Whoever stops the feeds has to call this with false later: after a failed save, on leaving
    // the mode, or once a backtest is over.
    PauseAutoHistoryFetch(true);
}

void FlushChangedSeries()
{
    // Up to 10 changed series are left in the cache without a window; with 11 the flush runs.
    if (CountDirtyDailySeries() <= kQuietFlushLimit) return;
    OpenProgressWindow(GetMainWindowRef(), false, kProgramTitleStringId, 1);
    FlushAndFreeDailyCache();
    CloseProgressWindow();
}

// A forced save that failed: the user is told, and the mode stays off, since
// leaving would read an older file and lose what changed since.
bool ReportFailedSave(int32_t error, const char* text)
{
    // Zero is success. A positive code gets its own box before the text, a negative one only the
    // text. The result is true on failure, which lets callers chain saves with || and stop at the
    // first that fails.
    if (error == 0) return false;
    if (error > 0) ShowErrorCodeBox(GetMainWindowRef(), error);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
    return true;
}

bool RefuseWithoutTradingDays()
{
    LoadReferenceSeries();
    if (ReferenceBarCount() > 0) return false;
    ShowMessageText(GetMainWindowRef(), kTextTimeBackNoReference, kProgramTitle, kMsgOk | kMsgIconExclamation);
    return true;
}

// Every record's last bar becomes the chosen day's, a finished one.
void StampRecordsWithDay(PackedDate day)
{
    for (int i = 0; i < g_stockTable->count; ++i) {
        StockRecord& record = g_stockTable->records[i];
        // Day 0 keeps each record's own date and sets only the finished mark, as entering the mode
        // needs.
        if (day) record.lastBarDate = day;
        record.staleMark = kLastBarFinished;
    }
}

PackedDate ReferenceDateAt(int position)
{
    // A position outside the series gives 0, which StampRecordsWithDay takes as no day.
    return position >= 0 && position < ReferenceBarCount() ? g_referenceSeries->bars[position].date : 0;
}

void ReloadStockAndGroupTables()
{
    // The saved marks go back before the tables are read, because the reload may set them again;
    // restoring them afterwards would wipe that out. The mode is cleared first as well, so the
    // files are read with it already off.
    g_settings.recalculationNeeded = g_settings.timeBackRecalculationCopy;
    g_settings.scenarioStale = g_settings.timeBackScenarioStaleCopy;
    g_settings.timeBackMode = 0;
    ReloadMainStockTable();   // sets the marks again when it had to rebuild
    if (!ReloadMainGroups())
        ShowMessageText(GetMainWindowRef(), kTextTimeBackGroupsKept, kProgramTitle, kMsgOk | kMsgIconExclamation);
    ReloadAdvanceDeclineFiles();
    RefreshChartGroupLists();
}

}  // namespace

bool EnterTimeBackMode()
{
    if (IsTimeBackModeOn() || !g_stockTable) return IsTimeBackModeOn();
    MakeDataRootCurrent();
    // Checked before the feeds are stopped, so a refusal leaves them running.
    if (RefuseWithoutTradingDays()) return false;
    StopLiveFeeds();
    FlushChangedSeries();
    if (ReportFailedSave(SaveStockTable(true), kTextTimeBackStockSaveFailed) ||
        ReportFailedSave(SaveGroups(true), kTextTimeBackGroupSaveFailed)) {
        PauseAutoHistoryFetch(false);
        return false;
    }
    // Only after both saves, so the finished marks of the past day do not get into the files that
    // leaving reads back.
    StampRecordsWithDay(0);
    g_settings.timeBackRecalculationCopy = g_settings.recalculationNeeded;
    g_settings.timeBackScenarioStaleCopy = g_settings.scenarioStale;
    g_settings.timeBackPosition = ReferenceBarCount() - 1;
    const PackedDate last = ReferenceDateAt(g_settings.timeBackPosition);
    // If a recalculation was already due, the indicators fit no day. The entry date is then 0,
    // which no trading day equals, so each later move leaves the mark set.
    g_settings.timeBackEntryDate = g_settings.recalculationNeeded ? 0 : last;
    g_settings.timeBackMode = 1;
    if (!IsIndicatorRestrictionOn()) ShowTimeBackBar();
    OnTimeBackModeChanged();
    return true;
}

// Saves as EnterTimeBackMode does, but neither needs trading days nor stamps the records. After
// true the caller must finish with ReadTablesBackAfterBacktest, which restores the marks and lets
// the automatic fetch resume; after false it has already resumed.
bool BringTablesToFilesForBacktest()
{
    if (!g_stockTable) return false;
    MakeDataRootCurrent();
    StopLiveFeeds();
    FlushChangedSeries();
    if (ReportFailedSave(SaveStockTable(true), kTextBacktestStockSaveFailed) ||
        ReportFailedSave(SaveGroups(true), kTextBacktestGroupSaveFailed)) {
        PauseAutoHistoryFetch(false);
        return false;
    }
    g_settings.timeBackRecalculationCopy = g_settings.recalculationNeeded;
    g_settings.timeBackScenarioStaleCopy = g_settings.scenarioStale;
    return true;
}

void ReadTablesBackAfterBacktest()
{
    MakeDataRootCurrent();
    ReloadStockAndGroupTables();
    RecomputeAllCharts();
    PauseAutoHistoryFetch(false);
}

void LeaveTimeBackMode()
{
    if (!IsTimeBackModeOn()) return;
    MakeDataRootCurrent();
    HideTimeBackBar();
    ReloadStockAndGroupTables();
    // The charts are loaded only after the tables are back, and the fetch resumes last, so it
    // cannot merge into tables about to be replaced.
    RecomputeAllCharts();
    PauseAutoHistoryFetch(false);
    OnTimeBackModeChanged();
}

bool ToggleTimeBackMode()
{
    if (IsTimeBackModeOn()) LeaveTimeBackMode();
    else EnterTimeBackMode();
    // Reports the mode actually reached: a refused entry gives false.
    return IsTimeBackModeOn();
}

void OnTimeBackBarClosed(bool frameClosing)
{
    // Quitting keeps the mode for the next start.
    if (!frameClosing) LeaveTimeBackMode();
}

bool MoveTimeBackTo(int position)
{
    if (!IsTimeBackModeOn() || ReferenceBarCount() == 0 || !g_stockTable) return false;
    // The stored position is brought into range first, so that the comparisons below start from a
    // real bar.
    ClampTimeBackPosition();
    const int before = g_settings.timeBackPosition;
    const int wanted = TimeBackScrollTarget(position, -1, 0, ReferenceBarCount());
    if (wanted == before) return false;
    g_settings.timeBackPosition = wanted;
    const PackedDate day = ReferenceDateAt(wanted);
    StampRecordsWithDay(day);
    // The indicators belong to the entry day. Stepping from it to another day sets the mark, and
    // coming back to it clears the mark without a recalculation.
    g_settings.recalculationNeeded = g_settings.timeBackEntryDate != day;
    // True just for one bar forward: from 100 to 101, but not to 99 or 102. It holds only while
    // the charts are recomputed and is cleared straight after.
    SetTimeBackOneStep(wanted == before + 1);
    RecomputeAllCharts();
    SetTimeBackOneStep(false);
    RefreshTimeBackBar();
    FrameDisplayRefreshValueWindow();   // the hover bar now holds another day's values
    return true;
}

bool ScrollTimeBack(int code, int trackPosition)
{
    if (!IsTimeBackModeOn()) return false;
    ClampTimeBackPosition();
    return MoveTimeBackTo(TimeBackScrollTarget(g_settings.timeBackPosition, code, trackPosition, ReferenceBarCount()));
}

void StepTimeBackBackward() { ScrollTimeBack(kTimeBackLineLeft, 0); }
void StepTimeBackForward() { ScrollTimeBack(kTimeBackLineRight, 0); }

void RecomputeAllCharts()
{
    const int charts = CurrentChartCount();
    // Every slot gets -1 before the first chart is loaded; the scroll bars follow once all are
    // loaded, and the drawing is done once at the end.
    for (int slot = 0; slot < charts; ++slot) CurrentSlot(slot).scrollPos = -1;
    for (int slot = 0; slot < charts; ++slot) LoadChartSlot(slot, 0);
    for (int slot = 0; slot < charts; ++slot) UpdateChartScrollBar(slot);
    RedrawAllCharts();
}

void RecalculateForTimeBackDay()
{
    RecalculateAllAndReextract();
    // The alerts are checked against the recalculated values, and the bar comes last so that its
    // button shows the mark as the recalculation left it.
    CheckAllTrendLineAlerts();
    RefreshTimeBackBar();
}

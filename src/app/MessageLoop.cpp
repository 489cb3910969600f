#include "app/MessageLoop.h"

#include "analysis/GroupFile.h"
#include "app/FrameLoopHooks.h"
#include "app/RealtimeQuotes.h"
#include "app/MessageLoopTexts.h"
#include "app/Recalculation.h"
#include "app/Startup.h"
#include "app/StockSheets.h"
#include "chart/Memos.h"
#include "chart/StartupHooks.h"
#include "chart/TrendLines.h"
#include "online/BrokerFiles.h"
#include "online/OnlineLinks.h"
#include "online/RssLink.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "simulator/Scenarios.h"
#include "simulator/SimulatorWindows.h"
#include "stockdb/BackupRun.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kIdleSleepMs = 1;
constexpr int kAutoHistoryDataSource = 2;   // the broker's API

uint32_t s_lastInputTick = 0;

// Reports a saver's failure that the saver did not show itself: a message
// naming what was not saved, then the system's text for the error.
bool CheckExitSave(int32_t result, const char* what)
{
    if (result == 0 || result == kNothingSaved) return true;
    char text[512];
    snprintf(text, sizeof text, kTextExitSaveFailed, what);
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconStop);
    ShowErrorCodeBox(nullptr, result);
    return false;
}

// The savers of the settings show the error of a failed write themselves,
// and keep a file that could not be read from being written over; either
// way the user learns here which file kept its old contents.
bool CheckSelfReportedSave(int32_t result, const char* what)
{
    if (result == 0 || result == kNothingSaved) return true;
    char text[512];
    snprintf(text, sizeof text, kTextExitSaveFailed, what);
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconStop);
    return false;
}

// The series whose write failed were each shown in the error box already;
// this says how much of the price data was left unwritten in all.
bool CheckPriceSeriesFlush(int failures)
{
    if (failures == 0) return true;
    char what[128];
    snprintf(what, sizeof what, kTextPriceSeriesSaveFailed, failures);
    char text[512];
    snprintf(text, sizeof text, kTextExitSaveFailed, what);
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconStop);
    return false;
}

// The main index's daily series, in a work series of the start-up or, when
// there is none, in a block of its own.
int MainIndexBarCount()
{
    PriceSeries* series = g_workSeries[0];
    PriceSeries* own = nullptr;
    if (!series) series = own = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (!series) return 0;
    LoadDailySeries(g_specialCodes.codes[kMainIndex] ? g_specialCodes.codes[kMainIndex] : PackCode('1', '0', '0', '1'),
                    series);
    int count = series->count;
    free(own);
    return count;
}

}  // namespace

// ---------------------------------------------------------------------------

void NoteUserInput(uint32_t tick) { s_lastInputTick = tick; }
uint32_t GetLastInputTick() { return s_lastInputTick; }

bool IsIdleFlushDue(uint32_t now, uint32_t lastInput)
{
    return static_cast<uint32_t>(now - lastInput) > kIdleFlushDelayMs;
}

void RunIdlePass(uint32_t now)
{
    TrackMouseIdle();
    UpdateSheetCursorIdle();
    UpdateSimulatorCursorIdle();
    if (!IsMouseDragActive()) {
        DrainListUpdateQueueIdle();
        PollRssMailslot();
        ProcessRealtimeQuotes();
        ProcessAutoHistoryResults();
        // Price files found damaged by a chart's load or by a refresh's
        // workers are told here, on this thread, once each.
        if (CountUntoldDamagedDailyFiles() > 0) TellDamagedDailyFiles();
    }
    PlatformSleep(kIdleSleepMs);
    if (IsIdleFlushDue(now, s_lastInputTick)) FlushOneDailySeries();
}

void RunStepsBeforeLoop(uint32_t now)
{
    // A table rebuilt at this start holds no dates or bar counts yet.
    if (g_settings.pricesRead || g_stockTableRebuilt) AskAndRecalculateAll();
    RebuildGroupMenus();
    ResetPendingSelections();
    ResetRssDayState();
    if (g_settings.rssReceiveOn) OpenRssMailslot();
    if (g_privateSettings.realtimeFeedOn) StartRealtimePolling();
    if (g_privateSettings.autoPastFetchOn && g_privateSettings.dataSource == kAutoHistoryDataSource)
        StartAutoHistoryFetch();
    NoteUserInput(now);
}

// ---------------------------------------------------------------------------

void StopOnlineLinksForExit()
{
    if (IsRssLinkOpen()) CloseRssMailslot();
    if (IsAutoHistoryFetchRunning()) ShutdownAutoHistoryFetch();
    if (g_privateSettings.realtimeFeedOn) {
        ShutdownBrokerApi();
        g_privateSettings.realtimeFeedOn = 0;
    }
    // Any request of this run opened the broker client's shared handle.
    ShutdownBrokerApi();
}

bool IsMonthlyBackupDue(uint32_t lastBackupDate, uint32_t today)
{
    if (lastBackupDate == 0) return true;
    return DateYear(lastBackupDate) != DateYear(today) || DateMonth(lastBackupDate) != DateMonth(today);
}

void RunMonthlyAutoBackup() { RunMonthlyAutoBackupWith(RunBackup); }

void RunMonthlyAutoBackupWith(BackupRunner runBackup)
{
    PackedDate today = GetTodayPacked();
    if (!IsMonthlyBackupDue(g_privateSettings.lastAutoBackupDate, today)) return;
    if (MainIndexBarCount() < kMinimumBarsForBackup) return;
    if (runBackup(true) != 0) return;
    g_privateSettings.lastAutoBackupDate = today;
    SavePrivateSettings();
}

int SaveTablesForExit()
{
    int failures = 0;
    failures += !CheckExitSave(SaveBrokerAccessFile(), "tb_access.dat");
    failures += !CheckExitSave(SavePrintSettings(), "prsettng.dat");
    failures += !CheckExitSave(SaveScenarios(), "scenario.dat");
    failures += !CheckExitSave(SaveMemoFile(), "memo.dat");
    failures += !CheckSelfReportedSave(SaveTrendLines(), "tline.dat");
    failures += !CheckPriceSeriesFlush(FlushDailyCache());
    bool timeBack = IsTimeBackModeOn();
    failures += !CheckExitSave(SaveStockTable(false), timeBack ? kTimeBackStockTableFile : kStockTableFile);
    failures += !CheckExitSave(SaveGroups(false), timeBack ? "grptb.dat" : "grp.dat");
    failures += !CheckSelfReportedSave(SaveSettings(), "vlmra.dat");
    failures += !CheckSelfReportedSave(SavePrivateSettings(), "vlmra_p2.dat");
    return failures;
}

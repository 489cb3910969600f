#include "app/MessageLoop.h"

#include "analysis/GroupFile.h"
#include "analysis/TablesInStep.h"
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
#include "stockdb/QuietSettingsSaves.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kIdleSleepMs = 1;
constexpr int kAutoHistoryDataSource = 2;   // the broker's API

constexpr int kMaxExitSaves = 12;
// Win32 errors of a file write, besides those the platform names.
constexpr int32_t kErrorLockViolation = 33;
constexpr int32_t kErrorHandleDiskFull = 39;
constexpr int32_t kErrorDiskFull = 112;

// The saves of the exit that failed: each file's name and the error.
struct ExitSaveFailure {
    char what[128];
    int32_t error;
};
struct ExitSaveFailures {
    int count;
    ExitSaveFailure failures[kMaxExitSaves];
};

void NoteExitSave(ExitSaveFailures* noted, int32_t result, const char* what)
{
    if (result == 0 || result == kNothingSaved || noted->count >= kMaxExitSaves) return;
    ExitSaveFailure& failure = noted->failures[noted->count++];
    snprintf(failure.what, sizeof failure.what, "%s", what);
    failure.error = result;
}

void NotePriceSeriesFlush(ExitSaveFailures* noted)
{
    int32_t firstError = 0;
    const int failures = FlushDailyCache(&firstError);
    if (failures == 0) return;
    char what[128];
    snprintf(what, sizeof what, kTextPriceSeriesSaveFailed, failures);
    NoteExitSave(noted, firstError, what);
}

// One message for all of them: every file and why, and that the files on
// disk kept their contents.
void TellExitSaveFailures(const ExitSaveFailures& noted)
{
    char text[2048];
    size_t used = static_cast<size_t>(snprintf(text, sizeof text, "%s", kTextExitSavesFailedHead));
    for (int i = 0; i < noted.count && used < sizeof text; ++i) {
        char why[256];
        DescribeFileError(noted.failures[i].error, why, sizeof why);
        used += static_cast<size_t>(snprintf(text + used, sizeof text - used, kTextExitSaveFailedLine,
                                             noted.failures[i].what, why));
    }
    if (used < sizeof text) snprintf(text + used, sizeof text - used, "%s", kTextExitSavesFailedFoot);
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconStop);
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
    if (IsIdleFlushDue(now, GetLastInputTick())) FlushOneDailySeries();
}

void RunStepsBeforeLoop(uint32_t now)
{
    // A table rebuilt at this start holds no dates or bar counts yet, and
    // tables found out of step at this start need their values again.
    if (g_settings.pricesRead || g_stockTableRebuilt || WereTablesOutOfStepAtStart()) AskAndRecalculateAll();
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

void DescribeFileError(int32_t error, char* out, size_t size)
{
    struct Reason {
        int32_t error;
        const char* text;
    };
    static constexpr Reason kReasons[] = {
        {kErrorAccessDenied, kTextFileAccessDenied},     {kErrorWriteProtect, kTextFileWriteProtected},
        {kErrorSharingViolation, kTextFileInUse},         {kErrorLockViolation, kTextFileInUse},
        {kErrorDiskFull, kTextFileDiskFull},              {kErrorHandleDiskFull, kTextFileDiskFull},
        {kErrorPathNotFound, kTextFileFolderMissing},     {kErrorAlreadyExists, kTextFileKeptUnreadable},
        {kErrorNotEnoughMemory, kTextFileNoMemory},
    };
    for (const Reason& reason : kReasons)
        if (reason.error == error) {
            snprintf(out, size, "%s", reason.text);
            return;
        }
    snprintf(out, size, kTextFileErrorCode, static_cast<int>(error));
}

int SaveTablesForExit()
{
    ExitSaveFailures noted = {};
    NoteExitSave(&noted, SaveBrokerAccessFile(), "tb_access.dat");
    NoteExitSave(&noted, SavePrintSettings(), "prsettng.dat");
    NoteExitSave(&noted, SaveScenarios(), "scenario.dat");
    NoteExitSave(&noted, SaveMemoFile(), kMemoFile);
    NoteExitSave(&noted, SaveTrendLinesQuietly(), kTrendLineFile);
    NotePriceSeriesFlush(&noted);
    const bool timeBack = IsTimeBackModeOn();
    NoteExitSave(&noted, SaveStockTable(false), timeBack ? kTimeBackStockTableFile : kStockTableFile);
    NoteExitSave(&noted, SaveGroups(false), timeBack ? kTimeBackGroupFile : kGroupFile);
    NoteExitSave(&noted, SaveSettingsQuietly(), "vlmra.dat");
    NoteExitSave(&noted, SavePrivateSettingsQuietly(), "vlmra_p2.dat");
    if (noted.count > 0) TellExitSaveFailures(noted);
    return noted.count;
}

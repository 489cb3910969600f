#include "app/MessageLoop.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "analysis/TablesInStep.h"
#include "app/ExitSaveMarks.h"
#include "app/FrameLoopHooks.h"
#include "app/MessageLoopTexts.h"
#include "app/RealtimeQuotes.h"
#include "app/Recalculation.h"
#include "app/Startup.h"
#include "app/StockSheets.h"
#include "chart/Memos.h"
#include "chart/PrintSettings.h"
#include "chart/TrendLines.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerFiles.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "online/RealtimeFeed.h"
#include "online/RssLink.h"
#include "online/RssReceive.h"
#include "platform/FileErrors.h"
#include "platform/FileErrorsTexts.h"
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
#include "stockdb/StockTableFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kIdleSleepMs = 1;
constexpr int kAutoHistoryDataSource = 2;   // the broker's API

constexpr int kMaxExitSaves = 16;

// What the exit's saves left to tell: the files that kept their former
// contents, the files that were saved but whose backups did not turn,
// whether the recalculation mark was kept for them, and the monthly
// backup that failed before them.
struct ExitSaveNote {
    char what[128];
    int32_t error;
};
struct ExitSaveNotes {
    int count;
    ExitSaveNote notes[kMaxExitSaves];
};
struct ExitSaveReport {
    ExitSaveNotes failed;
    ExitSaveNotes backupsOnly;
    bool recalculationKept;
    int32_t monthlyBackupError;
};

void AddNote(ExitSaveNotes* notes, int32_t error, const char* what)
{
    if (notes->count >= kMaxExitSaves) return;
    ExitSaveNote& note = notes->notes[notes->count++];
    snprintf(note.what, sizeof note.what, "%s", what);
    note.error = error;
}

// True when the file was written (or this build keeps no such file).
bool NoteFileSave(ExitSaveReport* report, int32_t result, const char* what)
{
    if (result == 0 || result == kNothingSaved) return true;
    AddNote(&report->failed, result, what);
    return false;
}

// A saved file whose backups failed is no failed file: it is listed apart.
bool NoteTableSave(ExitSaveReport* report, const TableSaveOutcome& result, const char* what)
{
    if (!NoteFileSave(report, result.file, what)) return false;
    if (result.file == 0 && result.backups != 0) AddNote(&report->backupsOnly, result.backups, what);
    return true;
}

bool NotePriceSeriesFlush(ExitSaveReport* report)
{
    int32_t firstError = 0;
    const int failures = FlushDailyCache(&firstError);
    if (failures == 0) return true;
    char what[128];
    snprintf(what, sizeof what, kTextPriceSeriesSaveFailed, failures);
    AddNote(&report->failed, firstError, what);
    return false;
}

// The ratio files a recalculation of this run could not write, once more.
bool NoteRatioFilesSave(ExitSaveReport* report)
{
    const int32_t result = SaveUnsavedRatioFiles();
    if (result == 0 || result == kNothingSaved) return true;
    char what[128];
    NameRatioFiles(GetUnsavedRatioFiles().periods, kTextFileNameSeparator, what, sizeof what);
    AddNote(&report->failed, result, what);
    return false;
}

size_t AppendText(char* text, size_t size, size_t used, const char* format, ...) __attribute__((format(printf, 4, 5)));
size_t AppendText(char* text, size_t size, size_t used, const char* format, ...)
{
    if (used >= size) return used;
    va_list arguments;
    va_start(arguments, format);
    const int written = vsnprintf(text + used, size - used, format, arguments);
    va_end(arguments);
    return written < 0 ? used : used + static_cast<size_t>(written);
}

size_t AppendNoteLines(char* text, size_t size, size_t used, const ExitSaveNotes& notes)
{
    for (int i = 0; i < notes.count; ++i) {
        char why[256];
        DescribeExitSaveError(notes.notes[i].error, why, sizeof why);
        used = AppendText(text, size, used, kTextExitSaveFailedLine, notes.notes[i].what, why);
    }
    return used;
}

// One message for all of them: the files that could not be written and
// why (each kept its former contents), the files saved whose backups did
// not turn, the recalculation the next start will offer, and a monthly
// backup that could not be made.
void TellExitSaveReport(const ExitSaveReport& report)
{
    char text[4096] = "";
    size_t used = 0;
    if (report.failed.count > 0) {
        used = AppendText(text, sizeof text, used, "%s", kTextExitSavesFailedHead);
        used = AppendNoteLines(text, sizeof text, used, report.failed);
        used = AppendText(text, sizeof text, used, "%s", kTextExitSavesFailedFoot);
    }
    if (report.backupsOnly.count > 0) {
        used = AppendText(text, sizeof text, used, "%s%s", used ? "\n\n" : "", kTextExitBackupsFailedHead);
        used = AppendNoteLines(text, sizeof text, used, report.backupsOnly);
    }
    if (report.recalculationKept) used = AppendText(text, sizeof text, used, "%s", kTextExitRecalculationKept);
    if (report.monthlyBackupError != 0) {
        char why[256];
        if (report.monthlyBackupError == kBackupNotMade) snprintf(why, sizeof why, "%s", kTextBackupNotMadeReason);
        else DescribeFileError(report.monthlyBackupError, why, sizeof why);
        used = AppendText(text, sizeof text, used, "%s", used ? "\n\n" : "");
        AppendText(text, sizeof text, used, kTextExitMonthlyBackupFailed, why);
    }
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

int32_t RunMonthlyAutoBackup() { return RunMonthlyAutoBackupWith(RunBackup); }

int32_t RunMonthlyAutoBackupWith(BackupRunner runBackup)
{
    PackedDate today = GetTodayPacked();
    if (!IsMonthlyBackupDue(g_privateSettings.lastAutoBackupDate, today)) return 0;
    if (MainIndexBarCount() < kMinimumBarsForBackup) return 0;
    if (const int32_t error = runBackup(true)) return error;
    g_privateSettings.lastAutoBackupDate = today;
    // Quietly: the exit saves the private settings again after the tables
    // and names that save in its one message when it fails.
    SavePrivateSettingsQuietly();
    return 0;
}

void DescribeExitSaveError(int32_t error, char* out, size_t size)
{
    // The savers' word for a file left alone because it could not be read
    // at start; any other use of the code is the system's.
    if (error == kErrorAlreadyExists) snprintf(out, size, "%s", kTextFileKeptUnreadable);
    else DescribeFileError(error, out, size);
}

int SaveTablesForExit() { return SaveTablesForExitAfterBackup(0); }

int SaveTablesForExitAfterBackup(int32_t monthlyBackupError)
{
    ExitSaveReport report = {};
    report.monthlyBackupError = monthlyBackupError;
    // Files no other file describes.
    NoteFileSave(&report, SaveBrokerAccessFile(), "tb_access.dat");
    NoteFileSave(&report, SavePrintSettings(), "prsettng.dat");
    NoteTableSave(&report, SaveMemoFileAndBackups(), kMemoFile);
    NoteTableSave(&report, SaveTrendLinesQuietly(), kTrendLineFile);
    // Then each table before the tables computed from it: the daily series,
    // the ratio files and the stock table's values computed from them, the
    // groups extracted and ordered by those values, the scenarios run on
    // the groups; last the settings image whose marks describe all of
    // them, written with a mark that says "current" only when its table
    // was written. A program ended between two of these saves leaves the
    // settings image of before the exit, whose marks still hold for the
    // tables already written (each is only newer), so that any prefix of
    // them is read correctly; a failed table keeps the recalculation asked
    // for, which rebuilds the values, the ratio and the automatic groups
    // from what is on disk.
    UnsavedTables unsaved = {};
    unsaved.prices = !NotePriceSeriesFlush(&report);
    unsaved.ratios = !NoteRatioFilesSave(&report);
    const bool timeBack = IsTimeBackModeOn();
    unsaved.stockTable =
        !NoteFileSave(&report, SaveStockTable(false), timeBack ? kTimeBackStockTableFile : kStockTableFile);
    unsaved.groups = !NoteTableSave(&report, SaveGroupsAndBackups(false), timeBack ? kTimeBackGroupFile : kGroupFile);
    unsaved.scenarios = !NoteFileSave(&report, SaveScenarios(), "scenario.dat");
    const bool marksKept = KeepMarksOfUnsavedTables(&g_settings, unsaved, LastPriceDateAtStart());
    // The note promises the offer only when the settings carrying it were written.
    report.recalculationKept = NoteFileSave(&report, SaveSettingsQuietly(), "vlmra.dat") && marksKept;
    NoteFileSave(&report, SavePrivateSettingsQuietly(), "vlmra_p2.dat");
    const int told = report.failed.count + report.backupsOnly.count;
    if (told > 0 || monthlyBackupError != 0) TellExitSaveReport(report);
    return told;
}

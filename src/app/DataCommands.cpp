/*
 * Runs the maintenance commands over the stored price series, from the question to the report. A
 * command asks first, allocates one zeroed working series, and passes it with a progress callback
 * to a routine that goes through the stocks. The progress window is closed before any report, and
 * recalculation and chart refresh follow only when some stock changed. Restoring a backup replaces
 * data wholesale, so it goes through the full reload instead. The commands that alter prices do
 * nothing in time-back mode.
 */
#include "app/DataCommands.h"

#include "analysis/AdvanceDecline.h"
#include "app/ChartCommands.h"
#include "app/ChartSlots.h"
#include "app/DataCommandsTexts.h"
#include "app/Recalculation.h"
#include "app/TimeBackMode.h"
#include "chart/TimeBack.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/BackupRun.h"
#include "stockdb/DataMaintenance.h"
#include "stockdb/InfoTextImport.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kProgramTitleStringId = 234;

// True only for OK; the icon bits are combined with the OK/Cancel buttons.
bool Ask(const char* text, uint32_t icon)
{
    return ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOkCancel | icon) == kAnswerOk;
}

void Tell(const char* text, uint32_t icon = 0)
{
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | icon);
}

// The count is set before the position on every call, since the window is opened with a
// placeholder count of 1. A false return reports that Cancel was pressed.
bool ProgressStep(int done, int count, void*)
{
    SetProgressStepCount(count);
    SetProgressStep(done);
    return !IsProgressCancelled();
}

// The progress window with Cancel; no owner, so that Cancel is shown.
void OpenMaintenanceProgress(const char* text)
{
    OpenProgressWindow(nullptr, true, kProgramTitleStringId, 1);
    SetProgressDetailText(text);
}

// One series buffer, zeroed by calloc and therefore released by free, not delete. The pointer is
// null when memory runs out, so users test it before the work starts.
struct WorkSeries {
    std::unique_ptr<PriceSeries, decltype(&free)> series{static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries))),
                                                         free};
};

// The recalculation and the chart refresh follow a change of bars.
void RecalculateAfterChange()
{
    // The flag decides, not the caller: without it neither the indicators nor the charts are
    // touched.
    if (!g_settings.recalculationNeeded) return;
    RecalculateAllAndReextract();
    if (GetMainWindowRef()) RefreshChartsAfterDataChange();
}

// The report, and what a stop or a failed write left undone.
void TellWithNotes(const char* report, const MaintenanceRun& run)
{
    char text[1024];
    // snprintf returns the length the full text would have had, so used can pass the buffer size.
    // A 1100-byte report gives used = 1100 with 1023 bytes kept; the tests against sizeof text
    // then skip the notes and keep the subtraction from wrapping around.
    size_t used = static_cast<size_t>(snprintf(text, sizeof text, "%s", report));
    if (run.stopped && used < sizeof text) {
        used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "\r\n\r\n"));
        if (used < sizeof text)
            used += static_cast<size_t>(snprintf(text + used, sizeof text - used, kTextStoppedAfter, run.stocksVisited));
    }
    if (run.storeFailures && used < sizeof text) {
        used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "\r\n\r\n"));
        if (used < sizeof text) snprintf(text + used, sizeof text - used, kTextStoreFailures, run.storeFailures);
    }
    Tell(text);
}

// Handed to the gap search as its callback; it shows one box for the stock at the given index of
// the table.
void GapFoundBox(int index, void*)
{
    char text[256];
    const StockRecord& record = g_stockTable->records[index];
    snprintf(text, sizeof text, kTextGapFound, StockCodeToText(record.info.code), record.info.name);
    Tell(text);
}

}  // namespace

// The order matters: the split table and stock master are read first, the cached daily series are
// dropped next, and only then is the reference index loaded, so that its newest bar comes from the
// restored files and not from the cache.
void ReloadStockMasterAndLastDate()
{
    LoadKenDat();
    ReloadStockInfo();
    g_settings.recalculationNeeded = 1;
    g_settings.scenarioStale = 1;
    FlushAndFreeDailyCache();
    LoadAdvanceDeclineCalendars();
    WorkSeries work;
    PackedDate newest = 0;
    if (work.series) {
        LoadDailySeries(kReferenceIndexCode, work.series.get());
        newest = NewestBarDate(work.series.get());
    }
    // Without a reference series, or without memory to load it, the date falls back to the
    // earliest download date.
    g_settings.lastPriceDate = newest ? newest : kEarliestPriceDownloadDate;
    RecalculateAllAndReextract();
    // With no main window yet there are no charts to refresh; the recalculation above has run all
    // the same.
    if (GetMainWindowRef()) RefreshChartsAfterDataChange();
}

void RefreshChartsAfterDataChange()
{
    ScreenPattern& pattern = CurrentScreenPattern();
    // Bounded by the slot array as well as by the pattern's own count. The -1 is set before the
    // layout is reloaded, which is when it takes effect.
    for (int slot = 0; slot < pattern.chartCount && slot < kMaxChartsPerPattern; ++slot) pattern.slots[slot].scrollPos = -1;
    ReloadChartLayout();
}

void RemoveFutureRecordsCommand()
{
    // The time-back test comes first, so no question appears while that mode is on.
    if (IsTimeBackModeOn() || !Ask(kTextRemoveFutureQuestion, 0)) return;
    WorkSeries work;
    if (!work.series) return BeepRefusal();
    OpenMaintenanceProgress(kTextRemoveFutureProgress);
    // Today is the limit handed to the routine; the same working buffer serves all the stocks.
    const MaintenanceRun run = RemoveFutureRecordsOfAll(GetTodayPacked(), work.series.get(), ProgressStep, nullptr);
    CloseProgressWindow();
    // Nothing changed, so nothing is recalculated; a stop or a failed write is still told.
    if (run.stocksChanged == 0) return TellWithNotes(kTextNoBadData, run);
    RecalculateAfterChange();
    char text[256];
    snprintf(text, sizeof text, kTextBadDataRemoved, run.stocksChanged);
    TellWithNotes(text, run);
}

// Changes no bars, hence no time-back test and no recalculation. Stocks with gaps are shown one by
// one during the run, and their number at the end.
void FindDailyGapsCommand()
{
    if (!Ask(kTextGapsQuestion, 0)) return;
    WorkSeries work;
    if (!work.series) return BeepRefusal();
    OpenMaintenanceProgress(kTextGapsProgress);
    const MaintenanceRun run = FindDailyGapsOfAll(work.series.get(), ProgressStep, GapFoundBox, nullptr);
    CloseProgressWindow();
    char text[256];
    if (run.stocksFound) snprintf(text, sizeof text, kTextGapsFound, run.stocksFound);
    else snprintf(text, sizeof text, "%s", kTextNoBadData);
    TellWithNotes(text, run);
}

void DeleteRecordsOfDateCommand(PackedDate date)
{
    if (IsTimeBackModeOn()) return;
    char question[1024];
    // The question spells out year, month and day, so the user can check how the typed date was
    // understood.
    snprintf(question, sizeof question, kTextDeleteDateQuestion, DateYear(date), DateMonth(date), DateDay(date));
    if (!Ask(question, kMsgIconExclamation)) return;
    WorkSeries work;
    if (!work.series) return BeepRefusal();
    OpenMaintenanceProgress(kTextDeleteDateProgress);
    const MaintenanceRun run = DeleteRecordsOfDateOfAll(date, work.series.get(), ProgressStep, nullptr);
    CloseProgressWindow();
    if (run.stocksChanged == 0) return TellWithNotes(kTextDeleteDateNone, run);
    RecalculateAfterChange();
    char text[256];
    snprintf(text, sizeof text, kTextDeleteDateDone, run.stocksChanged, run.barsRemoved);
    TellWithNotes(text, run);
}

void RestoreFromBackupCommand(BackupListChooser choose)
{
    if (IsTimeBackModeOn()) return;
    std::unique_ptr<BackupList> list(new (std::nothrow) BackupList);
    if (!list) return BeepRefusal();
    // With no backup set in the list, the older form of backup is tried, without the list or the
    // question below. A nonzero result ends the command with no further message here and no
    // reload.
    if (FindNewestBackup(list.get()) == 0) {
        if (ReadPricesFromOldBackup() != 0) return;
        ReloadStockMasterAndLastDate();
        return Tell(kTextRestoreDoneBox);
    }
    // The chooser fills this buffer only on a true return; false ends the command before anything
    // is restored.
    char name[kMaxPathBytes] = "";
    if (!choose(list.get(), name, sizeof name)) return;
    if (!Ask(kTextRestoreQuestion, kMsgIconExclamation)) return;
    // On failure the reload is skipped, and one box joins the two failure texts on separate lines.
    if (RestoreBackupFolder(name) != 0) {
        char text[512];
        snprintf(text, sizeof text, "%s\r\n%s", kTextRestoreFailedBox, kTextRestoreKeptBox);
        return Tell(text, kMsgIconStop);
    }
    ReloadStockMasterAndLastDate();
    Tell(kTextRestoreDoneBox);
}

void BackupCommand()
{
    // Any nonzero result leaves the stored date alone, so an unsuccessful backup is not counted as
    // one.
    if (RunBackup(false) != 0) return;
    g_privateSettings.lastAutoBackupDate = GetTodayPacked();
    SavePrivateSettings();
}

// The data maintenance commands of the file menu and the flows around the
// backups: questions, progress, reports, and the recalculation and chart
// refresh after a change. The series and folder work is stockdb's
// (DataMaintenance.h, Backups.h, BackupRun.h); the dialogs of the date and
// the backup list are DataCommandDialogs_win.
#pragma once

#include "stockdb/Backups.h"
#include "stockdb/Codes.h"

// After the data folders were restored: the split table, the stock master
// and the last price date are read again, the price cache emptied, every
// stock recalculated and the charts redrawn.
void ReloadStockMasterAndLastDate();
// Every chart reloaded and scrolled to its newest bar, laid out, redrawn.
void RefreshChartsAfterDataChange();

void RemoveFutureRecordsCommand();
void FindDailyGapsCommand();
// The date comes from dialog 1531 (ParseDateEntry's rules).
void DeleteRecordsOfDateCommand(PackedDate date);

// Dialog 1532: the sets newest first; true with the chosen set's name.
using BackupListChooser = bool (*)(const BackupList* list, char* nameOut, int nameBytes);
void RestoreFromBackupCommand(BackupListChooser choose);
// The menu's backup: its report, and on success today's date as the date
// of the last automatic backup.
void BackupCommand();

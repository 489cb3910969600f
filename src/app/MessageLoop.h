// The portable part of the message loop and the exit: the idle pass, the
// steps before the loop, and the exit sequence that stops the links, makes
// the monthly backup and saves every table. The Windows loop
// (MessageLoop_win.h) runs these around its messages.
#pragma once

#include "app/UserInput.h"

#include <cstddef>
#include <cstdint>

// One idle pass with the tick count now: the mouse and cursor tasks of
// every window kind; unless the mouse drags something, one unit of each
// data task and the message about price files found damaged since the
// last one; then a sleep of 1 ms, and, when due, the writing of one
// changed price series. The last-input tick is not reset by the write, so
// every further pass writes one more until none is left or the user acts.
void RunIdlePass(uint32_t now);

// ---------------------------------------------------------------------------
// Before the loop (after the start-up and the automatic update).

// The recalculation offer after a price import or when the stock table was
// rebuilt at this start, the group menus, the
// pending list selections, the spreadsheet link, the real-time feed and the
// past-price fetch when the settings ask for them; last-input tick := now.
void RunStepsBeforeLoop(uint32_t now);

// ---------------------------------------------------------------------------
// The exit sequence, in this order.

// Closes the spreadsheet link and stops the broker's threads; the real-time
// feed is switched off in the settings.
void StopOnlineLinksForExit();

// The backup of the month: when the last automatic backup is not of this
// year and month (or there is none), and the main index holds at least 20
// daily bars, a backup is made silently; when it was made, today becomes
// the date of the last automatic backup and the private settings are
// written. A failed backup leaves the date, so the next exit tries again.
constexpr int kMinimumBarsForBackup = 20;
// Returns 0, or the backup's failure (RunBackup's result) for the exit's
// message. The private settings are saved quietly: the exit saves them
// again and names that save when it fails.
using BackupRunner = int32_t (*)(bool silent);
int32_t RunMonthlyAutoBackup();
int32_t RunMonthlyAutoBackupWith(BackupRunner runBackup);
bool IsMonthlyBackupDue(uint32_t lastBackupDate, uint32_t today);

// Saves the broker session, print settings, memos and trend lines, writes
// every changed cached series and the advance/decline files a
// recalculation could not write, saves the stock table, the groups, the
// scenarios and both settings images, in that order (the reasons are at
// the code). Every save is tried; no saver shows a message of its own
// here. A mark of the settings that would call a table current is kept
// set when that table was not saved (ExitSaveMarks.h). When anything
// failed, one message names each file that could not be written, why, and
// that it kept its former contents; apart, each file that was saved but
// whose backups did not turn; the recalculation the next start will offer;
// and the monthly backup's failure when one is given. Returns the number
// of files named.
int SaveTablesForExit();
int SaveTablesForExitAfterBackup(int32_t monthlyBackupError);

// Why a save of the exit failed, in the user's words (platform/FileErrors.h),
// and for the savers' refusal to write over a file that could not be read
// at start (183), that.
void DescribeExitSaveError(int32_t error, char* out, size_t size);

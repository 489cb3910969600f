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
using BackupRunner = int32_t (*)(bool silent);
void RunMonthlyAutoBackup();
void RunMonthlyAutoBackupWith(BackupRunner runBackup);
bool IsMonthlyBackupDue(uint32_t lastBackupDate, uint32_t today);

// Saves the broker session, print settings, scenarios, memos and trend
// lines, writes every changed cached series, saves the stock table, the
// groups and both settings images. Every save is tried; no saver shows a
// message of its own here. When any failed, one message names each file
// that could not be written and why, and says that the files on disk kept
// their contents. Returns the number of saves that failed.
int SaveTablesForExit();

// Why a file could not be written, in the user's words: the common Win32
// errors of a file write by name, any other by its code.
void DescribeFileError(int32_t error, char* out, size_t size);

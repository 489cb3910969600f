// Dialog 1531 (the date whose bars are deleted) and dialog 1532 (the
// backup to restore), and the file menu's data commands that use them.
#pragma once

#include "stockdb/Backups.h"
#include "stockdb/Codes.h"

#include <windows.h>

// 1 with the date, 0 when cancelled.
INT_PTR RunDateEntryDialog(HWND owner, PackedDate* date);
// True with the chosen set's name.
bool RunBackupListDialog(const BackupList* list, char* nameOut, int nameBytes);

void DeleteRecordsOfDateMenuCommand();
void RestoreFromBackupMenuCommand();

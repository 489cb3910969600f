// The backup and restore runs with their popup and boxes: the menu's
// backup, the monthly one at exit, the restore of a chosen set and the
// first start's reading of an old backup.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes a backup of DAY and BASEDATA and keeps the two newest; silent
// shows no closing box, else the failure's box names its reason. 0 when
// the backup was made; when it failed, the Win32 error that made it fail,
// or kBackupNotMade when it was stopped or no error tells why (its folder
// is then removed and no older backup deleted).
constexpr int32_t kBackupNotMade = 1;
int32_t RunBackup(bool silent);

// Restores the set of that name (or full path) into the data root with the
// popup in restore mode. The price cache is written back and emptied
// first. 0 on success, 1 on failure (an empty name too); a failure leaves
// DAY and BASEDATA as they were.
int32_t RestoreBackupFolder(const char* name);

// The first start: restores the newest backup, or one the user points at.
// 0 when prices were restored, 1 when declined or failed.
int32_t ReadPricesFromOldBackup();
// The same with the folder chooser given (tests): false when cancelled.
using BackupFolderChooser = bool (*)(const char* title, char* out, size_t size);
int32_t ReadPricesFromOldBackupWith(BackupFolderChooser choose);

// Hands the backup root to the shell's opener (the program's seam, "open",
// shown normally); false, with nothing opened, when there is no root.
bool OpenBackupFolder(void (*open)(const char* path));

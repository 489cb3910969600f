// The small popup of a backup or restore ("バックアップ中..." or
// "リストア中...", 400 x 150, topmost, centred), the folder browser of the
// old-backup restore: the Windows halves of the backups. The native body shows nothing.
#pragma once

#include "platform/Ui.h"

#include <cstddef>

void ShowBackupProgressWindow(WindowRef owner, bool restore);
// Sets the bar (0..range) and the text line, then lets the program handle
// its waiting messages. False once the user closed the popup: the work
// stops at the next file and leaves the data as it was.
bool UpdateBackupProgress(int position, int range, const char* text);
void DestroyBackupProgressWindow();
// The popup, owner of the backup's boxes; null when none is shown.
WindowRef BackupProgressWindowRef();

// The folder browser (file-system folders, new style) with the title;
// false when cancelled.
bool BrowseForBackupFolder(const char* title, char* out, size_t size);

#include "stockdb/BackupPopup.h"

// The native build has no windows: the work runs without a display, and
// nothing is chosen.
void ShowBackupProgressWindow(WindowRef, bool) {}
bool UpdateBackupProgress(int, int, const char*) { return true; }
void DestroyBackupProgressWindow() {}
WindowRef BackupProgressWindowRef() { return nullptr; }
bool BrowseForBackupFolder(const char*, char* out, size_t size)
{
    if (size) out[0] = 0;
    return false;
}

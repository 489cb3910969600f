#include "stockdb/BackupRun.h"

// Backups are not built yet: none is made, and the result says so, so
// that the monthly backup at exit is tried again at the next exit.
int32_t RunBackup(bool) { return kErrorNotSupported; }

#include "stockdb/Backups.h"

// No backup can have been made yet: the backup folder is not looked at
// until backups are built, so there is never a file to offer.
void FindStockFileInNewestBackup(PackedStockCode, char*) {}

#include "stockdb/BackupRun.h"

// Backups are not built yet: none is made, and the result says so, so
// that the monthly backup at exit is tried again at the next exit.
int32_t RunBackup(bool) { return kErrorNotSupported; }

// Nothing is restored, so the first start goes on without old prices.
int32_t ReadPricesFromOldBackup() { return 1; }

// Only a restore calls for it, and none is ever made (above).
void ReloadStockMasterAndLastDate() {}

// Making a dated backup of the price data (also the monthly automatic one
// at exit), and reading prices back from an old backup at the first start.
#pragma once

#include <cstdint>

// The Win32 code for a request that this build cannot carry out.
constexpr int32_t kErrorNotSupported = 50;

// Makes a backup of DAY and BASEDATA; silent shows no messages. 0 when the
// backup was made, otherwise the error that kept it from being made.
int32_t RunBackup(bool silent);

// The first start: restores the newest backup, or one the user points at.
// 0 when prices were restored, 1 when declined or failed.
int32_t ReadPricesFromOldBackup();
// After a restore: the split table, the stock master and the last price
// date are read again from the restored files.
void ReloadStockMasterAndLastDate();

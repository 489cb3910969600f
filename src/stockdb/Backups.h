// Dated backups of the DAY and BASEDATA folders under the user's documents.
#pragma once

#include "stockdb/Codes.h"

// When a backup exists and holds the stock's daily file, writes that file's
// path to out (room for 260 bytes); out is left unchanged otherwise.
void FindStockFileInNewestBackup(PackedStockCode code, char* out);

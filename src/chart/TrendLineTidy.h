// The trend-line tidy: deleting the oldest lines with a way back. The
// session keeps a copy of the table taken when the dialog opened; Cancel
// puts it back, and since the deletions were saved and left their lines in
// the undo, Cancel also empties the undo (Ctrl+Z would append the lines a
// second time) and saves the table it put back.
#pragma once

#include "analysis/TrendLineTable.h"

#include <cstdint>

struct TrendLineTidySession {
    TrendLineTable* backup;      // null when no memory was had: no way back
    int32_t deleted;             // lines deleted in this session
};

// Takes the backup of the live table (when memory allows).
void BeginTrendLineTidy(TrendLineTidySession* session);
// Deletes the n oldest lines (nothing for n < 1) and saves the table, a
// deletion of every line included; the number really deleted.
int32_t TidyDeleteOldest(TrendLineTidySession* session, int32_t n);
// OK: the backup is dropped. True when lines were deleted (the groups are
// then re-extracted by the caller).
bool FinishTrendLineTidy(TrendLineTidySession* session);
// Cancel: the backup back over the table, the undo emptied and the table
// saved when lines had been deleted. True when lines had been deleted (the
// caller tells the user that all came back).
bool CancelTrendLineTidy(TrendLineTidySession* session);

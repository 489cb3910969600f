// The end of a run that brought prices or splits in: the rows it refused
// (stockdb/PriceRowCheck.h) told in one message and one log line.
#pragma once

#include <cstdint>

// Takes the run's tally; when it holds refused rows, writes one line to the
// communication log and shows one message with the count. Returns the
// count (0: nothing was refused, nothing shown).
int32_t TellRefusedRows();
// The same line in the log only, for the links that run without a
// window of their own (the spreadsheet link, the past-price thread).
int32_t LogRefusedRows();

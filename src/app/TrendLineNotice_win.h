// The notice of a reached watch line (dialog 172): a small modeless window
// per line that tells the stock, the kind of line and the condition, and
// switches the screen pattern or shows the stock and its watched indicator
// in a chart.
#pragma once

#include "chart/TrendLineHooks.h"

#include <cstdint>

#include <windows.h>

// Brings the line's open notice to the front, or opens a new one beside the
// main window; false when no window could be made.
bool OpenTrendLineNotice(int32_t lineIndex, const LineOrderOutcome& outcome);
// Closes every notice (the program's exit, tests).
void CloseAllTrendLineNotices();

// The review of a result sheet's scenario and parameters (dialog 225) and
// its result summary (dialog 226).
#pragma once

#include "simulator/SimSheet.h"

#include <windows.h>

// Sheet command 33049 for the sheet of window.
void ShowBacktestReview(HWND window);
// Dialog 226 owned by owner.
void ShowSimResultSummary(HWND owner, const SimSheet& sheet);

// Dialog 188: a trend line's value typed in, within its valid range.
#pragma once

#include "chart/TrendLineCommands.h"

#include <windows.h>

// 1 (OK, *value holds the clamped value) or 2 (Cancel). An empty or
// non-numeric edit beeps and keeps the dialog open.
int RunTrendLineValueDialog(HWND owner, const TrendLineValueRange& range, int32_t initial, int32_t* value);

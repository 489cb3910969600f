// The date axis of a chart drawn with GDI: the separators through the
// plot column, the ticks at its top and bottom, and the period labels.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

void DrawDateAxis(HDC dc, const ChartSlot& slot, const ChartView& ctx, int32_t first, int32_t last);

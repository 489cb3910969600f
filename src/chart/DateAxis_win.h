// The date axis of a chart drawn with GDI: the separators through the
// plot column, the ticks at its top and bottom, and the period labels.
#pragma once

#include "app/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartContext;

void DrawDateAxis(HDC dc, const ChartSlot& slot, const ChartContext& ctx, int32_t first, int32_t last);

// What the value window and the value panel read of the main window: its
// charts with their forecast candles, the pointer and the selection, and
// the loaded signal file's and the user's scenario tables.
#pragma once

#include "chart/ValueRows.h"

ValueSources FrameValueSources();
// GetChartBarDate for a chart of the current pattern.
PackedDate GetFrameChartBarDate(int chart, int bar);

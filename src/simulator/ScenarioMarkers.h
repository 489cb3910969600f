// The scenario marks of one stock: for every scenario of the plug-in signal
// file and of the user's own table, a code per daily bar (entry, position
// held, the kind of exit) and the value that goes with it.
#pragma once

#include "analysis/ChartContext.h"
#include "stockdb/Codes.h"

// The indicator computation's scenario marker (set at start-up): called
// last by every computation, also when no signal file is loaded. Clears the context's marks (count 0, no codes) and replays the
// scenarios over the stock's daily bars. No scenario is replayed yet, so the
// marks stay clear. Buffers the context lacks are skipped.
void ComputeScenarioMarkers(PackedStockCode code, ChartContext* ctx);

// The scenario marks of one stock: for every scenario of the plug-in signal
// file and of the user's own table, a code per daily bar (entry, position
// held, the kind of exit) and the signal date of the holding it shows.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/ScenarioRecord.h"
#include "stockdb/Codes.h"

#include <cstdint>

struct GroupTable;
struct SignalSettings;

// The byte a mark code is stored as.
inline uint8_t MarkByte(int mark) { return static_cast<uint8_t>(mark); }

// The indicator computation's scenario marker (set at start-up): called
// last by every computation, on the thread that computes the context.
// Clears every mark of the context, gives each usable scenario the daily
// bar count, and replays those scenarios over the stock's split-adjusted
// daily bars (none for a stock outside the stock table or of market 6).
// Buffers the context lacks are skipped. Reads the stock table, the
// groups, the loaded signal file and the own scenarios without a lock:
// they must not change while refresh workers run.
void ComputeScenarioMarkers(PackedStockCode code, ChartContext* ctx);

// The scenarios a computation replays: those of a signal file (null:
// none) and an own scenario table (null: none), whose group numbers point
// into the live group table.
struct ScenarioMarkTables {
    const SignalSettings* file;
    const ScenarioTable* own;
};
ScenarioMarkTables CurrentScenarioMarkTables();
void ComputeScenarioMarkersWith(PackedStockCode code, ChartContext* ctx, const ScenarioMarkTables& tables);

// A plug-in scenario checked against the file's own entries, whatever its
// stored valid flag says: true (and *checked the scenario with its side)
// when its slot is below the file's scenario count (at most 12) and its
// entry and exit signals are entries of the file in use, of the right kinds.
bool CheckPluginScenario(const SignalSettings* file, int slot, Scenario* checked);
// An own scenario checked against the groups in the same way.
bool CheckOwnScenario(const ScenarioTable* own, const GroupTable* groups, int slot, Scenario* checked);

// Replays one checked scenario into its buffers over the bars its code
// buffer counts (at most the context's daily bars): own selects the group
// table, else the loaded signal file's entries.
void ReplayScenarioOnStock(PackedStockCode code, const ChartContext* ctx, bool own, const Scenario& scenario,
                           ScenarioCodeBuffer* codes, IntSeries* dates);

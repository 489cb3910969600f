// Recomputing the stored indicator values of every stock (or one) after new
// prices, a new split list or stock master, or changed parameters.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/RefreshWait.h"
#include "stockdb/Codes.h"

#include <cstdint>

struct GroupTable;
struct ScenarioTable;
struct SignalSettings;

// Recomputes every stock of the stock table on worker threads; updateOnly
// = 1 skips stocks whose daily series is not in the price cache. The caller
// opens the progress window first. Returns false when the run was refused
// (one is already running) or could not start (no worker context or thread
// could be made; nothing was computed). A run the user cancelled returns
// true: LastRefreshRunReport().cancelled tells it.
bool RefreshAllStocks(uint32_t updateOnly);
// The entry of the recompute commands.
bool RefreshAllStocksTimed(uint32_t updateOnly);
// Recomputes one stock in the main chart context; nothing happens for a
// code that is not in the stock table.
void RefreshOneStock(PackedStockCode code);
// Copies the scenario marks of the stock's last bar into its record.
void UpdateSignalMarks(PackedStockCode code, ChartContext* ctx);

// ------------------------------------------------------------------ runs

constexpr int kMaxRefreshThreads = 8;

// What the last run of RefreshAllStocks did (zero before the first run).
struct RefreshRunReport {
    int32_t threads;     // workers that ran
    int32_t stocks;      // records of the stock table
    int32_t done;        // indices taken and finished, computed or skipped
    int32_t computed;    // stocks whose values were written
    bool cancelled;      // the user (full mode only) stopped the run: the stocks not taken keep their values
};
RefreshRunReport LastRefreshRunReport();
// True while a run is active (its waiting loop dispatches messages).
bool IsRefreshRunning();

// Workers for a machine: processors - 2, within 1..8, and at most one per
// 20 MiB of available physical memory when that is known.
int RefreshThreadCount(int processors, bool memoryKnown, uint64_t availablePhysicalBytes);
// The workers the refresh would start on this machine now.
int StockPoolThreadCount();

// The context RefreshOneStock computes in: the frame's main context,
// registered when its buffers exist (null: RefreshOneStock does nothing).
void SetMainChartContext(ChartContext* ctx);
ChartContext* GetMainChartContext();

// Another task over the stock table on the same workers (the back-tester's
// run): each worker has its own chart context and kernel scratch and takes
// stock-table indices in ascending order from one counter. work runs on a
// worker for one index; false stops the taking of further indices. waitStep
// runs on the calling thread between short waits; true stops the taking
// too. Indices already taken are finished.
struct StockPoolJob {
    int threads;                                             // 1..8
    bool (*work)(int index, ChartContext* ctx, void* user);
    bool (*waitStep)(void* user);
    void* user;
};
// Runs the job while no refresh runs (it counts as one meanwhile); the
// workers started, 0 when refused or none could start.
int RunStockPool(const StockPoolJob& job);

// ------------------------------------------------------------ scenario marks

// Which scenarios' marks reach the stock records.
struct ScenarioMarkSources {
    int32_t pluginScenarios;                  // scenarios in use in the loaded signal file; 0 = none
    uint8_t pluginValid[kScenarioMarkSlots];  // their valid flags
    uint8_t ownValid[kScenarioMarkSlots];     // valid flags of the user's own scenarios
};
// From a signal file image (null: none) and the user's own scenario table
// (null: none).
ScenarioMarkSources ScenarioMarkSourcesOf(const SignalSettings* file, const ScenarioTable* ownScenarioTable);
// Those of the loaded signal file and the user's table.
ScenarioMarkSources CurrentScenarioMarkSources();
// UpdateSignalMarks with the given sources.
void UpdateSignalMarksWith(PackedStockCode code, const ChartContext* ctx, const ScenarioMarkSources& sources);

// The first bar of each period (daily, weekly, monthly, of their bar counts)
// the refresh reads of the window kernels' series when only the operand
// values of the last two bars come from them: the cloud of 52 bars before
// the previous bar reaches furthest back. 0 where the series is shorter.
void OperandBarsRead(const int32_t barCounts[kChartPeriods], int32_t firstBarRead[kChartPeriods]);

// The indicators of each period (bits of WholeSeriesBitOfItem) that the
// scenario replay may read over every bar: those the conditions of the
// scenarios' entry and exit signals compare, in the signal file's entries
// (null: none; its scenarios in use) or the groups (null: none) of the own
// table (null: none), whatever the scenarios' valid flags say.
// The workers compute them over every bar, the others only from the first
// bar the operand values read.
struct WholeSeriesReads {
    uint32_t period[kChartPeriods];
};
WholeSeriesReads WholeSeriesReadsOf(const SignalSettings* file, const ScenarioTable* own, const GroupTable* groups);

// Where a test stands in for the machine and the user: each member, when
// set, is asked first. None in the program.
struct RefreshSeams {
    int (*threadCount)();                     // 1..8: this many workers whatever the machine (0: its own)
    bool (*cancelOnceDone)(int32_t done);     // after each stock, with the count done: true cancels a full run
    bool (*cancelQuery)(bool* cancelled);     // true: decided, in place of the progress window (waiting thread)
    bool (*threadRefused)(int number);        // true: worker number cannot be created
    BufferAllocator (*contextAllocator)();    // allocate null: the default (the workers' contexts)
    BufferAllocator (*scratchAllocator)();    // the same for the workers' kernel scratch
    bool (*wholeSeries)();                    // true: the workers compute every bar of every series
};
void SetRefreshSeams(const RefreshSeams* seams);

// The portable part of the program's start-up: the start words of the
// command line, the choice of the data folder, the well-known stock codes,
// the short texts of the string table, the buffers made once for the whole
// run, the loading of every table in its order and the check of the data
// folder. The Windows start-up (Startup_win.h) drives these in order.
#pragma once

#include "analysis/ChartContext.h"
#include "app/AppLimits.h"
#include "app/StartupState.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// The data folder.

// The program's folder, unless it holds no vlmra.dat while the current
// folder does and is another folder (compared without regard to case):
// then the current folder. Writes the choice into out; false when it does
// not fit.
bool ChooseDataRoot(const char* programFolder, const char* currentFolder, char* out, size_t size);

enum class DataFolderState {
    Usable,
    BaseFilesMissing,   // BASEDATA\ken.dat or BASEDATA\stockinf.dat does not exist: nothing was changed
    FirstStart,         // no DAY\1001, or no price date held
};
// Makes the data root current and checks the base files; then tells a
// first start (creating DAY when DAY\1001 is missing) and creates BACKUP
// and VM2ROBOT.
DataFolderState InspectDataFolder();

// The first start: no automatic update; the data-source dialog; the stock
// information; the price date of the prices in DAY\1001, or without them
// the price start date twenty years back (January 1); both settings
// images; prices from an old backup; the price download (not with the
// broker as the source), and while this build has none, a message of what
// the folder holds; the first chart at its newest bar, and the window shown
// with the command line's show command. False when the user cancelled the
// dialog (the program ends, nothing written) or closed the main window
// during any step (the program ends after that step).
bool RunFirstStart();
// January 1 of the year twenty years before today's.
PackedDate FirstStartPriceDate(PackedDate today);
constexpr int kBrokerDataSource = 2;
constexpr int kMaxFirstStartDownloads = 3;

// ---------------------------------------------------------------------------
// Loading every table, in the order that their dependencies need.

enum class StartupFailure {
    None,
    MainWindow,        // the main window could not be created
    CacheMemory,       // the price cache's table
    DownloadMemory,    // the download buffers
    BufferMemory,      // the fixed buffers
    StockTableMemory,
    GroupTableMemory,
    TrendLineMemory,
    ReferenceMemory,   // the time-back reference series
    AdvanceDecline,    // the advance/decline series
};
// Settings, private settings, broker files, plug-in signal file, stock
// table, trend lines, memos, split table, groups, scenarios, reference
// series and advance/decline data. Stops at the first failure.
StartupFailure LoadTablesForStartup();
// Tells the user why the program cannot start, before it ends.
void ReportStartupFailure(StartupFailure failure);

// ---------------------------------------------------------------------------
// The splash stays at least this long, even when loading is faster.
constexpr int kSplashMinimumMs = 2000;
constexpr uint32_t kSplashSleepStepMs = 10;
// Sleeps in steps of 10 ms until the minimum has passed since the splash
// was shown. A monotonic clock, so that a change of the calendar clock
// neither cuts the wait short nor stretches it; the sleeps count as time
// passed even when a test only records them.
void WaitOutSplashMinimum(std::chrono::steady_clock::time_point shownAt);

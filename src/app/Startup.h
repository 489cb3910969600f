// The portable part of the program's start-up: the start words of the
// command line, the choice of the data folder, the well-known stock codes,
// the short texts of the string table, the buffers made once for the whole
// run, the loading of every table in its order and the check of the data
// folder. The Windows start-up (Startup_win.h) drives these in order.
#pragma once

#include "analysis/ChartContext.h"
#include "app/AppLimits.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Start words and flags.

struct StartFlags {
    uint32_t autoUpdate;   // "AUTO_UPDATE": the price download runs before the message loop
    uint32_t testList;     // "AUTO_UPDATE_TEST"
};
extern StartFlags g_startFlags;

// Set when the main window is destroyed, cleared when one is made. The
// first start's dialog and downloads let messages through, and a close may
// reach the window still hidden behind them: the start then ends at its
// next step instead of going on without a window. (The native build has no
// window: tests set it.)
extern bool g_mainWindowClosed;

// Clears both flags, then compares the whole command line, case-sensitively,
// with the two start words; any other text sets nothing.
void ParseStartWords(const char* commandLine);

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
// Well-known stock codes, packed once from fixed texts.

enum SpecialCode : int {
    kMainIndex,        // "1001": the default chart stock, the reference index of time-back and of the monthly backup
    kIndex1002, kIndex1003, kIndex1004, kCode1050, kCode1051, kCode109Z,
    kAlias0101, kAlias0201, kAliasI010, kAliasI011, kAlias0000, kAlias0010, kAlias0106, kAlias0107,
    kLowestCode,       // "0000"
    kHighestCode,      // "ZZZZ"
    kCode101, kCode151, kCode178, kCode179,   // three-character codes
    kSpecialCodeCount,
};

struct SpecialStockCodes {
    PackedStockCode codes[kSpecialCodeCount];
    PackedStockCode sectorIndexCodes[kSectorCount];    // "1051".."1083"
    PackedStockCode sectorNumberCodes[kSectorCount];   // "321".."353"; entry k is the same sector as above
};
extern SpecialStockCodes g_specialCodes;
void PackSpecialStockCodes();

// ---------------------------------------------------------------------------
// Buffers made once for the whole run.

// Work series of the price import, the data maintenance and the quote merge.
extern PriceSeries* g_workSeries[kWorkSeriesCount];
// The volume-by-price shading's band buffers and its weight table: row n
// (1..49) holds the weights of a span of n bands, first band at index 0.
extern RealSeries* g_shadingBands[kShadingBands];
extern double g_smoothingWeights[kShadingBands][kShadingBands];
constexpr int LightGreyLevel(int i) { return 255 - 2 * i; }
constexpr int DarkGreyLevel(int i) { return 6 * i; }

// The plug-in signal block, the main thread's kernel scratch, the work
// series and the shading buffers, in this order; then the weight table.
// False when any allocation failed (everything made is freed again).
bool AllocateStartupBuffers();
bool AllocateStartupBuffersWith(BufferAllocator allocator);
// Tests: the allocator that AllocateStartupBuffers uses (none: calloc).
extern BufferAllocator g_startupBufferAllocator;
void FreeStartupBuffers();
void FillSmoothingWeights();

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
// The main window's placement as the settings keep it (a WINDOWPLACEMENT
// record of 44 bytes, written when the window closes).
constexpr int kPlacementBytes = 44;
// True when the record can be applied: its length field is 44, its show
// command is a known one and its normal rectangle is not empty. A new data
// folder holds zeros there, which would leave the window hidden.
bool IsStoredPlacementUsable(const uint8_t (&placement)[kPlacementBytes]);

// ---------------------------------------------------------------------------
// The splash stays at least this long, even when loading is faster.
constexpr int kSplashMinimumMs = 2000;
constexpr uint32_t kSplashSleepStepMs = 10;
// Sleeps in steps of 10 ms until the minimum has passed since the splash
// was shown. A monotonic clock, so that a change of the calendar clock
// neither cuts the wait short nor stretches it; the sleeps count as time
// passed even when a test only records them.
void WaitOutSplashMinimum(std::chrono::steady_clock::time_point shownAt);

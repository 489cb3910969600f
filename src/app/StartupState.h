// The start-up's results that the whole run reads: the start words, the
// well-known stock codes, the buffers made once and the test of a stored
// window placement.
#pragma once

#include "analysis/ChartContext.h"
#include "app/AppLimits.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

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
// The main window's placement as the settings keep it (a WINDOWPLACEMENT
// record of 44 bytes, written when the window closes).
constexpr int kPlacementBytes = 44;
// True when the record can be applied: its length field is 44, its show
// command is a known one and its normal rectangle is not empty. A new data
// folder holds zeros there, which would leave the window hidden.
bool IsStoredPlacementUsable(const uint8_t (&placement)[kPlacementBytes]);

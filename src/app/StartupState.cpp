// The start-up's results that the whole run reads.
#include "app/StartupState.h"

#include "analysis/SignalFile.h"
#include "chart/VolumeShading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

StartFlags g_startFlags;
bool g_mainWindowClosed = false;
SpecialStockCodes g_specialCodes;
PriceSeries* g_workSeries[kWorkSeriesCount];
RealSeries* g_shadingBands[kShadingBands];
double g_smoothingWeights[kShadingBands][kShadingBands];

namespace {

// The format decides the padding: "%04d" fills up to four digits, while "%d" leaves 321 as three
// characters.
PackedStockCode PackNumber(const char* format, int number)
{
    char text[12] = {};
    snprintf(text, sizeof text, format, number);
    return TextToStockCode(text);
}

// Zeroed memory from calloc, which matches the free() in FreeStartupBuffers; blocks from another
// allocator must suit free() as well.
void* ZeroedBlock(size_t bytes, void*) { return calloc(1, bytes); }

}  // namespace

void ParseStartWords(const char* commandLine)
{
    g_startFlags = StartFlags{};
    if (!commandLine || !commandLine[0]) return;
    if (strcmp(commandLine, "AUTO_UPDATE") == 0) g_startFlags.autoUpdate = 1;
    else if (strcmp(commandLine, "AUTO_UPDATE_TEST") == 0) g_startFlags.testList = 1;
}

void PackSpecialStockCodes()
{
    static constexpr const char* kTexts[kSpecialCodeCount] = {
        "1001", "1002", "1003", "1004", "1050", "1051", "109Z", "0101", "0201", "I010", "I011",
        "0000", "0010", "0106", "0107", "0000", "ZZZZ", "101", "151", "178", "179",
    };
    // The texts follow the order of SpecialCode, so a new code needs its text at the same place; a
    // missing one would leave a null pointer for strlen.
    for (int i = 0; i < kSpecialCodeCount; ++i) {
        char text[5] = {};
        memcpy(text, kTexts[i], strlen(kTexts[i]));
        g_specialCodes.codes[i] = TextToStockCode(text);
    }
    for (int k = 0; k < kSectorCount; ++k) {
        g_specialCodes.sectorIndexCodes[k] = PackNumber("%04d", 1051 + k);
        g_specialCodes.sectorNumberCodes[k] = PackNumber("%d", 321 + k);
    }
}

// ---------------------------------------------------------------------------

BufferAllocator g_startupBufferAllocator;

bool AllocateStartupBuffers()
{
    if (g_startupBufferAllocator.allocate) return AllocateStartupBuffersWith(g_startupBufferAllocator);
    return AllocateStartupBuffersWith(BufferAllocator{ZeroedBlock, nullptr});
}

// Buffers that already exist are kept, so a repeated call does not leak them. After the first
// failure nothing more is requested, and the cleanup also frees buffers from an earlier call.
bool AllocateStartupBuffersWith(BufferAllocator allocator)
{
    bool made = AllocateSignalSettings(allocator) && AllocKernelScratchWith(allocator);
    for (PriceSeries*& series : g_workSeries) {
        if (!made) break;
        if (!series) series = static_cast<PriceSeries*>(allocator.allocate(sizeof(PriceSeries), allocator.context));
        made = series != nullptr;
    }
    for (RealSeries*& band : g_shadingBands) {
        if (!made) break;
        if (!band) band = static_cast<RealSeries*>(allocator.allocate(sizeof(RealSeries), allocator.context));
        made = band != nullptr;
    }
    if (!made) FreeStartupBuffers();
    return made;
}

// Works on a partly made set, because free() accepts null, and clearing the pointers lets a later
// allocation start afresh.
void FreeStartupBuffers()
{
    FreeSignalSettings();
    FreeKernelScratch();
    for (PriceSeries*& series : g_workSeries) {
        free(series);
        series = nullptr;
    }
    for (RealSeries*& band : g_shadingBands) {
        free(band);
        band = nullptr;
    }
}

void FillSmoothingWeights()
{
    for (auto& row : g_smoothingWeights) std::fill(std::begin(row), std::end(row), 0.0);
    // A raised-cosine window over n bands whose weights add up to 1, so smoothing keeps the
    // overall level. For n = 3 they are 0.25, 0.5 and 0.25; for n = 1 the single weight is 1. Row
    // 0 stays zero.
    for (int n = 1; n < kShadingBands; ++n)
        for (int k = 1; k <= n; ++k)
            g_smoothingWeights[n][k - 1] = (1.0 - cos(k * 6.283185308 / (n + 1))) / (n + 1);
}

// ---------------------------------------------------------------------------

bool IsStoredPlacementUsable(const uint8_t (&placement)[kPlacementBytes])
{
    struct StoredPlacement {
        uint32_t length, flags, showCommand;
        int32_t minX, minY, maxX, maxY;
        int32_t left, top, right, bottom;
    } record;
    static_assert(sizeof record == kPlacementBytes);
    // Copying into the record avoids reading 32-bit fields from a byte array that may not be
    // aligned for them.
    memcpy(&record, placement, sizeof record);
    constexpr uint32_t kLastShowCommand = 11;
    // Show command 0 would hide the window and is refused. The rectangle needs a positive width
    // and height: left 100 with right 100 fails.
    return record.length == kPlacementBytes && record.showCommand >= 1 && record.showCommand <= kLastShowCommand &&
           record.right > record.left && record.bottom > record.top;
}

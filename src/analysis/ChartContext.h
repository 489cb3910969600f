// The analysis state of one stock: its price series of the three chart
// periods, the parameter copy of each period, every indicator series computed
// from them (with the user's periods and with the plug-in signal file's), and
// the scenario-mark buffers. Also the per-thread scratch series of the kernels.
#pragma once

#include "analysis/AnalysisLimits.h"
#include "analysis/IndicatorParams.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

// Integer indicator values, mostly hundredths; also the record of the
// advance/decline files.
struct IntSeries {
    int32_t count;                       // values in use: the bar count of the source series
    int32_t values[kSeriesCapacity];     // oldest first
};
static_assert(sizeof(IntSeries) == 20484);
static_assert(offsetof(IntSeries, values) == 4);

// Price-valued lines; in memory only.
struct RealSeries {
    int32_t count;
    double values[kSeriesCapacity];
};

// What each series slot of a period block holds (values x100 unless noted).
enum IntSeriesSlot : int {
    kIntVolumeAverage = 0,        // 2 volume averages (shares)
    kIntRsi = 2,                  // 3 RSI lines
    kIntRci = 5,                  // 3 RCI lines
    kIntDeviation = 8,            // 3 deviation rates
    kIntStochasticsK = 11,
    kIntStochasticsD = 12,
    kIntStochasticsSD = 13,
    kIntMacdShort = 14,           // scaled prices
    kIntMacdLong = 15,
    kIntMacdLine = 16,
    kIntMacdSignal = 17,
    kIntMacdHistogram = 18,
    kIntPlusDm = 19,              // yen
    kIntMinusDm = 20,
    kIntTrueRange = 21,
    kIntPlusDmRatio = 22,
    kIntMinusDmRatio = 23,
    kIntPlusDi = 24,
    kIntMinusDi = 25,
    kIntDx = 26,
    kIntAdx = 27,
    kIntSrocAverage = 28,         // yen
    kIntSroc = 29,
    kIntPsychological = 30,       // 3 psychological lines
    kIntObv = 33,                 // trading-unit blocks
    kIntObvAverage = 34,
    kIntTypicalPrice = 35,        // yen
    kIntParabolicPosition = 36,   // 0 rising, 1 falling
    kIntVolumeRatio = 37,
    kIntAdvanceDecline = 38,
};

enum RealSeriesSlot : int {
    kRealPriceAverage = 0,        // 6 price averages
    kRealIchimokuConversion = 6,
    kRealIchimokuBase = 7,
    kRealIchimokuSpan1 = 8,       // not shifted; readers shift the Ichimoku lines
    kRealIchimokuSpan2 = 9,
    kRealIchimokuLagging = 10,
    kRealBollingerCentre = 11,
    kRealBollingerUp1 = 12,
    kRealBollingerDown1 = 13,
    kRealBollingerUp2 = 14,
    kRealBollingerDown2 = 15,
    kRealBollingerUp3 = 16,
    kRealBollingerDown3 = 17,
    kRealParabolicSar = 18,
};

struct ChartPeriodBlock {
    IndicatorParams params;                         // copied from the settings at every computation
    PriceSeries* raw;                               // as loaded (daily) or derived (weekly, monthly)
    PriceSeries* adjusted;                          // split-adjusted: every indicator reads this one
    int32_t volumeUnit;                             // shares per volume of both series (PeriodBars.h); 0 = 1
    IntSeries* intSeries[kIntSeriesSlots];          // first set: the user's periods
    RealSeries* realSeries[kRealSeriesSlots];
    IntSeries* intSeries2[kIntSeriesSlots];         // second set: the plug-in signal file's periods
    RealSeries* realSeries2[kRealSeriesSlots];
};

// The shares one volume of the block's series stands for: 1, or 1,000 and
// more for the weekly and monthly series of a busy stock. The volumes and
// their average series are in this unit; the OBV counts blocks chosen in
// shares, and the operand items are in shares.
inline int32_t VolumeUnitOf(const ChartPeriodBlock& block) { return block.volumeUnit > 1 ? block.volumeUnit : 1; }

// One scenario's mark codes, one byte per daily bar (read as signed values).
struct ScenarioCodeBuffer {
    int32_t count;
    uint8_t codes[kSeriesCapacity];
};

// Written only by the scenario marking; one code buffer and one value
// buffer per scenario of the plug-in file, then of the user's own table.
struct ScenarioMarks {
    ScenarioCodeBuffer* pluginCodes[kScenarioMarkSlots];
    IntSeries* pluginValues[kScenarioMarkSlots];
    ScenarioCodeBuffer* ownCodes[kScenarioMarkSlots];
    IntSeries* ownValues[kScenarioMarkSlots];
};

struct ChartContext {
    ChartPeriodBlock periods[kChartPeriods];   // daily, weekly, monthly
    ScenarioMarks marks;
};

// The weekly and monthly series of both kinds made from the daily ones, with
// their volume units.
void BuildPeriodBlocks(ChartContext* ctx);
// One period's adjusted series made from the adjusted daily series, with its
// volume unit; the raw series is left as it is.
void BuildAdjustedPeriodBlock(ChartContext* ctx, int period);

// Memory for the buffers: zero-filled blocks of the given size, or null.
// Blocks are released with free(), so an allocator must hand out blocks
// that free() accepts. Tests pass one that fails on demand.
using ZeroedAllocator = void* (*)(size_t bytes, void* context);
struct BufferAllocator {
    ZeroedAllocator allocate;
    void* context;
};
BufferAllocator DefaultBufferAllocator();

// Allocates every buffer of the context, zero-filled: per period the raw and
// adjusted series and the 2 x (39 + 19) indicator series, then the scenario
// marks. Buffers the context already holds are freed first, so its pointers
// must be null or valid (a zero-filled context is). False when any
// allocation failed; the context then holds no buffer at all and must not
// be used. The params and the pointers live in the caller's storage.
bool AllocChartContextBuffers(ChartContext* ctx);
bool AllocChartContextBuffersWith(ChartContext* ctx, BufferAllocator allocator);
// Frees every buffer and nulls its pointer; a second call does nothing.
void FreeChartContextBuffers(ChartContext* ctx);
// True when every buffer of the context is allocated.
bool HasChartContextBuffers(const ChartContext* ctx);
// The buffers of count contexts (zero-filled, pointers null) carved from one
// zero-filled block, each buffer on its own cache lines. One large block
// comes from the system as fresh pages that are zeroed when first touched,
// so a context costs only the pages its computation writes, and those on
// the thread that writes them. Null when the block could not be had (the
// contexts then hold nothing); else the block, released with
// FreeChartContextsInBlock.
void* AllocChartContextsInBlock(ChartContext* contexts, int count);
// Nulls every buffer pointer of the count contexts and frees the block.
void FreeChartContextsInBlock(ChartContext* contexts, int count, void* block);
// Every scenario mark cleared: count 0, no codes, no values. Buffers the
// context lacks are skipped.
void ClearScenarioMarks(ChartContext* ctx);

// Intermediate series of the kernels, one set per thread so that workers
// computing at once share nothing.
struct KernelScratch {
    RealSeries* real1;   // Bollinger: running variance
    RealSeries* real2;   // Bollinger: squared deviations
    IntSeries* int1;     // deviation rate: deviation from the second average
    IntSeries* int2;     // deviation rate: the second average
    IntSeries* int3;     // deviation rate: deviation from the first average; stochastics: range
    IntSeries* int4;     // deviation rate: first average; stochastics: close - lowest; OBV: blocks
};

// Allocates the calling thread's set, zero-filled (true when it already has
// one). On failure the buffers obtained are freed and the thread has none.
bool AllocKernelScratch();
bool AllocKernelScratchWith(BufferAllocator allocator);
// Frees the calling thread's set. A thread that computed indicators calls
// it before it ends; nothing frees the set for it.
void FreeKernelScratch();
// The calling thread's set, allocated on first use (a thread that never
// called AllocKernelScratch still computes); null when that fails.
KernelScratch* GetKernelScratch();

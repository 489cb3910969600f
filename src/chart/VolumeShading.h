// The volume-by-price shading behind the candles: each bar's volume spread
// over the price bands its range covers and carried into the following
// bars, scaled to 33 grey levels. The accumulation and the cells to paint
// are worked out here; the painting is in ChartHighlights_win.cpp.
#pragma once

#include "analysis/ChartContext.h"
#include "chart/ChartLayout.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

constexpr int kShadingPriceBands = 50;
constexpr int kShadingColumns = kSeriesCapacity;   // one column per bar at most
constexpr int kShadingLevels = 33;                 // grey levels 0..32
constexpr int kShadingTopLevel = kShadingLevels - 1;
constexpr int kShadingViewMargin = 301;            // columns cleared beyond the shown bars

// The working storage, made once by the program's start-up and handed
// down here.
struct ShadingStorage {
    double* bands[kShadingPriceBands];                  // kShadingColumns cells each
    // Row n (1..49): the weights of a bar covering n bands, adding up to 1;
    // row 0 is unused.
    const double (*weights)[kShadingPriceBands];
};

// Copies the buffers' addresses (null: the shading has none and draws
// nothing).
void SetShadingStorage(const ShadingStorage* storage);
// Null until buffers were handed down.
const ShadingStorage* GetShadingStorage();
// Row n holds (1 - cos(2 pi k / (n + 1))) / (n + 1) for k = 1..n at k - 1.
void FillShadingWeights(double weights[kShadingPriceBands][kShadingPriceBands]);

// Bars a volume is carried over in each of the two phases: 120 daily, 27
// weekly, 6 monthly.
int ShadingCarryBars(int period);
// The band of a value on the pane's scale (linear or log), truncated;
// values outside the pane give bands below 0 or from 50 up, held within
// -50..100 before they become integers.
int ShadingBandOf(const ChartSlot& slot, const ChartView& ctx, int pane, double value);

// What an accumulation left: columns cleared (column c is bar origin + c)
// and the largest cell.
struct ShadingAccumulation {
    int32_t origin;
    int32_t columns;
    double largest;
};
// Clears the columns of the view and adds every bar from 2 x carry before
// first up to last. A bar covering n bands takes weight row n (n of 50 or
// more take row 49), its weights starting at the first band inside the
// pane; nothing is written outside the cleared columns or the 50 bands.
ShadingAccumulation AccumulateVolumeByPrice(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                                            int32_t last, const ShadingStorage* storage);

// One rectangle of one grey level: bands of a bar's column with the same
// level are joined.
struct ShadingCell {
    ChartRect rect;
    int level;   // 0..32
};
struct ShadingCellSink {
    void (*add)(const ShadingCell& cell, void* context);
    void* context;
};
// The cells of the shown bars whose scaled value is at least 1; returns
// how many were handed to the sink.
int ComputeShadingCells(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                        const ShadingAccumulation& accumulation, const ShadingStorage& storage, ShadingCellSink sink);

// The dark table (grey 6 x level) serves a background whose red, green and
// blue add up to less than 384; the light one (255 - 2 x level) others.
bool UsesDarkShading(uint32_t background);
uint32_t ShadingGrey(bool dark, int level);

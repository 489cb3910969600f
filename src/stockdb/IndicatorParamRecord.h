// The indicator parameter record: the periods of every indicator, one
// record per chart period. The settings image and the plug-in signal files
// store three of them (daily, weekly, monthly) byte for byte, so the record
// is a plain array of 55 u16 values.
#pragma once

#include "stockdb/Limits.h"

#include <cstdint>

struct IndicatorParams {
    uint16_t entries[kIndicatorParamCount];   // periods in bars of the record's chart period
};
static_assert(sizeof(IndicatorParams) == 110);
static_assert(alignof(IndicatorParams) == 2);

// Entry numbers. Groups of like members are numbered from their first entry
// (price average k is entry kParamPriceAverage + k).
enum IndicatorParamIndex : int {
    kParamPriceAverage = 0,          // 6 price moving averages
    kParamVolumeAverage = 6,         // 2 volume moving averages
    kParamRsi = 8,                   // 3 RSI spans
    kParamRci = 11,                  // 3 RCI spans
    kParamDeviationAverage = 14,     // 3 deviation rates: first average
    kParamDeviationSecond = 17,      // 3 deviation rates: second average (below 4: none)
    kParamStochasticsK = 20,
    kParamStochasticsD = 21,
    kParamStochasticsSD = 22,
    kParamMacdShort = 23,
    kParamMacdLong = 24,
    kParamMacdSignal = 25,
    kParamDmiPlus = 26,
    kParamDmiMinus = 27,
    kParamAdx = 28,
    kParamSrocAverage = 29,
    kParamSrocSpan = 30,
    kParamPsychological = 31,        // 3 psychological line spans
    kParamObvAverage = 34,
    kParamBollinger = 35,
    kParamUnused36 = 36,             // read by no indicator
    kParamVolumeRatio = 37,
    kParamAdvanceDecline = 38,
    kParamPriceRange = 39,           // 6 price-range position spans
    kParamSpare = 45,                // 45..54 read by no indicator
};

constexpr int kPriceAverages = 6;
constexpr int kVolumeAverages = 2;
constexpr int kRsiLines = 3;
constexpr int kRciLines = 3;
constexpr int kDeviationRates = 3;
constexpr int kPsychologicalLines = 3;
constexpr int kPriceRangeSpans = 6;

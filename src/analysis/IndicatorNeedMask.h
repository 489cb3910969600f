// Which indicators a computation needs, one row of flags per chart period.
// The back-tester keeps one mask to restrict every computation while a
// run is active; each plug-in signal file carries one that selects the
// indicators computed a second time with the file's periods. The file
// stores the mask byte for byte, so its layout is fixed.
#pragma once

#include "analysis/AnalysisLimits.h"

#include <cstdint>

constexpr int kIndicatorNeedFlags = 45;

struct IndicatorNeedMask {
    uint32_t flags[kChartPeriods][kIndicatorNeedFlags];   // daily, weekly, monthly; non-zero = needed
};
static_assert(sizeof(IndicatorNeedMask) == 540);

// Flag numbers. Groups of like members are numbered from their first flag
// (RSI line k is flag kNeedRsi + k). Flags 29..44 belong to the operand
// values and are not read by the indicator computation. The Ichimoku lines
// have no flag: they come with their period.
enum IndicatorNeedFlag : int {
    kNeedPriceAverage = 0,        // 6 price averages
    kNeedVolumeAverage = 6,       // 2 volume averages
    kNeedRsi = 8,                 // 3 RSI lines
    kNeedRci = 11,                // 3 RCI lines
    kNeedDeviation = 14,          // 3 deviation rates
    kNeedStochastics = 17,
    kNeedMacd = 18,
    kNeedDmi = 19,
    kNeedSroc = 20,
    kNeedPsychological = 21,      // 3 psychological lines
    kNeedObv = 24,
    kNeedBollinger = 25,
    kNeedParabolic = 26,
    kNeedVolumeRatio = 27,
    kNeedAdvanceDecline = 28,
    kNeedIndicatorFlags = 29,     // flags the indicator computation reads
};

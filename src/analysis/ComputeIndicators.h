// Fills every indicator series of a chart context whose price series are
// loaded: for the daily, weekly and monthly period, first with the user's
// periods (first set), then, for what the loaded plug-in signal file needs,
// with the file's periods (second set); last the scenario marks.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/IndicatorNeedMask.h"
#include "analysis/IndicatorParams.h"
#include "stockdb/Codes.h"

#include <cstdint>

struct IndicatorRestriction;

// Everything a computation reads besides the context's adjusted series and
// the advance/decline ratio.
struct IndicatorInputs {
    const IndicatorParams* userParams;          // [3] daily, weekly, monthly: the first set's periods
    const IndicatorRestriction* restriction;    // null or off: every period and indicator of the first set
    const IndicatorParams* secondParams;        // [3] the second set's periods; null: the second set is left alone
    const IndicatorNeedMask* secondMask;        // what the second set needs; read only with secondParams
    bool skipScenarioMarks = false;             // the marks are neither replayed nor cleared (nothing reads them)
    // [3] daily, weekly, monthly: the first bar anything reads of the series
    // whose value at a bar depends on the bars of a window before it alone
    // (simple averages, the second and third deviation rate, RSI, RCI, DMI,
    // stochastics, psychological line, volume ratio, Ichimoku, Bollinger).
    // They are computed from there on with the bits a whole computation
    // gives; their bars before it keep what they held. The chains (the
    // exponential averages, MACD, S-ROC, OBV, parabolic SAR), the first
    // deviation rate (its range over 36 months is read) and the
    // advance/decline ratio take every bar. Null: every bar.
    const int32_t* firstBarRead = nullptr;
    // [3] with firstBarRead: the indicators of each period something reads
    // over every bar (the conditions of the scenarios replayed), as bits of
    // WholeSeriesBitOfItem; both sets of those take every bar. Null: none.
    const uint32_t* wholeSeriesRead = nullptr;
};

// The Ichimoku lines have no need flag: their bit follows the flags.
constexpr int kWholeIchimokuBit = kNeedIndicatorFlags;
// The bit of a wholeSeriesRead row that an operand item's value reads: that
// of its indicator's need flag, kWholeIchimokuBit for the Ichimoku lines
// and the cloud; 0 for items of the bars alone and for the ranges of the
// first deviation rate (that rate takes every bar anyway).
uint32_t WholeSeriesBitOfItem(int item);

// The program's inputs: the settings image's periods, the back-tester's
// restriction, and the loaded signal file when it holds at least one
// signal entry.
IndicatorInputs CurrentIndicatorInputs();

// The caller has loaded the raw and
// adjusted series of all three periods. Series that the restriction leaves
// out keep what they held. False (nothing computed) when the context lacks
// a buffer or the thread has no kernel scratch. Several threads may compute
// at once on different contexts, while the inputs do not change.
bool ComputeIndicators(PackedStockCode code, ChartContext* ctx);
bool ComputeIndicatorsWith(PackedStockCode code, ChartContext* ctx, const IndicatorInputs& inputs);

// The back-tester replays its scenarios into the context's marks after
// every computation; it is set once at start-up. Until then the marks are
// only cleared.
using ScenarioMarker = void (*)(PackedStockCode code, ChartContext* ctx);
void SetScenarioMarker(ScenarioMarker marker);

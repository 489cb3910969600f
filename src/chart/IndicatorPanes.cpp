/*
 * Holds the constant tables that describe the indicator panes and the volume averages, with small
 * functions to read them. A pane kind is turned into a table index by subtraction, so the rows
 * must stay in the order of the kinds. A caller takes a spec, asks IsPaneLineShown for each of its
 * lines, and gets the line's first bar from PaneLineWarmUp.
 */
#include "chart/IndicatorPanes.h"

#include "analysis/ChartContext.h"
#include "stockdb/ScreenPattern.h"

#include <algorithm>

namespace {

constexpr int kUnused = -1;

constexpr PaneLineSpec Chosen(int bit, int slot, int palette, int param, int secondParam = kUnused)
{
    // Everything moves on with the bit: Chosen(2, kIntRsi, 27, kParamRsi) gives series kIntRsi +
    // 2, palette entry 29 and parameter kParamRsi + 2. An unused second parameter is passed on
    // untouched, since adding the bit to -1 would turn it into a valid entry.
    return PaneLineSpec{slot + bit, palette + bit, bit, {param + bit, secondParam == kUnused ? kUnused : secondParam + bit, kUnused}};
}

constexpr PaneLineSpec Always(int slot, int palette, int param1, int param2 = kUnused, int param3 = kUnused)
{
    return PaneLineSpec{slot, palette, kNoOptionBit, {param1, param2, param3}};
}

// Three lines picked by option bits 0..2: series, colours and parameters
// each run on by one per line.
constexpr IndicatorPaneSpec ThreeChosen(int slot, int palette, int param, int secondParam = kUnused)
{
    // Takes three palette entries in a row: starting at 27 it uses 27 to 29, which is why the next
    // row starts at 30.
    return IndicatorPaneSpec{5, 0, {}, false, 3,
                             {Chosen(0, slot, palette, param, secondParam), Chosen(1, slot, palette, param, secondParam),
                              Chosen(2, slot, palette, param, secondParam)}};
}

constexpr int kFirstIndicatorKind = kPaneRsi;

// Levels are in hundredths, so 1500 stands for 15 and 10000 for 100. Lines that list the same
// parameters, such as the two of MACD, start at the same bar.
const IndicatorPaneSpec kIndicatorPanes[] = {
    // 3 RSI, 4 RCI, 5 deviation rate
    ThreeChosen(kIntRsi, 27, kParamRsi),
    ThreeChosen(kIntRci, 30, kParamRci),
    ThreeChosen(kIntDeviation, 33, kParamDeviationAverage, kParamDeviationSecond),
    // 6 stochastics: no even scale, four levels
    {0, 4, {1500, 3000, 7000, 8500}, false, 2,
     {Always(kIntStochasticsD, 36, kParamStochasticsD), Always(kIntStochasticsSD, 37, kParamStochasticsSD)}},
    // 7 MACD
    {5, 0, {}, false, 2,
     {Always(kIntMacdLine, 38, kParamMacdShort, kParamMacdLong, kParamMacdSignal),
      Always(kIntMacdSignal, 39, kParamMacdShort, kParamMacdLong, kParamMacdSignal)}},
    // 8 DMI
    {2, 1, {3000}, false, 3,
     {Always(kIntPlusDi, 40, kParamDmiPlus), Always(kIntMinusDi, 41, kParamDmiMinus), Always(kIntAdx, 42, kParamAdx)}},
    // 9 S-ROC
    {2, 1, {10000}, false, 1, {Always(kIntSroc, 43, kParamSrocSpan)}},
    // 10 psychological line
    ThreeChosen(kIntPsychological, 44, kParamPsychological),
    // 11 OBV
    {5, 0, {}, false, 2, {Always(kIntObv, 47, kParamObvAverage), Always(kIntObvAverage, 48, kParamObvAverage)}},
    // 12 volume ratio: four levels and one at the top of the range
    {0, 4, {3000, 7000, 10000, 15000}, true, 1, {Always(kIntVolumeRatio, 64, kParamVolumeRatio)}},
    // 13 advance/decline ratio
    {0, 3, {7000, 10000, 13000}, false, 1, {Always(kIntAdvanceDecline, 65, kParamAdvanceDecline)}},
};
// Checks the number of rows, not their order.
static_assert(sizeof kIndicatorPanes / sizeof kIndicatorPanes[0] == kPaneKindCount - kFirstIndicatorKind);

// Both averages are optional and use palette entries 25 and 26.
const IndicatorPaneSpec kVolumePane = {0, 0, {}, false, 2,
                                       {Chosen(0, kIntVolumeAverage, 25, kParamVolumeAverage),
                                        Chosen(1, kIntVolumeAverage, 25, kParamVolumeAverage)}};

}  // namespace

const IndicatorPaneSpec* FindIndicatorPaneSpec(int kind)
{
    // Kinds outside the table end here, before the subtraction could give an index out of range.
    if (kind < kFirstIndicatorKind || kind >= kPaneKindCount) return nullptr;
    return &kIndicatorPanes[kind - kFirstIndicatorKind];
}

const IndicatorPaneSpec& VolumePaneSpec() { return kVolumePane; }

bool IsPaneLineShown(const PaneLineSpec& line, uint32_t options)
{
    // The test for kNoOptionBit comes first, so there is no shift by -1. Options of 5 show the
    // lines of bits 0 and 2.
    return line.optionBit == kNoOptionBit || (options & (1u << line.optionBit)) != 0;
}

int32_t PaneLineWarmUp(const PaneLineSpec& line, const IndicatorParams& params)
{
    int32_t warmUp = 0;
    for (const int entry : line.warmUpParams) {
        // Entries of 12, 26 and 9 give 26. Unused ones are skipped, and a line without a usable
        // entry starts at bar 0.
        if (entry >= 0 && entry < kIndicatorParamCount) warmUp = std::max<int32_t>(warmUp, params.entries[entry]);
    }
    return warmUp;
}

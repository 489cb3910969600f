#include "analysis/ComputeIndicators.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/AverageKernels.h"
#include "analysis/BandKernels.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/OperandValues.h"
#include "analysis/OscillatorKernels.h"
#include "analysis/RciKernel.h"
#include "analysis/SignalFile.h"
#include "analysis/TrendKernels.h"
#include "analysis/VolumeKernels.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstdint>

namespace {

ScenarioMarker s_scenarioMarker = nullptr;

// The series of one period and set, with the periods they are computed with.
struct SeriesSet {
    IntSeries* const* ints;
    RealSeries* const* reals;
    const uint16_t* p;
};

struct PeriodWork {
    int period;
    const PriceSeries* prices;   // the adjusted series
    SeriesSet first;             // the user's periods
    SeriesSet second;            // the signal file's periods (p null without a second set)
    // The first set wants both the S-ROC and the OBV: their averages are
    // computed side by side, at the S-ROC's step; wanting the MACD too, at
    // the MACD's step beside its two.
    bool obvWithSroc;
    bool srocWithMacd;
    // The first bar anything reads of the window kernels' series; the bars
    // before it keep what they held. 0: every bar.
    int from;
    int32_t volumeUnit;          // shares per volume of the series
};

bool IsFirstSet(const PeriodWork& w, const SeriesSet& set) { return set.ints == w.first.ints; }

int InUse(int32_t count) { return std::clamp<int32_t>(count, 0, kSeriesCapacity); }

// A copy takes the count and the values in use.
template <typename Series>
void CopySeries(const Series* from, Series* to)
{
    const int count = InUse(from->count);
    to->count = from->count;
    std::copy(from->values, from->values + count, to->values);
}

// Inclusive slot ranges; an empty range has last < first.
struct SlotRange {
    int first, last;
};
constexpr SlotRange kNoSlots = {0, -1};

void CopySlots(const SeriesSet& from, const SeriesSet& to, SlotRange ints, SlotRange reals)
{
    for (int slot = ints.first; slot <= ints.last; ++slot) CopySeries(from.ints[slot], to.ints[slot]);
    for (int slot = reals.first; slot <= reals.last; ++slot) CopySeries(from.reals[slot], to.reals[slot]);
}

bool SamePeriods(const PeriodWork& work, int firstEntry, int entries)
{
    return std::equal(work.first.p + firstEntry, work.first.p + firstEntry + entries, work.second.p + firstEntry);
}

// Bar by bar, with the count of the first input.
void Difference(const IntSeries* a, const IntSeries* b, IntSeries* out)
{
    const int count = InUse(a->count);
    out->count = a->count;
    for (int i = 0; i < count; ++i) {
        const int64_t value = int64_t{a->values[i]} - b->values[i];
        out->values[i] = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
}

// The first bar of its input a simple average over `period` bars reads to
// give its values from bar `from` on (0 when that reaches its first window).
int WindowFrom(int from, int period)
{
    return std::max(from - std::max(period, 1) + 1, 0);
}

// ---------------------------------------------------------------- kernels
// One function per indicator (or member), computing from the set's periods.

void PriceAverage(const PeriodWork& w, const SeriesSet& set, int k)
{
    AverageCloseReal(w.prices, set.reals[kRealPriceAverage + k], set.p[kParamPriceAverage + k], w.from);
}

void VolumeAverage(const PeriodWork& w, const SeriesSet& set, int k)
{
    ComputeVolumeAverage(w.prices, set.ints[kIntVolumeAverage + k], set.p[kParamVolumeAverage + k], w.from);
}

// The first rate's range over 36 months is read: it takes every bar.
void DeviationRate(const PeriodWork& w, const SeriesSet& set, int k)
{
    ComputeDeviationRate(w.prices, set.ints[kIntDeviation + k], set.p[kParamDeviationAverage + k],
                         set.p[kParamDeviationSecond + k], k == 0 ? 0 : w.from);
}

void Rsi(const PeriodWork& w, const SeriesSet& set, int k)
{
    ComputeRsi(w.prices, set.ints[kIntRsi + k], set.p[kParamRsi + k], w.from);
}

void Rci(const PeriodWork& w, const SeriesSet& set, int k)
{
    ComputeRci(w.prices, set.ints[kIntRci + k], set.p[kParamRci + k], w.from);
}

// The wanted lines in one call: long periods share one ranking of the series.
void RciLines(const PeriodWork& w, const SeriesSet& set, unsigned wanted)
{
    IntSeries* outs[kRciLines];
    int periods[kRciLines];
    for (int k = 0; k < kRciLines; ++k) {
        outs[k] = (wanted >> k) & 1 ? set.ints[kIntRci + k] : nullptr;
        periods[k] = set.p[kParamRci + k];
    }
    ComputeRciLines(w.prices, outs, periods, kRciLines, w.from);
}

void Psychological(const PeriodWork& w, const SeriesSet& set, int k)
{
    ComputePsychological(w.prices, set.ints[kIntPsychological + k], set.p[kParamPsychological + k], w.from);
}

void MacdAverage(const PeriodWork& w, const SeriesSet& set, int slot, int entry)
{
    ScaledEmaOfCloses(w.prices, set.ints[slot], set.p[entry]);
}

void MacdLines(const SeriesSet& set)
{
    IntSeries* const* in = set.ints;
    Difference(in[kIntMacdShort], in[kIntMacdLong], in[kIntMacdLine]);
    AverageIntSeries(in[kIntMacdLine], in[kIntMacdSignal], set.p[kParamMacdSignal]);
    Difference(in[kIntMacdLine], in[kIntMacdSignal], in[kIntMacdHistogram]);
}

void SrocRatio(const SeriesSet& set);

// The four averages side by side, then the lines that follow from them.
void MacdWithSrocAndObv(const PeriodWork& w, const SeriesSet& set)
{
    IntSeries* const* in = set.ints;
    const uint16_t* p = set.p;
    ComputeObv(w.prices, in[kIntObv], w.volumeUnit);
    MacdSrocAndObvAverages(w.prices, {in[kIntMacdShort], p[kParamMacdShort]}, {in[kIntMacdLong], p[kParamMacdLong]},
                           {in[kIntSrocAverage], p[kParamSrocAverage]}, in[kIntObv],
                           {in[kIntObvAverage], p[kParamObvAverage]});
    MacdLines(set);
    SrocRatio(set);
}

void Macd(const PeriodWork& w, const SeriesSet& set, int)
{
    if (w.srocWithMacd && IsFirstSet(w, set)) {
        MacdWithSrocAndObv(w, set);
        return;
    }
    ScaledEmasOfCloses(w.prices, set.ints[kIntMacdShort], set.p[kParamMacdShort], set.ints[kIntMacdLong],
                       set.p[kParamMacdLong]);
    MacdLines(set);
}

// The DMI's lines are simple averages of per-bar values. The second set
// takes the first set's ratios, and its +DI and -DI where their periods
// agree, so both are computed from the bar either set reads first: the ADX
// from w.from on averages the DX (from the +DI and -DI) of its window.
int DiFrom(const PeriodWork& w)
{
    int from = WindowFrom(w.from, w.first.p[kParamAdx]);
    if (w.second.p) from = std::min(from, WindowFrom(w.from, w.second.p[kParamAdx]));
    return from;
}

int DmiRatiosFrom(const PeriodWork& w)
{
    const int di = DiFrom(w);
    int from = std::min(WindowFrom(di, w.first.p[kParamDmiPlus]), WindowFrom(di, w.first.p[kParamDmiMinus]));
    if (w.second.p)
        from = std::min({from, WindowFrom(di, w.second.p[kParamDmiPlus]), WindowFrom(di, w.second.p[kParamDmiMinus])});
    return from;
}

// +DM, -DM, the true range and their per-bar ratios: no period.
void DirectionalRatios(const PeriodWork& w, const SeriesSet& set)
{
    IntSeries* const* in = set.ints;
    const int from = DmiRatiosFrom(w);
    ComputeDirectionalMovement(w.prices, in[kIntPlusDm], in[kIntMinusDm], from);
    ComputeTrueRange(w.prices, in[kIntTrueRange], from);
    RatioSeries(in[kIntPlusDm], in[kIntTrueRange], in[kIntPlusDmRatio], from);
    RatioSeries(in[kIntMinusDm], in[kIntTrueRange], in[kIntMinusDmRatio], from);
}

void DirectionalIndex(const PeriodWork& w, const SeriesSet& set)
{
    IntSeries* const* in = set.ints;
    DirectionalIndexSeries(in[kIntPlusDi], in[kIntMinusDi], in[kIntDx], DiFrom(w));
    AverageIntSeries(in[kIntDx], in[kIntAdx], set.p[kParamAdx], w.from);
}

void DiAverage(const PeriodWork& w, const SeriesSet& set, int slot, int ratio, int entry)
{
    AverageIntSeries(set.ints[ratio], set.ints[slot], set.p[entry], DiFrom(w));
}

void Dmi(const PeriodWork& w, const SeriesSet& set, int)
{
    DirectionalRatios(w, set);
    DiAverage(w, set, kIntPlusDi, kIntPlusDmRatio, kParamDmiPlus);
    DiAverage(w, set, kIntMinusDi, kIntMinusDmRatio, kParamDmiMinus);
    DirectionalIndex(w, set);
}

void Stochastics(const PeriodWork& w, const SeriesSet& set, int)
{
    IntSeries* const* in = set.ints;
    // The %SD of the bars from w.from on averages the %D of its window.
    const int sdBars = std::max<int>(set.p[kParamStochasticsSD], 1);
    const int dFrom = std::max(w.from - sdBars + 1, 0);
    if (!ComputeStochastics(w.prices, in[kIntStochasticsK], set.p[kParamStochasticsK], in[kIntStochasticsD],
                            set.p[kParamStochasticsD], dFrom))
        return;
    AverageIntSeries(in[kIntStochasticsD], in[kIntStochasticsSD], set.p[kParamStochasticsSD], w.from);
}

void SrocRatio(const SeriesSet& set)
{
    RatioToLagged(set.ints[kIntSrocAverage], set.ints[kIntSroc], set.p[kParamSrocSpan]);
}

// A stock missing from the table leaves the OBV as it was; its average is
// still taken of what the series holds.
void SrocWithObv(const PeriodWork& w, const SeriesSet& set)
{
    IntSeries* const* in = set.ints;
    ComputeObv(w.prices, in[kIntObv], w.volumeUnit);
    EmasOfClosesAndIntSeries(w.prices, in[kIntSrocAverage], set.p[kParamSrocAverage], in[kIntObv],
                             in[kIntObvAverage], set.p[kParamObvAverage]);
    SrocRatio(set);
}

void Sroc(const PeriodWork& w, const SeriesSet& set, int)
{
    if (w.srocWithMacd && IsFirstSet(w, set)) return;   // done at the MACD's step
    if (w.obvWithSroc && IsFirstSet(w, set)) {
        SrocWithObv(w, set);
        return;
    }
    EmaOfCloses(w.prices, set.ints[kIntSrocAverage], set.p[kParamSrocAverage]);
    SrocRatio(set);
}

void VolumeRatio(const PeriodWork& w, const SeriesSet& set, int)
{
    ComputeVolumeRatio(w.prices, set.ints[kIntVolumeRatio], set.p[kParamVolumeRatio], w.from);
}

// The ratio is market-wide; its span only chose how it was averaged.
void AdvanceDeclineRatio(const PeriodWork& w, const SeriesSet& set, int)
{
    AlignRatioToSeries(w.period, w.prices, set.ints[kIntAdvanceDecline]);
}

void ObvAverage(const SeriesSet& set)
{
    EmaOfIntSeries(set.ints[kIntObv], set.ints[kIntObvAverage], set.p[kParamObvAverage]);
}

void Obv(const PeriodWork& w, const SeriesSet& set, int)
{
    if (w.obvWithSroc && IsFirstSet(w, set)) return;   // done at the S-ROC's step
    ComputeObv(w.prices, set.ints[kIntObv], w.volumeUnit);
    ObvAverage(set);
}

void Ichimoku(const PeriodWork& w, const SeriesSet& set, int)
{
    RealSeries* const* real = set.reals;
    IchimokuConversionLine(w.prices, real[kRealIchimokuConversion], w.from);
    IchimokuBaseLine(w.prices, real[kRealIchimokuBase], w.from);
    const RealSeries* conversion = real[kRealIchimokuConversion];
    const RealSeries* base = real[kRealIchimokuBase];
    RealSeries* span1 = real[kRealIchimokuSpan1];
    span1->count = conversion->count;
    for (int i = w.from; i < InUse(conversion->count); ++i)
        span1->values[i] = (conversion->values[i] + base->values[i]) * 0.5;
    IchimokuLeadingSpan2(w.prices, real[kRealIchimokuSpan2], w.from);
    RealSeries* lagging = real[kRealIchimokuLagging];
    lagging->count = w.prices->count;
    for (int i = w.from; i < InUse(w.prices->count); ++i) lagging->values[i] = w.prices->bars[i].close;
}

void Bollinger(const PeriodWork& w, const SeriesSet& set, int)
{
    RealSeries* const* real = set.reals;
    const BollingerLines lines = {real[kRealBollingerCentre], real[kRealBollingerUp1], real[kRealBollingerDown1],
                                  real[kRealBollingerUp2],    real[kRealBollingerDown2], real[kRealBollingerUp3],
                                  real[kRealBollingerDown3]};
    ComputeBollingerBands(w.prices, set.ints[kIntTypicalPrice], lines, set.p[kParamBollinger], w.from);
}

void Parabolic(const PeriodWork& w, const SeriesSet& set, int)
{
    ComputeParabolicSar(w.prices, set.reals[kRealParabolicSar], set.ints[kIntParabolicPosition]);
}

// ------------------------------------------------------------- second set
// The rules by which the second set reuses the first set's series.

void MacdSecond(const PeriodWork& w)
{
    if (SamePeriods(w, kParamMacdShort, 3)) {
        CopySlots(w.first, w.second, {kIntMacdShort, kIntMacdHistogram}, kNoSlots);
        return;
    }
    const int averages[2][2] = {{kIntMacdShort, kParamMacdShort}, {kIntMacdLong, kParamMacdLong}};
    for (const auto& [slot, entry] : averages) {
        if (SamePeriods(w, entry, 1)) CopySeries(w.first.ints[slot], w.second.ints[slot]);
        else MacdAverage(w, w.second, slot, entry);
    }
    MacdLines(w.second);
}

void DmiSecond(const PeriodWork& w)
{
    CopySlots(w.first, w.second, {kIntPlusDm, kIntMinusDmRatio}, kNoSlots);
    if (SamePeriods(w, kParamDmiPlus, 3)) {
        CopySlots(w.first, w.second, {kIntPlusDi, kIntAdx}, kNoSlots);
        return;
    }
    const int averages[2][3] = {{kIntPlusDi, kIntPlusDmRatio, kParamDmiPlus},
                                {kIntMinusDi, kIntMinusDmRatio, kParamDmiMinus}};
    for (const auto& [slot, ratio, entry] : averages) {
        if (SamePeriods(w, entry, 1)) CopySeries(w.first.ints[slot], w.second.ints[slot]);
        else DiAverage(w, w.second, slot, ratio, entry);
    }
    DirectionalIndex(w, w.second);
}

void ObvSecond(const PeriodWork& w)
{
    CopySeries(w.first.ints[kIntObv], w.second.ints[kIntObv]);
    if (SamePeriods(w, kParamObvAverage, 1)) CopySeries(w.first.ints[kIntObvAverage], w.second.ints[kIntObvAverage]);
    else ObvAverage(w.second);
}

using ComputeFn = void (*)(const PeriodWork& work, const SeriesSet& set, int member);

// Copies the indicator's series when all its periods are the file's too,
// else computes it afresh with the file's periods.
void CopyOrCompute(const PeriodWork& w, int firstEntry, int entries, SlotRange ints, SlotRange reals, ComputeFn compute)
{
    if (SamePeriods(w, firstEntry, entries)) CopySlots(w.first, w.second, ints, reals);
    else compute(w, w.second, 0);
}

void StochasticsSecond(const PeriodWork& w)
{
    CopyOrCompute(w, kParamStochasticsK, 3, {kIntStochasticsK, kIntStochasticsSD}, kNoSlots, Stochastics);
}

void SrocSecond(const PeriodWork& w)
{
    CopyOrCompute(w, kParamSrocAverage, 2, {kIntSrocAverage, kIntSroc}, kNoSlots, Sroc);
}

void VolumeRatioSecond(const PeriodWork& w)
{
    CopyOrCompute(w, kParamVolumeRatio, 1, {kIntVolumeRatio, kIntVolumeRatio}, kNoSlots, VolumeRatio);
}

void AdvanceDeclineSecond(const PeriodWork& w)
{
    CopyOrCompute(w, kParamAdvanceDecline, 1, {kIntAdvanceDecline, kIntAdvanceDecline}, kNoSlots, AdvanceDeclineRatio);
}

void BollingerSecond(const PeriodWork& w)
{
    CopyOrCompute(w, kParamBollinger, 1, {kIntTypicalPrice, kIntTypicalPrice},
                  {kRealBollingerCentre, kRealBollingerDown3}, Bollinger);
}

void ParabolicSecond(const PeriodWork& w)
{
    CopySlots(w.first, w.second, {kIntParabolicPosition, kIntParabolicPosition},
              {kRealParabolicSar, kRealParabolicSar});
}

void IchimokuSecond(const PeriodWork& w)
{
    CopySlots(w.first, w.second, kNoSlots, {kRealIchimokuConversion, kRealIchimokuLagging});
}

// ------------------------------------------------------------------ steps

// Where the members of a group of like lines keep their periods and series.
struct MemberLayout {
    int entry;         // period of member 0
    int secondEntry;   // deviation rates: the second average of member 0; -1 otherwise
    bool real;         // real slots (price averages) or int slots
    int slot;          // series of member 0
};

constexpr int kNoFlag = -1;
constexpr MemberLayout kWhole = {-1, -1, false, -1};

// The first set's wanted members of a group in one call (bit k: member k).
using ComputeMembersFn = void (*)(const PeriodWork& work, const SeriesSet& set, unsigned wanted);

struct IndicatorStep {
    int flag;          // need flag of member 0; kNoFlag: comes with its period
    int members;       // lines computed one by one; 1 for whole indicators
    ComputeFn compute;
    // Whole indicators: their second-set rule. Like members (null here)
    // reuse the first-set member of equal periods.
    void (*second)(const PeriodWork& work);
    MemberLayout layout;
    // Members that share work when computed together; null: one by one.
    ComputeMembersFn computeTogether = nullptr;
};

// The order of the computation.
const IndicatorStep kSteps[] = {
    {kNeedPriceAverage, kPriceAverages, PriceAverage, nullptr, {kParamPriceAverage, -1, true, kRealPriceAverage}},
    {kNeedVolumeAverage, kVolumeAverages, VolumeAverage, nullptr, {kParamVolumeAverage, -1, false, kIntVolumeAverage}},
    {kNeedDeviation, kDeviationRates, DeviationRate, nullptr,
     {kParamDeviationAverage, kParamDeviationSecond, false, kIntDeviation}},
    {kNeedMacd, 1, Macd, MacdSecond, kWhole},
    {kNeedDmi, 1, Dmi, DmiSecond, kWhole},
    {kNeedStochastics, 1, Stochastics, StochasticsSecond, kWhole},
    {kNeedSroc, 1, Sroc, SrocSecond, kWhole},
    {kNeedRsi, kRsiLines, Rsi, nullptr, {kParamRsi, -1, false, kIntRsi}},
    {kNeedRci, kRciLines, Rci, nullptr, {kParamRci, -1, false, kIntRci}, RciLines},
    {kNeedVolumeRatio, 1, VolumeRatio, VolumeRatioSecond, kWhole},
    {kNeedAdvanceDecline, 1, AdvanceDeclineRatio, AdvanceDeclineSecond, kWhole},
    {kNeedObv, 1, Obv, ObvSecond, kWhole},
    {kNeedPsychological, kPsychologicalLines, Psychological, nullptr,
     {kParamPsychological, -1, false, kIntPsychological}},
    {kNoFlag, 1, Ichimoku, IchimokuSecond, kWhole},
    {kNeedBollinger, 1, Bollinger, BollingerSecond, kWhole},
    {kNeedParabolic, 1, Parabolic, ParabolicSecond, kWhole},
};

bool SameMemberPeriods(const MemberLayout& layout, const uint16_t* p, int j, const uint16_t* q, int k)
{
    if (p[layout.entry + j] != q[layout.entry + k]) return false;
    return layout.secondEntry < 0 || p[layout.secondEntry + j] == q[layout.secondEntry + k];
}

void CopyMember(const MemberLayout& layout, const PeriodWork& w, int from, int to)
{
    if (layout.real) CopySeries(w.first.reals[layout.slot + from], w.second.reals[layout.slot + to]);
    else CopySeries(w.first.ints[layout.slot + from], w.second.ints[layout.slot + to]);
}

// Member k of a group: the first first-set member with the file's periods is
// copied; without one the member is computed with the file's periods.
void SecondMember(const IndicatorStep& step, const PeriodWork& w, int k)
{
    for (int j = 0; j < step.members; ++j) {
        if (SameMemberPeriods(step.layout, w.first.p, j, w.second.p, k)) {
            CopyMember(step.layout, w, j, k);
            return;
        }
    }
    step.compute(w, w.second, k);
}

void RunFirstSet(const IndicatorStep& step, const PeriodWork& w, const IndicatorInputs& inputs)
{
    if (!IsRestrictedPeriodWanted(inputs.restriction, w.period)) return;
    unsigned wanted = 0;
    for (int k = 0; k < step.members; ++k)
        if (step.flag == kNoFlag || IsRestrictedFlagWanted(inputs.restriction, w.period, step.flag + k))
            wanted |= 1u << k;
    if (step.computeTogether) {
        step.computeTogether(w, w.first, wanted);
    } else {
        for (int k = 0; k < step.members; ++k)
            if ((wanted >> k) & 1) step.compute(w, w.first, k);
    }
    // The Ichimoku lines have no periods: the second set takes them as soon
    // as the first set's are computed.
    if (step.flag == kNoFlag && w.second.p) step.second(w);
}

void RunSecondSet(const IndicatorStep& step, const PeriodWork& w, const IndicatorNeedMask& mask)
{
    if (step.flag == kNoFlag) return;
    for (int k = 0; k < step.members; ++k) {
        if (!mask.flags[w.period][step.flag + k]) continue;
        if (step.second) step.second(w);
        else SecondMember(step, w, k);
    }
}

SeriesSet SetOf(IntSeries* const* ints, RealSeries* const* reals, const uint16_t* p) { return {ints, reals, p}; }

uint32_t WholeSeriesBitsOf(const IndicatorStep& step)
{
    if (step.flag == kNoFlag) return 1u << kWholeIchimokuBit;
    return ((1u << step.members) - 1) << step.flag;
}

// The period's work for one step: from the first bar when something reads
// the step's series over every bar. The second set copies the first set's
// series, so the two sets always start at the same bar.
PeriodWork StepWork(const IndicatorStep& step, PeriodWork w, const IndicatorInputs& inputs)
{
    if (inputs.wholeSeriesRead && (inputs.wholeSeriesRead[w.period] & WholeSeriesBitsOf(step))) w.from = 0;
    return w;
}

}  // namespace

void SetScenarioMarker(ScenarioMarker marker) { s_scenarioMarker = marker; }

uint32_t WholeSeriesBitOfItem(int item)
{
    if (item >= kItemIchimokuBase && item <= kItemCloudBottom52BarsAgo) return 1u << kWholeIchimokuBit;
    const int flag = SignalNeedFlagOfItem(item);
    return flag >= 0 && flag < kNeedIndicatorFlags ? 1u << flag : 0;
}

IndicatorInputs CurrentIndicatorInputs()
{
    IndicatorInputs inputs = {g_settings.indicatorParams, &g_indicatorRestriction, nullptr, nullptr};
    const SignalSettings* signal = GetLoadedSignalSettings();
    if (signal && signal->entryCount >= 1) {
        inputs.secondParams = signal->params;
        inputs.secondMask = &signal->needMask;
    }
    return inputs;
}

bool ComputeIndicators(PackedStockCode code, ChartContext* ctx)
{
    return ComputeIndicatorsWith(code, ctx, CurrentIndicatorInputs());
}

bool ComputeIndicatorsWith(PackedStockCode code, ChartContext* ctx, const IndicatorInputs& inputs)
{
    if (!HasChartContextBuffers(ctx) || !GetKernelScratch() || !inputs.userParams) return false;
    const bool secondSet = inputs.secondParams && inputs.secondMask;
    PeriodWork works[kChartPeriods];
    for (int p = 0; p < kChartPeriods; ++p) {
        ChartPeriodBlock& block = ctx->periods[p];
        block.params = inputs.userParams[p];
        const bool obvWithSroc = IsRestrictedFlagWanted(inputs.restriction, p, kNeedSroc) &&
                                 IsRestrictedFlagWanted(inputs.restriction, p, kNeedObv);
        const bool srocWithMacd = obvWithSroc && IsRestrictedFlagWanted(inputs.restriction, p, kNeedMacd);
        const int from = inputs.firstBarRead ? std::max(inputs.firstBarRead[p], 0) : 0;
        works[p] = {p, block.adjusted, SetOf(block.intSeries, block.realSeries, block.params.entries),
                    SetOf(block.intSeries2, block.realSeries2, secondSet ? inputs.secondParams[p].entries : nullptr),
                    obvWithSroc, srocWithMacd, from, VolumeUnitOf(block)};
    }
    for (const IndicatorStep& step : kSteps) {
        for (const PeriodWork& work : works) RunFirstSet(step, StepWork(step, work, inputs), inputs);
        if (!secondSet) continue;
        for (const PeriodWork& work : works) RunSecondSet(step, StepWork(step, work, inputs), *inputs.secondMask);
    }
    if (inputs.skipScenarioMarks) return true;
    if (s_scenarioMarker) s_scenarioMarker(code, ctx);
    else ClearScenarioMarks(ctx);
    return true;
}

#include "analysis/OperandValues.h"

#include "stockdb/StockTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

int InUse(int32_t count) { return std::clamp<int32_t>(count, 0, kSeriesCapacity); }

// ------------------------------------------------------------ range window

// Bars first..last (both inclusive) before the measured bar; empty when
// first > last.
struct RangeWindow {
    int first, last;
};

// The same day months months earlier; the day is kept even where that
// month is shorter, which only matters as a bound for comparing dates.
PackedDate MonthsBefore(PackedDate date, int months)
{
    int year = DateYear(date) - months / 12;
    int month = DateMonth(date) - months % 12;
    if (month < 1) {
        month += 12;
        --year;
    }
    return PackDate(year, month, DateDay(date));
}

// The bars before bar (bar >= 1) that a range position compares with.
RangeWindow WindowBefore(const PriceSeries* series, int bar, int months, int bars)
{
    const int last = bar - 1;
    if (months <= 0) return {std::max(bar - bars, 0), last};
    const PackedDate target = MonthsBefore(series->bars[bar].date, months);
    // The two bars before it always count, however far back they lie.
    int first = std::max(bar - 2, 0);
    while (first > 0 && series->bars[first - 1].date >= target) --first;
    return {first, last};
}

struct RangeBounds {
    int32_t lowest, highest;
};

// A window without bars: the bounds of the empty range.
constexpr RangeBounds kEmptyRange = {INT32_MAX, 0};

template <typename Low, typename High>
RangeBounds BoundsOver(const RangeWindow& window, Low low, High high)
{
    if (window.first > window.last) return kEmptyRange;
    RangeBounds bounds = {low(window.first), high(window.first)};
    for (int k = window.first + 1; k <= window.last; ++k) {
        bounds.lowest = std::min(bounds.lowest, low(k));
        bounds.highest = std::max(bounds.highest, high(k));
    }
    return bounds;
}

// (value - lowest) x 100 / (highest - lowest), the width taken as a 32-bit
// integer (wrapping like the machine subtraction); a range of no width has
// no position.
double PositionBetween(int32_t value, const RangeBounds& bounds)
{
    const int32_t width = static_cast<int32_t>(static_cast<uint32_t>(bounds.highest) -
                                               static_cast<uint32_t>(bounds.lowest));
    if (width == 0) return kOperandUnavailable;
    return (static_cast<double>(value) - bounds.lowest) * 100.0 / width;
}

// Shared by both range positions: low(k) and high(k) give the bounds each
// bar contributes, value the measured number of bar.
template <typename Low, typename High>
double PositionInRange(const PriceSeries* series, int bar, int months, int bars, int32_t value, Low low, High high)
{
    const RangeWindow window = bar < 1 ? RangeWindow{0, 0} : WindowBefore(series, bar, months, bars);
    return PositionBetween(value, BoundsOver(window, low, high));
}

bool IsBarOf(const PriceSeries* series, int bar) { return bar >= 0 && bar < InUse(series->count); }

// ------------------------------------------------------------ items

// Reads one bar position of a period block.
struct BarReader {
    const ChartPeriodBlock& block;
    int bar;

    const DailyBar& Bar(int at) const { return block.adjusted->bars[at]; }
    const DailyBar& Now() const { return Bar(bar); }
    double Int(int slot) const { return block.intSeries[slot]->values[bar]; }
    double Real(int slot, int at) const { return block.realSeries[slot]->values[at]; }
    double Real(int slot) const { return Real(slot, bar); }
};

double PercentChange(double now, double before)
{
    if (before == 0.0) return kOperandUnavailable;
    return (now - before) * 100.0 / before;
}

// Mean over the bars max(bar - span + 1, 0)..bar of term(k); each term is
// divided by the number of bars before it is added.
template <typename Term>
double MeanOverLastBars(int bar, int span, Term term)
{
    const int first = std::max(bar - span + 1, 0);
    const double bars = bar - first + 1;
    double sum = 0.0;
    for (int k = first; k <= bar; ++k) sum += term(k) / bars;
    return sum;
}

double TradingValue(const DailyBar& bar) { return static_cast<double>(bar.close) * bar.volume; }

// abs(high - low) relative to their middle; no middle, no swing.
double Swing(const DailyBar& bar)
{
    const double middle = (static_cast<double>(bar.high) + bar.low) * 0.5;
    if (middle == 0.0) return NAN;
    return std::fabs(static_cast<double>(bar.high) - bar.low) / middle;
}

void FillPriceItems(const BarReader& r, int tradingUnit, double* out)
{
    const DailyBar& now = r.Now();
    out[kItemClose] = now.close;
    // The product of two 32-bit numbers is exact in 64 bits; a unit price
    // beyond two thousand million yen must not wrap to a negative.
    out[kItemUnitPrice] = static_cast<double>(int64_t{tradingUnit} * now.close);
    out[kItemCloseChange] = r.bar < 1 ? 0.0 : PercentChange(now.close, r.Bar(r.bar - 1).close);
    out[kItemVolume] = now.volume;
    out[kItemTradingValue] = TradingValue(now);
    out[kItemTradingValueAverage5] = MeanOverLastBars(r.bar, 5, [&](int k) { return TradingValue(r.Bar(k)); });
    out[kItemTradingValueAverage10] = MeanOverLastBars(r.bar, 10, [&](int k) { return TradingValue(r.Bar(k)); });
    out[kItemDailySwingAverage] = 100.0 * MeanOverLastBars(r.bar, 20, [&](int k) { return Swing(r.Bar(k)); });
    out[kItemOpen] = now.open;
    out[kItemHigh] = now.high;
    out[kItemLow] = now.low;
}

// Runs of items copied from consecutive series slots at the bar.
struct SeriesItems {
    int firstItem;
    int firstSlot;
    int count;
    bool hundredths;   // integer series: divided by 100
};

constexpr SeriesItems kIntItems[] = {
    {kItemVolumeAverage, kIntVolumeAverage, 2, false},
    {kItemRsi, kIntRsi, 3, true},
    {kItemRci, kIntRci, 3, true},
    {kItemDeviation, kIntDeviation, 3, true},
    {kItemStochastics, kIntStochasticsK, 3, true},
    {kItemMacd, kIntMacdLine, 2, true},
    {kItemDmi, kIntPlusDi, 2, true},
    {kItemDmi + 2, kIntAdx, 1, true},
    {kItemSroc, kIntSroc, 1, true},
    {kItemPsychological, kIntPsychological, 3, true},
    {kItemObv, kIntObv, 2, true},
    {kItemParabolicPosition, kIntParabolicPosition, 1, false},
    {kItemVolumeRatio, kIntVolumeRatio, 1, true},
    {kItemAdvanceDecline, kIntAdvanceDecline, 1, true},
};

constexpr SeriesItems kRealItems[] = {
    {kItemPriceAverage, kRealPriceAverage, kPriceAverages, false},
    {kItemIchimokuBase, kRealIchimokuBase, 1, false},
    {kItemIchimokuConversion, kRealIchimokuConversion, 1, false},
    {kItemIchimokuLagging, kRealIchimokuLagging, 1, false},
    {kItemBollinger, kRealBollingerCentre, 7, false},
    {kItemParabolicSar, kRealParabolicSar, 1, false},
};

void FillSeriesItems(const BarReader& r, double* out)
{
    for (const SeriesItems& run : kIntItems)
        for (int k = 0; k < run.count; ++k)
            out[run.firstItem + k] = run.hundredths ? r.Int(run.firstSlot + k) / 100.0 : r.Int(run.firstSlot + k);
    for (const SeriesItems& run : kRealItems)
        for (int k = 0; k < run.count; ++k) out[run.firstItem + k] = r.Real(run.firstSlot + k);
}

// The cloud computed shift bars before the bar: its upper and lower edge.
void FillCloud(const BarReader& r, int shift, double* top, double* bottom)
{
    if (r.bar < shift) return;   // both stay 0
    const double span1 = r.Real(kRealIchimokuSpan1, r.bar - shift);
    const double span2 = r.Real(kRealIchimokuSpan2, r.bar - shift);
    *top = std::max(span2, span1);
    *bottom = std::min(span2, span1);
}

void FillIchimokuShifted(const BarReader& r, double* out)
{
    FillCloud(r, kCloudShift, &out[kItemCloudTop], &out[kItemCloudBottom]);
    FillCloud(r, kLongCloudShift, &out[kItemCloudTop52BarsAgo], &out[kItemCloudBottom52BarsAgo]);
    if (r.bar < kCloudShift) return;
    const int then = r.bar - kCloudShift;
    out[kItemClose25BarsAgo] = r.Bar(then).close;
    out[kItemIchimokuBase25BarsAgo] = r.Real(kRealIchimokuBase, then);
    out[kItemIchimokuConversion25BarsAgo] = r.Real(kRealIchimokuConversion, then);
}

void FillDerivedItems(const BarReader& r, double* out)
{
    const double centre = out[kItemBollinger];
    out[kItemVolatility] = centre > 0.0 ? (out[kItemBollinger + 1] - centre) * 100.0 / centre : 0.0;
    if (r.bar < 1) return;   // the average changes stay 0
    for (int k = 0; k < kPriceAverages; ++k)
        out[kItemPriceAverageChange + k] =
            PercentChange(r.Real(kRealPriceAverage + k), r.Real(kRealPriceAverage + k, r.bar - 1));
}

struct MonthsItem {
    int item;
    int months;
};

constexpr MonthsItem kPriceRangeItems[] = {
    {kItemRange36Months, 36}, {kItemRange3Months, 3},     {kItemRange3Months + 1, 6}, {kItemRange3Months + 2, 9},
    {kItemRange3Months + 3, 12}, {kItemRange1Month, 1}, {kItemRange1Month + 1, 2},  {kItemRange1Month + 2, 24},
};

constexpr MonthsItem kDeviationRangeItems[] = {
    {kItemDeviationRange, 3},      {kItemDeviationRange + 1, 6},  {kItemDeviationRange + 2, 9},
    {kItemDeviationRange + 3, 12}, {kItemDeviationRange + 4, 36},
};

void FillRangeItems(const BarReader& r, double* out)
{
    const PriceSeries* prices = r.block.adjusted;
    for (const MonthsItem& range : kPriceRangeItems)
        out[range.item] = PositionInRangeOfPrices(prices, r.bar, range.months, 0);
    for (int k = 0; k < kPriceRangeSpans; ++k)
        out[kItemRangeBars + k] =
            PositionInRangeOfPrices(prices, r.bar, 0, r.block.params.entries[kParamPriceRange + k]);
    const IntSeries* deviation = r.block.intSeries[kIntDeviation];
    for (const MonthsItem& range : kDeviationRangeItems)
        out[range.item] = PositionInRangeOfSeries(prices, deviation, r.bar, range.months, 0);
}

bool HasFirstSet(const ChartPeriodBlock& block)
{
    if (!block.adjusted) return false;
    for (const IntSeries* series : block.intSeries)
        if (!series) return false;
    for (const RealSeries* series : block.realSeries)
        if (!series) return false;
    return true;
}

void FillAll(double* out, double value) { std::fill(out, out + kOperandItems, value); }

StockRecord* RecordAt(int index)
{
    if (!g_stockTable || index < 0 || index >= std::min(g_stockTable->count, kMaxStocks)) return nullptr;
    return &g_stockTable->records[index];
}

bool IsSlot(int slot) { return slot >= 0 && slot < kOperandCategories; }

}  // namespace

double PositionInRangeOfPrices(const PriceSeries* series, int bar, int months, int bars)
{
    if (InUse(series->count) == 0) return 50.0;
    if (!IsBarOf(series, bar)) return kOperandUnavailable;
    const DailyBar* b = series->bars;
    return PositionInRange(series, bar, months, bars, b[bar].close, [&](int k) { return b[k].low; },
                           [&](int k) { return b[k].high; });
}

double PositionInRangeOfSeries(const PriceSeries* series, const IntSeries* values, int bar, int months, int bars)
{
    if (InUse(series->count) == 0) return 50.0;
    if (!IsBarOf(series, bar)) return kOperandUnavailable;
    const int32_t* v = values->values;
    auto value = [&](int k) { return v[k]; };
    return PositionInRange(series, bar, months, bars, v[bar], value, value);
}

namespace {

// Items that count shares, read from a series whose volumes are in a larger
// unit, are brought back to shares: conditions and sheets compare true sums.
constexpr int kShareItems[] = {kItemVolume,        kItemTradingValue, kItemTradingValueAverage5,
                               kItemTradingValueAverage10, kItemVolumeAverage, kItemVolumeAverage + 1,
                               kItemObv,           kItemObv + 1};

void ScaleShareItems(int32_t volumeUnit, double* out)
{
    if (volumeUnit == 1) return;
    for (int item : kShareItems) out[item] *= volumeUnit;
}

}  // namespace

void FillOperandItems(const ChartPeriodBlock& block, int bar, int tradingUnit, double out[kOperandItems])
{
    if (!HasFirstSet(block) || !IsBarOf(block.adjusted, bar)) {
        FillAll(out, kOperandUnavailable);
        return;
    }
    FillAll(out, 0.0);
    const BarReader reader = {block, bar};
    FillPriceItems(reader, tradingUnit, out);
    FillSeriesItems(reader, out);
    FillIchimokuShifted(reader, out);
    FillDerivedItems(reader, out);
    FillRangeItems(reader, out);
    ScaleShareItems(VolumeUnitOf(block), out);
    // Whatever a series held (one never computed, a damaged file), no NaN
    // or infinity reaches the comparisons and sorts.
    for (int item = 0; item < kOperandItems; ++item)
        if (!std::isfinite(out[item])) out[item] = kOperandUnavailable;
}

void ComputeOperandValuesAt(int index, int slot, int32_t bar, const ChartContext* ctx, int period)
{
    StockRecord* record = RecordAt(index);
    if (!record || !ctx || !IsSlot(slot) || period < 0 || period >= kChartPeriods) return;
    double* out = record->operandValues[slot];
    FillAll(out, 0.0);
    if (bar < 0) return;
    FillOperandItems(ctx->periods[period], bar, record->info.tradingUnit, out);
}

void ComputeOperandValues(PackedStockCode code, int slot, int32_t bar, const ChartContext* ctx, int period)
{
    const int index = FindStockIndex(code);
    if (index >= 0) ComputeOperandValuesAt(index, slot, bar, ctx, period);
}

void MarkOperandSlotUnavailable(int index, int slot)
{
    StockRecord* record = RecordAt(index);
    if (record && IsSlot(slot)) FillAll(record->operandValues[slot], kOperandUnavailable);
}

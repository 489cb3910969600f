#include "analysis/OperandValues.h"

#include "analysis/AverageKernels.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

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

// ------------------------------------------------------------ range windows of every bar

// Where the dates never fall, neither do the dates months months earlier
// (unless a damaged year wraps below 0): then the windows of bars 0, 1, 2,
// ... never move back at either end.
bool WindowsMoveOn(const PriceSeries* series, int months)
{
    if (months <= 0) return true;
    const DailyBar* b = series->bars;
    for (int k = 1; k < InUse(series->count); ++k)
        if (b[k].date < b[k - 1].date || MonthsBefore(b[k].date, months) < MonthsBefore(b[k - 1].date, months))
            return false;
    return true;
}

// WindowBefore of bar 0, 1, 2, ... in turn, where the windows move on: the
// first bar dated on or after the months' bound is followed, not searched
// for. Below the two bars that always count, it is where the search from
// them stops.
struct WindowWalk {
    const PriceSeries* series;
    int months, bars;
    int fromTarget = 0;

    RangeWindow Next(int bar)
    {
        if (bar < 1) return {0, 0};
        if (months <= 0) return {std::max(bar - bars, 0), bar - 1};
        const PackedDate target = MonthsBefore(series->bars[bar].date, months);
        while (fromTarget < bar && series->bars[fromTarget].date < target) ++fromTarget;
        return {std::min(std::max(bar - 2, 0), fromTarget), bar - 1};
    }
};

// The bars that can still be the lowest (or highest) of a window whose ends
// only move on, oldest first: a bar entering drops those behind it that it
// equals or outdoes, so the front is the window's extreme.
struct ExtremeQueue {
    int bars[kSeriesCapacity];
    int head = 0, tail = 0;

    template <typename Outdoes>
    void Enter(int bar, Outdoes outdoes)
    {
        while (tail > head && outdoes(bars[tail - 1])) --tail;
        bars[tail++] = bar;
    }
    void LeaveBefore(int first)
    {
        while (head < tail && bars[head] < first) ++head;
    }
};

// Every bar's range position at once, each the number PositionInRange
// gives: the bounds are the fronts of two sliding queues, whose extremes
// are those of the scan (a lowest and highest do not depend on the order
// they are found in).
template <typename Low, typename High, typename Value>
void FillPositionsInRange(const PriceSeries* series, int months, int bars, double* out, Low low, High high,
                          Value value)
{
    const int count = InUse(series->count);
    if (!WindowsMoveOn(series, months)) {
        for (int bar = 0; bar < count; ++bar)
            out[bar] = PositionInRange(series, bar, months, bars, value(bar), low, high);
        return;
    }
    WindowWalk walk = {series, months, bars};
    auto lows = std::make_unique<ExtremeQueue>(), highs = std::make_unique<ExtremeQueue>();
    int entered = 0;
    for (int bar = 0; bar < count; ++bar) {
        const RangeWindow window = walk.Next(bar);
        RangeBounds bounds = kEmptyRange;
        if (window.first <= window.last) {
            for (; entered <= window.last; ++entered) {
                lows->Enter(entered, [&](int k) { return low(k) >= low(entered); });
                highs->Enter(entered, [&](int k) { return high(k) <= high(entered); });
            }
            lows->LeaveBefore(window.first);
            highs->LeaveBefore(window.first);
            bounds = {low(lows->bars[lows->head]), high(highs->bars[highs->head])};
        }
        out[bar] = PositionBetween(value(bar), bounds);
    }
}

// ------------------------------------------------------------ items

// Reads one bar position of a period block.
struct BarReader {
    const ChartPeriodBlock& block;
    int bar;

    const DailyBar& Bar(int at) const { return block.adjusted->bars[at]; }
    const DailyBar& Now() const { return Bar(bar); }
    // A bar's volume in shares: a weekly or monthly series of a busy stock
    // keeps its volumes in a larger unit, and conditions and sheets compare
    // true sums.
    int64_t Shares(int at) const { return int64_t{Bar(at).volume} * VolumeUnitOf(block); }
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

double TradingValue(const BarReader& r, int at)
{
    return static_cast<double>(r.Bar(at).close) * static_cast<double>(r.Shares(at));
}

// abs(high - low) relative to their middle; no middle, no swing.
double Swing(const DailyBar& bar)
{
    const double middle = (static_cast<double>(bar.high) + bar.low) * 0.5;
    if (middle == 0.0) return NAN;
    return std::fabs(static_cast<double>(bar.high) - bar.low) / middle;
}

// Runs of items read from consecutive series slots at the bar.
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

template <size_t N>
const SeriesItems* RunOf(const SeriesItems (&runs)[N], int item)
{
    for (const SeriesItems& run : runs)
        if (item >= run.firstItem && item < run.firstItem + run.count) return &run;
    return nullptr;
}

// The item read from its series slot; false when no series holds it.
bool SeriesItem(const BarReader& r, int item, double* value)
{
    if (const SeriesItems* run = RunOf(kIntItems, item)) {
        const int slot = run->firstSlot + item - run->firstItem;
        *value = run->hundredths ? r.Int(slot) / 100.0 : r.Int(slot);
        return true;
    }
    if (const SeriesItems* run = RunOf(kRealItems, item)) {
        *value = r.Real(run->firstSlot + item - run->firstItem);
        return true;
    }
    return false;
}

// An edge of the cloud computed shift bars before the bar; 0 before that.
double CloudEdge(const BarReader& r, int shift, bool top)
{
    if (r.bar < shift) return 0.0;
    const double span1 = r.Real(kRealIchimokuSpan1, r.bar - shift);
    const double span2 = r.Real(kRealIchimokuSpan2, r.bar - shift);
    return top ? std::max(span2, span1) : std::min(span2, span1);
}

// The close and Ichimoku lines of 25 bars before; 0 before that.
double ShiftedItem(const BarReader& r, int item)
{
    if (r.bar < kCloudShift) return 0.0;
    const int then = r.bar - kCloudShift;
    if (item == kItemClose25BarsAgo) return r.Bar(then).close;
    return r.Real(item == kItemIchimokuBase25BarsAgo ? kRealIchimokuBase : kRealIchimokuConversion, then);
}

double Volatility(const BarReader& r)
{
    const double centre = r.Real(kRealBollingerCentre);
    return centre > 0.0 ? (r.Real(kRealBollingerCentre + 1) - centre) * 100.0 / centre : 0.0;
}

// Price average k against the previous bar's; 0 at the first bar.
double AverageChange(const BarReader& r, int k)
{
    if (r.bar < 1) return 0.0;
    return PercentChange(r.Real(kRealPriceAverage + k), r.Real(kRealPriceAverage + k, r.bar - 1));
}

// Items worked out from the bars themselves and the shifted lines; 0 for
// the unused ones.
double BarItem(const BarReader& r, int tradingUnit, int item)
{
    const DailyBar& now = r.Now();
    switch (item) {
    case kItemClose: return now.close;
    // The product of two 32-bit numbers is exact in 64 bits; a unit price
    // beyond two thousand million yen must not wrap to a negative.
    case kItemUnitPrice: return static_cast<double>(int64_t{tradingUnit} * now.close);
    case kItemCloseChange: return r.bar < 1 ? 0.0 : PercentChange(now.close, r.Bar(r.bar - 1).close);
    case kItemVolume: return static_cast<double>(r.Shares(r.bar));
    case kItemTradingValue: return TradingValue(r, r.bar);
    case kItemTradingValueAverage5:
        return MeanOverLastBars(r.bar, 5, [&](int k) { return TradingValue(r, k); });
    case kItemTradingValueAverage10:
        return MeanOverLastBars(r.bar, 10, [&](int k) { return TradingValue(r, k); });
    case kItemDailySwingAverage: return 100.0 * MeanOverLastBars(r.bar, 20, [&](int k) { return Swing(r.Bar(k)); });
    case kItemOpen: return now.open;
    case kItemHigh: return now.high;
    case kItemLow: return now.low;
    case kItemVolatility: return Volatility(r);
    case kItemCloudTop: return CloudEdge(r, kCloudShift, true);
    case kItemCloudBottom: return CloudEdge(r, kCloudShift, false);
    case kItemCloudTop52BarsAgo: return CloudEdge(r, kLongCloudShift, true);
    case kItemCloudBottom52BarsAgo: return CloudEdge(r, kLongCloudShift, false);
    case kItemClose25BarsAgo:
    case kItemIchimokuBase25BarsAgo:
    case kItemIchimokuConversion25BarsAgo: return ShiftedItem(r, item);
    default: return 0.0;
    }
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

template <size_t N>
const MonthsItem* MonthsItemOf(const MonthsItem (&items)[N], int item)
{
    for (const MonthsItem& entry : items)
        if (entry.item == item) return &entry;
    return nullptr;
}

// What a range item measures: the close among the prices, or the first
// deviation rate among its values, over months months or the last bars bars.
struct RangeSpec {
    bool isRange;
    bool ofDeviation;
    int months, bars;
};

RangeSpec RangeSpecOf(const ChartPeriodBlock& block, int item)
{
    if (const MonthsItem* range = MonthsItemOf(kPriceRangeItems, item)) return {true, false, range->months, 0};
    if (item >= kItemRangeBars && item < kItemRangeBars + kPriceRangeSpans)
        return {true, false, 0, block.params.entries[kParamPriceRange + item - kItemRangeBars]};
    if (const MonthsItem* range = MonthsItemOf(kDeviationRangeItems, item)) return {true, true, range->months, 0};
    return {false, false, 0, 0};
}

// A range position; false when the item is none.
bool RangeItem(const BarReader& r, int item, double* value)
{
    const RangeSpec spec = RangeSpecOf(r.block, item);
    if (!spec.isRange) return false;
    const PriceSeries* prices = r.block.adjusted;
    *value = spec.ofDeviation
                 ? PositionInRangeOfSeries(prices, r.block.intSeries[kIntDeviation], r.bar, spec.months, spec.bars)
                 : PositionInRangeOfPrices(prices, r.bar, spec.months, spec.bars);
    return true;
}

// The items neither read from a series nor range positions.
double WorkedOutItem(const BarReader& r, int tradingUnit, int item)
{
    if (item >= kItemPriceAverageChange && item < kItemPriceAverageChange + kPriceAverages)
        return AverageChange(r, item - kItemPriceAverageChange);
    return BarItem(r, tradingUnit, item);
}

double ItemValue(const BarReader& r, int tradingUnit, int item)
{
    double value = 0.0;
    if (SeriesItem(r, item, &value) || RangeItem(r, item, &value)) return value;
    return WorkedOutItem(r, tradingUnit, item);
}

// A series item at every bar of the block's adjusted series, its series
// looked up once; false for an item of no series.
bool FillSeriesItemOfAllBars(const ChartPeriodBlock& block, int item, double* out)
{
    const int count = InUse(block.adjusted->count);
    if (const SeriesItems* run = RunOf(kIntItems, item)) {
        const int32_t* values = block.intSeries[run->firstSlot + item - run->firstItem]->values;
        for (int bar = 0; bar < count; ++bar) out[bar] = run->hundredths ? values[bar] / 100.0 : values[bar];
        return true;
    }
    if (const SeriesItems* run = RunOf(kRealItems, item)) {
        const double* values = block.realSeries[run->firstSlot + item - run->firstItem]->values;
        std::copy(values, values + count, out);
        return true;
    }
    return false;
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

// A worked-out item as conditions and sheets read it: whatever a series
// held (one never computed, a damaged file), no NaN or infinity reaches the
// comparisons and sorts.
double AsConditionsRead(double value) { return std::isfinite(value) ? value : kOperandUnavailable; }

// A volume average of a series kept in a larger unit is taken again from
// its volumes in shares: the average rounded in thousands, multiplied back,
// is not the average of the shares. False for every other item and series.
bool VolumeAverageInShares(const ChartPeriodBlock& block, int bar, int item, double* value)
{
    if (VolumeUnitOf(block) == 1 || item < kItemVolumeAverage || item >= kItemVolumeAverage + 2) return false;
    const int span = block.params.entries[kParamVolumeAverage + item - kItemVolumeAverage];
    *value = VolumeAverageInSharesAt(block.adjusted, VolumeUnitOf(block), span, bar);
    return true;
}

double ItemInShares(const ChartPeriodBlock& block, const BarReader& reader, int tradingUnit, int item)
{
    double average;
    if (VolumeAverageInShares(block, reader.bar, item, &average)) return AsConditionsRead(average);
    return AsConditionsRead(ItemValue(reader, tradingUnit, item));
}

}  // namespace

bool IsRangeItem(int item)
{
    // Asked for every item a walk reads: the runs of the tables above.
    static_assert(kItemRange1Month + 3 == kItemRangeBars && kItemRangeBars + kPriceRangeSpans == kItemDeviationRange &&
                  kItemDeviationRange + 5 == kOperandItems);
    return item == kItemRange36Months || (item >= kItemRange3Months && item < kItemRange3Months + 4) ||
           (item >= kItemRange1Month && item < kOperandItems);
}

void FillRangeItemOfAllBars(const ChartPeriodBlock& block, int item, double* out)
{
    const RangeSpec spec = RangeSpecOf(block, item);
    if (!spec.isRange) return;
    const PriceSeries* prices = block.adjusted;
    const DailyBar* b = prices->bars;
    if (spec.ofDeviation) {
        const int32_t* v = block.intSeries[kIntDeviation]->values;
        auto value = [v](int k) { return v[k]; };
        FillPositionsInRange(prices, spec.months, spec.bars, out, value, value, value);
    } else {
        FillPositionsInRange(prices, spec.months, spec.bars, out, [b](int k) { return b[k].low; },
                             [b](int k) { return b[k].high; }, [b](int k) { return b[k].close; });
    }
    // As OperandItemAt gives them: never a share count; a position is
    // always finite, the check kept for the same numbers whatever happens.
    for (int bar = 0; bar < InUse(prices->count); ++bar)
        if (!std::isfinite(out[bar])) out[bar] = kOperandUnavailable;
}

void FillItemOfAllBars(const ChartPeriodBlock& block, int tradingUnit, int item, double* out)
{
    if (IsRangeItem(item)) {
        FillRangeItemOfAllBars(block, item, out);
        return;
    }
    const int count = InUse(block.adjusted->count);
    double average;
    if (VolumeAverageInShares(block, 0, item, &average)) {
        for (int bar = 0; bar < count; ++bar) out[bar] = ItemInShares(block, BarReader{block, bar}, tradingUnit, item);
        return;
    }
    if (!FillSeriesItemOfAllBars(block, item, out))
        for (int bar = 0; bar < count; ++bar) out[bar] = WorkedOutItem(BarReader{block, bar}, tradingUnit, item);
    for (int bar = 0; bar < count; ++bar) out[bar] = AsConditionsRead(out[bar]);
}

bool CanFillOperandItems(const ChartPeriodBlock& block, int bar)
{
    return HasFirstSet(block) && IsBarOf(block.adjusted, bar);
}

bool HasOperandSeries(const ChartPeriodBlock& block) { return HasFirstSet(block); }

double OperandItemAt(const ChartPeriodBlock& block, int bar, int tradingUnit, int item)
{
    return ItemInShares(block, BarReader{block, bar}, tradingUnit, item);
}

void FillOperandItems(const ChartPeriodBlock& block, int bar, int tradingUnit, double out[kOperandItems])
{
    if (!CanFillOperandItems(block, bar)) {
        FillAll(out, kOperandUnavailable);
        return;
    }
    const BarReader reader = {block, bar};
    for (int item = 0; item < kOperandItems; ++item) out[item] = ItemInShares(block, reader, tradingUnit, item);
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


// Conditions tested at given bars of a stock's chart context, for the
// signal counting and the back-tester: the operands' values worked out
// from the context's series, at one bar or at every daily bar at once.
#include "analysis/ConditionsAtBar.h"

#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

const StockRecord* RecordAt(int index)
{
    if (!g_stockTable || index < 0 || index >= std::clamp(g_stockTable->count, 0, kMaxStocks)) return nullptr;
    return &g_stockTable->records[index];
}

bool IsPreviousBarCategory(int category) { return category % 2 == 1; }

bool PassesMarketMask(uint16_t mask, const StockRecord& record)
{
    return (mask & GetMarketFlag(record.info.market)) != 0;
}

int ClampedConditionCount(int16_t count) { return std::clamp<int>(count, 0, kMaxConditions); }

// ------------------------------------------------------------ values at a bar

constexpr int kItemWords = (kOperandItems + 63) / 64;

// The items a walk over many bars keeps at every bar of their period,
// worked out at the first asking: a range position's slide along the series
// costs what scanning a few windows does, and a test of every bar at once
// reads each item it compares from here. Beyond its room a walk goes bar
// by bar.
constexpr int kWalkColumns = 16;
struct WalkColumns {
    int count;
    struct {
        int period, item;
        double values[kSeriesCapacity];
    } columns[kWalkColumns];
};

// Where the per-bar evaluation reads: a context, its stock, the bar of
// each period and the periods that decide the lookbacks. Only the items
// that a condition reads are worked out, each once, when first asked for:
// conditions read a handful of the 91, and the range positions among the
// rest scan months of bars. What does not depend on the bars (the stock's
// unit, each period's series set) is kept when the bars change.
struct BarSource {
    int mode;
    const ChartContext* ctx;
    int stockIndex;
    int tradingUnit;
    const IndicatorParams* params[kChartPeriods];
    bool blockReady[kChartPeriods];
    ChartPeriodBlock blocks[kChartPeriods];   // the period's series set of the mode, with its periods
    int8_t seriesComplete[kChartPeriods];     // -1 not yet known
    int bars[kChartPeriods];
    int8_t fillable[kOperandCategories];      // -1 not yet known
    uint64_t known[kOperandCategories][kItemWords];
    double items[kOperandCategories][kOperandItems];
    WalkColumns* columns;                     // a walk's; null for the bars of one question
    // Each item's lookback under its period's parameters, which stay while
    // the bars change: a walk asks for it at every bar.
    int32_t lookbacks[kChartPeriods][kOperandItems];   // kLookbackUnknown until asked for
};
constexpr int32_t kLookbackUnknown = INT32_MIN;

void SetSourceBars(BarSource* source, int dayBar, int weekBar, int monthBar)
{
    source->bars[kPeriodDaily] = dayBar;
    source->bars[kPeriodWeekly] = weekBar;
    source->bars[kPeriodMonthly] = monthBar;
    std::fill(std::begin(source->fillable), std::end(source->fillable), int8_t{-1});
    memset(source->known, 0, sizeof source->known);
}

void InitBarSource(BarSource* source, int mode, const ChartContext* ctx, const SignalSettings* file, int stockIndex)
{
    source->mode = mode;
    source->ctx = ctx;
    source->columns = nullptr;
    source->stockIndex = stockIndex;
    const StockRecord* record = RecordAt(stockIndex);
    source->tradingUnit = record ? record->info.tradingUnit : 0;
    for (int p = 0; p < kChartPeriods; ++p) {
        const bool fileParams = mode == kOperandModeSignalFile && file;
        source->params[p] = fileParams ? &file->params[p] : (ctx ? &ctx->periods[p].params : nullptr);
    }
    std::fill(std::begin(source->blockReady), std::end(source->blockReady), false);
    std::fill(std::begin(source->seriesComplete), std::end(source->seriesComplete), int8_t{-1});
    std::fill(&source->lookbacks[0][0], &source->lookbacks[0][0] + kChartPeriods * kOperandItems, kLookbackUnknown);
}

BarSource MakeBarSource(int mode, const ChartContext* ctx, const SignalSettings* file, int stockIndex, int dayBar,
                        int weekBar, int monthBar)
{
    BarSource source;
    InitBarSource(&source, mode, ctx, file, stockIndex);
    SetSourceBars(&source, dayBar, weekBar, monthBar);
    return source;
}

int BarOfCategory(const BarSource& source, int category)
{
    return source.bars[category / 2] - (IsPreviousBarCategory(category) ? 1 : 0);
}

// The bars of a period's series that its items can be read at.
int BarsInSeries(const PriceSeries* series) { return std::clamp(series->count, 0, kMaxDailyBars); }

bool IsBarInSeries(const BarSource& source, int category)
{
    const PriceSeries* series = source.ctx->periods[category / 2].adjusted;
    const int bar = BarOfCategory(source, category);
    return series && bar >= 0 && bar < BarsInSeries(series);
}

int LookbackOf(BarSource& source, int period, int item)
{
    int32_t& lookback = source.lookbacks[period][item];
    if (lookback == kLookbackUnknown) lookback = ItemLookback(item, *source.params[period]);
    return lookback;
}

int UnavailableAt(BarSource& source, int code)
{
    if (code == kOperandStockCode || code == kOperandConstant) return 0;
    if (!IsItemOperand(code) || !source.ctx) return 1;
    const int category = OperandCategory(code);
    if (!IsBarInSeries(source, category)) return 1;
    return BarOfCategory(source, category) < LookbackOf(source, category / 2, OperandItem(code)) ? 1 : 0;
}

// The period's block as the mode reads it: the series set of the mode,
// with the periods it was computed with.
const ChartPeriodBlock& BlockOf(BarSource& source, int period)
{
    ChartPeriodBlock& block = source.blocks[period];
    if (!source.blockReady[period]) {
        block = source.ctx->periods[period];
        if (source.mode == kOperandModeSignalFile) {
            std::copy(std::begin(block.intSeries2), std::end(block.intSeries2), block.intSeries);
            std::copy(std::begin(block.realSeries2), std::end(block.realSeries2), block.realSeries);
        }
        block.params = *source.params[period];
        source.blockReady[period] = true;
    }
    return block;
}

// An item at every bar of the period, when the source walks many bars and
// has room for it; null otherwise. The block must have its series set.
const double* WalkColumn(BarSource& source, int period, const ChartPeriodBlock& block, int item)
{
    WalkColumns* columns = source.columns;
    if (!columns) return nullptr;
    for (int k = 0; k < columns->count; ++k)
        if (columns->columns[k].period == period && columns->columns[k].item == item) return columns->columns[k].values;
    if (columns->count == kWalkColumns) return nullptr;
    auto& column = columns->columns[columns->count++];
    column.period = period;
    column.item = item;
    FillItemOfAllBars(block, source.tradingUnit, item, column.values);
    return column.values;
}

// Bar by bar, a walk keeps only the range positions: the other items cost
// no more at the bars it asks than at every bar.
const double* WalkRangeSeries(BarSource& source, int period, const ChartPeriodBlock& block, int item)
{
    return IsRangeItem(item) ? WalkColumn(source, period, block, item) : nullptr;
}

double ItemOf(BarSource& source, int category, int item)
{
    uint64_t& word = source.known[category][item / 64];
    const uint64_t bit = uint64_t{1} << (item % 64);
    double& value = source.items[category][item];
    if (!(word & bit)) {
        const int period = category / 2;
        const ChartPeriodBlock& block = BlockOf(source, period);
        const int bar = BarOfCategory(source, category);
        int8_t& complete = source.seriesComplete[period];
        if (complete < 0) complete = HasOperandSeries(block) ? 1 : 0;
        int8_t& fillable = source.fillable[category];
        if (fillable < 0) fillable = complete && IsBarInSeries(source, category) ? 1 : 0;
        const double* walked = fillable ? WalkRangeSeries(source, period, block, item) : nullptr;
        value = walked ? walked[bar]
                       : fillable ? OperandItemAt(block, bar, source.tradingUnit, item) : kOperandUnavailable;
        word |= bit;
    }
    return value;
}

double ValueAt(BarSource& source, int code, double constant)
{
    if (code == kOperandConstant) return constant;
    if (code == kOperandStockCode) {
        const StockRecord* record = RecordAt(source.stockIndex);
        return record ? record->info.code : 0.0;
    }
    if (!IsItemOperand(code) || !source.ctx) return 0.0;
    return ItemOf(source, OperandCategory(code), OperandItem(code));
}

// Every condition of a group or an entry at the bars of the source.
bool ConditionsHoldAt(BarSource& source, const ExtractCondition* conditions, int16_t count)
{
    for (int k = 0; k < ClampedConditionCount(count); ++k) {
        const ExtractCondition& condition = conditions[k];
        if (UnavailableAt(source, condition.left) || UnavailableAt(source, condition.right)) return false;
        const bool againstZero = condition.comparison == kCompareBuy || condition.comparison == kCompareSell;
        const double left = ValueAt(source, condition.left, condition.constant);
        const double right = againstZero ? 0.0 : ValueAt(source, condition.right, condition.constant);
        if (IsOperandValueUnavailable(left) || IsOperandValueUnavailable(right)) return false;
        if (!CompareOperandValues(left, condition.comparison, right)) return false;
    }
    return true;
}

bool HasContextSeries(const ChartContext* ctx)
{
    return ctx && ctx->periods[kPeriodDaily].adjusted && ctx->periods[kPeriodWeekly].adjusted &&
           ctx->periods[kPeriodMonthly].adjusted;
}

// What a signal comes to at any bar before its conditions are tested: it
// can hold (then where its conditions do; none: everywhere) or it cannot.
struct SignalConditions {
    bool possible;
    const ExtractCondition* conditions;
    int16_t count;
};
constexpr SignalConditions kSignalNeverHolds = {false, nullptr, 0};

SignalConditions ConditionsToTest(const ExtractCondition* conditions, int16_t count, const BarSource& source)
{
    if (ClampedConditionCount(count) == 0) return {true, nullptr, 0};
    if (!HasContextSeries(source.ctx)) return kSignalNeverHolds;
    return {true, conditions, count};
}

// An automatic signal group without mark operands, tested at a source's
// bars (mode 0).
SignalConditions GroupSignalConditions(const StockGroup& group, const StockRecord& record, const BarSource& source)
{
    if (!PassesMarketMask(group.marketMask, record)) return kSignalNeverHolds;
    if (!group.automatic || GroupUsesMarkOperands(group)) return kSignalNeverHolds;
    for (int flag = 0; flag < 3; ++flag)
        if (group.markOperandFlags[flag]) return kSignalNeverHolds;
    return ConditionsToTest(group.conditions, group.conditionCount, source);
}

// A signal entry tested at a source's bars (mode 1).
SignalConditions EntryConditions(const SignalEntry& entry, const StockRecord& record, const BarSource& source)
{
    if (!PassesMarketMask(entry.marketMask, record)) return kSignalNeverHolds;
    return ConditionsToTest(entry.conditions, entry.conditionCount, source);
}

bool SignalHoldsAt(const SignalConditions& signal, BarSource& source)
{
    return signal.possible && ConditionsHoldAt(source, signal.conditions, signal.count);
}

bool GroupSignalHoldsAt(const StockGroup& group, const StockRecord& record, BarSource& source)
{
    return SignalHoldsAt(GroupSignalConditions(group, record, source), source);
}

bool EntryHoldsAt(const SignalEntry& entry, const StockRecord& record, BarSource& source)
{
    return SignalHoldsAt(EntryConditions(entry, record, source), source);
}

}  // namespace

int IsOperandUnavailableAtBar(int mode, const ChartContext* ctx, int stockIndex, int dayBar, int weekBar, int monthBar,
                              int code)
{
    if (code == kOperandStockCode || code == kOperandConstant) return 0;
    if (!HasContextSeries(ctx)) return 1;
    BarSource source =
        MakeBarSource(mode, ctx, GetLoadedSignalSettings(), stockIndex, dayBar, weekBar, monthBar);
    return UnavailableAt(source, code);
}

double GetOperandValueAtBar(int mode, const ChartContext* ctx, int stockIndex, int dayBar, int weekBar, int monthBar,
                            int code, double constant)
{
    if (code != kOperandConstant && code != kOperandStockCode && !HasContextSeries(ctx)) return 0.0;
    BarSource source = MakeBarSource(mode, ctx, GetLoadedSignalSettings(), stockIndex, dayBar, weekBar, monthBar);
    return ValueAt(source, code, constant);
}

bool StockMeetsSignalEntryOf(const SignalSettings* file, int e, PackedStockCode code, const ChartContext* ctx,
                             int dayBar, int weekBar, int monthBar)
{
    const int index = FindStockIndex(code);
    const StockRecord* record = RecordAt(index);
    if (e < 0 || e >= SignalEntryCount(file) || !record) return false;
    BarSource source = MakeBarSource(kOperandModeSignalFile, ctx, file, index, dayBar, weekBar, monthBar);
    return EntryHoldsAt(file->entries[e], *record, source);
}

bool StockMeetsSignalEntry(int e, PackedStockCode code, const ChartContext* ctx, int dayBar, int weekBar,
                           int monthBar)
{
    return StockMeetsSignalEntryOf(GetLoadedSignalSettings(), e, code, ctx, dayBar, weekBar, monthBar);
}

bool StockMeetsGroupSignal(int g, PackedStockCode code, const ChartContext* ctx, int dayBar, int weekBar,
                           int monthBar)
{
    const int index = FindStockIndex(code);
    const StockRecord* record = RecordAt(index);
    if (!g_groupTable || !IsGroupIndex(g) || !record) return false;
    BarSource source = MakeBarSource(kOperandModeContext, ctx, nullptr, index, dayBar, weekBar, monthBar);
    return GroupSignalHoldsAt(g_groupTable->groups[g], *record, source);
}

struct SignalBarTests {
    const SignalSettings* file;
    const StockRecord* record;
    BarSource source;
};

SignalBarTests* BeginSignalBarTests(int slot, const SignalSettings* file, PackedStockCode code,
                                    const ChartContext* ctx)
{
    thread_local SignalBarTests t_tests[kSignalBarTestSlots];
    thread_local std::unique_ptr<WalkColumns> t_columns[kSignalBarTestSlots];
    if (slot < 0 || slot >= kSignalBarTestSlots) return nullptr;
    SignalBarTests& tests = t_tests[slot];
    const int index = FindStockIndex(code);
    tests.file = file;
    tests.record = RecordAt(index);
    InitBarSource(&tests.source, file ? kOperandModeSignalFile : kOperandModeContext, ctx, file, index);
    // Left uninitialised: a walk touches only the columns it fills.
    if (!t_columns[slot]) t_columns[slot].reset(new WalkColumns);
    t_columns[slot]->count = 0;
    tests.source.columns = t_columns[slot].get();
    return &tests;
}

namespace {

// Signal n of the tests' source (an entry of its file, or an automatic
// group of the live table without a file) as tested at any bar.
SignalConditions SignalConditionsOf(const SignalBarTests& tests, int n)
{
    const SignalSettings* file = tests.file;
    if (!tests.record) return kSignalNeverHolds;
    if (file && n >= 0 && n < SignalEntryCount(file)) return EntryConditions(file->entries[n], *tests.record, tests.source);
    if (!file && g_groupTable && IsGroupIndex(n))
        return GroupSignalConditions(g_groupTable->groups[n], *tests.record, tests.source);
    return kSignalNeverHolds;
}

// An operand as a test of every daily bar reads it: the constant or the
// stock's code at every bar, or an item at its period's bar of each daily
// bar (one before it for a previous-bar category), available from the
// item's lookback to the end of that period's series.
struct OperandColumn {
    bool isItem;
    bool available;           // of the constant and the code
    double fixed;             // the constant or the code
    const int* periodBars;    // the period's bar of each daily bar; null: the daily bar itself
    int back;
    int first, end;
    const double* values;     // the item at every bar of its period; null: worked out bar by bar
    const ChartPeriodBlock* block;   // null: no series set, never a value
    int tradingUnit, item;
};

OperandColumn ColumnOf(BarSource& source, int code, double constant, const int* const periodBars[kChartPeriods])
{
    OperandColumn column = {};
    if (code == kOperandConstant || code == kOperandStockCode) {
        column.available = true;
        column.fixed = ValueAt(source, code, constant);
        return column;
    }
    if (!IsItemOperand(code) || !source.ctx) return column;
    const int category = OperandCategory(code), period = category / 2, item = OperandItem(code);
    const PriceSeries* series = source.ctx->periods[period].adjusted;
    if (!series) return column;
    column.isItem = true;
    column.periodBars = periodBars[period];
    column.back = IsPreviousBarCategory(category) ? 1 : 0;
    column.first = std::max(0, LookbackOf(source, period, item));
    column.end = BarsInSeries(series);
    const ChartPeriodBlock& block = BlockOf(source, period);
    if (!HasOperandSeries(block)) return column;
    column.block = &block;
    column.tradingUnit = source.tradingUnit;
    column.item = item;
    column.values = WalkColumn(source, period, block, item);
    return column;
}

// The operand's value at a daily bar; false where it has none.
bool ColumnValueAt(const OperandColumn& column, int dayBar, double* value)
{
    if (!column.isItem) {
        *value = column.fixed;
        return column.available;
    }
    const int bar = (column.periodBars ? column.periodBars[dayBar] : dayBar) - column.back;
    if (bar < column.first || bar >= column.end) return false;
    *value = column.values  ? column.values[bar]
             : column.block ? OperandItemAt(*column.block, bar, column.tradingUnit, column.item)
                            : kOperandUnavailable;
    return true;
}

// An operand at every daily bar as a comparison reads it: a number at each
// bar (kOperandUnavailable where there is none) or one for all, and the
// daily bars outside of which it has none.
struct DailyOperand {
    const double* values;   // null: fixed at every bar
    double fixed;
    int first, end;
};

// A comparison against zero reads only where its right operand has a value.
DailyOperand DailyOperandOf(const OperandColumn& column, int dayBars, bool positionsOnly, double* scratch)
{
    if (!column.isItem)
        return {nullptr, positionsOnly ? 0.0 : column.fixed, 0, column.available ? dayBars : 0};
    const int first = std::min(column.first, dayBars), end = std::min(column.end, dayBars);
    if (!column.periodBars && column.back == 0 && column.values)
        return positionsOnly ? DailyOperand{nullptr, 0.0, first, end} : DailyOperand{column.values, 0.0, first, end};
    for (int bar = 0; bar < dayBars; ++bar) {
        double value = 0.0;
        scratch[bar] = ColumnValueAt(column, bar, &value) ? (positionsOnly ? 0.0 : value) : kOperandUnavailable;
    }
    return {scratch, 0.0, 0, dayBars};
}

// The same number at every bar.
struct Fixed {
    double value;
    double operator[](int) const { return value; }
};

// Keeps the bits of holds in [first, end) where both numbers have a value
// and compare as asked, and clears the others.
template <typename Left, typename Right, typename Compare>
void KeepWhere(Left left, Right right, int first, int end, int words, uint64_t* holds, Compare compare)
{
    for (int w = 0; w < words; ++w) {
        const int from = std::max(first, w * 64), to = std::min(end, w * 64 + 64);
        if (!holds[w] || from >= to) {
            holds[w] = 0;
            continue;
        }
        uint64_t kept = 0;
        for (int bar = from; bar < to; ++bar) {
            const double l = left[bar], r = right[bar];
            const bool met = !IsOperandValueUnavailable(l) & !IsOperandValueUnavailable(r) & compare(l, r);
            kept |= uint64_t{met} << (bar - w * 64);
        }
        holds[w] &= kept;
    }
}

template <typename Left, typename Right>
void KeepWhereCompared(Left left, Right right, int comparison, int first, int end, int words, uint64_t* holds)
{
    switch (comparison) {
    case kCompareGreater: return KeepWhere(left, right, first, end, words, holds, [](double l, double r) { return l > r; });
    case kCompareLess: return KeepWhere(left, right, first, end, words, holds, [](double l, double r) { return l < r; });
    case kCompareGreaterEqual:
        return KeepWhere(left, right, first, end, words, holds, [](double l, double r) { return l >= r; });
    case kCompareLessEqual:
        return KeepWhere(left, right, first, end, words, holds, [](double l, double r) { return l <= r; });
    default:
        return KeepWhere(left, right, first, end, words, holds,
                         [comparison](double l, double r) { return CompareOperandValues(l, comparison, r); });
    }
}

// ConditionsHoldAt's test of one condition at every daily bar at once.
void KeepWhereConditionHolds(const ExtractCondition& condition, const DailyOperand& left, const DailyOperand& right,
                             int words, uint64_t* holds)
{
    const int first = std::max(left.first, right.first), end = std::min(left.end, right.end);
    const int comparison = condition.comparison;
    if (left.values && right.values)
        KeepWhereCompared(left.values, right.values, comparison, first, end, words, holds);
    else if (left.values)
        KeepWhereCompared(left.values, Fixed{right.fixed}, comparison, first, end, words, holds);
    else if (right.values)
        KeepWhereCompared(Fixed{left.fixed}, right.values, comparison, first, end, words, holds);
    else
        KeepWhereCompared(Fixed{left.fixed}, Fixed{right.fixed}, comparison, first, end, words, holds);
}

// Clears the bits of holds (a bit per daily bar) where a condition fails.
void TestConditionsAtEveryBar(BarSource& source, const SignalConditions& signal,
                              const int* const periodBars[kChartPeriods], int dayBars, uint64_t* holds)
{
    thread_local double t_left[kSeriesCapacity], t_right[kSeriesCapacity];
    const int words = (dayBars + 63) / 64;
    for (int k = 0; k < ClampedConditionCount(signal.count); ++k) {
        const ExtractCondition& condition = signal.conditions[k];
        const bool againstZero = condition.comparison == kCompareBuy || condition.comparison == kCompareSell;
        const OperandColumn left = ColumnOf(source, condition.left, condition.constant, periodBars);
        const OperandColumn right = ColumnOf(source, condition.right, condition.constant, periodBars);
        KeepWhereConditionHolds(condition, DailyOperandOf(left, dayBars, false, t_left),
                                DailyOperandOf(right, dayBars, againstZero, t_right), words, holds);
    }
}

}  // namespace

void TestSignalsAtBar(SignalBarTests* tests, const int* numbers, int count, int dayBar, int weekBar, int monthBar,
                      bool* holds)
{
    SetSourceBars(&tests->source, dayBar, weekBar, monthBar);
    for (int k = 0; k < count; ++k) holds[k] = SignalHoldsAt(SignalConditionsOf(*tests, numbers[k]), tests->source);
}

void TestSignalsAtEveryBar(SignalBarTests* tests, const int* numbers, int count, int dayBars, const int* weekBars,
                           const int* monthBars, uint64_t* const* holds)
{
    dayBars = std::clamp(dayBars, 0, kSeriesCapacity);
    const int words = (dayBars + 63) / 64;
    const int* const periodBars[kChartPeriods] = {nullptr, weekBars, monthBars};
    for (int k = 0; k < count; ++k) {
        const SignalConditions signal = SignalConditionsOf(*tests, numbers[k]);
        const bool possible = signal.possible && dayBars > 0;
        std::fill(holds[k], holds[k] + words, possible ? ~uint64_t{0} : uint64_t{0});
        if (!possible) continue;
        if (dayBars % 64) holds[k][words - 1] = (uint64_t{1} << dayBars % 64) - 1;
        TestConditionsAtEveryBar(tests->source, signal, periodBars, dayBars, holds[k]);
    }
}

void StockMeetsSignalsAtBar(const SignalSettings* file, const int* numbers, int count, PackedStockCode code,
                            const ChartContext* ctx, int dayBar, int weekBar, int monthBar, bool* holds)
{
    SignalBarTests tests;
    tests.file = file;
    const int index = FindStockIndex(code);
    tests.record = RecordAt(index);
    InitBarSource(&tests.source, file ? kOperandModeSignalFile : kOperandModeContext, ctx, file, index);
    TestSignalsAtBar(&tests, numbers, count, dayBar, weekBar, monthBar, holds);
}

uint32_t SignalKindsMetAtBar(uint32_t wantedKinds, PackedStockCode code, const ChartContext* ctx, int dayBar,
                             int weekBar, int monthBar)
{
    const int index = FindStockIndex(code);
    const StockRecord* record = RecordAt(index);
    if (!record) return 0;
    uint32_t found = 0;
    const auto wanted = [&](uint32_t kind) { return kind < 32 && (wantedKinds & ~found & 1u << kind); };
    // One source for all groups and one for all entries: each category's
    // values are worked out once for the bar.
    if (g_groupTable) {
        BarSource source = MakeBarSource(kOperandModeContext, ctx, nullptr, index, dayBar, weekBar, monthBar);
        for (const StockGroup& group : g_groupTable->groups)
            if (wanted(group.signalKind) && GroupSignalHoldsAt(group, *record, source)) found |= 1u << group.signalKind;
    }
    const SignalSettings* file = GetLoadedSignalSettings();
    BarSource source = MakeBarSource(kOperandModeSignalFile, ctx, file, index, dayBar, weekBar, monthBar);
    for (int e = 0; e < SignalEntryCount(file); ++e) {
        const SignalEntry& entry = file->entries[e];
        if (wanted(entry.signalKind) && EntryHoldsAt(entry, *record, source)) found |= 1u << entry.signalKind;
    }
    return found;
}

bool ConditionsHoldAtBars(const ExtractCondition* conditions, int count, PackedStockCode code,
                          const ChartContext* ctx, int dayBar, int weekBar, int monthBar)
{
    if (count <= 0) return true;
    if (!HasContextSeries(ctx)) return false;
    BarSource source = MakeBarSource(kOperandModeContext, ctx, nullptr, FindStockIndex(code), dayBar, weekBar, monthBar);
    return ConditionsHoldAt(source, conditions, static_cast<int16_t>(std::min(count, kMaxConditions)));
}

/*
 * Decides whether stocks meet the condition rows of a group, using the latest values stored in
 * their records. A group test checks the market mask first, then each row in turn; a row goes to
 * the monitor, group, signal, scenario, parabolic or plain numeric test by its left code. Group
 * and signal rows read either the live tables or, when a MembershipView is passed, the memberships
 * and answers the caller supplies. For that second path FindSignalAnswers must have filled the
 * answers from the current group table and signal file beforehand.
 */
#include "analysis/ExtractConditions.h"

#include "analysis/Groups.h"
#include "analysis/MonitorConditions.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "analysis/TrendLineTable.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

// Pins where the entry array ends, so a change to the size or number of signal entries stops the
// build instead of shifting the layout.
static_assert(kSignalEntriesOffset + kMaxSignalEntries * sizeof(SignalEntry) == 6192);
// The signal codes run from -300 down to -309, ten in all, and -300 - code is used directly as a
// row index into SignalAnswers.
static_assert(kSignalOperandCodes == kOperandAnySignal - kOperandLastSignalKind + 1);
// Masks from SignalAnswers are combined word by word with a record's group bits, so both need the
// same width and a bit for each group.
static_assert(sizeof(StockRecord::groupBits) == sizeof(uint32_t) * kGroupBitWords && kGroupCount <= 32 * kGroupBitWords);

namespace {

const StockRecord* RecordAt(int index)
{
    // The count is clamped before the index is compared with it, so a count beyond kMaxStocks
    // cannot let an index run past the records.
    if (!g_stockTable || index < 0 || index >= std::clamp(g_stockTable->count, 0, kMaxStocks)) return nullptr;
    return &g_stockTable->records[index];
}

int32_t BarCountOf(const StockRecord& record, int period)
{
    if (period == kPeriodWeekly) return record.weeklyBarCount;
    if (period == kPeriodMonthly) return record.monthlyBarCount;
    // Any period other than weekly or monthly is read as daily.
    return record.dailyBarCount;
}

// Categories come in pairs per period: category / 2 is the period and an odd category means one
// bar back. Category 3, for example, is the previous bar of period 1.
bool IsPreviousBarCategory(int category) { return category % 2 == 1; }

int MaxOf(std::initializer_list<int> values) { return std::max(values); }

bool PassesMarketMask(uint16_t mask, const StockRecord& record)
{
    // A group whose mask is 0 accepts no market, so no stock passes it.
    return (mask & GetMarketFlag(record.info.market)) != 0;
}

// Bounds the loops over a group's condition array; a negative count is treated as no conditions.
int ClampedConditionCount(int16_t count) { return std::clamp<int>(count, 0, kMaxConditions); }

// ------------------------------------------------------------ latest values

// The latest value of an available numeric code: the stock code or its
// OperandValues entry; false when there is none to compare.
bool LatestValue(int stockIndex, const StockRecord& record, int code, double* value)
{
    // Answered before the item test because this special code has no entry in operandValues.
    if (code == kOperandStockCode) {
        *value = record.info.code;
        return true;
    }
    // The item test must come first: the category and item taken from the code index the array
    // below.
    if (!IsItemOperand(code) || IsOperandUnavailable(stockIndex, code)) return false;
    *value = record.operandValues[OperandCategory(code)][OperandItem(code)];
    // Enough bars do not guarantee a number, so the stored value is also checked for the
    // unavailable mark.
    return !IsOperandValueUnavailable(*value);
}

bool IsKnownComparison(int comparison) { return comparison >= 0 && comparison < kComparisonCount; }

bool ParabolicConditionHolds(int stockIndex, const StockRecord& record, const ExtractCondition& condition)
{
    const double value = record.operandValues[OperandCategory(condition.left)][OperandItem(condition.left)];
    if (!IsKnownComparison(condition.comparison) || IsOperandValueUnavailable(value)) return false;
    // A position of 0 meets the buy comparison; every other known comparison is met by a nonzero
    // position.
    if (condition.comparison == kCompareBuy) return !IsOperandUnavailable(stockIndex, condition.left) && value == 0.0;
    return value != 0.0;
}

bool NumericConditionHolds(int stockIndex, const StockRecord& record, const ExtractCondition& condition)
{
    // The constant stands as the right side unless the row names another operand, whose latest
    // value then replaces it.
    double left = 0.0, right = condition.constant;
    if (!LatestValue(stockIndex, record, condition.left, &left)) return false;
    if (condition.right != kOperandConstant && !LatestValue(stockIndex, record, condition.right, &right)) return false;
    // Must precede the shortcut below, or a code past the known range, such as 12, would count as
    // met.
    if (!IsKnownComparison(condition.comparison)) return false;
    // Comparisons that belong to other operand kinds hold without a test.
    if (condition.comparison > kCompareEqual) return true;
    return CompareOperandValues(left, condition.comparison, right);
}

bool ScenarioMarkIsCurrent(const StockRecord& record)
{
    // While a recalculation is pending or the scenario is stale, a mark left on the record does
    // not count as a match.
    return g_settings.recalculationNeeded == 0 && g_settings.scenarioStale == 0 &&
           (record.stateFlags & kScenarioMarkFlag) != 0;
}

bool GroupConditionHolds(const ExtractCondition& condition, PackedStockCode code)
{
    if (!IsKnownComparison(condition.comparison)) return false;
    // Membership is looked up in the live group table, even when the group being tested belongs to
    // another table.
    const bool member = IndexOfStockInGroup(g_groupTable, GroupOfOperand(condition.left), code) >= 0;
    // Each known comparison other than kCompareMember asks for the stock to be absent from the
    // group.
    return condition.comparison == kCompareMember ? member : !member;
}

// Bit 37, for example, is bit 5 of word 1.
bool HasBit(const uint32_t* words, int bit) { return (words[bit / 32] >> (bit % 32) & 1u) != 0; }

void SetBit(uint32_t* words, int bit) { words[bit / 32] |= 1u << (bit % 32); }

// Whether a signal kind answers a signal operand.
bool KindAnswers(uint32_t kind, int code)
{
    if (code == kOperandAnySignal) return kind >= 1 && kind <= 4;
    // Code -303 asks for kind 3. Widening the unsigned kind keeps a negative difference from being
    // converted to a large unsigned number and matching by accident.
    return static_cast<int64_t>(kind) == kOperandAnySignal - code;
}

// Where the group and signal operands read a stock's memberships during an
// update that walks the groups stock by stock.
struct MembershipView {
    // The view holds references only, so the caller's memberships and answers must outlive it.
    const StockMemberships& memberships;
    const SignalAnswers& answers;
    MonitorAnswers lines;
};

bool ViewedGroupConditionHolds(const ExtractCondition& condition, const MembershipView& view)
{
    if (!IsKnownComparison(condition.comparison)) return false;
    // Group operands read the listed bits, while signal operands read the separate bits array; the
    // two may differ during an update.
    const bool member = HasBit(view.memberships.listed, GroupOfOperand(condition.left));
    return condition.comparison == kCompareMember ? member : !member;
}

bool ViewedSignalHeld(const StockRecord& record, int code, const MembershipView& view)
{
    // The code must already be known to be a signal operand, since s indexes the answer rows: -302
    // gives row 2.
    const int s = kOperandAnySignal - code;
    for (int w = 0; w < kGroupBitWords; ++w)
        if (view.memberships.bits[w] & view.answers.groups[s][w]) return true;
    // The view carries no entry bits, so these still come from the record itself.
    return (record.signalEntryBits & view.answers.entries[s]) != 0;
}

bool ConditionHolds(int stockIndex, const StockRecord& record, const ExtractCondition& condition,
                    const MembershipView* view = nullptr)
{
    const int left = condition.left;
    if (IsMonitorOperand(left))
        return view ? MonitorAnswered(view->lines, condition) : MonitorConditionHolds(condition, record.info.code);
    if (IsGroupOperand(left))
        return view ? ViewedGroupConditionHolds(condition, *view) : GroupConditionHolds(condition, record.info.code);
    if (IsSignalOperand(left))
        return view ? ViewedSignalHeld(record, left, *view) : StockHasGroupSignal(stockIndex, left) != 0;
    if (left == kOperandScenarioMatch) return ScenarioMarkIsCurrent(record);
    // The parabolic position is an item too, so it has to be picked out before the general numeric
    // test.
    if (IsItemOperand(left) && OperandItem(left) == kItemParabolicPosition)
        return ParabolicConditionHolds(stockIndex, record, condition);
    // A left code of no known kind also lands here and fails, because LatestValue finds no value
    // for it.
    return NumericConditionHolds(stockIndex, record, condition);
}

}  // namespace

// ------------------------------------------------------------ values

bool CompareOperandValues(double left, int comparison, double right)
{
    switch (comparison) {
    case kCompareGreater: return left > right;
    case kCompareLess: return left < right;
    case kCompareGreaterEqual: return left >= right;
    case kCompareLessEqual: return left <= right;
    case kCompareEqual: return left == right;
    // Buy and sell look at left alone. NumericConditionHolds answers all codes above kCompareEqual
    // itself, so its rows do not reach these two cases.
    case kCompareBuy: return left == 0.0;
    case kCompareSell: return left != 0.0;
    default: return IsKnownComparison(comparison);
    }
}

int ItemLookback(int item, const IndicatorParams& params)
{
    auto p = [&](int entry) { return static_cast<int>(params.entries[entry]); };
    // A second deviation average counts only when it is set.
    auto deviation = [&](int k) {
        const int second = p(kParamDeviationSecond + k);
        // An unset second average gives -1 and so never wins: averages 25 and 0 give 24, while 25
        // and 75 give 74.
        return std::max(p(kParamDeviationAverage + k) - 1, second != 0 ? second - 1 : -1);
    };
    // These tests depend on the order of the item constants: each range ends where the next
    // begins, and the offset within it selects the matching parameter. A period of 25 gives 24,
    // the first bar index with 25 bars behind it, itself included.
    if (item >= kItemPriceAverage && item < kItemVolumeAverage) return p(kParamPriceAverage + item - kItemPriceAverage) - 1;
    if (item >= kItemVolumeAverage && item < kItemRsi) return p(kParamVolumeAverage + item - kItemVolumeAverage) - 1;
    if (item >= kItemRsi && item < kItemRci) return p(kParamRsi + item - kItemRsi) - 1;
    if (item >= kItemRci && item < kItemDeviation) return p(kParamRci + item - kItemRci) - 1;
    if (item >= kItemDeviation && item < kItemStochastics) return deviation(item - kItemDeviation);
    // Where several periods feed an item, the longest one decides.
    if (item >= kItemStochastics && item < kItemMacd)
        return MaxOf({p(kParamStochasticsK), p(kParamStochasticsD), p(kParamStochasticsSD)}) - 1;
    if (item >= kItemMacd && item < kItemDmi)
        return MaxOf({p(kParamMacdShort), p(kParamMacdLong), p(kParamMacdSignal)}) - 1;
    if (item >= kItemDmi && item < kItemSroc) return MaxOf({p(kParamDmiPlus), p(kParamDmiMinus), p(kParamAdx)}) - 1;
    if (item == kItemSroc) return std::max(p(kParamSrocAverage), p(kParamSrocSpan)) - 1;
    if (item >= kItemPsychological && item < kItemObv)
        return p(kParamPsychological + item - kItemPsychological) - 1;
    if (item >= kItemObv && item < kItemIchimokuBase) return p(kParamObvAverage) - 1;
    // The cloud items use fixed shifts, so the period settings do not affect them.
    if (item >= kItemIchimokuBase && item < kItemCloudTop52BarsAgo) return kCloudShift;
    if (item >= kItemCloudTop52BarsAgo && item < kItemBollinger) return kLongCloudShift;
    // The period is used whole here, without subtracting 1: a period of 20 needs bar index 20.
    if (item >= kItemBollinger && item <= kItemVolatility) return p(kParamBollinger);
    if (item == kItemParabolicSar || item == kItemParabolicPosition) return 4;
    if (item == kItemVolumeRatio) return p(kParamVolumeRatio) - 1;
    if (item == kItemAdvanceDecline) return p(kParamAdvanceDecline) - 1;
    switch (item) {
    case kItemCloseChange: return 1;
    case kItemTradingValueAverage5: return 4;
    case kItemTradingValueAverage10: return 9;
    case kItemDailySwingAverage: return 19;
    default: return 0;   // the bar's own prices, ranges and average changes
    }
}

int IsItemShortOfBars(int item, int bar, const IndicatorParams& params)
{
    return bar < ItemLookback(item, params) ? 1 : 0;
}

int IsOperandUnavailable(int stockIndex, int code)
{
    // Decided before the record lookup, so these two codes are available even for an index with no
    // stock.
    if (code == kOperandStockCode || code == kOperandConstant) return 0;
    const StockRecord* record = RecordAt(stockIndex);
    if (!IsItemOperand(code) || !record) return 1;
    const int category = OperandCategory(code);
    const int period = category / 2;
    // Index of the bar the category refers to: 100 bars give 99 for the latest bar and 98 for the
    // previous one.
    const int bar = BarCountOf(*record, period) - 1 - (IsPreviousBarCategory(category) ? 1 : 0);
    // Catches a stock without bars, or with a single bar when the previous one is asked for; a
    // lookback of 0 would still reject it, but an item with a negative lookback might not.
    if (bar < 0) return 1;
    return IsItemShortOfBars(OperandItem(code), bar, g_settings.indicatorParams[period]);
}

// ------------------------------------------------------------ stocks

namespace {

bool GroupConditionsHold(const GroupTable* table, int g, int stockIndex, const MembershipView* view)
{
    const StockRecord* record = RecordAt(stockIndex);
    if (!table || !IsGroupIndex(g) || !record) return false;
    const StockGroup& group = table->groups[g];
    if (!PassesMarketMask(group.marketMask, *record)) return false;
    // Rows are joined by AND and testing stops at the first that fails. A group with no rows
    // accepts every stock its market mask lets through.
    for (int k = 0; k < ClampedConditionCount(group.conditionCount); ++k)
        if (!ConditionHolds(stockIndex, *record, group.conditions[k], view)) return false;
    return true;
}

}  // namespace

bool StockMeetsGroupConditions(const GroupTable* table, int g, int stockIndex)
{
    return GroupConditionsHold(table, g, stockIndex, nullptr);
}

bool StockMeetsGroupConditionsAs(const GroupTable* table, int g, int stockIndex, const StockMemberships& memberships,
                                 const SignalAnswers& answers, MonitorAnswers lines)
{
    const MembershipView view = {memberships, answers, lines};
    return GroupConditionsHold(table, g, stockIndex, &view);
}

bool GroupHoldsForNoStockAs(const GroupTable* table, int g, const SignalAnswers& answers)
{
    // A missing table or bad index counts as holding for no stock, in line with
    // GroupConditionsHold, which returns false for both.
    if (!table || !IsGroupIndex(g)) return true;
    const StockGroup& group = table->groups[g];
    for (int k = 0; k < ClampedConditionCount(group.conditionCount); ++k) {
        const int left = group.conditions[k].left;
        if (!IsSignalOperand(left)) continue;
        const int s = kOperandAnySignal - left;
        const uint32_t* groups = answers.groups[s];
        // With no group and no entry answering this signal, ViewedSignalHeld is false for any
        // bits, and one false row fails the whole group.
        if (answers.entries[s] == 0 && std::all_of(groups, groups + kGroupBitWords, [](uint32_t w) { return w == 0; }))
            return true;
    }
    return false;
}

int SignalEntryCount(const SignalSettings* file)
{
    return file ? std::clamp(file->entryCount, 0, kMaxSignalEntries) : 0;
}

bool ReadSignalEntry(const SignalSettings* file, int e, SignalEntry* out)
{
    // A null file has a count of 0, so it is turned away here before being read; out is left
    // untouched on failure.
    if (e < 0 || e >= SignalEntryCount(file)) return false;
    *out = file->entries[e];
    return true;
}

bool GroupUsesMarkOperands(const StockGroup& group)
{
    for (int k = 0; k < ClampedConditionCount(group.conditionCount); ++k) {
        const int left = group.conditions[k].left;
        // Rows on group membership alone do not count here.
        if (left == kOperandScenarioMatch || IsSignalOperand(left) || IsMonitorOperand(left)) return true;
    }
    return false;
}

int StockHasGroupSignal(int stockIndex, int code)
{
    const StockRecord* record = RecordAt(stockIndex);
    if (!record || !IsSignalOperand(code)) return 0;
    if (g_groupTable)
        for (int g = 0; g < kGroupCount; ++g) {
            const StockGroup& group = g_groupTable->groups[g];
            // A group counts only if it is automatic, the stock's bit for it is set and its kind
            // fits; a manual group never signals.
            if (group.automatic && HasMembershipBit(stockIndex, g) && KindAnswers(group.signalKind, code)) return 1;
        }
    const SignalSettings* file = GetLoadedSignalSettings();
    SignalEntry entry;
    // Bit e of the record stands for entry e, so the order of entries in the loaded file must
    // match the one the bits were set with.
    for (int e = 0; e < SignalEntryCount(file); ++e)
        if ((record->signalEntryBits >> e & 1u) && ReadSignalEntry(file, e, &entry) &&
            KindAnswers(entry.signalKind, code))
            return 1;
    return 0;
}

void FindSignalAnswers(SignalAnswers* out)
{
    // Rows start empty because bits are only ever added below; without a group table or signal
    // file, the matching part stays 0.
    memset(out, 0, sizeof *out);
    const SignalSettings* file = GetLoadedSignalSettings();
    SignalEntry entry;
    for (int s = 0; s < kSignalOperandCodes; ++s) {
        const int code = kOperandAnySignal - s;
        if (g_groupTable)
            for (int g = 0; g < kGroupCount; ++g) {
                const StockGroup& group = g_groupTable->groups[g];
                // One kind can fill two rows: kind 2 sets the group's bit in row 0 (any signal)
                // and row 2, while kind 7 sets it in row 7 only. The result is a snapshot, so it
                // must be rebuilt after a group's kind or automatic flag changes.
                if (group.automatic && KindAnswers(group.signalKind, code)) SetBit(out->groups[s], g);
            }
        for (int e = 0; e < SignalEntryCount(file); ++e)
            if (ReadSignalEntry(file, e, &entry) && KindAnswers(entry.signalKind, code)) out->entries[s] |= 1u << e;
    }
}

/*
 * Works out which indicators a run has to calculate and which stocks the membership conditions
 * name, and fills the value columns of the trades. A restriction is built in steps:
 * StartRestriction clears it, the marking functions add to it, and NeedsPeriodLoop gives its
 * answer from the period flags, so it belongs after the last group was marked. The column values
 * and the column names are both picked through kValueColumnItems, which keeps each heading matched
 * to its value.
 */
#include "simulator/BacktestPrep.h"

#include "analysis/ExtractConditionText.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "simulator/BacktestPrepTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The position in this table is the column number in every trade. Moving an item also means moving
// kAdxColumn (8, item 33) and kMacdColumn (11, item 29), and a new item needs its flag in
// kValueColumnFlags.
const int kValueColumnItems[kValueColumns] = {0, 3, 57, 6, 17, 18, 20, 21, 33, 23, 24, 29, 69, 70, 80, 81};

namespace {

// The daily flags the value columns read.
constexpr int kValueColumnFlags[] = {0, 1, 8, 9, 11, 12, 14, 15, 18, 19, 25, 29, 30};
constexpr int kAdxColumn = 8;
constexpr int kMacdColumn = 11;
constexpr int kAdxParam = 28;
constexpr int kMacdParams[] = {23, 24, 25};

bool IsDeviationRangeItem(int item) { return item >= kItemDeviationRange && item < kOperandItems; }

bool ListHolds(const StockGroup& list, PackedStockCode code)
{
    const int count = GroupMemberCount(list);
    return std::find(list.members, list.members + count, code) != list.members + count;
}

// Forms the union: members already in out keep their places, new ones follow in the order of from,
// and duplicates are dropped. Once out holds kMaxGroupMembers, further members are left out.
void AddMissingMembers(const StockGroup& from, StockGroup* out)
{
    for (int m = 0; m < GroupMemberCount(from) && out->memberCount < kMaxGroupMembers; ++m)
        if (!ListHolds(*out, from.members[m])) out->members[out->memberCount++] = from.members[m];
}

// Forms the intersection in place. The write position kept never passes the read position m, so no
// unread member is overwritten: A, B, C against a list of B, C becomes B, C with a count of 2.
void KeepCommonMembers(const StockGroup& with, StockGroup* out)
{
    int kept = 0;
    for (int m = 0; m < GroupMemberCount(*out); ++m)
        if (ListHolds(with, out->members[m])) out->members[kept++] = out->members[m];
    out->memberCount = kept;
}

// Appends as much of text as the column holds (31 bytes and the zero).
void AppendCut(char* column, const char* text)
{
    // The last byte is reserved for the zero: with 20 bytes used, 11 more fit.
    const size_t used = strnlen(column, kValueColumnNameBytes - 1);
    const size_t room = kValueColumnNameBytes - 1 - used;
    const size_t length = std::min(strlen(text), room);
    memcpy(column + used, text, length);
    column[used + length] = 0;
}

}  // namespace

void StartRestriction(IndicatorRestriction* restriction)
{
    memset(restriction, 0, sizeof *restriction);
    restriction->on = 1;
    restriction->periodFlags[kPeriodDaily] = 1;
}

void MarkIndicatorNeeded(IndicatorRestriction* restriction, int code)
{
    // Must come before the period is taken from the code, since that period indexes the flag
    // arrays.
    if (!IsItemOperand(code)) return;
    const int period = OperandPeriod(code);
    restriction->periodFlags[period] = 1;
    MarkSignalIndicatorNeeded(&restriction->mask, code);
    if (IsDeviationRangeItem(OperandItem(code))) restriction->mask.flags[period][kNeedDeviation] = 1;
}

void MarkGroupIndicatorsNeeded(IndicatorRestriction* restriction, const StockGroup& group,
                               PackedStockCode* stockFilter)
{
    // Set whatever the conditions are, because every trade records the value columns, even for a
    // group without conditions.
    for (int flag : kValueColumnFlags) restriction->mask.flags[kPeriodDaily][flag] = 1;
    const int count = std::clamp<int>(group.conditionCount, 0, kMaxConditions);
    for (int k = 0; k < count; ++k) {
        const ExtractCondition& condition = group.conditions[k];
        MarkIndicatorNeeded(restriction, condition.left);
        if (condition.left >= 0) MarkIndicatorNeeded(restriction, condition.right);
        // The filter is written only on a match and not cleared here, so a value set by an earlier
        // group stays.
        if (stockFilter && condition.left == kOperandStockCode && condition.comparison == kCompareEqual)
            *stockFilter = static_cast<PackedStockCode>(static_cast<int64_t>(condition.constant));
    }
}

bool NeedsPeriodLoop(const IndicatorRestriction& restriction)
{
    return restriction.periodFlags[kPeriodWeekly] || restriction.periodFlags[kPeriodMonthly];
}

int BuildConditionStockList(const GroupTable* table, const StockGroup& group, StockGroup* out, int kind)
{
    bool first = true;
    // The clamp keeps the loop inside the conditions array whatever count the group carries.
    const int count = std::clamp<int>(group.conditionCount, 0, kMaxConditions);
    for (int k = 0; k < count; ++k) {
        const ExtractCondition& condition = group.conditions[k];
        // Every group 0..123 can be named, also one that a restore wrote a list into.
        if (!IsGroupOperand(condition.left) || condition.comparison != kind) continue;
        const int named = condition.left - kOperandFirstGroup;
        const StockGroup& from = table->groups[named];
        // The first named group is copied whole, so out also takes its other fields; later groups
        // change only the members. For groups {A, B} and {B, C}, kCompareMember leaves B and
        // kCompareNotMember gives A, B, C.
        if (first) {
            *out = from;
            // AddMissingMembers appends at the raw memberCount, so that field has to agree with
            // GroupMemberCount before anything is merged.
            out->memberCount = GroupMemberCount(from);
            first = false;
        } else if (kind == kCompareNotMember) {
            AddMissingMembers(from, out);
        } else {
            KeepCommonMembers(from, out);
        }
    }
    // The result is 1 even when the common members ran out, which tells "no stock qualifies" apart
    // from "no such condition".
    return first ? 0 : 1;
}

void FillSignalBlock(const GroupTable* table, int g, SheetSignalBlock* out)
{
    // Cleared first because BuildConditionStockList leaves its list untouched without a matching
    // condition, and a bad group index returns right after.
    memset(out, 0, sizeof *out);
    if (!table || !IsGroupIndex(g)) return;
    out->group = table->groups[g];
    out->memberListCount = BuildConditionStockList(table, out->group, &out->memberList, kCompareMember);
    out->excludedListCount = BuildConditionStockList(table, out->group, &out->excludedList, kCompareNotMember);
}

void SnapshotTradeValues(const ChartPeriodBlock& daily, int bar, int tradingUnit, TradeRecord* trade)
{
    double items[kOperandItems];
    FillOperandItems(daily, bar, tradingUnit, items);
    for (int c = 0; c < kValueColumns; ++c) trade->conditionValues[c] = items[kValueColumnItems[c]];
    memset(trade->reservedValues, 0, sizeof trade->reservedValues);
}

void ValueColumnName(const IndicatorParams params[kChartPeriods], int column, char* out, size_t size)
{
    if (size == 0) return;
    // Emptied before the column is checked, so an unknown column gives an empty name.
    out[0] = 0;
    if (column < 0 || column >= kValueColumns) return;
    const uint16_t* daily = params[kPeriodDaily].entries;
    char name[kOperandNameBytes];
    GetOperandName(params, kValueColumnItems[column], name, sizeof name);
    char suffix[64] = "";
    // These two columns get their day counts appended from the daily parameters: entry 28 for one,
    // entries 23 to 25 for the other.
    if (column == kAdxColumn) snprintf(suffix, sizeof suffix, kTextOneDaySuffix, daily[kAdxParam]);
    if (column == kMacdColumn)
        snprintf(suffix, sizeof suffix, kTextThreeDaysSuffix, daily[kMacdParams[0]], daily[kMacdParams[1]],
                 daily[kMacdParams[2]]);
    snprintf(out, size, "%s%s", name, suffix);
}

void WriteConditionColumnNames(SimSheet* sheet, const IndicatorParams params[kChartPeriods])
{
    for (int c = 0; c < kValueColumns; ++c) {
        char name[kOperandNameBytes + 64];
        ValueColumnName(params, c, name, sizeof name);
        char* column = sheet->conditionColumnNames[c];
        // AppendCut writes behind the text already there, so an old name has to be removed first.
        column[0] = 0;
        AppendCut(column, name);
    }
}

// Extraction conditions: rows of left operand, comparison, right operand or
// constant, as automatic groups and plug-in signal entries hold them, and
// the tests of a stock against them on its latest values (OperandValues in
// its record) to rebuild groups. The same conditions at any bar of a chart
// context, for the signal counting and the back-tester, are
// ConditionsAtBar.h; the monitor-line operands are MonitorConditions.h.
//
// An operand is an OperandCode: item i of bar position (category) c as
// c x 91 + i, or one of the negative special codes below.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/ConditionCodes.h"
#include "analysis/IndicatorParams.h"
#include "analysis/MonitorConditions.h"
#include "stockdb/Codes.h"
#include "stockdb/Limits.h"

#include <cstddef>
#include <cstdint>

struct GroupTable;
struct StockGroup;
struct SignalSettings;

// ------------------------------------------------------------ values

// Comparisons 0..4, 10 and 11 on two numbers (= is false when either is
// NaN; 11 counts NaN as not 0); 5..9 count as met. A code outside 0..11
// does not count as met.
bool CompareOperandValues(double left, int comparison, double right);

// The smallest bar index at which the item has a value, for the periods
// given (p - 1 for an indicator of period p, more for those that need
// several periods).
int ItemLookback(int item, const IndicatorParams& params);
// 1 when bar lies below the item's lookback.
int IsItemShortOfBars(int item, int bar, const IndicatorParams& params);

// 1 when the code cannot be evaluated on the stock's latest values: the
// stock's bar count of the category's period (minus one more for the
// previous-bar categories) is negative or below the lookback of the
// program's current periods. -1 and -2 are always available, the other
// special codes never (they are decided separately).
int IsOperandUnavailable(int stockIndex, int code);

// ------------------------------------------------------------ stocks

// The stock holds a signal of the code's kind (-301..-309: kind 1..9;
// -300: any of kinds 1..4) through an automatic group whose bit it has or
// a signal entry whose bit it has. 0/1. The group extraction keeps those
// bits.
int StockHasGroupSignal(int stockIndex, int code);

// The stock at a stock-table index meets group g of the table on its latest
// values: its market is in the group's mask and every condition holds. A
// condition whose codes are unknown does not hold.
bool StockMeetsGroupConditions(const GroupTable* table, int g, int stockIndex);

// Which automatic groups of the live table (as bits of a record's group
// bits) and which entries of the loaded plug-in file (as bits of its signal
// entry bits) answer each signal operand -300 - s, for testing many stocks
// against groups that read signals.
constexpr int kGroupBitWords = 4;
constexpr int kSignalOperandCodes = 10;
struct SignalAnswers {
    uint32_t groups[kSignalOperandCodes][kGroupBitWords];
    uint32_t entries[kSignalOperandCodes];
};
void FindSignalAnswers(SignalAnswers* out);
// A stock's memberships as they stand at some point of an update that walks
// the groups stock by stock: the groups whose lists hold it, and its bits.
struct StockMemberships {
    uint32_t listed[kGroupBitWords];
    uint32_t bits[kGroupBitWords];
};
// StockMeetsGroupConditions with the group and signal operands answered from
// those memberships instead of the live lists and the record's bits, and
// the monitor operands from the stock's answers.
bool StockMeetsGroupConditionsAs(const GroupTable* table, int g, int stockIndex, const StockMemberships& memberships,
                                 const SignalAnswers& answers, MonitorAnswers lines);
// Whether group g, tested so, holds for no stock whatever its values and
// memberships: one of its conditions asks for a signal that no group and no
// entry answers.
bool GroupHoldsForNoStockAs(const GroupTable* table, int g, const SignalAnswers& answers);

// The signal entries of a file (null: none): how many are in use (0..12)
// and a copy of entry e; false when e is not in use.
int SignalEntryCount(const SignalSettings* file);
bool ReadSignalEntry(const SignalSettings* file, int e, SignalEntry* out);
// A condition's left code is a monitor, signal or scenario code.
bool GroupUsesMarkOperands(const StockGroup& group);

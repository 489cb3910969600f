// Extraction conditions: rows of left operand, comparison, right operand or
// constant, as automatic groups and plug-in signal entries hold them, and
// the two ways of testing a stock against them: on its latest values
// (OperandValues in its record) to rebuild groups, and at any bar of a
// chart context for the signal counting and the back-tester.
//
// An operand is an OperandCode: item i of bar position (category) c as
// c x 91 + i, or one of the negative special codes below.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/ConditionCodes.h"
#include "analysis/IndicatorParams.h"
#include "stockdb/Codes.h"
#include "stockdb/Limits.h"

#include <cstddef>
#include <cstdint>

struct GroupTable;
struct StockGroup;
struct SignalSettings;
struct TrendLineTable;

// The trend-line table that the monitor-line operands look at; null (the
// start) counts as a table without lines.
void SetMonitorLineTable(const TrendLineTable* table);
const TrendLineTable* GetMonitorLineTable();
// While many stocks are tested in a row on the calling thread, their
// monitor conditions look up the stock's own lines instead of walking the
// table: the lines are indexed by stock at the start, and must neither
// move nor change their stock until the end (their flags may change).
void BeginMonitorLinesByStock();
void EndMonitorLinesByStock();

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

// The evaluation modes at a bar: the context's first series set with its
// own periods, or the second set computed with the plug-in file's periods.
enum OperandMode : int { kOperandModeContext = 0, kOperandModeSignalFile = 1 };

// The same at given bars of a context: the bar of the category's period
// (minus 1 for the previous-bar categories) must lie within that period's
// adjusted series, and at or beyond the lookback of the context's periods
// (mode 0) or the loaded plug-in file's (mode 1).
int IsOperandUnavailableAtBar(int mode, const ChartContext* ctx, int stockIndex, int dayBar, int weekBar,
                              int monthBar, int code);
// -2: the constant; -1: the stock's code; an item code: its value at the
// bar, from the context's series of the category's period (first set in
// mode 0, second set in mode 1); anything else 0.
double GetOperandValueAtBar(int mode, const ChartContext* ctx, int stockIndex, int dayBar, int weekBar, int monthBar,
                            int code, double constant);

// ------------------------------------------------------------ stocks

// The stock holds a signal of the code's kind (-301..-309: kind 1..9;
// -300: any of kinds 1..4) through an automatic group whose bit it has or
// a signal entry whose bit it has. 0/1. The group extraction, which keeps
// those bits, answers it.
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
// What a stock's watch lines answer to every monitor condition (each alert
// kind or any, each comparison), found in one pass over its lines, so that
// a stock tested against many groups reads its lines once.
using MonitorAnswers = uint16_t;
// The answers of each stock of codes (in rising order) into out; while the
// lines are indexed by stock, in one walk along them.
void FindMonitorAnswers(const PackedStockCode* codes, int count, MonitorAnswers* out);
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

// The stock meets signal entry e of the file at the given bars of its
// context (mode 1).
bool StockMeetsSignalEntryOf(const SignalSettings* file, int e, PackedStockCode code, const ChartContext* ctx,
                             int dayBar, int weekBar, int monthBar);
// The same with the loaded plug-in file.
bool StockMeetsSignalEntry(int e, PackedStockCode code, const ChartContext* ctx, int dayBar, int weekBar,
                           int monthBar);
// The stock meets automatic group g of the live table at the given bars
// (mode 0); groups with monitor, signal or scenario operands never do.
bool StockMeetsGroupSignal(int g, PackedStockCode code, const ChartContext* ctx, int dayBar, int weekBar,
                           int monthBar);
// Several signals at once at the given bars: holds[k] tells whether the
// stock meets signal numbers[k], an entry of file (mode 1) or, for a null
// file, an automatic group of the live table (mode 0), as the two above;
// the bars' values are worked out once for all of them.
void StockMeetsSignalsAtBar(const SignalSettings* file, const int* numbers, int count, PackedStockCode code,
                            const ChartContext* ctx, int dayBar, int weekBar, int monthBar, bool* holds);
// The same at many bars of one stock's context, as a walk over its bars
// asks: the stock and the context's series sets are looked up once, at the
// start, and the context must not change until the last test. The state
// lives on the calling thread, one per slot (a walk testing two sources
// at once takes one slot for each); starting a slot again ends its
// previous walk. Null for a slot out of range.
constexpr int kSignalBarTestSlots = 2;
struct SignalBarTests;
SignalBarTests* BeginSignalBarTests(int slot, const SignalSettings* file, PackedStockCode code,
                                    const ChartContext* ctx);
void TestSignalsAtBar(SignalBarTests* tests, const int* numbers, int count, int dayBar, int weekBar, int monthBar,
                      bool* holds);
// The same at every daily bar of the context at once: bit b of holds[k]
// (room for dayBars bits) tells whether signal numbers[k] held at daily
// bar b, whose weekly and monthly bars are weekBars[b] and monthBars[b].
// Each condition reads its items as series over their period's bars, each
// worked out once for the walk.
void TestSignalsAtEveryBar(SignalBarTests* tests, const int* numbers, int count, int dayBars, const int* weekBars,
                           const int* monthBars, uint64_t* const* holds);
// The signal kinds among wantedKinds (bit k for kind k) of which the stock
// meets at least one automatic group of the live table (as above) or one
// entry of the loaded signal file at the given bars; the bars' values are
// worked out once for all of them.
uint32_t SignalKindsMetAtBar(uint32_t wantedKinds, PackedStockCode code, const ChartContext* ctx, int dayBar,
                             int weekBar, int monthBar);
// A condition's left code is a monitor, signal or scenario code.
bool GroupUsesMarkOperands(const StockGroup& group);
// Every one of count conditions holds at the given bars of a context (mode
// 0); a condition whose codes are not items, the stock code or the
// constant never holds. True for no condition.
bool ConditionsHoldAtBars(const ExtractCondition* conditions, int count, PackedStockCode code,
                          const ChartContext* ctx, int dayBar, int weekBar, int monthBar);

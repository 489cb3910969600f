// Extraction conditions at given bars of a stock's chart context, for the
// signal counting and the back-tester: the operands' values worked out
// from the context's series sets, at one bar or at every daily bar at once.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/ConditionCodes.h"
#include "stockdb/Codes.h"

#include <cstdint>

struct SignalSettings;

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
// Every one of count conditions holds at the given bars of a context (mode
// 0); a condition whose codes are not items, the stock code or the
// constant never holds. True for no condition.
bool ConditionsHoldAtBars(const ExtractCondition* conditions, int count, PackedStockCode code,
                          const ChartContext* ctx, int dayBar, int weekBar, int monthBar);

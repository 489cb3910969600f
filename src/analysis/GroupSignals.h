// The signals a stock meets at a bar of its chart: the automatic groups of
// a signal kind and the entries of the loaded plug-in signal file, as the
// charts and the back-tester ask, and the signal-entry bits of the stock
// records.
#pragma once

#include "analysis/ChartContext.h"
#include "stockdb/Codes.h"

#include <cstdint>

struct SignalSettings;

// The signal-entry bits of a stock at its last bars, from the loaded
// plug-in file (cleared when none is loaded or the stock has no bar).
void EvaluateSignalEntriesForStock(PackedStockCode code, const ChartContext* ctx);
// The same by stock-table index (the refresh workers own their index).
void EvaluateSignalEntriesAt(int stockIndex, const ChartContext* ctx);
void EvaluateSignalEntriesWith(const SignalSettings* file, int stockIndex, const ChartContext* ctx);

// The weekly and monthly bar of a daily bar: the first dated on or after
// it; else the last weekly bar, and one past the last monthly bar (the
// current month's operands are then unavailable).
void FindWeekAndMonthBars(const ChartContext* ctx, int dayBar, int* week, int* month);
// The same for every daily bar 0..kSeriesCapacity - 1 at once, in time
// linear in the bars rather than in their square: a walk over all bars
// asks for every one.
void FindWeekAndMonthBarsOfAll(const ChartContext* ctx, int weeks[kSeriesCapacity], int months[kSeriesCapacity]);
// The automatic groups of that signal kind whose conditions the stock meets
// at the daily bar, plus the plug-in signal entries of that kind it meets.
int CountGroupSignalsForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind);
// The signal kinds 1..4 (bit k for kind k) of which the stock meets at
// least one group or entry at the daily bar: the four counts above in one
// pass over the groups and entries.
constexpr uint32_t kStripSignalKinds = 4;
uint32_t StripSignalKindsAtBar(PackedStockCode code, const ChartContext* ctx, int dayBar);
// The n-th of those (from 0), groups by index first: 1 with *group or
// *entry set (the other -1); 0 with both -1 when there are fewer.
int FindNthSignalForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind, int n, int* group,
                          int* entry);
// Each of those in the same order in one walk: visit(group, entry, context)
// with the other -1, until it returns false.
using SignalVisitor = bool (*)(int group, int entry, void* context);
void VisitSignalsForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind, SignalVisitor visit,
                          void* context);

// Date tests of the back-tester's walk: the month byte differs; the dates
// lie 7 or more days apart or the weekday did not move on.
int IsNewMonth(PackedDate a, PackedDate b);
int IsNewWeek(PackedDate previous, PackedDate date);
// A plug-in signal file of a known size with the signal file's magic.
int IsValidSignalFile(const char* path);

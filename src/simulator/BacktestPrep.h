// What the back-test prepares before it walks the stocks: which indicators
// and periods the scenario's conditions need, the stock sets that a signal
// group's membership conditions name, and the sixteen value columns every
// trade carries (indicator values of the signal bar).
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/Groups.h"
#include "analysis/IndicatorRestriction.h"
#include "simulator/SimSheet.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// The operand items of the value columns, in column order (daily, slot 0).
extern const int kValueColumnItems[kValueColumns];

// A restriction as a run starts it: on, the daily period only, no flag.
void StartRestriction(IndicatorRestriction* restriction);
// Marks one operand code (0..545; anything else is ignored): its period is
// switched on, and the indicator its item reads is flagged. The deviation
// ranges (items 86..90) also flag the first deviation rate they read.
void MarkIndicatorNeeded(IndicatorRestriction* restriction, int code);
// The value columns' indicators and every item the group's conditions use.
// With stockFilter given, a condition "stock code = constant" sets it (the
// last such condition wins).
void MarkGroupIndicatorsNeeded(IndicatorRestriction* restriction, const StockGroup& group,
                               PackedStockCode* stockFilter);
// True when a weekly or monthly item was marked: the run then walks the
// reference dates.
bool NeedsPeriodLoop(const IndicatorRestriction& restriction);

// The stocks of the groups that the group's conditions of one kind name
// (kCompareMember: in every one of them; kCompareNotMember: in any of
// them), into out's member count and members. 1 when the group has such a
// condition, else 0 (out untouched).
int BuildConditionStockList(const GroupTable* table, const StockGroup& group, StockGroup* out, int kind);
// A signal group copied with both its stock sets.
void FillSignalBlock(const GroupTable* table, int g, SheetSignalBlock* out);

// The value columns of bar bar of a daily period block into the trade;
// the reserved values become zero.
void SnapshotTradeValues(const ChartPeriodBlock& daily, int bar, int tradingUnit, TradeRecord* trade);
// The name of one value column with the given periods, uncut (the
// robot-link priority choice lists them so).
void ValueColumnName(const IndicatorParams params[kChartPeriods], int column, char* out, size_t size);
// The sixteen column names with the given periods, each cut to 31 bytes.
void WriteConditionColumnNames(SimSheet* sheet, const IndicatorParams params[kChartPeriods]);

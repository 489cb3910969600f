// Conditions on the monitor (trend) lines of a stock: the table the
// monitor-line operands look at, and what a stock's lines answer to each
// monitor condition.
#pragma once

#include "analysis/ConditionCodes.h"
#include "stockdb/Codes.h"

#include <cstdint>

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

// What a stock's watch lines answer to every monitor condition (each alert
// kind or any, each comparison), found in one pass over its lines, so that
// a stock tested against many groups reads its lines once.
using MonitorAnswers = uint16_t;
// The answers of each stock of codes (in rising order) into out; while the
// lines are indexed by stock, in one walk along them.
void FindMonitorAnswers(const PackedStockCode* codes, int count, MonitorAnswers* out);

// One monitor condition on the stock's lines (alert kind, comparison), from
// its answers or from the table.
bool MonitorAnswered(MonitorAnswers answers, const ExtractCondition& condition);
bool MonitorConditionHolds(const ExtractCondition& condition, PackedStockCode code);

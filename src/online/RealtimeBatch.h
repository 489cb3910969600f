// Which stocks one real-time request asks for, and how many. Portable: the
// polling thread hands in what it reads of the tables, and the tests do the
// same. The tables are changed by the user-interface thread meanwhile, so
// every count is clamped to its table and every word is read once, whole: a
// concurrent edit may pick another stock, never an index outside a table.
#pragma once

#include "stockdb/Codes.h"

#include <cstdint>

struct StockTable;
struct StockGroup;
struct TrendLineTable;

constexpr int kRealtimeLargestBatch = 120;     // codes one market-price request may carry
constexpr int kRealtimeChartSlots = 3;
constexpr int kRealtimeTopRanked = 100;        // the ranking's top, visited more often in the sessions
constexpr int kApplyStatisticsLimit = 1000;    // both halved beyond it, so the average follows the present
constexpr int kApplyMeasuredBeforeUse = 50;
constexpr uint32_t kAssumedApplyMs = 50;

// Read by the builder; the pointers may be null (no such source).
struct RealtimeBatchSources {
    const StockTable* table;
    int32_t chartCount;                                  // charts of the current pattern, 0..3 used
    PackedStockCode chartCodes[kRealtimeChartSlots];
    const StockGroup* chartGroups[kRealtimeChartSlots];  // null unless the chart shows a stock group
    const TrendLineTable* trendLines;
    const StockGroup* linkGroup;                         // the spreadsheet link's group, or null
    int32_t linkMaximum;                                 // members of it the link shows
    const int32_t* ranking;                              // kMaxStocks stock indices, -1 past the end
    int32_t secondsOfDay;                                // local time
};

// The rotation kept across rounds.
struct RealtimeBatchCursor {
    int32_t cycleCount;      // stocks asked for in this cycle
    int32_t stockCount;      // the table count the cycle was set for
    int32_t largestBatch;
    int32_t alertCursor;
    int32_t linkCursor;
    int32_t groupCursor;
    int32_t topCursor;
    int32_t rankingCursor;
};

struct ApplyStatistics {
    int64_t sumMs;
    int32_t count;
};

void ResetRealtimeBatchCursor(RealtimeBatchCursor* cursor, int32_t stockCount, int32_t batchSize);
// The codes of one round in the table's terms: n at most the largest batch.
// Returns how many were filled (at most n, each code once).
int BuildRealtimeBatch(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, PackedStockCode* codes, int n);
// Replaces each code by the broker's code for it.
void ToBrokerCodes(PackedStockCode* codes, int count);
PackedStockCode ToBrokerCode(PackedStockCode code);
PackedStockCode FromBrokerCode(PackedStockCode code);

bool IsInTradingSession(int32_t secondsOfDay);
bool IsLunchBreak(int32_t secondsOfDay);
// setting: 30, 60 or 120, anything else automatic (by the apply time and the wait).
int32_t ChooseRealtimeBatchSize(int32_t secondsOfDay, int32_t setting, const ApplyStatistics& statistics, uint32_t waitMs);
// The count of the next round: the batch size within the cycle's rest.
int32_t NextRealtimeRoundCount(RealtimeBatchCursor* cursor, int32_t stockCount, int32_t batchSize);
// After a successful round of n codes.
void AdvanceRealtimeCycle(RealtimeBatchCursor* cursor, int32_t n);
void AddApplyTime(ApplyStatistics* statistics, int64_t milliseconds);

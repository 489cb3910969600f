// The signal back-test: one scenario over every stock of the stock table,
// each signal bar opening a trade at the next bar's open that is followed
// until an exit rule closes it; the trades and their statistics go into a
// result sheet. Stocks run on the refresh workers; their trades are merged
// in table order, so the sheet is the same whatever the number of workers.
#pragma once

#include "simulator/SimSheet.h"
#include "stockdb/PriceSeries.h"

#include <cstdint>

// What the caller shows and decides while the run goes on; every call is
// made on the thread that called RunBacktestEngine. Null functions are
// skipped.
struct BacktestProgress {
    bool (*abortRequested)(void* user);                              // true stops the run; asked on until it ends
    void (*stocksDone)(int32_t done, int32_t stocks, void* user);   // stocks merged, in table order
    void (*tradesRecorded)(const SimSheet& sheet, void* user);      // after each merge that added trades
    void (*tradeLimitReached)(void* user);                          // the 10,000th trade was recorded
    void* user;
    // The signal day the first stock not merged yet has reached, of the
    // days of its tested range.
    void (*dayReached)(int32_t day, int32_t days, void* user);
};

struct BacktestRun {
    const PriceSeries* reference;   // the trading days the weekly/monthly loop walks; null: none
    int threads;                    // 1..8
    BacktestProgress progress;
};

enum BacktestOutcome : int {
    kBacktestInvalid = 0,           // the scenario is not usable: nothing written
    kBacktestFinished = 1,
    kBacktestAborted = 2,           // the trades of the stocks before the first unfinished one are kept
    kBacktestTradeLimit = 3,        // 10,000 trades recorded
    kBacktestNoReference = 4,       // weekly or monthly items but no reference dates: nothing written
    kBacktestNotStarted = 5,        // a refresh runs, or no worker could start: no trade recorded
};

// Runs scenario (checked against the live group table) with settings
// into sheet, which the caller has zero-filled. The live tables (stocks,
// groups, prices, parameters) must not change during the run.
BacktestOutcome RunBacktestEngine(const Scenario& scenario, const BacktestSettings& settings, const BacktestRun& run,
                                  SimSheet* sheet);

// The distance of a stop or take level from the entry price: the whole
// part of percent x price / 100 + 0.5, within 32 bits.
int32_t ExitDistance(int32_t percent, int32_t entryPrice);

// Whole days from one date to another by the calendar (negative backwards).
int32_t DaysBetween(PackedDate from, PackedDate to);

// Told of the run's steps as they happen; none in the program (a test
// holds a worker or watches the abort through them).
struct BacktestObservers {
    void (*beforeStock)(int index) = nullptr;   // on the worker, before it walks the stock
    void (*abortTaken)() = nullptr;             // on the caller's thread, once the run has taken an abort
};
extern BacktestObservers g_backtestObservers;

// ------------------------------------------------------------ tests

// The parts of the engine the tests check one by one.

// Shares for one trade: the amount over the price, rounded to whole units
// (a unit below 1 counts as 1), at least one unit; 0 when the price is not
// positive.
int32_t PositionShares(int64_t purchaseAmount, int32_t entryPrice, int32_t tradingUnit);
// The tested bars [start, end) of a series of n bars with dates.
struct TestedRange {
    int32_t start;
    int32_t end;
};
TestedRange TestedRangeOf(const BacktestSettings& settings, const PriceSeries& series);
// Adds one recorded trade to the statistics (profit exact, whatever the
// record could hold).
void AddTradeToStatistics(BacktestStatistics* statistics, const TradeRecord& trade, int64_t profit,
                          int32_t tradeCount);
// The statistics a run starts with.
void StartStatistics(BacktestStatistics* statistics);

// The trade's profit in yen, exact: the record's 32-bit field saturates,
// the prices and shares it was worked out from do not.
int64_t ExactTradeProfit(const TradeRecord& trade);
// The sheet's statistics worked out again from the trades it holds, as a
// run records them: after trades are deleted every figure follows the rest.
void RecomputeSheetStatistics(SimSheet* sheet);

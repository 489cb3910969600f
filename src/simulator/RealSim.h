// The real-trading simulator: replays a result sheet's trades as one
// account with limited money, day by day, in the margin or the cash
// account, and keeps every day's rows, the statistics and the daily series
// the grid, the summary and the asset graph show.
#pragma once

#include "simulator/SimSheet.h"

#include <cstddef>
#include <cstdint>

constexpr int kRealSimMaxRows = 100000;
constexpr int kRealSimMaxPoints = 5120;   // the start and 5119 day ends
constexpr int kRealSimShortestDaysStart = 5120;

enum RealSimRowKind : uint8_t {
    kRealRowDayStart = 0,
    kRealRowDayEnd = 1,
    kRealRowSeparator = 2,
    kRealRowEntry = 3,
    kRealRowExit = 4,
    kRealRowHold = 5,
    kRealRowShortage = 6,
    kRealRowNoTrade = 8,
};

// One row of the result. Day ends keep cash in price, the positions' value
// in shares and the total assets in interest; their profit is the change of
// the total assets since the previous day end. A day start's days are its
// calendar day number since the period start, from 1.
struct RealSimRow {
    uint8_t selected;
    uint8_t kind;           // RealSimRowKind
    int16_t days;
    PackedDate date;
    int32_t tradeIndex;
    double price;
    double shares;
    double interest;
    int32_t fee;
    double profit;
    int32_t profitRatio;    // hundredths of a percent
    double capacity;        // buying power (cash account: cash)
};

struct RealSimExtreme {
    double value;
    PackedDate date;
    int32_t point;          // index into the series; -1 when the series had no room left
};

// The result of the last run of one sheet's shown simulator.
struct RealSimBuffer {
    int32_t simulatorNumber;          // 1..10; -1 stale
    BacktestStatistics statistics;
    double totalFees;
    double totalInterest;
    int32_t shortageCount;
    int32_t maxWinStreak;
    int32_t maxLossStreak;
    RealSimExtreme maxValuation;
    RealSimExtreme maxCash;
    RealSimExtreme minValuation;
    RealSimExtreme minCash;
    double maxDrawdownValuation;
    double maxDrawdownValuationPercent;
    double maxDrawdownCash;
    double maxDrawdownCashPercent;
    double finalCash;
    double finalValuation;
    int32_t heldToEndCount;
    int32_t pointCount;
    PackedDate pointDates[kRealSimMaxPoints];
    double cashSeries[kRealSimMaxPoints];
    double valuationSeries[kRealSimMaxPoints];
    double graphMin;
    double graphMax;
    int32_t cashAccount;
    // Day ends beyond the series' room: the extremes, drawdowns and final
    // figures still take them, the graph stops at lastPointDate.
    int32_t pointsCut;
    PackedDate lastPointDate;
    // The row limit stopped the run before its end: the last day simulated.
    int32_t endsEarly;
    PackedDate endsEarlyDate;
    uint8_t openFlags[kMaxSheetTrades];
    int32_t openShares[kMaxSheetTrades];
    int32_t rowCount;
    RealSimRow rows[kRealSimMaxRows];
};

// calloc'ed, zero-filled (simulator 0); null without memory.
RealSimBuffer* AllocateRealSimBuffer();
void FreeRealSimBuffer(RealSimBuffer* buffer);

// The buffer does not hold the shown view's simulator.
bool IsRealSimStale(const RealSimBuffer& buffer, int32_t shownView);
// After a parameter change: the buffer and the view stale, the sheet
// modified, so that re-selecting the view runs the simulator again.
void MarkRealSimParamsChanged(SimSheet* sheet, RealSimBuffer* buffer);

// The cash account only for a sheet whose scenario buys.
bool UsesCashAccount(const SimSheet& sheet, const RealSimParams& params);

// DaysBetween (whole days from one date to another) is the back-test's.
bool IsFiniteDouble(double value);

// The earliest entry and the latest exit of all trades; 0, 0 without trades.
void GetTradeDateSpan(const SimSheet& sheet, PackedDate* first, PackedDate* last);
// The period of simulator index (0..9).
void GetRealSimPeriod(const SimSheet& sheet, int index, PackedDate* start, PackedDate* end);

// Puts the trades into simulation order with the all-trades grid's stable
// sort: entry date, then the priority value, then the code, then the
// earlier order. False (the order as it was) without sort memory.
bool SortTradesForRealSim(SimSheet* sheet, int index);

// Buys for one trade: the guide divided by the price, rounded half up to
// whole units, at least one unit (a unit of 0 or below counts as 1); 0 for
// an entry price of 0 or below, which is never entered.
int64_t RealSimShares(int32_t purchaseGuide, int32_t entryPrice, int32_t tradingUnit);
// trunc(profit / amount x 10000) held within 32 bits; 0 for what is not a
// number.
int32_t RealSimProfitRatio(double profit, double entryAmount);

enum class RealSimRun { Ran, NoTrades, NoMemory };
// Sorts the trades and runs simulator number (1..10) over them into the
// buffer, then computes the statistics. Without trades only the row count
// is reset; without memory for the sort or the price buffers nothing runs
// and the buffer stays stale. step (may be null) is told each simulated
// day's index and the number of days the period holds at most.
RealSimRun RunRealSimulator(SimSheet* sheet, int number, RealSimBuffer* buffer,
                            void (*step)(int day, int days, void* context) = nullptr, void* context = nullptr);

// The statistics, extremes, drawdowns and daily series from the rows.
void ComputeRealSimStatistics(const SimSheet& sheet, const RealSimParams& params, RealSimBuffer* buffer);

// The result sheet of one back-test: the scenario and settings it ran
// with, copies of its signal groups, the statistics and up to 10,000
// trades. One fixed block; its first part is also the result-sheet file.
#pragma once

#include "analysis/Groups.h"
#include "analysis/ScenarioRecord.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxSheetTrades = 10000;
constexpr int kValueColumns = 16;
constexpr int kValueColumnNameBytes = 32;
constexpr int kItemsPerTimeframe = 91;
constexpr uint32_t kSimSheetMagic = 0x6354736F;   // "osTc"

// The parameters of one run.
struct BacktestSettings {
    int32_t scenarioIndex;      // 0..15 of the scenario table
    int32_t purchaseAmount;     // yen per trade
    int32_t skipGapEntries;     // 1: no buy that opens below the signal bar's close, no sell above it
    int32_t considerSlippage;   // 1: stop and take levels rounded towards the entry price
    int32_t periodMode;         // 0 all data, 1 the last recentMonths months, 2 from-to
    int32_t recentMonths;       // 22 bars a month
    int32_t fromYear, fromMonth;
    PackedDate fromDate;        // fromYear, fromMonth, day 1
    int32_t toYear, toMonth;
    PackedDate toDate;          // toYear, toMonth, day 31
    uint8_t reserved48[160];
};
static_assert(sizeof(BacktestSettings) == 208);
static_assert(offsetof(BacktestSettings, toDate) == 44);

enum PeriodMode : int32_t { kPeriodAllData = 0, kPeriodRecentMonths = 1, kPeriodFromTo = 2 };

// Why a trade ended.
enum ExitReason : int16_t {
    kExitOpenAfterDays = -1,
    kExitCloseAfterDays = -2,
    kExitStopIntraday = -3,
    kExitStopNextOpen = -4,
    kExitTakeIntraday = -5,
    kExitTakeNextOpen = -6,
    kExitTakeSignal = -7,
    kExitLossSignal = -8,
    kExitEndOfData = -50,
};

// The file packs the values at 4-byte boundaries.
#pragma pack(push, 4)
struct TradeRecord {
    uint32_t reserved0;
    uint8_t selected;
    uint8_t side;                             // 1 buy, 0 sell
    uint16_t reserved6;
    PackedDate entryDate;
    int32_t entryPrice;
    int32_t shares;
    PackedDate exitDate;
    int32_t exitPrice;
    int32_t daysHeld;
    int32_t profit;                           // yen; saturated where 32 bits do not hold it
    int16_t exitReason;                       // ExitReason
    uint8_t reserved38[6];
    double conditionValues[kValueColumns];    // the value columns at the signal bar
    double reservedValues[8];                 // zero
    PackedStockCode code;
};
#pragma pack(pop)
static_assert(sizeof(TradeRecord) == 240);
static_assert(offsetof(TradeRecord, exitReason) == 36 && offsetof(TradeRecord, conditionValues) == 44);
static_assert(offsetof(TradeRecord, code) == 236);

struct BacktestStatistics {
    double totalProfit;
    double totalInvested;
    double winRatePercent;
    double totalDaysHeld;
    double averageDaysHeld;
    double profitSum;
    double profitPerDay;
    double profitPerYear;
    double profitPercent;
    double profitPercentPerDay;
    double profitPercentPerYear;
    int32_t winCount;
    uint32_t reserved92;
    double winProfitSum;
    double averageWin;
    double winDaysSum;
    double averageWinDays;
    int32_t minWinDays;
    int32_t maxWinDays;
    double largestWin;
    int32_t lossCount;
    uint32_t reserved148;
    double lossProfitSum;
    double averageLoss;
    double lossDaysSum;
    double averageLossDays;
    int32_t minLossDays;
    int32_t maxLossDays;
    double largestLoss;
    double profitFactor;
};
static_assert(sizeof(BacktestStatistics) == 208);
static_assert(offsetof(BacktestStatistics, winCount) == 88 && offsetof(BacktestStatistics, lossCount) == 144);
static_assert(offsetof(BacktestStatistics, profitFactor) == 200);

// A signal group frozen with the stock sets its membership conditions name.
struct SheetSignalBlock {
    StockGroup group;
    int32_t memberListCount;      // 1 when the group has a belongs-to-group condition
    int32_t excludedListCount;    // 1 when it has a does-not-belong condition
    StockGroup memberList;        // only memberCount and members are meaningful
    StockGroup excludedList;
};
static_assert(sizeof(SheetSignalBlock) == 61328);

#pragma pack(push, 4)
struct SimSheet {
    uint32_t magic;
    uint8_t windowPart[604];                                   // placement, grid metrics, path (window side)
    char conditionColumnNames[kValueColumns][kValueColumnNameBytes];
    uint8_t reserved1120[448];                                 // reserved and the window's run-time fields
    Scenario scenario;
    BacktestSettings settings;
    uint32_t reserved2004;
    SheetSignalBlock entryBlock;
    SheetSignalBlock takeProfitBlock;
    SheetSignalBlock lossCutBlock;
    int32_t itemsPerTimeframe;
    uint32_t reserved185996;
    BacktestStatistics statistics;
    uint8_t realSim[1280];
    uint8_t reserved187488[128];
    int32_t tradeCount;
    TradeRecord trades[kMaxSheetTrades];
    uint32_t reserved2587620;
};
#pragma pack(pop)
static_assert(offsetof(SimSheet, conditionColumnNames) == 608 && offsetof(SimSheet, scenario) == 1568);
static_assert(offsetof(SimSheet, settings) == 1796 && offsetof(SimSheet, entryBlock) == 2008);
static_assert(offsetof(SimSheet, takeProfitBlock) == 63336 && offsetof(SimSheet, lossCutBlock) == 124664);
static_assert(offsetof(SimSheet, itemsPerTimeframe) == 185992 && offsetof(SimSheet, statistics) == 186000);
static_assert(offsetof(SimSheet, tradeCount) == 187616 && offsetof(SimSheet, trades) == 187620);
static_assert(sizeof(SimSheet) == 2587624);

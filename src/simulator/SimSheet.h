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

constexpr int kTradeWidthSlots = 45;      // only the 29 columns of the all-trades grid are shown
constexpr int kRealWidthSlots = 20;       // only 12 columns of the real-simulator grid are shown
constexpr int kRealSimulators = 10;
constexpr int kSheetPathChars = 260;

// The window placement as the window system stores it (44 bytes).
struct SimPlacement {
    uint32_t length;
    uint32_t flags;
    uint32_t showCommand;
    int32_t minX, minY, maxX, maxY;
    int32_t normalLeft, normalTop, normalRight, normalBottom;
};
static_assert(sizeof(SimPlacement) == 44);

// The settings of one of a sheet's ten real-trading simulators; saved with
// the sheet, so the layout is part of the file.
#pragma pack(push, 4)
struct RealSimParams {
    int32_t startCapital;          // yen, 10,000 .. 10,000,000
    int32_t purchaseGuide;         // yen aimed at per trade
    int32_t priorityDescending;    // 1: the priority column orders descending
    int32_t priorityCondition;     // value column 0..15 that decides between same-day entries
    int32_t heldStocksLast;        // 1: a day's entries in stocks already held come last
    int32_t reserved20;
    double marginRatePercent;      // > 0
    double reserved32;
    double buyerInterestPercent;   // yearly, on long margin positions, > 0
    int16_t feePerTrade;           // yen per order, >= 0
    int16_t cashAccount;           // 0 margin account, 1 cash account
    int32_t wholePeriod;           // 1: the whole span of the trades, 0: periodFrom..periodTo
    PackedDate periodFrom;
    PackedDate periodTo;
    uint8_t reserved64[64];
};
#pragma pack(pop)
static_assert(sizeof(RealSimParams) == 128 && offsetof(RealSimParams, marginRatePercent) == 24);
static_assert(offsetof(RealSimParams, feePerTrade) == 48 && offsetof(RealSimParams, wholePeriod) == 52);
static_assert(offsetof(RealSimParams, periodFrom) == 56 && offsetof(RealSimParams, reserved64) == 64);

// A back-test that stopped before the last stock keeps the trades of the
// stocks before; the sheet says so. Older files hold zero here: whole.
enum SheetPartial : int32_t {
    kSheetWhole = 0,
    kSheetPartialCancelled = 1,    // the user stopped the run
    kSheetPartialTradeLimit = 2,   // 10,000 trades were recorded
};

// Fields marked "run time" mean nothing in a file: the 64-bit program keeps
// window handles and pointers beside the block, writes those words as zero
// and never reads them; the plain run-time numbers are reset on every open.
#pragma pack(push, 4)
struct SimSheet {
    uint32_t magic;
    SimPlacement placement;                    // taken from the window on every save
    int32_t gridWidth;                         // run time
    int32_t gridHeight;                        // run time
    int32_t rowHeight;                         // run time
    int32_t charWidth;                         // run time
    int32_t capsWidth;                         // run time
    int32_t tradeColumnWidths[kTradeWidthSlots];
    int32_t tradeScrollWidth;                  // widths of the all-trades columns 2..28
    uint32_t realSimBufferWord;                // run time, zero
    int32_t realColumnWidths[kRealWidthSlots];
    int32_t realScrollWidth;                   // widths of the real-simulator columns 0..11
    int32_t modified;
    int32_t hasPath;
    char path[kSheetPathChars];
    char conditionColumnNames[kValueColumns][kValueColumnNameBytes];
    uint8_t reserved1120[256];
    uint32_t viewBlockWord;                    // run time, zero
    int32_t paintRect[4];                      // run time
    uint32_t findBoxWord;                      // run time, zero
    uint32_t findBoxProcWord;                  // run time, zero
    int32_t findBoxShown;                      // run time
    uint32_t statusBarWord;                    // run time, zero
    uint32_t tabControlWord;                   // run time, zero
    int32_t shownView;                         // 0 all trades, 1..10 a simulator; run time
    int32_t summaryShown;
    int32_t summaryRect[4];                    // x, y, width, height
    int32_t summaryDock[2];                    // keeps to the right edge, to the bottom edge
    int32_t graphShown;
    int32_t graphRect[4];
    int32_t graphDock[2];
    uint32_t tradeGridWord;                    // run time, zero
    uint32_t realGridWord;                     // run time, zero
    uint8_t reserved1484[80];
    int32_t anchorRow;                         // run time, -1 none
    Scenario scenario;
    BacktestSettings settings;
    uint32_t reserved2004;
    SheetSignalBlock entryBlock;
    SheetSignalBlock takeProfitBlock;
    SheetSignalBlock lossCutBlock;
    int32_t itemsPerTimeframe;
    uint32_t reserved185996;
    BacktestStatistics statistics;
    RealSimParams realSim[kRealSimulators];
    int32_t partialReason;                     // SheetPartial: why the run left stocks untested
    PackedStockCode partialLastCode;           // the last stock whose trades are in; 0 none
    uint8_t reserved187496[120];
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
static_assert(offsetof(SimSheet, placement) == 4 && offsetof(SimSheet, tradeColumnWidths) == 68);
static_assert(offsetof(SimSheet, tradeScrollWidth) == 248 && offsetof(SimSheet, realColumnWidths) == 256);
static_assert(offsetof(SimSheet, modified) == 340 && offsetof(SimSheet, path) == 348);
static_assert(offsetof(SimSheet, viewBlockWord) == 1376 && offsetof(SimSheet, findBoxShown) == 1404);
static_assert(offsetof(SimSheet, shownView) == 1416 && offsetof(SimSheet, summaryRect) == 1424);
static_assert(offsetof(SimSheet, graphShown) == 1448 && offsetof(SimSheet, tradeGridWord) == 1476);
static_assert(offsetof(SimSheet, anchorRow) == 1564 && offsetof(SimSheet, realSim) == 186208);
static_assert(offsetof(SimSheet, partialReason) == 187488 && offsetof(SimSheet, partialLastCode) == 187492);

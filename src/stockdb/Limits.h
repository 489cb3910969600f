// Fixed capacities of the stock database. Files and tables are raw images
// sized by these numbers, so none of them may change without a migration.
#pragma once

#include <cstdint>

constexpr int kMaxStocks = 5000;            // records of the stock table and of the stock master
constexpr int kMaxDailyBars = 5120;         // room of every daily series buffer and DAY file
constexpr int kMergedSeriesBarLimit = 5071; // the price import keeps a series at or below this
constexpr int kStockNameBytes = 64;
constexpr int kStockReadingBytes = 64;
constexpr int kStockShortNameBytes = 16;
constexpr int kOperandCategories = 6;       // last/previous bar of daily, weekly, monthly
constexpr int kOperandItems = 91;
constexpr int kScenarioSlots = 16;
constexpr int kGroupCount = 124;            // stock groups, manual and automatic (the records' group bits, the patterns' group)
constexpr int kChartPeriods = 3;            // daily, weekly, monthly, in this order
constexpr int kIndicatorParamCount = 55;    // u16 entries of one indicator parameter record (110 bytes)
constexpr int kMaxPathBytes = 260;          // the program's path buffers
constexpr int kFileRetryReads = 10;

enum ChartPeriod : int { kPeriodDaily = 0, kPeriodWeekly = 1, kPeriodMonthly = 2 };

// Fixed capacities of the technical analysis. The indicator parameters are
// part of two file formats and the integer series are the record of the
// advance/decline files, so these numbers may not change without a migration.
#pragma once

#include "stockdb/Limits.h"

constexpr int kChartPeriods = 3;                      // daily, weekly, monthly, in this order
constexpr int kIndicatorParamCount = 55;              // u16 entries of one parameter record (110 bytes)
constexpr int kSeriesCapacity = kMaxDailyBars;        // values of every indicator series: one per daily bar
constexpr int kIntSeriesSlots = 39;                   // integer indicator series per period and set
constexpr int kRealSeriesSlots = 19;                  // double indicator series per period and set
constexpr int kScenarioMarkSlots = kScenarioSlots;    // mark buffers per scenario table (plug-in, own)
constexpr int kRciWorkEntries = 320;                  // working arrays of the rank correlation: its longest period
constexpr int kGroupCount = 124;                       // stock groups, manual and automatic
// Any period beyond the capacity acts like this one: longer than every series.
constexpr int kPeriodCeiling = kSeriesCapacity + 1;

enum ChartPeriod : int { kPeriodDaily = 0, kPeriodWeekly = 1, kPeriodMonthly = 2 };

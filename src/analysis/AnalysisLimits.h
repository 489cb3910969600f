// Fixed capacities of the technical analysis. The indicator parameters are
// part of two file formats and the integer series are the record of the
// advance/decline files, so these numbers may not change without a migration.
#pragma once

#include "stockdb/Limits.h"

constexpr int kSeriesCapacity = kMaxDailyBars;        // values of every indicator series: one per daily bar
constexpr int kIntSeriesSlots = 39;                   // integer indicator series per period and set
constexpr int kRealSeriesSlots = 19;                  // double indicator series per period and set
constexpr int kScenarioMarkSlots = kScenarioSlots;    // mark buffers per scenario table (plug-in, own)
constexpr int kRciWorkEntries = 320;                  // working arrays of the rank correlation: its longest period
// Any period beyond the capacity acts like this one: longer than every series.
constexpr int kPeriodCeiling = kSeriesCapacity + 1;

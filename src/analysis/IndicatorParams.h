// The factory periods of every indicator (the record itself is kept with
// the settings image that stores it).
#pragma once

#include "analysis/AnalysisLimits.h"
#include "stockdb/IndicatorParamRecord.h"

#include <cstdint>

// Writes the factory periods into the three records of the settings image.
// Entries 45..54 of the daily record are kept and copied to the others.
void ResetIndicatorParams();
// The same on any three records (daily, weekly, monthly).
void ResetIndicatorParamRecords(IndicatorParams records[kChartPeriods]);

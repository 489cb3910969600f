// Weekly and monthly bars made from a daily series. They exist only in
// memory and have the PriceSeries layout; each period bar carries the date
// and close of the last daily bar in it.
#pragma once

#include "stockdb/Limits.h"
#include "stockdb/PriceSeries.h"

// A new period bar starts whenever the weekday (Sunday = 0), or the day of
// the month, is smaller than the previous daily bar's: a gap over a period
// end in which that number does not decrease joins both periods in one bar.
// The volume is summed in 64 bits and saturates at the 32-bit field's limits. A count outside 0..5120 is
// clamped. out may be the daily series itself. Both return the bar count.
int DailyToWeekly(const PriceSeries* daily, PriceSeries* out);
int DailyToMonthly(const PriceSeries* daily, PriceSeries* out);

// "日", "週" and "月": the unit word of each chart period.
extern const char* const kPeriodUnitWords[kChartPeriods];

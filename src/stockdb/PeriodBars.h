// Weekly and monthly bars made from a daily series. They exist only in
// memory and have the PriceSeries layout; each period bar carries the date
// and close of the last daily bar in it.
#pragma once

#include "stockdb/Limits.h"
#include "stockdb/PriceSeries.h"

// A new period bar starts whenever the weekday (Sunday = 0), or the day of
// the month, is smaller than the previous daily bar's: a gap over a period
// end in which that number does not decrease joins both periods in one bar.
// A count outside 0..5120 is clamped. out may be the daily series itself.
// Both return the bar count.
//
// A busy stock's week or month trades more than a 32-bit volume field holds.
// Such a series carries its volumes in a volume unit: each period's sum is
// summed in 64 bits and divided by the unit, rounded to the nearest. Unit 1
// is the daily series' own; a sum that still does not fit saturates.
int DailyToWeekly(const PriceSeries* daily, PriceSeries* out, int32_t volumeUnit = 1);
int DailyToMonthly(const PriceSeries* daily, PriceSeries* out, int32_t volumeUnit = 1);

// The period bars of a chart period (weekly or monthly; the daily period
// has no bars of its own to build).
int DailyToPeriod(int period, const PriceSeries* daily, PriceSeries* out, int32_t volumeUnit);

// The smallest of 1, 1,000 and 1,000,000 in which every weekly or monthly
// volume sum of the daily series fits 32 bits; 1 for the daily period.
int32_t PeriodVolumeUnit(int period, const PriceSeries* daily);

// DailyToPeriod in the unit PeriodVolumeUnit gives, in one pass over the
// daily bars unless that unit is not 1; out must not be the daily series.
// Returns the unit.
int32_t BuildPeriodBarsInTheirUnit(int period, const PriceSeries* daily, PriceSeries* out);

// The weekly or monthly bars of a stock's daily series as loaded and as
// split-adjusted, both in the one volume unit that holds either's sums;
// returns that unit.
int32_t BuildPeriodSeriesPair(int period, const PriceSeries* rawDaily, const PriceSeries* adjustedDaily,
                              PriceSeries* rawOut, PriceSeries* adjustedOut);

// "日", "週" and "月": the unit word of each chart period.
extern const char* const kPeriodUnitWords[kChartPeriods];

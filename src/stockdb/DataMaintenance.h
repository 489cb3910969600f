// The series work of the data maintenance commands: bars dated in the
// future, gaps of more than a month, every bar of one date, and the date
// entry of the deletion. The commands' questions and reports are the
// app's (app/DataCommands.h).
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <cstdint>

// A gap of more days than this between two bars is reported.
constexpr int32_t kLargestDailyGapDays = 31;

// Told before each stock (done of count); false stops the walk there.
using MaintenanceStep = bool (*)(int done, int count, void* context);
// A stock with a gap (its table index), told as it is found.
using GapFound = void (*)(int index, void* context);

struct MaintenanceRun {
    int stocksChanged;   // stocks whose series was changed and stored
    int barsRemoved;
    int stocksFound;     // FindDailyGaps: stocks with a gap
    int storeFailures;   // changed series that could not be stored
    int stocksVisited;   // stocks passed before a stop (all when not stopped)
    bool stopped;
};

// Drops the bars dated after today from the end; the number dropped.
int DropBarsAfter(PriceSeries* series, PackedDate today);
// Removes every bar of the date, keeping the others' order; the number removed.
int RemoveBarsOfDate(PriceSeries* series, PackedDate date);
// Whole calendar days from one date to the other.
int32_t CalendarDaysBetween(PackedDate from, PackedDate to);
// True when two consecutive bars lie more than 31 days apart.
bool HasDailyGap(const PriceSeries* series);

// The stock's summary after its bars were changed: bar count, and the last
// date, stale mark and copy of the last bar (zero for an empty series).
// keepUnchangedDate leaves the last date and the stale mark alone when the
// last date did not change (the date deletion does so).
void UpdateStockSummary(int index, const PriceSeries* series, PackedDate today, bool keepUnchangedDate);

// Each walks the stock table with the work series. A series is stored
// only when it was read and changed; the summary follows a successful
// store and raises the recalculation mark.
MaintenanceRun RemoveFutureRecordsOfAll(PackedDate today, PriceSeries* work, MaintenanceStep step, void* context);
MaintenanceRun FindDailyGapsOfAll(PriceSeries* work, MaintenanceStep step, GapFound found, void* context);
MaintenanceRun DeleteRecordsOfDateOfAll(PackedDate date, PriceSeries* work, MaintenanceStep step, void* context);

// The date entry of the deletion: eight digits yyyymmdd, year 1980..2999,
// month 1..12, day 1..31 (a day the month lacks matches no bar). Blanks
// around the number are allowed; signs, other characters and numbers that
// do not fit are refused.
bool ParseDateEntry(const char* text, PackedDate* out);

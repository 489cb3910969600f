// Time-back mode: the program shows every chart as on a past trading day.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

// The date of the reference series' bar at the time-back position; 0 when
// time-back mode is off or no date is known. Daily series are cut after it.
PackedDate GetTimeBackDate();
// Set while a time-back step forward reloads the charts, so that a chart
// carries its first forecast candle over to the new day.
bool IsTimeBackOneStep();

// The main index's daily bars as stored in DAY\1001: the trading days that
// time-back steps through. Null until AllocReferenceSeries.
extern PriceSeries* g_referenceSeries;
// Start-up: the zero-filled series; false when out of memory.
bool AllocReferenceSeries();
void FreeReferenceSeries();
// Reads DAY\1001 into the reference series (count 0 when it cannot be read).
void LoadReferenceSeries();

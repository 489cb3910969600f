// Loading and saving the trend-line table (tline.dat) at start-up and exit,
// and the whole-range display switch of the trend lines.
#pragma once

#include <cstdint>

// Start-up: fills the table from tline.dat.
void LoadTrendLines();
// Writes tline.dat; 0, the write's error, or kNothingSaved (SaveOutcome.h).
int32_t SaveTrendLines();

// Lines drawn over the whole range of the chart rather than between their
// ends; switched on at every start, not stored.
void SetTrendLineFullRange(bool on);
bool IsTrendLineFullRange();

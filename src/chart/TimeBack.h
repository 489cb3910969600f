// Time-back mode: the program shows every chart as on a past trading day.
// This part holds the trading days that the mode steps through (the main
// index's bars), the chosen position among them and the day it names; the
// entering, stepping and leaving, which reload tables and charts, are the
// main window's (app/TimeBackMode.h).
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

// The date of the reference series' bar at the time-back position; 0 when
// time-back mode is off or the reference series holds no bars (nothing is
// cut then). Daily series are cut after it.
PackedDate GetTimeBackDate();
// Set while a time-back step forward reloads the charts, so that a chart
// carries its first forecast candle over to the new day.
bool IsTimeBackOneStep();
void SetTimeBackOneStep(bool oneStep);

// The main index's daily bars as stored in DAY\1001: the trading days that
// time-back steps through. Null until AllocReferenceSeries.
extern PriceSeries* g_referenceSeries;
// Start-up: the zero-filled series; false when out of memory.
bool AllocReferenceSeries();
void FreeReferenceSeries();
// Reads DAY\1001 into the reference series: as many bars as the bytes read
// hold whole (at most 5120; the header's count is not believed), count 0
// when it cannot be read. The stored position is then clamped to the bars.
void LoadReferenceSeries();
int ReferenceBarCount();

// The stored position clamped to 0..count - 1 (-1, "the last bar", becomes
// the last one); -1 when the reference series holds no bars.
void ClampTimeBackPosition();

// Scroll codes of a horizontal scroll bar (the Win32 SB_ values).
enum TimeBackScrollCode {
    kTimeBackLineLeft = 0,
    kTimeBackLineRight = 1,
    kTimeBackPageLeft = 2,
    kTimeBackPageRight = 3,
    kTimeBackThumbTrack = 5,
};
constexpr int kTimeBackPageStep = 20;
// The position a scroll code asks for, clamped to 0..count - 1 as the
// scroll bar clamps it; other codes keep the position.
int TimeBackScrollTarget(int position, int code, int trackPosition, int count);

// Entering, stepping and leaving time-back mode (Ctrl+B): the flows that
// save and reload the stock table and the groups, cut every chart at the
// chosen day and bring the real tables back. The days themselves and the
// cut are chart/TimeBack.h's; the bar is app/TimeBackBar.h's.
//
// The mode never changes a price file: the past-price fetch is paused, the
// spreadsheet link and the real-time feed are switched off, SaveDailySeries
// refuses, and a recalculation keeps its advance/decline ratios in memory.
#pragma once

#include "app/TimeBackBar.h"

#include <cstddef>

// Enters when off, leaves when on. Returns whether the mode is on afterwards.
bool ToggleTimeBackMode();
// False (the mode stays off, the user told why) when DAY\1001 holds no bars
// or the forced save of stock.dat or grp.dat failed.
bool EnterTimeBackMode();
// The real stock table, groups and advance/decline ratios come back; the
// charts are reloaded uncut.
void LeaveTimeBackMode();
// Before a back-test: the live feeds stopped and the stock table and groups
// forced to their files, as entering the mode does; false (the user told
// why, nothing started) when a file could not be written, since reading
// the older file back after the run would discard the live table.
bool BringTablesToFilesForBacktest();
// After it: both read back from their files, the charts recomputed.
void ReadTablesBackAfterBacktest();
// The bar's close box while the frame stays: the mode is left.
void OnTimeBackBarClosed(bool frameClosing);

// One trading day back (PgUp) or forward (PgDn).
void StepTimeBackBackward();
void StepTimeBackForward();
// A scroll code of the bar's scroll bar (TimeBackScrollCode). Returns true
// when the day changed (the charts were then reloaded).
bool ScrollTimeBack(int code, int trackPosition);
// Moves to the position (clamped); true when the day changed.
bool MoveTimeBackTo(int position);

// For every chart of the current pattern: the newest bar shown, reloaded
// with the cut, scroll bar set, redrawn.
void RecomputeAllCharts();
// The bar's button: every stock recalculated as on the chosen day.
void RecalculateForTimeBackDay();

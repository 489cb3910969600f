// The chart and pane commands of the main window that change the current
// screen pattern: adding and deleting a chart, the bar widths, moving and
// deleting panes, the pane option bits, and the reload of every chart. Each
// checks its own preconditions, so that a posted or stale command cannot do
// what the greyed menu item would not.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

// Every chart reloaded, the selected chart kept within the count, the frame
// laid out and painted at once.
void ReloadChartLayout();
// A new last chart, a copy of the selected chart (else of the last one)
// without its links, showing its group. False with 3 charts already.
bool AddChart();
// The selected chart removed; the ones below move up and chart 0 becomes
// selected. False without a selected chart or with fewer than 2 charts.
bool DeleteSelectedChart();
// The selected chart's bar width (odd, 1..19); a chart that showed its
// newest bar still shows it. False without a selected chart, for a width
// outside 1..19 or when it would not change.
bool SetSelectedBarWidth(int32_t width);
// The width two pixels narrower (delta -2) or wider (+2).
bool StepSelectedBarWidth(int32_t delta);

enum class PaneMove : int32_t { ToTop, Up, Down, ToBottom };
// The selected pane of the selected chart moved with its options; the
// selection follows it. False when there is nothing to move or no room.
bool MoveSelectedPane(PaneMove move);
// The selected pane removed; the pane above becomes selected (-1 after the
// top one). False without a selected pane or with fewer than 2 panes.
bool DeletePane();
// The first pane of the selected chart that shows kind, -1 when no chart is
// selected or none shows it.
int FindIndicatorPane(int32_t kind);
// Bit n of the selected pane's options flipped; only bits 0..31 exist.
// False without a selected pane or for another bit.
bool FlipSelectedPaneOption(int32_t bit);
// The chart's period (0 daily, 1 weekly, 2 monthly) changed with the same
// date in view and the same number of bars beyond the newest one. False
// for another slot or period, or for an empty series (nothing changes).
bool SetChartPeriod(int slot, int32_t period);
// The pane of kind in the selected chart toggled: an existing one is
// removed (even the last one), else one is inserted below the selected
// pane with its first option on. 1 when a pane was added; 0 otherwise,
// also for a chart of 12 panes (after the message) or no selected chart.
int AddIndicatorPane(int32_t kind);
// The panes a chart really holds, 0..12 whatever the slot says.
int ChartPaneCount(const ChartSlot& chart);
// Whether the commands above would act now (the menus' rules).
bool CanAddChart();
bool CanDeleteSelectedChart();
bool CanMoveSelectedPane(PaneMove move);
bool CanDeletePane();

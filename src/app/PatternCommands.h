// What changes the screen pattern as a whole: switching to another pattern
// (carrying the stock of the pattern left into the charts that are not
// fixed), copying one pattern over another, the display switches of the
// charts, and the frame's title.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstddef>
#include <cstdint>

// The chart that the last unforced switch carried over.
struct CarriedChart {
    int32_t carryValid;
    ChartSlot carried;
};
extern CarriedChart g_carriedChart;

// Makes pattern index (0..11) current; without force, the current pattern
// does nothing. The charts are reloaded, laid out and scroll-aligned.
void SwitchScreenPattern(int index, int force);
// The charts and chart count of the pattern whose pop-up menu was opened
// last copied over pattern target (its name stays); then shown.
void CopyScreenPattern(int target);
// ComputeIndicators for every chart of the current pattern, then repaint.
void RecomputeAllChartIndicators();

// The display switches, each flipped between 0 and 1.
void ToggleGroupList();
void ToggleGuideLines();
void ToggleSplitAdjusted();
void ToggleWeekSeparators();
void ToggleTickGrid();
void ToggleFullLineRange();
void ToggleShortNames();
void ToggleAverageLines();
void ToggleAverageValues();
void ToggleExitProfit();


// The scroll position and scroll bar of each chart of the main window.
#pragma once

#include "app/FrameState.h"
#include "chart/ChartLayout.h"

#include <cstdint>

// The scroll-bar codes of WM_HSCROLL.
enum ScrollCode : int { kScrollLineLeft = 0, kScrollLineRight = 1, kScrollPageLeft = 2, kScrollPageRight = 3,
                        kScrollThumbTrack = 5 };
// min..max - page + 1 (never below min), as the window system clamps.
int32_t ClampScrollPosition(const ChartScrollInfo& info, int32_t pos);
// The scroll bar of a laid-out chart: min visible/10, page visible bars,
// max the bars plus the margin's bars plus 36 plus the page.
ChartScrollInfo ComputeChartScrollInfo(const ChartSlot& slot, const ChartView& ctx);
// The position a scroll code asks for.
int32_t NextScrollPosition(int code, const ChartScrollInfo& info, int32_t trackPos);
// Lays the chart out and sets its scroll bar; the clamped position becomes
// the slot's scroll position.
void UpdateChartScrollBar(int slot);

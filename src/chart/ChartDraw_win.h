// Drawing a laid-out chart with GDI: the title, the frames, the date axis
// and every pane by its kind, in one call per chart. The frame window
// paints every chart of its screen pattern into one memory bitmap with it;
// printing and the clipboard picture draw into a metafile.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/ChartMarks_win.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

// The whole chart, as its layout places it (PrepareChartLayout must have
// run for the slot and context). A stock missing from the stock table gets
// the chart's frames and an empty title.
void DrawChart(HDC dc, const ChartSlot& slot, const ChartView& ctx);

// Laying out one chart: its fixed rectangles, the bar pitch, and per pane
// a band, a caption and a value range with its pixel scale (ChartView.h),
// worked out before every drawing into the chart's view; drawing, scales
// and hit tests only read it.
#pragma once

#include "analysis/ChartContext.h"
#include "chart/ChartLimits.h"
#include "chart/ChartView.h"
#include "chart/TextMeasure.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/SettingsImage.h"

#include <cstddef>
#include <cstdint>

struct TrendLineTable;

// Widens a pane's range by the memos shown in it. Runs in the second pass,
// when the context's layout still holds the first pass's pixel scales.
using MemoRangeExtender = void (*)(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane,
                                   int32_t firstBar, int32_t lastBar, int32_t* minValue, int32_t* maxValue);

// The program-wide state a layout reads besides the slot and the context.
struct ChartLayoutSettings {
    int32_t textSize;                          // ChartTextSize: the program font size
    int16_t paneHeights[kPaneKindHeightSlots];     // PaneHeightByKind
    bool showFullTrendLineRange;               // price ranges reach every trend line in view (on at start)
    const TrendLineTable* trendLines;          // null: no lines
    bool drawingNewTrendLine;                  // frame drag modes 1, 2: the record past the count counts too
    MemoRangeExtender extendForMemos;          // null: no memos
    TextMeasurer measurer;
};

// The live settings image's text size and pane heights, the full trend-line
// range on, no trend lines and no memos.
ChartLayoutSettings DefaultChartLayoutSettings(const TextMeasurer& measurer);

// Looks the slot's stock up; an unknown code returns its negative index and
// leaves the layout as it was. Otherwise two passes of ComputeChartLayout,
// without and then with the memos; returns the stock index.
int32_t PrepareChartLayout(const ChartRect& chartRect, const ChartSlot& slot, ChartView* ctx,
                           const ChartLayoutSettings& settings);
// One full pass into ctx->layout.
int32_t ComputeChartLayout(const ChartRect& chartRect, const ChartSlot& slot, int stockIndex, ChartView* ctx,
                           bool withMemos, const ChartLayoutSettings& settings);
// Widens [*minValue, *maxValue] so that the slot's trend lines of the pane
// whose dates overlap the shown bars fit; only while the full trend-line
// range is shown.
void ExtendPaneRangeForTrendLines(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane,
                                  int32_t firstBar, int32_t lastBar, const ChartLayoutSettings& settings,
                                  int32_t* minValue, int32_t* maxValue);
// Widens a range outward to a step of 1, 2.5, 5 or 7.5 times a power of ten
// that suits its size; a range of 75,000,000 or more is left as it is.
void RoundRangeToNiceStep(int32_t* minValue, int32_t* maxValue);
// The pane kind's name (string 1500 + kind); "" for another number.
const char* PaneKindName(int kind);
// The caption (kind name and periods, cut on a character boundary to fit)
// and its rectangle at the top left of the pane's plotRect as it stands.
void BuildPaneCaption(const TextMeasurer& measurer, const ChartSlot& slot, const ChartView& ctx, int pane,
                      char captionOut[kPaneCaptionBytes], ChartRect* captionRectOut);

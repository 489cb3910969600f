// The value scales at the left of every pane: which rows get a label, what
// the label says and where it goes, and where grid lines run. Computed here
// without any drawing; PaneScale_win.h draws the marks with GDI. Labels are
// right-aligned and vertically centred in their rectangle, one line of the
// fixed-pitch chart font.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/ChartLimits.h"
#include "chart/TextMeasure.h"
#include "stockdb/Codes.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

struct ChartView;

constexpr int kPriceGridFillPercent = 30;   // labels over this share of the scale height: no finer step

// One row of a scale: a dotted grid line, a label, or both.
struct ScaleMark {
    int32_t y;                     // the value's row
    bool hasLine;
    int32_t lineLeft;              // the line runs from lineLeft to lineRight at y
    int32_t lineRight;
    bool hasLabel;
    ChartRect labelRect;
    char label[kScaleLabelBytes];  // code page 932
};

// Receives the marks in drawing order.
struct ScaleMarkSink {
    void (*add)(const ScaleMark& mark, void* context);
    void* context;
};

// Price panes: labels at round values, coarse steps first, finer ones while
// the labels cover at most 30 % of the scale; a label that would touch one
// already placed is left out with its line. At most 50 labels.
void ComputePriceGridMarks(const ChartSlot& slot, const ChartView& ctx, int pane, const TextMeasurer& measurer,
                           ScaleMarkSink sink);
// The every-tick grid applies to stocks with a trading unit and to the
// reference index.
bool HasTickGrid(int stockIndex, PackedStockCode code);
// Price panes with the every-tick grid: a line at every tick price (rows
// already lined are not repeated), labels upward wherever they do not
// overlap the one below.
void ComputeTickGridMarks(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane,
                          const TextMeasurer& measurer, ScaleMarkSink sink);
// Indicator panes: labelCount evenly spaced labels (every other one when a
// pane is lower than labelCount title heights and the count is odd), grid
// lines between them. textSize is ChartTextSize.
void ComputePaneScaleMarks(const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount, int divisor,
                           int32_t textSize, const TextMeasurer& measurer, ScaleMarkSink sink);
// A labelled level line at a value (drawn clipped to the pane).
ScaleMark ComputeLevelLineMark(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t value, int divisor,
                               const TextMeasurer& measurer);
// An indicator pane's scale (labelCount labels, none for 0) and its level
// lines at the values, as one set of labels: a level's label that would
// touch a label before it or stick out of the scale is left out (fourteen
// low panes), its line stays.
void ComputeIndicatorScaleMarks(const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount,
                                const int32_t* levels, int levelCount, int divisor, int32_t textSize,
                                const TextMeasurer& measurer, ScaleMarkSink sink);
// The volume pane: 11, 5, 3 or 2 labels as the pane's height allows,
// shortened to thousands or millions to fit the scale.
void ComputeVolumeScaleMarks(const ChartSlot& slot, const ChartView& ctx, int pane, const TextMeasurer& measurer,
                             ScaleMarkSink sink);
// A scale value: hundredths ("12.35", "-0.50") for divisor 100, else the
// value divided, as a whole number.
void FormatScaleValue(double value, int divisor, char out[kScaleLabelBytes]);

// What each pane kind below the price panes shows: its evenly spaced scale,
// its labelled level lines, and its lines with their series, colours and
// first bars. The volume pane's two averages are described the same way.
#pragma once

#include "analysis/IndicatorParams.h"
#include "chart/ChartLimits.h"

#include <cstdint>

constexpr int kNoOptionBit = -1;       // the line is always drawn
constexpr int kIndicatorScaleDivisor = 100;   // scales and levels are written in hundredths

struct PaneLineSpec {
    int seriesSlot;          // IntSeriesSlot of the period block
    int paletteEntry;
    int optionBit;           // the PaneOptions bit that shows the line, or kNoOptionBit
    int warmUpParams[3];     // the line starts at the largest of these IndicatorParams entries (-1: unused)
};

struct IndicatorPaneSpec {
    int scaleLabels;                    // DrawPaneScale's label count; 0: no even scale
    int levelCount;
    int32_t levels[kMaxLevelLines];     // hundredths
    bool levelAtMaxValue;               // one more level at the pane's maxValue
    int lineCount;
    PaneLineSpec lines[kMaxPaneLines];
};

// The pane kinds 3 (RSI) to 13 (advance/decline ratio); null for any other.
const IndicatorPaneSpec* FindIndicatorPaneSpec(int kind);
// The volume pane's two averages (options bits 0 and 1).
const IndicatorPaneSpec& VolumePaneSpec();
// Whether the pane's options show the line.
bool IsPaneLineShown(const PaneLineSpec& line, uint32_t options);
// The first bar of a line: the largest of its parameter entries.
int32_t PaneLineWarmUp(const PaneLineSpec& line, const IndicatorParams& params);

// Fixed capacities of the chart view: the buffers of captions, titles and
// labels, and the most lines and points a pane draws. Texts longer than
// their buffer are cut at a whole character.
#pragma once

#include "analysis/AnalysisLimits.h"

constexpr int kPaneCaptionBytes = 64;           // a pane caption: 63 bytes and the terminator
constexpr int kChartTitleBytes = 256;           // the title line above a chart
constexpr int kMaxLabelledSeparators = 49;      // date separators that get labels: the rightmost ones
constexpr int kMaxDateLabels = kMaxLabelledSeparators + 1;   // and the label of the newest bar
constexpr int kDateLabelBytes = 16;             // "2026/12" and the like
constexpr int kMaxPaneLines = 3;                // indicator lines of one pane (RSI 1..3, RCI 1..3, ...)
constexpr int kMaxLevelLines = 4;               // fixed level lines of one indicator pane (30, 70, ...)
constexpr int kMaxPlotPoints = kSeriesCapacity; // a polyline has at most one point per bar of a series
constexpr int kMaxPriceGridLabels = 50;         // labels of one price scale
constexpr int kScaleLabelBytes = 32;            // one scale label
constexpr int kMarketNameCount = 13;            // market names of the word table, by market number 0..12

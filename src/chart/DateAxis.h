// The date axis of a laid-out chart: dotted separators where a month
// (daily) or a year (weekly, monthly) begins, lighter ones where a week
// (daily, when asked for) or a month (weekly) begins, ticks at every bar,
// and the labels of the periods between the separators. Computed here
// without drawing; DateAxis_win.h draws it.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/ChartLimits.h"
#include "chart/TextMeasure.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

struct ChartView;

constexpr int32_t kTopTickLength = 5;       // rows top + 1 .. top + 6 of the plot column
constexpr int32_t kBottomTickLength = 5;    // rows bottom - 5 .. bottom

enum DateSeparatorKind : int { kMajorDateSeparator, kMinorDateSeparator };

struct DateSeparator {
    int32_t x;        // the left edge of the bar's cell
    int32_t bar;
    DateSeparatorKind kind;
};

// Receives the separators from right to left.
struct DateSeparatorSink {
    void (*add)(const DateSeparator& separator, void* context);
    void* context;
};

struct DateLabel {
    ChartRect rect;                 // one line of the fixed-pitch chart font, left-aligned in it
    char text[kDateLabelBytes];     // code page 932
};

struct DateLabels {
    int count;
    DateLabel labels[kMaxDateLabels];
};

// The words the labels use: the year word of weekly and monthly labels.
struct DateAxisWords {
    const char* year;
};

// The left edge of bar b's cell: plot column right - 2 - (last - b + 1) * pitch.
int32_t SeparatorX(const ChartLayout& layout, int32_t last, int32_t bar);
// Walks bars last down to first (those in the data, from bar 1) and reports
// every separator; minor ones on daily charts only with weekSeparators.
// Fills the labels of the periods between the major ones.
void ComputeDateAxis(const ChartSlot& slot, const ChartView& ctx, int32_t first, int32_t last, bool weekSeparators,
                     const DateAxisWords& words, const TextMeasurer& measurer, DateSeparatorSink sink,
                     DateLabels* labels);
// Whether the top ticks are left out: a daily chart whose first pane is a
// candle or Ichimoku pane has its signal strip there.
bool DateAxisSkipsTopTicks(const ChartSlot& slot);

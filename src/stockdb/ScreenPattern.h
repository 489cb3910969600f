// The twelve screen layouts: each shows one to three charts of stacked
// panes. They live inside the settings image and in screen-pattern files.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxChartsPerPattern = 3;
constexpr int kMaxPanesPerChart = 12;
constexpr int kPaneKindCount = 14;
constexpr int kPatternNameBytes = 32;
constexpr int32_t kMinBarWidth = 1;          // a chart's bar width: odd, 1..19 pixels
constexpr int32_t kMaxBarWidth = 19;
constexpr int16_t kMinPaneHeight = 5;        // relative pane heights: the range the pane-height dialog allows
constexpr int16_t kMaxPaneHeight = 200;

// The fourteen pane kinds, in menu order.
enum PaneKind : int32_t {
    kPaneCandles = 0, kPaneIchimoku, kPaneVolume, kPaneRsi, kPaneRci, kPaneDeviation, kPaneStochastics,
    kPaneMacd, kPaneDmi, kPaneSroc, kPanePsychological, kPaneObv, kPaneVolumeRatio, kPaneAdvanceDecline,
};

struct ChartSlot {
    PackedStockCode code;
    int32_t period;              // 0 daily, 1 weekly, 2 monthly
    int32_t scrollPos;           // last shown bar, -1 = the last bar of the series
    int32_t barWidth;            // odd, 1..19
    int32_t scrollLinkNext;      // scroll linked to the chart below (same newest date)
    int32_t stockLinkNext;       // stock linked to the chart below (same stock and group)
    int32_t stockFixed;          // a pattern switch does not carry the stock into it
    int32_t paneCount;           // 1..12
    int32_t paneKinds[kMaxPanesPerChart];
    uint32_t paneOptions[kMaxPanesPerChart];
    int16_t group;               // group shown in the slot's stock list
    int16_t rightMargin;         // pixels
};
static_assert(sizeof(ChartSlot) == 132);
static_assert(offsetof(ChartSlot, paneCount) == 28 && offsetof(ChartSlot, paneKinds) == 32);
static_assert(offsetof(ChartSlot, paneOptions) == 80 && offsetof(ChartSlot, group) == 128);
static_assert(offsetof(ChartSlot, rightMargin) == 130);

struct ScreenPattern {
    int32_t chartCount;          // 1..3
    char name[kPatternNameBytes];
    ChartSlot slots[kMaxChartsPerPattern];
};
static_assert(sizeof(ScreenPattern) == 432);
static_assert(offsetof(ScreenPattern, slots) == 36);

// One chart of the main index (candles, volume, RSI) in every pattern,
// named "パターン1" to "パターン12".
void InitDefaultScreenPattern(ScreenPattern* pattern, int index);
void InitDefaultScreenPatterns(ScreenPattern patterns[12]);
// Every count, kind, period and width of the charts shown within its range.
bool IsScreenPatternValid(const ScreenPattern& pattern);

// The first value of a chart slot that no chart can show, in this order:
// period, bar width, pane count, the kind of a pane in use, the group.
enum class PatternFault { None, ChartCount, Period, BarWidth, PaneCount, PaneKind, Group, PaneHeight };
PatternFault FindChartSlotFault(const ChartSlot& slot);
// A pattern read from a file: an impossible chart gives the pattern its
// defaults, an impossible unused slot gets the default slot, and the name is
// terminated. Returns true when anything was changed.
bool RepairScreenPattern(ScreenPattern* pattern, int index);
// The defaults of each pane kind's relative height (candles and Ichimoku
// 100, volume 30, the others 40).
int16_t DefaultPaneHeight(int kind);

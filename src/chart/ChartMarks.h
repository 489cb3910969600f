// What the signal strip, the forecast-bar background and the trade
// highlight show at a bar, worked out without drawing: the exit state of
// the scenarios at a bar, the colour of a strip cell, the bars of the
// forecast and the highlight's columns and lines.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/ScenarioRecord.h"
#include "chart/ChartLayout.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

struct GroupTable;
struct SignalSettings;

// Exit states besides the scenario mark codes.
constexpr int32_t kExitBySettleSignal = -7;     // a signal of kind 5 or 6
constexpr int32_t kExitByStopLossSignal = -8;   // a signal of kind 7 or 8

// The scenarios whose marks count, and the tables their numbers point into.
struct ScenarioExitSources {
    const SignalSettings* file;     // null: no plug-in scenarios
    const ScenarioTable* own;       // null: no own scenarios
    const GroupTable* groups;       // null: no own scenario has a kind
};
ScenarioExitSources CurrentScenarioExitSources();

// The state at a daily bar for a signal kind: over the valid plug-in
// scenarios whose entry signal has the kind, then the own ones whose entry
// group has it, the bar's mark: -99 held (unless a state is set), -1..-8
// that exit, a positive mark an exit by that entry or group: -7 at once for
// kinds 5 and 6, -8 at once for 7 and 8. 0 when nothing applies. Numbers
// from records and marks are checked against the entries in use and the
// groups before a kind is read.
int32_t GetSignalExitAtBarWith(const ChartContext& ctx, int32_t bar, int kind, const ScenarioExitSources& sources);
int32_t GetSignalExitAtBar(const ChartContext& ctx, int32_t bar, int kind);

// The signal strip: four rows over a daily price pane, each for a kind.
constexpr int kStripRows = 4;
int StripRowKind(int row);                       // 4, 3, 1, 2
inline bool IsSellStripRow(int row) { return row < 2; }
constexpr int kStripRowBackground = 49;          // Palette 49 + row
constexpr int kStripTriangle = 53;               // Palette 53 + row
// The Palette entry a cell without a signal is filled with, or -1 for the
// row's background.
int StripExitPalette(int row, int32_t exitState);
// The rows of row r: top and bottom (exclusive) below the plot frame's top.
ChartRect StripRowRect(const PaneGeometry& pane, int row);
// The cell of a bar in a row: pitch - 1 wide, 4 high.
ChartRect StripCellRect(const ChartView& ctx, const PaneGeometry& pane, int32_t lastShown, int row, int32_t bar);

// Forecast bars: the slot shows them and the bar is among the last ones.
bool IsForecastBar(const ChartView& ctx, int32_t bar);
constexpr int kForecastBackground = 57;

// The trade highlight on a bar: Palette 51 for its first date (with a
// price), else 50 for its second date (with a price), else -1.
int TradeHighlightBarPalette(const ChartSlot& slot, const ChartView& ctx, int32_t bar, const TradeHighlight& highlight);
// The highlight's price lines: from xa + 1 to xb - 1 at the rows of the
// prices that are given.
struct TradeHighlightLines {
    bool shown;
    int32_t xa, xb;
    bool hasFirst, hasSecond;
    int32_t firstY, secondY;
};
constexpr int kHighlightFirstLine = 55;
constexpr int kHighlightSecondLine = 54;
TradeHighlightLines ComputeTradeHighlightLines(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last,
                                               const TradeHighlight& highlight);
// A price word of the highlight: signed, -1 (or any negative) is none.
inline bool HasHighlightPrice(uint32_t price) { return static_cast<int32_t>(price) >= 0; }
inline bool IsHighlightOn(const ChartSlot& slot, const TradeHighlight& highlight)
{
    return highlight.on != 0 && highlight.code == slot.code;
}

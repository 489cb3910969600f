// Memos on a laid-out chart: which memos a pane shows, where their anchor
// and box lie, the hit test of the mouse handling, the widening of a
// pane's range so that its memos fit, the place of a new memo and the
// re-anchoring of one whose arrow is hidden. Reads the chart's layout and
// the boxes the last drawing stored; draws nothing.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/Memos.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

// Parts of a memo under the mouse.
enum MemoPart : int { kMemoPartBox = 0, kMemoPartAnchor = 1, kMemoPartArrowOrHiddenBox = 2 };

constexpr int32_t kNewMemoOffset = 16;       // box offset of a new memo from its anchor
constexpr int32_t kNewMemoWidth = 128;
constexpr int32_t kAnchorHitRadius = 8;      // the anchor square and the arrow's reach
constexpr int32_t kReanchorGap = 12;         // a re-anchored memo points this far above its box

// The dates a pane considers for its memos: its shown bars widened on both
// sides by as many bars again (first may lie before the data).
struct MemoDateSpan {
    PackedDate from;
    PackedDate to;
};
MemoDateSpan MemoSpanOfBars(const ChartSlot& slot, const ChartView& ctx, int32_t firstBar, int32_t lastBar);
// The memo belongs to the chart's stock, period and pane kind (candles and
// Ichimoku share), and the chart has at least 2 bars.
bool MemoMatchesPane(const MemoRecord& memo, const ChartSlot& slot, const ChartView& ctx, int pane);
// Calls visit for every memo the pane shows with its dates within the span
// of firstBar..lastBar, in index order; the code is compared first, as most
// memos are other stocks'.
using MemoVisitor = void (*)(int32_t index, void* context);
void VisitPaneMemos(const MemoTable* table, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstBar,
                    int32_t lastBar, MemoVisitor visit, void* context);
// The anchor's pixel; x and y are clamped to 32 bits.
void MemoAnchorPoint(const MemoRecord& memo, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last,
                     int32_t* x, int32_t* y);
// The stored box moved to the anchor, each edge in 64 bits and clamped.
ChartRect MemoBoxAt(const MemoRecord& memo, int32_t anchorX, int32_t anchorY);

// The memo under the point among the pane's memos, selected ones first;
// its index and part, or -1.
int32_t HitTestMemo(const MemoTable* table, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t x,
                    int32_t y, int* partOut);
// The layout's memo pass (a MemoRangeExtender over the live table).
void ExtendPaneRangeForMemos(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane, int32_t firstBar,
                             int32_t lastBar, int32_t* minValue, int32_t* maxValue);
void ExtendPaneRangeForMemosIn(const MemoTable* table, const ChartSlot& slot, int stockIndex, const ChartView& ctx,
                               int pane, int32_t firstBar, int32_t lastBar, int32_t* minValue, int32_t* maxValue);

// Where the cross-hair stands, for a new memo: its bar and value, or no bar.
struct MemoCrosshair {
    bool shown;
    int32_t bar;
    int32_t value;
};
// A new memo on the pane: at the cross-hair when it lies among the shown
// bars and within the pane's range, else at the middle shown bar and the
// middle of the range; the rest as a new memo starts (arrow hidden, black,
// the table's presets). textHeight is the memo font's.
void PlaceNewMemo(const ChartSlot& slot, const ChartView& ctx, int pane, const MemoCrosshair& crosshair,
                  const MemoTable& table, int32_t textHeight, int32_t blackColour, const char* text,
                  MemoRecord* out);
// Points the memo at the bar under its box's centre and the value 12
// pixels above the box, keeping the box where it was last drawn. False
// (nothing changed) when the chart cannot show it.
bool ReanchorMemo(MemoRecord* memo, const ChartSlot& slot, const ChartView& ctx, int pane);

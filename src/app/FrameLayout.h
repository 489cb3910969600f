// The arithmetic of the main window's layout: the chart area between the
// toolbar, the status bar, the group-list area and the detail list; the
// charts of the screen pattern stacked in it by the weight of their panes;
// each chart's part of the group-list area and of the detail list; the
// link caps, the fixed button and the panes' menu buttons inside a
// laid-out chart; the search box over a chart; the toolbar buttons' states
// and the status bar's parts.
#pragma once

#include "app/FrameState.h"
#include "chart/ChartLayout.h"
#include "stockdb/ScreenPattern.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kSplitterWidth = 4;

struct FrameLayoutInput {
    int32_t clientWidth;
    int32_t clientHeight;
    int32_t toolbarHeight;
    int32_t statusHeight;
    int32_t uiFontSize;
    bool showGroupList;
    int32_t groupListWidth;
    bool showDetailList;
    int32_t detailListWidth;
    const ScreenPattern* pattern;
    const int16_t* paneHeights;    // by pane kind, 20 entries
};

struct FrameAreas {
    ChartRect chartArea;
    ChartRect groupListSplitter;   // empty while the group list is hidden
    ChartRect detailListSplitter;  // empty while the detail list is hidden
    ChartRect detailListArea;
    int chartCount;                // 1..3
    ChartRect chartRects[kChartSlots];
};

// ⌊⌊k·f/6⌋/2⌋: the frame's sizes that follow the UI font size f (k = 16
// gives the chart's title and axis unit, 20 the combo's height, 100 the
// search box's first side, 128 the search box's half width).
int32_t ScaledByFont(int32_t k, int32_t uiFontSize);

void ComputeFrameAreas(const FrameLayoutInput& input, FrameAreas* out);
// The chart's part of the group-list area, ending at the bottom of the
// last chart of its stock-linked run, split into the combo and the list.
void ComputeGroupListRects(const FrameLayoutInput& input, const FrameAreas& areas, int slot, ChartRect* groupList,
                           ChartRect* combo, ChartRect* list);
// The chart's column of the detail list, from the top to the bottom of its
// plot column.
ChartRect DetailColumnRect(const ChartRect& detailListSplitter, int32_t detailListWidth, const ChartLayout& layout);
// The link caps and the fixed button that a laid-out chart leaves free in
// its four corners and beside its title.
void ChartButtonRects(const ChartLayout& layout, ChartRect (&caps)[kLinkCapCount], ChartRect* fixButton);
// A pane's menu button: its caption box widened by 3 pixels to each side
// and 1 above and below, as it is drawn; empty for a pane without caption.
ChartRect PaneMenuButton(const PaneGeometry& pane);
// The union of two rectangles (an empty one does not count).
ChartRect UnionRect(const ChartRect& a, const ChartRect& b);
// A chart whose controls are those of the chart above: it follows a stock link.
bool FollowsStockLink(const ScreenPattern& pattern, int slot);

// The search box over a chart's plot column: 128 pixels (at font size 12)
// to each side of its centre and half the text height plus 2 above and
// below, clipped to the chart.
ChartRect SearchBoxRect(const ChartLayout& layout, int32_t uiFontSize, int32_t searchFontHeight);

// The toolbar's buttons by command.
struct ToolbarButtonState {
    bool enabled;
    bool checked;
};
ToolbarButtonState ToolbarStateOf(int command, const ScreenPattern& pattern, int currentPattern, int selectedSlot,
                                  bool timeBack);

// The right edges of the status bar's four parts: u is eight times the
// widest character of its font, textWidth the width of the longest status
// text of part 1.
void StatusBarPartEdges(int32_t u, int32_t textWidth, int32_t clientWidth, bool pastFetchRunning, int32_t (&edges)[4]);

// "Velmora22　－　<name of the current pattern>", code page 932.
void FormatFrameTitle(char* out, size_t size);

// The main window's state that is not a window handle: the selection, the
// cursor bar, the areas of the client and, per chart slot, where its chart,
// buttons and list controls stand and how its scroll bar is set. The
// window handles are the frame's own (Frame_win.h). One instance.
#pragma once

#include "app/AppLimits.h"
#include "chart/ChartLayout.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>


// Link caps of a chart, in this order; the bottom caps of chart s and the
// top caps of chart s + 1 together make the two link buttons between them.
enum LinkCap : int { kScrollCapTop = 0, kScrollCapBottom, kStockCapTop, kStockCapBottom, kLinkCapCount };

// What a chart's horizontal scroll bar is set to. The window system clamps
// a position to min..max - page + 1; ClampScrollPosition does the same.
struct ChartScrollInfo {
    int32_t min;
    int32_t max;
    int32_t page;
    int32_t pos;
};

struct ChartSlotView {
    ChartRect chartRect;
    ChartRect fixButtonRect;
    ChartRect linkCapRects[kLinkCapCount];
    ChartRect groupListRect;   // the chart's part of the group-list area
    ChartRect comboRect;
    ChartRect listRect;
    ChartRect detailColumnRect;
    int32_t detailListBar;     // the bar the detail list shows; -10000 after every layout
    ChartScrollInfo scroll;    // as last set
    bool scrollSet;            // the scroll bar holds scroll (the chart has a series)
};

struct FrameState {
    int32_t selectedSlot;      // -1 none; 0 after creation
    int32_t selectedPane;      // -1 = the whole chart
    int32_t cursorBar;         // -1 none
    int32_t cursorSlot;        // chart and pane of the cursor bar, -1 none
    int32_t cursorPane;
    int32_t cursorX, cursorY, cursorValue;
    int32_t hoverSlot, hoverPane, hoverBar;
    int32_t cursorMarksShown;
    int32_t dragMode;          // 0 = no drag
    int32_t searchBoxShown;
    int32_t blinkPhase;        // 0 or 1
    int32_t clientWidth, clientHeight;
    ChartRect chartArea;
    ChartRect groupListSplitter;
    ChartRect detailListSplitter;
    ChartRect detailListArea;
    int32_t detailListWidth;     // as last laid out: the user's width or what the value panel needs
    int32_t patternPopupIndex; // the pattern whose pop-up menu was opened last
    bool exiting;              // set while the frame is destroyed
    ChartSlotView slots[kChartSlots];
};
extern FrameState g_frame;

// The state after the frame's creation: chart 0 and its pane 0 selected,
// no cursor, no hover, no drag.
void ResetFrameState();

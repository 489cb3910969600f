// What ties the charts of the main window to each other and to the user:
// the scroll position and scroll bar of each chart, the stock and scroll
// links between neighbouring charts with their buttons, and the cursor bar.
#pragma once

#include "app/ChartScroll.h"
#include "app/FrameState.h"
#include "chart/ChartLayout.h"
#include "stockdb/Codes.h"

#include <cstdint>

// --- Scrolling ----------------------------------------------------------------

// Moves the scroll bar; a changed position is stored and, with redraw, the
// chart is redrawn.
void SetChartScrollPos(int slot, int32_t pos, int redraw);
// WM_HSCROLL of a chart's scroll bar: the new position, the chart redrawn
// and its scroll-linked neighbours aligned to it.
void ScrollChart(int slot, int code, int32_t trackPos);
// Scrolls the target chart to the source chart's newest shown date, keeping
// the empty places right of the newest bar, and goes on along the scroll
// links away from the source.
void AlignChartScroll(int target, int source);

// --- Stocks and links -----------------------------------------------------------

// One chart only. A code that is not in the stock table is refused with
// the beep and changes nothing (false).
bool ShowStockInChartSlot(int slot, PackedStockCode code);
// The chart and every chart stock-linked to it above and below.
bool SetChartStock(int slot, PackedStockCode code);
// Copies group and stock along the stock links, from the slot downwards
// and upwards; a chart whose stock changed is reloaded.
void SyncLinkedCharts(int slot);
void PropagateStockFixed(int slot);

// A press on a link button between two charts (either half of it): the
// scroll link flipped, and when it turned on, the other chart aligned to
// the one whose half was pressed; or the stock link flipped and the
// pressed chart's stock carried along. True when a button was hit.
bool PressLinkButton(int32_t x, int32_t y);
// A press on a chart's fixed button: stockFixed flipped along the stock
// links and the chart selected. True when a button was hit.
bool PressFixButton(int32_t x, int32_t y);

// --- Cursor bar -------------------------------------------------------------------

// Sets (slot -1: clears) the cursor bar; with refresh the value panel and
// the value window follow it.
void SetCursorBar(int slot, int pane, int bar, int x, int y, int value, bool refresh);
// The value panel's column invalidated; with no hover bar every chart's
// panel bar goes back to its last bar.
void RefreshCursorHighlight();
// The other charts that show the cursor bar's date: the chart's value-panel
// bar set to toBar and the columns of fromBar..toBar, within its plot,
// queued as a mirrored bar box of the cursor marks.
void QueueMirroredBarBox(int slot, int fromBar, int toBar);
// -1 = the chart's last bar.
void SetDetailListBar(int slot, int pane, int bar);
// The chart's bars dated after `after` and up to `upTo`: 1 with the first
// and last, 0 when there is none or the first would be bar 0.
int FindBarsInDateRange(int slot, PackedDate after, PackedDate upTo, int* first, int* last);

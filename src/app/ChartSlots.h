// The charts of the current screen pattern as the main window holds them:
// one analysis context per chart slot (and the main context beside them),
// each slot's forecast candles, the loading of a slot's stock, its scroll
// position and scroll bar, the stock and scroll links between neighbouring
// charts, the cursor bar, and the layout and redrawing of the frame. What
// must reach the windows goes through FrameDisplay.h.
#pragma once

#include "analysis/ChartContext.h"
#include "app/FrameState.h"
#include "app/ScreenPattern.h"
#include "stockdb/Codes.h"

#include <cstdint>

// --- Contexts and the current pattern ---------------------------------------

// The three slot contexts, then the main context that RefreshOneStock uses;
// false when a buffer could not be allocated (none is then held).
bool AllocChartSlotContexts();
void FreeChartSlotContexts();
// Slot 0..2; null for any other index.
ChartContext* SlotContext(int slot);
// The slot whose context it is, -1 for any other context.
int SlotOfContext(const ChartContext* ctx);

ScreenPattern& CurrentScreenPattern();
// The current pattern's chart count within 1..3.
int CurrentChartCount();
ChartSlot& CurrentSlot(int slot);
bool IsShownSlot(int slot);

// --- Forecast candles ---------------------------------------------------------

// Forecast candles are daily bars appended after the last real bar of a
// chart's series, to try out a price; never written to a price file.
enum ForecastMode : int32_t {
    kForecastNone = 0,
    kForecastPlacing = 1,   // a drag places one
    kForecastShown = 2,     // they stand at the end of the daily series
    kForecastCarried = 3,   // the first one is carried over a time-back step
};
constexpr int kMaxForecastCandles = 48;
struct ForecastState {
    int32_t forecastMode;
    int32_t forecastCount;   // bars at the end of the adjusted daily series that are forecast candles
    int32_t forecastLast;    // index of the candle added last
};
extern ForecastState g_forecast[kChartSlots];

// --- Loading ------------------------------------------------------------------

// Reloads one chart of the current pattern: its daily series (an unknown
// code becomes the main index), the forecast candles kept unless discarded,
// split adjustment when it is shown, weekly and monthly series, indicators,
// and a scroll position of -1 resolved to the newest bar.
void LoadChartSlot(int slot, int discardForecast);
void LoadAllChartSlots();
// The scroll position that shows the newest bar with the right margin:
// the bars of the slot's period plus rightMargin / barPitch; 0 while the
// chart has no layout (barPitch 0).
int32_t GetChartScrollRange(int slot);

// --- Scrolling ----------------------------------------------------------------

// The scroll-bar codes of WM_HSCROLL.
enum ScrollCode : int { kScrollLineLeft = 0, kScrollLineRight = 1, kScrollPageLeft = 2, kScrollPageRight = 3,
                        kScrollThumbTrack = 5 };
// min..max - page + 1 (never below min), as the window system clamps.
int32_t ClampScrollPosition(const ChartScrollInfo& info, int32_t pos);
// The scroll bar of a laid-out chart: min visible/10, page visible bars,
// max the bars plus the margin's bars plus 36 plus the page.
ChartScrollInfo ComputeChartScrollInfo(const ChartSlot& slot, const ChartContext& ctx);
// The position a scroll code asks for.
int32_t NextScrollPosition(int code, const ChartScrollInfo& info, int32_t trackPos);
// Lays the chart out and sets its scroll bar; the clamped position becomes
// the slot's scroll position.
void UpdateChartScrollBar(int slot);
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

void SetCursorBar(int slot, int pane, int bar, int x, int y, int value, bool refresh);
// -1 = the chart's last bar.
void SetDetailListBar(int slot, int pane, int bar);
// The chart's bars dated after `after` and up to `upTo`: 1 with the first
// and last, 0 when there is none or the first would be bar 0.
int FindBarsInDateRange(int slot, PackedDate after, PackedDate upTo, int* first, int* last);

// --- Forecast operations ------------------------------------------------------------

// Escape: the newest of two or more forecast candles of the selected chart
// removed; with fewer, every chart reloaded without them.
void EraseForecastCandle();
// 1 when the bar under the mouse is where a forecast candle can be placed
// or edited; outAtEnd (may be null) 1 when it is just past the last bar.
int IsForecastCandleSpot(int* outAtEnd);

// --- Layout and redraw --------------------------------------------------------------

// Places every chart and child from the current settings.
void LayoutFrame();
// Lays the chart out again and invalidates it (and the detail list).
void RedrawChart(int slot);
void RedrawAllCharts();
// The chart and pane under a point of the frame: slot -1 outside every
// chart, pane -1 outside every pane (title and date axis).
void FindChartAtPoint(int32_t x, int32_t y, int* slot, int* pane);

// The arithmetic of the mouse drags on the main window's charts, free of
// any window: the drag modes, the exchange's daily price limit and the
// range a forecast candle may take, the next trading date, where a moved
// line's ends and values land (axis lock, 64-bit sums, rounding and the
// limits of each pane kind), the widths the splitters and the right margin
// may take, the bar columns of the cursor marks, and the queue of bar
// boxes mirrored into the other charts. The Windows half that reads the
// mouse is FrameMouse_win.cpp.
#pragma once

#include "analysis/TrendLineTable.h"
#include "app/AppLimits.h"
#include "chart/ChartLayout.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <cstdint>

// --- Drag modes -----------------------------------------------------------------

enum DragMode : int32_t {
    kDragNone = 0,
    kDragNewLine = 1,          // a new line, kept at release only with Ctrl
    kDragNewLineMode = 2,      // a new line in the new-line mode (Ctrl+T)
    kDragFirstEnd = 3,
    kDragSecondEnd = 4,
    kDragWholeLine = 5,        // the line's body: both ends, and every other selected line
    kDragLockedLine = 6,       // a locked line was pressed: nothing moves
    kDragMemo = 7,
    kDragGroupSplitter = 8,
    kDragDetailSplitter = 9,
    kDragForecast = 10,
    kDragRightMargin = 11,
};

// Modes 5, 6, 7: the pointer is kept inside the selected pane.
bool IsPaneDragMode(int32_t mode);
// Every mode but 0, 8, 9, 10 and 11: the cursor stays in the dragged pane.
bool IsBlockingDrag(int32_t mode);
// Modes 1..7: a line or a memo is moved with the value under the pointer.
bool IsLineOrMemoDrag(int32_t mode);

// --- Daily price limit and forecast candles -------------------------------------

// The exchange's daily limit width of a price (whole yen): the first row
// of the table whose bound exceeds the price. Prices below 1 take the
// first row.
int32_t DailyPriceLimit(int64_t price);

// The main markets whose prices move within the daily limit; 6 (indices)
// and 10 are free, and so is a stock the table does not know (market -1).
bool IsLimitedMarket(int market);

// The range a price may take on the day after bar k of the series. limited
// false (and the whole positive range) for a free market, or when bar k is
// not in the series. A three-day run of limit moves without trading
// doubles the bound on its side; the lower bound is at least 1.
struct PriceLimitRange {
    bool limited;
    int64_t low;
    int64_t high;
};
PriceLimitRange PriceLimitRangeAfter(const PriceSeries& series, int32_t k, int market);
// The price within that range (and within 1..kMaxForecastPrice).
int32_t ClampToPriceLimitIn(const PriceSeries& series, int32_t k, int64_t price, int market);
constexpr int32_t kMaxForecastPrice = 21474836;   // the chart's highest price

// The next trading date after d: from the reference bars when d lies
// within them (the bar after the one dated d, or the first date after d),
// else the next business day of the calendar. reference may be null.
PackedDate NextTradingDateIn(const PriceSeries* reference, PackedDate d);

// The same for chart slot s: bar k of its adjusted daily series, the
// market of its stock (a stock the table does not know is free).
int32_t ClampToPriceLimit(int slot, int32_t k, int64_t price);
// NextTradingDateIn over the reference series of time-back mode.
PackedDate NextTradingDate(PackedDate d);

// A forecast candle's close set; a reset candle gets open, high and low
// equal to it and the volume given; high and low always include the close.
void SetForecastClose(DailyBar* bar, int32_t close, bool reset, int32_t volume);

// --- Moving lines and memos -------------------------------------------------------

// Whole bars between two x positions at a bar pitch, truncated toward
// zero; 0 at a pitch of 0 or less.
int32_t BarDistance(int32_t x, int32_t pressX, int32_t barPitch);
// A bar position plus a distance, kept within 0..lastAllowed (the bars of
// the series and as many beyond as a series holds).
int32_t MovedBar(int32_t pressBar, int32_t distance, int32_t barCount);

enum class AxisLock : int32_t { Free = 0, Horizontal = 1, Vertical = 2 };
// The lock of a move: with Shift, or when forceHorizontal (a ladder rung
// dragged by an end, several selected lines) the move keeps to one axis:
// horizontal when forced or when the vertical distance is not larger.
AxisLock DecideAxisLock(bool shiftHeld, bool forceHorizontal, int32_t dx, int32_t dy);

// The factor a value on a logarithmic price pane is multiplied by when the
// pointer went from pressValue to pointerValue: 1 when either is not
// positive.
double LogMoveFactor(int32_t pressValue, int32_t pointerValue);

// How values of a pane kind are rounded and limited.
struct ValueRule {
    int paneKind;
    int stockIndex;          // -1: nothing to round to
    bool snapRound;          // price panes: RoundIndexValue instead of the tick
    int32_t tradingUnit;     // volume panes: rounded half up to it when above 1
};
// The limits of a kind for a value in 64 bits: candles and Ichimoku
// 1..kMaxForecastPrice; volume 0..INT32_MAX; RSI, stochastics, DMI and the
// psychological line 0..10000; RCI -10000..10000; deviation
// -100000..100000; every other kind the 32-bit range.
void DraggedValueLimits(int paneKind, int64_t* low, int64_t* high);
// A moved value rounded by the rule and kept within its kind's limits.
int32_t RoundAndLimitValue(const ValueRule& rule, int64_t value);
// Both ends' moved values: rounded, and when keepSlope an end that hit a
// limit moves the other end by the same correction (the line keeps its
// slope); each end still within the limits.
void MoveLineValues(const ValueRule& rule, int64_t value1, int64_t value2, bool keepSlope, int32_t* out1,
                    int32_t* out2);
// A value plus a distance, or times the log factor, in 64 bits (within the
// 64-bit range), before the rule is applied.
int64_t ShiftedValue(int32_t value, int64_t distance, bool logScale, double logFactor);

// The lines that move with the pressed one: the other selected lines, and
// with Alt on a ladder rung the other rungs of its side (a list of their
// own: an end drag moves them, not the selection). At most 20 are tracked
// with their press positions; further selected lines stay where they are
// (never moved without a press position to move from).
constexpr int kMaxMovedLines = 20;
struct MovedLine {
    int32_t index;
    int32_t bar1, bar2;        // bar positions of the ends at the press
    int32_t value1, value2;    // values at the press
};
struct MovedLines {
    int32_t count;
    MovedLine lines[kMaxMovedLines];
};
// Appends a line; false when the list is full or holds it already.
bool AddMovedLine(MovedLines* list, const MovedLine& line);
// A line with a ladder role on either side: a rung, the exit or the stop.
bool IsLadderRung(const TrendLineRecord& line);
// A numbered buy or short rung of a ladder (a level price line): what an
// Alt press moves together with the rest of its side.
bool IsNumberedRung(const TrendLineRecord& line);
// The other numbered rungs of the pressed rung's side (its buy side when it
// holds both) of the same stock, as the ladder gathers them, at most room
// of them; the number written. Exit and stop lines, the other side and
// other stocks are left out; 0 for a line that is no numbered rung or an
// index outside the table.
int32_t CollectSameSideRungs(const TrendLineTable& table, int32_t line, int32_t* out, int32_t room);
// Which end of a collected rung follows an Alt drag of the pressed rung's
// end (pressedBar, the other end at otherBar): the end on the same side,
// the later one when the pressed end is the later; by the pressed end's
// own place (first or second) when either line has both ends on one bar.
bool MovesFirstEnd(const MovedLine& rung, bool pressedFirstEnd, int32_t pressedBar, int32_t otherBar);

// --- Splitters and the right margin -------------------------------------------------

constexpr int32_t kMinListWidth = 100;
// The group list's width for the pointer at x: at least 100, at most half
// the client (100 when the client is narrower than 200).
int32_t GroupListWidthAt(int32_t x, int32_t clientWidth);
// The detail list's width for the pointer at x: x kept within half the
// client .. client - 100, the width client - x - 2 (at least 0).
int32_t DetailListWidthAt(int32_t x, int32_t clientWidth);
// The right margin for the pointer at x: marginAtPress + (pressX - x),
// at least 1 and at most half the client (and what the slot field holds).
int16_t RightMarginAt(int32_t marginAtPress, int32_t pressX, int32_t x, int32_t clientWidth);
// The right-margin handle of a laid-out chart: 12 pixels to each side of
// the margin line (rightMargin pixels left of the plot's right edge) in
// the title row, where the layout marks the margin; clipped to the plot
// column's width, empty when it does not meet it. (Inside the panes the
// spot just past the last bar belongs to the forecast candles.)
ChartRect RightMarginHandle(const ChartLayout& layout, int32_t rightMargin);

// --- Cursor marks -----------------------------------------------------------------

// The column of a bar: barPitch wide, its right edge (scrollPos - bar) *
// barPitch + 1 pixels left of the plot column's right edge less one pixel,
// from the top of the first pane's plot to the bottom of the last; in 64
// bits, clamped to far pixels.
ChartRect BarBoxRect(const ChartLayout& layout, int paneCount, int32_t scrollPos, int32_t bar);
// The plot column less one pixel on each side.
ChartRect DeflatedPlotColumn(const ChartLayout& layout);
ChartRect IntersectRects(const ChartRect& a, const ChartRect& b);

// The mirrored bar boxes drawn with the cursor marks: at most three (one
// per chart); a fourth is dropped.
constexpr int kMaxMirroredBoxes = kChartSlots;
struct MirroredBoxes {
    int32_t count;
    ChartRect boxes[kMaxMirroredBoxes];
};
extern MirroredBoxes g_mirroredBoxes;
void ClearMirroredBoxes();
// Appends a box; false (nothing written) when the queue is full or the box
// is empty.
bool PushMirroredBox(MirroredBoxes* queue, const ChartRect& box);

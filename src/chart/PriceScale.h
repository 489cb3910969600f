// The mappings between a laid-out chart's pixels and what it shows: bar
// positions, the bar and date of any position (also beyond the loaded data,
// by counting trading days, weeks or months), values and prices on linear
// and logarithmic scales, the exchange's tick sizes, and the hit tests of
// the mouse handling. Everything reads the context's layout and never
// changes it. Integer divisions truncate toward zero, and so does every
// conversion of a double to an integer; pixel-exact drawing relies on it.
#pragma once

#include "analysis/TrendLineTable.h"
#include "chart/ChartView.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/ScreenPattern.h"

#include <cstddef>
#include <cstdint>

struct ChartView;
struct TrendLineTable;

constexpr int32_t kMaxChartPrice = 21474836;     // prices from the chart never exceed this
constexpr int kIndexMarket = 6;                  // indices: tick 1, no price rounding
constexpr uint32_t kFinerTickFlag = 0x800;       // StockRecord state flags: the finer tick table applies

// Hit-test results of a trend line.
enum TrendLineHit : int { kTrendLineMissed = 0, kTrendLineBody = 1, kTrendLineFirstEnd = 2, kTrendLineSecondEnd = 3 };

// A double as an integer, truncated toward zero; values beyond the 32-bit
// range give its nearest end and NaN gives 0.
int32_t TruncateToInt32(double value);

// --- Bars and dates ---------------------------------------------------------

// The slot's period, 0..2; any other value shows the daily series.
int SlotPeriod(const ChartSlot& slot);
// The adjusted series of the slot's period; null when the context has none.
const PriceSeries* DisplayedSeries(const ChartSlot& slot, const ChartView& ctx);
int32_t DisplayedBarCount(const ChartSlot& slot, const ChartView& ctx);
// The slot's scroll position, or the last bar for a negative one; never
// more than a full series beyond the data.
int32_t LastShownBar(const ChartSlot& slot, const ChartView& ctx);
// last - visibleBarCount - 3: negative when the chart reaches before the data.
int32_t FirstRawShownBar(const ChartSlot& slot, const ChartView& ctx);
// The same, at least 0.
int32_t FirstShownBar(const ChartSlot& slot, const ChartView& ctx);
// Centre of bar b: plot right - 2 - pitch + pitch/2 - (last - b) * pitch.
int32_t BarCentreX(const ChartLayout& layout, int32_t lastShownBar, int32_t bar);

// Trading days (daily), weeks or months from refDate to date; negative for
// an earlier date. Daily counts leave out the closed days between them.
int32_t CountPeriodsBetweenDates(int period, PackedDate date, PackedDate refDate);
// The bar of a date: counted in periods before the first or after the last
// bar, else the first bar on or after it; 0 for an empty series.
int32_t DateToBarIndex(const ChartSlot& slot, const ChartView& ctx, PackedDate date);
int32_t DateToChartX(const ChartSlot& slot, const ChartView& ctx, PackedDate date, int32_t lastShownBar);
// The bar's date, or the date a bar that far before or after the data would
// have (before the data a daily chart gives the first bar's date); 0 for an
// empty series.
PackedDate GetBarDate(const ChartSlot& slot, const ChartView& ctx, int32_t bar);
// The bar's date is the date, or (weekly, monthly) the bar is the first one
// after it.
bool IsDateAtBar(const ChartSlot& slot, const ChartView& ctx, int32_t bar, PackedDate date);

// --- Values and pixels ------------------------------------------------------

double SafeLog10(double value);
// Candle and Ichimoku panes with option bit 15; no other pane has a log range.
bool IsLogScalePane(const ChartSlot& slot, int pane);
int32_t PriceToY(const ChartSlot& slot, const ChartView& ctx, int pane, double price);
// PriceToY on a candle pane, the linear mapping on every other pane.
int32_t ValueToY(const ChartSlot& slot, const ChartView& ctx, int pane, double value);
// ValueToY before its truncation: rows far outside the pane keep their
// true place, so that a line to them can be clipped with its slope intact.
double ValueToExactY(const ChartSlot& slot, const ChartView& ctx, int pane, double value);
// Pixels above the plot bottom.
int32_t ValueToHeight(const ChartSlot& slot, const ChartView& ctx, int pane, double value);
// The price at a row, within 1..kMaxChartPrice.
int32_t YToPrice(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t y);
// The value at a row as the mouse picks it: prices rounded to the stock's
// tick and volumes to its trading unit, y moved onto the rounded value's
// row. 0 for an unknown stock (stockIndex < 0).
void ChartYToValue(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane, int32_t* y,
                   int32_t* valueOut);
// Shares per value of the slot's volume pane: the volume unit of the
// period's series (1, or 1,000 and more for a busy stock's weeks and months).
int32_t PaneVolumeUnit(const ChartSlot& slot, const ChartView& ctx);
// Shares per volume of the slot's series as the screens show them: the
// period's unit, times 1,000 for an index, whose daily volumes are kept in
// thousands. The scale and the value panel show shares through it.
int64_t PaneSharesPerVolume(const ChartSlot& slot, const ChartView& ctx);
// A line whose values were just set on the slot's pane notes the pane's
// volume unit (0 for shares and for every other pane), as its watch reads it.
void NoteLineVolumeUnit(const ChartSlot& slot, const ChartView& ctx, TrendLineRecord* line);
// A volume pane's line keeps the shares it was drawn at: its values count
// in the unit it noted, and a pane whose unit has changed since (the
// series grew past 32 bits, or the split adjustment changed it) reads them
// in its own. Other panes' values as they are.
int32_t LineValueOnPane(const TrendLineRecord& line, int32_t value, int32_t paneUnit);
// A line about to be moved or edited on a pane takes the pane's unit, so
// that the pane's steps add to values of that unit.
void ExpressLineInPaneUnit(TrendLineRecord* line, int32_t paneUnit);
// The step a picked volume is rounded to, in the pane's values: the trading
// unit while the pane counts shares one by one, none (1) once a value counts
// thousands or more.
int32_t VolumeRoundingStep(int32_t tradingUnit, int32_t volumeUnit);
// Keeps a picked value within what the pane kind can show.
void ClampPaneValue(int kind, int32_t* value);

// --- Ticks and price rounding -----------------------------------------------

int32_t GetTickSize(int stockIndex, int32_t price, int market);
// Half up, down or up to the stock's tick; unchanged for stockIndex < 0 or a
// tick below 2.
int32_t RoundPriceToTick(int stockIndex, int32_t price);
int32_t RoundPriceDownToTick(int stockIndex, int32_t price);
int32_t RoundPriceUpToTick(int stockIndex, int32_t price);
// Index values from 1,000 half up to 100, from 10,000 to 1,000.
int32_t RoundIndexValue(int stockIndex, int32_t value);

// --- Hit tests --------------------------------------------------------------

// The bar under x (at least 0) with x moved to that bar's click position
// and the value at y. False for an unknown stock.
bool BarAtPoint(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t* x, int32_t y, int32_t* barOut,
                int32_t* valueOut);
// The shown bar whose body (with its left gap) is under the point, the
// point moved to its centre and the value's row. 0 outside the pane's plot
// (its edges belong to it), over the value window's client area (given in
// the chart window's coordinates, null while the window is hidden), for an
// unknown stock, or between bars.
int BarAtPointInPlot(const ChartSlot* slot, const ChartView* ctx, int pane, int32_t* x, int32_t* y,
                     int32_t* barOut, int32_t* valueOut, const ChartRect* valueWindowArea);
// A TrendLineHit for the line under the point, tried among the selected
// lines first; ctrlHeld makes end hits body hits (a move, not a resize).
int HitTestTrendLine(const TrendLineTable& table, const ChartSlot& slot, const ChartView& ctx, int pane,
                     int32_t x, int32_t y, bool ctrlHeld, int32_t* indexOut);
int HitTestTrendLineOnce(const TrendLineTable& table, const ChartSlot& slot, const ChartView& ctx, int pane,
                         int32_t x, int32_t y, bool ctrlHeld, bool selectedOnly, int32_t* indexOut);
// The rectangle of two points, widened by minWidth on each side when
// narrower than that, else by minHeight above and below when lower.
void RectFromPoints(ChartRect* rectOut, int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t minWidth,
                    int32_t minHeight);
// Win32's test: right and bottom edges lie outside.
inline bool IsPointInRect(const ChartRect& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

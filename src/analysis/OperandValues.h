// The latest numbers of every stock that screening, rankings and sort keys
// compare: 91 items for each of six bar positions (the last and previous
// daily, weekly and monthly bar), kept in the stock's record and filled from
// a chart context whose indicators were just computed. An operand code
// addresses one number as slot x 91 + item.
#pragma once

#include "analysis/ChartContext.h"
#include "stockdb/Codes.h"
#include "stockdb/Limits.h"

#include <cstdint>

// Bar positions (slots) of the operand values.
enum OperandSlot : int {
    kOperandToday = 0,           // last daily bar
    kOperandYesterday = 1,       // the daily bar before it
    kOperandThisWeek = 2,
    kOperandLastWeek = 3,
    kOperandThisMonth = 4,
    kOperandLastMonth = 5,
};

// A value that cannot be computed: its divisor (previous close, previous
// average, width of a price range, mean of high and low) is zero, the bar
// lies outside the series, or the stock's series is too short to compute
// at all. It is a finite number below every real value, so it compares as
// smaller than any price, percentage or count, sorts first in ascending and
// last in descending order, and survives a multiplication or division by
// 100 or 10000 unchanged in kind (still far below every real value, never
// infinite). No value ever stored is NaN or infinite. Code that compares
// or shows values tests for it first; the test also recognises the marker
// after such a scaling.
constexpr double kOperandUnavailable = -1.0e300;
inline bool IsOperandValueUnavailable(double value) { return value <= -1.0e290; }

// Items whose numbers come straight from the bars or need no indicator.
enum OperandItem : int {
    kItemClose = 0,
    kItemUnitPrice = 1,              // trading unit x close
    kItemCloseChange = 2,            // per cent against the previous close
    kItemVolume = 3,
    kItemTradingValue = 4,
    kItemTradingValueAverage5 = 5,
    kItemTradingValueAverage10 = 6,
    kItemRange36Months = 7,
    kItemDailySwingAverage = 8,      // 20 bars, whatever its name says
    kItemPriceAverage = 9,           // 6 price averages
    kItemVolumeAverage = 15,         // 2
    kItemRsi = 17,                   // 3
    kItemRci = 20,                   // 3
    kItemDeviation = 23,             // 3
    kItemStochastics = 26,           // %K, %D, %SD
    kItemMacd = 29,                  // MACD, signal
    kItemDmi = 31,                   // +DI, -DI, ADX
    kItemSroc = 34,
    kItemPsychological = 35,         // 3
    kItemObv = 38,                   // OBV, its average
    kItemIchimokuBase = 40,
    kItemIchimokuConversion = 41,
    kItemIchimokuLagging = 42,
    kItemCloudTop = 43,              // cloud of 25 bars ago, as drawn over this bar
    kItemCloudBottom = 44,
    kItemClose25BarsAgo = 45,
    kItemIchimokuBase25BarsAgo = 46,
    kItemIchimokuConversion25BarsAgo = 47,
    kItemCloudTop52BarsAgo = 48,
    kItemCloudBottom52BarsAgo = 49,
    kItemBollinger = 50,             // centre, +1, -1, +2, -2, +3, -3 sigma
    kItemVolatility = 57,
    kItemOpen = 58,
    kItemHigh = 59,
    kItemLow = 60,
    kItemParabolicSar = 61,
    kItemParabolicPosition = 62,     // 0 buy, 1 sell
    kItemRange3Months = 63,          // 3, 6, 9, 12 months
    kItemVolumeRatio = 67,
    kItemAdvanceDecline = 68,
    kItemPriceAverageChange = 69,    // 6: per cent against the previous bar's average
    kItemUnused75 = 75,              // 75, 76 are always 0
    kItemRange1Month = 77,           // 1, 2, 24 months
    kItemRangeBars = 80,             // 6 spans of bars from the parameters
    kItemDeviationRange = 86,        // 3, 6, 9, 12, 36 months of the first deviation rate
};

// Ichimoku lines are shifted where they are read: the cloud drawn over a
// bar was computed this many bars before it.
constexpr int kCloudShift = 25;
constexpr int kLongCloudShift = 52;

// Where the close of bar lies, in per cent, between the lowest low and the
// highest high of the bars before it: those within months months (months
// > 0; at least the two bars before it) or the last bars bars (months 0).
// 50 for an empty series; bar 0 is measured against its own low and high;
// a window of no bars counts as lowest 2147483647, highest 0.
// kOperandUnavailable when the range has no width or bar lies outside the
// series.
double PositionInRangeOfPrices(const PriceSeries* series, int bar, int months, int bars);
// The same for values[bar] between the lowest and highest of the values
// before it; the window is chosen by the dates of series.
double PositionInRangeOfSeries(const PriceSeries* series, const IntSeries* values, int bar, int months, int bars);

// Whether the item is a range position (kItemRange36Months, the 3..12 and
// 1, 2, 24 months, the spans of bars, the deviation-rate ranges).
bool IsRangeItem(int item);
// A range item at every bar of the block's adjusted series at once, each
// the number OperandItemAt gives for it, in time linear in the bars: the
// windows' lowest and highest slide along the series instead of being
// scanned for each bar (a damaged series whose dates fall back is scanned).
// out has room for the series' count; HasOperandSeries must hold.
void FillRangeItemOfAllBars(const ChartPeriodBlock& block, int item, double* out);
// Any item at every bar of the block's adjusted series, each the number
// OperandItemAt gives for it (range positions as above). out has room for
// the series' count; HasOperandSeries must hold.
void FillItemOfAllBars(const ChartPeriodBlock& block, int tradingUnit, int item, double* out);

// Fills the 91 items of one bar from period block of a context (first
// series set). tradingUnit is the stock's. A bar outside the adjusted
// series gives kOperandUnavailable in every item.
void FillOperandItems(const ChartPeriodBlock& block, int bar, int tradingUnit, double out[kOperandItems]);
// Whether the block has its first series set and bar lies in its adjusted
// series: otherwise every item of the bar is kOperandUnavailable.
bool CanFillOperandItems(const ChartPeriodBlock& block, int bar);
// The first half of it, which a walk over many bars asks once.
bool HasOperandSeries(const ChartPeriodBlock& block);
// One item of FillOperandItems alone, the same number without working out
// the others (a condition reads a handful of the 91). CanFillOperandItems
// must hold.
double OperandItemAt(const ChartPeriodBlock& block, int bar, int tradingUnit, int item);

// Fills operand slot slot of the stock from period period of ctx at bar:
// nothing when the code is not in the stock table; all zero when bar < 0.
// Safe on several threads at once for different stocks and contexts.
void ComputeOperandValues(PackedStockCode code, int slot, int32_t bar, const ChartContext* ctx, int period);
// The same for the record at a stock-table index (the refresh workers,
// which own their index).
void ComputeOperandValuesAt(int index, int slot, int32_t bar, const ChartContext* ctx, int period);

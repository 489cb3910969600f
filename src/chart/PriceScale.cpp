/*
 * Turns bars, dates, prices and volumes into pixels and back, and finds the bar or trend line
 * under the mouse. The slot picks period, scroll position and pane kinds; the context supplies the
 * series and the finished layout, so a layout has to exist before pixel results mean anything.
 * Horizontal work goes from date to bar index to column through DateToBarIndex and BarCentreX;
 * vertical work goes through a pane's geometry, linear or logarithmic. The hit tests at the end
 * combine both directions. Nothing is kept between calls; apart from its arguments the code reads
 * the global stock table for ticks, markets and trading units.
 */
#include "chart/PriceScale.h"

#include "analysis/ChartContext.h"
#include "analysis/TrendLineTable.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Daily counts step over every calendar day between the two dates; dates
// further apart than this are not real chart dates, and only this many
// days are looked at.
constexpr int64_t kMaxCountedDays = 366 * 200;
// Monthly counts: spans up to this many days count 28 days a month.
constexpr int64_t kShortMonthlySpanDays = 240;

// An out-of-range pane gives -1, so callers can test the kind first and index the slot's per-pane
// arrays only after it matched.
int PaneKindOf(const ChartSlot& slot, int pane)
{
    return pane >= 0 && pane < kMaxPanesPerChart ? slot.paneKinds[pane] : -1;
}

bool IsPricePaneKind(int kind) { return kind == kPaneCandles || kind == kPaneIchimoku; }

// Null while no stock table is loaded or the index lies outside it; callers must handle both as an
// unknown stock.
const StockRecord* StockAt(int stockIndex)
{
    if (!g_stockTable || stockIndex < 0 || stockIndex >= g_stockTable->count) return nullptr;
    return &g_stockTable->records[stockIndex];
}

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// delta / perPixel in pixels; a scale that was never laid out maps to 0.
double ToPixels(double delta, double perPixel) { return perPixel > 0 ? delta / perPixel : 0; }

// (v + step/2) - ((v + step/2) rem step): half up to a multiple of the step.
int32_t RoundHalfUpToStep(int32_t value, int32_t step)
{
    // Widened to 64 bits because adding half a step to a price near INT32_MAX would overflow. With
    // step 5, 3003 becomes 3005 and stays there; 3002 becomes 3004, whose remainder 4 is taken off
    // to give 3000.
    const int64_t shifted = static_cast<int64_t>(value) + step / 2;
    return ClampToInt32(shifted - shifted % step);
}

// Carries GetBarDate beyond the loaded bars. The count is signed, negative meaning earlier, and a
// period that is neither weekly nor monthly steps in business days.
PackedDate StepBarDate(int period, PackedDate date, int32_t bars)
{
    if (period == kPeriodWeekly) return AddWeeksToBarDate(date, bars);
    if (period == kPeriodMonthly) return AddMonthsToBarDate(date, bars);
    return AddBusinessDays(date, bars);
}

// Both end days are included, and an empty range gives 0. It makes one calendar lookup per day, so
// callers must bound the span first.
int64_t CountClosedDays(int64_t fromDay, int64_t toDay)
{
    int64_t closed = 0;
    for (int64_t day = fromDay; day <= toDay; ++day) closed += IsMarketHoliday(DateOfDayNumber(day)) ? 1 : 0;
    return closed;
}

// One price band of the tick table. GetTickSize picks the finer column for stocks carrying
// kFinerTickFlag and the standard one otherwise.
struct TickRow {
    int32_t below;      // first price the next row applies to
    int32_t standard;
    int32_t finer;
};
// Rows must stay in ascending order of their limit, since the first row whose limit exceeds the
// price is taken. Each limit is also a multiple of both ticks in the following row, so a price
// rounded up onto a limit is still valid in the next band: 4998 rounds by 5 to 5000, which fits
// the tick of 10.
constexpr TickRow kTickRows[] = {
    {3000, 1, 1},          {5000, 5, 1},           {10000, 10, 1},        {30000, 10, 5},
    {50000, 50, 10},       {100000, 100, 10},      {300000, 100, 50},     {500000, 500, 100},
    {1000000, 1000, 100},  {3000000, 1000, 500},   {5000000, 5000, 1000}, {10000000, 10000, 1000},
    {30000000, 10000, 5000}, {50000000, 50000, 10000},
};
// Applies from 50000000 upward, where the table ends, so the lookup always has a row.
constexpr TickRow kTopTickRow = {INT32_MAX, 100000, 10000};

}  // namespace

int32_t TruncateToInt32(double value)
{
    // Converting a NaN or out-of-range double to an integer is undefined in C++, so these cases
    // are settled before the cast. NaN fails both comparisons below and would otherwise reach it.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// --- Bars and dates ---------------------------------------------------------

int SlotPeriod(const ChartSlot& slot)
{
    return slot.period >= 0 && slot.period < kChartPeriods ? slot.period : kPeriodDaily;
}

const PriceSeries* DisplayedSeries(const ChartSlot& slot, const ChartView& ctx)
{
    return ctx.periods[SlotPeriod(slot)].adjusted;
}

int32_t DisplayedBarCount(const ChartSlot& slot, const ChartView& ctx)
{
    const PriceSeries* series = DisplayedSeries(slot, ctx);
    // Every index into the bars in this code is checked against this count, so a missing series
    // acts as an empty one and a count outside 0 to kMaxDailyBars is pulled into range.
    return series ? std::clamp(series->count, 0, kMaxDailyBars) : 0;
}

int32_t LastShownBar(const ChartSlot& slot, const ChartView& ctx)
{
    const int32_t count = DisplayedBarCount(slot, ctx);
    // An empty series gives -1 here, so callers can't take the result as a valid index into the
    // bars.
    if (slot.scrollPos < 0) return count - 1;
    return std::min(slot.scrollPos, count - 1 + kMaxDailyBars);
}

int32_t FirstRawShownBar(const ChartSlot& slot, const ChartView& ctx)
{
    // With last bar 99 and 60 visible bars this gives 36; with last bar 20 it gives -43, which
    // FirstShownBar raises to 0.
    return ClampToInt32(static_cast<int64_t>(LastShownBar(slot, ctx)) - ctx.layout.visibleBarCount - 3);
}

int32_t FirstShownBar(const ChartSlot& slot, const ChartView& ctx)
{
    return std::max(0, FirstRawShownBar(slot, ctx));
}

int32_t BarCentreX(const ChartLayout& layout, int32_t lastShownBar, int32_t bar)
{
    const int64_t pitch = layout.barPitch;
    const int64_t right = layout.plotColumnRect.right;
    // With the plot's right edge at 1000 and a pitch of 9, the last bar's centre is 1000 - 2 - 9 +
    // 4 = 993 and the bar before it sits at 984. Bars after the last shown one get columns further
    // right. The 64-bit arithmetic lets bars far off screen clamp instead of wrapping.
    return ClampToInt32(right - 2 - pitch + pitch / 2 - (static_cast<int64_t>(lastShownBar) - bar) * pitch);
}

int32_t CountPeriodsBetweenDates(int period, PackedDate date, PackedDate refDate)
{
    const int64_t dateDay = DayNumberOfDate(date), refDay = DayNumberOfDate(refDate);
    // The bound keeps the day-by-day closed-day count finite for nonsense dates, and makes the
    // casts to 32 bits below lossless.
    const int64_t days = std::clamp(dateDay - refDay, -kMaxCountedDays, kMaxCountedDays);
    switch (period) {
    case kPeriodWeekly:
        // Truncation means a date less than a full week away, on either side, counts as 0 weeks.
        return static_cast<int32_t>(days / 7);
    // Dividing by 28 lets the shortest month count as a whole one: 28 days give 1, where 30 would
    // give 0. The switch makes no jump, as 240 / 28 and 241 / 30 are both 8.
    case kPeriodMonthly:
        // The span's length decides, in either direction: a date years
        // before the data counts its months like one years after it.
        return static_cast<int32_t>(std::llabs(days) <= kShortMonthlySpanDays ? days / 28 : days / 30);
    case kPeriodDaily:
        if (days == 0) return 0;
        // The closed days are added back because the span is negative. From a Monday back to the
        // Friday before, with both weekend days closed, -3 + 2 = -1; the forward case below gives
        // 3 - 2 = 1.
        if (days < 0) return static_cast<int32_t>(days + CountClosedDays(refDay + days, refDay));
        return static_cast<int32_t>(days - CountClosedDays(refDay, refDay + days));
    default:
        return static_cast<int32_t>(days);
    }
}

int32_t DateToBarIndex(const ChartSlot& slot, const ChartView& ctx, PackedDate date)
{
    const int32_t count = DisplayedBarCount(slot, ctx);
    if (count == 0) return 0;
    const DailyBar* bars = DisplayedSeries(slot, ctx)->bars;
    const int period = SlotPeriod(slot);
    // The count is zero or negative here. On a weekly chart a date three days before the first bar
    // still maps to bar 0, while one ten days before maps to -1.
    if (date < bars[0].date) return CountPeriodsBetweenDates(period, date, bars[0].date);
    if (date > bars[count - 1].date) {
        return ClampToInt32(static_cast<int64_t>(count) - 1 +
                            CountPeriodsBetweenDates(period, date, bars[count - 1].date));
    }
    // The binary search needs the bars in ascending date order. It can't run off the end, because
    // dates after the last bar have already returned.
    const DailyBar* found =
        std::lower_bound(bars, bars + count, date, [](const DailyBar& bar, PackedDate d) { return bar.date < d; });
    return static_cast<int32_t>(found - bars);
}

int32_t DateToChartX(const ChartSlot& slot, const ChartView& ctx, PackedDate date, int32_t lastShownBar)
{
    return BarCentreX(ctx.layout, lastShownBar, DateToBarIndex(slot, ctx, date));
}

PackedDate GetBarDate(const ChartSlot& slot, const ChartView& ctx, int32_t bar)
{
    const int32_t count = DisplayedBarCount(slot, ctx);
    if (count == 0) return 0;
    const DailyBar* bars = DisplayedSeries(slot, ctx)->bars;
    if (bar >= 0 && bar < count) return bars[bar].date;
    const int period = SlotPeriod(slot);
    if (bar < 0) return StepBarDate(period, bars[0].date, bar);
    // With 100 bars, bar 102 is 102 - 100 + 1 = 3 steps after the last bar's date.
    return StepBarDate(period, bars[count - 1].date, bar - count + 1);
}

bool IsDateAtBar(const ChartSlot& slot, const ChartView& ctx, int32_t bar, PackedDate date)
{
    const PackedDate barDate = GetBarDate(slot, ctx, bar);
    if (barDate == date) return true;
    // A daily bar has to match exactly. Bar 0 has no loaded bar before it to prove that it is the
    // first one after the date, so it too matches only exactly.
    if (SlotPeriod(slot) == kPeriodDaily || bar < 1) return false;
    return barDate > date && GetBarDate(slot, ctx, bar - 1) < date;
}

// --- Values and pixels ------------------------------------------------------

double SafeLog10(double value) { return value > 0 ? std::log10(value) : 0; }

bool IsLogScalePane(const ChartSlot& slot, int pane)
{
    // The kind test must come first: it rejects an out-of-range pane before paneOptions is
    // indexed.
    return IsPricePaneKind(PaneKindOf(slot, pane)) && (slot.paneOptions[pane] & kOptionLogScale) != 0;
}

// Rows grow downward, so the distance above the pane's minimum is taken off the plot bottom. With
// bottom 400, minimum 1000 and 2.5 per pixel, price 1100 lies 40 pixels up, at row 360. On a log
// scale a price of 0 or less shares the row of price 1, since SafeLog10 gives 0 for both.
int32_t PriceToY(const ChartSlot& slot, const ChartView& ctx, int pane, double price)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return 0;
    const double bottom = geometry->plotRect.bottom;
    if (IsLogScalePane(slot, pane)) {
        return TruncateToInt32(bottom - ToPixels(SafeLog10(price) - geometry->logMin, geometry->logPerPixel));
    }
    return TruncateToInt32(bottom - ToPixels(price - geometry->minValue, geometry->valuePerPixel));
}

int32_t ValueToY(const ChartSlot& slot, const ChartView& ctx, int pane, double value)
{
    // Only candle panes follow the log option here; an Ichimoku pane with that option goes through
    // PriceToY for log rows.
    if (PaneKindOf(slot, pane) == kPaneCandles) return PriceToY(slot, ctx, pane, value);
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return 0;
    return TruncateToInt32(geometry->plotRect.bottom - ToPixels(value - geometry->minValue, geometry->valuePerPixel));
}

double ValueToExactY(const ChartSlot& slot, const ChartView& ctx, int pane, double value)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return 0;
    const double bottom = geometry->plotRect.bottom;
    // This choice of scale must stay the same as in ValueToY, or clipped lines would leave the
    // rows the other drawing uses.
    if (PaneKindOf(slot, pane) == kPaneCandles && IsLogScalePane(slot, pane))
        return bottom - ToPixels(SafeLog10(value) - geometry->logMin, geometry->logPerPixel);
    return bottom - ToPixels(value - geometry->minValue, geometry->valuePerPixel);
}

// The height is truncated, not the row, so the plot bottom minus this can differ from PriceToY by
// a pixel. At 41.2 pixels above a bottom of 400 the height is 41, giving row 359, while PriceToY
// truncates 358.8 to 358.
int32_t ValueToHeight(const ChartSlot& slot, const ChartView& ctx, int pane, double value)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return 0;
    if (IsLogScalePane(slot, pane)) {
        return TruncateToInt32(ToPixels(SafeLog10(value) - geometry->logMin, geometry->logPerPixel));
    }
    return TruncateToInt32(ToPixels(value - geometry->minValue, geometry->valuePerPixel));
}

// Inverts PriceToY, but both directions truncate, so a round trip need not return the same price.
// With bottom 400, minimum 1000 and 2.5 per pixel, price 1103 goes to row 358, which reads back as
// 1105. A pane without geometry gives the lowest price, 1.
int32_t YToPrice(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t y)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return 1;
    const double rows = static_cast<double>(geometry->plotRect.bottom) - y;
    const int32_t price =
        IsLogScalePane(slot, pane)
            ? TruncateToInt32(std::pow(10.0, rows * geometry->logPerPixel + geometry->logMin))
            : TruncateToInt32(rows * geometry->valuePerPixel + geometry->minValue);
    return std::clamp(price, 1, kMaxChartPrice);
}

int32_t PaneVolumeUnit(const ChartSlot& slot, const ChartView& ctx)
{
    const int period = SlotPeriod(slot);
    return period >= 0 && period < kChartPeriods ? VolumeUnitOf(ctx.periods[period]) : 1;
}

int64_t PaneSharesPerVolume(const ChartSlot& slot, const ChartView& ctx)
{
    // The unit is widened before multiplying so the product is formed in 64 bits.
    return int64_t{PaneVolumeUnit(slot, ctx)} * SharesPerDailyVolume(slot.code);
}

void NoteLineVolumeUnit(const ChartSlot& slot, const ChartView& ctx, TrendLineRecord* line)
{
    // Only volume lines carry a unit; a unit of 1 is stored as 0, the same mark other panes' lines
    // get.
    const int32_t unit = line->paneKind == kPaneVolume ? PaneVolumeUnit(slot, ctx) : 1;
    line->volumeUnit = unit > 1 ? unit : 0;
}

// Goes through shares: the value times the line's own unit, divided by the pane's. A value of
// 2500000 drawn at unit 1 reads 2500 on a pane of unit 1000. In that pane 1499 shares become 1,
// 1500 become 2 and -1500 become -2.
int32_t LineValueOnPane(const TrendLineRecord& line, int32_t value, int32_t paneUnit)
{
    const int64_t lineUnit = LineVolumeUnit(line), unit = paneUnit > 1 ? paneUnit : 1;
    if (line.paneKind != kPaneVolume || lineUnit == unit) return value;
    const int64_t shares = value * lineUnit;
    // Rounded to the nearest value of the pane, halves away from zero.
    const int64_t onPane = (shares >= 0 ? shares + unit / 2 : shares - unit / 2) / unit;
    return static_cast<int32_t>(std::clamp<int64_t>(onPane, INT32_MIN, INT32_MAX));
}

void ExpressLineInPaneUnit(TrendLineRecord* line, int32_t paneUnit)
{
    if (line->paneKind != kPaneVolume) return;
    line->value1 = LineValueOnPane(*line, line->value1, paneUnit);
    line->value2 = LineValueOnPane(*line, line->value2, paneUnit);
    // The unit has to change last. LineValueOnPane reads the line's old unit, and setting the new
    // one first would leave both values unconverted.
    line->volumeUnit = paneUnit > 1 ? paneUnit : 0;
}

int32_t VolumeRoundingStep(int32_t tradingUnit, int32_t volumeUnit) { return volumeUnit > 1 ? 1 : tradingUnit; }

void ChartYToValue(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane, int32_t* y,
                   int32_t* valueOut)
{
    const StockRecord* stock = StockAt(stockIndex);
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!stock || !geometry) {
        *valueOut = 0;
        // The row is left untouched in this case.
        return;
    }
    const int kind = PaneKindOf(slot, pane);
    if (IsPricePaneKind(kind)) {
        int32_t price = YToPrice(slot, ctx, pane, *y);
        const int market = stock->info.market;
        // Indices keep the exact value and the mouse's own row; for stocks the row is moved even
        // when the tick is 1, onto the row of the whole price.
        if (market != kIndexMarket) {
            const int32_t tick = GetTickSize(stockIndex, price, market);
            // Near the top the rounding can pass the limit: with a tick of 5000, 21474836 rounds
            // to 21475000, so the price is clamped again before it is handed out.
            if (tick > 1) price = RoundHalfUpToStep(price, tick);
            *y = PriceToY(slot, ctx, pane, price);
        }
        *valueOut = std::clamp(price, 1, kMaxChartPrice);
        return;
    }
    const double bottom = geometry->plotRect.bottom;
    int32_t value = TruncateToInt32((bottom - *y) * geometry->valuePerPixel + geometry->minValue);
    // Volumes snap like prices: with a trading unit of 100, 12345 becomes 12300 and the row
    // follows. Other kinds return the value under the mouse and keep the row.
    if (kind == kPaneVolume) {
        const int32_t unit = VolumeRoundingStep(stock->info.tradingUnit, PaneVolumeUnit(slot, ctx));
        if (unit > 1) value = RoundHalfUpToStep(value, unit);
        *y = TruncateToInt32(bottom - ToPixels(static_cast<double>(value) - geometry->minValue, geometry->valuePerPixel));
    }
    *valueOut = value;
}

// Kinds without a case, handled by the default, have no limits and keep their value.
void ClampPaneValue(int kind, int32_t* value)
{
    switch (kind) {
    case kPaneCandles:
    case kPaneIchimoku:
        *value = std::max(*value, 1);
        break;
    case kPaneVolume:
    case kPaneVolumeRatio:
    case kPaneAdvanceDecline:
        *value = std::max(*value, 0);
        break;
    case kPaneRsi:
    case kPaneStochastics:
    case kPaneDmi:
    case kPanePsychological:
        *value = std::clamp(*value, 0, 10000);
        break;
    case kPaneRci:
        *value = std::clamp(*value, -10000, 10000);
        break;
    default:
        break;
    }
}

// --- Ticks and price rounding -----------------------------------------------

int32_t GetTickSize(int stockIndex, int32_t price, int market)
{
    // A tick of 1 makes every rounding function leave index prices alone. An unknown stock does
    // not stop the lookup below; it simply uses the standard column.
    if (market == kIndexMarket) return 1;
    const StockRecord* stock = StockAt(stockIndex);
    const bool finer = stock && (stock->stateFlags & kFinerTickFlag) != 0;
    const TickRow* row = &kTopTickRow;
    for (const TickRow& candidate : kTickRows) {
        // The limit itself belongs to the next row: 2999 has a tick of 1, while 3000 has a
        // standard tick of 5.
        if (price < candidate.below) {
            row = &candidate;
            break;
        }
    }
    return finer ? row->finer : row->standard;
}

namespace {

// The stock's tick at the price, 0 when prices are not rounded.
int32_t RoundingTick(int stockIndex, int32_t price)
{
    const StockRecord* stock = StockAt(stockIndex);
    if (!stock) return 0;
    const int32_t tick = GetTickSize(stockIndex, price, stock->info.market);
    return tick < 2 ? 0 : tick;
}

}  // namespace

int32_t RoundPriceToTick(int stockIndex, int32_t price)
{
    const int32_t tick = RoundingTick(stockIndex, price);
    return tick ? RoundHalfUpToStep(price, tick) : price;
}

int32_t RoundPriceDownToTick(int stockIndex, int32_t price)
{
    const int32_t tick = RoundingTick(stockIndex, price);
    return tick ? price - price % tick : price;
}

int32_t RoundPriceUpToTick(int stockIndex, int32_t price)
{
    const int32_t tick = RoundingTick(stockIndex, price);
    if (!tick) return price;
    // Adding one less than the tick leaves exact multiples in place: with tick 5, 3000 becomes
    // 3004 and falls back to 3000, while 3001 becomes 3005 and stays.
    const int64_t raised = static_cast<int64_t>(price) - 1 + tick;
    return ClampToInt32(raised - raised % tick);
}

int32_t RoundIndexValue(int stockIndex, int32_t value)
{
    if (stockIndex < 0 || value < 1000) return value;
    // 1250 gives 1300, 9960 gives 10000 and 12345 gives 12000.
    return RoundHalfUpToStep(value, value < 10000 ? 100 : 1000);
}

// --- Hit tests --------------------------------------------------------------

bool BarAtPoint(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t* x, int32_t y, int32_t* barOut,
                int32_t* valueOut)
{
    const int stockIndex = FindStockIndex(slot.code);
    if (stockIndex < 0) return false;
    const ChartLayout& layout = ctx.layout;
    // A layout with no pitch yet would otherwise divide by zero below.
    const int64_t pitch = std::max(1, layout.barPitch);
    const int64_t right = layout.plotColumnRect.right;
    const int64_t last = LastShownBar(slot, ctx);
    // With the right edge at 1000 and a pitch of 9, columns 989 to 997 belong to the last bar and
    // 988 starts the one before. The returned column is the bar's rightmost, 997, not its centre.
    // Columns further right count towards later bars, so the result can lie beyond the data.
    const int32_t bar = ClampToInt32(std::max<int64_t>(0, last + (*x + 3 - right) / pitch));
    *x = ClampToInt32(right - 3 + (bar - last) * pitch);
    *barOut = bar;
    // The mapping moves the row it is given; a copy is passed because this function reports no
    // row.
    int32_t row = y;
    ChartYToValue(slot, stockIndex, ctx, pane, &row, valueOut);
    ClampPaneValue(PaneKindOf(slot, pane), valueOut);
    return true;
}

int BarAtPointInPlot(const ChartSlot* slot, const ChartView* ctx, int pane, int32_t* x, int32_t* y,
                     int32_t* barOut, int32_t* valueOut, const ChartRect* valueWindowArea)
{
    if (!slot || !ctx || pane < 0 || pane >= LayoutPaneCount(*slot)) return 0;
    const ChartRect& plot = ctx->layout.panes[pane].plotRect;
    if (*x < plot.left || *x > plot.right || *y < plot.top || *y > plot.bottom) return 0;
    if (valueWindowArea && IsPointInRect(*valueWindowArea, *x, *y)) return 0;
    const int stockIndex = FindStockIndex(slot->code);
    if (stockIndex < 0) return 0;
    const ChartLayout& layout = ctx->layout;
    const int32_t gap = layout.barGap;
    // The tested span starts one gap left of the body. With pitch 9, gap 1 and centre 993, the
    // width is 7, the body starts at 990 and columns 989 to 997 hit, which meets the next bar's
    // 980 to 988 without a hole. Wider gaps leave columns that hit nothing.
    const int32_t width = layout.barPitch - 2 * gap;
    const int32_t last = LastShownBar(*slot, *ctx), first = FirstShownBar(*slot, *ctx);
    // Runs from the newest bar back, so where two spans share a column the later bar wins.
    for (int32_t bar = last; bar >= first; --bar) {
        const int32_t centre = BarCentreX(layout, last, bar);
        const int32_t left = centre - width / 2;
        if (left - gap <= *x && *x <= left + width) {
            *x = centre;
            *barOut = bar;
            ChartYToValue(*slot, stockIndex, *ctx, pane, y, valueOut);
            ClampPaneValue(PaneKindOf(*slot, pane), valueOut);
            return 1;
        }
    }
    return 0;
}

void RectFromPoints(ChartRect* rectOut, int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t minWidth,
                    int32_t minHeight)
{
    ChartRect rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // The minimum is added on both sides, so a width of 0 with a minimum of 4 becomes 8.
    if (rect.right - rect.left < minWidth) {
        rect.left -= minWidth;
        rect.right += minWidth;
    } else if (rect.bottom - rect.top < minHeight) {
        rect.top -= minHeight;
        rect.bottom += minHeight;
    }
    *rectOut = rect;
}

namespace {

// One end of a line in pixels. The flag remembers which stored end it is, because the ends get
// ordered by date before testing.
struct LineEndPixel {
    int32_t x;
    int32_t y;
    bool isFirstEnd;
};

// Under IsPointInRect the right and bottom edges are outside, so a half size of 6 covers 12
// columns and rows, from -6 to +5.
ChartRect SquareAround(const LineEndPixel& end, int32_t halfSize)
{
    return ChartRect{end.x - halfSize, end.y - halfSize, end.x + halfSize, end.y + halfSize};
}

// Rectangles that merely touch along an edge don't overlap.
bool RectsOverlap(const ChartRect& a, const ChartRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The line's row at column x, by integer interpolation between its ends.
int32_t LineRowAt(const LineEndPixel& a, const LineEndPixel& b, int32_t x)
{
    // Must not be 0; HitTestLinePixels sends lines whose ends share a column to the upright test
    // instead.
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    return ClampToInt32(a.y + (static_cast<int64_t>(x) - a.x) * (static_cast<int64_t>(b.y) - a.y) / dx);
}

// The widened box first limits the test to the line's own extent. Then the rows the line passes
// within 8 columns either side must contain the point, so steep lines get a tall target and flat
// ones at least 4 rows either way. From (100,200) to (200,250), at column 150 the rows are 221 and
// 229, so 221 to 228 hit.
bool IsOnSlopedLine(const LineEndPixel& a, const LineEndPixel& b, int32_t x, int32_t y)
{
    ChartRect box;
    RectFromPoints(&box, a.x, b.x, a.y, b.y, 4, 4);
    if (!IsPointInRect(box, x, y)) return false;
    const int32_t left = LineRowAt(a, b, x - 8), right = LineRowAt(a, b, x + 8);
    ChartRect near = {x - 8, std::min(left, right), x + 8, std::max(left, right)};
    if (near.bottom - near.top < 4) {
        near.top -= 4;
        near.bottom += 4;
    }
    return IsPointInRect(near, x, y);
}

// A is the end with the earlier date. Ends first, then the line itself.
int HitTestLinePixels(const LineEndPixel& a, const LineEndPixel& b, bool sameDate, bool sameValue,
                      int32_t penWidth, int32_t x, int32_t y, bool ctrlHeld)
{
    // A pen width of 1 gives 3, hence end squares of half size 6 and outer ones of 7; a width of 0
    // or less counts as 2.
    const int32_t t = (penWidth > 0 ? penWidth : 2) + 2;
    const ChartRect outerA = SquareAround(a, 2 * t + 1), outerB = SquareAround(b, 2 * t + 1);
    // On a very short line the end squares cover each other. Their shared area grabs the body,
    // otherwise such a line could only be resized, never moved, without Ctrl.
    if (RectsOverlap(outerA, outerB) && IsPointInRect(outerA, x, y) && IsPointInRect(outerB, x, y)) {
        return kTrendLineBody;
    }
    for (const LineEndPixel* end : {&a, &b}) {
        if (IsPointInRect(SquareAround(*end, 2 * t), x, y)) {
            if (ctrlHeld) return kTrendLineBody;
            return end->isFirstEnd ? kTrendLineFirstEnd : kTrendLineSecondEnd;
        }
    }
    // Two dates can share a bar (a weekend date and the Monday after it);
    // such a line stands upright like one of a single date.
    const bool upright = sameDate || a.x == b.x;
    if (!upright && !sameValue) return IsOnSlopedLine(a, b, x, y) ? kTrendLineBody : kTrendLineMissed;
    // A line that is both level and upright, with its ends on one spot, goes through both of the
    // following tests.
    if (sameValue) {
        const bool between = x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x);
        if (between && std::abs(y - a.y) <= 8) return kTrendLineBody;
    }
    if (upright) {
        const bool between = y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
        if (between && std::abs(x - a.x) <= 8) return kTrendLineBody;
    }
    return kTrendLineMissed;
}

// Candle and Ichimoku panes share their lines, since both show prices; elsewhere the kinds must be
// equal.
bool PaneShowsLineKind(int paneKind, int lineKind)
{
    if (IsPricePaneKind(paneKind)) return IsPricePaneKind(lineKind);
    return paneKind == lineKind;
}

}  // namespace

int HitTestTrendLineOnce(const TrendLineTable& table, const ChartSlot& slot, const ChartView& ctx, int pane,
                         int32_t x, int32_t y, bool ctrlHeld, bool selectedOnly, int32_t* indexOut)
{
    // The output index is written only on a hit, so callers must not read it after a miss.
    if (pane < 0 || pane >= LayoutPaneCount(slot) || DisplayedBarCount(slot, ctx) < 2) return kTrendLineMissed;
    const int kind = PaneKindOf(slot, pane);
    const int32_t last = LastShownBar(slot, ctx);
    const PackedDate shownFrom = GetBarDate(slot, ctx, FirstShownBar(slot, ctx));
    const PackedDate shownTo = GetBarDate(slot, ctx, last);
    const int32_t count = std::clamp(table.count, 0, kMaxTrendLines);
    // Later records are tried first, so of two lines under the point the one stored last wins.
    for (int32_t i = count - 1; i >= 0; --i) {
        const TrendLineRecord& line = table.records[i];
        if (selectedOnly && !line.selected) continue;
        if (line.code != slot.code || line.period != slot.period || !PaneShowsLineKind(kind, line.paneKind)) continue;
        // A is the earlier end; with equal dates the second end.
        const bool firstIsA = line.date1 < line.date2;
        const PackedDate dateA = firstIsA ? line.date1 : line.date2, dateB = firstIsA ? line.date2 : line.date1;
        // Both ends are converted to the pane's volume unit before they are compared or placed, so
        // a line drawn in another unit is hit where its shares lie on this pane.
        const int32_t unit = PaneVolumeUnit(slot, ctx);
        const int32_t valueA = LineValueOnPane(line, firstIsA ? line.value1 : line.value2, unit);
        const int32_t valueB = LineValueOnPane(line, firstIsA ? line.value2 : line.value1, unit);
        // Lines wholly outside the shown dates are skipped before any pixel work; one that only
        // partly reaches in is still tested.
        if (dateA > shownTo || dateB < shownFrom) continue;
        const LineEndPixel a = {DateToChartX(slot, ctx, dateA, last), ValueToY(slot, ctx, pane, valueA), firstIsA};
        const LineEndPixel b = {DateToChartX(slot, ctx, dateB, last), ValueToY(slot, ctx, pane, valueB), !firstIsA};
        const int hit = HitTestLinePixels(a, b, dateA == dateB, valueA == valueB, line.penWidth, x, y, ctrlHeld);
        if (hit != kTrendLineMissed) {
            *indexOut = i;
            return hit;
        }
    }
    return kTrendLineMissed;
}

int HitTestTrendLine(const TrendLineTable& table, const ChartSlot& slot, const ChartView& ctx, int pane,
                     int32_t x, int32_t y, bool ctrlHeld, int32_t* indexOut)
{
    // The selected lines get a pass of their own, so a selected line wins over an unselected one
    // stored after it. The second pass covers all lines, and the selected ones simply miss again.
    const int hit = HitTestTrendLineOnce(table, slot, ctx, pane, x, y, ctrlHeld, true, indexOut);
    if (hit != kTrendLineMissed) return hit;
    return HitTestTrendLineOnce(table, slot, ctx, pane, x, y, ctrlHeld, false, indexOut);
}

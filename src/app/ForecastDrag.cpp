/*
 * Shapes forecast candles at the end of a chart's daily series. A drag runs through
 * BeginForecastDrag, which fills a ForecastDrag, then MoveForecastCandle for the pointer's
 * positions, then FinishForecastDrag. Moves change the adjusted daily series alone; the raw
 * series, the weekly and monthly bars, the indicators and the other charts of the stock catch up
 * on release through PropagateForecastCandles. The steps share g_forecast[slot], and on a daily
 * chart the candles are the last forecastCount bars of the series.
 */
#include "app/ForecastDrag.h"

#include "analysis/ComputeIndicators.h"
#include "app/ChartSlots.h"
#include "app/FrameView.h"
#include "app/MouseDrag.h"
#include "chart/PriceScale.h"
#include "stockdb/Limits.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstring>

namespace {

PriceSeries* AdjustedDaily(int slot) { return SlotView(slot)->periods[kPeriodDaily].adjusted; }
PriceSeries* RawDaily(int slot) { return SlotView(slot)->periods[kPeriodDaily].raw; }

bool HasRealtimeBar(int slot)
{
    // A code that is not in the stock table gives a negative index and counts as having no
    // real-time bar.
    const int index = FindStockIndex(CurrentSlot(slot).code);
    return index >= 0 && g_stockTable->records[index].staleMark != kLastBarFinished;
}

bool UsableSlot(int slot) { return IsShownSlot(slot) && HasChartContextBuffers(SlotView(slot)); }

// The volume of a reset candle: the bar before it, as the nearest day the
// chart knows.
int32_t ResetVolume(const PriceSeries& series, int32_t bar)
{
    return bar >= 1 && bar - 1 < series.count ? series.bars[bar - 1].volume : 0;
}

// The bars the chart loaded from the price file, without any forecast candle.
int32_t RealBarCount(int slot)
{
    // Counted by date and not by forecastCount, which PropagateForecastCandles sets to 1 on weekly
    // and monthly charts. With 103 bars of which the last three are dated after newestLoadedDate,
    // the result is 100.
    const PriceSeries* series = AdjustedDaily(slot);
    int32_t real = std::clamp(series->count, 0, kMaxDailyBars);
    const PackedDate newest = SlotView(slot)->newestLoadedDate;
    while (real > 0 && series->bars[real - 1].date > newest) --real;
    return real;
}

}  // namespace

bool BeginForecastDrag(int slot, int32_t bar, bool atEnd, ForecastDrag* out)
{
    // Set before the first refusal, so a drag that did not start names no slot.
    out->slot = -1;
    if (!UsableSlot(slot)) return false;
    PriceSeries* series = AdjustedDaily(slot);
    const int32_t count = series->count;
    if (count < 1 || count > kMaxDailyBars) return false;
    // An append must name the place just past the end; an edit needs a bar before it, because the
    // price limit is taken from bar - 1.
    if (atEnd ? bar != count : (bar < 1 || bar >= count)) return false;
    if (atEnd && count >= kMaxDailyBars) return false;
    ForecastState& forecast = g_forecast[slot];
    // Read before the mode becomes kForecastPlacing below, since the choice of reset depends on
    // the mode the drag found.
    const int32_t oldMode = forecast.forecastMode;
    const bool realtimeBar = HasRealtimeBar(slot);
    // A last bar still forming counts as the first candle: with 100 bars, appending one gives 101
    // bars and a forecastCount of 2.
    if (forecast.forecastCount == 0 && realtimeBar) forecast.forecastCount = 1;
    bool reset = true;
    if (atEnd) {
        // The copy fills the new bar completely; only its date moves on, to the next trading day.
        DailyBar added = series->bars[count - 1];
        added.date = NextTradingDate(added.date);
        series->bars[count] = added;
        series->count = count + 1;
        ++forecast.forecastCount;
    } else {
        // The forming bar keeps its own open, high, low and volume. With 101 bars and a
        // forecastCount of 2 it is bar 99, so dragging bar 99 does not reset while dragging bar
        // 100 does.
        const bool firstOfRealtime = realtimeBar && bar == count - forecast.forecastCount;
        reset = !((oldMode == kForecastNone || oldMode == kForecastPlacing) || firstOfRealtime);
        if (oldMode == kForecastCarried) series->bars[bar].date = NextTradingDate(series->bars[bar - 1].date);
    }
    forecast.forecastCount = std::clamp(forecast.forecastCount, 0, std::min(series->count, kMaxForecastCandles));
    forecast.forecastLast = bar;
    forecast.forecastMode = kForecastPlacing;
    *out = ForecastDrag{slot, bar, reset};
    return true;
}

void MoveForecastCandle(const ForecastDrag& drag, int64_t valueAtPointer)
{
    if (!UsableSlot(drag.slot)) return;
    PriceSeries* series = AdjustedDaily(drag.slot);
    if (drag.bar < 1 || drag.bar >= series->count) return;
    const int32_t close = ClampToPriceLimit(drag.slot, drag.bar - 1, valueAtPointer);
    SetForecastClose(&series->bars[drag.bar], close, drag.reset, ResetVolume(*series, drag.bar));
    RedrawChart(drag.slot);
}

void FinishForecastDrag(const ForecastDrag& drag)
{
    if (!UsableSlot(drag.slot)) return;
    // Set first, because PropagateForecastCandles copies this mode into the other charts.
    g_forecast[drag.slot].forecastMode = kForecastShown;
    PropagateForecastCandles(drag.slot);
}

void RecomputeForecastChart(int slot)
{
    if (!UsableSlot(slot)) return;
    ChartView* ctx = SlotView(slot);
    PriceSeries* adjusted = AdjustedDaily(slot);
    PriceSeries* raw = RawDaily(slot);
    const int32_t count = std::clamp(adjusted->count, 0, kMaxDailyBars);
    // Held to count, so that count - candles below never becomes negative.
    const int32_t candles = std::clamp(g_forecast[slot].forecastCount, 0, count);
    raw->count = std::clamp(raw->count, 0, kMaxDailyBars);
    // The candles stand after the real bars in both series.
    if (candles > 0) memcpy(raw->bars + count - candles, adjusted->bars + count - candles, candles * sizeof(DailyBar));
    raw->count = count;
    BuildPeriodBlocks(ctx);
    ComputeIndicators(CurrentSlot(slot).code, ctx);
    RedrawChart(slot);
}

void PropagateForecastCandles(int slot)
{
    if (!UsableSlot(slot)) return;
    RecomputeForecastChart(slot);
    const PriceSeries* source = AdjustedDaily(slot);
    const ForecastState& from = g_forecast[slot];
    const int32_t count = std::clamp(source->count, 0, kMaxDailyBars);
    const int32_t candles = std::clamp(from.forecastCount, 0, count);
    for (int other = 0; other < CurrentChartCount(); ++other) {
        if (other == slot || !UsableSlot(other) || CurrentSlot(other).code != CurrentSlot(slot).code) continue;
        // Source bars 103 with 3 candles need exactly 100 real bars here; older candles of the
        // other chart are not counted and get overwritten.
        PriceSeries* target = AdjustedDaily(other);
        // The other chart must hold the same real bars: the candles go right after them.
        if (RealBarCount(other) != count - candles) continue;
        memcpy(target->bars + count - candles, source->bars + count - candles, candles * sizeof(DailyBar));
        target->count = count;
        ForecastState& to = g_forecast[other];
        to.forecastMode = from.forecastMode;
        to.forecastLast = from.forecastLast;
        // RecomputeForecastChart copies this many candles into the raw series, so the reduction to
        // 1 must wait until that call is done.
        to.forecastCount = candles;
        RecomputeForecastChart(other);
        // A weekly or monthly chart shows them as one forecast bar.
        if (CurrentSlot(other).period != kPeriodDaily && candles > 0) to.forecastCount = 1;
    }
}

void EraseForecastCandle()
{
    const int slot = g_frame.selectedSlot;
    if (IsShownSlot(slot) && g_forecast[slot].forecastCount >= 2 && HasChartContextBuffers(SlotView(slot))) {
        ChartView* ctx = SlotView(slot);
        for (PriceSeries* series : {ctx->periods[kPeriodDaily].adjusted, ctx->periods[kPeriodDaily].raw})
            if (series->count > 0) --series->count;
        // Falls together with both series, so the candles are still the last forecastCount bars
        // when they are copied on.
        --g_forecast[slot].forecastCount;
        // The weekly and monthly bars, the indicators and the other charts
        // of the same stock follow.
        PropagateForecastCandles(slot);
        return;
    }
    LoadAllChartSlots();
    RedrawAllCharts();
}

int IsForecastCandleSpot(int* outAtEnd)
{
    if (outAtEnd) *outAtEnd = 0;
    const int slot = g_frame.hoverSlot, pane = g_frame.hoverPane, bar = g_frame.hoverBar;
    if (slot < 0 || pane < 0 || bar < 0 || !IsShownSlot(slot) || pane >= kMaxPanesPerChart) return 0;
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView* ctx = SlotView(slot);
    const int kind = chart.paneKinds[pane];
    if (chart.period != kPeriodDaily || (kind != kPaneCandles && kind != kPaneIchimoku)) return 0;
    if (!HasChartContextBuffers(ctx)) return 0;
    const int32_t count = ctx->periods[kPeriodDaily].adjusted->count;
    const ForecastState& forecast = g_forecast[slot];
    if (count < 1 || forecast.forecastMode == kForecastPlacing) return 0;
    // Without candles or a forming bar, the place past the end is the only spot.
    int32_t first = count;
    if (forecast.forecastMode == kForecastShown || forecast.forecastMode == kForecastCarried) {
        first = count - forecast.forecastCount;
    } else {
        // A last bar still being formed by real-time quotes may be edited.
        const int index = FindStockIndex(chart.code);
        if (index >= 0 && g_stockTable->records[index].staleMark != kLastBarFinished) first = count - 1;
    }
    // With 100 bars and 2 candles the spots are 98, 99 and 100, the last one appending. The other
    // bound keeps a run within kMaxForecastCandles.
    if (bar < first || bar > std::min(first + kMaxForecastCandles - 1, count)) return 0;
    if (outAtEnd) *outAtEnd = bar == count ? 1 : 0;
    return 1;
}

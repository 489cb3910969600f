// Forecast candles shaped with the mouse: the start of a drag on a forecast
// spot (a new candle appended after the last bar, or an existing one taken
// up), the close that follows the pointer within the daily price limit,
// the release that recomputes the chart, and the copy of the candles into
// every other chart of the pattern that shows the same stock. The candles
// live only in the charts' series: nothing here reaches the price cache or
// a price file.
#pragma once

#include <cstdint>

struct ForecastDrag {
    int32_t slot;       // -1 none
    int32_t bar;        // the candle being shaped, in the adjusted daily series
    bool reset;         // open, high, low and volume follow the close
};

// The start in chart slot at bar (atEnd: just past the last bar). False,
// and nothing changed, outside charts 0..2, for a chart without bars, a
// bar outside the forecast places, or a series that already holds 5120
// bars when one more is needed.
bool BeginForecastDrag(int slot, int32_t bar, bool atEnd, ForecastDrag* out);
// The candle's close set to the value at the pointer, limited against the
// previous bar's close.
void MoveForecastCandle(const ForecastDrag& drag, int64_t valueAtPointer);
// The release: mode 2, the chart recomputed, the candles copied on.
void FinishForecastDrag(const ForecastDrag& drag);
// The forecast candles of the adjusted daily series copied into the raw
// one, weekly and monthly bars rebuilt, indicators computed, chart redrawn.
void RecomputeForecastChart(int slot);
// RecomputeForecastChart, then every other chart of the pattern showing
// the same stock takes the same candles (whole bars; a chart without room
// for them is left as it is).
void PropagateForecastCandles(int slot);

// Escape: the newest of two or more forecast candles of the selected chart
// removed; with fewer, every chart reloaded without them.
void EraseForecastCandle();
// 1 when the bar under the mouse is where a forecast candle can be placed
// or edited; outAtEnd (may be null) 1 when it is just past the last bar.
int IsForecastCandleSpot(int* outAtEnd);

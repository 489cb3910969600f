// Forecast bars: candles a chart slot appends after its latest bar to try
// out a price.
#pragma once

struct ChartContext;

// Whether the chart slot showing the context shows forecast bars; never
// for a context that belongs to no chart slot (a picture copy).
bool SlotShowsForecastBars(const ChartContext& ctx);

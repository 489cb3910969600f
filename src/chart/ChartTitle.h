// The text in a chart's title bar: the stock's code and name, the chart's
// period, the stock's market and trading unit, the date of its latest
// price, and whether that bar is a forecast, final, or a quote of a time.
#pragma once

#include "chart/ChartLimits.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

struct UiWordTable;

// The latest-quote time of a stock whose last bar is final.
constexpr int32_t kNoQuoteTime = 0x7fffffff;

// The slot's period name (daily, weekly or monthly bars) of the word table.
const char* PeriodWord(const ChartSlot& slot, const UiWordTable& words);
// The name of a market number; empty outside the table.
const char* MarketName(int market, const UiWordTable& words);

// The title of the slot's stock (stockIndex from FindStockIndex); empty for
// a stock that is not in the stock table. showsForecastBars: the chart
// slot shows forecast bars (never for a chart that is no slot's).
// newestLoadedDate: the newest real bar the chart loaded, the date the
// title shows; 0 when it loaded none, and the title then says so.
void FormatChartTitle(const ChartSlot& slot, int stockIndex, bool showsForecastBars, PackedDate newestLoadedDate,
                      const UiWordTable& words, char out[kChartTitleBytes]);

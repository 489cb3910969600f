// Fixed capacities of the main window and the program's run: its charts,
// the buffers made once at start-up, and the bounded message pump.
#pragma once

#include "stockdb/ScreenPattern.h"

constexpr int kChartSlots = kMaxChartsPerPattern;   // charts of the main window: one per chart of a pattern
constexpr int kMaxForecastCandles = 48;             // forecast candles appended after a chart's last bar
constexpr int kPumpMessageLimit = 100;              // messages handled per pump, so that a flood cannot hold long work
constexpr int kSectorCount = 33;                    // industry sectors: index codes "1051".."1083", numbers "321".."353"
constexpr int kWorkSeriesCount = 2;                 // work series of the price import, maintenance and quote merge
constexpr int kShadingBands = 50;                   // price bands of the volume-by-price shading
constexpr int kGreyLevels = 33;                     // grey levels of the shading

// A demo market opened as the program opens its data folder, every stock
// recomputed with the advance/decline count, and one stock loaded into a
// chart context with all its series: what the chart picture and the paint
// benchmark draw.
#pragma once

#include "demodata/DemoMarket.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>
#include <initializer_list>
#include <string>

struct ChartContext;

struct DemoPane {
    int kind;
    uint32_t options;
};
// A chart of the stock: the period, the bar width, the panes (at most
// twelve), the newest bar in view and 32 pixels of right margin; group 0.
ChartSlot DemoChartSlot(PackedStockCode code, int period, int barWidth, std::initializer_list<DemoPane> panes);

// Writes the demo market into a new folder under the system's temporary
// folder, loads its settings, stock table and split table, and recomputes
// every stock; the folder becomes the data root. Empty on failure (the
// reason written to stderr).
std::string OpenDemoMarket(const DemoMarketOptions& options);
// Releases the tables and removes the folder.
void CloseDemoMarket(const std::string& folder);
// The stock's daily, weekly and monthly series and every indicator series
// in the context (whose buffers exist); false for a code not in the table.
bool LoadDemoChart(PackedStockCode code, ChartContext* ctx);

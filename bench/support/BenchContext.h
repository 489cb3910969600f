// A chart context holding the full daily series of BenchSeries.h as the
// only stock of the table (trading unit 100), with the user's default
// periods and the thread's kernel scratch: what the indicator benchmarks
// compute on.
#pragma once

#include "support/BenchSeries.h"

#include "analysis/ChartContext.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/IndicatorParams.h"
#include "stockdb/StockTable.h"

#include <cstdlib>
#include <cstring>
#include <memory>

inline std::unique_ptr<ChartContext> NewBenchDailyContext()
{
    auto ctx = std::make_unique<ChartContext>();
    InitStockTable();
    memset(&g_stockTable->records[0], 0, sizeof(StockRecord));
    g_stockTable->count = 1;
    g_stockTable->records[0].info.code = kBenchStock;
    g_stockTable->records[0].info.tradingUnit = 100;
    ResetIndicatorParams();
    if (!AllocChartContextBuffers(ctx.get()) || !AllocKernelScratch()) abort();
    ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
    FillBenchDailySeries(daily.adjusted);
    memcpy(daily.raw, daily.adjusted, sizeof(PriceSeries));
    return ctx;
}

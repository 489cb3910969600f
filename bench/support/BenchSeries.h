// The fixtures the benchmarks share: a full daily series (a random walk
// with spreads and volumes on business days from 2005) and a split table of
// about the size twenty years of split lists reach.
#pragma once

#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/SplitTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

constexpr PackedStockCode kBenchStock = PackCode('6', '7', '5', '8');
constexpr int kBenchSplitRecords = 3000;

inline void FillBenchDailySeries(PriceSeries* series)
{
    memset(series, 0, sizeof(PriceSeries));
    series->code = kBenchStock;
    std::mt19937 random(7);
    int32_t price = 3000;
    PackedDate date = PreviousBusinessDay(PackDate(2005, 6, 1));
    for (int i = 0; i < kMaxDailyBars; ++i) {
        price = std::max(10, price + static_cast<int32_t>(random() % 101) - 50);
        int32_t spread = static_cast<int32_t>(random() % 40);
        series->bars[i] = DailyBar{date, price, price + spread, price - spread, price + spread / 2,
                                   static_cast<int32_t>(100000 + random() % 5000000)};
        date = AddBusinessDays(date, 1);
    }
    series->count = kMaxDailyBars;
}

inline std::unique_ptr<PriceSeries> NewBenchDailySeries()
{
    auto series = std::make_unique<PriceSeries>();
    FillBenchDailySeries(series.get());
    return series;
}

// Splits of many stocks in no order, three of them the benchmarked stock's.
inline void FillBenchSplitTable(const PriceSeries& series)
{
    if (!g_splitTable) g_splitTable = static_cast<SplitTable*>(calloc(1, sizeof(SplitTable)));
    g_splitTable->magic = kSplitTableMagic;
    g_splitTable->count = kBenchSplitRecords;
    std::mt19937 random(11);
    for (int i = 0; i < kBenchSplitRecords; ++i) {
        int bar = static_cast<int>(random() % kMaxDailyBars);
        PackedStockCode code = PackCode('1', '3', '0', '0') + static_cast<PackedStockCode>(random() % 2000);
        if (code == kBenchStock) ++code;
        g_splitTable->records[i] = SplitRecord{series.bars[bar].date, code, 100};
    }
    g_splitTable->records[kBenchSplitRecords / 5] = SplitRecord{series.bars[1200].date, kBenchStock, 100};
    g_splitTable->records[kBenchSplitRecords / 2] = SplitRecord{series.bars[3000].date, kBenchStock, 200};
    g_splitTable->records[kBenchSplitRecords - 7] = SplitRecord{series.bars[4500].date, kBenchStock, 10};
}

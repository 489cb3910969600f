// One stock's daily bars as they lie in memory and in its DAY file.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// One price bar; prices in whole yen.
struct DailyBar {
    PackedDate date;
    int32_t open;
    int32_t high;
    int32_t low;
    int32_t close;
    int32_t volume;
};
static_assert(sizeof(DailyBar) == 24);
static_assert(offsetof(DailyBar, open) == 4 && offsetof(DailyBar, high) == 8 && offsetof(DailyBar, low) == 12);
static_assert(offsetof(DailyBar, close) == 16 && offsetof(DailyBar, volume) == 20);

// Bars oldest first behind a header; the file DAY\<code> holds the header
// and count bars exactly as here. A daily buffer has room for 5120 bars.
struct PriceSeries {
    PackedStockCode code;
    int32_t count;
    DailyBar bars[kMaxDailyBars];
};
static_assert(sizeof(PriceSeries) == 122888);
static_assert(offsetof(PriceSeries, count) == 4 && offsetof(PriceSeries, bars) == 8);

constexpr int64_t kPriceSeriesHeaderBytes = offsetof(PriceSeries, bars);

// Bytes of a series of count bars on disk.
constexpr int64_t SeriesFileBytes(int32_t count)
{
    return kPriceSeriesHeaderBytes + static_cast<int64_t>(sizeof(DailyBar)) * count;
}

// The date of the newest bar; 0 for a series without bars.
inline PackedDate NewestBarDate(const PriceSeries* series)
{
    return series->count > 0 && series->count <= kMaxDailyBars ? series->bars[series->count - 1].date : 0;
}

// Prices below one yen mean a damaged or over-adjusted bar; charts and
// indicators take one yen instead. Every price is written, changed or not:
// without a branch the four neighbouring prices of a bar are clamped as one
// vector.
inline void ClampPricesToOne(PriceSeries* series)
{
    const int count = series->count;
    for (int i = 0; i < count; ++i) {
        DailyBar& bar = series->bars[i];
        bar.open = std::max(bar.open, 1);
        bar.high = std::max(bar.high, 1);
        bar.low = std::max(bar.low, 1);
        bar.close = std::max(bar.close, 1);
    }
}

// Small price and indicator series for the kernel tests, and the replay of
// probe rows over shifted windows.
#pragma once

#include "analysis/ChartContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct BarValues {
    int32_t high, low, close, volume;
};

// Outputs start with this in their count and every value, so that a test
// sees exactly what a kernel wrote.
constexpr int32_t kUntouched = 0x5A5A5A5A;
constexpr double kUntouchedReal = -12345.25;

inline std::unique_ptr<PriceSeries> MakeSeries(const std::vector<BarValues>& bars)
{
    auto series = std::make_unique<PriceSeries>();
    series->code = 0;
    series->count = static_cast<int32_t>(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const BarValues& bar = bars[i];
        series->bars[i] = {static_cast<PackedDate>(i + 1), bar.close, bar.high, bar.low, bar.close, bar.volume};
    }
    return series;
}

// Bars whose open, high, low and close are all the close.
inline std::unique_ptr<PriceSeries> MakeCloses(const std::vector<int32_t>& closes, int32_t volume = 1000)
{
    std::vector<BarValues> bars;
    for (int32_t close : closes) bars.push_back({close, close, close, volume});
    return MakeSeries(bars);
}

inline std::unique_ptr<IntSeries> MakeIntSeries(const std::vector<int32_t>& values)
{
    auto series = std::make_unique<IntSeries>();
    series->count = static_cast<int32_t>(values.size());
    for (size_t i = 0; i < values.size(); ++i) series->values[i] = values[i];
    return series;
}

inline std::unique_ptr<RealSeries> MakeRealSeries(const std::vector<double>& values)
{
    auto series = std::make_unique<RealSeries>();
    series->count = static_cast<int32_t>(values.size());
    for (size_t i = 0; i < values.size(); ++i) series->values[i] = values[i];
    return series;
}

inline std::unique_ptr<IntSeries> NewIntOutput()
{
    auto series = std::make_unique<IntSeries>();
    series->count = kUntouched;
    for (int32_t& value : series->values) value = kUntouched;
    return series;
}

inline std::unique_ptr<RealSeries> NewRealOutput()
{
    auto series = std::make_unique<RealSeries>();
    series->count = kUntouched;
    for (double& value : series->values) value = kUntouchedReal;
    return series;
}

inline std::vector<int32_t> ValuesOf(const IntSeries& series)
{
    return std::vector<int32_t>(series.values, series.values + series.count);
}

inline std::vector<double> ValuesOf(const RealSeries& series)
{
    return std::vector<double>(series.values, series.values + series.count);
}

// The series behind `extra` bars of unrelated prices: a kernel whose value
// at bar i depends only on the bars of its window must give the same value
// at bar i + extra.
inline std::unique_ptr<PriceSeries> WithLeadingBars(const PriceSeries& series, int extra)
{
    auto shifted = std::make_unique<PriceSeries>();
    shifted->code = series.code;
    shifted->count = series.count + extra;
    for (int k = 0; k < extra; ++k) {
        const int32_t close = 500 + (k * 37) % 23 * 11;
        shifted->bars[k] = {static_cast<PackedDate>(k), close, close + 9, close - 7, close, 700 + k * 13};
    }
    for (int i = 0; i < series.count; ++i) shifted->bars[i + extra] = series.bars[i];
    return shifted;
}

// One expected value of a kernel with one period: {row id, period, probe
// bar, value}. Rows whose value comes from a full window (not a lead fill)
// are also checked on the series shifted by kReplayShifts bars.
struct IntProbe {
    const char* id;
    int period;
    int bar;
    int32_t expected;
    bool windowed;
};

constexpr int kReplayShifts[] = {1, 3, 17};

using PeriodKernel = std::function<void(const PriceSeries*, IntSeries*, int)>;
// A kernel that also takes the first bar wanted, over every bar.
template <auto Kernel>
void EveryBar(const PriceSeries* prices, IntSeries* out, int n)
{
    Kernel(prices, out, n, 0);
}

inline void ExpectProbes(const PeriodKernel& kernel, const PriceSeries& series, const std::vector<IntProbe>& rows)
{
    for (const IntProbe& row : rows) {
        auto out = NewIntOutput();
        kernel(&series, out.get(), row.period);
        EXPECT_EQ(out->count, series.count) << row.id;
        EXPECT_EQ(out->values[row.bar], row.expected) << row.id;
        if (!row.windowed) continue;
        for (int extra : kReplayShifts) {
            auto shifted = WithLeadingBars(series, extra);
            auto replayed = NewIntOutput();
            kernel(shifted.get(), replayed.get(), row.period);
            EXPECT_EQ(replayed->values[row.bar + extra], row.expected) << row.id << " shifted by " << extra;
        }
    }
}

#include "analysis/AverageKernels.h"

#include "analysis/KernelSupport.h"

#include <cmath>

using namespace kernel;

namespace {

constexpr int32_t kMacdScaleTarget = 1000000;
constexpr int32_t kDeviationPrecisionLimit = 100000;   // from here on the rate keeps two digits less

// Simple average of integers. Later windows add laterRounding before the
// truncation (0.5 for the price and volume averages, 0 for indicator series).
template <typename Value>
void AverageIntegers(int count, int n, Value value, IntSeries* out, double laterRounding, int from)
{
    out->count = count;
    n = ClampPeriod(n);
    RunningAverageShape(
        count, n, out->values, [&](int i) { return SaturateToInt(value(i)); }, value,
        [n, laterRounding](int64_t sum, bool first) {
            // The sum of n 32-bit values converts exactly (below 2^53) and
            // its quotient rounds to a double within the 32-bit range (the
            // bounds are doubles, rounding keeps the order); adding 0.5 to
            // it leaves the truncation there. No NaN, no saturation: the
            // plain conversion gives what TruncToInt gives.
            const double mean = static_cast<double>(sum) / n;
            return static_cast<int32_t>(first ? mean : mean + laterRounding);
        },
        from);
}

// Windows taken side by side in the average of doubles, one lane each.
constexpr int kWindowLanes = 8;

// Simple average of doubles, summed in the order the results depend on: the
// first window from the oldest value, every later one from the newest. The
// later ones go kWindowLanes at a time: each lane adds its own window's
// values in that order, so its sum keeps its bits, while the lanes keep the
// adders busy (and the compiler pairs them in vector registers).
// Bars before from (when it lies beyond the first window) are left as they were.
void AverageDoubles(int count, int n, const double* values, RealSeries* out, int from)
{
    out->count = count;
    n = ClampPeriod(n);
    auto value = [values](int i) { return values[i]; };
    if (count < n) {
        for (int i = 0; i < count; ++i) out->values[i] = values[i];
        return;
    }
    if (from < n) FillValues(out->values, 0, n, SumFirstWindow(value, n) / n);
    int i = StartBar(n, from);
    for (; i + kWindowLanes <= count; i += kWindowLanes) {
        double sums[kWindowLanes] = {};
        for (int k = 0; k < n; ++k)
            for (int lane = 0; lane < kWindowLanes; ++lane) sums[lane] += values[i + lane - k];
        for (int lane = 0; lane < kWindowLanes; ++lane) out->values[i + lane] = sums[lane] / n;
    }
    for (; i < count; ++i) out->values[i] = SumWindowNewestFirst(value, i, n) / n;
}

// One exponential average on its way along the bars: out[i] follows from
// out[i - 1] and value(i), from bar next on.
template <typename Value>
struct ExponentialChain {
    Value value;
    IntSeries* out;
    double a;
    int next;
    int count;

    void Step(int i)
    {
        out->values[i] = TruncToInt(out->values[i - 1] * (1 - a) + static_cast<double>(value(i)) * a);
    }
};

// Seeded with the truncated simple average of the first n values (a
// series shorter than n is copied); the chain continues from bar n.
template <typename Value>
ExponentialChain<Value> StartExponentialAverage(int count, int n, Value value, IntSeries* out)
{
    out->count = count;
    n = ClampPeriod(n);
    if (count < n) {
        for (int i = 0; i < count; ++i) out->values[i] = SaturateToInt(value(i));
        return {value, out, 0.0, count, count};
    }
    const int32_t seed = TruncToInt(static_cast<double>(SumIntWindow(value, n - 1, n)) / n);
    FillValues(out->values, 0, n, seed);
    return {value, out, 2.0 / (n + 1), n, count};
}

// Exponential average seeded with the truncated simple average of the first
// n values. Reads value(i) before writing out[i], so in and out may be one.
template <typename Value>
void ExponentialAverage(int count, int n, Value value, IntSeries* out)
{
    ExponentialChain<Value> chain = StartExponentialAverage(count, n, value, out);
    for (int i = chain.next; i < count; ++i) chain.Step(i);
}

// Steps a chain over bars begin..end-1 that are its own (next..count-1).
template <typename Value>
void StepAlone(ExponentialChain<Value>& chain, int begin, int end)
{
    for (int i = std::max(begin, chain.next); i < std::min(end, chain.count); ++i) chain.Step(i);
}

// Exponential averages of one computation along the bars side by side: each
// chain keeps its own operations in their order, so its bits, while the
// others fill the time each step waits for the one before it.
template <typename... Values>
void ExponentialAveragesTogether(ExponentialChain<Values>... chains)
{
    const int begin = std::max({chains.next...}), end = std::max(begin, std::min({chains.count...}));
    (StepAlone(chains, 0, begin), ...);
    for (int i = begin; i < end; ++i) (chains.Step(i), ...);
    (StepAlone(chains, end, chains.count), ...);
}

// The price and volume averages: from bar n on trunc(sum / n + 0.5).
void AverageColumn(const PriceSeries* prices, int32_t DailyBar::*field, IntSeries* out, int n, int from = 0)
{
    AverageIntegers(
        BarCount(prices), n, [prices, field](int i) -> int64_t { return Bar(prices, i).*field; }, out, 0.5, from);
}

}  // namespace

void AverageIntSeries(const IntSeries* in, IntSeries* out, int n, int from)
{
    AverageIntegers(ClampCount(in->count), n, [in](int i) -> int64_t { return in->values[i]; }, out, 0.0, from);
}

void AverageCloseInt(const PriceSeries* prices, IntSeries* out, int n, int from)
{
    AverageColumn(prices, &DailyBar::close, out, n, from);
}

void ComputeVolumeAverage(const PriceSeries* prices, IntSeries* out, int n, int from)
{
    AverageColumn(prices, &DailyBar::volume, out, n, from);
}

double VolumeAverageInSharesAt(const PriceSeries* prices, int32_t volumeUnit, int n, int bar)
{
    const int count = BarCount(prices);
    if (bar < 0 || bar >= count) return 0.0;
    const int64_t unit = volumeUnit > 1 ? volumeUnit : 1;
    auto shares = [prices, unit](int i) -> int64_t { return Bar(prices, i).volume * unit; };
    n = ClampPeriod(n);
    if (count < n) return static_cast<double>(shares(bar));
    const bool first = bar < n;
    const double mean = static_cast<double>(SumIntWindow(shares, first ? n - 1 : bar, n)) / n;
    return std::trunc(first ? mean : mean + 0.5);
}

void AverageCloseReal(const PriceSeries* prices, RealSeries* out, int n, int from)
{
    AverageWholeNumbers(BarCount(prices), n, [prices](int i) { return Bar(prices, i).close; }, out, from);
}

void AverageRealSeries(const RealSeries* in, RealSeries* out, int n, int from)
{
    AverageDoubles(ClampCount(in->count), n, in->values, out, from);
}


namespace {

auto ClosesOf(const PriceSeries* prices)
{
    return [prices](int i) -> int64_t { return Bar(prices, i).close; };
}

auto ValuesOf(const IntSeries* in)
{
    return [in](int i) -> int64_t { return in->values[i]; };
}

}  // namespace

void EmaOfCloses(const PriceSeries* prices, IntSeries* out, int n)
{
    ExponentialAverage(BarCount(prices), n, ClosesOf(prices), out);
}

void EmaOfIntSeries(const IntSeries* in, IntSeries* out, int n)
{
    ExponentialAverage(ClampCount(in->count), n, ValuesOf(in), out);
}

void EmasOfClosesAndIntSeries(const PriceSeries* prices, IntSeries* closesOut, int closesN, const IntSeries* in,
                              IntSeries* out, int n)
{
    ExponentialAveragesTogether(StartExponentialAverage(BarCount(prices), closesN, ClosesOf(prices), closesOut),
                                StartExponentialAverage(ClampCount(in->count), n, ValuesOf(in), out));
}

int32_t MacdScaleFactor(int32_t highestClose)
{
    // Without a positive close doubling would never end; such a series is
    // averaged unscaled.
    if (highestClose < 1) return 1;
    int32_t factor = 1;
    for (int32_t scaled = highestClose; scaled < kMacdScaleTarget; scaled *= 2) factor *= 2;
    return factor;
}

namespace {

// The MACD's scale for the series: the factor of its highest close of bars
// 1..count-1 (bar 0 is not looked at).
int64_t MacdScaleOf(const PriceSeries* prices, int count)
{
    int32_t highest = 0;
    for (int i = 1; i < count; ++i) highest = std::max(highest, Bar(prices, i).close);
    return MacdScaleFactor(highest);
}

// 64-bit products: bar 0, or a short rise after a long low stretch, may lie
// far above the highest close the factor was chosen for.
auto ScaledCloses(const PriceSeries* prices, int64_t factor)
{
    return [prices, factor](int i) -> int64_t { return Bar(prices, i).close * factor; };
}

}  // namespace

void ScaledEmaOfCloses(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = BarCount(prices);
    if (count < ClampPeriod(n)) {
        EmaOfCloses(prices, out, n);   // copies the closes unscaled
        return;
    }
    ExponentialAverage(count, n, ScaledCloses(prices, MacdScaleOf(prices, count)), out);
}

void ScaledEmasOfCloses(const PriceSeries* prices, IntSeries* outA, int nA, IntSeries* outB, int nB)
{
    const int count = BarCount(prices);
    if (count < ClampPeriod(nA) || count < ClampPeriod(nB)) {
        ScaledEmaOfCloses(prices, outA, nA);
        ScaledEmaOfCloses(prices, outB, nB);
        return;
    }
    const auto closes = ScaledCloses(prices, MacdScaleOf(prices, count));
    ExponentialAveragesTogether(StartExponentialAverage(count, nA, closes, outA),
                                StartExponentialAverage(count, nB, closes, outB));
}

void MacdSrocAndObvAverages(const PriceSeries* prices, const ChainAverage& macdShort, const ChainAverage& macdLong,
                            const ChainAverage& sroc, const IntSeries* obv, const ChainAverage& obvAverage)
{
    const int count = BarCount(prices);
    if (count < ClampPeriod(macdShort.n) || count < ClampPeriod(macdLong.n)) {
        ScaledEmasOfCloses(prices, macdShort.out, macdShort.n, macdLong.out, macdLong.n);
        EmasOfClosesAndIntSeries(prices, sroc.out, sroc.n, obv, obvAverage.out, obvAverage.n);
        return;
    }
    const auto scaled = ScaledCloses(prices, MacdScaleOf(prices, count));
    ExponentialAveragesTogether(StartExponentialAverage(count, macdShort.n, scaled, macdShort.out),
                                StartExponentialAverage(count, macdLong.n, scaled, macdLong.out),
                                StartExponentialAverage(count, sroc.n, ClosesOf(prices), sroc.out),
                                StartExponentialAverage(ClampCount(obv->count), obvAverage.n, ValuesOf(obv),
                                                        obvAverage.out));
}

void DeviationFromAverage(const PriceSeries* prices, const IntSeries* average, IntSeries* out, int from)
{
    const int count = ClampCount(average->count);
    out->count = count;
    for (int i = StartBar(0, from); i < count; ++i) {
        const int64_t mean = average->values[i];
        const int64_t close = Bar(prices, i).close;
        int64_t rate = 0;
        if (mean >= 1) {   // the products stay below 2^45
            rate = close < kDeviationPrecisionLimit ? TruncatedQuotient(close * 10000, mean) - 10000
                                                    : (TruncatedQuotient(close * 100, mean) - 100) * 100;
        }
        out->values[i] = SaturateToInt(rate);
    }
}

bool ComputeDeviationRate(const PriceSeries* prices, IntSeries* out, int n, int m, int from)
{
    KernelScratch* scratch = GetKernelScratch();
    if (!scratch) return false;
    IntSeries* firstAverage = scratch->int4;
    AverageCloseInt(prices, firstAverage, n, from);
    if (m < 4) {
        DeviationFromAverage(prices, firstAverage, out, from);
        return true;
    }
    IntSeries* firstRate = scratch->int3;
    IntSeries* secondAverage = scratch->int2;
    IntSeries* secondRate = scratch->int1;
    DeviationFromAverage(prices, firstAverage, firstRate, from);
    AverageCloseInt(prices, secondAverage, m, from);
    DeviationFromAverage(prices, secondAverage, secondRate, from);
    out->count = firstRate->count;
    for (int i = StartBar(0, from); i < out->count; ++i)
        out->values[i] = SaturateToInt(static_cast<int64_t>(firstRate->values[i]) + secondRate->values[i]);
    return true;
}

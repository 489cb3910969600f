#include "analysis/OscillatorKernels.h"

#include "analysis/KernelSupport.h"

using namespace kernel;

namespace {

constexpr int32_t kNeutral = 5000;
constexpr int32_t kStochasticsDLead = 50;   // fifty, not 5000: the %D line starts near the bottom
constexpr int32_t kFull = 10000;

int32_t RsiValue(double up, double down, int n)
{
    double rs;
    if (up == 0.0) rs = down == 0.0 ? 1.0 : 0.0;
    else if (down == 0.0) rs = 100.0;
    else rs = (up / n) / (down / n);
    return std::clamp(TruncToInt((100 - 100 / (rs + 1)) * 100), 0, kFull);
}

}  // namespace

void ComputeRsi(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    const int first = n + 1;
    FillValues(out->values, 0, first, kNeutral);
    PriceColumn closes;
    CopyColumn(prices, &DailyBar::close, count, &closes);
    for (int i = first; i < count; ++i) {
        int64_t up = 0, down = 0;   // whole yen: exact, as the double sums are
        for (int j = 0; j < n; ++j) {
            const int64_t change = static_cast<int64_t>(closes(i - j)) - closes(i - j - 1);
            up += change > 0 ? change : 0;   // without branches: the signs are random
            down += change > 0 ? 0 : -change;
        }
        out->values[i] = RsiValue(static_cast<double>(up), static_cast<double>(down), n);
    }
    if (count > first) LeadFill(out->values, first);
}

bool ComputeStochastics(const PriceSeries* prices, IntSeries* k, int n, IntSeries* d, int m)
{
    KernelScratch* scratch = GetKernelScratch();
    if (!scratch) return false;
    const int count = BarCount(prices);
    k->count = count;
    d->count = count;
    n = ClampPeriod(n);
    m = ClampPeriod(m);
    FillValues(k->values, 0, n, kNeutral);
    FillValues(d->values, 0, n + m, kStochasticsDLead);

    IntSeries* range = scratch->int3;          // highest high - lowest low per bar
    IntSeries* aboveLow = scratch->int4;       // close - lowest low per bar
    range->count = count;
    aboveLow->count = count;
    for (int i = n; i < count; ++i) {
        int32_t highest = Bar(prices, i).high, lowest = Bar(prices, i).low;
        for (int j = i - n + 1; j < i; ++j) {
            highest = std::max(highest, Bar(prices, j).high);
            lowest = std::min(lowest, Bar(prices, j).low);
        }
        const double width = static_cast<double>(highest) - lowest;
        const double above = static_cast<double>(Bar(prices, i).close) - lowest;
        k->values[i] = width == 0.0 ? 0 : TruncToInt(above * 10000 / width);
        aboveLow->values[i] = TruncToInt(above);
        range->values[i] = TruncToInt(width);
    }
    if (count > n) LeadFill(k->values, n);

    const int firstD = n + m;
    for (int i = firstD; i < count; ++i) {
        const double sumAbove = SumWindowNewestFirst([aboveLow](int j) { return double(aboveLow->values[j]); }, i, m);
        const double sumRange = SumWindowNewestFirst([range](int j) { return double(range->values[j]); }, i, m);
        d->values[i] = sumRange == 0.0 ? 0 : TruncToInt(sumAbove * 10000 / sumRange);
    }
    if (count > firstD) LeadFill(d->values, firstD);
    return true;
}

void ComputePsychological(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    FillValues(out->values, 0, n, kNeutral);
    for (int i = n; i < count; ++i) {
        int64_t notFalling = 0;   // an unchanged close counts as a rise
        for (int j = 0; j < n; ++j)
            if (Bar(prices, i - j).close >= Bar(prices, i - j - 1).close) ++notFalling;
        out->values[i] = static_cast<int32_t>(notFalling * 10000 / n);
    }
}

void RatioToLagged(const IntSeries* in, IntSeries* out, int n)
{
    const int count = ClampCount(in->count);
    out->count = count;
    n = ClampPeriod(n);
    FillValues(out->values, 0, n, kNeutral);
    for (int i = n; i < count; ++i) {
        const int32_t lagged = in->values[i - n];
        // No ratio to nothing: 0, as the other ratio kernels give.
        out->values[i] = lagged == 0 ? 0 : TruncToInt(in->values[i] * 10000.0 / lagged);
    }
}

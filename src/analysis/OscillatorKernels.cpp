#include "analysis/OscillatorKernels.h"

#include "analysis/KernelSupport.h"

using namespace kernel;

namespace {

constexpr int32_t kNeutral = 5000;
constexpr int32_t kStochasticsDLead = 50;   // fifty, not 5000: the %D line starts near the bottom

// Bars whose window sums are kept together before their values are worked
// out in a loop of its own: that loop has no dependence from bar to bar and
// no branch, so the compiler takes two bars at a time through the divisions.
constexpr int kValueBlock = 256;

// RS is (up / n) / (down / n); 1 for a window with neither rises nor falls,
// 0 for one without rises and 100 for one without falls. Those three are
// given as sums whose quotient is exactly that number (0 / n, n / n and
// 100 n / n divide exactly), so that every bar takes the same divisions.
struct RsSums {
    double up, down;
};
RsSums RsSumsOf(int64_t up, int64_t down, int n)
{
    if (up == 0) return {down == 0 ? double(n) : 0.0, double(n)};
    if (down == 0) return {100.0 * n, double(n)};
    return {static_cast<double>(up), static_cast<double>(down)};
}

// RS is 0 or more and finite, so the value lies in 0..9999.99 and its
// truncation needs no saturation nor clamp.
int32_t RsiValue(RsSums sums, int n)
{
    const double rs = (sums.up / n) / (sums.down / n);
    return static_cast<int32_t>((100 - 100 / (rs + 1)) * 100);
}

}  // namespace

void ComputeRsi(const PriceSeries* prices, IntSeries* out, int n, int from)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    const int first = n + 1;
    FillValues(out->values, 0, first, kNeutral);
    const int start = StartBar(first, from);
    if (count <= start) return;
    // The rises and falls of the n changes ending at bar i (the change of bar
    // k is close k - close k-1), kept running: each bar adds its change and
    // takes away the one that left the window. Whole yen in 64 bits are
    // exact, as the double sums of the definition are.
    int64_t up = 0, down = 0;
    auto slide = [prices, &up, &down](int bar, int64_t sign) {
        const int64_t change = static_cast<int64_t>(Bar(prices, bar).close) - Bar(prices, bar - 1).close;
        up += sign * (change > 0 ? change : 0);   // without branches: the signs are random
        down += sign * (change > 0 ? 0 : -change);
    };
    for (int bar = start - n + 1; bar < start; ++bar) slide(bar, 1);
    for (int block = start; block < count; block += kValueBlock) {
        const int end = std::min(count, block + kValueBlock);
        RsSums sums[kValueBlock];
        for (int i = block; i < end; ++i) {
            slide(i, 1);
            if (i > start) slide(i - n, -1);
            sums[i - block] = RsSumsOf(up, down, n);
        }
        for (int i = block; i < end; ++i) out->values[i] = RsiValue(sums[i - block], n);
    }
    if (start == first) LeadFill(out->values, first);
}

bool ComputeStochastics(const PriceSeries* prices, IntSeries* k, int n, IntSeries* d, int m, int from)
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
    if (count <= n) return true;
    // %D from startD on reads the numerators and ranges of its window, %K
    // is wanted from `from` on.
    const int firstD = n + m, startD = StartBar(firstD, from);
    const int startK = StartBar(n, std::min(from, startD - m + 1));
    if (startK >= count) return true;
    // The highest high and lowest low of bars i-n+1..i, kept rolling; the
    // highest waits in the range series for its lowest.
    int32_t tails[kSeriesCapacity];
    RollingExtremes<true>(
        startK, count, n, [prices](int i) { return Bar(prices, i).high; }, tails,
        [range](int i, int32_t highest) { range->values[i] = highest; });
    RollingExtremes<false>(
        startK, count, n, [prices](int i) { return Bar(prices, i).low; }, tails, [=](int i, int32_t lowest) {
            const double width = static_cast<double>(range->values[i]) - lowest;
            const double above = static_cast<double>(Bar(prices, i).close) - lowest;
            k->values[i] = width == 0.0 ? 0 : TruncToInt(above * 10000 / width);
            aboveLow->values[i] = TruncToInt(above);
            range->values[i] = TruncToInt(width);
        });
    if (startK == n) LeadFill(k->values, n);

    // The numerators and ranges of bars i-m+1..i, kept running: the
    // definition adds them in doubles, but they are 32-bit whole numbers, so
    // those sums are exact and equal to these 64-bit ones.
    if (count <= startD) return true;
    int64_t sumAbove = 0, sumRange = 0;
    auto slide = [aboveLow, range, &sumAbove, &sumRange](int bar, int64_t sign) {
        sumAbove += sign * aboveLow->values[bar];
        sumRange += sign * range->values[bar];
    };
    for (int bar = startD - m + 1; bar < startD; ++bar) slide(bar, 1);
    for (int i = startD; i < count; ++i) {
        slide(i, 1);
        if (i > startD) slide(i - m, -1);
        d->values[i] = sumRange == 0 ? 0 : TruncToInt(static_cast<double>(sumAbove) * 10000 / static_cast<double>(sumRange));
    }
    if (startD == firstD) LeadFill(d->values, firstD);
    return true;
}

void ComputePsychological(const PriceSeries* prices, IntSeries* out, int n, int from)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    FillValues(out->values, 0, n, kNeutral);
    // An unchanged close counts as a rise.
    auto notFalling = [prices](int bar) -> int64_t { return Bar(prices, bar).close >= Bar(prices, bar - 1).close; };
    // At most 5121 bars x 10000: the division fits 32 bits, which divide faster.
    RunningIntWindows(StartBar(n, from), count, n, notFalling, [out, n](int i, int64_t notFallingBars) {
        out->values[i] = static_cast<int32_t>(notFallingBars) * 10000 / n;
    });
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

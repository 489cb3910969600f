#include "analysis/OscillatorKernels.h"

#include "analysis/KernelSupport.h"

using namespace kernel;

namespace {

constexpr int32_t kNeutral = 5000;
constexpr int32_t kStochasticsDLead = 50;   // fifty, not 5000: the %D line starts near the bottom

// Bars whose window sums are kept together before their values are worked
// out in a loop of its own: there no bar waits for another, so the
// divisions of many bars overlap instead of each one holding up the
// sliding that follows.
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

// Rises below this, times 10000, stay below 2^53: their quotient by the
// window's moves truncates right through one double division.
constexpr int64_t kRisesOfExactQuotients = (int64_t{1} << 53) / 10000;

// The definition's steps, apart: the fast path below stays small enough to
// be inlined into the kernel's loop.
[[gnu::noinline]] int32_t RsiByDefinition(int64_t up, int64_t down, int n) { return RsiValue(RsSumsOf(up, down, n), n); }

inline int32_t RsiFromSums(int64_t up, int64_t down, int n)
{
    // With both rises and falls the definition's value is x = 10000 up /
    // (up + down) worked out in six rounded steps: rs = (up/n)/(down/n) is
    // within 3 roundings of up/down, rs + 1 within 4, 100 / (rs + 1) within
    // 5 (so within 500 x 2^-53 of its true value, which lies in 0..100), the
    // difference from 100 and the product by 100 add at most 100 x 2^-53
    // and 10000 x 2^-53: the result lies within 7 x 10^4 x 2^-53 (below
    // 10^-11) of x. Its truncation is x's whenever x lies further than that
    // from every integer. x's fractional part is remainder / (up + down), so
    // a remainder more than (up + down) / 2^30 away from 0 and from up +
    // down (that is, x more than 2^-30 from an integer) gives the integer
    // quotient at one division; the rest (a whole x, no rises or no falls,
    // rises beyond 2^53 / 10000) goes through the definition's steps.
    if (up > 0 && down > 0 && up < kRisesOfExactQuotients) {
        const int64_t moves = up + down, scaled = up * 10000;
        const int64_t quotient = TruncatedQuotient(scaled, moves);
        const int64_t remainder = scaled - quotient * moves, margin = moves >> 30;
        if (remainder > margin && moves - remainder > margin) return static_cast<int32_t>(quotient);
    }
    return RsiByDefinition(up, down, n);
}

}  // namespace

int32_t RsiOfSums(int64_t up, int64_t down, int n) { return RsiFromSums(up, down, n); }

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
    // exact, as the double sums of the definition are. Each change is taken
    // apart once, into a rise and a fall below 2^32.
    uint32_t rises[kSeriesCapacity], falls[kSeriesCapacity];
    for (int bar = start - n; bar < count; ++bar) {
        const int64_t change = static_cast<int64_t>(Bar(prices, bar).close) - Bar(prices, bar - 1).close;
        rises[bar] = static_cast<uint32_t>(change > 0 ? change : 0);   // without branches: the signs are random
        falls[bar] = static_cast<uint32_t>(change > 0 ? 0 : -change);
    }
    // The sums start with bars start - n..start - 1, so that every bar from
    // the start on takes away the change that leaves its window.
    int64_t up = 0, down = 0;
    for (int bar = start - n; bar < start; ++bar) {
        up += rises[bar];
        down += falls[bar];
    }
    // The window's values after the sums of a block of bars: the sliding
    // never waits for a division.
    for (int block = start; block < count; block += kValueBlock) {
        const int end = std::min(count, block + kValueBlock);
        int64_t ups[kValueBlock], downs[kValueBlock];
        for (int i = block; i < end; ++i) {
            up += int64_t{rises[i]} - rises[i - n];
            down += int64_t{falls[i]} - falls[i - n];
            ups[i - block] = up;
            downs[i - block] = down;
        }
        for (int i = block; i < end; ++i) out->values[i] = RsiFromSums(ups[i - block], downs[i - block], n);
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
    // The highest high and lowest low of bars i-n+1..i, kept rolling.
    int32_t highTails[kSeriesCapacity], lowTails[kSeriesCapacity];
    RollingHighsAndLows(
        startK, count, n, [prices](int i) { return Bar(prices, i).high; },
        [prices](int i) { return Bar(prices, i).low; }, highTails, lowTails,
        [=](int i, int32_t highest, int32_t lowest) {
            const int64_t width = int64_t{highest} - lowest;
            const int64_t above = int64_t{Bar(prices, i).close} - lowest;
            // Whole numbers below 2^33: exact in doubles, as the definition
            // takes them, and their quotient below 2^47.
            const double quotient = static_cast<double>(above) * 10000 / static_cast<double>(width == 0 ? 1 : width);
            k->values[i] = width == 0 ? 0 : TruncSmallToInt(quotient);
            aboveLow->values[i] = SaturateToInt(above);
            range->values[i] = SaturateToInt(width);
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
    for (int block = startD; block < count; block += kValueBlock) {
        const int end = std::min(count, block + kValueBlock);
        double aboves[kValueBlock], ranges[kValueBlock];
        for (int i = block; i < end; ++i) {
            slide(i, 1);
            if (i > startD) slide(i - m, -1);
            aboves[i - block] = static_cast<double>(sumAbove);
            ranges[i - block] = static_cast<double>(sumRange);
        }
        for (int i = block; i < end; ++i) {
            // Sums of at most 5121 32-bit values: the quotient lies below 2^57.
            const double ranged = ranges[i - block];
            const int32_t value = TruncSmallToInt(aboves[i - block] * 10000 / (ranged == 0.0 ? 1.0 : ranged));
            d->values[i] = ranged == 0.0 ? 0 : value;
        }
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
    // At most 5121 bars x 10000, below 2^26: the double quotient truncates
    // to the integer one (TruncatedQuotient), and the compilers divide two
    // bars at once in vector code once the counts of a block are in.
    const int first = StartBar(n, from);
    if (first >= count) return;
    int32_t window = static_cast<int32_t>(SumIntWindow(notFalling, first, n));
    const double bars = n;
    auto value = [bars](int32_t notFallingBars) {
        return static_cast<int32_t>(static_cast<double>(notFallingBars * 10000) / bars);
    };
    out->values[first] = value(window);
    for (int block = first + 1; block < count; block += kValueBlock) {
        const int end = std::min(count, block + kValueBlock);
        int32_t counts[kValueBlock];
        for (int i = block; i < end; ++i) {
            window += static_cast<int32_t>(notFalling(i) - notFalling(i - n));
            counts[i - block] = window;
        }
        for (int i = block; i < end; ++i) out->values[i] = value(counts[i - block]);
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

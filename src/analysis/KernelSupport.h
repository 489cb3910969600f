// Small pieces every indicator kernel shares: argument clamps, the
// conversions to 32-bit values, lead fills, window sums (running where they
// are exact, in the order the results depend on where they are not), the
// shape of the simple averages and rolling extremes. Internal to the kernel
// files.
#pragma once

#include "analysis/ChartContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace kernel {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// A count from a damaged or foreign buffer never reaches beyond the arrays.
inline int ClampCount(int32_t count)
{
    return std::clamp<int32_t>(count, 0, kSeriesCapacity);
}
inline int BarCount(const PriceSeries* prices) { return ClampCount(prices->count); }

// Periods come from the sheet (3 or more) or from a signal file (anything).
// Below 1 a period is taken as 1: a window of one bar, no division by zero.
// Above the capacity every period acts alike (longer than any series), so
// it is cut there to keep index arithmetic small.
inline int ClampPeriod(int period)
{
    return std::clamp(period, 1, kPeriodCeiling);
}

// Toward zero like the machine conversion wherever the value fits; beyond
// the 32-bit range it saturates and a NaN gives 0 instead of undefined
// behaviour.
inline int32_t TruncToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value <= -2147483649.0) return kIntMin;
    if (value >= 2147483648.0) return kIntMax;
    return static_cast<int32_t>(value);
}

inline int32_t SaturateToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, kIntMin, kIntMax));
}

// TruncToInt of a value below 2^63 in magnitude (no NaN, no infinity): its
// 64-bit truncation is exact and saturates to the same 32-bit value, in
// conditional moves instead of the comparisons of doubles that the compiler
// turns into branches.
inline int32_t TruncSmallToInt(double value) { return SaturateToInt(static_cast<int64_t>(value)); }

// a / b truncated toward zero as the integer division gives it, for |a|
// below 2^53 and b not 0, through a double division at a fraction of a
// 64-bit division's cost. Both convert exactly; a quotient that is not whole
// lies at least 1/|b| from every integer, further than the rounding moves it
// (|a/b| x 2^-53), so the rounded quotient truncates to the same integer.
inline int64_t TruncatedQuotient(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
}

// TruncatedQuotient(a x 10000, b) of a 32-bit a below kScaledQuotientLimit
// in magnitude and a 32-bit b not 0: a x 10000 and its quotient lie within
// the 32-bit range, so the truncation to 32 bits is the one to 64, and the
// compilers do all of it for two bars at once in vector code.
constexpr int32_t kScaledQuotientLimit = 214748;   // 214,748 x 10,000 < 2^31
inline int32_t ScaledQuotient(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<double>(a) * 10000.0 / static_cast<double>(b));
}

// Bars whose small quotients are worked out in a loop of their own (in
// vector code) before the bars that need more take their own steps.
constexpr int kQuotientBlock = 256;

// values[begin..end-1] = value, never beyond the capacity.
template <typename T>
void FillValues(T* values, int begin, int end, T value)
{
    end = std::min(end, kSeriesCapacity);
    for (int i = begin; i < end; ++i) values[i] = value;
}

// Lead fill: the bars before the first computed one take its value.
template <typename T>
void LeadFill(T* values, int firstComputed)
{
    FillValues(values, 0, firstComputed, values[firstComputed]);
}

// Integer window sum of bars last-n+1..last, in 64 bits so that long windows
// of large volumes cannot overflow; identical to a 32-bit sum otherwise.
// Sums of whole numbers that the definitions add in doubles are made here
// too: below 2^53 every partial sum is exact, so the double of the 64-bit
// sum is the double sum in any order.
template <typename Value>
int64_t SumIntWindow(Value value, int last, int n)
{
    int64_t sum = 0;
    for (int k = last - n + 1; k <= last; ++k) sum += value(k);
    return sum;
}

// The same sums kept running: the first window added up, then each bar adds
// its newest value and takes away the one that left the window. Integer
// sums are exact in 64 bits (5121 values of 32 bits stay below 2^45), so
// every window's sum is the one a fresh addition gives, at two additions a
// bar instead of n. Calls sum(i, windowSum) for bars first..count-1.
template <typename Value, typename Sum>
void RunningIntWindows(int first, int count, int n, Value value, Sum sum)
{
    if (first >= count) return;
    int64_t window = SumIntWindow(value, first, n);
    sum(first, window);
    for (int i = first + 1; i < count; ++i) {
        window += static_cast<int64_t>(value(i)) - value(i - n);
        sum(i, window);
    }
}

// Double sums: the first window from the oldest value to the newest, every
// later one from the newest back to the oldest. Bit-equal results depend on
// this order.
template <typename Value>
double SumFirstWindow(Value value, int n)
{
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += value(k);
    return sum;
}

template <typename Value>
double SumWindowNewestFirst(Value value, int last, int n)
{
    double sum = 0.0;
    for (int k = last; k > last - n; --k) sum += value(k);
    return sum;
}

// The shape of the simple averages of integers: a series shorter than n is
// copied (copy(i)); otherwise the first window's mean(sum, true) goes to
// bars 0..n-1 and every later bar i gets mean(sum, false), with the window
// sums kept running. Only the bars from `from` on are wanted: a later
// window's mean depends on its own bars alone, so the sums start there and
// the bars before keep what they held.
template <typename T, typename Copy, typename Value, typename Mean>
void RunningAverageShape(int count, int n, T* out, Copy copy, Value value, Mean mean, int from = 0)
{
    if (count < n) {
        for (int i = 0; i < count; ++i) out[i] = copy(i);
        return;
    }
    RunningIntWindows(std::max(n - 1, from), count, n, value, [&](int i, int64_t sum) {
        if (i == n - 1) FillValues(out, 0, n, mean(sum, true));
        else out[i] = mean(sum, false);
    });
}

// Simple average in doubles of whole numbers (prices, typical prices). The
// definitions add them in doubles in a set order; below 2^53 every partial
// sum is exact, so the 64-bit sum gives the same bits in any order.
template <typename Value>
void AverageWholeNumbers(int count, int n, Value value, RealSeries* out, int from = 0)
{
    out->count = count;
    n = ClampPeriod(n);
    RunningAverageShape(
        count, n, out->values, [&](int i) { return static_cast<double>(value(i)); }, value,
        [n](int64_t sum, bool) { return static_cast<double>(sum) / n; }, from);
}

// The first bar a kernel starts at: its own first computed bar, or a later
// one wanted from; LeadFill belongs only to a start at the first.
inline int StartBar(int first, int from) { return std::max(first, from); }

inline const DailyBar& Bar(const PriceSeries* prices, int i) { return prices->bars[i]; }

// Rolling extremes by blocks: the bars from `first - w + 1` on are cut into
// blocks of the window's length w, so that the window ending at bar i is the
// tail of one block and the head of the next. Its extreme is the better of
// the tail's extreme (kept for every bar by a backward pass through its
// block) and the head's (kept running by the forward pass). Three
// comparisons a bar whatever the window's length, and no branch that
// depends on the prices: a monotonic deque of candidate bars does as few
// comparisons, but on moving prices it mispredicts the end of its pops
// about once a bar and ran slower than the plain scans at short spans.
// Calls extreme(i, value) for bars first..count-1 with the highest (lowest)
// value of bars i-w+1..i; `tails` holds count values.
template <bool kHighest, typename Value, typename Extreme>
void RollingExtremes(int first, int count, int w, Value value, int32_t* tails, Extreme extreme)
{
    auto better = [](int32_t a, int32_t b) { return kHighest ? std::max(a, b) : std::min(a, b); };
    const int base = first - w + 1;
    for (int start = base; start < count; start += w) {
        const int last = std::min(count, start + w) - 1;
        int32_t tail = value(last);
        tails[last] = tail;
        for (int j = last - 1; j >= start; --j) tails[j] = tail = better(tail, value(j));
    }
    for (int start = base; start < count; start += w) {
        const int end = std::min(count, start + w);
        int32_t head = value(start);
        for (int i = start; i < end; ++i) {
            head = better(head, value(i));
            if (i >= first) extreme(i, better(tails[i - w + 1], head));
        }
    }
}

// The highest of one value and the lowest of another over the same windows
// in one pass of the blocks above, both extremes side by side: each loop
// carries two independent chains instead of one, at one loop's overhead.
// Calls extremes(i, highest, lowest) for bars first..count-1; the tails hold
// count values each.
template <typename High, typename Low, typename Extremes>
void RollingHighsAndLows(int first, int count, int w, High high, Low low, int32_t* highTails, int32_t* lowTails,
                         Extremes extremes)
{
    const int base = first - w + 1;
    for (int start = base; start < count; start += w) {
        const int last = std::min(count, start + w) - 1;
        int32_t highTail = high(last), lowTail = low(last);
        highTails[last] = highTail;
        lowTails[last] = lowTail;
        for (int j = last - 1; j >= start; --j) {
            highTails[j] = highTail = std::max(highTail, high(j));
            lowTails[j] = lowTail = std::min(lowTail, low(j));
        }
    }
    for (int start = base; start < count; start += w) {
        const int end = std::min(count, start + w);
        int32_t highHead = high(start), lowHead = low(start);
        for (int i = start; i < end; ++i) {
            highHead = std::max(highHead, high(i));
            lowHead = std::min(lowHead, low(i));
            if (i >= first) extremes(i, std::max(highTails[i - w + 1], highHead), std::min(lowTails[i - w + 1], lowHead));
        }
    }
}

// One field of every bar in a plain array. The window loops over a plain
// array run several times faster than over the 24-byte bars.
struct PriceColumn {
    int32_t values[kSeriesCapacity];
    int32_t operator()(int i) const { return values[i]; }
};
inline void CopyColumn(const PriceSeries* prices, int32_t DailyBar::*field, int count, PriceColumn* column)
{
    for (int i = 0; i < count; ++i) column->values[i] = prices->bars[i].*field;
}

}  // namespace kernel

/*
 * Recomputes averages, bands, oscillators and ratios bar by bar from price bars or from an earlier
 * series. Each public function clamps the claimed count, passes it on to the output and then
 * writes one value per bar, with small lambdas telling the shared templates which field to read.
 * Bars before the first full window get a lead value, often the first computed one copied
 * backwards. Sums of integers are kept in 64 bits and are exact, while sums of doubles depend on
 * the order of adding, so that order is part of the result. No state outlives a call.
 */
#include "KernelReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

// The kernels' shared pieces, copied so that a change there cannot move the
// reference along with it.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// A negative count becomes 0 and one beyond the arrays becomes kSeriesCapacity, so the loops below
// stay within the arrays whatever count a series claims.
int ClampCount(int32_t count) { return std::clamp<int32_t>(count, 0, kSeriesCapacity); }
int BarCount(const PriceSeries* prices) { return ClampCount(prices->count); }
// The lower limit of 1 keeps every division by n defined.
int ClampPeriod(int period) { return std::clamp(period, 1, kPeriodCeiling); }
const DailyBar& Bar(const PriceSeries* prices, int i) { return prices->bars[i]; }

// Rounds toward zero, and saturates because converting an out-of-range double to int is undefined
// in C++. NaN gives 0.
int32_t TruncToInt(double value)
{
    if (std::isnan(value)) return 0;
    // The limit lies one below kIntMin because -2147483648.5 still truncates to kIntMin by the
    // plain cast.
    if (value <= -2147483649.0) return kIntMin;
    if (value >= 2147483648.0) return kIntMax;
    return static_cast<int32_t>(value);
}

int32_t SaturateToInt(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, kIntMin, kIntMax)); }

template <typename T>
void FillValues(T* values, int begin, int end, T value)
{
    // Callers pass ends such as n + m that may lie beyond the arrays. The end is not cut to the
    // count, so lead values can be written past a short count.
    end = std::min(end, kSeriesCapacity);
    for (int i = begin; i < end; ++i) values[i] = value;
}

// The value at firstComputed must already be written, which is why callers first check that the
// count reaches beyond it.
template <typename T>
void LeadFill(T* values, int firstComputed)
{
    FillValues(values, 0, firstComputed, values[firstComputed]);
}

template <typename Value>
int64_t SumIntWindow(Value value, int last, int n)
{
    int64_t sum = 0;
    for (int k = last - n + 1; k <= last; ++k) sum += value(k);
    return sum;
}

// Adds oldest first, unlike SumWindowNewestFirst. Doubles round at each addition, so the two
// orders can give different last bits and must not be merged.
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

// With fewer bars than n the input is copied through; otherwise the first full window's mean
// covers bars 0 to n - 1. For 3, 6, 9, 12 and n = 3 the means are 6, 6, 6, 9. The output must not
// be the input series, as later windows would read values already overwritten.
template <typename T, typename Copy, typename Window>
void SimpleAverageShape(int count, int n, T* out, Copy copy, Window window)
{
    if (count < n) {
        for (int i = 0; i < count; ++i) out[i] = copy(i);
        return;
    }
    FillValues(out, 0, n, window(n - 1, true));
    for (int i = n; i < count; ++i) out[i] = window(i, false);
}

template <typename Value>
void AverageWholeNumbers(int count, int n, Value value, RealSeries* out)
{
    out->count = count;
    n = ClampPeriod(n);
    SimpleAverageShape(
        count, n, out->values, [&](int i) { return static_cast<double>(value(i)); },
        [&](int last, bool) { return static_cast<double>(SumIntWindow(value, last, n)) / n; });
}

// The first window's mean is truncated as it is, and laterRounding is added only to the later
// ones. With 0.5, the values 1, 2, 1 and n = 2 give 1, 1, 2: both means are 1.5, but only the
// second is rounded up.
template <typename Value>
void AverageIntegers(int count, int n, Value value, IntSeries* out, double laterRounding)
{
    out->count = count;
    n = ClampPeriod(n);
    SimpleAverageShape(
        count, n, out->values, [&](int i) { return SaturateToInt(value(i)); },
        [&](int last, bool first) {
            const double mean = static_cast<double>(SumIntWindow(value, last, n)) / n;
            return TruncToInt(first ? mean : mean + laterRounding);
        });
}

template <typename Value>
void AverageDoubles(int count, int n, Value value, RealSeries* out)
{
    out->count = count;
    n = ClampPeriod(n);
    SimpleAverageShape(count, n, out->values, value, [&](int last, bool first) {
        return (first ? SumFirstWindow(value, n) : SumWindowNewestFirst(value, last, n)) / n;
    });
}

// Works in place: the seed is summed before anything is written, and each later step reads its
// input before storing over it.
template <typename Value>
void ExponentialAverage(int count, int n, Value value, IntSeries* out)
{
    out->count = count;
    n = ClampPeriod(n);
    if (count < n) {
        for (int i = 0; i < count; ++i) out->values[i] = SaturateToInt(value(i));
        return;
    }
    // For n = 3 the weight is 0.5, so 10, 20, 30, 40 gives the seed 20 on the first three bars and
    // then 20 * 0.5 + 40 * 0.5 = 30.
    const double a = 2.0 / (n + 1);
    const int32_t seed = TruncToInt(static_cast<double>(SumIntWindow(value, n - 1, n)) / n);
    FillValues(out->values, 0, n, seed);
    // Each step starts from the stored, already truncated value, so the lost fractions carry
    // forward. Keeping the average in a double would change the results.
    for (int i = n; i < count; ++i)
        out->values[i] = TruncToInt(out->values[i - 1] * (1 - a) + static_cast<double>(value(i)) * a);
}

// Doubles until the highest close reaches a million: 300000 becomes 600000, then 1200000, giving a
// factor of 4. The scaled value stays below two million when doubling was needed, so it cannot
// overflow.
int32_t MacdScaleFactor(int32_t highestClose)
{
    if (highestClose < 1) return 1;
    int32_t factor = 1;
    for (int32_t scaled = highestClose; scaled < 1000000; scaled *= 2) factor *= 2;
    return factor;
}

template <typename Series>
std::unique_ptr<Series> NewSeries()
{
    return std::make_unique<Series>();
}

// ---------------------------------------------------------------- Ichimoku

double Midpoint(const PriceSeries* prices, int last, int span)
{
    // Starting the high at 0 means that a window whose highs are all negative counts 0 as its
    // highest.
    int32_t highest = 0, lowest = kIntMax;
    for (int k = last - span + 1; k <= last; ++k) {
        highest = std::max(highest, Bar(prices, k).high);
        lowest = std::min(lowest, Bar(prices, k).low);
    }
    // Added in 64 bits so that two large prices cannot overflow. The half is kept: 101 and 100
    // give 100.5.
    return static_cast<double>(static_cast<int64_t>(highest) + lowest) * 0.5;
}

// startBar must be at least span - 1, or the first window would begin before bar 0. A count that
// does not go beyond startBar leaves zeros on all its bars.
void MidpointLine(const PriceSeries* prices, RealSeries* out, int span, int startBar)
{
    const int count = BarCount(prices);
    out->count = count;
    FillValues(out->values, 0, count, 0.0);
    if (count <= startBar) return;
    for (int i = startBar; i < count; ++i) out->values[i] = Midpoint(prices, i, span);
    LeadFill(out->values, startBar);
}

// ------------------------------------------------------------ oscillators

int32_t RsiValue(double up, double down, int n)
{
    double rs;
    // No movement at all counts as balanced, giving 5000. Gains without losses use a ratio of 100,
    // which gives 9900 rather than 10000, and losses without gains give 0.
    if (up == 0.0) rs = down == 0.0 ? 1.0 : 0.0;
    else if (down == 0.0) rs = 100.0;
    else rs = (up / n) / (down / n);
    return std::clamp(TruncToInt((100 - 100 / (rs + 1)) * 100), 0, 10000);
}

double VolumeRatioValue(double rising, double falling)
{
    // The ratio 5.0 stands in where nothing fell, to avoid dividing by zero; it is no cap, since
    // an ordinary quotient may be larger. The tests use signs because volumes can be negative.
    if (rising == 0.0 && falling == 0.0) return 1.0;
    if (rising > 0.0 && falling <= 0.0) return 5.0;
    if (rising <= 0.0 && falling > 0.0) return 0.0;
    return rising / falling;
}

}  // namespace

void ReferenceAverageIntSeries(const IntSeries* in, IntSeries* out, int n)
{
    AverageIntegers(ClampCount(in->count), n, [in](int i) -> int64_t { return in->values[i]; }, out, 0.0);
}

void ReferenceAverageCloseInt(const PriceSeries* prices, IntSeries* out, int n)
{
    AverageIntegers(BarCount(prices), n, [prices](int i) -> int64_t { return Bar(prices, i).close; }, out, 0.5);
}

void ReferenceComputeVolumeAverage(const PriceSeries* prices, IntSeries* out, int n)
{
    AverageIntegers(BarCount(prices), n, [prices](int i) -> int64_t { return Bar(prices, i).volume; }, out, 0.5);
}

void ReferenceAverageCloseReal(const PriceSeries* prices, RealSeries* out, int n)
{
    AverageWholeNumbers(BarCount(prices), n, [prices](int i) { return Bar(prices, i).close; }, out);
}

void ReferenceAverageRealSeries(const RealSeries* in, RealSeries* out, int n)
{
    AverageDoubles(ClampCount(in->count), n, [in](int i) { return in->values[i]; }, out);
}

void ReferenceEmaOfCloses(const PriceSeries* prices, IntSeries* out, int n)
{
    ExponentialAverage(BarCount(prices), n, [prices](int i) -> int64_t { return Bar(prices, i).close; }, out);
}

void ReferenceEmaOfIntSeries(const IntSeries* in, IntSeries* out, int n)
{
    ExponentialAverage(ClampCount(in->count), n, [in](int i) -> int64_t { return in->values[i]; }, out);
}

// The factor depends on the prices and not on n, so averages of different periods share one scale
// as long as the bars suffice for both. With too few bars the closes come out unscaled.
void ReferenceScaledEmaOfCloses(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = BarCount(prices);
    if (count < ClampPeriod(n)) {
        ReferenceEmaOfCloses(prices, out, n);
        return;
    }
    int32_t highest = 0;
    // The search begins at bar 1, so the close of bar 0 has no say in the factor.
    for (int i = 1; i < count; ++i) highest = std::max(highest, Bar(prices, i).close);
    const int64_t factor = MacdScaleFactor(highest);
    ExponentialAverage(count, n, [prices, factor](int i) -> int64_t { return Bar(prices, i).close * factor; }, out);
}

// The count comes from the average, not from the prices. The output may be the average itself,
// since each mean is read before its slot is written.
void ReferenceDeviationFromAverage(const PriceSeries* prices, const IntSeries* average, IntSeries* out)
{
    const int count = ClampCount(average->count);
    out->count = count;
    for (int i = 0; i < count; ++i) {
        const int64_t mean = average->values[i];
        const int64_t close = Bar(prices, i).close;
        int64_t rate = 0;
        // Rates are in hundredths of a percent, and a mean below 1 gives 0. Close 1050 over mean
        // 1000 gives 500. From 100000 up the division works in whole percents: 105050 over 100000
        // gives 500, not 505.
        if (mean >= 1) rate = close < 100000 ? close * 10000 / mean - 10000 : (close * 100 / mean - 100) * 100;
        out->values[i] = SaturateToInt(rate);
    }
}

void ReferenceComputeDeviationRate(const PriceSeries* prices, IntSeries* out, int n, int m)
{
    auto firstAverage = NewSeries<IntSeries>();
    ReferenceAverageCloseInt(prices, firstAverage.get(), n);
    // A second period below 4 switches the second average off, and the result is the first rate
    // alone.
    if (m < 4) {
        ReferenceDeviationFromAverage(prices, firstAverage.get(), out);
        return;
    }
    auto firstRate = NewSeries<IntSeries>(), secondAverage = NewSeries<IntSeries>(), secondRate = NewSeries<IntSeries>();
    ReferenceDeviationFromAverage(prices, firstAverage.get(), firstRate.get());
    ReferenceAverageCloseInt(prices, secondAverage.get(), m);
    ReferenceDeviationFromAverage(prices, secondAverage.get(), secondRate.get());
    out->count = firstRate->count;
    for (int i = 0; i < out->count; ++i)
        out->values[i] = SaturateToInt(static_cast<int64_t>(firstRate->values[i]) + secondRate->values[i]);
}

// The seven lines must be distinct series. With fewer than n bars only the centre receives values,
// a copy of the typical prices; the band lines get their count and nothing else.
void ReferenceComputeBollingerBands(const PriceSeries* prices, IntSeries* typical, const BollingerLines& lines, int n)
{
    const int count = BarCount(prices);
    typical->count = count;
    for (int i = 0; i < count; ++i) {
        const DailyBar& bar = Bar(prices, i);
        typical->values[i] = SaturateToInt((static_cast<int64_t>(bar.high) + bar.low + bar.close) / 3);
    }
    for (RealSeries* line : {lines.centre, lines.up1, lines.down1, lines.up2, lines.down2, lines.up3, lines.down3})
        line->count = count;
    n = ClampPeriod(n);
    RealSeries* centre = lines.centre;
    if (count < n) {
        for (int i = 0; i < count; ++i) centre->values[i] = typical->values[i];
        return;
    }
    AverageWholeNumbers(count, n, [typical](int i) { return typical->values[i]; }, centre);
    auto squares = NewSeries<RealSeries>();
    squares->count = count;
    for (int i = 0; i < count; ++i) {
        // Each bar is measured against its own centre, not against the centre of the bar whose
        // band is being computed, so the result differs from a textbook standard deviation of the
        // window.
        const double deviation = centre->values[i] - typical->values[i];
        squares->values[i] = deviation * deviation;
    }
    auto variance = NewSeries<RealSeries>();
    ReferenceAverageRealSeries(squares.get(), variance.get(), n);
    // Band values before bar n are left as the caller had them. Starting at n also means that only
    // variances summed newest first are used.
    for (int i = n; i < count; ++i) {
        const double sigma = std::sqrt(variance->values[i]);
        const double mid = centre->values[i];
        lines.up1->values[i] = sigma + mid;
        lines.down1->values[i] = mid - sigma;
        lines.up2->values[i] = sigma + sigma + mid;
        lines.down2->values[i] = mid - (sigma + sigma);
        lines.up3->values[i] = sigma * 3.0 + mid;
        lines.down3->values[i] = mid - sigma * 3.0;
    }
}

void ReferenceIchimokuConversionLine(const PriceSeries* prices, RealSeries* out) { MidpointLine(prices, out, 9, 30); }
void ReferenceIchimokuBaseLine(const PriceSeries* prices, RealSeries* out) { MidpointLine(prices, out, 26, 30); }
// Starting at bar 52 this line needs 53 bars; the two above start at bar 30 and need 31, although
// their windows are shorter.
void ReferenceIchimokuLeadingSpan2(const PriceSeries* prices, RealSeries* out) { MidpointLine(prices, out, 52, 52); }

void ReferenceComputeRsi(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    // The window at bar i reads closes i - n to i, so with this start the close of bar 0 is not
    // used.
    const int first = n + 1;
    FillValues(out->values, 0, first, 5000);
    for (int i = first; i < count; ++i) {
        int64_t up = 0, down = 0;
        for (int j = 0; j < n; ++j) {
            // Widened first, because the difference of two 32-bit closes may not fit in 32 bits.
            const int64_t change = static_cast<int64_t>(Bar(prices, i - j).close) - Bar(prices, i - j - 1).close;
            up += change > 0 ? change : 0;
            down += change > 0 ? 0 : -change;
        }
        out->values[i] = RsiValue(static_cast<double>(up), static_cast<double>(down), n);
    }
    // The neutral 5000 survives only when there are too few bars; otherwise the first computed
    // value replaces it.
    if (count > first) LeadFill(out->values, first);
}

void ReferenceComputeStochastics(const PriceSeries* prices, IntSeries* k, int n, IntSeries* d, int m)
{
    const int count = BarCount(prices);
    k->count = count;
    d->count = count;
    n = ClampPeriod(n);
    m = ClampPeriod(m);
    FillValues(k->values, 0, n, 5000);
    // The placeholder here is 50, not the 5000 used for k, and it remains when the count does not
    // exceed n + m.
    FillValues(d->values, 0, n + m, 50);
    auto range = NewSeries<IntSeries>(), aboveLow = NewSeries<IntSeries>();
    for (int i = n; i < count; ++i) {
        int32_t highest = Bar(prices, i).high, lowest = Bar(prices, i).low;
        for (int j = i - n + 1; j < i; ++j) {
            highest = std::max(highest, Bar(prices, j).high);
            lowest = std::min(lowest, Bar(prices, j).low);
        }
        const double width = static_cast<double>(highest) - lowest;
        const double above = static_cast<double>(Bar(prices, i).close) - lowest;
        // The close's place in the range of the last n bars: close 105 between 100 and 110 gives 5
        // * 10000 / 10 = 5000. A range of zero width gives 0.
        k->values[i] = width == 0.0 ? 0 : TruncToInt(above * 10000 / width);
        aboveLow->values[i] = TruncToInt(above);
        range->values[i] = TruncToInt(width);
    }
    if (count > n) LeadFill(k->values, n);
    // The two scratch series are filled only from bar n, and this start keeps every m-bar window
    // inside that part.
    const int firstD = n + m;
    for (int i = firstD; i < count; ++i) {
        const IntSeries* a = aboveLow.get();
        const IntSeries* r = range.get();
        const double sumAbove = SumWindowNewestFirst([a](int j) { return double(a->values[j]); }, i, m);
        const double sumRange = SumWindowNewestFirst([r](int j) { return double(r->values[j]); }, i, m);
        // A ratio of sums, not a mean of the k values: 5 of 10 and 0 of 40 give 5 * 10000 / 50 =
        // 1000, where averaging 5000 and 0 would give 2500.
        d->values[i] = sumRange == 0.0 ? 0 : TruncToInt(sumAbove * 10000 / sumRange);
    }
    if (count > firstD) LeadFill(d->values, firstD);
}

void ReferenceComputePsychological(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    FillValues(out->values, 0, n, 5000);
    for (int i = n; i < count; ++i) {
        // An unchanged close counts as not falling, so a flat stretch gives 10000. Seven such bars
        // of 12 give 70000 / 12 = 5833.
        int64_t notFalling = 0;
        for (int j = 0; j < n; ++j)
            if (Bar(prices, i - j).close >= Bar(prices, i - j - 1).close) ++notFalling;
        out->values[i] = static_cast<int32_t>(notFalling * 10000 / n);
    }
}

// The output must be another series than the input, because values n bars back are read after
// their slots have been written.
void ReferenceRatioToLagged(const IntSeries* in, IntSeries* out, int n)
{
    const int count = ClampCount(in->count);
    out->count = count;
    n = ClampPeriod(n);
    FillValues(out->values, 0, n, 5000);
    for (int i = n; i < count; ++i) {
        const int32_t lagged = in->values[i - n];
        // Multiplying by a double avoids 32-bit overflow. 110 against 100 gives 11000, and a
        // lagged value of zero gives 0.
        out->values[i] = lagged == 0 ? 0 : TruncToInt(in->values[i] * 10000.0 / lagged);
    }
}

void ReferenceComputeVolumeRatio(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    const int first = n + 1;
    FillValues(out->values, 0, first, 10000);
    for (int i = first; i < count; ++i) {
        int64_t rising = 0, falling = 0, all = 0;
        for (int k = i - n + 1; k <= i; ++k) {
            const int64_t volume = Bar(prices, k).volume;
            if (Bar(prices, k - 1).close < Bar(prices, k).close) rising += volume;
            if (Bar(prices, k).close < Bar(prices, k - 1).close) falling += volume;
            all += volume;
        }
        // Volume on unchanged closes is split evenly between the sides. Rising 300, falling 100
        // and unchanged 200 become 400 and 200, a ratio of 2 stored as 20000.
        const int64_t unchanged = all - rising - falling;
        const double half = static_cast<double>(unchanged) * 0.5;
        const double ratio = VolumeRatioValue(static_cast<double>(rising) + half, static_cast<double>(falling) + half);
        out->values[i] = TruncToInt(ratio * 100.0 * 100.0);
    }
    if (count > first) LeadFill(out->values, first);
}

// The count is taken from a alone, so b must hold meaningful values for as many bars.
void ReferenceRatioSeries(const IntSeries* a, const IntSeries* b, IntSeries* out)
{
    const int count = ClampCount(a->count);
    out->count = count;
    for (int i = 0; i < count; ++i) {
        const int64_t divisor = b->values[i];
        // The product is formed in 64 bits before dividing, and only the quotient is saturated. A
        // zero divisor gives 0.
        out->values[i] = divisor == 0 ? 0 : SaturateToInt(static_cast<int64_t>(a->values[i]) * 10000 / divisor);
    }
}

void ReferenceDirectionalIndexSeries(const IntSeries* a, const IntSeries* b, IntSeries* out)
{
    const int count = ClampCount(a->count);
    out->count = count;
    for (int i = 0; i < count; ++i) {
        const int64_t plus = a->values[i], minus = b->values[i];
        const int64_t sum = plus + minus;
        const int64_t difference = plus - minus;
        // The gap between the two as a share of their sum: 30 and 10 give 20 * 10000 / 40 = 5000.
        // Negative inputs can make the sum, and so the result, negative.
        out->values[i] = sum == 0 ? 0 : SaturateToInt((difference < 0 ? -difference : difference) * 10000 / sum);
    }
}

#include "analysis/TrendKernels.h"

#include "analysis/KernelSupport.h"


using namespace kernel;

namespace {

constexpr int32_t kPositionRising = 0, kPositionFalling = 1;

int64_t Magnitude(int64_t value) { return value < 0 ? -value : value; }

}  // namespace

void ComputeDirectionalMovement(const PriceSeries* prices, IntSeries* plus, IntSeries* minus, int from)
{
    const int count = BarCount(prices);
    plus->count = count;
    minus->count = count;
    if (count < 1) return;
    plus->values[0] = 0;
    minus->values[0] = 0;
    for (int i = StartBar(1, from); i < count; ++i) {
        const int64_t up = static_cast<int64_t>(Bar(prices, i).high) - Bar(prices, i - 1).high;
        const int64_t down = static_cast<int64_t>(Bar(prices, i - 1).low) - Bar(prices, i).low;
        // Only the larger positive move counts; equal moves cancel.
        plus->values[i] = up > 0 && up > down ? SaturateToInt(up) : 0;
        minus->values[i] = down > 0 && down > up ? SaturateToInt(down) : 0;
    }
}

void ComputeTrueRange(const PriceSeries* prices, IntSeries* out, int from)
{
    const int count = BarCount(prices);
    out->count = count;
    if (count < 1) return;
    out->values[0] = SaturateToInt(Magnitude(static_cast<int64_t>(Bar(prices, 0).high) - Bar(prices, 0).low));
    for (int i = StartBar(1, from); i < count; ++i) {
        const int64_t high = Bar(prices, i).high, low = Bar(prices, i).low, previous = Bar(prices, i - 1).close;
        out->values[i] = SaturateToInt(std::max({Magnitude(high - low), Magnitude(high - previous), Magnitude(low - previous)}));
    }
}

namespace {

// Below this in magnitude the numerators and divisors of the DMI's ratios
// and index (price moves and ratios in hundredths of a percent, nearly every
// bar) give their quotients through ScaledQuotient.
constexpr int32_t kSmallTerm = 100000;
static_assert(2 * kSmallTerm < kScaledQuotientLimit, "a difference of two small terms is small");

// 1 or 0, so that the tests of a bar combine without branches.
int IsSmall(int32_t value) { return (value > -kSmallTerm) & (value < kSmallTerm); }

// out[i] for bars from `from` on: the bars where small(i) holds take
// ScaledQuotient(numerator(i), divisor(i)), a block at a time in vector
// code first; the others the whole steps of quotient(i).
template <typename Small, typename Numerator, typename Divisor, typename Quotient>
void ScaledQuotients(int from, int count, IntSeries* out, Small small, Numerator numerator, Divisor divisor,
                     Quotient quotient)
{
    for (int block = StartBar(0, from); block < count; block += kQuotientBlock) {
        const int end = std::min(count, block + kQuotientBlock);
        int32_t quotients[kQuotientBlock];
        for (int i = block; i < end; ++i) {
            // Masks instead of branches, so that the loop is vector code.
            const int32_t keep = -static_cast<int32_t>(small(i));
            quotients[i - block] = ScaledQuotient(numerator(i) & keep, (divisor(i) & keep) | (1 & ~keep));
        }
        for (int i = block; i < end; ++i) out->values[i] = small(i) ? quotients[i - block] : quotient(i);
    }
}

}  // namespace

void RatioSeries(const IntSeries* a, const IntSeries* b, IntSeries* out, int from)
{
    const int count = ClampCount(a->count);
    out->count = count;
    auto numerator = [a](int i) { return a->values[i]; };
    auto divisor = [b](int i) { return b->values[i]; };
    auto small = [&](int i) { return IsSmall(numerator(i)) & static_cast<int>(divisor(i) != 0); };
    ScaledQuotients(from, count, out, small, numerator, divisor, [&](int i) {
        // The product stays below 2^45.
        const int64_t d = divisor(i);
        return d == 0 ? 0 : SaturateToInt(TruncatedQuotient(int64_t{numerator(i)} * 10000, d));
    });
}

void DirectionalIndexSeries(const IntSeries* a, const IntSeries* b, IntSeries* out, int from)
{
    const int count = ClampCount(a->count);
    out->count = count;
    // Of small terms the difference and the sum are small too; the sum is
    // taken without a sign so that large terms cannot overflow it.
    auto small = [a, b](int i) {
        const uint32_t sum = static_cast<uint32_t>(a->values[i]) + static_cast<uint32_t>(b->values[i]);
        return IsSmall(a->values[i]) & IsSmall(b->values[i]) & (sum != 0);
    };
    // Without a sign too: only the small terms' values are used.
    auto difference = [a, b](int i) {
        const uint32_t d = static_cast<uint32_t>(a->values[i]) - static_cast<uint32_t>(b->values[i]);
        return static_cast<int32_t>(static_cast<int32_t>(d) < 0 ? 0u - d : d);
    };
    auto sum = [a, b](int i) {
        return static_cast<int32_t>(static_cast<uint32_t>(a->values[i]) + static_cast<uint32_t>(b->values[i]));
    };
    ScaledQuotients(from, count, out, small, difference, sum, [a, b](int i) {
        const int64_t plus = a->values[i], minus = b->values[i];
        const int64_t total = plus + minus;
        // The product stays below 2^46.
        return total == 0 ? 0 : SaturateToInt(TruncatedQuotient(Magnitude(plus - minus) * 10000, total));
    });
}

void ComputeParabolicSar(const PriceSeries* prices, RealSeries* sar, IntSeries* position)
{
    const int count = BarCount(prices);
    sar->count = count;
    position->count = count;
    if (count < 3) {
        for (int i = 0; i < count; ++i) sar->values[i] = Bar(prices, i).close;
        return;
    }
    const double lowerStartLow = std::min(Bar(prices, 0).low, Bar(prices, 1).low);
    bool falling = Bar(prices, 0).high > Bar(prices, 1).high;
    double stop = falling ? Bar(prices, 0).high : lowerStartLow;
    double extreme = falling ? lowerStartLow : Bar(prices, 1).high;
    double factor = kSarStep;
    for (int i = 0; i < 2; ++i) {
        sar->values[i] = stop;
        position->values[i] = falling ? kPositionFalling : kPositionRising;
    }
    // Plain IEEE steps: the factor runs 0.18, 0.19999999999999998 and stops
    // at 0.21999999999999997, and the stop is not held inside earlier bars.
    for (int i = 2; i < count; ++i) {
        const double high = Bar(prices, i).high, low = Bar(prices, i).low;
        stop = stop + (extreme - stop) * factor;
        if (falling) {
            if (high > stop) {
                stop = extreme;
                extreme = high;
                factor = kSarStep;
                falling = false;
            } else if (extreme > low) {
                extreme = low;
                if (kSarStepLimit > factor) factor = factor + kSarStep;
            }
        } else {
            if (stop > low) {
                stop = extreme;
                extreme = low;
                factor = kSarStep;
                falling = true;
            } else if (high > extreme) {
                extreme = high;
                if (kSarStepLimit > factor) factor = factor + kSarStep;
            }
        }
        sar->values[i] = stop;
        position->values[i] = falling ? kPositionFalling : kPositionRising;
    }
}

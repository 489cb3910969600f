// The windowed kernels and those whose integer divisions went to doubles,
// each against its plain form (KernelReference.cpp) over
// random walks, ties, flat stretches, spikes, values at the 32-bit limits,
// odd volumes and damaged counts, at every period from 0 to beyond the
// arrays: the same count and the same bits in every value of every output,
// the values past the count included.
#include "KernelReference.h"

#include "analysis/AverageKernels.h"
#include "analysis/BandKernels.h"
#include "analysis/OscillatorKernels.h"
#include "analysis/TrendKernels.h"
#include "analysis/VolumeKernels.h"

#include "KernelTestSupport.h"

#include <climits>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

namespace {

enum class Shape { kWalk, kTies, kFlat, kFlatAtTheTop, kSpikes, kExtremes, kNearTheTop, kNearTheBottom, kOddVolumes };

struct Generator {
    std::mt19937 random;
    int32_t Between(int64_t low, int64_t high)   // inclusive
    {
        return static_cast<int32_t>(low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1)));
    }
    bool OneIn(int n) { return random() % n == 0; }
    int32_t Extreme()
    {
        const int32_t values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
        if (OneIn(3)) return static_cast<int32_t>(random());
        return values[random() % std::size(values)];
    }
};

DailyBar MakeBar(int32_t high, int32_t low, int32_t close, int32_t volume)
{
    return {0, close, high, low, close, volume};
}

// One bar of a shape; `level` carries the walk from bar to bar.
DailyBar NextBar(Shape shape, Generator& g, int64_t& level)
{
    auto walk = [&](int64_t low, int64_t high, int step) {
        level = std::clamp<int64_t>(level + g.Between(-step, step), low, high);
        return static_cast<int32_t>(level);
    };
    switch (shape) {
    case Shape::kWalk: {
        const int32_t price = walk(1, 1000000, 50), spread = g.Between(0, 40);
        return MakeBar(price + spread, price - spread, price + spread / 2, g.Between(100000, 5100000));
    }
    case Shape::kTies: {   // three price levels, each held for a while
        if (g.OneIn(6)) level = g.Between(100, 102);
        const int32_t price = static_cast<int32_t>(level);
        return MakeBar(price + g.Between(0, 1), price - g.Between(0, 1), price, g.Between(0, 2) * 1000);
    }
    case Shape::kFlat:
        return MakeBar(500, 500, 500, 1000);
    case Shape::kFlatAtTheTop:
        return MakeBar(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    case Shape::kSpikes: {
        const int32_t price = walk(1, 100000, 30);
        DailyBar bar = MakeBar(price + 5, price - 5, price, g.Between(1000, 90000));
        if (g.OneIn(40)) bar.high = 2000000000;
        if (g.OneIn(40)) bar.low = g.OneIn(2) ? 0 : -1;
        if (g.OneIn(40)) bar.close = 1500000000;
        if (g.OneIn(40)) bar.volume = INT_MAX;
        return bar;
    }
    case Shape::kExtremes:   // damaged bars too: a high below the low
        return MakeBar(g.Extreme(), g.Extreme(), g.Extreme(), g.Extreme());
    case Shape::kNearTheTop: {
        const int32_t price = walk(int64_t{INT_MAX} - 5000, INT_MAX, 400);
        return MakeBar(INT_MAX, price - g.Between(0, 300), price, INT_MAX - g.Between(0, 1000));
    }
    case Shape::kNearTheBottom: {
        const int32_t price = walk(INT_MIN, int64_t{INT_MIN} + 5000, 400);
        return MakeBar(price + g.Between(0, 300), INT_MIN, price, INT_MIN + g.Between(0, 1000));
    }
    case Shape::kOddVolumes: {
        const int32_t price = walk(1, 1000000, 20);
        const int32_t volumes[] = {0, -1, -1000, INT_MIN, INT_MAX, static_cast<int32_t>(g.random())};
        return MakeBar(price + 3, price - 3, price, volumes[g.random() % std::size(volumes)]);
    }
    }
    return {};
}

enum class Sweep { kEveryPeriod, kFewPeriods };

struct SeriesCase {
    const char* id;
    Shape shape;
    int bars;        // bars filled; the rest of the array is zero
    int32_t count;   // the count the series claims
    Sweep sweep;
};

const SeriesCase kSeriesCases[] = {
    {"random walk", Shape::kWalk, kSeriesCapacity, kSeriesCapacity, Sweep::kEveryPeriod},
    {"32-bit extremes", Shape::kExtremes, kSeriesCapacity, kSeriesCapacity, Sweep::kEveryPeriod},
    {"ties", Shape::kTies, 700, 700, Sweep::kEveryPeriod},
    {"flat", Shape::kFlat, 400, 400, Sweep::kEveryPeriod},
    {"flat at the top", Shape::kFlatAtTheTop, 400, 400, Sweep::kEveryPeriod},
    {"spikes", Shape::kSpikes, 1200, 1200, Sweep::kEveryPeriod},
    {"near the top", Shape::kNearTheTop, 600, 600, Sweep::kEveryPeriod},
    {"near the bottom", Shape::kNearTheBottom, 600, 600, Sweep::kEveryPeriod},
    {"zero and negative volumes", Shape::kOddVolumes, 800, 800, Sweep::kEveryPeriod},
    {"no bars", Shape::kWalk, kSeriesCapacity, 0, Sweep::kEveryPeriod},
    {"one bar", Shape::kWalk, kSeriesCapacity, 1, Sweep::kEveryPeriod},
    {"two bars", Shape::kTies, kSeriesCapacity, 2, Sweep::kEveryPeriod},
    {"30 bars", Shape::kWalk, kSeriesCapacity, 30, Sweep::kFewPeriods},
    {"31 bars", Shape::kSpikes, kSeriesCapacity, 31, Sweep::kFewPeriods},
    {"52 bars", Shape::kWalk, kSeriesCapacity, 52, Sweep::kFewPeriods},
    {"53 bars", Shape::kExtremes, kSeriesCapacity, 53, Sweep::kFewPeriods},
    {"5119 bars", Shape::kWalk, kSeriesCapacity, 5119, Sweep::kFewPeriods},
    {"count beyond the arrays", Shape::kWalk, kSeriesCapacity, kSeriesCapacity + 1, Sweep::kFewPeriods},
    {"largest count", Shape::kSpikes, kSeriesCapacity, INT_MAX, Sweep::kFewPeriods},
    {"negative count", Shape::kWalk, kSeriesCapacity, -1, Sweep::kFewPeriods},
    {"most negative count", Shape::kExtremes, kSeriesCapacity, INT_MIN, Sweep::kFewPeriods},
};

constexpr int kFewPeriods[] = {0, 1, 2, 14, 75, kSeriesCapacity, kSeriesCapacity + 1};
// The second periods of the kernels that take two; 3 and 4 sit on the
// deviation rate's edge between one average and two.
constexpr int kSecondPeriods[] = {0, 1, 3, 4, 5, 9, kSeriesCapacity + 1};

std::vector<int> PeriodsOf(const SeriesCase& row)
{
    if (row.sweep == Sweep::kFewPeriods) return {std::begin(kFewPeriods), std::end(kFewPeriods)};
    std::vector<int> periods = {INT_MIN, -1};
    for (int n = 0; n <= 32; ++n) periods.push_back(n);
    for (int n : {40, 51, 52, 53, 75, 150, 300, 320, 321, 5119, 5120, 5121, 100000, INT_MAX}) periods.push_back(n);
    const int count = std::clamp<int32_t>(row.count, 0, kSeriesCapacity);
    for (int n : {count - 1, count, count + 1}) periods.push_back(n);
    return periods;
}

// The inputs of one series case: the bars and the integer and double series
// the kernels that take those read.
struct Inputs {
    std::unique_ptr<PriceSeries> prices = std::make_unique<PriceSeries>();
    std::unique_ptr<IntSeries> closes = std::make_unique<IntSeries>();
    std::unique_ptr<IntSeries> volumes = std::make_unique<IntSeries>();
    std::unique_ptr<RealSeries> reals = std::make_unique<RealSeries>();
};

std::unique_ptr<Inputs> MakeInputs(const SeriesCase& row)
{
    auto in = std::make_unique<Inputs>();
    Generator g{std::mt19937(static_cast<uint32_t>(row.shape) * 7919 + static_cast<uint32_t>(row.bars))};
    int64_t level = row.shape == Shape::kTies ? 101 : row.shape == Shape::kSpikes ? 5000 : 3000;
    memset(in->prices.get(), 0, sizeof(PriceSeries));
    in->prices->count = row.count;
    for (int i = 0; i < row.bars; ++i) {
        in->prices->bars[i] = NextBar(row.shape, g, level);
        in->prices->bars[i].date = static_cast<PackedDate>(i + 1);
    }
    in->closes->count = in->volumes->count = in->reals->count = row.count;
    for (int i = 0; i < kSeriesCapacity; ++i) {
        const DailyBar& bar = in->prices->bars[i];
        in->closes->values[i] = bar.close;
        in->volumes->values[i] = bar.volume;
        // Doubles whose sums round: thirds of the highs less a sliver of the lows.
        in->reals->values[i] = bar.high / 3.0 - bar.low * 1e-7;
    }
    if (row.shape == Shape::kExtremes) {   // and the values no price gives
        in->reals->values[17] = std::numeric_limits<double>::infinity();
        in->reals->values[400] = -std::numeric_limits<double>::infinity();
        in->reals->values[1000] = std::numeric_limits<double>::quiet_NaN();
        in->reals->values[3000] = 1e300;
    }
    return in;
}

// Every output a kernel may write, filled with a pattern before each run so
// that stray writes show as well as wrong ones.
struct Outputs {
    std::unique_ptr<IntSeries> ints[4] = {NewIntOutput(), NewIntOutput(), NewIntOutput(), NewIntOutput()};
    std::unique_ptr<RealSeries> reals[7] = {NewRealOutput(), NewRealOutput(), NewRealOutput(), NewRealOutput(),
                                            NewRealOutput(), NewRealOutput(), NewRealOutput()};
    BollingerLines Lines() const
    {
        return {reals[0].get(), reals[1].get(), reals[2].get(), reals[3].get(),
                reals[4].get(), reals[5].get(), reals[6].get()};
    }
};

// A kernel or its reference on one series case with periods n (and m).
using Run = void (*)(const Inputs& in, int n, int m, Outputs* out);

struct KernelPair {
    const char* name;
    int ints, reals;   // outputs written: ints[0..ints-1], reals[0..reals-1]
    int periods;       // 0 for the lines without one, 1 or 2
    Run kernel;
    Run reference;
};

// Calls a kernel over every bar: those that take the first bar wanted get 0.
template <typename Kernel, typename... Args>
void CallOverEveryBar(Kernel kernel, Args... args)
{
    if constexpr (std::is_invocable_v<Kernel, Args..., int>) kernel(args..., 0);
    else kernel(args...);
}

template <auto Kernel>
void PricesToInt(const Inputs& in, int n, int, Outputs* out) { CallOverEveryBar(Kernel, in.prices.get(), out->ints[0].get(), n); }

template <auto Kernel>
void PricesToReal(const Inputs& in, int n, int, Outputs* out) { CallOverEveryBar(Kernel, in.prices.get(), out->reals[0].get(), n); }

template <auto Kernel>
void Line(const Inputs& in, int, int, Outputs* out) { CallOverEveryBar(Kernel, in.prices.get(), out->reals[0].get()); }

template <auto Kernel, std::unique_ptr<IntSeries> Inputs::*input>
void IntToInt(const Inputs& in, int n, int, Outputs* out) { CallOverEveryBar(Kernel, (in.*input).get(), out->ints[0].get(), n); }

// In place, as the indicator computation may call it: the input copied to
// the output first.
template <auto Kernel>
void IntInPlace(const Inputs& in, int n, int, Outputs* out)
{
    *out->ints[0] = *in.volumes;
    CallOverEveryBar(Kernel, out->ints[0].get(), out->ints[0].get(), n);
}

template <auto Kernel>
void RealToReal(const Inputs& in, int n, int, Outputs* out) { CallOverEveryBar(Kernel, in.reals.get(), out->reals[0].get(), n); }

// The average is the closes' own n-bar average written over with n at every
// seventh bar (0 and negative means among them) and the output is the
// average itself.
template <auto Kernel>
void Deviation(const Inputs& in, int n, int, Outputs* out)
{
    IntSeries* average = out->ints[0].get();
    ReferenceAverageCloseInt(in.prices.get(), average, 9);
    for (int i = 0; i < kSeriesCapacity; i += 7) average->values[i] = n;
    CallOverEveryBar(Kernel, in.prices.get(), average, average);
}

// Bar by bar of two integer series: the closes over the volumes (zero and
// negative among them) or the other way round.
template <auto Kernel, bool kClosesFirst>
void TwoSeries(const Inputs& in, int, int, Outputs* out)
{
    const IntSeries* closes = in.closes.get();
    const IntSeries* volumes = in.volumes.get();
    CallOverEveryBar(Kernel, kClosesFirst ? closes : volumes, kClosesFirst ? volumes : closes, out->ints[0].get());
}

template <auto Kernel>
void TwoPeriods(const Inputs& in, int n, int m, Outputs* out) { CallOverEveryBar(Kernel, in.prices.get(), out->ints[0].get(), n, m); }

template <auto Kernel>
void Stochastics(const Inputs& in, int n, int m, Outputs* out)
{
    CallOverEveryBar(Kernel, in.prices.get(), out->ints[0].get(), n, out->ints[1].get(), m);
}

template <auto Kernel>
void Bollinger(const Inputs& in, int n, int, Outputs* out) { CallOverEveryBar(Kernel, in.prices.get(), out->ints[0].get(), out->Lines(), n); }

// The kernels that answer whether they had their scratch series (the
// reference needs none).
void DeviationRate(const Inputs& in, int n, int m, Outputs* out)
{
    EXPECT_TRUE(ComputeDeviationRate(in.prices.get(), out->ints[0].get(), n, m));
}
void StochasticsKernel(const Inputs& in, int n, int m, Outputs* out)
{
    EXPECT_TRUE(ComputeStochastics(in.prices.get(), out->ints[0].get(), n, out->ints[1].get(), m));
}
// The MACD's two averages computed together against each computed alone.
void ReferenceScaledEmas(const Inputs& in, int n, int m, Outputs* out)
{
    ReferenceScaledEmaOfCloses(in.prices.get(), out->ints[0].get(), n);
    ReferenceScaledEmaOfCloses(in.prices.get(), out->ints[1].get(), m);
}
// The S-ROC's and the OBV's averages computed together against each alone,
// over the closes and the volumes cut to half their count (a stale OBV may
// hold another count than the bars).
std::unique_ptr<IntSeries> HalfOf(const IntSeries& in)
{
    auto half = std::make_unique<IntSeries>(in);
    half->count = in.count / 2;
    return half;
}
void EmasTogether(const Inputs& in, int n, int m, Outputs* out)
{
    EmasOfClosesAndIntSeries(in.prices.get(), out->ints[0].get(), n, HalfOf(*in.volumes).get(), out->ints[1].get(), m);
}
void ReferenceEmasApart(const Inputs& in, int n, int m, Outputs* out)
{
    ReferenceEmaOfCloses(in.prices.get(), out->ints[0].get(), n);
    ReferenceEmaOfIntSeries(HalfOf(*in.volumes).get(), out->ints[1].get(), m);
}
// The MACD's, the S-ROC's and the OBV's averages computed together against
// each alone, the periods crossed so that every chain meets both.
void FourAveragesTogether(const Inputs& in, int n, int m, Outputs* out)
{
    MacdSrocAndObvAverages(in.prices.get(), {out->ints[0].get(), n}, {out->ints[1].get(), m}, {out->ints[2].get(), m},
                           HalfOf(*in.volumes).get(), {out->ints[3].get(), n});
}
void ReferenceFourAveragesApart(const Inputs& in, int n, int m, Outputs* out)
{
    ReferenceScaledEmaOfCloses(in.prices.get(), out->ints[0].get(), n);
    ReferenceScaledEmaOfCloses(in.prices.get(), out->ints[1].get(), m);
    ReferenceEmaOfCloses(in.prices.get(), out->ints[2].get(), m);
    ReferenceEmaOfIntSeries(HalfOf(*in.volumes).get(), out->ints[3].get(), n);
}
void BollingerKernel(const Inputs& in, int n, int, Outputs* out)
{
    EXPECT_TRUE(ComputeBollingerBands(in.prices.get(), out->ints[0].get(), out->Lines(), n));
}

const KernelPair kKernelPairs[] = {
    {"AverageIntSeries", 1, 0, 1, IntToInt<AverageIntSeries, &Inputs::closes>,
     IntToInt<ReferenceAverageIntSeries, &Inputs::closes>},
    {"AverageIntSeries of volumes", 1, 0, 1, IntToInt<AverageIntSeries, &Inputs::volumes>,
     IntToInt<ReferenceAverageIntSeries, &Inputs::volumes>},
    {"AverageCloseInt", 1, 0, 1, PricesToInt<AverageCloseInt>, PricesToInt<ReferenceAverageCloseInt>},
    {"ComputeVolumeAverage", 1, 0, 1, PricesToInt<ComputeVolumeAverage>, PricesToInt<ReferenceComputeVolumeAverage>},
    {"AverageCloseReal", 0, 1, 1, PricesToReal<AverageCloseReal>, PricesToReal<ReferenceAverageCloseReal>},
    {"AverageRealSeries", 0, 1, 1, RealToReal<AverageRealSeries>, RealToReal<ReferenceAverageRealSeries>},
    {"EmaOfCloses", 1, 0, 1, PricesToInt<EmaOfCloses>, PricesToInt<ReferenceEmaOfCloses>},
    {"EmaOfIntSeries", 1, 0, 1, IntToInt<EmaOfIntSeries, &Inputs::closes>,
     IntToInt<ReferenceEmaOfIntSeries, &Inputs::closes>},
    {"EmaOfIntSeries in place", 1, 0, 1, IntInPlace<EmaOfIntSeries>, IntInPlace<ReferenceEmaOfIntSeries>},
    {"ScaledEmaOfCloses", 1, 0, 1, PricesToInt<ScaledEmaOfCloses>, PricesToInt<ReferenceScaledEmaOfCloses>},
    {"ScaledEmasOfCloses", 2, 0, 2, Stochastics<ScaledEmasOfCloses>, ReferenceScaledEmas},
    {"EmasOfClosesAndIntSeries", 2, 0, 2, EmasTogether, ReferenceEmasApart},
    {"MacdSrocAndObvAverages", 4, 0, 2, FourAveragesTogether, ReferenceFourAveragesApart},
    {"DeviationFromAverage in place", 1, 0, 1, Deviation<DeviationFromAverage>,
     Deviation<ReferenceDeviationFromAverage>},
    {"ComputeDeviationRate", 1, 0, 2, DeviationRate, TwoPeriods<ReferenceComputeDeviationRate>},
    {"ComputeBollingerBands", 1, 7, 1, BollingerKernel, Bollinger<ReferenceComputeBollingerBands>},
    {"IchimokuConversionLine", 0, 1, 0, Line<IchimokuConversionLine>, Line<ReferenceIchimokuConversionLine>},
    {"IchimokuBaseLine", 0, 1, 0, Line<IchimokuBaseLine>, Line<ReferenceIchimokuBaseLine>},
    {"IchimokuLeadingSpan2", 0, 1, 0, Line<IchimokuLeadingSpan2>, Line<ReferenceIchimokuLeadingSpan2>},
    {"ComputeRsi", 1, 0, 1, PricesToInt<ComputeRsi>, PricesToInt<ReferenceComputeRsi>},
    {"ComputeStochastics", 2, 0, 2, StochasticsKernel, Stochastics<ReferenceComputeStochastics>},
    {"ComputePsychological", 1, 0, 1, PricesToInt<ComputePsychological>, PricesToInt<ReferenceComputePsychological>},
    {"RatioToLagged", 1, 0, 1, IntToInt<RatioToLagged, &Inputs::closes>,
     IntToInt<ReferenceRatioToLagged, &Inputs::closes>},
    {"ComputeVolumeRatio", 1, 0, 1, PricesToInt<ComputeVolumeRatio>, PricesToInt<ReferenceComputeVolumeRatio>},
    {"RatioSeries", 1, 0, 0, TwoSeries<RatioSeries, true>, TwoSeries<ReferenceRatioSeries, true>},
    {"RatioSeries over the closes", 1, 0, 0, TwoSeries<RatioSeries, false>, TwoSeries<ReferenceRatioSeries, false>},
    {"DirectionalIndexSeries", 1, 0, 0, TwoSeries<DirectionalIndexSeries, true>,
     TwoSeries<ReferenceDirectionalIndexSeries, true>},
};

void Reset(const KernelPair& pair, Outputs* out)
{
    for (int k = 0; k < pair.ints; ++k) {
        out->ints[k]->count = kUntouched;
        std::fill(std::begin(out->ints[k]->values), std::end(out->ints[k]->values), kUntouched);
    }
    for (int k = 0; k < pair.reals; ++k) {
        out->reals[k]->count = kUntouched;
        std::fill(std::begin(out->reals[k]->values), std::end(out->reals[k]->values), kUntouchedReal);
    }
}

// The first value that differs, or -1; -2 for a different count.
template <typename Series>
int FirstDifference(const Series& a, const Series& b)
{
    if (a.count != b.count) return -2;
    if (memcmp(a.values, b.values, sizeof(a.values)) == 0) return -1;
    int i = 0;
    while (memcmp(&a.values[i], &b.values[i], sizeof(a.values[i])) == 0) ++i;
    return i;
}

// Runs both with periods n and m; false after reporting the first output
// that differs.
bool SameOutputs(const KernelPair& pair, const SeriesCase& row, const Inputs& in, int n, int m, Outputs* mine,
                 Outputs* expected)
{
    Reset(pair, mine);
    Reset(pair, expected);
    pair.kernel(in, n, m, mine);
    pair.reference(in, n, m, expected);
    for (int k = 0; k < pair.ints + pair.reals; ++k) {
        const bool isInt = k < pair.ints;
        const int at = isInt ? FirstDifference(*mine->ints[k], *expected->ints[k])
                             : FirstDifference(*mine->reals[k - pair.ints], *expected->reals[k - pair.ints]);
        if (at == -1) continue;
        ADD_FAILURE() << pair.name << " on " << row.id << ", n " << n << ", m " << m << ": output " << k
                      << (at == -2 ? " count differs" : " differs at bar " + std::to_string(at));
        return false;
    }
    return true;
}

std::vector<std::pair<int, int>> PeriodPairs(const KernelPair& pair, const std::vector<int>& periods)
{
    if (pair.periods == 0) return {{0, 0}};
    std::vector<std::pair<int, int>> pairs;
    for (size_t k = 0; k < periods.size(); ++k) {
        if (pair.periods == 1) {
            pairs.push_back({periods[k], 0});
            continue;
        }
        pairs.push_back({periods[k], kSecondPeriods[k % std::size(kSecondPeriods)]});
        pairs.push_back({kSecondPeriods[k % std::size(kSecondPeriods)], periods[k]});
    }
    return pairs;
}

TEST(KernelReference, EveryKernelGivesThePlainFormsBits)
{
    ASSERT_TRUE(AllocKernelScratch());
    Outputs mine, expected;
    for (const SeriesCase& row : kSeriesCases) {
        const auto in = MakeInputs(row);
        const std::vector<int> periods = PeriodsOf(row);
        for (const KernelPair& pair : kKernelPairs) {
            for (const auto& [n, m] : PeriodPairs(pair, periods))
                if (!SameOutputs(pair, row, *in, n, m, &mine, &expected)) break;   // one report per kernel and series
        }
    }
}

}  // namespace

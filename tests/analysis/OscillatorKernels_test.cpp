// RSI, RCI, stochastics, psychological line and the lagged ratio of S-ROC.
#include "analysis/OscillatorKernels.h"

#include "KernelTestSupport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace {

TEST(Rsi, RisesAgainstFallsOverTheLastNChanges)
{
    // Bar 4: +3, -1 and an unchanged pair: RS = 1 / (1/3) -> 7500.
    // Bar 5: -4, 0, +3: RS = 1 / (4/3) -> 100 - 100/1.75 = 42.857 -> 4285.
    auto prices = MakeCloses({100, 102, 101, 104, 104, 100});
    const std::vector<IntProbe> rows = {
        {"bar 4", 3, 4, 7500, true},        {"bar 5", 3, 5, 4285, true},
        {"lead takes bar 4", 3, 0, 7500, false}, {"lead bar 3", 3, 3, 7500, false},
        {"n + 1 bars only: neutral", 5, 5, 5000, false},
        {"period 0 taken as 1: a fall", 0, 5, 0, true}, {"period 1, a rise", 1, 3, 9900, true},
    };
    ExpectProbes(EveryBar<ComputeRsi>, *prices, rows);
}

TEST(Rsi, OnlyRisesOnlyFallsAndFlat)
{
    struct Row {
        const char* id;
        std::vector<int32_t> closes;
        int32_t expected;
    };
    const Row rows[] = {
        {"rises", {1, 2, 3, 4, 5, 6}, 9900},
        {"falls", {6, 5, 4, 3, 2, 1}, 0},
        {"flat", {7, 7, 7, 7, 7, 7}, 5000},
    };
    for (const Row& row : rows) {
        auto prices = MakeCloses(row.closes);
        auto out = NewIntOutput();
        ComputeRsi(prices.get(), out.get(), 3);
        EXPECT_EQ(ValuesOf(*out), std::vector<int32_t>(6, row.expected)) << row.id;
    }
}

// The definition's steps from the window's sums of rises and falls.
int32_t RsiByTheSteps(int64_t up, int64_t down, int n)
{
    double rs;
    if (up == 0) rs = down == 0 ? 1.0 : 0.0;
    else if (down == 0) rs = 100.0;
    else rs = (static_cast<double>(up) / n) / (static_cast<double>(down) / n);
    return static_cast<int32_t>((100 - 100 / (rs + 1)) * 100);
}

// The kernel takes most values as one integer quotient and the rest through
// the steps; the two agree wherever the quotient is not within 2^-30 of a
// whole number. Every pair of small sums, the quotients next to each whole
// value for window sums of every magnitude up to the largest that 5121
// changes of 32-bit closes reach, and random pairs over that range.
TEST(Rsi, ValueFromSumsHasTheStepsBitsOverTheWholeRange)
{
    const int periods[] = {1, 2, 3, 14, 97, kPeriodCeiling};
    auto expectSame = [&](int64_t up, int64_t down, int n) {
        if (RsiOfSums(up, down, n) == RsiByTheSteps(up, down, n)) return true;
        ADD_FAILURE() << "up " << up << ", down " << down << ", n " << n;
        return false;
    };
    for (int n : periods)
        for (int64_t up = 0; up <= 400; ++up)
            for (int64_t down = 0; down <= 400; ++down)
                if (!expectSame(up, down, n)) return;

    const int64_t largest = int64_t{kPeriodCeiling} * UINT32_MAX;   // rises and falls together
    std::mt19937_64 random(67);
    for (int64_t moves = 7; moves <= largest; moves = moves * 3 + static_cast<int64_t>(random() % 5)) {
        for (int step = 0; step < 400; ++step) {
            const int64_t whole = 1 + static_cast<int64_t>(random() % 9999);
            const int64_t near = static_cast<int64_t>(static_cast<long double>(whole) * moves / 10000);
            for (int64_t up = near - 2; up <= near + 2; ++up)
                if (up >= 0 && up <= moves && !expectSame(up, moves - up, periods[step % std::size(periods)])) return;
        }
    }
    for (int k = 0; k < 2000000; ++k) {
        const int64_t scale = int64_t{1} << (random() % 45);
        const int64_t up = static_cast<int64_t>(random() % static_cast<uint64_t>(std::min(scale, largest)));
        const int64_t down = static_cast<int64_t>(random() % static_cast<uint64_t>(std::min(scale, largest)));
        if (!expectSame(up, down, periods[k % std::size(periods)])) return;
    }
}

TEST(Rci, RankCorrelationOfClosesWithAge)
{
    // Bar 4 ranks 50, 20, 40 as 2, 0, 1: d = 4 + 1 + 1 = 6 -> 1 - 36/24 = -0.5.
    // Bar 5 ranks 20, 40, 60 in order: 10000.
    auto prices = MakeCloses({10, 30, 50, 20, 40, 60});
    const std::vector<IntProbe> rows = {
        {"bar 4", 3, 4, -5000, true},
        {"bar 5", 3, 5, 10000, true},
        {"lead", 3, 1, -5000, false},
        {"n + 1 bars only", 5, 5, 5000, false},
    };
    ExpectProbes(EveryBar<ComputeRci>, *prices, rows);
}

TEST(Rci, EqualClosesRankByAge)
{
    // Window 30, 10, 30: the older 30 ranks below the newer one: d = 1 + 1 -> 5000
    // (the other way round d would be 6 and the value -5000).
    auto prices = MakeCloses({99, 99, 30, 10, 30});
    auto out = NewIntOutput();
    ComputeRci(prices.get(), out.get(), 3);
    EXPECT_EQ(out->values[4], 5000);

    for (int32_t level : {500, INT_MAX}) {   // a flat window ranks purely by age
        auto flat = MakeCloses(std::vector<int32_t>(8, level));
        ComputeRci(flat.get(), out.get(), 4);
        EXPECT_EQ(ValuesOf(*out), std::vector<int32_t>(8, 10000)) << level;
    }
    auto falling = MakeCloses({9, 8, 7, 6, 5, 4});
    ComputeRci(falling.get(), out.get(), 4);
    EXPECT_EQ(out->values[5], -10000);
}

TEST(Rci, PeriodsOutsideTheWorkingArraysAreCutOrNeutral)
{
    std::vector<int32_t> closes;
    for (int i = 0; i < 330; ++i) closes.push_back(1000 + i);
    auto prices = MakeCloses(closes);
    auto out = NewIntOutput();
    ComputeRci(prices.get(), out.get(), 400);   // taken as 320: bars 321..329 are computed
    EXPECT_EQ(out->values[329], 10000);
    EXPECT_EQ(out->values[0], 10000);
    for (int period : {1, 0, -5, INT_MIN}) {
        ComputeRci(prices.get(), out.get(), period);
        EXPECT_EQ(ValuesOf(*out), std::vector<int32_t>(330, 5000)) << period;
    }
}

// The ranking exactly as defined: n times take the smallest remaining close,
// the lowest position on ties.
int32_t ReferenceRci(const PriceSeries& prices, int i, int n)
{
    std::vector<int64_t> window;
    for (int k = 0; k < n; ++k) window.push_back(prices.bars[i - n + 1 + k].close);
    std::vector<int> rank(n);
    for (int r = 0; r < n; ++r) {
        int best = 0;
        for (int k = 1; k < n; ++k)
            if (window[k] < window[best]) best = k;
        rank[best] = r;
        window[best] = INT64_MAX;
    }
    double d = 0;
    for (int k = 0; k < n; ++k) d += (k - rank[k]) * (k - rank[k]);
    const int32_t value = static_cast<int32_t>((1 - 6 * d / (static_cast<double>(n) * n * n - n)) * 100 * 100);
    return std::clamp(value, -10000, 10000);
}

TEST(Rci, SlidingRanksMatchTheDefinitionOnTiedPrices)
{
    std::vector<int32_t> closes;
    uint32_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        closes.push_back(100 + static_cast<int32_t>(state >> 16) % 9);   // nine price levels: many ties
    }
    auto prices = MakeCloses(closes);
    for (int n : {2, 3, 9, 27, 320}) {
        auto out = NewIntOutput();
        ComputeRci(prices.get(), out.get(), n);
        for (int i = n + 1; i < 400; ++i) ASSERT_EQ(out->values[i], ReferenceRci(*prices, i, n)) << n << " at " << i;
    }
}

// Highs, lows and closes worked through with n = 3, m = 2:
//   bar 3: range 15 - 7 = 8, close - low 5 -> %K 6250
//   bar 4: range 16 - 7 = 9, close - low 8 -> %K 8888
//   bar 5: range 16 - 7 = 9, close - low 5 -> %K 5555
//   %D at bar 5: (8 + 5) x 10000 / (9 + 9) = 7222
std::unique_ptr<PriceSeries> StochasticsSpecimen()
{
    return MakeSeries({{12, 8, 10, 0}, {14, 9, 13, 0}, {15, 10, 11, 0}, {13, 7, 12, 0}, {16, 11, 15, 0}, {14, 12, 12, 0}});
}

TEST(Stochastics, PercentKAndItsSummedD)
{
    auto prices = StochasticsSpecimen();
    auto k = NewIntOutput(), d = NewIntOutput();
    ASSERT_TRUE(ComputeStochastics(prices.get(), k.get(), 3, d.get(), 2));
    EXPECT_EQ(ValuesOf(*k), (std::vector<int32_t>{6250, 6250, 6250, 6250, 8888, 5555}));
    EXPECT_EQ(ValuesOf(*d), std::vector<int32_t>(6, 7222));

    // The same bars behind unrelated ones give the same values at the shifted bars.
    for (int extra : kReplayShifts) {
        auto shifted = WithLeadingBars(*prices, extra);
        ASSERT_TRUE(ComputeStochastics(shifted.get(), k.get(), 3, d.get(), 2));
        EXPECT_EQ(k->values[4 + extra], 8888);
        EXPECT_EQ(d->values[5 + extra], 7222);
    }
}

TEST(Stochastics, ShortSeriesKeepTheirLeadValues)
{
    auto prices = StochasticsSpecimen();
    auto k = NewIntOutput(), d = NewIntOutput();
    prices->count = 5;   // n + m bars: %D never computed, %K from bar 3
    ASSERT_TRUE(ComputeStochastics(prices.get(), k.get(), 3, d.get(), 2));
    EXPECT_EQ(ValuesOf(*d), std::vector<int32_t>(5, 50));
    EXPECT_EQ(ValuesOf(*k), (std::vector<int32_t>{6250, 6250, 6250, 6250, 8888}));

    prices->count = 3;   // n bars: %K neutral too
    ASSERT_TRUE(ComputeStochastics(prices.get(), k.get(), 3, d.get(), 2));
    EXPECT_EQ(ValuesOf(*k), std::vector<int32_t>(3, 5000));
    EXPECT_EQ(ValuesOf(*d), std::vector<int32_t>(3, 50));
}

TEST(Stochastics, FlatPricesGiveZero)
{
    auto prices = MakeCloses(std::vector<int32_t>(6, 40));
    auto k = NewIntOutput(), d = NewIntOutput();
    ASSERT_TRUE(ComputeStochastics(prices.get(), k.get(), 0, d.get(), -3));   // periods taken as 1
    EXPECT_EQ(ValuesOf(*k), std::vector<int32_t>(6, 0));
    EXPECT_EQ(ValuesOf(*d), std::vector<int32_t>(6, 0));
}

TEST(Psychological, ShareOfChangesThatDidNotFall)
{
    // Changes: +1, 0, -1, +2. An unchanged close counts as a rise.
    auto prices = MakeCloses({10, 11, 11, 10, 12});
    const std::vector<IntProbe> rows = {
        {"two rises", 2, 2, 10000, true},   {"one of two", 2, 3, 5000, true},
        {"two of three", 3, 3, 6666, true}, {"two of three later", 3, 4, 6666, true},
        {"lead stays neutral", 3, 2, 5000, false}, {"longer than series", 9, 4, 5000, false},
    };
    ExpectProbes(EveryBar<ComputePsychological>, *prices, rows);

    auto flat = MakeCloses(std::vector<int32_t>(5, 3));
    auto out = NewIntOutput();
    ComputePsychological(flat.get(), out.get(), 2);
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{5000, 5000, 10000, 10000, 10000}));
}

TEST(RatioToLagged, ValueAgainstItsValueNBarsBack)
{
    auto in = MakeIntSeries({100, 200, 400, 300, 0, 150, 1});
    auto out = NewIntOutput();
    RatioToLagged(in.get(), out.get(), 2);
    // 400/100, 300/200, 0/400, 150/300, and 1/0 gives 0 instead of a division by zero.
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{5000, 5000, 40000, 15000, 0, 5000, 0}));

    auto third = MakeIntSeries({3, 1});
    RatioToLagged(third.get(), out.get(), 0);   // period taken as 1
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{5000, 3333}));
}

}  // namespace

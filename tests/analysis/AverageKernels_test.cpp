// Simple and exponential averages, the MACD's scaled average and the
// deviation rate, on series small enough to work out by hand.
#include "analysis/AverageKernels.h"

#include "KernelTestSupport.h"

#include <climits>

namespace {

// Closes whose 3-bar sums leave a remainder of 2 from bar 3 on, so that the
// +0.5 of the later windows shows.
const std::vector<int32_t> kCloses = {10, 11, 14, 19, 20, 26};

TEST(SimpleAverages, IntegerAveragesRoundOnlyTheLaterWindows)
{
    auto prices = MakeCloses(kCloses);
    const PeriodKernel closeInt = EveryBar<AverageCloseInt>;
    const PeriodKernel volume = [](const PriceSeries* p, IntSeries* out, int n) {
        // The same closes as volumes: the volume average has the same asymmetry.
        auto asVolumes = std::make_unique<PriceSeries>(*p);
        for (int i = 0; i < p->count; ++i) asVolumes->bars[i].volume = p->bars[i].close;
        ComputeVolumeAverage(asVolumes.get(), out, n);
    };
    const PeriodKernel intSeries = [&](const PriceSeries* p, IntSeries* out, int n) {
        auto in = std::make_unique<IntSeries>();
        in->count = p->count;
        for (int i = 0; i < p->count; ++i) in->values[i] = p->bars[i].close;
        AverageIntSeries(in.get(), out, n);
    };
    // Lead: trunc(35 / 3) = 11 without the 0.5. Later: 44/3, 53/3, 65/3.
    const std::vector<IntProbe> rounded = {
        {"lead bar 0", 3, 0, 11, false},  {"first window", 3, 2, 11, false}, {"44/3+.5", 3, 3, 15, true},
        {"53/3+.5", 3, 4, 18, true},      {"65/3+.5", 3, 5, 22, true},       {"period 1", 1, 4, 20, true},
        {"period 6", 6, 5, 16, false},    {"longer than series", 7, 5, 26, false},
    };
    ExpectProbes(closeInt, *prices, rounded);
    ExpectProbes(volume, *prices, rounded);
    const std::vector<IntProbe> truncated = {
        {"lead bar 0", 3, 0, 11, false}, {"44/3", 3, 3, 14, true}, {"53/3", 3, 4, 17, true},
        {"65/3", 3, 5, 21, true},        {"longer than series", 7, 1, 11, false},
    };
    ExpectProbes(intSeries, *prices, truncated);
}

TEST(SimpleAverages, TwentyFiveDayAverageOfTheSpecimenSeries)
{
    std::vector<int32_t> closes(24, 100);
    closes.push_back(101);   // first window sums to 2501
    closes.push_back(112);   // bars 1..25 sum to 2513
    auto prices = MakeCloses(closes);
    auto out = NewIntOutput();
    AverageCloseInt(prices.get(), out.get(), 25);
    EXPECT_EQ(out->values[0], 100);
    EXPECT_EQ(out->values[24], 100);
    EXPECT_EQ(out->values[25], 101);   // trunc(100.52 + 0.5)
}

TEST(SimpleAverages, RealAverageKeepsItsSummationOrder)
{
    auto prices = MakeCloses(kCloses);
    auto out = NewRealOutput();
    AverageCloseReal(prices.get(), out.get(), 3);
    EXPECT_EQ(ValuesOf(*out), (std::vector<double>{35.0 / 3, 35.0 / 3, 35.0 / 3, 44.0 / 3, 53.0 / 3, 65.0 / 3}));

    // The first window adds oldest to newest: (1 + 1) + 1e16 keeps the twos.
    // Later windows add newest back to oldest: (-1e16 + 1e16) + 1 keeps the one.
    auto in = MakeRealSeries({1.0, 1.0, 1e16, -1e16});
    AverageRealSeries(in.get(), out.get(), 3);
    EXPECT_EQ(out->count, 4);
    EXPECT_EQ(out->values[0], 3333333333333334.0);
    EXPECT_EQ(out->values[2], 3333333333333334.0);
    EXPECT_EQ(out->values[3], 1.0 / 3);
}

TEST(SimpleAverages, ShortSeriesAndOddPeriodsCopyTheInput)
{
    auto prices = MakeCloses({7, 9});
    for (int period : {3, 5121, 65535, INT_MAX, 0, -1, INT_MIN, 1}) {
        auto ints = NewIntOutput();
        auto reals = NewRealOutput();
        AverageCloseInt(prices.get(), ints.get(), period);
        AverageCloseReal(prices.get(), reals.get(), period);
        EXPECT_EQ(ValuesOf(*ints), (std::vector<int32_t>{7, 9})) << period;
        EXPECT_EQ(ValuesOf(*reals), (std::vector<double>{7.0, 9.0})) << period;
        EXPECT_EQ(ints->values[2], kUntouched) << period;
    }
}

TEST(SimpleAverages, VolumeSumsDoNotWrap)
{
    auto prices = MakeSeries({{1, 1, 1, 2000000000}, {1, 1, 1, 2000000000}, {1, 1, 1, 2000000000}, {1, 1, 1, 2000000001}});
    auto out = NewIntOutput();
    ComputeVolumeAverage(prices.get(), out.get(), 3);
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{2000000000, 2000000000, 2000000000, 2000000000}));
}

TEST(ExponentialAverages, SeedWithTheTruncatedAverageThenSmooth)
{
    auto prices = MakeCloses(kCloses);
    // a = 0.5: seed trunc(35/3) = 11; 11/2 + 19/2 = 15; 15/2 + 20/2 = 17.5; 17/2 + 26/2 = 21.5.
    // a = 0.4: seed trunc(54/4) = 13; 13 x 0.6 + 20 x 0.4 = 15.8; 15 x 0.6 + 26 x 0.4 = 19.4.
    const std::vector<IntProbe> rows = {
        {"lead", 3, 0, 11, false}, {"seed", 3, 2, 11, false},  {"bar 3", 3, 3, 15, false}, {"bar 4", 3, 4, 17, false},
        {"bar 5", 3, 5, 21, false}, {"a 0.4 seed", 4, 3, 13, false}, {"a 0.4 bar 4", 4, 4, 15, false},
        {"a 0.4 bar 5", 4, 5, 19, false}, {"period 1 follows the closes", 1, 3, 19, false},
        {"period 0 taken as 1", 0, 5, 26, false}, {"longer than series copies", 9, 4, 20, false},
    };
    ExpectProbes(EmaOfCloses, *prices, rows);
}

TEST(ExponentialAverages, IntSeriesAverageMayWorkInPlace)
{
    auto series = MakeIntSeries(kCloses);
    EmaOfIntSeries(series.get(), series.get(), 3);
    EXPECT_EQ(ValuesOf(*series), (std::vector<int32_t>{11, 11, 11, 15, 17, 21}));
}

struct ScaleCase {
    int32_t highest;
    int32_t factor;
};

TEST(ScaledAverage, FactorLiftsTheHighestCloseToAMillion)
{
    const ScaleCase cases[] = {
        {1000000, 1}, {999999, 2}, {500000, 2}, {499999, 4}, {1, 1048576}, {INT_MAX, 1},
        {0, 1},   // no positive close: unscaled instead of doubling for ever
        {-40, 1},
    };
    for (const ScaleCase& row : cases) EXPECT_EQ(MacdScaleFactor(row.highest), row.factor) << row.highest;
}

TEST(ScaledAverage, ScalesEveryBarButChoosesTheFactorWithoutBarZero)
{
    // Highest of bars 1..4 is 400,000: factor 4 (bar 0 alone would give 2).
    auto prices = MakeCloses({900000, 200000, 400000, 250000, 100});
    auto out = NewIntOutput();
    ScaledEmaOfCloses(prices.get(), out.get(), 3);
    // Seed (3.6e6 + 8e5 + 1.6e6) / 3; then halves with 1e6 and with 400.
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{2000000, 2000000, 2000000, 1500000, 750200}));

    ScaledEmaOfCloses(prices.get(), out.get(), 6);   // shorter than the period: the closes, unscaled
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{900000, 200000, 400000, 250000, 100}));
}

TEST(ScaledAverage, NoPositiveCloseOrHugeProductsStayDefined)
{
    auto out = NewIntOutput();
    auto single = MakeCloses({500});
    ScaledEmaOfCloses(single.get(), out.get(), 1);
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{500}));

    auto zeros = MakeCloses({0, 0, 0});
    ScaledEmaOfCloses(zeros.get(), out.get(), 2);
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{0, 0, 0}));

    // Factor 2^20 from the closes of 1; bar 0 scaled passes 2^31 and saturates.
    auto spike = MakeCloses({2000000000, 1, 1, 1});
    ScaledEmaOfCloses(spike.get(), out.get(), 1);
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{INT_MAX, 1048576, 1048576, 1048576}));
}

struct DeviationCase {
    int32_t close;
    int32_t average;
    int32_t expected;
};

TEST(Deviation, RateOfTheCloseFromItsAverage)
{
    const DeviationCase cases[] = {
        {105, 100, 500},
        {95, 100, -500},
        {100, 3, 323333},          // 1,000,000 / 3 = 333,333
        {99999, 95000, 526},       // 999,990,000 / 95,000 = 10,526
        {100000, 95000, 500},      // two digits less: (10,000,000 / 95,000 - 100) x 100
        {30000000, 29000000, 300}, // close x 100 passes 2^31: (103 - 100) x 100
        {250000, 1, INT_MAX},      // 2,499,990,000 does not fit: saturated
        {100, 0, 0},
        {100, -5, 0},
    };
    std::vector<int32_t> closes, averages;
    for (const DeviationCase& row : cases) {
        closes.push_back(row.close);
        averages.push_back(row.average);
    }
    auto prices = MakeCloses(closes);
    auto average = MakeIntSeries(averages);
    auto out = NewIntOutput();
    DeviationFromAverage(prices.get(), average.get(), out.get());
    ASSERT_EQ(out->count, static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(out->values[i], cases[i].expected) << cases[i].close << " / " << cases[i].average;

    average->count = 2;   // the average's count rules
    DeviationFromAverage(prices.get(), average.get(), out.get());
    EXPECT_EQ(out->count, 2);
}

TEST(Deviation, SecondAverageAddsItsRateFromFourBarsOn)
{
    auto prices = MakeCloses({100, 100, 100, 100, 110});
    // 2-bar average at bar 4: trunc(105 + 0.5) = 105 -> 1,100,000 / 105 = 10,476 -> 476.
    // 4-bar average at bar 4: trunc(102.5 + 0.5) = 103 -> 1,100,000 / 103 = 10,679 -> 679.
    struct Row {
        int n, m;
        int32_t expected;
    };
    for (const Row& row : {Row{2, 0, 476}, Row{2, 3, 476}, Row{4, 0, 679}, Row{2, 4, 1155}, Row{0, -7, 0}}) {
        auto out = NewIntOutput();
        ASSERT_TRUE(ComputeDeviationRate(prices.get(), out.get(), row.n, row.m));
        EXPECT_EQ(out->count, 5);
        EXPECT_EQ(out->values[4], row.expected) << row.n << "," << row.m;
        EXPECT_EQ(out->values[0], 0) << row.n << "," << row.m;
    }
}

}  // namespace

// Directional movement, true range, the DMI ratios and the parabolic SAR.
#include "analysis/TrendKernels.h"

#include "KernelTestSupport.h"

#include <climits>

namespace {

// Moves per bar (high rise, low fall): +20/-10, -10/+30, +30/+10, +10/+10
// (equal: neither), 0/0, -5/+5, a gap up of +155, a gap down of 250.
std::unique_ptr<PriceSeries> DmiSpecimen()
{
    return MakeSeries({{100, 50, 80, 0}, {120, 60, 110, 0}, {110, 30, 40, 0}, {140, 20, 130, 0}, {150, 10, 60, 0},
                       {150, 10, 60, 0}, {145, 5, 100, 0}, {300, 290, 295, 0}, {50, 40, 45, 0}});
}

TEST(DirectionalMovement, LargerMoveCountsOnItsOwnSide)
{
    auto prices = DmiSpecimen();
    auto plus = NewIntOutput(), minus = NewIntOutput();
    ComputeDirectionalMovement(prices.get(), plus.get(), minus.get());
    EXPECT_EQ(ValuesOf(*plus), (std::vector<int32_t>{0, 20, 0, 30, 0, 0, 0, 155, 0}));
    EXPECT_EQ(ValuesOf(*minus), (std::vector<int32_t>{0, 0, 30, 0, 0, 0, 5, 0, 250}));

    prices->count = 0;
    plus = NewIntOutput();
    ComputeDirectionalMovement(prices.get(), plus.get(), minus.get());
    EXPECT_EQ(plus->count, 0);
    EXPECT_EQ(plus->values[0], kUntouched);
}

TEST(TrueRange, LargestOfTheRangeAndTheGapsFromThePreviousClose)
{
    auto prices = DmiSpecimen();
    auto out = NewIntOutput();
    ComputeTrueRange(prices.get(), out.get());
    // Bar 0 its own range; bar 2 and bar 4 reach back to the previous close;
    // bar 7 jumps 200 over the close 100, bar 8 falls 255 below the close 295.
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{50, 60, 80, 120, 140, 140, 140, 200, 255}));
}

TEST(DmiRatios, IntegerRatiosWithZeroForNoDivisor)
{
    auto a = MakeIntSeries({20, 0, 7, -7, 300000, 3000, 0, 2500, 2});
    auto b = MakeIntSeries({60, 5, 0, 3, 1, 1000, 0, 2500, 1});
    auto out = NewIntOutput();
    RatioSeries(a.get(), b.get(), out.get());
    // 300,000 x 10,000 passes 2^31 and saturates instead of wrapping.
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{3333, 0, 0, -23333, INT_MAX, 30000, 0, 10000, 20000}));

    DirectionalIndexSeries(a.get(), b.get(), out.get());
    EXPECT_EQ(out->values[0], 5000);    // |20 - 60| x 10000 / 80
    EXPECT_EQ(out->values[5], 5000);    // |3000 - 1000| x 10000 / 4000
    EXPECT_EQ(out->values[6], 0);       // no movement at all
    EXPECT_EQ(out->values[7], 0);       // equal sides
    EXPECT_EQ(out->values[8], 3333);

    b->count = 3;   // the count is a's
    RatioSeries(a.get(), b.get(), out.get());
    EXPECT_EQ(out->count, 9);
}

TEST(ParabolicSar, ReversalTakesTheExtremeOfTheEndedTrend)
{
    // Falls from bar 0 (high 110 above high 105); bar 2 makes a new low;
    // bar 3's high 120 crosses the SAR; bar 4 a new high; bar 5's low 80 crosses back.
    auto prices = MakeSeries({{110, 100, 105, 0}, {105, 95, 100, 0}, {104, 90, 95, 0},
                              {120, 100, 115, 0}, {125, 118, 120, 0}, {119, 80, 85, 0}});
    auto sar = NewRealOutput();
    auto position = NewIntOutput();
    ComputeParabolicSar(prices.get(), sar.get(), position.get());
    const double bar2 = 110 + (95.0 - 110) * 0.02;
    EXPECT_EQ(ValuesOf(*sar), (std::vector<double>{110, 110, bar2, 90, 90 + (120.0 - 90) * 0.02, 125}));
    EXPECT_EQ(ValuesOf(*position), (std::vector<int32_t>{1, 1, 1, 0, 0, 1}));
}

// A trend in which every bar gaps to a new extreme and never touches the
// SAR: direction +1 rises from 1000, -1 falls from 2000, 10 yen a bar.
struct SteadyTrend {
    int direction;
    double firstSar, firstExtreme;
    int32_t position;
};

TEST(ParabolicSar, FactorClimbsInPlainStepsPastTwoTenths)
{
    // The factor each bar from 2 on uses: repeated additions of 0.02, one past 0.2.
    const double factors[] = {0.02, 0.04, 0.06, 0.08, 0.1, 0.12000000000000001, 0.14, 0.16, 0.18,
                              0.19999999999999998, 0.21999999999999997};
    // Rising: SAR at the lower first low, extreme the second high.
    // Falling: SAR at the first high, extreme the lower of the first lows.
    for (const SteadyTrend& trend : {SteadyTrend{+1, 995, 1010, 0}, SteadyTrend{-1, 2000, 1985, 1}}) {
        const int base = trend.direction > 0 ? 1000 : 2000;
        auto high = [&](int i) { return base + trend.direction * 10 * i; };
        std::vector<BarValues> bars;
        for (int i = 0; i < 16; ++i) bars.push_back({high(i), high(i) - 5, high(i) - 2, 0});
        auto prices = MakeSeries(bars);
        auto sar = NewRealOutput();
        auto position = NewIntOutput();
        ComputeParabolicSar(prices.get(), sar.get(), position.get());

        double expected = trend.firstSar, extreme = trend.firstExtreme;
        EXPECT_EQ(sar->values[0], expected);
        EXPECT_EQ(sar->values[1], expected);
        for (int i = 2; i < 16; ++i) {
            expected = expected + (extreme - expected) * factors[std::min(i - 2, 10)];
            EXPECT_EQ(sar->values[i], expected) << trend.direction << " bar " << i;
            EXPECT_EQ(position->values[i], trend.position) << trend.direction << " bar " << i;
            extreme = trend.direction > 0 ? high(i) : high(i) - 5;
        }
    }
}

TEST(ParabolicSar, FewerThanThreeBarsGiveTheCloses)
{
    auto prices = MakeSeries({{110, 100, 105, 0}, {105, 95, 101, 0}});
    auto sar = NewRealOutput();
    auto position = NewIntOutput();
    ComputeParabolicSar(prices.get(), sar.get(), position.get());
    EXPECT_EQ(ValuesOf(*sar), (std::vector<double>{105, 101}));
    EXPECT_EQ(position->values[0], kUntouched);
    EXPECT_EQ(position->values[1], kUntouched);
}

}  // namespace

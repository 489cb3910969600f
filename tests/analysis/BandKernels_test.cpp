// Bollinger bands and the Ichimoku midpoint lines.
#include "analysis/BandKernels.h"

#include "KernelTestSupport.h"

#include <cmath>

namespace {

// Owns the buffers one kernel call writes to. They come pre-filled, so a bar the kernel left alone
// can be told from a written one. Lines() only lends raw pointers, so the struct has to outlive
// the call.
struct BollingerOutputs {
    std::unique_ptr<IntSeries> typical = NewIntOutput();
    std::unique_ptr<RealSeries> centre = NewRealOutput(), up1 = NewRealOutput(), down1 = NewRealOutput(),
                                up2 = NewRealOutput(), down2 = NewRealOutput(), up3 = NewRealOutput(),
                                down3 = NewRealOutput();
    BollingerLines Lines() const
    {
        // The order must follow the members of BollingerLines: all seven pointers have one type,
        // so a swapped pair would still compile and only show as wrong values.
        return {centre.get(), up1.get(), down1.get(), up2.get(), down2.get(), up3.get(), down3.get()};
    }
    // up1, down1, up2, down2, up3, down3 at one bar.
    std::vector<double> BandsAt(int bar) const
    {
        return {up1->values[bar], down1->values[bar], up2->values[bar],
                down2->values[bar], up3->values[bar], down3->values[bar]};
    }
};

// Expected bands in the order of BandsAt. The vectors are compared exactly, so with a sigma such
// as the root of 5 a rearranged formula could differ in the last bit and fail.
std::vector<double> BandsAround(double centre, double sigma)
{
    return {sigma + centre, centre - sigma, sigma + sigma + centre, centre - (sigma + sigma), sigma * 3.0 + centre,
            centre - sigma * 3.0};
}

// Typical prices 10, 12, 14 and trunc(61 / 3) = 20.
std::unique_ptr<PriceSeries> BollingerSpecimen()
{
    // Columns are high, low, close and volume. The first bar gives (12 + 9 + 9) / 3 = 10.
    return MakeSeries({{12, 9, 9, 0}, {14, 10, 12, 0}, {16, 12, 14, 0}, {22, 18, 21, 0}});
}

TEST(Bollinger, BandsFromTheAverageOfSquaredDeviations)
{
    auto prices = BollingerSpecimen();
    BollingerOutputs out;
    // Each squared deviation is taken from the centre of its own bar. At bar 3 that gives (1 + 9)
    // / 2 = 5, while measuring both prices from the current centre 17 would give 9.
    ASSERT_TRUE(ComputeBollingerBands(prices.get(), out.typical.get(), out.Lines(), 2));
    EXPECT_EQ(ValuesOf(*out.typical), (std::vector<int32_t>{10, 12, 14, 20}));
    // Centre: lead (10 + 12) / 2, then (14 + 12) / 2 and (20 + 14) / 2.
    EXPECT_EQ(ValuesOf(*out.centre), (std::vector<double>{11, 11, 13, 17}));
    // Squared deviations 1, 1, 1, 9: variance 1 at bar 2 and 5 at bar 3.
    EXPECT_EQ(out.BandsAt(2), BandsAround(13, 1));
    // Plain numbers check BandsAround itself, which the line before trusts.
    EXPECT_EQ(out.BandsAt(2), (std::vector<double>{14, 12, 15, 11, 16, 10}));
    EXPECT_EQ(out.BandsAt(3), BandsAround(17, std::sqrt(5.0)));
    // Bars up to the period are not written; every line has the bar count.
    for (int bar : {0, 1}) EXPECT_EQ(out.BandsAt(bar), std::vector<double>(6, kUntouchedReal)) << bar;
    EXPECT_EQ(out.down3->count, 4);
}

TEST(Bollinger, FlatPricesCloseTheBands)
{
    auto prices = MakeCloses(std::vector<int32_t>(6, 250));
    BollingerOutputs out;
    ASSERT_TRUE(ComputeBollingerBands(prices.get(), out.typical.get(), out.Lines(), 3));
    // Equal prices have variance 0, so the six bands fall on the centre. Bar 3 is the first one
    // written for a period of 3.
    for (int bar = 3; bar < 6; ++bar) EXPECT_EQ(out.BandsAt(bar), std::vector<double>(6, 250.0)) << bar;
}

TEST(Bollinger, ShortSeriesWritesOnlyTheTypicalPriceAsCentre)
{
    auto prices = BollingerSpecimen();
    // Period 5 is just one more than the four bars, and 65535 is the largest value a 16-bit period
    // can hold. Both still count as success.
    for (int period : {5, 65535}) {
        BollingerOutputs out;
        ASSERT_TRUE(ComputeBollingerBands(prices.get(), out.typical.get(), out.Lines(), period));
        EXPECT_EQ(ValuesOf(*out.centre), (std::vector<double>{10, 12, 14, 20}));
        for (int bar = 0; bar < 4; ++bar) EXPECT_EQ(out.BandsAt(bar), std::vector<double>(6, kUntouchedReal));
    }
}

TEST(Bollinger, TypicalPriceOfLargePricesDoesNotWrap)
{
    auto prices = MakeSeries({{2000000000, 1999999999, 2000000000, 0}});
    BollingerOutputs out;
    ASSERT_TRUE(ComputeBollingerBands(prices.get(), out.typical.get(), out.Lines(), 1));
    // The sum passes the 32-bit range, so it has to be formed in a wider type. The remainder is
    // cut off, not rounded up.
    EXPECT_EQ(out.typical->values[0], 1999999999);   // trunc(5,999,999,999 / 3)
    EXPECT_EQ(out.centre->values[0], 1999999999.0);
}

// Highs 100 + i and lows 50 + i: the midpoint over k bars at bar i is
// (100 + i + 50 + i - (k - 1)) / 2.
std::unique_ptr<PriceSeries> Climb(int count)
{
    // On a steady climb the highest high is at bar i and the lowest low at bar i - k + 1. For 9
    // bars at bar 30 that is (130 + 72) / 2 = 101.
    std::vector<BarValues> bars;
    for (int i = 0; i < count; ++i) bars.push_back({100 + i, 50 + i, 75 + i, 1000});
    return MakeSeries(bars);
}

using IchimokuKernel = void (*)(const PriceSeries*, RealSeries*, int from);

struct IchimokuCase {
    const char* id;
    IchimokuKernel kernel;
    int count;
    int bar;
    double expected;
};

TEST(Ichimoku, MidpointLinesStartAtTheirFixedBars)
{
    const IchimokuCase cases[] = {
        {"conversion, 30 bars: nothing", IchimokuConversionLine, 30, 29, 0.0},
        {"conversion, 31 bars: led back", IchimokuConversionLine, 31, 0, 101.0},
        {"conversion at bar 30", IchimokuConversionLine, 40, 30, 101.0},
        {"conversion at bar 31", IchimokuConversionLine, 40, 31, 102.0},
        {"base, 30 bars: nothing", IchimokuBaseLine, 30, 0, 0.0},
        {"base, led back", IchimokuBaseLine, 40, 12, 92.5},
        {"base at bar 35", IchimokuBaseLine, 40, 35, 97.5},
        {"span 2, 52 bars: nothing", IchimokuLeadingSpan2, 52, 51, 0.0},
        {"span 2, 53 bars: led back", IchimokuLeadingSpan2, 53, 0, 101.5},
        {"span 2 at bar 60", IchimokuLeadingSpan2, 70, 60, 109.5},
    };
    for (const IchimokuCase& row : cases) {
        auto prices = Climb(row.count);
        auto out = NewRealOutput();
        // Default arguments are not available through a function pointer, so the start bar is
        // passed here, although a direct call may omit it.
        row.kernel(prices.get(), out.get(), 0);
        EXPECT_EQ(out->count, row.count) << row.id;
        EXPECT_EQ(out->values[row.bar], row.expected) << row.id;
        // The slot just behind the series must stay as it was, even when the line is too short to
        // compute and is filled with zeros.
        EXPECT_EQ(out->values[row.count], kUntouchedReal) << row.id;
    }
}

TEST(Ichimoku, ComputedBarsDependOnlyOnTheirWindow)
{
    auto prices = Climb(70);
    for (IchimokuKernel kernel : {IchimokuConversionLine, IchimokuBaseLine, IchimokuLeadingSpan2}) {
        auto plain = NewRealOutput();
        kernel(prices.get(), plain.get(), 0);
        for (int extra : kReplayShifts) {
            auto shifted = WithLeadingBars(*prices, extra);
            auto replayed = NewRealOutput();
            kernel(shifted.get(), replayed.get(), 0);
            // Bar 52 is the first that all three lines compute from a full window. Earlier bars
            // may hold a value led back from the start bar, which moves when bars are put in
            // front.
            for (int bar = 52; bar < 70; ++bar) EXPECT_EQ(replayed->values[bar + extra], plain->values[bar]) << bar;
        }
    }
}

TEST(Ichimoku, MidpointOfLargePricesDoesNotWrap)
{
    // 31 bars are the fewest that give a conversion line. High plus low is 3.5 billion, beyond 32
    // bits.
    auto prices = MakeSeries(std::vector<BarValues>(31, {2000000000, 1500000000, 1700000000, 0}));
    auto out = NewRealOutput();
    IchimokuConversionLine(prices.get(), out.get());
    EXPECT_EQ(out->values[30], 1750000000.0);
    EXPECT_EQ(out->values[0], 1750000000.0);
}

}  // namespace

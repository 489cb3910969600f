// On-balance volume (with its trading-unit blocks from the stock table) and
// the volume ratio.
#include "analysis/VolumeKernels.h"

#include "KernelTestSupport.h"
#include "stockdb/StockTable.h"

#include <climits>
#include <cstring>

namespace {

// Checks the OBV kernel, its block size and the volume ratio against values worked out by hand.
// ObvTest puts one stock into the global table and stamps its code on the series it builds,
// because ComputeObv finds the trading unit through that code. The volume ratio needs no table, so
// its tests stand outside the fixture.
const PackedStockCode kCode = PackCode('7', '2', '0', '3');

// A stock table holding the one stock kCode with a chosen trading unit.
class ObvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitStockTable());
        memset(&g_stockTable->records[0], 0, sizeof(StockRecord));
        g_stockTable->count = 1;
        g_stockTable->records[0].info.code = kCode;
        SetTradingUnit(100);
    }
    void TearDown() override { FreeStockTable(); }

    static void SetTradingUnit(int16_t unit) { g_stockTable->records[0].info.tradingUnit = unit; }

    static std::unique_ptr<PriceSeries> Series(const std::vector<int32_t>& closes, const std::vector<int32_t>& volumes)
    {
        std::vector<BarValues> bars;
        for (size_t i = 0; i < closes.size(); ++i) bars.push_back({closes[i], closes[i], closes[i], volumes[i]});
        auto series = MakeSeries(bars);
        series->code = kCode;
        return series;
    }
};

struct BlockCase {
    int32_t unit;
    int64_t firstVolumes;
    int32_t block;
};

// The block is one unit below 200,000 shares, ten units from there and a hundred from 2,000,000,
// so both limits are tried from either side. A unit of zero or less counts as 1000.
TEST_F(ObvTest, BlockSizeGrowsWithTheFirstTwentyVolumes)
{
    const BlockCase cases[] = {
        {100, 199999, 100},   {100, 200000, 1000},     {100, 1999999, 1000}, {100, 2000000, 10000},
        {0, 5, 1000},         {-3, 5, 1000},           {1000, 0, 1000},      {1, 40000000000, 100},
    };
    for (const BlockCase& row : cases) EXPECT_EQ(ObvBlockShares(row.unit, row.firstVolumes), row.block) << row.unit << "/" << row.firstVolumes;
}

// Bar 0 starts the balance at 0, so its 50 blocks never enter it. After that come +30, -20,
// nothing for the equal close, and +10.
TEST_F(ObvTest, AddsOnRisesSubtractsOnFallsInBlocks)
{
    // Unit 100, first volumes 18,000: blocks of 100 shares -> 50, 30, 20, 70, 10.
    auto prices = Series({100, 101, 100, 100, 102}, {5000, 3000, 2000, 7000, 1000});
    auto out = NewIntOutput();
    ASSERT_TRUE(ComputeObv(prices.get(), out.get()));
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{0, 30, 10, 10, 20}));

    SetTradingUnit(0);   // no unit known: 1000 shares
    ASSERT_TRUE(ComputeObv(prices.get(), out.get()));
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{0, 3, 1, 1, 2}));
}

TEST_F(ObvTest, OnlyTheFirstTwentyBarsChooseTheBlock)
{
    // 99,999 + 19 x 100,000 = 1,999,999 shares: blocks of 1,000 for unit 100;
    // the heavy bar 20 does not count.
    std::vector<int32_t> closes, volumes;
    for (int i = 0; i < 21; ++i) {
        closes.push_back(100 + i);
        volumes.push_back(i == 0 ? 99999 : (i == 20 ? 10000000 : 100000));
    }
    auto prices = Series(closes, volumes);
    auto out = NewIntOutput();
    ASSERT_TRUE(ComputeObv(prices.get(), out.get()));
    // Bars 1 to 19 each add 100,000 / 1,000 = 100 blocks. With bar 20 in the sum the block would
    // be 10,000 and this would read 190.
    EXPECT_EQ(out->values[19], 1900);
    EXPECT_EQ(out->values[20], 11900);
}

TEST_F(ObvTest, LargeVolumesNeitherWrapTheSumNorTheBalance)
{
    // Two volumes of 2^31 - 1 and one of 2 add up to 2^32: a 32-bit sum would
    // read 0 and pick single units.
    SetTradingUnit(1);
    auto small = Series({1, 2, 3}, {INT_MAX, INT_MAX, 2});
    auto out = NewIntOutput();
    ASSERT_TRUE(ComputeObv(small.get(), out.get()));
    // The block is 100 shares: INT_MAX / 100 loses its remainder, and the last 2 shares make no
    // whole block.
    EXPECT_EQ(ValuesOf(*out), (std::vector<int32_t>{0, 21474836, 21474836}));

    std::vector<int32_t> closes, volumes(200, INT_MAX);
    for (int i = 0; i < 200; ++i) closes.push_back(1 + i);
    auto rising = Series(closes, volumes);
    ASSERT_TRUE(ComputeObv(rising.get(), out.get()));
    EXPECT_EQ(out->values[100], 2147483600);   // 100 x 21,474,836
    // One more step would give 2,168,958,436, so the balance stops at INT_MAX and stays there.
    EXPECT_EQ(out->values[101], INT_MAX);
    EXPECT_EQ(out->values[199], INT_MAX);
}

// The table holds only kCode, so 9999 has no trading unit, and the refusal must leave even the
// count as it was.
TEST_F(ObvTest, UnknownStockWritesNothing)
{
    auto prices = Series({100, 101}, {5000, 3000});
    prices->code = PackCode('9', '9', '9', '9');
    auto out = NewIntOutput();
    EXPECT_FALSE(ComputeObv(prices.get(), out.get()));
    EXPECT_EQ(out->count, kUntouched);
    EXPECT_EQ(out->values[0], kUntouched);
}

// Closes and volumes: a rise of 100 shares, a fall of 200, 40 unchanged, a
// rise of 300, a fall on no volume.
std::unique_ptr<PriceSeries> RatioSpecimen()
{
    return MakeSeries({{100, 100, 100, 999}, {101, 101, 101, 100}, {100, 100, 100, 200},
                       {100, 100, 100, 40}, {102, 102, 102, 300}, {101, 101, 101, 0}});
}

// Expected values are the ratio times 10,000. With no falling side the ratio reads 5, with no
// rising side 0, and 40 unchanged shares split 20 / 20 read 1.
TEST(VolumeRatio, RisingAgainstFallingVolumeWithUnchangedHalved)
{
    auto prices = RatioSpecimen();
    // Bar 4: (300 + 20) / (200 + 20) -> 14545.  Bar 5: (300 + 20) / (0 + 20) = 16 -> 160000.
    const std::vector<IntProbe> rows = {
        {"bar 4", 3, 4, 14545, true},
        {"ratio above five is not capped", 3, 5, 160000, true},
        {"lead", 3, 2, 14545, false},
        {"only rises", 1, 4, 50000, true},
        {"only falls", 1, 2, 0, true},
        {"unchanged only", 1, 3, 10000, true},
        {"n + 1 bars only", 5, 5, 10000, false},
    };
    // The first ratio falls on bar n + 1: for n = 3, bar 2 borrows bar 4's value, and for n = 5
    // six bars are one too few, which gives the neutral 10000.
    ExpectProbes(EveryBar<ComputeVolumeRatio>, *prices, rows);
}

TEST(VolumeRatio, ZeroVolumesAndFlatPricesAreNeutral)
{
    auto silent = MakeCloses({10, 11, 9, 12, 8}, 0);
    auto flat = MakeCloses({10, 10, 10, 10, 10}, 5000);
    for (const PriceSeries* prices : {silent.get(), flat.get()}) {
        auto out = NewIntOutput();
        ComputeVolumeRatio(prices, out.get(), 2);
        EXPECT_EQ(ValuesOf(*out), std::vector<int32_t>(5, 10000));
    }
}

}  // namespace

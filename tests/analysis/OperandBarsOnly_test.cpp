// The window kernels computed only from the first bar a reader wants give,
// at every bar from there on, the bits of the whole-series computation:
// every series of both sets, over the stocks of a demo market (with the
// refresh's own first bars and with random ones) and over random damaged
// series with random periods, the context and the kernel scratch holding
// garbage from before. The refresh that computes its workers' contexts
// that way fills the same stock table as one computing every bar.
#include "ContextBuffer.h"
#include "stockdb/DailyPriceFixture.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/IndicatorParams.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/RefreshAllStocks.h"
#include "demodata/DemoMarket.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBarsOnlyStocks = 8;

// The first difference between two series from bar `from` on (the counts
// first); empty when there is none.
template <typename Series>
std::string DifferenceFrom(const Series* expected, const Series* got, int from)
{
    if (expected->count != got->count)
        return "count " + std::to_string(expected->count) + " / " + std::to_string(got->count);
    const int count = std::clamp(expected->count, 0, kSeriesCapacity);
    for (int i = from; i < count; ++i)
        if (memcmp(&expected->values[i], &got->values[i], sizeof got->values[i]) != 0)
            return "bar " + std::to_string(i) + " of " + std::to_string(count) + ": " +
                   std::to_string(expected->values[i]) + " / " + std::to_string(got->values[i]);
    return "";
}

// Series slots of one period that must hold every bar (first..last, -1
// for none).
struct WholeSlots {
    int period;
    int firstInt, lastInt;
    int firstReal, lastReal;
};
constexpr WholeSlots kNoWholeSlots = {-1, -1, -1, -1, -1};

int FromOfSlot(const WholeSlots& whole, int period, bool real, int slot, int from)
{
    if (period != whole.period) return from;
    const int first = real ? whole.firstReal : whole.firstInt, last = real ? whole.lastReal : whole.lastInt;
    return slot >= first && slot <= last ? 0 : from;
}

// Every series of both sets from each period's first bar read on (the
// slots of whole from the first bar).
::testing::AssertionResult SameSeriesFrom(const ChartContext* expected, const ChartContext* got,
                                          const int32_t from[kChartPeriods], const WholeSlots& whole = kNoWholeSlots)
{
    for (int p = 0; p < kChartPeriods; ++p) {
        const ChartPeriodBlock& e = expected->periods[p];
        const ChartPeriodBlock& g = got->periods[p];
        for (int set = 0; set < 2; ++set) {
            const std::string where = "period " + std::to_string(p) + " set " + std::to_string(set + 1);
            for (int slot = 0; slot < kIntSeriesSlots; ++slot) {
                const int first = FromOfSlot(whole, p, false, slot, from[p]);
                const std::string difference = set == 0 ? DifferenceFrom(e.intSeries[slot], g.intSeries[slot], first)
                                                        : DifferenceFrom(e.intSeries2[slot], g.intSeries2[slot], first);
                if (!difference.empty())
                    return ::testing::AssertionFailure() << where << " int slot " << slot << ": " << difference;
            }
            for (int slot = 0; slot < kRealSeriesSlots; ++slot) {
                const int first = FromOfSlot(whole, p, true, slot, from[p]);
                const std::string difference = set == 0 ? DifferenceFrom(e.realSeries[slot], g.realSeries[slot], first)
                                                        : DifferenceFrom(e.realSeries2[slot], g.realSeries2[slot], first);
                if (!difference.empty())
                    return ::testing::AssertionFailure() << where << " real slot " << slot << ": " << difference;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Garbage in every series of the context and of the thread's kernel
// scratch: nothing computed from a later first bar may read it.
void FillWithGarbage(ChartContext* ctx, std::mt19937& random)
{
    auto garbleInts = [&random](IntSeries* series) {
        series->count = static_cast<int32_t>(random() % kSeriesCapacity);
        for (int32_t& value : series->values) value = static_cast<int32_t>(random());
    };
    auto garbleReals = [&random](RealSeries* series) {
        series->count = static_cast<int32_t>(random() % kSeriesCapacity);
        for (double& value : series->values) value = std::numeric_limits<double>::quiet_NaN();
    };
    for (ChartPeriodBlock& block : ctx->periods) {
        for (IntSeries* const* set : {block.intSeries, block.intSeries2})
            for (int slot = 0; slot < kIntSeriesSlots; ++slot) garbleInts(set[slot]);
        for (RealSeries* const* set : {block.realSeries, block.realSeries2})
            for (int slot = 0; slot < kRealSeriesSlots; ++slot) garbleReals(set[slot]);
    }
    KernelScratch* scratch = GetKernelScratch();
    for (IntSeries* series : {scratch->int1, scratch->int2, scratch->int3, scratch->int4}) garbleInts(series);
    for (RealSeries* series : {scratch->real1, scratch->real2}) garbleReals(series);
}

// Periods from 0 to beyond the longest series a test makes, now and then
// the factory ones.
void RandomPeriods(std::mt19937& random, IndicatorParams params[kChartPeriods])
{
    ResetIndicatorParamRecords(params);
    for (int p = 0; p < kChartPeriods; ++p)
        for (uint16_t& entry : params[p].entries)
            if (random() % 3 != 0) entry = static_cast<uint16_t>(random() % 5 == 0 ? random() % 400 : random() % 60);
}

class OperandBarsOnlyTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        const DemoMarketOptions options{.stocks = kBarsOnlyStocks, .years = 21, .seed = 9};
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), options));
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        ResetIndicatorParams();
        ClearIndicatorRestriction();
        ASSERT_EQ(InitAdvanceDecline(), 1);
        ASSERT_TRUE(AllocKernelScratch());
        ASSERT_TRUE(AllocChartContextBuffers(whole_.get()));
        ASSERT_TRUE(AllocChartContextBuffers(tail_.get()));
        for (auto& flags : secondMask_.flags) std::fill(std::begin(flags), std::end(flags), 1u);
    }

    void TearDown() override
    {
        FreeKernelScratch();
        FreeAdvanceDecline();
        FreeSplitTable();
        DailyPriceTest::TearDown();
    }

    // The adjusted series of all three periods from the daily bars in
    // whole_'s adjusted daily series, copied into tail_.
    void PreparePeriods()
    {
        for (ChartContext* ctx : {whole_.get(), tail_.get()}) {
            ChartPeriodBlock* blocks = ctx->periods;
            if (ctx != whole_.get()) memcpy(blocks[kPeriodDaily].adjusted, whole_->periods[kPeriodDaily].adjusted, sizeof(PriceSeries));
            DailyToWeekly(blocks[kPeriodDaily].adjusted, blocks[kPeriodWeekly].adjusted);
            DailyToMonthly(blocks[kPeriodDaily].adjusted, blocks[kPeriodMonthly].adjusted);
        }
    }

    void LoadStock(int index)
    {
        PriceSeries* raw = whole_->periods[kPeriodDaily].raw;
        LoadDailySeries(g_stockTable->records[index].info.code, raw);
        ApplySplitAdjustment(raw, whole_->periods[kPeriodDaily].adjusted);
        PreparePeriods();
    }

    // Both contexts computed, the whole one with every bar and the other
    // from the given first bars after garbage; false at the first stock
    // whose series differ from there on.
    // The OBV looks up the stock's trading unit: a stock of the table.
    ::testing::AssertionResult SameFromFirstBars(const IndicatorParams params[kChartPeriods],
                                                 const IndicatorParams second[kChartPeriods],
                                                 const int32_t from[kChartPeriods], std::mt19937& random,
                                                 const uint32_t* wholeSeriesRead = nullptr,
                                                 const WholeSlots& whole = kNoWholeSlots)
    {
        IndicatorInputs inputs = {params, &g_indicatorRestriction, second, &secondMask_};
        inputs.skipScenarioMarks = true;
        const PackedStockCode code = g_stockTable->records[0].info.code;
        // The same garbage in both: what no kernel writes (the Bollinger
        // bands before their first window) stays alike.
        const uint32_t garbage = random();
        std::mt19937 forWhole(garbage), forTail(garbage);
        FillWithGarbage(whole_.get(), forWhole);
        if (!ComputeIndicatorsWith(code, whole_.get(), inputs)) return ::testing::AssertionFailure() << "not computed";
        FillWithGarbage(tail_.get(), forTail);
        inputs.firstBarRead = from;
        inputs.wholeSeriesRead = wholeSeriesRead;
        if (!ComputeIndicatorsWith(code, tail_.get(), inputs)) return ::testing::AssertionFailure() << "not computed";
        return SameSeriesFrom(whole_.get(), tail_.get(), from, whole);
    }

    int32_t BarsOf(int period) const { return std::clamp(whole_->periods[period].adjusted->count, 0, kSeriesCapacity); }

    ContextBuffer whole_{new ChartContext{}};
    ContextBuffer tail_{new ChartContext{}};
    IndicatorNeedMask secondMask_ = {};
};

TEST_F(OperandBarsOnlyTest, EveryStockOfTheMarketFromTheRefreshsAndRandomFirstBars)
{
    std::mt19937 random(3);
    IndicatorParams factory[kChartPeriods], periods[kChartPeriods];
    ResetIndicatorParamRecords(factory);
    for (int i = 0; i < kBarsOnlyStocks; ++i) {
        SCOPED_TRACE(StockCodeToText(g_stockTable->records[i].info.code));
        LoadStock(i);
        const int32_t counts[kChartPeriods] = {BarsOf(kPeriodDaily), BarsOf(kPeriodWeekly), BarsOf(kPeriodMonthly)};
        int32_t refreshFrom[kChartPeriods];
        OperandBarsRead(counts, refreshFrom);
        EXPECT_GT(refreshFrom[kPeriodDaily], 4000);
        EXPECT_TRUE(SameFromFirstBars(factory, factory, refreshFrom, random));
        for (int round = 0; round < 4; ++round) {
            RandomPeriods(random, periods);
            int32_t from[kChartPeriods];
            for (int p = 0; p < kChartPeriods; ++p) from[p] = static_cast<int32_t>(random() % (counts[p] + 20));
            EXPECT_TRUE(SameFromFirstBars(periods, factory, from, random)) << "round " << round;
        }
    }
}

// A condition reading one operand code, and the series it reads over every
// bar when a scenario replays it.
struct ConditionRead {
    int16_t code;
    WholeSlots whole;
};

constexpr int16_t CodeOf(int category, int item) { return static_cast<int16_t>(category * kOperandItems + item); }

Scenario NoSignalScenario()
{
    Scenario scenario = {};
    scenario.entryGroup = scenario.takeProfitSignalGroup = scenario.lossCutSignalGroup = -1;
    return scenario;
}

// A signal entry (or group) with the condition, entered by a scenario of
// the signal file or of the own table, names the series it reads; the
// workers then compute those over every bar, in both sets, and the others
// from the refresh's first bar as before.
TEST_F(OperandBarsOnlyTest, SeriesTheScenariosReadAreComputedOverEveryBar)
{
    constexpr ConditionRead kCases[] = {
        {CodeOf(0, kItemRsi), {kPeriodDaily, kIntRsi, kIntRsi + 2, -1, -1}},
        {CodeOf(1, kItemRci + 2), {kPeriodDaily, kIntRci, kIntRci + 2, -1, -1}},
        {CodeOf(0, kItemPriceAverageChange + 1), {kPeriodDaily, -1, -1, kRealPriceAverage, kRealPriceAverage + 5}},
        {CodeOf(2, kItemCloudTop52BarsAgo), {kPeriodWeekly, -1, -1, kRealIchimokuConversion, kRealIchimokuLagging}},
        {CodeOf(5, kItemDmi + 2), {kPeriodMonthly, kIntPlusDm, kIntAdx, -1, -1}},
        {CodeOf(0, kItemVolatility), {kPeriodDaily, kIntTypicalPrice, kIntTypicalPrice, kRealBollingerCentre,
                                      kRealBollingerDown3}},
        {CodeOf(3, kItemStochastics + 2), {kPeriodWeekly, kIntStochasticsK, kIntStochasticsSD, -1, -1}},
        {CodeOf(0, kItemDeviation + 1), {kPeriodDaily, kIntDeviation, kIntDeviation + 2, -1, -1}},
        {CodeOf(4, kItemPsychological), {kPeriodMonthly, kIntPsychological, kIntPsychological + 2, -1, -1}},
        {CodeOf(0, kItemVolumeRatio), {kPeriodDaily, kIntVolumeRatio, kIntVolumeRatio, -1, -1}},
        {CodeOf(1, kItemVolumeAverage + 1), {kPeriodDaily, kIntVolumeAverage, kIntVolumeAverage + 1, -1, -1}},
    };
    auto file = std::make_unique<SignalSettings>();
    auto groups = std::make_unique<GroupTable>();
    auto own = std::make_unique<ScenarioTable>();
    std::mt19937 random(5);
    IndicatorParams factory[kChartPeriods], periods[kChartPeriods];
    ResetIndicatorParamRecords(factory);
    LoadStock(1);
    const int32_t counts[kChartPeriods] = {BarsOf(kPeriodDaily), BarsOf(kPeriodWeekly), BarsOf(kPeriodMonthly)};
    int32_t from[kChartPeriods];
    OperandBarsRead(counts, from);
    for (const ConditionRead& c : kCases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        const ExtractCondition condition = {c.code, kCompareGreater, kOperandConstant, 0, 0.0};
        memset(file.get(), 0, sizeof(SignalSettings));
        file->entryCount = 2;
        file->entries[1].conditionCount = 1;
        file->entries[1].conditions[0] = condition;
        file->scenarioCount = 1;
        file->scenarioTable.scenarios[0] = NoSignalScenario();
        file->scenarioTable.scenarios[0].takeProfitSignalGroup = 1;
        memset(groups.get(), 0, sizeof(GroupTable));
        groups->groups[7].conditionCount = 1;
        groups->groups[7].conditions[0] = {kOperandStockCode, kCompareLess, c.code, 0, 0.0};
        for (Scenario& scenario : own->scenarios) scenario = NoSignalScenario();
        own->scenarios[3].lossCutSignalGroup = 7;
        const WholeSeriesReads byFile = WholeSeriesReadsOf(file.get(), nullptr, groups.get());
        const WholeSeriesReads byOwn = WholeSeriesReadsOf(nullptr, own.get(), groups.get());
        const WholeSeriesReads none = WholeSeriesReadsOf(nullptr, own.get(), nullptr);
        EXPECT_EQ(memcmp(&byFile, &byOwn, sizeof byFile), 0);
        EXPECT_NE(byFile.period[c.whole.period], 0u);
        EXPECT_EQ(none.period[c.whole.period], 0u);
        EXPECT_TRUE(SameFromFirstBars(factory, factory, from, random, byFile.period, c.whole));
        RandomPeriods(random, periods);
        EXPECT_TRUE(SameFromFirstBars(periods, factory, from, random, byOwn.period, c.whole)) << "random periods";
    }
}

// Random bars with what damaged files hold: zero and negative prices, a
// high below the low, volumes of every size, long flat stretches.
class OperandBarsOnlyDamagedTest : public OperandBarsOnlyTest, public ::testing::WithParamInterface<uint32_t> {};

int32_t DamagedPrice(std::mt19937& random)
{
    switch (random() % 8) {
    case 0: return 0;
    case 1: return -static_cast<int32_t>(random() % 1000);
    case 2: return static_cast<int32_t>(random() % 3);
    default: return 1000 + static_cast<int32_t>(random() % 400);
    }
}

TEST_P(OperandBarsOnlyDamagedTest, EveryBarFromTheFirstReadEqualsTheWholeSeries)
{
    std::mt19937 random(GetParam());
    for (int round = 0; round < 6; ++round) {
        PriceSeries* daily = whole_->periods[kPeriodDaily].adjusted;
        const int count = 2 + static_cast<int>(random() % (round % 2 ? 600 : kMaxDailyBars - 1));
        PackedDate date = PackDate(2001, 1, 5);
        daily->count = count;
        int32_t close = 1000;
        for (int i = 0; i < count; ++i) {
            if (random() % 50 != 0) date = AddBusinessDays(date, 1);
            if (random() % 4 != 0) close = DamagedPrice(random);
            const int32_t volume = random() % 6 == 0 ? INT32_MAX - static_cast<int32_t>(random() % 10) : DamagedPrice(random);
            daily->bars[i] = DailyBar{date, DamagedPrice(random), close + DamagedPrice(random) % 50,
                                      close - DamagedPrice(random) % 50, close, volume};
        }
        PreparePeriods();
        IndicatorParams periods[kChartPeriods], second[kChartPeriods];
        RandomPeriods(random, periods);
        RandomPeriods(random, second);
        const int32_t counts[kChartPeriods] = {BarsOf(kPeriodDaily), BarsOf(kPeriodWeekly), BarsOf(kPeriodMonthly)};
        int32_t from[kChartPeriods];
        OperandBarsRead(counts, from);
        EXPECT_TRUE(SameFromFirstBars(periods, second, from, random)) << "round " << round << ", the refresh's bars";
        for (int p = 0; p < kChartPeriods; ++p) from[p] = static_cast<int32_t>(random() % (counts[p] + 20));
        EXPECT_TRUE(SameFromFirstBars(periods, second, from, random)) << "round " << round << ", random bars";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, OperandBarsOnlyDamagedTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace

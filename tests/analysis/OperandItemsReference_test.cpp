// The operand items worked out item by item, and each item's series of
// every bar at once, equal bit for bit the former form that filled all 91
// together: over every stock, period, bar (and the bars just outside) and
// both series sets of a demo market computed as the program computes it,
// and over random series full of what damaged files hold (zero divisors,
// NaN and infinite values, dates out of order).
#include "OperandItemsReference.h"

#include "ContextBuffer.h"
#include "stockdb/DailyPriceFixture.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/IndicatorParams.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "demodata/DemoMarket.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMarketStocks = 12;

bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

// The block as the second set is read: its series and the file's periods.
ChartPeriodBlock SecondSetOf(const ChartPeriodBlock& block, const IndicatorParams& params)
{
    ChartPeriodBlock second = block;
    std::copy(std::begin(block.intSeries2), std::end(block.intSeries2), second.intSeries);
    std::copy(std::begin(block.realSeries2), std::end(block.realSeries2), second.realSeries);
    second.params = params;
    return second;
}

// Every bar of the block, one before and one beyond: FillOperandItems and
// each OperandItemAt against the former form. Returns the mismatches (the
// first few are reported).
int CompareBlock(const ChartPeriodBlock& block, int tradingUnit, const char* what)
{
    int mismatches = 0;
    const int count = std::clamp(block.adjusted->count, 0, kSeriesCapacity);
    // Each item of every bar at once, read beside the bar's others.
    std::vector<std::vector<double>> columns(kOperandItems);
    for (int item = 0; item < kOperandItems && HasOperandSeries(block); ++item) {
        columns[item].assign(kSeriesCapacity, 0.0);
        FillItemOfAllBars(block, tradingUnit, item, columns[item].data());
    }
    for (int bar = -1; bar <= count; ++bar) {
        double former[kOperandItems], filled[kOperandItems];
        ReferenceFillOperandItems(block, bar, tradingUnit, former);
        FillOperandItems(block, bar, tradingUnit, filled);
        const bool alone = CanFillOperandItems(block, bar);
        for (int item = 0; item < kOperandItems; ++item) {
            const double single = alone ? OperandItemAt(block, bar, tradingUnit, item) : kOperandUnavailable;
            const double column = alone && !columns[item].empty() ? columns[item][bar] : single;
            if (SameBits(former[item], filled[item]) && SameBits(former[item], single) &&
                SameBits(former[item], column))
                continue;
            if (++mismatches <= 5)
                ADD_FAILURE() << what << " bar " << bar << " item " << item << ": " << former[item] << " / "
                              << filled[item] << " / " << single << " / " << column;
        }
    }
    return mismatches;
}

class OperandItemsMarketTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        const DemoMarketOptions options{.stocks = kMarketStocks, .years = 21, .seed = 5};
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), options));
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        ResetIndicatorParams();
        ClearIndicatorRestriction();
        ASSERT_EQ(InitAdvanceDecline(), 1);
        ASSERT_TRUE(AllocKernelScratch());
        ASSERT_EQ(LoadSignalFile(FullPath("PLUGIN/demo.dat").c_str(), file_.get()), kSignalFileLoaded);
        ASSERT_GE(file_->entryCount, 1);
        ASSERT_TRUE(AllocChartContextBuffers(ctx_.get()));
    }

    void TearDown() override
    {
        FreeKernelScratch();
        FreeAdvanceDecline();
        FreeSplitTable();
        DailyPriceTest::TearDown();
    }

    // The stock's three periods computed as the refresh computes them,
    // both series sets.
    bool Compute(PackedStockCode code)
    {
        ChartPeriodBlock* blocks = ctx_->periods;
        LoadDailySeries(code, blocks[kPeriodDaily].raw);
        ApplySplitAdjustment(blocks[kPeriodDaily].raw, blocks[kPeriodDaily].adjusted);
        DailyToWeekly(blocks[kPeriodDaily].adjusted, blocks[kPeriodWeekly].adjusted);
        DailyToWeekly(blocks[kPeriodDaily].adjusted, blocks[kPeriodWeekly].raw);
        DailyToMonthly(blocks[kPeriodDaily].adjusted, blocks[kPeriodMonthly].adjusted);
        DailyToMonthly(blocks[kPeriodDaily].adjusted, blocks[kPeriodMonthly].raw);
        IndicatorInputs inputs = {g_settings.indicatorParams, &g_indicatorRestriction, file_->params, &file_->needMask};
        inputs.skipScenarioMarks = true;
        return ComputeIndicatorsWith(code, ctx_.get(), inputs);
    }

    std::unique_ptr<SignalSettings> file_ = std::make_unique<SignalSettings>();
    ContextBuffer ctx_{new ChartContext{}};
};

TEST_F(OperandItemsMarketTest, EveryItemOfEveryStockPeriodBarAndSetEqualsTheFormerForm)
{
    int compared = 0;
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        ASSERT_TRUE(Compute(record.info.code));
        for (int p = 0; p < kChartPeriods; ++p) {
            const ChartPeriodBlock& block = ctx_->periods[p];
            const std::string what = StockCodeToText(record.info.code) + std::string(" period ") + std::to_string(p);
            ASSERT_EQ(CompareBlock(block, record.info.tradingUnit, (what + " first set").c_str()), 0);
            ASSERT_EQ(CompareBlock(SecondSetOf(block, file_->params[p]), record.info.tradingUnit,
                                   (what + " second set").c_str()),
                      0);
            compared += block.adjusted->count;
        }
    }
    EXPECT_GT(compared, kMarketStocks * 4000);   // twenty years of daily bars, and their weeks and months
}

// The week and month of every daily bar found at once equal those found bar
// by bar, also where a damaged series holds its dates out of order.
::testing::AssertionResult WeeksAndMonthsAgree(const ChartContext* ctx)
{
    auto weeks = std::make_unique<int[]>(kSeriesCapacity), months = std::make_unique<int[]>(kSeriesCapacity);
    FindWeekAndMonthBarsOfAll(ctx, weeks.get(), months.get());
    for (int day = -1; day < kSeriesCapacity; ++day) {
        int week = -1, month = -1;
        FindWeekAndMonthBars(ctx, day, &week, &month);
        const int allWeek = day < 0 ? -1 : weeks[day], allMonth = day < 0 ? -1 : months[day];
        if (week != allWeek || month != allMonth)
            return ::testing::AssertionFailure() << "day " << day << ": " << week << "/" << month << " against "
                                                 << allWeek << "/" << allMonth;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(OperandItemsMarketTest, WeekAndMonthOfEveryDayAtOnceEqualBarByBar)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Compute(g_stockTable->records[g_stockTable->count - 1 - i].info.code));
        EXPECT_TRUE(WeeksAndMonthsAgree(ctx_.get()));
    }
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        // The daily dates too: the answers found walking on from the last one
        // must survive a date that falls.
        for (int p = kPeriodDaily; p <= kPeriodMonthly; ++p) {
            PriceSeries* series = ctx_->periods[p].adjusted;
            for (int k = 0; k < 5; ++k)
                std::swap(series->bars[random() % series->count].date, series->bars[random() % series->count].date);
        }
        EXPECT_TRUE(WeeksAndMonthsAgree(ctx_.get())) << "round " << round;
    }
    PriceSeries* weekly = ctx_->periods[kPeriodWeekly].adjusted;
    ctx_->periods[kPeriodWeekly].adjusted = nullptr;   // no weekly series: nothing found
    EXPECT_TRUE(WeeksAndMonthsAgree(ctx_.get()));
    ctx_->periods[kPeriodWeekly].adjusted = weekly;
}

// Random bars and series with what damaged files hold.
class OperandItemsDamagedTest : public ::testing::TestWithParam<uint32_t> {};

int32_t RandomPrice(std::mt19937& random)
{
    switch (random() % 8) {
    case 0: return 0;
    case 1: return -static_cast<int32_t>(random() % 1000);
    case 2: return static_cast<int32_t>(random() % 3);
    default: return 1000 + static_cast<int32_t>(random() % 400);
    }
}

double RandomReal(std::mt19937& random)
{
    switch (random() % 12) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return 0.0;
    case 3: return -1.0e308;
    default: return 900.0 + (random() % 100000) / 128.0;
    }
}

int32_t RandomInt(std::mt19937& random)
{
    switch (random() % 10) {
    case 0: return INT32_MAX;
    case 1: return INT32_MIN;
    case 2: return 0;
    default: return static_cast<int32_t>(random() % 20000) - 10000;
    }
}

TEST_P(OperandItemsDamagedTest, EveryItemOfEveryBarEqualsTheFormerForm)
{
    std::mt19937 random(GetParam());
    ContextBuffer ctx(new ChartContext{});
    ASSERT_TRUE(AllocChartContextBuffers(ctx.get()));
    ChartPeriodBlock& block = ctx->periods[kPeriodDaily];
    const int count = 200 + static_cast<int>(random() % 1200);
    PackedDate date = PackDate(2015, 1, 5);
    block.adjusted->count = count;
    // Even seeds keep the dates in order (the ranges slide), odd ones do not.
    const bool datesInOrder = GetParam() % 2 == 0;
    for (int i = 0; i < count; ++i) {
        // Mostly a trading day on, now and then the same day or one back.
        if (random() % 50 != 0) date = AddBusinessDays(date, 1);
        else if (random() % 2 && !datesInOrder) date = AddBusinessDays(date, -3);
        const int32_t close = RandomPrice(random);
        block.adjusted->bars[i] = DailyBar{date, RandomPrice(random), close + RandomPrice(random) % 50,
                                           close - RandomPrice(random) % 50, close, RandomPrice(random)};
    }
    for (IntSeries* series : block.intSeries)
        for (int i = 0; i < count; ++i) series->values[i] = RandomInt(random);
    for (RealSeries* series : block.realSeries)
        for (int i = 0; i < count; ++i) series->values[i] = RandomReal(random);
    for (int k = 0; k < kPriceRangeSpans; ++k)
        block.params.entries[kParamPriceRange + k] = static_cast<uint16_t>(random() % 300);
    block.params.entries[kParamPriceRange + kPriceRangeSpans - 1] = 0;   // a span of no bars
    EXPECT_EQ(CompareBlock(block, static_cast<int>(random() % 1000), "damaged"), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OperandItemsDamagedTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace

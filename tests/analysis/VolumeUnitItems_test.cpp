// The volume-based items of a weekly and a monthly series kept in thousands
// against the same items worked out here from the days' volumes in shares:
// the OBV's block, the averages and the ratios follow the shares, not the
// unit the series is kept in.
#include "analysis/ComputeIndicators.h"
#include "analysis/OperandValues.h"

#include "ContextBuffer.h"
#include "stockdb/DailyPriceFixture.h"

#include "analysis/ChartContext.h"
#include "analysis/IndicatorRestriction.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr PackedStockCode kStock = PackCode('7', '2', '0', '3');
constexpr int kDays = 1000;
constexpr int kQuietDays = 480;   // the first two years trade little, the rest heavily

// Every volume a multiple of 1000, so that a series kept in thousands
// holds the sums exactly and any difference is the rules' own.
DailyBar DayBar(PackedDate date, int i)
{
    const int32_t close = 1000 + (i * 37) % 101;
    const int32_t volume = i < kQuietDays ? 60000 + (i % 7) * 1000 : 400000000 + (i % 11) * 1000;
    return DailyBar{date, close, close, close, close, volume};
}

// A period bar as the test builds it: the last close and the shares summed
// (key: the weekday or day of the month of its latest day).
struct SharesBar {
    int64_t key;
    int32_t close;
    int64_t shares;
};

// A new week starts on a weekday before the previous day's, a new month on
// a day of the month before the previous day's.
std::vector<SharesBar> PeriodBarsInShares(const PriceSeries& daily, int period)
{
    std::vector<SharesBar> bars;
    for (int i = 0; i < daily.count; ++i) {
        const DailyBar& day = daily.bars[i];
        const int64_t key = period == kPeriodWeekly ? GetWeekday(day.date) : DateDay(day.date);
        if (bars.empty() || key < bars.back().key) bars.push_back({key, 0, 0});
        bars.back().key = key;
        bars.back().close = day.close;
        bars.back().shares += day.volume;
    }
    return bars;
}

double Trunc(double value) { return std::trunc(value); }

// The volume average: the first window without rounding, later ones + 0.5.
double VolumeAverage(const std::vector<SharesBar>& bars, int n, int bar)
{
    if (static_cast<int>(bars.size()) < n) return static_cast<double>(bars[bar].shares);
    const int last = bar < n ? n - 1 : bar;
    double sum = 0.0;
    for (int k = last - n + 1; k <= last; ++k) sum += static_cast<double>(bars[k].shares);
    return bar < n ? Trunc(sum / n) : Trunc(sum / n + 0.5);
}

double TradingValueAverage(const std::vector<SharesBar>& bars, int span, int bar)
{
    const int first = std::max(bar - span + 1, 0);
    const double count = bar - first + 1;
    double sum = 0.0;
    for (int k = first; k <= bar; ++k) sum += static_cast<double>(bars[k].close) * static_cast<double>(bars[k].shares) / count;
    return sum;
}

// The OBV in blocks of the trading unit 100, 10 or 100 units by the first
// twenty bars' shares, and its exponential average.
std::vector<int32_t> Obv(const std::vector<SharesBar>& bars)
{
    int64_t first = 0;
    for (size_t k = 0; k < std::min<size_t>(bars.size(), 20); ++k) first += bars[k].shares;
    const int64_t block = first < 200000 ? 100 : first < 2000000 ? 1000 : 10000;
    std::vector<int32_t> obv(bars.size(), 0);
    for (size_t i = 1; i < bars.size(); ++i) {
        const int64_t blocks = bars[i].shares / block;
        const int64_t step = bars[i].close > bars[i - 1].close ? blocks : bars[i].close < bars[i - 1].close ? -blocks : 0;
        obv[i] = static_cast<int32_t>(obv[i - 1] + step);
    }
    return obv;
}

std::vector<int32_t> Ema(const std::vector<int32_t>& in, int n)
{
    std::vector<int32_t> out(in.size());
    double seed = 0.0;
    for (int k = 0; k < n; ++k) seed += in[k];
    for (int k = 0; k < n; ++k) out[k] = static_cast<int32_t>(Trunc(seed / n));
    const double a = 2.0 / (n + 1);
    for (size_t i = n; i < in.size(); ++i) out[i] = static_cast<int32_t>(Trunc(out[i - 1] * (1 - a) + in[i] * a));
    return out;
}

double VolumeRatio(const std::vector<SharesBar>& bars, int n, int bar)
{
    const int first = n + 1;
    const int at = bar < first ? first : bar;
    if (static_cast<int>(bars.size()) <= first) return 100.0;
    double up = 0.0, down = 0.0, same = 0.0;
    for (int k = at - n + 1; k <= at; ++k) {
        const double shares = static_cast<double>(bars[k].shares);
        if (bars[k - 1].close < bars[k].close) up += shares;
        else if (bars[k].close < bars[k - 1].close) down += shares;
        else same += shares;
    }
    up += same * 0.5;
    down += same * 0.5;
    const double ratio = up == 0.0 && down == 0.0 ? 1.0 : up > 0.0 && down <= 0.0 ? 5.0 : up <= 0.0 && down > 0.0 ? 0.0 : up / down;
    return Trunc(ratio * 100.0 * 100.0) / 100.0;
}

class VolumeUnitItemsTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1301", "1332", "2914", "6758", "7203"});   // trading unit 100
        ClearIndicatorRestriction();
        ASSERT_TRUE(AllocKernelScratch());
        for (IndicatorParams& record : params_) {
            memset(&record, 0, sizeof record);
            for (int entry = 0; entry < kParamPriceRange; ++entry) record.entries[entry] = 5;
            record.entries[kParamVolumeAverage] = 3;
            record.entries[kParamVolumeAverage + 1] = 13;
            record.entries[kParamObvAverage] = 6;
            record.entries[kParamVolumeRatio] = 7;
        }
    }
    void TearDown() override
    {
        FreeKernelScratch();
        DailyPriceTest::TearDown();
    }

    ContextBuffer Computed()
    {
        ContextBuffer ctx(new ChartContext{});
        EXPECT_TRUE(AllocChartContextBuffers(ctx.get()));
        PriceSeries* daily = ctx->periods[kPeriodDaily].raw;
        daily->code = kStock;
        PackedDate date = PackDate(2022, 1, 4);
        for (int i = 0; i < kDays; ++i, date = AddBusinessDays(date, 1)) daily->bars[daily->count++] = DayBar(date, i);
        memcpy(ctx->periods[kPeriodDaily].adjusted, daily, sizeof(PriceSeries));
        BuildPeriodBlocks(ctx.get());
        const IndicatorInputs inputs = {params_, nullptr, nullptr, nullptr};
        EXPECT_TRUE(ComputeIndicatorsWith(kStock, ctx.get(), inputs));
        return ctx;
    }

    IndicatorParams params_[kChartPeriods];
};

TEST_F(VolumeUnitItemsTest, WeeklyAndMonthlyItemsInThousandsEqualThoseInShares)
{
    ContextBuffer ctx = Computed();
    for (int period : {kPeriodWeekly, kPeriodMonthly}) {
        SCOPED_TRACE(period == kPeriodWeekly ? "weekly" : "monthly");
        const ChartPeriodBlock& block = ctx->periods[period];
        const std::vector<SharesBar> bars = PeriodBarsInShares(*ctx->periods[kPeriodDaily].raw, period);
        ASSERT_EQ(block.adjusted->count, static_cast<int32_t>(bars.size()));
        ASSERT_EQ(VolumeUnitOf(block), 1000) << "the heavy bars pass 2^31 shares";
        int64_t firstTwenty = 0;
        for (int k = 0; k < 20; ++k) firstTwenty += bars[k].shares;
        ASSERT_LT(firstTwenty / 1000, 200000) << "in thousands the first bars would take the smallest block";
        ASSERT_GE(firstTwenty, 2000000) << "in shares they take blocks of a hundred units";

        const std::vector<int32_t> obv = Obv(bars);
        const std::vector<int32_t> obvAverage = Ema(obv, 6);
        std::vector<double> filled(kSeriesCapacity);
        double out[kOperandItems];
        for (int bar = 0; bar < static_cast<int>(bars.size()); ++bar) {
            SCOPED_TRACE(testing::Message() << "bar " << bar);
            FillOperandItems(block, bar, 100, out);
            const SharesBar& now = bars[bar];
            EXPECT_EQ(out[kItemVolume], static_cast<double>(now.shares));
            EXPECT_EQ(out[kItemTradingValue], static_cast<double>(now.close) * static_cast<double>(now.shares));
            EXPECT_EQ(out[kItemTradingValueAverage5], TradingValueAverage(bars, 5, bar));
            EXPECT_EQ(out[kItemTradingValueAverage10], TradingValueAverage(bars, 10, bar));
            EXPECT_EQ(out[kItemVolumeAverage], VolumeAverage(bars, 3, bar));
            EXPECT_EQ(out[kItemVolumeAverage + 1], VolumeAverage(bars, 13, bar));
            EXPECT_EQ(out[kItemObv], obv[bar] / 100.0);
            EXPECT_EQ(out[kItemObv + 1], obvAverage[bar] / 100.0);
            EXPECT_EQ(out[kItemVolumeRatio], VolumeRatio(bars, 7, bar));
        }
        // A whole column as the extraction reads it gives the same numbers.
        for (int item : {static_cast<int>(kItemVolume), kItemVolumeAverage + 1, static_cast<int>(kItemObv)}) {
            FillItemOfAllBars(block, 100, item, filled.data());
            for (int bar = 0; bar < static_cast<int>(bars.size()); ++bar) {
                FillOperandItems(block, bar, 100, out);
                EXPECT_EQ(filled[bar], out[item]) << "item " << item << ", bar " << bar;
            }
        }
    }
}

}  // namespace

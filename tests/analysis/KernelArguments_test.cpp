// Every kernel on damaged counts and on periods a signal file may carry:
// defined results, nothing written outside the arrays (the sanitizers watch),
// no division by zero.
#include "analysis/AverageKernels.h"
#include "analysis/BandKernels.h"
#include "analysis/OscillatorKernels.h"
#include "analysis/TrendKernels.h"
#include "analysis/VolumeKernels.h"
#include "stockdb/StockTable.h"

#include "KernelTestSupport.h"

#include <climits>
#include <cstring>

namespace {

// Runs the indicator kernels on one synthetic price series and looks at the counts and first
// values they leave in their output series. The fixture builds a series filled to kSeriesCapacity,
// and the tests then damage its count, shorten it or vary the period before handing it to the two
// runner functions. Each runner call owns a fresh set of outputs, which its kernels overwrite in
// turn, so a result has to be read before the next kernel reuses the series.
struct Outputs {
    std::unique_ptr<IntSeries> ints[4] = {NewIntOutput(), NewIntOutput(), NewIntOutput(), NewIntOutput()};
    std::unique_ptr<RealSeries> reals[7] = {NewRealOutput(), NewRealOutput(), NewRealOutput(), NewRealOutput(),
                                            NewRealOutput(), NewRealOutput(), NewRealOutput()};
    // The pointers are borrowed from reals, so the result must not outlive this object. All seven
    // real series are handed out, including those that other kernels have used before.
    BollingerLines Lines() const
    {
        return {reals[0].get(), reals[1].get(), reals[2].get(), reals[3].get(),
                reals[4].get(), reals[5].get(), reals[6].get()};
    }
};

// Runs every kernel with period n; the result is the count each one set.
std::vector<int32_t> RunEveryKernel(const PriceSeries* prices, const IntSeries* in, int n)
{
    Outputs out;
    IntSeries* a = out.ints[0].get();
    IntSeries* b = out.ints[1].get();
    std::vector<int32_t> counts;
    auto note = [&](int32_t count) { counts.push_back(count); };
    AverageIntSeries(in, a, n), note(a->count);
    AverageCloseInt(prices, a, n), note(a->count);
    ComputeVolumeAverage(prices, a, n), note(a->count);
    AverageCloseReal(prices, out.reals[0].get(), n), note(out.reals[0]->count);
    // Averages the series that the call above has just filled, so these two calls must stay in
    // this order.
    AverageRealSeries(out.reals[0].get(), out.reals[1].get(), n), note(out.reals[1]->count);
    EmaOfCloses(prices, a, n), note(a->count);
    EmaOfIntSeries(in, a, n), note(a->count);
    ScaledEmaOfCloses(prices, a, n), note(a->count);
    EXPECT_TRUE(ComputeBollingerBands(prices, a, out.Lines(), n)), note(out.reals[6]->count);
    EXPECT_TRUE(ComputeDeviationRate(prices, a, n, n)), note(a->count);
    ComputeRsi(prices, a, n), note(a->count);
    ComputeRci(prices, a, n), note(a->count);
    EXPECT_TRUE(ComputeStochastics(prices, a, n, b, n)), note(b->count);
    ComputePsychological(prices, a, n), note(a->count);
    RatioToLagged(in, a, n), note(a->count);
    ComputeVolumeRatio(prices, a, n), note(a->count);
    return counts;
}

// The counterpart for kernels that take no period. Where a kernel needs two input series, the same
// one is passed twice; the output is always a separate series, so the input stays intact for the
// calls that follow.
std::vector<int32_t> RunKernelsWithoutPeriod(const PriceSeries* prices, const IntSeries* in)
{
    Outputs out;
    IntSeries* a = out.ints[0].get();
    IntSeries* b = out.ints[1].get();
    std::vector<int32_t> counts;
    auto note = [&](int32_t count) { counts.push_back(count); };
    IchimokuConversionLine(prices, out.reals[0].get()), note(out.reals[0]->count);
    IchimokuBaseLine(prices, out.reals[0].get()), note(out.reals[0]->count);
    IchimokuLeadingSpan2(prices, out.reals[0].get()), note(out.reals[0]->count);
    DeviationFromAverage(prices, in, a), note(a->count);
    // Writes two series, of which the count of the second is recorded.
    ComputeDirectionalMovement(prices, a, b), note(b->count);
    ComputeTrueRange(prices, a), note(a->count);
    RatioSeries(in, in, a), note(a->count);
    DirectionalIndexSeries(in, in, a), note(a->count);
    ComputeParabolicSar(prices, out.reals[0].get(), a), note(a->count);
    EXPECT_TRUE(ComputeObv(prices, a)), note(a->count);
    return counts;
}

class KernelArguments : public ::testing::Test {
protected:
    // If the stock table can't be allocated, the fatal assertion ends the setup and the test body
    // is not run.
    void SetUp() override
    {
        ASSERT_TRUE(InitStockTable());
        memset(&g_stockTable->records[0], 0, sizeof(StockRecord));
        g_stockTable->count = 1;
        g_stockTable->records[0].info.code = PackCode('1', '3', '0', '1');
        std::vector<BarValues> bars;
        for (int i = 0; i < kSeriesCapacity; ++i) {
            // Repeatable pseudo-random bars: closes stay within 1000 to 1300 and volumes within
            // 1000 to 91000. Bar 0 closes at 1000; for bar 1, 7919 % 301 = 93 gives a close of
            // 1093, a high of 1108 and a low of 1081.
            const int32_t close = 1000 + (i * 7919) % 301;
            bars.push_back({close + 15, close - 12, close, 1000 + (i * 104729) % 90001});
        }
        prices_ = MakeSeries(bars);
        // Ties the series to the only record in the stock table, code 1301.
        prices_->code = g_stockTable->records[0].info.code;
        in_ = std::make_unique<IntSeries>();
        in_->count = kSeriesCapacity;
        for (int i = 0; i < kSeriesCapacity; ++i) in_->values[i] = prices_->bars[i].close;
    }
    void TearDown() override { FreeStockTable(); }

    std::unique_ptr<PriceSeries> prices_;
    std::unique_ptr<IntSeries> in_;
};

TEST_F(KernelArguments, CountsOutsideTheArraysAreClamped)
{
    // One past the end is the nearest bad count, and INT_MAX is one that overflows as soon as
    // anything is added to it. The arrays really are full, so a count clamped to the capacity
    // covers valid bars only.
    for (int32_t count : {kSeriesCapacity + 1, INT_MAX}) {
        prices_->count = count;
        in_->count = count;
        for (int32_t seen : RunEveryKernel(prices_.get(), in_.get(), 25)) EXPECT_EQ(seen, kSeriesCapacity) << count;
        for (int32_t seen : RunKernelsWithoutPeriod(prices_.get(), in_.get())) EXPECT_EQ(seen, kSeriesCapacity) << count;
    }
    // A negative count has to be treated as an empty series, not converted to a huge unsigned
    // length.
    for (int32_t count : {-1, INT_MIN}) {
        prices_->count = count;
        in_->count = count;
        for (int32_t seen : RunEveryKernel(prices_.get(), in_.get(), 25)) EXPECT_EQ(seen, 0) << count;
        for (int32_t seen : RunKernelsWithoutPeriod(prices_.get(), in_.get())) EXPECT_EQ(seen, 0) << count;
    }
}

TEST_F(KernelArguments, OddPeriodsOnAFullSeries)
{
    // Zero would divide by zero as a window length, INT_MIN can't be negated in an int, and
    // INT_MAX overflows when 1 is added. Whatever the period, the output must have as many entries
    // as the input.
    for (int period : {0, -1, INT_MIN, 1, 2, 300, 320, 321, 5119, 5120, 5121, 65535, INT_MAX}) {
        for (int32_t seen : RunEveryKernel(prices_.get(), in_.get(), period))
            EXPECT_EQ(seen, kSeriesCapacity) << period;
    }
}

TEST_F(KernelArguments, SingleBarAndEmptySeries)
{
    // With one bar, period 1 fits exactly and period 3 is longer than the data. With none, a
    // kernel still has to set its output count to 0.
    for (int32_t count : {1, 0}) {
        prices_->count = count;
        in_->count = count;
        for (int period : {1, 3})
            for (int32_t seen : RunEveryKernel(prices_.get(), in_.get(), period)) EXPECT_EQ(seen, count) << period;
        for (int32_t seen : RunKernelsWithoutPeriod(prices_.get(), in_.get())) EXPECT_EQ(seen, count);
    }
}

TEST_F(KernelArguments, SingleBarGivesCopiesAndNeutralValues)
{
    prices_->count = 1;   // high 1015, low 988, close 1000, volume 1000
    Outputs out;
    IntSeries* a = out.ints[0].get();
    IntSeries* b = out.ints[1].get();
    auto first = [&](auto kernel, int32_t expected, const char* id) {
        kernel();
        EXPECT_EQ(a->count, 1) << id;
        EXPECT_EQ(a->values[0], expected) << id;
    };
    first([&] { AverageCloseInt(prices_.get(), a, 3); }, 1000, "average");
    first([&] { EmaOfCloses(prices_.get(), a, 1); }, 1000, "exponential average");
    first([&] { ScaledEmaOfCloses(prices_.get(), a, 1); }, 1000, "scaled average");
    // These oscillators are expected in hundredths of a percent, so 5000 is the neutral 50 %. A
    // single bar has no earlier close to rise or fall from.
    first([&] { ComputeRsi(prices_.get(), a, 3); }, 5000, "RSI");
    first([&] { ComputeRci(prices_.get(), a, 3); }, 5000, "RCI");
    first([&] { ComputePsychological(prices_.get(), a, 3); }, 5000, "psychological");
    first([&] { ComputeVolumeRatio(prices_.get(), a, 3); }, 10000, "volume ratio");
    // Without a previous close the range is just high minus low, 1015 - 988 = 27.
    first([&] { ComputeTrueRange(prices_.get(), a); }, 27, "true range");
    first([&] { ComputeObv(prices_.get(), a); }, 0, "OBV");
    // The close lies 12 / 27, about 44 %, up the bar's range, yet the neutral 5000 is expected
    // because one bar doesn't fill the period of 3. The second line is in whole percent, hence 50.
    first([&] { ComputeStochastics(prices_.get(), a, 3, b, 3); }, 5000, "%K");
    EXPECT_EQ(b->values[0], 50);
    // The typical price is (1015 + 988 + 1000) / 3 = 1001, and the average over this one bar is
    // the same number.
    first([&] { ComputeBollingerBands(prices_.get(), a, out.Lines(), 3); }, 1001, "typical price");
    EXPECT_EQ(out.reals[0]->values[0], 1001.0);
    ComputeParabolicSar(prices_.get(), out.reals[0].get(), a);
    EXPECT_EQ(out.reals[0]->values[0], 1000.0);
    // Too few bars for the line give 0. The series still holds 1000.0 from the call before, so the
    // zero must have been written here.
    IchimokuConversionLine(prices_.get(), out.reals[0].get());
    EXPECT_EQ(out.reals[0]->values[0], 0.0);
}

}  // namespace

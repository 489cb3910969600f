// The volume-by-price accumulation: the weight rows, a bar's volume spread
// over its bands and carried into later bars in two phases, bars partly
// or wholly outside the pane (any span, never a read past the weights or a
// write past the cleared columns), log panes with lows of 0 and below, and
// the grey tables.
#include "LayoutTestSupport.h"

#include "chart/VolumeShading.h"

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Accumulated volume is never negative here, so this value can't be mistaken for a result, and it
// is exact in a double, so it can be compared with ==.
constexpr double kGuard = -12345.0;   // cells past the cleared columns hold this
constexpr int kGuardCells = 64;

// The fixture owns the memory that the accumulation writes into. storage_ holds only pointers into
// cells_ and weights_, so cells_ must not be resized once SetUp has run.
class VolumeShadingTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        FillShadingWeights(weights_);
        // Each band gets its own run of guard cells after its kShadingColumns columns. A write
        // slightly too far right lands in that band's guard instead of quietly altering the next
        // band's first columns, and stays inside the allocation.
        cells_.assign(static_cast<size_t>(kShadingPriceBands) * (kShadingColumns + kGuardCells), kGuard);
        for (int band = 0; band < kShadingPriceBands; ++band)
            storage_.bands[band] = cells_.data() + static_cast<size_t>(band) * (kShadingColumns + kGuardCells);
        storage_.weights = weights_;
        slot_.paneOptions[0] = 1u << 8;
    }

    // Flat bars from 1000 to 1100 with no volume; the layout's range fits them.
    void FlatMarket(int count)
    {
        FillBars(count, 1000, 1100);
        // With every volume at zero, whatever shows up in the cells comes from the bars a test
        // fills in afterwards.
        for (int b = 0; b < count; ++b) Series().bars[b].volume = 0;
        // ASSERT_EQ leaves only this helper on failure; the calling test goes on and reports its
        // own failures too.
        ASSERT_EQ(Layout(ChartWithPlot(600, 300)), 0);
    }

    ShadingAccumulation Accumulate(int32_t first, int32_t last)
    {
        return AccumulateVolumeByPrice(slot_, *ctx_, 0, first, last, &storage_);
    }
    // Columns count from the accumulation's origin, not from bar 0: the column of a bar is bar -
    // result.origin.
    double Cell(int band, int32_t column) const { return storage_.bands[band][column]; }
    // No cell from the column on (up to the guard) was written.
    bool GuardsIntact(int32_t columns) const
    {
        // The check starts at the returned column count, so the unused columns below
        // kShadingColumns are covered as well as the guard. It means something only if the cells
        // held kGuard before the accumulation ran.
        for (int band = 0; band < kShadingPriceBands; ++band)
            for (int32_t c = columns; c < kShadingColumns + kGuardCells; ++c)
                if (Cell(band, c) != kGuard) return false;
        return true;
    }
    int32_t First() { return FirstShownBar(slot_, *ctx_); }
    int32_t Last() { return LastShownBar(slot_, *ctx_); }

    double weights_[kShadingPriceBands][kShadingPriceBands];
    std::vector<double> cells_;
    ShadingStorage storage_ = {};
};

TEST(ShadingWeights, EveryRowAddsUpToOneAndRowZeroIsEmpty)
{
    double weights[kShadingPriceBands][kShadingPriceBands];
    FillShadingWeights(weights);
    for (int k = 0; k < kShadingPriceBands; ++k) EXPECT_EQ(weights[0][k], 0.0);
    for (int n = 1; n < kShadingPriceBands; ++n) {
        // Row n shares out the volume of a bar covering n bands: its first n weights sum to one,
        // so no volume is lost or gained, and the rest stay zero.
        EXPECT_NEAR(std::accumulate(weights[n], weights[n] + n, 0.0), 1.0, 1e-12) << n;
        for (int k = n; k < kShadingPriceBands; ++k) EXPECT_EQ(weights[n][k], 0.0);
    }
}

TEST(ShadingGreys, TheDarkTableServesDarkBackgrounds)
{
    EXPECT_FALSE(UsesDarkShading(Rgb(255, 255, 255)));
    EXPECT_TRUE(UsesDarkShading(Rgb(0, 0, 0)));
    // The choice depends on the sum of the three channels: 128 + 128 + 127 = 383 is still dark,
    // one more is light.
    EXPECT_TRUE(UsesDarkShading(Rgb(128, 128, 127)));    // 383
    EXPECT_FALSE(UsesDarkShading(Rgb(128, 128, 128)));   // 384
    EXPECT_EQ(ShadingGrey(false, 0), Rgb(255, 255, 255));
    EXPECT_EQ(ShadingGrey(false, 32), Rgb(191, 191, 191));
    EXPECT_EQ(ShadingGrey(true, 32), Rgb(192, 192, 192));
    // Levels past 32 give the last grey instead of reading beyond the table.
    EXPECT_EQ(ShadingGrey(true, 99), Rgb(192, 192, 192));
}

TEST_F(VolumeShadingTest, ABarsVolumeFallsInTwoPhases)
{
    FlatMarket(400);
    const int32_t first = First(), last = Last();
    // The origin lies 240 bars before the view, so this bar sits in column 10. At the first shown
    // bar, 230 bars on, 2400 - 20 * 110 = 200 of its volume is left.
    const int32_t bar = first - 230;   // before the view: its carry reaches into it
    ASSERT_GE(bar, 0);
    Series().bars[bar].volume = 12000;
    const ShadingAccumulation result = Accumulate(first, last);
    ASSERT_EQ(result.origin, first - 240);
    // 240 columns before the view, last - first + 1 for the shown bars, and 60 after them.
    ASSERT_EQ(result.columns, last - first + 301);
    const int32_t column = bar - result.origin;
    auto total = [&](int32_t c) {
        double sum = 0;
        for (int band = 0; band < kShadingPriceBands; ++band) sum += Cell(band, c);
        return sum;
    };
    EXPECT_NEAR(total(column), 12000, 1e-6);
    EXPECT_NEAR(total(column + 1), 12000 - 20, 1e-6);          // 0.2 V / 120 per bar
    // The first phase ends at 12000 - 2380 = 9620; the next column drops straight to 2400, which
    // then loses 20 per bar and reaches zero at column + 240.
    EXPECT_NEAR(total(column + 119), 12000 - 20 * 119, 1e-6);
    EXPECT_NEAR(total(column + 120), 2400, 1e-6);               // the second phase starts at 0.2 V
    EXPECT_NEAR(total(column + 121), 2380, 1e-6);
    EXPECT_EQ(total(column - 1), 0.0);
    if (column + 240 < result.columns) { EXPECT_EQ(total(column + 240), 0.0); }
    double largest = 0;
    for (int band = 0; band < kShadingPriceBands; ++band)
        for (int32_t c = 0; c < result.columns; ++c) largest = std::max(largest, Cell(band, c));
    // The maximum spans all columns, including those left of the view, where this bar's peak lies.
    // Exact equality holds because it is one of the stored cells.
    EXPECT_EQ(result.largest, largest);
    EXPECT_TRUE(GuardsIntact(result.columns));
}

TEST_F(VolumeShadingTest, ACarryStopsAtTheLastBar)
{
    FlatMarket(400);
    const int32_t first = First(), last = Last();
    // Three bars before the end, so nearly all of the carry would fall past the last bar. Those
    // columns must be cleared yet stay empty.
    Series().bars[last - 3].volume = 5000;
    const ShadingAccumulation result = Accumulate(first, last);
    for (int band = 0; band < kShadingPriceBands; ++band)
        for (int32_t c = last - result.origin + 1; c < result.columns; ++c) EXPECT_EQ(Cell(band, c), 0.0);
}

TEST_F(VolumeShadingTest, AMonthlyBarCarriesOverAtMostTwelveBars)
{
    slot_.period = kPeriodMonthly;
    FillBars(40, 1000, 1100, kPeriodMonthly);
    for (int b = 0; b < 40; ++b) Series(kPeriodMonthly).bars[b].volume = 0;
    Series(kPeriodMonthly).bars[10].volume = 600;
    ASSERT_EQ(Layout(ChartWithPlot(600, 300)), 0);
    const ShadingAccumulation result = Accumulate(0, 39);
    std::vector<int32_t> reached;
    for (int32_t c = 0; c < result.columns; ++c) {
        double sum = 0;
        for (int band = 0; band < kShadingPriceBands; ++band) sum += Cell(band, c);
        if (sum > 0) reached.push_back(c + result.origin);
    }
    ASSERT_FALSE(reached.empty());
    EXPECT_EQ(reached.front(), 10);
    // Twelve columns counting the bar's own: 10 to 21.
    EXPECT_EQ(reached.back(), 21);
}

// Bars spanning the pane many times over (and far outside it) are weighted
// with the widest row and never write outside the 50 bands or the columns.
TEST_F(VolumeShadingTest, AnySpanStaysInsideTheTableAndThePane)
{
    FlatMarket(300);
    const int32_t first = First(), last = Last();
    struct Case {
        int32_t low, high;
    };
    // In order: two spans far wider than the pane, one ordinary bar, two at or below zero, and one
    // far above. They are written after the layout, so the pane's range still fits 1000 to 1100.
    const Case cases[] = {{1, 21474836}, {-5, 2000000000}, {1000, 1100}, {0, 0}, {-2000000000, -1}, {2000000000, 2100000000}};
    int32_t bar = first;
    for (const Case& c : cases) {
        DailyBar& b = Series().bars[bar++];
        b.low = c.low;
        b.high = c.high;
        b.volume = 1000;
    }
    const ShadingAccumulation result = Accumulate(first, last);
    EXPECT_TRUE(GuardsIntact(result.columns));
    for (int band = 0; band < kShadingPriceBands; ++band)
        for (int32_t c = 0; c < result.columns; ++c) EXPECT_TRUE(std::isfinite(Cell(band, c)));
    EXPECT_GT(result.largest, 0);
}

TEST_F(VolumeShadingTest, AViewNearTheFullSeriesWritesOnlyTheClearedColumns)
{
    FillBars(kMaxDailyBars, 1000, 1100);
    for (int b = 0; b < kMaxDailyBars; ++b) Series().bars[b].volume = 5000 + b;
    ASSERT_EQ(Layout(ChartWithPlot(600, 300)), 0);
    for (int32_t first : {0, 100, 4000, kMaxDailyBars - 50}) {
        // The previous pass left volumes in the cells, which a pass with fewer columns would
        // report as stray writes. Filling in place keeps the band pointers valid.
        std::fill(cells_.begin(), cells_.end(), kGuard);
        const ShadingAccumulation result = Accumulate(first, kMaxDailyBars - 1);
        EXPECT_LE(result.columns, kShadingColumns);
        EXPECT_TRUE(GuardsIntact(result.columns)) << first;
    }
}

TEST_F(VolumeShadingTest, LowsOfZeroAndBelowOnALogPaneComeOutBelowThePane)
{
    // Set before FlatMarket, because the layout it runs has to see the log option.
    slot_.paneOptions[0] |= kOptionLogScale;
    FlatMarket(200);
    EXPECT_LT(ShadingBandOf(slot_, *ctx_, 0, 0), 0);
    EXPECT_LT(ShadingBandOf(slot_, *ctx_, 0, -50), 0);
    // Converting NaN or 1e300 to an integer is undefined in C++, so both get fixed bands outside
    // the pane: one pane height below it, or one above.
    EXPECT_EQ(ShadingBandOf(slot_, *ctx_, 0, NAN), -kShadingPriceBands);
    EXPECT_EQ(ShadingBandOf(slot_, *ctx_, 0, 1e300), 2 * kShadingPriceBands);
    DailyBar& bar = Series().bars[First() + 1];
    // Only the low leaves the pane; the high stays in range, so part of the volume must still be
    // counted.
    bar.low = -10;
    bar.volume = 900;
    const ShadingAccumulation result = Accumulate(First(), Last());
    EXPECT_TRUE(GuardsIntact(result.columns));
    EXPECT_GT(result.largest, 0);
}

TEST_F(VolumeShadingTest, CellsCoverTheShownBarsInsideThePlot)
{
    FlatMarket(300);
    // With equal volumes the carried sums grow from bar to bar until the carries fully overlap, so
    // the largest cell is among the shown bars and level 32 must appear.
    for (int b = 0; b < 300; ++b) Series().bars[b].volume = 1000;
    const int32_t first = First(), last = Last();
    const ShadingAccumulation result = Accumulate(first, last);
    std::vector<ShadingCell> cells;
    const int count = ComputeShadingCells(slot_, *ctx_, 0, first, last, result, storage_,
                                          ShadingCellSink{[](const ShadingCell& cell, void* context) {
                                                              // The lambda captures nothing; the vector reaches it
                                                              // through the context pointer.
                                                              static_cast<std::vector<ShadingCell>*>(context)->push_back(cell);
                                                          },
                                                          &cells});
    ASSERT_EQ(count, static_cast<int>(cells.size()));
    ASSERT_GT(count, 0);
    const ChartRect& plot = Pane(0).plotRect;
    int topLevel = 0;
    for (const ShadingCell& cell : cells) {
        EXPECT_GE(cell.level, 1);
        EXPECT_LE(cell.level, 32);
        EXPECT_GE(cell.rect.top, plot.top);
        EXPECT_LE(cell.rect.bottom, plot.bottom);
        EXPECT_LT(cell.rect.top, cell.rect.bottom);
        EXPECT_EQ(cell.rect.right - cell.rect.left, ctx_->layout.barPitch);
        topLevel = std::max(topLevel, cell.level);
    }
    EXPECT_EQ(topLevel, 32) << "the largest cell becomes 32";
    // Nothing accumulated: nothing to paint.
    EXPECT_EQ(ComputeShadingCells(slot_, *ctx_, 0, first, last, ShadingAccumulation{result.origin, result.columns, 0},
                                  storage_, ShadingCellSink{[](const ShadingCell&, void*) {}, nullptr}),
              0);
}

}  // namespace

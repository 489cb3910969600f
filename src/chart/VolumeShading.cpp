/*
 * Turns traded volume into grey rectangles in two steps that share the band buffers.
 * AccumulateVolumeByPrice clears the columns it needs, spreads each bar over its price bands and
 * following bars, and returns the origin, column count and largest cell. ComputeShadingCells needs
 * that result, and the buffers unchanged since, to scale the cells to grey levels and hand joined
 * rectangles to a sink. UsesDarkShading and ShadingGrey supply the colours.
 */
#include "chart/VolumeShading.h"

#include "chart/PriceScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numbers>

namespace {

ShadingStorage s_storage = {};
bool s_hasStorage = false;

constexpr int kDailyCarry = 120, kWeeklyCarry = 27, kMonthlyCarry = 6;
constexpr double kCarryShare = 0.2;   // the fall per carried bar is this share of the volume over the carry
constexpr int kLastWeightRow = kShadingPriceBands - 1;

// The amount carried into the j-th bar from the bar itself (j = 0).
double CarriedAmount(double volume, int carry, int j)
{
    const double step = kCarryShare * volume / carry;
    return j < carry ? volume - step * j : kCarryShare * volume - step * (j - carry);
}

double ValueOnScale(bool logScale, double value) { return logScale ? SafeLog10(value) : value; }

struct BandSpan {
    int firstInside;   // first band inside the pane
    int lastInside;
    int row;           // the weight row
};

// Finds the bands to write and the weight row. A bar from band -3 to 5 covers 9 bands, so it takes
// row 9 but writes bands 0 to 5. One from -5 to 54 covers 60, takes row 49 and writes bands 0 to
// 48. False when the bar lies outside the pane.
bool SpanOfBar(const ChartSlot& slot, const ChartView& ctx, int pane, const DailyBar& bar, BandSpan* span)
{
    const int lo = ShadingBandOf(slot, ctx, pane, bar.low);
    const int hi = ShadingBandOf(slot, ctx, pane, bar.high);
    if (hi < 0 || lo >= kShadingPriceBands || hi < lo) return false;
    span->firstInside = std::max(lo, 0);
    span->lastInside = std::min(hi, kShadingPriceBands - 1);
    // A bar of 50 bands or more has no row of its own: the widest row
    // serves, and only as many bands as it has weights are written.
    span->row = std::min(hi - lo + 1, kLastWeightRow);
    span->lastInside = std::min(span->lastInside, span->firstInside + span->row - 1);
    return true;
}

void SpreadBar(const BandSpan& span, double volume, int carry, int32_t column, int32_t columnsLeft,
               const ShadingStorage* storage, double* largest)
{
    const double* weights = storage->weights[span.row];
    for (int j = 0; j < 2 * carry && j < columnsLeft; ++j) {
        const double amount = CarriedAmount(volume, carry, j);
        // The amount falls with every j, so the remaining ones would be below 1 as well.
        if (amount < 1) break;
        for (int band = span.firstInside; band <= span.lastInside; ++band) {
            double& cell = storage->bands[band][column + j];
            cell += amount * weights[band - span.firstInside];
            *largest = std::max(*largest, cell);
        }
    }
}

}  // namespace

void SetShadingStorage(const ShadingStorage* storage)
{
    // A single missing buffer rejects the whole set, so users of the storage need no check per
    // band. The buffers themselves stay the caller's and have to outlive their use here.
    s_hasStorage = storage && storage->weights &&
                   std::all_of(std::begin(storage->bands), std::end(storage->bands), [](double* band) { return band; });
    s_storage = s_hasStorage ? *storage : ShadingStorage{};
}

const ShadingStorage* GetShadingStorage() { return s_hasStorage ? &s_storage : nullptr; }

void FillShadingWeights(double weights[kShadingPriceBands][kShadingPriceBands])
{
    for (int n = 0; n < kShadingPriceBands; ++n)
        for (int k = 0; k < kShadingPriceBands; ++k) weights[n][k] = 0;
    // The weights rise to the middle of the bar's range and fall again: row 1 is 1, row 3 is 0.25,
    // 0.5, 0.25.
    for (int n = 1; n <= kLastWeightRow; ++n)
        for (int k = 1; k <= n; ++k) weights[n][k - 1] = (1 - std::cos(2 * std::numbers::pi * k / (n + 1))) / (n + 1);
}

int ShadingCarryBars(int period)
{
    if (period == kPeriodWeekly) return kWeeklyCarry;
    if (period == kPeriodMonthly) return kMonthlyCarry;
    // Any period other than weekly or monthly takes the daily carry.
    return kDailyCarry;
}

int ShadingBandOf(const ChartSlot& slot, const ChartView& ctx, int pane, double value)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    // With no geometry or an empty scale, low and high of a bar both come out as -1, and SpanOfBar
    // then skips the bar.
    if (!geometry) return -1;
    const bool logScale = IsLogScalePane(slot, pane);
    const double low = logScale ? geometry->logMin : geometry->minValue;
    const double high = logScale ? geometry->logMax : geometry->maxValue;
    if (!(high > low)) return -1;
    // On a linear pane from 100 to 200, the value 150 gives 0.5 x 50 = band 25.
    const double band = (ValueOnScale(logScale, value) - low) / (high - low) * kShadingPriceBands;
    // Held in doubles first: far values (and NaN) never reach the conversion.
    if (!(band >= -kShadingPriceBands)) return -kShadingPriceBands;
    return static_cast<int>(std::min<double>(band, 2 * kShadingPriceBands));
}

ShadingAccumulation AccumulateVolumeByPrice(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                                            int32_t last, const ShadingStorage* storage)
{
    const int carry = ShadingCarryBars(SlotPeriod(slot));
    // A bar is carried at most 2 x carry - 1 bars on, so bars before this origin cannot reach
    // first. The origin may be negative; the loop starts at bar 0 and the columns before it stay
    // zero. On the early return, columns and largest are 0 and ComputeShadingCells draws nothing.
    ShadingAccumulation result = {first - 2 * carry, 0, 0};
    const PriceSeries* series = DisplayedSeries(slot, ctx);
    if (!storage || !series || last < first) return result;
    // Daily bars 1000 to 1200 give origin 760 and, capacity permitting, 501 columns. Bar 1200 is
    // column 440, so the margin covers the 240 lead-in columns too.
    result.columns = std::clamp(last - first + kShadingViewMargin, 0, kShadingColumns);
    for (double* band : storage->bands) memset(band, 0, sizeof(double) * result.columns);
    const int32_t end = std::min(last, DisplayedBarCount(slot, ctx) - 1);
    for (int32_t b = std::max(result.origin, 0); b <= end; ++b) {
        const DailyBar& bar = series->bars[b];
        BandSpan span;
        if (bar.volume < 1 || !SpanOfBar(slot, ctx, pane, bar, &span)) continue;
        const int32_t column = b - result.origin;
        // Carried only up to the last bar and inside the cleared columns.
        const int32_t columnsLeft = std::min(end - b + 1, result.columns - column);
        if (columnsLeft > 0) SpreadBar(span, static_cast<double>(bar.volume), carry, column, columnsLeft, storage, &result.largest);
    }
    return result;
}

int ComputeShadingCells(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                        const ShadingAccumulation& accumulation, const ShadingStorage& storage, ShadingCellSink sink)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry || !(accumulation.largest > 0)) return 0;
    // Times 32 before the division: the largest cell itself comes out at 32 exactly.
    const auto levelOf = [&](double value) {
        // With a largest cell of 5000, a value of 2500 gives level 16, and 100 gives 0.64, cut to
        // 0 and not drawn.
        return static_cast<int>(std::min<double>(value * kShadingTopLevel / accumulation.largest, kShadingTopLevel));
    };
    const ChartRect& plot = geometry->plotRect;
    const int32_t height = RectHeight(plot);
    const int32_t pitch = ctx.layout.barPitch;
    const int32_t halfWidth = LayoutBarWidth(slot) / 2;
    const int32_t lastShown = LastShownBar(slot, ctx);
    int cells = 0;
    for (int32_t b = std::max(first, 0); b <= last; ++b) {
        const int32_t column = b - accumulation.origin;
        // Columns outside the cleared range may hold values of an earlier accumulation.
        if (column < 0 || column >= accumulation.columns) continue;
        const int32_t left = BarCentreX(ctx.layout, lastShown, b) - halfWidth;
        int band = 0;
        while (band < kShadingPriceBands) {
            const int level = levelOf(storage.bands[band][column]);
            // top is the first band above the run. Every band joins exactly one run, and level 0
            // runs are passed over without a cell.
            int top = band + 1;
            while (top < kShadingPriceBands && levelOf(storage.bands[top][column]) == level) ++top;
            if (level >= 1) {
                // Multiplying before dividing spreads the rounding, and a run's upper edge uses
                // the same formula as the next one's lower edge, so no gap opens. At height 120
                // the edges lie 2, 4, 7 and 9 above the bottom. The width is a full bar pitch, so
                // neighbouring columns meet.
                const ShadingCell cell = {{left, plot.bottom - height * top / kShadingPriceBands, left + pitch,
                                           plot.bottom - height * band / kShadingPriceBands},
                                          level};
                sink.add(cell, sink.context);
                ++cells;
            }
            band = top;
        }
    }
    return cells;
}

bool UsesDarkShading(uint32_t background)
{
    // Three channels of 127 add up to 381 and count as dark; three of 128 make 384 and count as
    // light.
    return static_cast<int>(background & 0xff) + static_cast<int>(background >> 8 & 0xff) +
               static_cast<int>(background >> 16 & 0xff) <
           384;
}

uint32_t ShadingGrey(bool dark, int level)
{
    // Level 0 is black or white and level 32 is 192 or 191, so the grey stays within one byte. All
    // three channels are equal, which makes their order irrelevant.
    const int clamped = std::clamp(level, 0, kShadingTopLevel);
    const uint32_t grey = static_cast<uint32_t>(dark ? 6 * clamped : 255 - 2 * clamped);
    return grey | grey << 8 | grey << 16;
}

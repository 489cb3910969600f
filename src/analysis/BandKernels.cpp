#include "analysis/BandKernels.h"

#include "analysis/AverageKernels.h"
#include "analysis/KernelSupport.h"

using namespace kernel;

namespace {

constexpr int kConversionSpan = 9, kBaseSpan = 26, kLeadingSpan2 = 52;
// The conversion line starts with the base line, not at its own ninth bar.
constexpr int kConversionStartBar = 30, kBaseStartBar = 30, kLeadingSpan2StartBar = 52;

void SetCounts(const BollingerLines& lines, int count)
{
    for (RealSeries* line : {lines.centre, lines.up1, lines.down1, lines.up2, lines.down2, lines.up3, lines.down3})
        line->count = count;
}

// (highest high + lowest low) x 0.5 over bars i-span+1..i for every bar i
// from startBar on; the highest starts from 0 and the lowest from 2^31 - 1
// (above every low). The extremes are kept rolling.
void MidpointLine(const PriceSeries* prices, RealSeries* out, int span, int startBar)
{
    const int count = BarCount(prices);
    out->count = count;
    if (count <= startBar) {
        FillValues(out->values, 0, count, 0.0);
        return;
    }
    int32_t tails[kSeriesCapacity], highest[kSeriesCapacity];
    RollingExtremes<true>(
        startBar, count, span, [prices](int i) { return Bar(prices, i).high; }, tails,
        [&highest](int i, int32_t high) { highest[i] = std::max(0, high); });
    RollingExtremes<false>(
        startBar, count, span, [prices](int i) { return Bar(prices, i).low; }, tails,
        [&highest, out](int i, int32_t lowest) {
            out->values[i] = static_cast<double>(static_cast<int64_t>(highest[i]) + lowest) * 0.5;
        });
    LeadFill(out->values, startBar);
}

}  // namespace

bool ComputeBollingerBands(const PriceSeries* prices, IntSeries* typical, const BollingerLines& lines, int n)
{
    KernelScratch* scratch = GetKernelScratch();
    if (!scratch) return false;
    const int count = BarCount(prices);
    typical->count = count;
    for (int i = 0; i < count; ++i) {
        const DailyBar& bar = Bar(prices, i);
        typical->values[i] = SaturateToInt((static_cast<int64_t>(bar.high) + bar.low + bar.close) / 3);
    }
    SetCounts(lines, count);
    n = ClampPeriod(n);
    RealSeries* centre = lines.centre;
    if (count < n) {
        for (int i = 0; i < count; ++i) centre->values[i] = typical->values[i];
        return true;
    }
    AverageWholeNumbers(count, n, [typical](int i) { return typical->values[i]; }, centre);

    RealSeries* squares = scratch->real2;
    squares->count = count;
    for (int i = 0; i < count; ++i) {
        const double deviation = centre->values[i] - typical->values[i];
        squares->values[i] = deviation * deviation;
    }
    RealSeries* variance = scratch->real1;
    AverageRealSeries(squares, variance, n);
    for (int i = n; i < count; ++i) {
        const double sigma = std::sqrt(variance->values[i]);
        const double mid = centre->values[i];
        lines.up1->values[i] = sigma + mid;
        lines.down1->values[i] = mid - sigma;
        lines.up2->values[i] = sigma + sigma + mid;
        lines.down2->values[i] = mid - (sigma + sigma);
        lines.up3->values[i] = sigma * 3.0 + mid;
        lines.down3->values[i] = mid - sigma * 3.0;
    }
    return true;
}

void IchimokuConversionLine(const PriceSeries* prices, RealSeries* out)
{
    MidpointLine(prices, out, kConversionSpan, kConversionStartBar);
}

void IchimokuBaseLine(const PriceSeries* prices, RealSeries* out)
{
    MidpointLine(prices, out, kBaseSpan, kBaseStartBar);
}

void IchimokuLeadingSpan2(const PriceSeries* prices, RealSeries* out)
{
    MidpointLine(prices, out, kLeadingSpan2, kLeadingSpan2StartBar);
}

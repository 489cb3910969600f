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
void MidpointLine(const PriceSeries* prices, RealSeries* out, int span, int startBar, int from)
{
    const int count = BarCount(prices);
    out->count = count;
    if (count <= startBar) {
        FillValues(out->values, 0, count, 0.0);
        return;
    }
    const int start = StartBar(startBar, from);
    if (count <= start) return;
    int32_t highTails[kSeriesCapacity], lowTails[kSeriesCapacity];
    RollingHighsAndLows(
        start, count, span, [prices](int i) { return Bar(prices, i).high; },
        [prices](int i) { return Bar(prices, i).low; }, highTails, lowTails,
        [out](int i, int32_t highest, int32_t lowest) {
            out->values[i] = static_cast<double>(static_cast<int64_t>(std::max(0, highest)) + lowest) * 0.5;
        });
    if (start == startBar) LeadFill(out->values, startBar);
}

}  // namespace

bool ComputeBollingerBands(const PriceSeries* prices, IntSeries* typical, const BollingerLines& lines, int n, int from)
{
    KernelScratch* scratch = GetKernelScratch();
    if (!scratch) return false;
    const int count = BarCount(prices);
    n = ClampPeriod(n);
    // The bands of bar i read the squares of bars i-n+1..i, each square the
    // centre of its own window: from a bar whose windows all lie past the
    // first, bars from - 2n + 2 on are enough. Closer to the start every
    // bar is computed.
    const int bandsFrom = from >= 2 * n - 1 ? from : 0;
    const int centreFrom = bandsFrom > 0 ? bandsFrom - n + 1 : 0;
    const int typicalFrom = centreFrom > 0 ? centreFrom - n + 1 : 0;
    typical->count = count;
    for (int i = typicalFrom; i < count; ++i) {
        const DailyBar& bar = Bar(prices, i);
        typical->values[i] = SaturateToInt((static_cast<int64_t>(bar.high) + bar.low + bar.close) / 3);
    }
    SetCounts(lines, count);
    RealSeries* centre = lines.centre;
    if (count < n) {
        for (int i = 0; i < count; ++i) centre->values[i] = typical->values[i];
        return true;
    }
    AverageWholeNumbers(count, n, [typical](int i) { return typical->values[i]; }, centre, centreFrom);

    RealSeries* squares = scratch->real2;
    squares->count = count;
    for (int i = centreFrom; i < count; ++i) {
        const double deviation = centre->values[i] - typical->values[i];
        squares->values[i] = deviation * deviation;
    }
    RealSeries* variance = scratch->real1;
    AverageRealSeries(squares, variance, n, bandsFrom);
    for (int i = StartBar(n, bandsFrom); i < count; ++i) {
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

void IchimokuConversionLine(const PriceSeries* prices, RealSeries* out, int from)
{
    MidpointLine(prices, out, kConversionSpan, kConversionStartBar, from);
}

void IchimokuBaseLine(const PriceSeries* prices, RealSeries* out, int from)
{
    MidpointLine(prices, out, kBaseSpan, kBaseStartBar, from);
}

void IchimokuLeadingSpan2(const PriceSeries* prices, RealSeries* out, int from)
{
    MidpointLine(prices, out, kLeadingSpan2, kLeadingSpan2StartBar, from);
}

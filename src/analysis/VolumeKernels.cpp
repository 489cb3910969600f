#include "analysis/VolumeKernels.h"

#include "analysis/KernelSupport.h"
#include "stockdb/StockTable.h"

using namespace kernel;

namespace {

constexpr int kObvSizingBars = 20;
constexpr int32_t kDefaultTradingUnit = 1000;
constexpr int64_t kObvTenUnits = 200000, kObvHundredUnits = 2000000;
constexpr int32_t kNeutralRatio = 10000;

double VolumeRatioValue(double rising, double falling)
{
    if (rising == 0.0 && falling == 0.0) return 1.0;
    if (rising > 0.0 && falling <= 0.0) return 5.0;
    if (rising <= 0.0 && falling > 0.0) return 0.0;
    return rising / falling;
}

}  // namespace

int32_t ObvBlockShares(int32_t tradingUnit, int64_t firstVolumes)
{
    const int64_t unit = tradingUnit < 1 ? kDefaultTradingUnit : tradingUnit;
    if (firstVolumes < kObvTenUnits) return SaturateToInt(unit);
    return SaturateToInt(firstVolumes < kObvHundredUnits ? unit * 10 : unit * 100);
}

bool ComputeObv(const PriceSeries* prices, IntSeries* out, int32_t volumeUnit)
{
    const int stock = FindStockIndex(prices->code);
    if (stock < 0) return false;
    KernelScratch* scratch = GetKernelScratch();
    if (!scratch) return false;
    const int count = BarCount(prices);
    const int64_t unit = volumeUnit > 1 ? volumeUnit : 1;
    auto shares = [prices, unit](int i) -> int64_t { return Bar(prices, i).volume * unit; };
    // 64 bits: twenty days of a heavily traded stock can pass 2^31 shares.
    const int64_t firstVolumes =
        SumIntWindow(shares, std::min(count, kObvSizingBars) - 1, std::min(count, kObvSizingBars));
    const int32_t block = ObvBlockShares(g_stockTable->records[stock].info.tradingUnit, firstVolumes);

    IntSeries* blocks = scratch->int4;
    blocks->count = count;
    for (int i = 0; i < count; ++i) blocks->values[i] = SaturateToInt(shares(i) / block);

    out->count = count;
    if (count < 1) return true;
    out->values[0] = 0;
    int64_t balance = 0;   // kept in 64 bits; the stored value saturates instead of wrapping
    for (int i = 1; i < count; ++i) {
        const int32_t close = Bar(prices, i).close, previous = Bar(prices, i - 1).close;
        if (close > previous) balance += blocks->values[i];
        else if (close < previous) balance -= blocks->values[i];
        out->values[i] = SaturateToInt(balance);
    }
    return true;
}

void ComputeVolumeRatio(const PriceSeries* prices, IntSeries* out, int n, int from)
{
    const int count = BarCount(prices);
    out->count = count;
    n = ClampPeriod(n);
    const int first = n + 1;
    FillValues(out->values, 0, first, kNeutralRatio);
    const int start = StartBar(first, from);
    if (count <= start) return;
    // The volumes of bars i-n+1..i on rising and falling closes and in all,
    // kept running: each bar adds its volume and takes away the one that
    // left the window. Whole shares in 64 bits are exact, as the double sums
    // of the definition are.
    int64_t rising = 0, falling = 0, all = 0;
    auto slide = [prices, &rising, &falling, &all](int bar, int64_t sign) {
        // Multiplied by the comparisons instead of branching on them: the moves are random.
        const int64_t volume = sign * Bar(prices, bar).volume;
        const int32_t close = Bar(prices, bar).close, previous = Bar(prices, bar - 1).close;
        rising += volume * (previous < close);
        falling += volume * (close < previous);
        all += volume;
    };
    for (int bar = start - n + 1; bar < start; ++bar) slide(bar, 1);
    for (int i = start; i < count; ++i) {
        slide(i, 1);
        if (i > start) slide(i - n, -1);
        const int64_t unchanged = all - rising - falling;
        const double half = static_cast<double>(unchanged) * 0.5;
        const double ratio = VolumeRatioValue(static_cast<double>(rising) + half, static_cast<double>(falling) + half);
        out->values[i] = TruncToInt(ratio * 100.0 * 100.0);
    }
    if (start == first) LeadFill(out->values, first);
}

#include "analysis/VolumeKernels.h"

#include "analysis/KernelSupport.h"
#include "stockdb/StockTable.h"

using namespace kernel;

namespace {

constexpr int kObvSizingBars = 20;
constexpr int32_t kDefaultTradingUnit = 1000;
constexpr int64_t kObvTenUnits = 200000, kObvHundredUnits = 2000000;
constexpr int32_t kNeutralRatio = 10000, kAllRising = 50000;

// Bars whose window sums are kept together before their ratios are worked out.
constexpr int kRatioBlock = 256;

// The value the definition gives, 100 x 100 x the ratio of rising / 2 to
// falling / 2 truncated as TruncToInt does, from twice the halved sums:
// 10000 for nothing on either side, 50000 for rises against no falls, 0 for
// falls against no rises, and the plain quotient otherwise, which only the
// negative volumes of a damaged series make infinite (the lowest value) or
// negative.
int32_t VolumeRatioOf(int64_t rising, int64_t falling)
{
    // Below 2^46 x 10000 in magnitude: the truncation needs no guard.
    const double ratio = static_cast<double>(rising) / static_cast<double>(falling == 0 ? 1 : falling);
    const int32_t plain = TruncSmallToInt(ratio * 100.0 * 100.0);
    const int32_t nothingFalling = rising == 0 ? kNeutralRatio : rising > 0 ? kAllRising : kIntMin;
    if (falling == 0) return nothingFalling;
    if (rising > 0 && falling < 0) return kAllRising;
    return rising <= 0 && falling > 0 ? 0 : plain;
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
    // of the definition are. Each bar's volume is put on its side once.
    int32_t risingVolumes[kSeriesCapacity], fallingVolumes[kSeriesCapacity];
    for (int bar = start - n; bar < count; ++bar) {
        // Multiplied by the comparisons instead of branching on them: the moves are random.
        const int32_t volume = Bar(prices, bar).volume;
        const int32_t close = Bar(prices, bar).close, previous = Bar(prices, bar - 1).close;
        risingVolumes[bar] = volume * (previous < close);
        fallingVolumes[bar] = volume * (close < previous);
    }
    // The sums start with bars start - n..start - 1, so that every bar from
    // the start on takes away the volume that leaves its window.
    int64_t rising = 0, falling = 0, all = 0;
    auto slide = [&](int bar, int64_t sign) {
        rising += sign * risingVolumes[bar];
        falling += sign * fallingVolumes[bar];
        all += sign * Bar(prices, bar).volume;
    };
    for (int bar = start - n; bar < start; ++bar) slide(bar, 1);
    // The definition sets rising + unchanged / 2 against falling +
    // unchanged / 2 in doubles; twice those, whole shares below 2^46, divide
    // to the same ratio. The ratios in a loop of their own, without a
    // dependence from bar to bar, so that the sliding never waits for a
    // division.
    for (int block = start; block < count; block += kRatioBlock) {
        const int end = std::min(count, block + kRatioBlock);
        int64_t risings[kRatioBlock], fallings[kRatioBlock];
        for (int i = block; i < end; ++i) {
            slide(i, 1);
            slide(i - n, -1);
            risings[i - block] = rising + all - falling;
            fallings[i - block] = falling + all - rising;
        }
        for (int i = block; i < end; ++i) out->values[i] = VolumeRatioOf(risings[i - block], fallings[i - block]);
    }
    if (start == first) LeadFill(out->values, first);
}

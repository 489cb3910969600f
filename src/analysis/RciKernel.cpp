#include "analysis/RciKernel.h"

#include "analysis/KernelSupport.h"

#include <cstring>

using namespace kernel;

namespace {

constexpr int32_t kNeutral = 5000;
constexpr int32_t kFull = 10000;
// Up to this period, counting the window's ranks afresh (vector passes over
// its closes) was measured faster than keeping the window in order, and than
// the ranking of the whole series that the longer periods share.
constexpr int kCountedPeriodLimit = 80;

// The value comes from d, the sum of the squared differences between age and
// rank, and d from Q, the sum of rank x bar over the window: ages and ranks
// are both 0..n-1, so d = sum(age^2) + sum(rank^2) - 2 sum(age x rank)
// = 2 (C - Q + f n (n - 1) / 2), with C the sum of 0^2..(n-1)^2 and f the
// window's first bar. A slide changes Q only through the leaving and the
// entering bar and the ranks they shift, all integers: d is exact.
struct WindowShape {
    int n;
    int64_t squaresOfAges;   // C
    int64_t ageSum;          // n (n - 1) / 2
};

WindowShape ShapeOf(int n)
{
    return {n, int64_t{n - 1} * n * (2 * n - 1) / 6, int64_t{n} * (n - 1) / 2};
}

// d of the window whose first bar is firstBar.
int64_t SquaredDifferences(const WindowShape& shape, int64_t rankTimesBar, int firstBar)
{
    return 2 * (shape.squaresOfAges - rankTimesBar + firstBar * shape.ageSum);
}

// 1 - 6 d / (n^3 - n) with the operations, in their order, of the kernel that
// summed the squares afresh at every bar: from the same d the same bits.
int32_t RciValue(const WindowShape& shape, int64_t squares)
{
    const int n = shape.n;
    const double d = static_cast<double>(squares);
    const double spread = static_cast<double>(n) * n * n - n;
    // d is a sum of squared rank differences, 0..(n^3 - n) / 3: the value
    // lies within a rounding of -10000..10000, where the conversion needs
    // no guard against NaN or overflow.
    return std::clamp(static_cast<int32_t>((1.0 - 6.0 * d / spread) * 100.0 * 100.0), -kFull, kFull);
}

// Bars whose d are kept together before their values are worked out in a
// loop of their own: there no bar waits for another, so the divisions of
// many bars overlap instead of each one holding up the sliding that follows.
constexpr int kValueBlock = 256;

// out[i] for bars begin..count-1 from slide(i), the d of bar i, called in
// order of the bars.
template <typename Slide>
void ValuesInBlocks(const WindowShape& shape, int begin, int count, IntSeries* out, Slide slide)
{
    for (int start = begin; start < count; start += kValueBlock) {
        const int end = std::min(count, start + kValueBlock);
        int64_t squares[kValueBlock];
        for (int i = start; i < end; ++i) squares[i - start] = slide(i);
        for (int i = start; i < end; ++i) out->values[i] = RciValue(shape, squares[i - start]);
    }
}

// A count of bars and their sum in one 32-bit number (count in the high 11
// bits, sum in the low 21, at most 320 x 5120), so that one addition keeps
// both.
constexpr int kBarSumBits = 21;
constexpr uint32_t kOneBar = 1u << kBarSumBits;
static_assert(int64_t{kRciWorkEntries} * (kSeriesCapacity - 1) < kOneBar, "the window's bar sum fits its field");
static_assert(kRciWorkEntries < (1 << (32 - kBarSumBits)), "the window's count fits its field");

int64_t CountOf(uint32_t packed) { return packed >> kBarSumBits; }
int64_t BarsOf(uint32_t packed) { return packed & (kOneBar - 1); }

// Q of the first window, bars first - n + 1..first, ranked by comparing
// every pair (only short windows come here).
int64_t FirstRankTimesBar(const int32_t* closes, int firstBar, int lastBar)
{
    int64_t rankTimesBar = 0;
    for (int bar = firstBar; bar <= lastBar; ++bar) {
        int64_t rank = 0;
        for (int k = firstBar; k <= lastBar; ++k) rank += closes[k] < closes[bar] || (closes[k] == closes[bar] && k < bar);
        rankTimesBar += rank * bar;
    }
    return rankTimesBar;
}

// ------------------------------------------------------- short windows
// Sliding from bar i - 1 to i, the leaving bar i - n is the oldest and the
// entering bar i the newest: a staying bar ranks above the leaving one when
// its close is not lower, above the entering one when it is higher. Q loses
// the staying bars above the leaving one (their ranks fall by one) and the
// leaving bar's own term, and gains the staying bars above the entering one
// and the entering bar's term. Two masked sums over the staying closes,
// which the compiler turns into vector code.
void RciByCounting(const int32_t* closes, IntSeries* out, const WindowShape& shape, int first, int count)
{
    const int n = shape.n;
    int64_t rankTimesBar = FirstRankTimesBar(closes, first - n + 1, first);
    out->values[first] = RciValue(shape, SquaredDifferences(shape, rankTimesBar, first - n + 1));
    ValuesInBlocks(shape, first + 1, count, out, [&](int i) {
        const int leaving = i - n;
        const int32_t leavingClose = closes[leaving], enteringClose = closes[i];
        uint32_t aboveLeaving = 0, aboveEntering = 0;   // packed counts and bar sums
        for (int k = leaving + 1; k < i; ++k) {
            const uint32_t bar = kOneBar + static_cast<uint32_t>(k);
            aboveLeaving += bar & (0u - static_cast<uint32_t>(closes[k] >= leavingClose));
            aboveEntering += bar & (0u - static_cast<uint32_t>(closes[k] > enteringClose));
        }
        const int64_t leavingRank = n - 1 - CountOf(aboveLeaving), enteringRank = n - 1 - CountOf(aboveEntering);
        rankTimesBar += BarsOf(aboveEntering) - BarsOf(aboveLeaving) - int64_t{leaving} * leavingRank +
                        int64_t{i} * enteringRank;
        return SquaredDifferences(shape, rankTimesBar, i - n + 1);
    });
}

// -------------------------------------------------------- long windows
// Every bar's place among all bars of the series by (close, bar): the
// ranking's order, one number per bar.
struct SeriesRanks {
    int16_t ofBar[kSeriesCapacity];
};
static_assert(kSeriesCapacity <= INT16_MAX, "a place in the series fits 16 bits");

// A stable radix sort of the bars by close (equal closes keep their age
// order), on the closes less the lowest, 11 bits a pass: two passes cover
// any price range below four million yen.
constexpr int kDigitBits = 11;
constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;

void SortBarsByDigit(const uint32_t* keys, int shift, const int16_t* order, int16_t* sorted, int count)
{
    uint16_t start[1 << kDigitBits] = {};
    for (int bar = 0; bar < count; ++bar) ++start[(keys[bar] >> shift) & kDigitMask];
    uint16_t placed = 0;
    for (uint16_t& digitStart : start) {
        const uint16_t bars = digitStart;
        digitStart = placed;
        placed = static_cast<uint16_t>(placed + bars);
    }
    for (int j = 0; j < count; ++j) sorted[start[(keys[order[j]] >> shift) & kDigitMask]++] = order[j];
}

void RankEveryBar(const PriceSeries* prices, int count, SeriesRanks* ranks)
{
    uint32_t keys[kSeriesCapacity];   // closes in unsigned order, less the lowest
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (int bar = 0; bar < count; ++bar) {
        keys[bar] = static_cast<uint32_t>(Bar(prices, bar).close) ^ 0x80000000u;
        lowest = std::min(lowest, keys[bar]);
        highest = std::max(highest, keys[bar]);
    }
    for (int bar = 0; bar < count; ++bar) keys[bar] -= lowest;
    int16_t orders[2][kSeriesCapacity];
    int16_t* order = orders[0];
    int16_t* sorted = orders[1];
    for (int bar = 0; bar < count; ++bar) order[bar] = static_cast<int16_t>(bar);
    const uint32_t range = highest - lowest;
    for (int shift = 0; shift == 0 || (shift < 32 && (range >> shift) != 0); shift += kDigitBits) {
        SortBarsByDigit(keys, shift, order, sorted, count);
        std::swap(order, sorted);
    }
    for (int place = 0; place < count; ++place) ranks->ofBar[order[place]] = static_cast<int16_t>(place);
}

// The window's bars over their places in the series, in three levels of
// sixteen: a place, a group of 16 places, a block of 256, each entry a
// packed count and bar sum. "How many bars and which below this place" is
// then three masked sums of at most 16 or 20 entries without a branch; a bar
// goes in or out by adding to three entries.
constexpr int kFanOut = 16;
constexpr int kPlaces = (kSeriesCapacity + kFanOut * kFanOut - 1) / (kFanOut * kFanOut) * (kFanOut * kFanOut);

struct PlaceLevels {
    uint32_t places[kPlaces];
    uint32_t groups[kPlaces / kFanOut];
    uint32_t blocks[kPlaces / (kFanOut * kFanOut)];
};

template <int Width>
uint32_t SumBelow(const uint32_t* entries, int below)
{
    uint32_t sum = 0;
    for (int k = 0; k < Width; ++k) sum += entries[k] & (0u - static_cast<uint32_t>(k < below));
    return sum;
}

uint32_t Below(const PlaceLevels& levels, int place)
{
    const int group = place / kFanOut, block = place / (kFanOut * kFanOut);
    return SumBelow<kPlaces / (kFanOut * kFanOut)>(levels.blocks, block) +
           SumBelow<kFanOut>(levels.groups + block * kFanOut, group - block * kFanOut) +
           SumBelow<kFanOut>(levels.places + group * kFanOut, place - group * kFanOut);
}

void Add(PlaceLevels* levels, int place, uint32_t entry)
{
    levels->places[place] += entry;
    levels->groups[place / kFanOut] += entry;
    levels->blocks[place / (kFanOut * kFanOut)] += entry;
}

// The rule of the short windows, with the ranks and the sums of the bars
// above a place read from the levels instead of counted.
void RciByPlaces(const SeriesRanks& ranks, IntSeries* out, const WindowShape& shape, int first, int count)
{
    const int n = shape.n;
    PlaceLevels levels;
    memset(&levels, 0, sizeof levels);
    int64_t rankTimesBar = 0, barSum = 0;   // barSum: the window's bars
    for (int bar = first - n + 1; bar <= first; ++bar) {   // each enters as the newest
        const uint32_t below = Below(levels, ranks.ofBar[bar]);
        rankTimesBar += barSum - BarsOf(below) + bar * CountOf(below);
        Add(&levels, ranks.ofBar[bar], kOneBar + bar);
        barSum += bar;
    }
    out->values[first] = RciValue(shape, SquaredDifferences(shape, rankTimesBar, first - n + 1));
    ValuesInBlocks(shape, first + 1, count, out, [&](int i) {
        const int leaving = i - n;
        const int leavingPlace = ranks.ofBar[leaving], enteringPlace = ranks.ofBar[i];
        const uint32_t belowLeaving = Below(levels, leavingPlace), belowEntering = Below(levels, enteringPlace);
        // Both read before either bar moves: the leaving bar is still in,
        // below the entering one or above it.
        const int64_t leavingUnder = enteringPlace > leavingPlace ? 1 : 0;
        const int64_t barsAboveLeaving = barSum - BarsOf(belowLeaving) - leaving;
        const int64_t barsAboveEntering = barSum - BarsOf(belowEntering) - (1 - leavingUnder) * leaving;
        const int64_t enteringRank = CountOf(belowEntering) - leavingUnder;
        rankTimesBar += barsAboveEntering - barsAboveLeaving - leaving * CountOf(belowLeaving) + i * enteringRank;
        Add(&levels, leavingPlace, 0u - (kOneBar + leaving));
        Add(&levels, enteringPlace, kOneBar + i);
        barSum += i - leaving;
        return SquaredDifferences(shape, rankTimesBar, i - n + 1);
    });
}

// The count and the neutral bars every period writes; true when bars are
// left to compute.
bool StartLine(int count, IntSeries* out, int n)
{
    out->count = count;
    // A window of one bar has no rank correlation (n^3 - n = 0).
    if (n < 2) {
        FillValues(out->values, 0, count, kNeutral);
        return false;
    }
    FillValues(out->values, 0, n + 1, kNeutral);
    return count > n + 1;
}

}  // namespace

void ComputeRci(const PriceSeries* prices, IntSeries* out, int n, int from)
{
    ComputeRciLines(prices, &out, &n, 1, from);
}

void ComputeRciLines(const PriceSeries* prices, IntSeries* const* outs, const int* periods, int lines, int from)
{
    const int count = BarCount(prices);
    PriceColumn closes;   // the short windows' closes, copied once for all lines
    bool copied = false;
    SeriesRanks ranks;
    bool ranked = false;
    for (int line = 0; line < lines; ++line) {
        IntSeries* out = outs[line];
        // Longer periods than the 320 closes the kernel always held (only
        // a signal file can ask for one) are cut to 320.
        const int n = std::min(periods[line], kRciWorkEntries);
        if (!out || !StartLine(count, out, n)) continue;
        // Each bar's value comes from its window's d alone, whichever bar
        // the sliding starts at.
        const int first = n + 1, start = StartBar(first, from);
        if (start >= count) continue;
        if (n <= kCountedPeriodLimit) {
            if (!copied) CopyColumn(prices, &DailyBar::close, count, &closes);
            copied = true;
            RciByCounting(closes.values, out, ShapeOf(n), start, count);
        } else {
            if (!ranked) RankEveryBar(prices, count, &ranks);
            ranked = true;
            RciByPlaces(ranks, out, ShapeOf(n), start, count);
        }
        if (start == first) LeadFill(out->values, first);
    }
}

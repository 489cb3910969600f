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
// summed the squares afresh at every bar: from the same d the same bits. d
// is at most (n^3 - n) / 3, below 2^24 for every period up to 320: it is
// passed in 32 bits, whose conversion the compilers do in vector code.
int32_t RciValue(const WindowShape& shape, int32_t squares)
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
        int32_t squares[kValueBlock];
        for (int i = start; i < end; ++i) squares[i - start] = static_cast<int32_t>(slide(i));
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
// and the entering bar's term.
//
// Both are sums over the bars at distances 1..n-1 from one bar: the later
// bars whose close is not lower than a leaving bar's, the earlier bars whose
// close is higher than an entering bar's. Taken one distance after another
// for a few bars side by side they are vector code on sums kept in
// registers, and the lines of several short periods share them: a line of
// period n takes the sums after distance n - 1, the longer lines go on
// adding.
constexpr int kPairTile = 256;      // bars whose sums are taken before the lines slide over them
constexpr int kPairLanes = 8;       // bars whose sums are taken side by side
constexpr int kLeavingRing = 512;   // the leaving sums kept for later bars
constexpr int kCloseMargin = kCountedPeriodLimit + kPairLanes;
constexpr int kLinesTogether = 4;
static_assert(kPairTile % kPairLanes == 0, "the lanes of a tile end inside it");
static_assert(kLeavingRing >= kPairTile + kPairLanes + kCountedPeriodLimit, "a leaving sum lives until its bar leaves");
static_assert((kLeavingRing & (kLeavingRing - 1)) == 0, "the ring is indexed by a mask");

// The closes with room on both sides, so that the sums at any distance read
// inside the array; the sums of bars the margins reach are never used.
struct MarginedCloses {
    int32_t values[kCloseMargin + kSeriesCapacity + kCloseMargin];
    const int32_t* Bars() const { return values + kCloseMargin; }
};

void CopyCloses(const PriceSeries* prices, int count, MarginedCloses* closes)
{
    memset(closes, 0, sizeof *closes);
    for (int bar = 0; bar < count; ++bar) closes->values[kCloseMargin + bar] = Bar(prices, bar).close;
}

struct CountedLine {
    IntSeries* out;
    WindowShape shape;
    int start;   // the bar of its first window
};

// A line's packed counts and bar sums, and its Q of the last window slid to.
struct LineSums {
    int64_t rankTimesBar;
    uint32_t aboveLeaving[kLeavingRing];               // by leaving bar, masked
    uint32_t aboveEntering[kPairTile];                 // by entering bar of the tile
};

// Four bars' sums in one vector register (the vector extension of both
// compilers): the loop over the distances keeps them there instead of
// storing and loading them at every distance.
using SumLanes = uint32_t __attribute__((vector_size(16)));
using CloseLanes = int32_t __attribute__((vector_size(16)));
constexpr int kLaneWidth = 4;
constexpr int kLaneVectors = kPairLanes / kLaneWidth;
static_assert(sizeof(SumLanes) == kLaneWidth * sizeof(uint32_t), "four bars a vector");

CloseLanes LoadCloses(const int32_t* at)
{
    CloseLanes lanes;
    memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

// The sums of bars i..i+kPairLanes-1 while their distances are added: a
// later bar at distance d goes in as kOneBar + d, an earlier one as kOneBar
// + longest - d (never below 0, so that no borrow reaches the count). The
// counted bars' own numbers are added once the distances are done.
struct LaneSums {
    SumLanes later[kLaneVectors];
    SumLanes earlier[kLaneVectors];
};

LaneSums AddDistances(const int32_t* closes, int i, int from, int to, int longest, LaneSums sums)
{
    CloseLanes close[kLaneVectors];
    for (int v = 0; v < kLaneVectors; ++v) close[v] = LoadCloses(closes + i + v * kLaneWidth);
    SumLanes laterEntry = SumLanes{} + (kOneBar + static_cast<uint32_t>(from));
    SumLanes earlierEntry = SumLanes{} + (kOneBar + static_cast<uint32_t>(longest - from));
    for (int d = from; d < to; ++d) {
        for (int v = 0; v < kLaneVectors; ++v) {
            const int bar = i + v * kLaneWidth;
            // Not lower: not (lower), one and-not of the comparison.
            sums.later[v] += laterEntry & ~reinterpret_cast<SumLanes>(close[v] > LoadCloses(closes + bar + d));
            sums.earlier[v] += earlierEntry & reinterpret_cast<SumLanes>(LoadCloses(closes + bar - d) > close[v]);
        }
        laterEntry += 1;
        earlierEntry -= 1;
    }
    return sums;
}

// A line's sums of bars i..i+kPairLanes-1, with the bars' own numbers
// (modulo 2^32 on the lanes past the series, which no line reads).
void TakeLaneSums(const LaneSums& sums, int i, int longest, int tileBegin, LineSums* line)
{
    for (int v = 0; v < kLaneVectors; ++v) {
        for (int lane = 0; lane < kLaneWidth; ++lane) {
            const uint32_t bar = static_cast<uint32_t>(i + v * kLaneWidth + lane);
            const uint32_t later = sums.later[v][lane], earlier = sums.earlier[v][lane];
            line->aboveLeaving[bar & (kLeavingRing - 1)] = later + (later >> kBarSumBits) * bar;
            line->aboveEntering[bar - static_cast<uint32_t>(tileBegin)] =
                earlier + (earlier >> kBarSumBits) * (bar - static_cast<uint32_t>(longest));
        }
    }
}

// Q's change from bar i - 1 to bar i for bars from..end-1 (from i - from),
// the leaving sums read from leavingSums[i - from]: at most 320 bars of
// 5,120 a sum and a product, the change lies far inside 32 bits, where the
// compilers do it in vector code.
void RankTimesBarChanges(int n, int from, int end, const uint32_t* leavingSums, const uint32_t* enteringSums,
                         int32_t* changes)
{
    for (int i = from; i < end; ++i) {
        const uint32_t aboveLeaving = leavingSums[i - from], aboveEntering = enteringSums[i - from];
        const int32_t leavingRank = n - 1 - static_cast<int32_t>(aboveLeaving >> kBarSumBits);
        const int32_t enteringRank = n - 1 - static_cast<int32_t>(aboveEntering >> kBarSumBits);
        const int32_t barsAboveEntering = static_cast<int32_t>(aboveEntering & (kOneBar - 1));
        const int32_t barsAboveLeaving = static_cast<int32_t>(aboveLeaving & (kOneBar - 1));
        changes[i - from] = barsAboveEntering - barsAboveLeaving - (i - n) * leavingRank + i * enteringRank;
    }
}

// The line's slide over the tile's bars past its first window, then their
// values.
void SlideLine(const CountedLine& line, LineSums* sums, int begin, int end)
{
    const int n = line.shape.n;
    const int from = std::max(begin, line.start + 1);
    if (from >= end) return;
    // The leaving sums in at most two runs of the ring, each in order.
    int32_t changes[kPairTile];
    const int wrapBar = std::min(end, from + kLeavingRing - ((from - n) & (kLeavingRing - 1)));
    RankTimesBarChanges(n, from, wrapBar, &sums->aboveLeaving[(from - n) & (kLeavingRing - 1)],
                        &sums->aboveEntering[from - begin], changes);
    if (wrapBar < end)
        RankTimesBarChanges(n, wrapBar, end, &sums->aboveLeaving[0], &sums->aboveEntering[wrapBar - begin],
                            changes + (wrapBar - from));
    int64_t rankTimesBar = sums->rankTimesBar;
    int32_t squares[kPairTile];
    for (int i = from; i < end; ++i) {
        rankTimesBar += changes[i - from];
        squares[i - from] = static_cast<int32_t>(SquaredDifferences(line.shape, rankTimesBar, i - n + 1));
    }
    sums->rankTimesBar = rankTimesBar;
    for (int i = from; i < end; ++i) line.out->values[i] = RciValue(line.shape, squares[i - from]);
}

// Each line takes the sums after its own last distance: the shortest first.
void SortShortestFirst(CountedLine* lines, int lineCount)
{
    for (int k = 1; k < lineCount; ++k)
        for (int j = k; j > 0 && lines[j].shape.n < lines[j - 1].shape.n; --j) std::swap(lines[j], lines[j - 1]);
}

// The lines (periods 2..kCountedPeriodLimit, shortest first, each with its
// first window's bar below count) over bars up to count.
void RciByPairs(const int32_t* closes, const CountedLine* lines, int lineCount, int count)
{
    LineSums sums[kLinesTogether];
    int lowest = count, longest = 0;
    for (int k = 0; k < lineCount; ++k) {
        const CountedLine& line = lines[k];
        const int n = line.shape.n, firstBar = line.start - n + 1;
        sums[k].rankTimesBar = FirstRankTimesBar(closes, firstBar, line.start);
        const int64_t squares = SquaredDifferences(line.shape, sums[k].rankTimesBar, firstBar);
        line.out->values[line.start] = RciValue(line.shape, static_cast<int32_t>(squares));
        lowest = std::min(lowest, firstBar);
        longest = std::max(longest, n);
    }
    for (int begin = lowest; begin < count; begin += kPairTile) {
        const int end = std::min(count, begin + kPairTile);
        for (int i = begin; i < end; i += kPairLanes) {
            LaneSums lanes = {};
            int added = 1;   // the distances 1..added-1 are in
            for (int k = 0; k < lineCount; ++k) {
                const int n = lines[k].shape.n;
                lanes = AddDistances(closes, i, added, n, longest, lanes);
                added = std::max(added, n);
                TakeLaneSums(lanes, i, longest, begin, &sums[k]);
            }
        }
        for (int k = 0; k < lineCount; ++k) SlideLine(lines[k], &sums[k], begin, end);
    }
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
    out->values[first] = RciValue(shape, static_cast<int32_t>(SquaredDifferences(shape, rankTimesBar, first - n + 1)));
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
    MarginedCloses closes;   // the short windows' closes, copied once for all lines
    bool copied = false;
    SeriesRanks ranks;
    bool ranked = false;
    CountedLine counted[kLinesTogether];
    int countedLines = 0;
    auto computeCounted = [&] {
        if (countedLines == 0) return;
        if (!copied) CopyCloses(prices, count, &closes);
        copied = true;
        SortShortestFirst(counted, countedLines);
        RciByPairs(closes.Bars(), counted, countedLines, count);
        for (int k = 0; k < countedLines; ++k)
            if (counted[k].start == counted[k].shape.n + 1) LeadFill(counted[k].out->values, counted[k].start);
        countedLines = 0;
    };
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
            counted[countedLines++] = {out, ShapeOf(n), start};
            if (countedLines == kLinesTogether) computeCounted();
            continue;
        }
        if (!ranked) RankEveryBar(prices, count, &ranks);
        ranked = true;
        RciByPlaces(ranks, out, ShapeOf(n), start, count);
        if (start == first) LeadFill(out->values, first);
    }
    computeCounted();
}

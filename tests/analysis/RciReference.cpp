/*
 * Ranks the last n closes at each bar and scores how closely price order follows age, from -10000
 * to 10000. The window holds bar indices sorted by close; each later bar removes the oldest index
 * before inserting the newest, so it never exceeds n entries.
 */
#include "RciReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t kNeutral = 5000;
constexpr int32_t kFull = 10000;
constexpr int kWorkEntries = 320;   // the working arrays' size of that time

int32_t Close(const PriceSeries* prices, int bar) { return prices->bars[bar].close; }

// NaN and out-of-range values are handled before the cast, which would be undefined for them.
int32_t TruncToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value <= -2147483649.0) return INT32_MIN;
    if (value >= 2147483648.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

void FillValues(int32_t* values, int begin, int end, int32_t value)
{
    end = std::min(end, kSeriesCapacity);
    for (int i = begin; i < end; ++i) values[i] = value;
}

struct RankedWindow {
    int32_t bars[kWorkEntries];
    int size;
};

void InsertNewestBar(RankedWindow* window, const PriceSeries* prices, int bar)
{
    const int32_t close = Close(prices, bar);
    int place = window->size;
    // The strict comparison stops at an equal close, so the older bar keeps the lower rank: closes
    // 30, 10, 30 rank 1, 0, 2.
    for (; place > 0 && Close(prices, window->bars[place - 1]) > close; --place)
        window->bars[place] = window->bars[place - 1];
    window->bars[place] = bar;
    ++window->size;
}

// The bar must be in the window, as the search has no end check.
void RemoveBar(RankedWindow* window, int bar)
{
    int place = 0;
    while (window->bars[place] != bar) ++place;
    for (; place + 1 < window->size; ++place) window->bars[place] = window->bars[place + 1];
    --window->size;
}

int32_t RciValue(const RankedWindow& window, int firstBar, int n)
{
    int64_t squares = 0;
    for (int rank = 0; rank < n; ++rank) {
        // Position by age minus rank by price; ranks 1, 0, 2 give squares 2 and 1 - 12/24, hence
        // 5000.
        const int64_t difference = window.bars[rank] - firstBar - rank;
        squares += difference * difference;
    }
    const double d = static_cast<double>(squares);
    const double spread = static_cast<double>(n) * n * n - n;
    return std::clamp(TruncToInt((1.0 - 6.0 * d / spread) * 100.0 * 100.0), -kFull, kFull);
}

}  // namespace

void ReferenceComputeRci(const PriceSeries* prices, IntSeries* out, int n)
{
    const int count = std::clamp<int32_t>(prices->count, 0, kSeriesCapacity);
    out->count = count;
    n = std::min(n, kWorkEntries);
    if (n < 2) {
        FillValues(out->values, 0, count, kNeutral);
        return;
    }
    const int first = n + 1;
    // Reaches first even when count is smaller, so entries past the count turn neutral too.
    FillValues(out->values, 0, first, kNeutral);
    if (count <= first) return;
    RankedWindow window;
    window.size = 0;
    for (int bar = first - n + 1; bar <= first; ++bar) InsertNewestBar(&window, prices, bar);
    for (int i = first; i < count; ++i) {
        if (i > first) {
            RemoveBar(&window, i - n);
            InsertNewestBar(&window, prices, i);
        }
        out->values[i] = RciValue(window, i - n + 1, n);
    }
    FillValues(out->values, 0, first, out->values[first]);
}

// The rank correlation kernel against its frozen earlier form: every value
// of the output (also those past the count that the lead fill reaches) and
// the count, bit for bit, over series made to stress the ranking: long
// random walks, few price levels, flat stretches, spikes and the extremes of
// the 32-bit range, with every period a sheet or a signal file can carry.
#include "analysis/RciKernel.h"

#include "KernelTestSupport.h"
#include "RciReference.h"

#include <climits>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr int kSeriesBars = 700;   // every period up to 330 computes hundreds of bars

std::vector<int> PeriodsToCompare()
{
    std::vector<int> periods;
    for (int n = 0; n <= 330; ++n) periods.push_back(n);
    for (int n : {5119, 5120, 5121, 100000, INT_MAX, -1, -320, INT_MIN}) periods.push_back(n);
    return periods;
}

// Empty when both kernels wrote the same; else where they first differ.
std::string FirstDifference(const PriceSeries& prices, int n)
{
    auto expected = NewIntOutput();
    auto actual = NewIntOutput();
    ReferenceComputeRci(&prices, expected.get(), n);
    ComputeRci(&prices, actual.get(), n);
    std::ostringstream text;
    if (actual->count != expected->count) text << "count " << actual->count << " instead of " << expected->count;
    for (int i = 0; i < kSeriesCapacity && text.str().empty(); ++i)
        if (actual->values[i] != expected->values[i])
            text << "bar " << i << ": " << actual->values[i] << " instead of " << expected->values[i];
    return text.str();
}

using CloseMaker = int32_t (*)(std::mt19937& random, int bar, int32_t previous);

int32_t RandomWalk(std::mt19937& random, int, int32_t previous)
{
    return std::max(10, previous + static_cast<int32_t>(random() % 101) - 50);
}
int32_t NineLevels(std::mt19937& random, int, int32_t) { return 100 + static_cast<int32_t>(random() % 9); }
int32_t TwoLevels(std::mt19937& random, int, int32_t) { return random() % 2 ? INT_MAX : INT_MAX - 1; }
// Runs of one close, some longer than the longest window.
int32_t FlatStretches(std::mt19937& random, int bar, int32_t previous)
{
    const int phase = bar % 450;
    if (phase < 40 || (phase >= 100 && phase < 440)) return previous;
    return previous + static_cast<int32_t>(random() % 7) - 3;
}
int32_t Spikes(std::mt19937& random, int, int32_t previous)
{
    switch (random() % 40) {
    case 0: return INT_MAX;
    case 1: return INT_MIN;
    case 2: return 0;
    default: return std::clamp(previous, 1000, 2000) + static_cast<int32_t>(random() % 21) - 10;
    }
}
int32_t FullRange(std::mt19937& random, int, int32_t) { return static_cast<int32_t>(random()); }
int32_t Rising(std::mt19937&, int bar, int32_t) { return bar; }
int32_t Falling(std::mt19937&, int bar, int32_t) { return INT_MAX - bar; }

struct SeriesShape {
    const char* id;
    CloseMaker close;
};

const SeriesShape kShapes[] = {
    {"random walk", RandomWalk}, {"nine levels", NineLevels}, {"two levels at the top", TwoLevels},
    {"flat stretches", FlatStretches}, {"spikes", Spikes}, {"full 32-bit range", FullRange},
    {"rising", Rising}, {"falling", Falling},
};

std::unique_ptr<PriceSeries> MakeShape(const SeriesShape& shape, int bars, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int32_t> closes;
    int32_t close = 1500;
    for (int bar = 0; bar < bars; ++bar) closes.push_back(close = shape.close(random, bar, close));
    return MakeCloses(closes);
}

TEST(RciReference, EveryPeriodOnEveryShape)
{
    const std::vector<int> periods = PeriodsToCompare();
    for (const SeriesShape& shape : kShapes) {
        auto prices = MakeShape(shape, kSeriesBars, 17);
        for (int n : periods) {
            const std::string difference = FirstDifference(*prices, n);
            ASSERT_TRUE(difference.empty()) << shape.id << ", period " << n << ": " << difference;
        }
    }
}

TEST(RciReference, FullSeriesAtTheUsualAndTheLongestPeriods)
{
    for (const SeriesShape& shape : kShapes) {
        auto prices = MakeShape(shape, kSeriesCapacity, 29);
        for (int n : {2, 5, 9, 14, 25, 27, 75, 150, 300, 319, 320, 321, 5120}) {
            const std::string difference = FirstDifference(*prices, n);
            ASSERT_TRUE(difference.empty()) << shape.id << ", period " << n << ": " << difference;
        }
    }
}

// Counts at and around the first computed bar, and damaged ones; the bars
// past a clamped count are whatever the buffer holds (here zero).
TEST(RciReference, ShortAndDamagedCounts)
{
    auto prices = MakeShape(kShapes[0], 400, 5);
    for (int32_t count : {0, 1, 2, 3, 4, 5, 10, 11, 12, 321, 322, 399, -1, INT_MIN, kSeriesCapacity + 1, INT_MAX}) {
        prices->count = count;
        for (int n : {0, 1, 2, 3, 9, 10, 11, 320, 321, 5121}) {
            const std::string difference = FirstDifference(*prices, n);
            ASSERT_TRUE(difference.empty()) << "count " << count << ", period " << n << ": " << difference;
        }
    }
}

// Several seeds of the shapes where the order of ties decides most.
TEST(RciReference, TiesOverManySeeds)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        for (const SeriesShape& shape : {kShapes[1], kShapes[2], kShapes[4]}) {
            auto prices = MakeShape(shape, 360, seed);
            for (int n : {2, 3, 4, 7, 9, 16, 17, 31, 32, 33, 64, 65, 129, 200, 320}) {
                const std::string difference = FirstDifference(*prices, n);
                ASSERT_TRUE(difference.empty()) << shape.id << " seed " << seed << ", period " << n << ": " << difference;
            }
        }
    }
}

// Several lines in one call, short and long periods mixed (the long ones
// share one ranking), repeated, cut or neutral, and skipped outputs.
TEST(RciReference, LinesTogetherEqualEachAlone)
{
    const std::vector<std::vector<int>> periodSets = {
        {5, 9, 27}, {75, 150, 300}, {300, 5, 300}, {81, 80, 2}, {0, 400, 1}, {320, 321, 100000}, {9}, {},
    };
    for (const SeriesShape& shape : kShapes) {
        auto prices = MakeShape(shape, 900, 41);
        for (const std::vector<int>& periods : periodSets) {
            const int lines = static_cast<int>(periods.size());
            std::vector<std::unique_ptr<IntSeries>> together, alone;
            std::vector<IntSeries*> outs;
            for (int line = 0; line < lines; ++line) {
                together.push_back(NewIntOutput());
                alone.push_back(NewIntOutput());
                outs.push_back(together.back().get());
                ReferenceComputeRci(prices.get(), alone.back().get(), periods[line]);
            }
            ComputeRciLines(prices.get(), outs.data(), periods.data(), lines);
            for (int line = 0; line < lines; ++line) {
                EXPECT_EQ(together[line]->count, alone[line]->count) << shape.id << " line " << line;
                EXPECT_EQ(memcmp(together[line]->values, alone[line]->values, sizeof alone[line]->values), 0)
                    << shape.id << ", line " << line << " of period " << periods[line];
            }
        }
    }
    auto prices = MakeShape(kShapes[0], 900, 43);
    auto kept = NewIntOutput();
    IntSeries* outs[] = {nullptr, kept.get(), nullptr};
    const int periods[] = {100, 9, 200};
    ComputeRciLines(prices.get(), outs, periods, 3);
    auto alone = NewIntOutput();
    ReferenceComputeRci(prices.get(), alone.get(), 9);
    EXPECT_EQ(memcmp(kept->values, alone->values, sizeof alone->values), 0) << "the one line asked for";
}

}  // namespace

// The checks and the estimate line of the dialog "TSリアルタイム株価の設定".
#include "online/RealtimeSettings.h"
#include "online/RealtimeSettingsTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The flag tells an empty edit from a typed 0: the estimate replaces None with the stored value
// but clamps a typed 0 into the range.
constexpr TypedNumber None = {false, 0};
TypedNumber Typed(int64_t value) { return {true, value}; }
// The first two values are the interval of 8 and the limit of 10000 that stand in for empty edits.
const RealtimeSettingsValues kStored = {8, 10000, 1, 0};

std::string Estimate(TypedNumber interval, TypedNumber limit, int32_t stocks)
{
    char text[512];
    FormatRealtimeEstimate(interval, limit, kStored, stocks, text, sizeof text);
    return text;
}

std::string Text(const char* format, int a, int b = 0)
{
    char text[512];
    // A format with one placeholder ignores the surplus b, so the same helper serves the texts
    // with one number and with two.
    snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// The three results fit 60 plus 19800 divided by the interval: 60 + 1980 for 10, 60 + 2475 for 8
// and 60 + 19800 for 1.
TEST(RealtimeSettings, CallsPerDayFollowTheInterval)
{
    EXPECT_EQ(RealtimeCallsPerDay(10), 2040);
    EXPECT_EQ(RealtimeCallsPerDay(8), 60 + 2475);
    EXPECT_EQ(RealtimeCallsPerDay(1), 19860);
}

TEST(RealtimeSettings, EstimateLinePicksItsTextAndNotesAClamp)
{
    struct EstimateCase {
        const char* name;
        TypedNumber interval, limit;
        int32_t stocks;
        std::string text;
    };
    // The second number is the real-time calls plus one per stock: 2040 + 3900 = 5940, which is
    // over a limit of 3000 but within 10000. At 1 s the 19860 calls exceed 10000 before a stock is
    // counted. The huge interval is 2^32 + 10; cut to 32 bits it would become a valid 10 and lose
    // the clamp note.
    const EstimateCase cases[] = {
        {"10 s, 3000, 3,900 stocks: past prices may stop", Typed(10), Typed(3000), 3900,
         Text(kTextEstimatePastStops, 2040, 5940)},
        {"10 s, 10000, 3,900 stocks: within", Typed(10), Typed(10000), 3900, Text(kTextEstimateWithin, 2040, 5940)},
        {"1 s: real time alone is over", Typed(1), Typed(10000), 3900, Text(kTextEstimateOver, 19860)},
        {"no stock table counts 4,000", Typed(10), Typed(10000), -1, Text(kTextEstimateWithin, 2040, 6040)},
        {"15 s is drawn for 10 with the note", Typed(15), Typed(10000), 0,
         Text(kTextEstimateWithin, 2040, 2040) + kTextEstimateClamped},
        {"a huge number is clamped, not wrapped", Typed(4294967306LL), Typed(10000), 0,
         Text(kTextEstimateWithin, 2040, 2040) + kTextEstimateClamped},
        {"limit 20000 clamps to 10000", Typed(10), Typed(20000), 0,
         Text(kTextEstimateWithin, 2040, 2040) + kTextEstimateClamped},
        {"limit 0 clamps to 3000", Typed(10), Typed(0), 2000, Text(kTextEstimatePastStops, 2040, 4040) + kTextEstimateClamped},
        {"empty edits take the stored values", None, None, 0, Text(kTextEstimateWithin, 60 + 2475, 60 + 2475)},
    };
    for (const EstimateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Estimate(c.interval, c.limit, c.stocks), c.text);
    }
}

TEST(RealtimeSettings, ArrowsStepFromTheNumberOrTheMinimumAndStayInRange)
{
    struct StepCase {
        const char* name;
        TypedNumber typed;
        bool up;
        int32_t step, min, max, result;
    };
    // The step comes first and the clamp second: down on INT64_MAX gives 10, where clamping first
    // would give 9. An empty edit starts from the minimum, so the limit goes from 3000 to 3500.
    const StepCase cases[] = {
        {"up on an empty limit", None, true, 500, 3000, 10000, 3500},
        {"down on 3000 stays", Typed(3000), false, 500, 3000, 10000, 3000},
        {"up on 9800 stops at 10000", Typed(9800), true, 500, 3000, 10000, 10000},
        {"up on an empty interval", None, true, 1, 1, 10, 2},
        {"down on an empty interval", None, false, 1, 1, 10, 1},
        {"up on 15", Typed(15), true, 1, 1, 10, 10},
        {"down on a huge number", Typed(INT64_MAX), false, 1, 1, 10, 10},
        {"up on a huge negative number", Typed(INT64_MIN), true, 1, 1, 10, 1},
    };
    for (const StepCase& c : cases) EXPECT_EQ(StepRealtimeNumber(c.typed, c.up, c.step, c.min, c.max), c.result) << c.name;
}

// The result is 0 for valid input, 1 for the interval and 2 for the limit. With both out of range,
// as in 0 and 20000, the interval is reported. Unlike the estimate, this check refuses a number
// out of range instead of clamping it.
TEST(RealtimeSettings, OkChecksTheIntervalFirstThenTheLimit)
{
    EXPECT_EQ(CheckRealtimeNumbers(Typed(1), Typed(3000)), 0);
    EXPECT_EQ(CheckRealtimeNumbers(Typed(10), Typed(10000)), 0);
    EXPECT_EQ(CheckRealtimeNumbers(Typed(15), Typed(10000)), 1);
    EXPECT_EQ(CheckRealtimeNumbers(Typed(0), Typed(20000)), 1);
    EXPECT_EQ(CheckRealtimeNumbers(None, Typed(5000)), 1);
    EXPECT_EQ(CheckRealtimeNumbers(Typed(4294967301LL), Typed(5000)), 1) << "5 + 2^32 never wraps to 5";
    EXPECT_EQ(CheckRealtimeNumbers(Typed(5), Typed(2999)), 2);
    EXPECT_EQ(CheckRealtimeNumbers(Typed(5), None), 2);
}

TEST(RealtimeSettings, BatchRadiosMapToTheirSizes)
{
    // Sizes without a radio, here 45 and -1, select choice 0, and the unknown choice 7 gives size
    // 0.
    const int32_t batches[] = {0, 30, 60, 120, 45, -1};
    const int choices[] = {0, 1, 2, 3, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(BatchChoiceOf(batches[i]), choices[i]) << batches[i];
    for (int choice = 0; choice < 4; ++choice) EXPECT_EQ(BatchOfChoice(choice), kBatchSizes[choice]);
    EXPECT_EQ(BatchOfChoice(7), 0);
}

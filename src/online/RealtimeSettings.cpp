/*
 * Checks and steps the numbers typed into the settings dialog and estimates the daily API calls
 * they lead to. The functions keep no state. Typed numbers arrive in 64 bits and are brought into
 * range before they are narrowed; only OK's check refuses a number instead of clamping it.
 */
#include "online/RealtimeSettings.h"
#include "online/RealtimeSettingsTexts.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kLunchSeconds = 3600;
constexpr int32_t kLunchMinInterval = 60;
constexpr int32_t kTradingSeconds = 19800;

// Sets the flag but never clears it, so one flag can gather the outcome of several calls.
int64_t Clamp(int64_t value, int64_t min, int64_t max, bool* clamped)
{
    if (value < min || value > max) *clamped = true;
    return value < min ? min : value > max ? max : value;
}

bool InRange(TypedNumber typed, int32_t min, int32_t max) { return typed.present && typed.value >= min && typed.value <= max; }

}  // namespace

// A size not in the table, such as 45, falls back to 0, the automatic choice; 60 gives 2.
int BatchChoiceOf(int32_t batch)
{
    for (int choice = 1; choice < kBatchChoices; ++choice)
        if (kBatchSizes[choice] == batch) return choice;
    return 0;
}

int32_t BatchOfChoice(int choice) { return choice > 0 && choice < kBatchChoices ? kBatchSizes[choice] : 0; }

int32_t StepRealtimeNumber(TypedNumber typed, bool up, int32_t step, int32_t min, int32_t max)
{
    bool clamped = false;
    // Clamped before the step so that a huge number cannot overflow.
    const int64_t start = typed.present ? Clamp(typed.value, INT32_MIN, INT32_MAX, &clamped) : min;
    // A limit of 9,800 stepped up by 500 makes 10,300 and comes back as 10,000.
    return static_cast<int32_t>(Clamp(start + (up ? step : -step), min, max, &clamped));
}

int CheckRealtimeNumbers(TypedNumber interval, TypedNumber limit)
{
    if (!InRange(interval, kPollIntervalMin, kPollIntervalMax)) return 1;
    if (!InRange(limit, kDailyLimitMin, kDailyLimitMax)) return 2;
    return 0;
}

int32_t RealtimeCallsPerDay(int32_t interval)
{
    // The interval must not be 0. At 3 s, lunch gives 3600 / 60 = 60 calls and trading 19800 / 3 =
    // 6,600, together 6,660.
    const int32_t lunchInterval = interval > kLunchMinInterval ? interval : kLunchMinInterval;
    return kLunchSeconds / lunchInterval + kTradingSeconds / interval;
}

void FormatRealtimeEstimate(TypedNumber interval, TypedNumber limit, const RealtimeSettingsValues& stored,
                            int32_t stockCount, char* out, size_t size)
{
    if (!size) return;
    bool clamped = false;
    // Stored values are clamped too, which also keeps the division by the interval away from 0.
    const int32_t seconds = static_cast<int32_t>(
        Clamp(interval.present ? interval.value : stored.interval, kPollIntervalMin, kPollIntervalMax, &clamped));
    const int32_t ceiling = static_cast<int32_t>(
        Clamp(limit.present ? limit.value : stored.limit, kDailyLimitMin, kDailyLimitMax, &clamped));
    const int32_t realtime = RealtimeCallsPerDay(seconds);
    const int32_t all = realtime + (stockCount >= 0 ? stockCount : kEstimateStocksWithoutTable);
    // At 10 s and 4,000 stocks, realtime is 2,040 and all 6,040: a limit of 6,500 covers both, one
    // of 5,000 only the real-time calls.
    if (all <= ceiling) snprintf(out, size, kTextEstimateWithin, realtime, all);
    else if (realtime <= ceiling) snprintf(out, size, kTextEstimatePastStops, realtime, all);
    else snprintf(out, size, kTextEstimateOver, realtime);
    if (clamped) {
        const size_t used = strlen(out);
        // Appended within the space left, so a long line is cut and still terminated.
        snprintf(out + used, size - used, "%s", kTextEstimateClamped);
    }
}

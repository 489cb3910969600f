// The values of the dialog "TSリアルタイム株価の設定": the poll interval, the
// daily API call limit, the slow-down and the stocks per request, their
// checks, the arrows' steps and the estimate line. The dialog procedure
// (app/RealtimeSettingsDialog_win.cpp) only moves values between its
// controls and these.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kPollIntervalMin = 1, kPollIntervalMax = 10, kPollIntervalStep = 1;
constexpr int32_t kDailyLimitMin = 3000, kDailyLimitMax = 10000, kDailyLimitStep = 500;
constexpr int32_t kSlowDownOn = 1, kSlowDownOff = 2;
// Stocks per request of the four radio buttons, automatic (0) first.
constexpr int kBatchChoices = 4;
constexpr int32_t kBatchSizes[kBatchChoices] = {0, 30, 60, 120};
// Past-price calls per day when there is no stock table.
constexpr int32_t kEstimateStocksWithoutTable = 4000;

struct RealtimeSettingsValues {
    int32_t interval;
    int32_t limit;
    int32_t slowDown;
    int32_t batch;
};

// A typed number as the dialog reads it: present or not, in 64 bits.
struct TypedNumber {
    bool present;
    int64_t value;
};

// The radio button (0..3) of a batch size, and back.
int BatchChoiceOf(int32_t batch);
int32_t BatchOfChoice(int choice);

// An arrow's new number: an edit without a number counts as min; up adds
// the step, down subtracts it; the result is brought into min..max.
int32_t StepRealtimeNumber(TypedNumber typed, bool up, int32_t step, int32_t min, int32_t max);

// OK's check: 0 when both numbers are in range, 1 for the interval, 2 for
// the limit (the interval first).
int CheckRealtimeNumbers(TypedNumber interval, TypedNumber limit);

// Real-time calls per day for an interval in range: one lunch hour polled
// at least 60 s apart plus 5.5 trading hours at the interval.
int32_t RealtimeCallsPerDay(int32_t interval);
// The estimate line of control 5023, from the typed numbers (a missing one
// takes the stored setting), with the stock count (negative: no table).
void FormatRealtimeEstimate(TypedNumber interval, TypedNumber limit, const RealtimeSettingsValues& stored,
                            int32_t stockCount, char* out, size_t size);

// The broker's stop as every request checks and raises it: the night stop
// and the maintenance stop until a moment, with the reason kept and the
// stop-pending flag. The rules that act on it (the feeds switched off, the
// message, the budget) are BrokerStop's.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kNightStopStart = 12600;     // 03:30:00, seconds of the day
constexpr int kNightStopEnd = 19800;       // 05:30:00, the first second after it
constexpr int64_t kMaintenanceStopSeconds = 1800;
constexpr size_t kStopReasonBytes = 96;

struct BrokerStopReason {
    int32_t errorNumber;                 // p_errno of the maintenance reply
    int32_t resultCode;                  // its sResultCode
    char text[kStopReasonBytes];
};

// True in 03:30:00..05:29:59 local time; then *end (when given) is the
// moment the night stop ends.
bool IsNightStopTime(int64_t* end);
// True in the night stop or before the stop-until time.
bool IsBrokerStopped();
bool IsMaintenanceError(int32_t errorNumber, int32_t resultCode);
// Records the reason, stops every call for kMaintenanceStopSeconds and
// raises stop-pending.
void StopBrokerForMaintenance(int32_t errorNumber, int32_t resultCode, const char* text);
void SetStopUntilTime(int64_t time64);
int64_t GetStopUntilTime();
// Takes the stop-pending flag (atomic exchange with 0).
bool TakeBrokerStopPending();

// The reason kept, and whether a stop is pending.
BrokerStopReason GetBrokerStopReason();
bool IsBrokerStopPending();
// Forgets the stop-until time, the pending flag and the reason.
void ForgetBrokerStop();

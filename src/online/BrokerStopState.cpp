/*
 * Holds the stop-until time and the pending flag in atomics, so that threads can raise and test a
 * stop without a lock. The night stop is not stored but worked out from the local clock at each
 * call. The reason is a plain struct beside them.
 */
#include "online/BrokerStopState.h"

#include "platform/Platform.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr int kFirstMaintenanceCode = 990002, kLastMaintenanceCode = 990007;

std::atomic<int64_t> s_stopUntil{0};
std::atomic<uint32_t> s_stopPending{0};
BrokerStopReason s_reason = {};

int SecondsOfLocalDay()
{
    const LocalTime time = PlatformGetLocalTime();
    return time.hour * 3600 + time.minute * 60 + time.second;
}

}  // namespace

bool IsNightStopTime(int64_t* end)
{
    const int seconds = SecondsOfLocalDay();
    if (seconds < kNightStopStart || seconds >= kNightStopEnd) return false;
    // At 04:00:00 (14400) the end is 5400 s from now.
    if (end) *end = PlatformTime64() + (kNightStopEnd - seconds);
    return true;
}

bool IsBrokerStopped() { return IsNightStopTime(nullptr) || PlatformTime64() < GetStopUntilTime(); }

bool IsMaintenanceError(int32_t errorNumber, int32_t resultCode)
{
    return errorNumber == 9 || errorNumber == -12 || errorNumber == -62 ||
           (resultCode >= kFirstMaintenanceCode && resultCode <= kLastMaintenanceCode);
}

void StopBrokerForMaintenance(int32_t errorNumber, int32_t resultCode, const char* text)
{
    s_reason.errorNumber = errorNumber;
    s_reason.resultCode = resultCode;
    snprintf(s_reason.text, sizeof s_reason.text, "%s", text ? text : "");
    SetStopUntilTime(PlatformTime64() + kMaintenanceStopSeconds);
    // Raised last, so whoever takes the flag finds the reason and the time already stored.
    s_stopPending.exchange(1);
}

void SetStopUntilTime(int64_t time64)
{
    int64_t seen = s_stopUntil.load();
    // The weak exchange may fail without cause, hence the loop. The last caller wins, even with an
    // earlier time than the one stored.
    while (!s_stopUntil.compare_exchange_weak(seen, time64)) {
    }
}

int64_t GetStopUntilTime() { return s_stopUntil.load(); }

bool TakeBrokerStopPending() { return s_stopPending.exchange(0) != 0; }

BrokerStopReason GetBrokerStopReason() { return s_reason; }
bool IsBrokerStopPending() { return s_stopPending.load() != 0; }

void ForgetBrokerStop()
{
    s_stopUntil.store(0);
    s_stopPending.store(0);
    s_reason = BrokerStopReason{};
}

/*
 * Turns the stop state, the clock and the call counters into action on the two feeds.
 * RunBrokerBudgetStep drives it: a pending stop, or a night stop with a feed running, goes to
 * HandleBrokerStop, and the slow-down and daily-limit checks follow. Feeds are reached through
 * g_brokerFeedHooks, while the switches and counters live in g_privateSettings. A maintenance stop
 * is also written to disk, and LoadBrokerStopTime brings it back at start-up. The ticks kept
 * between passes are plain variables without a lock, so the functions using them must not run on
 * two threads at once.
 */
#include "online/BrokerStop.h"

#include "online/BrokerClient.h"
#include "online/BrokerStopTexts.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Empty until the feeds above put theirs in (BrokerFeeds.h): a feed that
// never started is no feed that runs.
BrokerFeedHooks g_brokerFeedHooks = {};

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr int kPauseHour = 8;
constexpr int kLunchStart = 41400;          // 11:30:00
constexpr int kLunchEnd = 45000;            // 12:30:00
constexpr int kMorningOpen = 32400;         // 09:00:00
constexpr int kPauseEnd = 28800;            // 08:00:00
// The whole stretch from kLunchEnd to kClose: 55800 - 45000. It must follow a change of either.
constexpr int kAfternoonSession = 10800;
constexpr int kClose = 55800;               // 15:30:00
constexpr int kCloseHour = 15, kCloseMinute = 30;
constexpr int kDefaultInterval = 8;
constexpr int kLunchInterval = 60;
constexpr int kLongestInterval = 600;
constexpr uint32_t kBudgetCheckSpacingMs = 1000;
constexpr size_t kStopLineBytes = 32;

// 0 means that no message has been shown yet, so a real tick of 0 is stored as 1.
uint32_t s_lastMessageTick = 0;
uint32_t s_lastBudgetTick = 0;
// A flag of its own, because every tick value, 0 included, can be a real time of the last check.
bool s_budgetChecked = false;

int SecondsOfDay(const LocalTime& time) { return time.hour * 3600 + time.minute * 60 + time.second; }

// Is the exchange closed today: the local date of now, the test clock's too.
bool IsMarketClosedToday()
{
    const LocalTime now = PlatformGetLocalTime();
    return IsMarketHoliday(PackDate(now.year, now.month, now.day));
}

// The local hour and minute of a moment near now: the local clock moved on
// by the distance, so that it follows the test clock too.
void LocalClockOf(int64_t moment, int* hour, int* minute)
{
    // At 23:50:00 (85800) a moment 1800 s ahead gives 87600, which wraps to 1200, so 00:20.
    const int64_t seconds = SecondsOfDay(PlatformGetLocalTime()) + (moment - PlatformTime64());
    // The remainder of a negative number is negative in C++, hence the second step: at 00:10 a
    // moment 1800 s back gives -1200, then 85200, so 23:40.
    const int64_t ofDay = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    *hour = static_cast<int>(ofDay / 3600);
    *minute = static_cast<int>(ofDay / 60 % 60);
}

void Append(char* message, size_t size, const char* text)
{
    const size_t length = strlen(message);
    // Text that does not fit is cut, and a full buffer is left as it is.
    if (length + 1 < size) snprintf(message + length, size - length, "%s", text);
}

void RefreshMenus()
{
    if (g_brokerFeedHooks.refreshMenus) g_brokerFeedHooks.refreshMenus();
}

// Only the running tests are checked for null. The stop calls are made without a check, so whoever
// installs a running test must install the matching stop call too.
bool RealtimeRuns() { return g_brokerFeedHooks.isRealtimeRunning && g_brokerFeedHooks.isRealtimeRunning(); }
bool HistoryRuns() { return g_brokerFeedHooks.isHistoryRunning && g_brokerFeedHooks.isHistoryRunning(); }
bool EitherFeedRuns() { return RealtimeRuns() || HistoryRuns(); }

void WriteStopFile(int64_t until)
{
    // The longest int64_t takes 20 characters, so with CR LF and the zero 23 of the 32 bytes are
    // used.
    char line[kStopLineBytes];
    const int length = snprintf(line, sizeof line, "%lld\r\n", static_cast<long long>(until));
    MakeDataRootCurrent();
    // A file that cannot be written is skipped: the stop holds in memory.
    WriteWholeFile(kBrokerStopFile, line, length);
}

// The night stop wins over a maintenance stop. Outside it, pending picks the text with code and
// reason, and otherwise only the end time is told.
void ComposeStopMessage(bool pending, char* message, size_t size)
{
    int64_t nightEnd = 0;
    int hour = 0, minute = 0;
    if (IsNightStopTime(&nightEnd)) {
        LocalClockOf(nightEnd, &hour, &minute);
        // 3:30 and 5:30 are kNightStopStart and kNightStopEnd written out; a change there has to
        // be made here as well.
        snprintf(message, size, kTextNightStop, 3, 30, 5, 30, hour, minute);
        return;
    }
    LocalClockOf(GetStopUntilTime(), &hour, &minute);
    if (!pending) {
        snprintf(message, size, kTextStoppedUntil, hour, minute);
        return;
    }
    const BrokerStopReason reason = GetBrokerStopReason();
    // The error number goes first and the result code stands in when it is 0: 0 and 990003 show
    // 990003, 9 and 990003 show 9.
    const long code = reason.errorNumber != 0 ? reason.errorNumber : reason.resultCode;
    snprintf(message, size, kTextMaintenanceStopped, hour, minute, code, reason.text);
}

// Slow-down: when both feeds run and the calls left do not cover polling
// until the close, the past-price thread gives way (its setting stays on).
void CheckSlowDown(const LocalTime& now, uint32_t tick)
{
    if (!RealtimeRuns() || !HistoryRuns()) return;
    if (g_privateSettings.slowDown != 1 || g_privateSettings.dailyApiLimit < 1) return;
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    if (s_budgetChecked && tick - s_lastBudgetTick < kBudgetCheckSpacingMs) return;
    s_budgetChecked = true;
    s_lastBudgetTick = tick;
    if (IsMarketClosedToday()) return;
    const int interval = g_privateSettings.pollIntervalSeconds >= 1 ? g_privateSettings.pollIntervalSeconds : kDefaultInterval;
    const int32_t calls = g_privateSettings.apiCallsToday, limit = g_privateSettings.dailyApiLimit;
    const int32_t left = limit - calls;
    const int32_t needed = CallsNeededUntilClose(SecondsOfDay(now), interval);
    // Nothing is needed after the close. Equality counts as too few: at 09:00 with interval 8 the
    // need is 2535, so 2535 calls left stop the history feed and 2536 do not.
    if (needed <= 0 || left > needed) return;
    // Once the feed reports that it no longer runs, the first test above ends later passes, so the
    // message is not repeated.
    g_brokerFeedHooks.stopHistory();
    RefreshMenus();
    char message[kBrokerMessageBytes];
    snprintf(message, sizeof message, kTextSlowDown, interval, kCloseHour, kCloseMinute, needed, calls, limit, left);
    ShowMessageText(GetMainWindowRef(), message, kTextSlowDownCaption, kMsgIconInformation);
}

void CheckDailyLimit()
{
    if (!EitherFeedRuns()) return;
    // A limit below 1 means no limit. The stop comes as soon as the count reaches the limit, not
    // when it passes it.
    if (g_privateSettings.dailyApiLimit < 1 || g_privateSettings.apiCallsToday < g_privateSettings.dailyApiLimit) return;
    if (HistoryRuns()) g_brokerFeedHooks.stopHistory();
    if (RealtimeRuns()) g_brokerFeedHooks.stopRealtime();
    g_privateSettings.realtimeFeedOn = 0;
    RefreshMenus();
    ShowMessageText(GetMainWindowRef(), kTextLimitReached, kTextLimitCaption, kMsgIconInformation);
}

}  // namespace

bool IsRealtimePauseTime()
{
    return PlatformGetLocalTime().hour == kPauseHour || IsNightStopTime(nullptr) || IsMarketClosedToday();
}

void HandleBrokerStop()
{
    // The flag is taken before anything else, so a stop raised while this runs stays pending for
    // the next pass.
    const bool pending = TakeBrokerStopPending();
    char names[256] = "";
    if (RealtimeRuns()) g_brokerFeedHooks.stopRealtime();
    // The names come from the settings, not from the running feeds: the message lists what was
    // switched on and is now unchecked, even if its feed was not running.
    if (g_privateSettings.realtimeFeedOn) {
        Append(names, sizeof names, kTextRealtimeMenuName);
        g_privateSettings.realtimeFeedOn = 0;
    }
    if (HistoryRuns()) g_brokerFeedHooks.stopHistory();
    if (g_privateSettings.autoPastFetchOn) {
        if (names[0]) Append(names, sizeof names, kTextMenuNameJoin);
        Append(names, sizeof names, kTextHistoryMenuName);
        g_privateSettings.autoPastFetchOn = 0;
    }
    g_privateSettings.brokerFetchAllowed = 0;
    RefreshMenus();
    // Only a maintenance stop is kept on disk; the night stop follows from the clock alone.
    if (pending) WriteStopFile(GetStopUntilTime());
    const uint32_t tick = PlatformTickCount();
    // Only the message is held back here. The feeds and settings are already off and the file is
    // written.
    if (s_lastMessageTick != 0 && tick - s_lastMessageTick < kStopMessageSpacingMs) return;
    char message[kBrokerMessageBytes];
    ComposeStopMessage(pending, message, sizeof message);
    if (names[0]) {
        const size_t length = strlen(message);
        snprintf(message + length, sizeof message - length, kTextMenusUnchecked, names);
    }
    ShowMessageText(GetMainWindowRef(), message, kProgramTitle, kMsgIconExclamation);
    // The spacing counts from the tick read before the message was shown.
    s_lastMessageTick = tick != 0 ? tick : 1;
}

// Adds up the polling seconds before 08:00, in what is left of the morning session and in the
// afternoon, and counts lunch separately at its slower pace. The hour from 08:00 to 09:00 is left
// out, as IsRealtimePauseTime pauses then. Example: 10:00 (36000) at interval 10 gives 5400 +
// 10800 = 16200 s, so 1620 calls, plus 3600 / 60 = 60 for lunch, 1680 in all.
int32_t CallsNeededUntilClose(int t, int interval)
{
    if (interval < 1) interval = kDefaultInterval;
    int seconds = t < kPauseEnd ? kPauseEnd - t : 0;
    seconds += std::max(0, kLunchStart - std::max(t, kMorningOpen));
    // Up to the end of lunch the whole afternoon still lies ahead; after that only the rest of it
    // counts, and 0 past the close.
    seconds += t <= kLunchEnd ? kAfternoonSession : std::max(0, kClose - t);
    const int lunch = std::max(0, kLunchEnd - std::max(t, kLunchStart));
    return seconds / interval + lunch / std::max(interval, kLunchInterval);
}

uint32_t ComputePollInterval()
{
    int interval = g_privateSettings.pollIntervalSeconds >= 1 ? g_privateSettings.pollIntervalSeconds : kDefaultInterval;
    const int t = SecondsOfDay(PlatformGetLocalTime());
    if (t >= kLunchStart && t < kLunchEnd) interval = std::max(interval, kLunchInterval);
    const int32_t left = g_privateSettings.dailyApiLimit - g_privateSettings.apiCallsToday;
    if (g_privateSettings.slowDown == 1 && left >= 1) {
        const int untilClose = kClose - t;
        // Spreads the calls left over the time to the close, never faster than the interval so
        // far: at 14:30 with 100 left, 3600 / 100 = 36 s. With 5 left it would be 720 s, cut to
        // 600. The cap also applies to a longer interval from the settings.
        if (untilClose > 0) interval = std::min(std::max(untilClose / left, interval), kLongestInterval);
    }
    return static_cast<uint32_t>(interval) * 1000;
}

void RunBrokerBudgetStep()
{
    // A pending stop is handled even with no feed running, so that it is saved and told. The night
    // stop asks for a running feed, or it would be handled again on every pass until 05:30.
    if (IsBrokerStopPending()) {
        HandleBrokerStop();
    } else if (EitherFeedRuns() && IsNightStopTime(nullptr)) {
        HandleBrokerStop();
    }
    RollBrokerCallDay();
    if (TakeBrokerSaveDue()) SavePrivateSettings();
    CheckSlowDown(PlatformGetLocalTime(), PlatformTickCount());
    CheckDailyLimit();
}

// Accepts one decimal number, with an optional minus, that fills the whole first line; a blank or
// letter in it fails. *until is written only on success. With now 1000000, "1000500" is kept as it
// is and "1009999" becomes 1001800.
bool ReadBrokerStopText(const char* text, size_t length, int64_t now, int64_t* until)
{
    if (!text || !until) return false;
    char line[kStopLineBytes];
    size_t used = 0;
    // The text need not end in a zero, since length bounds the reading. Characters beyond the 31st
    // are dropped.
    while (used < length && used < sizeof line - 1 && text[used] != '\r' && text[used] != '\n' && text[used] != 0) {
        line[used] = text[used];
        ++used;
    }
    line[used] = 0;
    size_t at = line[0] == '-' ? 1 : 0;
    if (line[at] == 0) return false;
    int64_t value = 0;
    for (; line[at]; ++at) {
        // Tested before the multiplication, so that value * 10 + 9 cannot overflow.
        if (line[at] < '0' || line[at] > '9' || value > (INT64_MAX - 9) / 10) return false;
        value = value * 10 + (line[at] - '0');
    }
    if (line[0] == '-') value = -value;
    if (value <= now) return false;
    *until = std::min(value, now + kMaintenanceStopSeconds);
    return true;
}

void LoadBrokerStopTime()
{
    MakeDataRootCurrent();
    // Zeroed and read one byte short, so the text always ends in a zero.
    char text[kStopLineBytes] = {};
    int64_t read = 0;
    const int32_t error = ReadFileInto(kBrokerStopFile, text, sizeof text - 1, &read);
    // A longer file still has its first line read; an unreadable one is ignored.
    if (error != 0 && error != kFileTooLarge) return;
    if (error == kFileTooLarge && ReadFilePrefix(kBrokerStopFile, text, sizeof text - 1) != 0) return;
    int64_t until = 0;
    // Only the time is restored: no reason and no pending flag, so loading by itself brings no
    // message and switches no feed off.
    if (ReadBrokerStopText(text, strnlen(text, sizeof text), PlatformTime64(), &until)) SetStopUntilTime(until);
}

void ResetBrokerStopState()
{
    ForgetBrokerStop();
    s_lastMessageTick = 0;
    s_budgetChecked = false;
    s_lastBudgetTick = 0;
}

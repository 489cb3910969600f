// The rules that keep the program from calling the broker at the wrong
// time or too often: the night stop, the maintenance stop (kept across a
// restart in tb_stop.dat), the one place that switches both broker feeds
// off and tells the user, the daily call budget and the poll interval.
#pragma once

#include "online/BrokerStopState.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kStopMessageSpacingMs = 3000;
constexpr size_t kBrokerMessageBytes = 1024;
constexpr char kBrokerStopFile[] = "tb_stop.dat";

// True in the 8 o'clock hour, in the night stop, or on a market holiday.
bool IsRealtimePauseTime();
// Switches both feeds off, writes tb_stop.dat for a pending stop and tells
// the user why (at most once per kStopMessageSpacingMs).
void HandleBrokerStop();
// The wait between two real-time requests, in milliseconds.
uint32_t ComputePollInterval();
// The calls that polling needs from secondsOfDay to the close at the
// interval given (the slow-down's N).
int32_t CallsNeededUntilClose(int secondsOfDay, int interval);
// The idle pass's budget steps (where the real-time quotes are applied).
void RunBrokerBudgetStep();

// tb_stop.dat: the portable reading of its first line. True and *until
// when it names a moment after now; a restored stop lasts at most
// kMaintenanceStopSeconds from now, so a far-off time cannot stop the
// broker for good.
bool ReadBrokerStopText(const char* text, size_t length, int64_t now, int64_t* until);

// What the stop rules reach of the feeds above them and of the frame: the
// feeds' own calls as ResetBrokerFeedHooks (BrokerFeeds.h) puts them in at
// start-up, the menus as app/ installs them. Tests put their own in. A
// feed without its calls here counts as not running.
struct BrokerFeedHooks {
    bool (*isRealtimeRunning)();
    bool (*isHistoryRunning)();
    void (*stopRealtime)();
    void (*stopHistory)();
    void (*refreshMenus)();
};
extern BrokerFeedHooks g_brokerFeedHooks;

// Tests: forgetting every stop and message.
void ResetBrokerStopState();

// Start-up: a stop-until time from tb_stop.dat that lies in the future.
void LoadBrokerStopTime();

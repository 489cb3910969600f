// The broker's real-time polling: a worker thread that asks for the current
// prices of a batch of stocks every poll interval and queues each quote for
// the user-interface thread, which applies one quote per idle pass.
#pragma once

#include "online/BrokerPrices.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

constexpr int kQuoteQueueSlots = 128;
constexpr size_t kQuoteTextBytes = 256;
constexpr uint32_t kRealtimeStopWaitMs = 5000;

struct BrokerQuoteRecord {
    PackedStockCode code;    // the table's code (index codes mapped back)
    DailyBar bar;            // dated the last trading day; close = the current price
    PackedDate date;
    uint32_t time;           // hour << 16 | minute << 8 of the quote
    char text[kQuoteTextBytes];
};
static_assert(sizeof(BrokerQuoteRecord) == 292);
static_assert(offsetof(BrokerQuoteRecord, bar) == 4 && offsetof(BrokerQuoteRecord, date) == 28);
static_assert(offsetof(BrokerQuoteRecord, time) == 32 && offsetof(BrokerQuoteRecord, text) == 36);

// What polling needs of the program above and of the broker, installed by
// app/ (the defaults: the stored session, the real request, no charts).
struct RealtimeFeedHooks {
    // The stocks and groups (-1 none) of charts 1..3 of the current screen
    // pattern; the number of charts. User-interface thread.
    int (*readShownCharts)(PackedStockCode codes[3], int32_t groups[3]);
    // A broker session to poll with; false (the user told) when none.
    bool (*ensureLogin)();
    int32_t (*fetchMarketPrices)(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries, int capacity);
    // The wait between two rounds.
    uint32_t (*pollInterval)();
    // Closes the session after a failed round (the access file goes too).
    void (*closeSession)();
    // How long a stop waits for the thread to end.
    uint32_t stopWaitMs;
};
extern RealtimeFeedHooks g_realtimeFeedHooks;
void ResetRealtimeFeedHooks();

// Start-up and the price-update runs: when nothing starts the setting is
// switched off and the user told why.
void StartRealtimePolling();
bool IsRealtimePollingRunning();
// Signals the stop and waits up to 5 s; a thread that did not end still
// counts as running.
void StopRealtimePolling();
// Ctrl+R: flips the setting and starts or stops polling.
void ToggleRealtimeFeed();
// The idle pass's broker step: the stop and budget rules, then at most one
// queued quote applied.
void ProcessRealtimeQuotes();
// Exit (ShutdownBrokerApi): stops the thread; what it uses is released
// only once it ended.
void ShutdownRealtimePolling();
// The polling thread's callback: queues the usable quotes of one round.
void QueueRealtimeQuotes(const BrokerQuoteEntry* entries, int count);
// Part 1 of the status bar.
void UpdateBrokerFeedStatus();
// One round of the thread, for tests: the request and the queueing.
void RunRealtimeRound();
// Tests: quotes waiting, and a fresh state (no thread may run).
int32_t QueuedQuoteCount();
bool IsRealtimeReceiving();

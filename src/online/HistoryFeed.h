// The broker's past-price thread: it walks the stocks (the reference
// first, then the charts' stocks, chart 1's group, every stock) and fetches
// the whole daily history of each stock whose local series lacks trading
// days. Each merged history goes to the user-interface thread as a 40-byte
// notice through a ring of 8.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr int kNoticeQueueSlots = 8;
constexpr uint32_t kHistoryStopWaitMs = 10000;
constexpr uint32_t kHistoryPacingMs = 500;
constexpr int kHistoryFetchTries = 4;
constexpr int kHistoryRelogins = 3;

struct FetchNotice {
    PackedStockCode code;    // 0: the end of a run
    int32_t count;           // bars of the merged series
    PackedDate lastDate;
    DailyBar lastBar;
    uint32_t run;            // the run number of the thread that sent it
};
static_assert(sizeof(FetchNotice) == 40);
static_assert(offsetof(FetchNotice, lastDate) == 8 && offsetof(FetchNotice, lastBar) == 12);
static_assert(offsetof(FetchNotice, run) == 36);

// What the thread needs of the broker and of the program above (app/
// installs them; the defaults are the stored session and the real request).
struct HistoryFeedHooks {
    bool (*ensureLogin)();
    // A fresh session after an expired one; false when none could be had.
    bool (*relogin)();
    int32_t (*fetchHistory)(PackedStockCode apiCode, const char* market, PriceSeries* series);
    uint32_t pacingMs;
    // The stock was updated from a notice: recompute it and reload the
    // charts that show it, keeping the same bars in view.
    void (*stockUpdated)(PackedStockCode code, int32_t oldCount);
    // The thread started or ended: the status bar's parts and the stock
    // lists' colours follow.
    void (*runStateChanged)();
    // How long a stop waits for the thread to end.
    uint32_t stopWaitMs;
};
extern HistoryFeedHooks g_historyFeedHooks;
void ResetHistoryFeedHooks();

void StartAutoHistoryFetch();
bool IsAutoHistoryFetchRunning();
void StopAutoHistoryFetch();
void ToggleAutoHistoryFetch();
// Idle task: applies the thread's results.
void ProcessAutoHistoryResults();
// Exit: stops the thread and frees its queue.
void ShutdownAutoHistoryFetch();
// Time-back mode pauses the thread: every series it would load is cut at
// the chosen day, and storing one back would cut its file.
void PauseAutoHistoryFetch(bool paused);
bool IsAutoHistoryFetchPaused();
// The popups' one-stock fetch: the thread pauses while the stock's whole
// history is fetched and stored, and the user is told when it failed.
void FetchFullHistoryOfStock(PackedStockCode code);
void RestartAutoHistoryFetch();
// Part 3 of the status bar.
void UpdateAutoHistoryStatus();
// The stock lists colour the stocks done in this run.
bool IsHistoryStockDone(int index);
// Held by the thread around each store of a series: a pause that has taken
// it once knows that no store is under way and none will begin.
std::mutex& HistoryStoreLock();
// Tests.
struct HistoryRunCounts {
    int32_t total;
    int32_t fetched;
    int32_t complete;
};
HistoryRunCounts GetHistoryRunCounts();

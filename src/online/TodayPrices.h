// Today's prices of every stock from the broker: the current prices asked
// for in batches of 120 and written into each stock's daily series as the
// bar of the wanted trading day, under a progress window that tells the
// time left and can be cancelled.
#pragma once

#include "online/BrokerPrices.h"
#include "platform/Platform.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int kTodayPriceBatch = 120;
constexpr uint32_t kTodayPriceRetryMs = 500;

// What the fetch needs of the broker (tests put stand-ins in).
struct TodayPriceHooks {
    int32_t (*fetchMarketPrices)(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries, int capacity);
    int32_t (*openSession)();
};
extern TodayPriceHooks g_todayPriceHooks;
void ResetTodayPriceHooks();

// The trading day the prices belong to and the stale mark of its bars.
struct TodayPriceDay {
    PackedDate day;
    int32_t stamp;   // hour << 16 | minute << 8 | second while the day trades, else kLastBarFinished
};
// Today, or yesterday before 9:00, stepped back over the exchange's
// holidays; stamped with the time of day only when it is today before 16:00.
TodayPriceDay WantedTradingDay(const LocalTime& now);
// The stages of the progress window for that many valid stocks.
int TodayPriceStages(int validStocks);
// "残り%d秒 (%d/%d)" or "残り%d分%d秒 (%d/%d)" after done of total batches.
void FormatTimeLeft(uint32_t elapsedMs, int done, int total, char* out, size_t size);

// What one run did (tests and the update run read it).
struct TodayPriceRun {
    int32_t updated;     // stocks whose series took the bar
    int32_t batches;     // batches sent
    int32_t failed;      // batches skipped after their retry
    bool cancelled;
    bool stopped;        // the broker stopped the walk
};
extern TodayPriceRun g_lastTodayPriceRun;

// The run on the user-interface thread; *count gets the stocks updated.
void FetchTodayPricesForAll(int32_t* count);

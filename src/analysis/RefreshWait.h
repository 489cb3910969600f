// What a change of the tables the refresh workers read (the scenarios, the
// groups, the signal file) waits for first. The refresh (RefreshAllStocks)
// keeps the workers; the tables below it only wait for them.
#pragma once

#include <cstdint>

// Called on the run's own thread by a command that its waiting loop
// dispatched, before it changes what the workers read (the scenarios, the
// groups, the signal file): waits until every worker of the active run
// (a refresh or a stock-pool job) has ended. True at once without one;
// false when the limit passed first (the workers still read).
bool WaitForRefreshWorkers(int32_t limitMs);
// How long a command waits for the workers before it refuses.
constexpr int32_t kRefreshWorkerWaitMs = 120000;

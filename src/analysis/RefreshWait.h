// What a change of the tables the refresh workers read (the scenarios, the
// groups, the signal file) waits for first. The refresh (RefreshAllStocks)
// keeps the workers and tells which of its runs is active; the tables below
// it only wait for that run's workers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// How many workers of a run are still going, as the waits read it.
struct RefreshWorkerCount {
    std::mutex endLock;                   // guards running
    std::condition_variable workerEnded;
    int running = 0;                      // workers started and not yet ended
};

// The run whose workers may be computing (null: none); set and read on the
// calling thread only (a command dispatched by the run's waiting loop
// reads it).
void SetActiveRefreshWorkers(RefreshWorkerCount* workers);

// Called on the run's own thread by a command that its waiting loop
// dispatched, before it changes what the workers read (the scenarios, the
// groups, the signal file): waits until every worker of the active run
// (a refresh or a stock-pool job) has ended. True at once without one;
// false when the limit passed first (the workers still read).
bool WaitForRefreshWorkers(int32_t limitMs);
// How long a command waits for the workers before it refuses.
constexpr int32_t kRefreshWorkerWaitMs = 120000;

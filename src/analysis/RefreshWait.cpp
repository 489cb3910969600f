/*
 * Blocks a command on the run's thread until the active run's count of running workers reaches
 * zero or the limit passes.
 */
#include "analysis/RefreshWait.h"

#include <algorithm>
#include <chrono>

namespace {

RefreshWorkerCount* s_activeWorkers = nullptr;

}  // namespace

void SetActiveRefreshWorkers(RefreshWorkerCount* workers) { s_activeWorkers = workers; }

bool WaitForRefreshWorkers(int32_t limitMs)
{
    RefreshWorkerCount* run = s_activeWorkers;
    if (!run) return true;
    std::unique_lock<std::mutex> hold(run->endLock);
    // A negative limit becomes 0, which just tests the count.
    return run->workerEnded.wait_for(hold, std::chrono::milliseconds(std::max(limitMs, 0)),
                                     [run] { return run->running == 0; });
}

/*
 * Passes the refresh of all stocks the choices held in one global block. The table of functions is
 * registered during static initialization, and the block is read at the time of the call, so a
 * test may set it later.
 */
#include "observers/RefreshTestHooks.h"

#include "analysis/RefreshAllStocks.h"

RefreshTestHooks g_refreshTestHooks;

namespace {

int ThreadCount() { return g_refreshTestHooks.forcedThreadCount; }

bool CancelOnceDone(int32_t done)
{
    const int cancelAt = g_refreshTestHooks.cancelAfterDone;
    // A count that jumps past the limit still cancels; 0 switches this off.
    return cancelAt > 0 && done >= cancelAt;
}

bool CancelQuery(bool* cancelled)
{
    if (!g_refreshTestHooks.cancelQuery) return false;
    *cancelled = g_refreshTestHooks.cancelQuery();
    return true;
}

// number must stay below 32, the mask's width; a mask of 5 refuses workers 0 and 2.
bool ThreadRefused(int number) { return (g_refreshTestHooks.refusedThreads & (1u << number)) != 0; }
BufferAllocator ContextAllocator() { return g_refreshTestHooks.contextAllocator; }
BufferAllocator ScratchAllocator() { return g_refreshTestHooks.scratchAllocator; }
bool WholeSeries() { return g_refreshTestHooks.wholeSeries; }

const RefreshSeams kSeams = {ThreadCount, CancelOnceDone, CancelQuery, ThreadRefused, ContextAllocator, ScratchAllocator,
                             WholeSeries};
[[maybe_unused]] const bool s_installed = (SetRefreshSeams(&kSeams), true);

}  // namespace

// What the tests choose in place of the machine and the user for the
// refresh of all stocks: the number of workers, a cancel after so many
// stocks or from a query, workers that cannot be created, the allocators
// of the workers' buffers, and the computation of every bar. Linking this
// file installs them through the refresh's seams; each does nothing until
// a test sets it.
#pragma once

#include "analysis/ChartContext.h"

#include <cstdint>

struct RefreshTestHooks {
    int forcedThreadCount = 0;             // 1..8: this many workers whatever the machine
    int cancelAfterDone = 0;               // > 0: the run is cancelled once this many stocks are done
    bool (*cancelQuery)() = nullptr;       // asked on the waiting thread in place of the progress window
    uint32_t refusedThreads = 0;           // bit t: worker t cannot be created
    BufferAllocator contextAllocator = {};  // allocate null: the default (the workers' contexts)
    BufferAllocator scratchAllocator = {};  // the same for the workers' kernel scratch
    bool wholeSeries = false;              // the workers compute every bar of every series
};
extern RefreshTestHooks g_refreshTestHooks;

// A chart context on the heap whose buffers go with it, for the analysis
// tests that make contexts of their own.
#pragma once

#include "analysis/ChartContext.h"

#include <memory>

struct ContextDeleter {
    void operator()(ChartContext* ctx) const
    {
        FreeChartContextBuffers(ctx);
        delete ctx;
    }
};
using ContextBuffer = std::unique_ptr<ChartContext, ContextDeleter>;

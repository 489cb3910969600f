#include "simulator/ScenarioMarkers.h"

#include <algorithm>
#include <cstring>

namespace {

int InUse(int32_t count) { return std::clamp<int32_t>(count, 0, kSeriesCapacity); }

// Only this function writes the marks and it never leaves a value behind
// its count, so clearing the values in use clears the whole buffer.
void ClearCodes(ScenarioCodeBuffer* buffer)
{
    if (!buffer) return;
    memset(buffer->codes, 0, static_cast<size_t>(InUse(buffer->count)));
    buffer->count = 0;
}

void ClearValues(IntSeries* buffer)
{
    if (!buffer) return;
    memset(buffer->values, 0, sizeof(int32_t) * static_cast<size_t>(InUse(buffer->count)));
    buffer->count = 0;
}

}  // namespace

void ComputeScenarioMarkers(PackedStockCode code, ChartContext* ctx)
{
    if (!ctx) return;
    ScenarioMarks& marks = ctx->marks;
    for (int s = 0; s < kScenarioMarkSlots; ++s) {
        ClearCodes(marks.pluginCodes[s]);
        ClearValues(marks.pluginValues[s]);
        ClearCodes(marks.ownCodes[s]);
        ClearValues(marks.ownValues[s]);
    }
}

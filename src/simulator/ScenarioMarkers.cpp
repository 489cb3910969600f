#include "simulator/ScenarioMarkers.h"

void ComputeScenarioMarkers(PackedStockCode code, ChartContext* ctx)
{
    ClearScenarioMarks(ctx);
}

#include "chart/TimeBack.h"

#include "analysis/AdvanceDecline.h"
#include "stockdb/PriceCache.h"
#include "stockdb/WholeFile.h"

#include <cstdlib>

PriceSeries* g_referenceSeries = nullptr;

// Time-back mode is not built yet, so no past day can be chosen and no
// series is cut.
PackedDate GetTimeBackDate() { return 0; }
bool IsTimeBackOneStep() { return false; }

bool AllocReferenceSeries()
{
    if (!g_referenceSeries) g_referenceSeries = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    return g_referenceSeries != nullptr;
}

void FreeReferenceSeries()
{
    free(g_referenceSeries);
    g_referenceSeries = nullptr;
}

void LoadReferenceSeries()
{
    if (!g_referenceSeries) return;
    MakeDataRootCurrent();
    g_referenceSeries->count = 0;
    g_referenceSeries->code = kReferenceIndexCode;
    char path[kMaxPathBytes];
    MakeDailyFilePath(kReferenceIndexCode, path, sizeof path);
    if (ReadSeriesFile(path, g_referenceSeries, sizeof(PriceSeries)) != 0 || g_referenceSeries->count < 0 ||
        g_referenceSeries->count > kMaxDailyBars)
        g_referenceSeries->count = 0;
}

#include "app/LayerHooks.h"

#include "app/FrameView.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/Groups.h"
#include "analysis/IndicatorParams.h"
#include "chart/Palette.h"
#include "chart/TimeBack.h"
#include "chart/TrendLineHooks.h"
#include "online/DownloadRun.h"
#include "online/OnlineServices.h"
#include "online/RssLink.h"
#include "simulator/ScenarioMarkers.h"
#include "stockdb/StockDbHooks.h"

namespace {

void PurgeGroupsOfMergedMaster()
{
    if (GroupTableExists()) PurgeUnknownStocksAndReextract();
}

void FreshSettingsDefaults()
{
    LoadDefaultPalette();
    ResetIndicatorParams();
    ResetAutoOrderOptionDefaults();
}

}  // namespace

void InstallLayerHooks()
{
    g_stockDbHooks = {GetTimeBackDate, IsDownloadRunActive, IsRssLinkOpen, PurgeGroupsOfMergedMaster,
                      FreshSettingsDefaults, DeleteResetShortcut};
    SetScenarioMarker(ComputeScenarioMarkers);
    g_trendLineHooks = TrendLineHooks{};
    g_trendLineHooks.redrawAllCharts = RedrawAllCharts;
    g_trendLineHooks.placeLineOrder = PlaceLineOrder;
    InstallWindowHooks();
}

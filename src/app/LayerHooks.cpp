#include "app/LayerHooks.h"

#include "analysis/GroupExtraction.h"
#include "app/FrameDisplay.h"
#include "app/FrameView.h"
#include "app/RealtimeQuotes.h"
#include "analysis/ComputeIndicators.h"
#include "analysis/Groups.h"
#include "analysis/IndicatorParams.h"
#include "chart/Palette.h"
#include "chart/TimeBack.h"
#include "chart/TrendLineHooks.h"
#include "app/DataSourceDialog.h"
#include "app/PriceImportRun.h"
#include "app/Recalculation.h"
#include "app/StockSheets.h"
#include "app/Startup.h"
#include "online/AutoOrderWindow.h"
#include "online/OnlineHooks.h"
#include "online/OnlineUpdate.h"
#include "online/BrokerFeeds.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "online/OnlineServices.h"
#include "online/RealtimeFeed.h"
#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "online/RunReport.h"
#include "online/CommLog.h"
#include "simulator/RobotLink.h"
#include "simulator/ScenarioMarkers.h"
#include "stockdb/StockDbHooks.h"

namespace {

void PurgeGroupsOfMergedMaster()
{
    if (GroupTableExists()) PurgeUnknownStocksAndReextract();
}

// The link waits while the user types into the search box or holds a group
// combo open: a quote would refill the list under the user's hand.
bool IsFrameInputPending() { return g_frame.searchBoxShown || FrameDisplayAnyGroupComboDropped(); }

void FreshSettingsDefaults(SettingsImage* target)
{
    LoadDefaultPalette(target);
    ResetIndicatorParamRecords(target->indicatorParams);
    ResetAutoOrderOptionDefaults(target);
}

// A price archive of an online run that the import cannot use is one more
// failed item of the run's summary.
bool NotePriceFileOfRun(const char* fileName, bool tooLarge)
{
    return NoteRunFileRefused(fileName, tooLarge ? kNetErrorTooLarge : kNetErrorUnexpectedReply);
}

bool UpdateTestMode() { return g_startFlags.testList != 0; }

// The worker threads keep marks by table index and write into records:
// while records move they are stopped, and started again afterwards.
int s_reorderDepth = 0;
bool s_pollingBeforeReorder = false;
bool s_historyBeforeReorder = false;

void StopFeedsForReorder()
{
    if (s_reorderDepth++ > 0) return;
    s_pollingBeforeReorder = IsRealtimePollingRunning();
    s_historyBeforeReorder = IsAutoHistoryFetchRunning();
    if (s_pollingBeforeReorder) StopRealtimePolling();
    if (s_historyBeforeReorder) StopAutoHistoryFetch();
}

void RestartFeedsAfterReorder()
{
    if (s_reorderDepth <= 0 || --s_reorderDepth > 0) return;
    if (s_historyBeforeReorder) StartAutoHistoryFetch();
    if (s_pollingBeforeReorder) StartRealtimePolling();
}

}  // namespace

void InstallLayerHooks()
{
    g_stockDbHooks = {GetTimeBackDate, OnlineUpdateRunning, IsRssLinkOpen, PurgeGroupsOfMergedMaster,
                      FreshSettingsDefaults, DeleteResetShortcut, StopFeedsForReorder, RestartFeedsAfterReorder,
                      NotePriceFileOfRun, nullptr};
    SetScenarioMarker(ComputeScenarioMarkers);
    g_trendLineHooks = TrendLineHooks{};
    g_trendLineHooks.redrawAllCharts = RedrawAllCharts;
    g_trendLineHooks.placeLineOrder = PlaceLineOrder;
    g_trendLineHooks.fillAutoOrderList = FillAutoOrderList;
    g_rssLinkHooks = RssLinkHooks{};
    g_rssLinkHooks.applyRealtimeQuote = ApplyRealtimeQuote;
    g_rssLinkHooks.inputPending = IsFrameInputPending;
    ResetBrokerFeedHooks();
    g_onlineRunHooks = {ReadDownloadedPriceZips,  RecalculateAllAndReextract, CloseEverySheetForExit, nullptr,
                        RunDataSourceDialog,      AnyScenarioLinksRobot,      ExportRobotLinkFiles,   UpdateTestMode,
                        RecomputeAfterBrokerPrices};
    InstallWindowHooks();
}

#include "app/StockSheets.h"

#include "online/OnlineLinks.h"
#include "online/RssLink.h"
#include "platform/ProgressWindow.h"
#include "simulator/SimulatorWindows.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"

namespace {

constexpr int kProgramTitleStringId = 234;

void FlushCacheForExit()
{
    if (CountDirtyDailySeries() <= kQuietFlushLimit) {
        FlushDailyCache();
        return;
    }
    OpenProgressWindow(GetMainWindowRef(), true, kProgramTitleStringId, 1);
    FlushDailyCache();
    CloseProgressWindow();
}

}  // namespace

int CloseSheetsForExit()
{
    if (!CloseEverySheetForExit() || !CloseAllSimSheets()) return 0;
    if (IsRssLinkOpen()) CloseRssMailslot();
    if (g_privateSettings.realtimeFeedOn) ShutdownBrokerApi();
    FlushCacheForExit();
    return 1;
}

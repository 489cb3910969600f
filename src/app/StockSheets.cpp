#include "app/StockSheets.h"

#include "online/BrokerFeeds.h"
#include "online/OnlineLinks.h"
#include "online/RssLink.h"
#include "online/RssReceive.h"
#include "platform/ProgressWindow.h"
#include "simulator/SimulatorWindows.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"

namespace {

constexpr int kProgramTitleStringId = 234;

// Without a box per failed write: a series that could not be written stays
// changed, and the exit's saves write it once more and name what failed in
// their one message.
void FlushCacheForExit()
{
    int32_t firstError = 0;
    if (CountDirtyDailySeries() <= kQuietFlushLimit) {
        FlushDailyCache(&firstError);
        return;
    }
    OpenProgressWindow(GetMainWindowRef(), true, kProgramTitleStringId, 1);
    FlushDailyCache(&firstError);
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

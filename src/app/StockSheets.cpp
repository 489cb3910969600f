#include "app/StockSheets.h"

#include "online/OnlineLinks.h"
#include "online/RssLink.h"
#include "platform/ProgressWindow.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"

namespace {

constexpr int kProgramTitleStringId = 234;

// The stock sheet windows are not built yet: there is no sheet to close,
// so no save question can be asked or cancelled.
int CloseAllSheetWindows() { return 1; }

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

bool IsSheetWindow(WindowRef) { return false; }
void RegisterSheetClass() {}
void UpdateSheetCursorIdle() {}

int CloseSheetsForExit()
{
    if (!CloseAllSheetWindows()) return 0;
    if (IsRssLinkOpen()) CloseRssMailslot();
    if (g_privateSettings.realtimeFeedOn) ShutdownBrokerApi();
    FlushCacheForExit();
    return 1;
}

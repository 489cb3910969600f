#include "app/Recalculation.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/Groups.h"
#include "analysis/RefreshAllStocks.h"
#include "app/RecalculationTexts.h"
#include "app/StockLists.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

namespace {

constexpr int kProgramTitleStringId = 234;
constexpr int kRecalculationStages = 2;   // the refresh, then the extraction of the groups

}  // namespace

bool RecalculateAllAndReextract()
{
    // A message handled while a refresh waits must not start another one:
    // the new count would wipe the counts of the running one.
    if (IsRefreshRunning()) {
        BeepRefusal();
        return false;
    }
    OpenProgressWindow(GetMainWindowRef(), true, kProgramTitleStringId, kRecalculationStages);
    BeginAdvanceDeclineCount();
    const bool completed = RefreshAllStocksTimed(0) && !LastRefreshRunReport().cancelled;
    // Counts of only part of the stocks must not become the ratio, nor
    // clear the marks that ask for this recalculation.
    if (completed) FinishAdvanceDecline();
    else AbandonAdvanceDeclineCount();
    if (completed && !IsProgressCancelled()) ReextractAllGroups();
    CloseProgressWindow();
    RefreshChartGroupLists();
    return completed;
}

void AskAndRecalculateAll()
{
    if (!g_settings.recalculationNeeded) return;
    if (ShowMessageText(GetMainWindowRef(), kTextRecalculationNeeded, kTextNoticeCaption,
                        kMsgOkCancel) != kAnswerOk)
        return;
    RecalculateAllAndReextract();
}

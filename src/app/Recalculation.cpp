#include "app/Recalculation.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/RefreshAllStocks.h"
#include "app/RecalculationTexts.h"
#include "app/StockLists.h"
#include "platform/FileErrors.h"
#include "platform/FileErrorsTexts.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include <cstdio>

namespace {

constexpr int kProgramTitleStringId = 234;
constexpr int kRecalculationStages = 2;   // the refresh, then the extraction of the groups

}  // namespace

void TellUnsavedRatioFiles()
{
    const UnsavedRatioFiles unsaved = GetUnsavedRatioFiles();
    if (unsaved.periods == 0) return;
    char names[128], why[256], text[1024];
    NameRatioFiles(unsaved.periods, kTextFileNameSeparator, names, sizeof names);
    DescribeFileError(unsaved.error, why, sizeof why);
    snprintf(text, sizeof text, kTextRatioFilesNotSaved, names, why);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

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
    if (completed) TellUnsavedRatioFiles();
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

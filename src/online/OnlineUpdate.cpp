#include "online/OnlineUpdate.h"

#include "online/OnlineUpdateTexts.h"
#include "platform/Ui.h"
#include "stockdb/InfoTextImport.h"

namespace {
bool s_patchLaunchWanted = false;
}

// The download is not built yet: the user who asked for it is told that
// no prices were fetched, rather than left to believe they were.
void RunOnlineUpdate()
{
    ShowMessageText(GetMainWindowRef(), kTextOnlineUpdateMissing, kProgramTitle, kMsgOk | kMsgIconInformation);
}

// Nothing is fetched yet: texts already left in NEWDATA2026 are processed.
void UpdateStockInfoFiles(bool* splitNew, bool* masterNew, bool force)
{
    ProcessDownloadedStockInfoFiles(splitNew, masterNew, force);
}

// The first start would fill the folder here. What the user is told depends
// on the prices already in the folder, which the first start knows.
int32_t DownloadAndReadPrices() { return kPriceDownloadMissing; }

bool IsPatchLaunchWanted() { return s_patchLaunchWanted; }
void ClearPatchLaunchFlag() { s_patchLaunchWanted = false; }

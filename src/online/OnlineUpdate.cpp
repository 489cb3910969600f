#include "online/OnlineUpdate.h"

#include "online/OnlineUpdateTexts.h"
#include "platform/Ui.h"

namespace {
bool s_patchLaunchWanted = false;
}

// The download is not built yet: the user who asked for it is told that
// no prices were fetched, rather than left to believe they were.
void RunOnlineUpdate()
{
    ShowMessageText(GetMainWindowRef(), kTextOnlineUpdateMissing, kProgramTitle, kMsgOk | kMsgIconInformation);
}

bool IsPatchLaunchWanted() { return s_patchLaunchWanted; }
void ClearPatchLaunchFlag() { s_patchLaunchWanted = false; }

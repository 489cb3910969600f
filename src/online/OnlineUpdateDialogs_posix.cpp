// The native build records what the two dialogs of the online update
// would show.
#include "online/OnlineUpdateDialogs.h"

#include <cstdio>
#include <cstring>

UpdateDialogRecord g_updateDialogRecord = {};

int ShowUpdateNotice(const char* notes)
{
    ++g_updateDialogRecord.noticesShown;
    snprintf(g_updateDialogRecord.notes, sizeof g_updateDialogRecord.notes, "%s", notes);
    return g_updateDialogRecord.noticeAnswer;
}

void ShowUpdateDone(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled)
{
    ++g_updateDialogRecord.doneShown;
    snprintf(g_updateDialogRecord.doneTitle, sizeof g_updateDialogRecord.doneTitle, "%s", title);
    memcpy(g_updateDialogRecord.doneTexts, texts, sizeof g_updateDialogRecord.doneTexts);
    g_updateDialogRecord.robotButtonEnabled = robotLinkEnabled;
}

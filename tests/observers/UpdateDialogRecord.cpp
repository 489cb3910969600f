/*
 * Records what the update's two dialogs were given, through an observer registered during static
 * initialization. The record is made in either mode; UiRecordsOnly then decides whether the
 * observer also takes the dialog's place.
 */
#include "observers/UpdateDialogRecord.h"

#include "observers/UiEventLog.h"

#include <cstdio>
#include <cstring>

UpdateDialogRecord g_updateDialogRecord = {};

namespace {

bool RecordNotice(const char* notes, int* answer)
{
    ++g_updateDialogRecord.noticesShown;
    snprintf(g_updateDialogRecord.notes, sizeof g_updateDialogRecord.notes, "%s", notes);
    // Returning false leaves answer untouched, since noticeAnswer counts only where no dialog is
    // shown.
    if (!UiRecordsOnly()) return false;
    *answer = g_updateDialogRecord.noticeAnswer;
    return true;
}

bool RecordDone(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled)
{
    ++g_updateDialogRecord.doneShown;
    snprintf(g_updateDialogRecord.doneTitle, sizeof g_updateDialogRecord.doneTitle, "%s", title);
    // Both arrays are three texts of kUpdateDoneTextBytes, so the size of the target is also that
    // of the source.
    memcpy(g_updateDialogRecord.doneTexts, texts, sizeof g_updateDialogRecord.doneTexts);
    g_updateDialogRecord.robotButtonEnabled = robotLinkEnabled;
    return UiRecordsOnly();
}

const UpdateDialogObserver kObserver = {RecordNotice, RecordDone};
[[maybe_unused]] const bool s_installed = (SetUpdateDialogObserver(&kObserver), true);

}  // namespace

// The native build has no windows: the two dialogs of the online update
// reach only an observer.
#include "online/OnlineUpdateDialogs.h"

int ShowUpdateNotice(const char* notes)
{
    const UpdateDialogObserver* observer = CurrentUpdateDialogObserver();
    int answer = 0;
    if (observer && observer->notice) observer->notice(notes, &answer);
    return answer;
}

void ShowUpdateDone(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled)
{
    const UpdateDialogObserver* observer = CurrentUpdateDialogObserver();
    if (observer && observer->done) observer->done(title, texts, robotLinkEnabled);
}

// Native body: no screen, so the notifications only reach a recorder.
#include "platform/Ui.h"

// The owner is unused, since without a screen no box can belong to a window. With no active
// recorder the code is dropped.
void ShowErrorCodeBox(WindowRef, int32_t code)
{
    if (const UiRecorder* recorder = ActiveUiRecorder()) recorder->errorBox(code);
}
void BeepRefusal()
{
    if (const UiRecorder* recorder = ActiveUiRecorder()) recorder->beep();
}
int ShowMessageText(WindowRef, const char* text, const char* caption, uint32_t style)
{
    const UiRecorder* recorder = ActiveUiRecorder();
    return recorder ? recorder->message(text, caption, style) : kAnswerOk;
}
bool OpenFolderInShell(WindowRef, const char* path)
{
    const UiRecorder* recorder = ActiveUiRecorder();
    // Without an active recorder the answer is false, as when the shell refuses.
    return recorder && recorder->shellOpen(path);
}

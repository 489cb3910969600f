// Native body: no screen, so the notifications are only recorded.
#include "platform/Ui.h"

void ShowErrorCodeBox(WindowRef, int32_t code) { RecordErrorBox(code); }
void BeepRefusal() { RecordBeep(); }
int ShowMessageText(WindowRef, const char* text, const char* caption, uint32_t style)
{
    return RecordMessage(text, caption, style);
}
bool OpenFolderInShell(WindowRef, const char* path) { return RecordShellOpen(path); }

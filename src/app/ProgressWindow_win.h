// The Windows side of the progress window and the small dialog helpers that
// the program's dialogs share.
#pragma once

#include "platform/Ui.h"

#include <windows.h>

// The progress window while it is open, else null; the message loop gives
// it its keyboard messages first.
HWND GetProgressWindowHandle();
INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Show or hide a dialog control if it exists.
void ShowDialogItem(HWND dialog, int id);
void HideDialogItem(HWND dialog, int id);

// A message box with texts of the string table; caption 0 is the program's
// title. Returns the answer (recorded only, while g_uiRecordOnly is set).
int ShowResourceMessageBox(WindowRef owner, int captionStringId, int textStringId, UINT flags);

// True for a top-level window of the program's own kinds: the frame, the
// stock sheets and the simulator windows. The progress window disables
// exactly these.
bool IsOwnTopLevelWindow(HWND window);

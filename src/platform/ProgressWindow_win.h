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

// What the window must know of the program's other windows; the program's
// start-up sets it. Until then the window disables no other window and
// gives the focus back to its owner.
struct ProgressWindowHooks {
    // True for a top-level window of the program's own kinds (the frame,
    // the stock sheets and the simulator windows): the open window
    // disables exactly these.
    bool (*isOwnTopLevelWindow)(HWND window);
    // The main window's search box, which takes the focus after the end
    // while it is shown.
    HWND (*searchBox)();
};
void SetProgressWindowHooks(const ProgressWindowHooks& hooks);

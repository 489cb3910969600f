#include "app/DataFolderLock_win.h"

#include "app/DataFolderLockTexts.h"
#include "app/Frame_win.h"
#include "platform/FolderLock_win.h"
#include "platform/Ui.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cwchar>

namespace {

FolderLock s_lock;

// The holder's visible top-level windows: its main window, and the first in
// the z-order (a start-up box or the splash while no main window exists).
struct HolderWindows {
    DWORD process;
    HWND frame;
    HWND front;
};

BOOL CALLBACK NoteHolderWindow(HWND window, LPARAM parameter)
{
    auto* holder = reinterpret_cast<HolderWindows*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != holder->process || !IsWindowVisible(window)) return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (wcscmp(className, FrameClassName()) == 0) holder->frame = window;
    else if (!holder->front) holder->front = window;
    return TRUE;
}

HolderWindows FindHolderWindows(uint32_t process)
{
    HolderWindows holder = {process, nullptr, nullptr};
    if (process) EnumWindows(NoteHolderWindow, reinterpret_cast<LPARAM>(&holder));
    // A holder that has not written its id yet: its main window, if any.
    if (!holder.frame && !holder.front) holder.frame = FindWindowW(FrameClassName(), nullptr);
    return holder;
}

void TellFolderInUse()
{
    char text[1200];
    snprintf(text, sizeof text, kTextDataFolderInUse, GetDataRoot());
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

}  // namespace

void BringWindowForward(HWND window)
{
    if (!window) return;
    HWND popup = GetLastActivePopup(window);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(popup);
    if (IsIconic(popup)) ShowWindow(popup, SW_RESTORE);
}

bool TakeDataFolderLock()
{
    // A start again in the same process (a start that ended early) takes
    // the lock afresh.
    ReleaseFolderLock(&s_lock);
    uint32_t holder = 0;
    if (TakeFolderLock(GetDataRoot(), &s_lock, &holder) != FolderLockResult::HeldElsewhere) return true;
    const HolderWindows windows = FindHolderWindows(holder);
    // With its main window shown the other copy only comes forward, as a
    // second start always did.
    if (!windows.frame) TellFolderInUse();
    BringWindowForward(windows.frame ? windows.frame : windows.front);
    return false;
}

void ReleaseDataFolderLock() { ReleaseFolderLock(&s_lock); }

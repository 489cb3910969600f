// Windows body of the progress window's display: the modeless dialog of
// template IDD_PROGRESS, and the disabling of the program's other top-level
// windows while it is open.
#include "platform/ProgressWindow_win.h"

#include "platform/Cp932_win.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"

#include "../../resources/ResourceIds.h"

#include <commctrl.h>

// OnProgressButton compares the id from the dialog with the portable constant, so a renumbered
// resource must stop the build here.
static_assert(IDC_PROGRESS_QUIT == kProgressQuitButton);

namespace {

constexpr int kMaxDisabledWindows = 64;
constexpr int kCaptionChars = 101;   // titles of at most 100 characters

ProgressWindowHooks s_hooks;
// Null except between ProgressDisplayCreate and ProgressDisplayEnd; the null also tells the next
// create to build a new dialog.
HWND s_window = nullptr;
HWND s_focusBefore = nullptr;
// The windows this program disabled, so that only they are enabled again:
// a window disabled for another reason (the owner of a modal dialog) stays
// disabled.
HWND s_disabled[kMaxDisabledWindows];
int s_disabledCount = 0;

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

HWND ItemOf(int id) { return s_window ? GetDlgItem(s_window, id) : nullptr; }

int LineId(ProgressLine line) { return line == ProgressLine::Upper ? IDC_PROGRESS_TEXT : IDC_PROGRESS_DETAIL; }

// Called by EnumWindows for each top-level window on the desktop; TRUE keeps the enumeration
// going, also past windows of other programs. A window that is already disabled is passed over, so
// a second round of disabling cannot list it twice. The hook must answer false for the progress
// window itself, or its buttons would go dead.
BOOL CALLBACK DisableOwnWindow(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !s_hooks.isOwnTopLevelWindow || !s_hooks.isOwnTopLevelWindow(window) ||
        !IsWindowEnabled(window))
        return TRUE;
    if (s_disabledCount < kMaxDisabledWindows) s_disabled[s_disabledCount++] = window;
    EnableWindow(window, FALSE);
    return TRUE;
}

void DisableAllOwnWindows() { EnumWindows(DisableOwnWindow, 0); }

// A listed window may have been destroyed in the meantime, hence the IsWindow test. Emptying the
// list makes a further call do nothing. The progress window and DisableOwnWindows share this list,
// so either way of enabling restores all that is on it.
void EnableDisabledWindows()
{
    for (int i = 0; i < s_disabledCount; ++i)
        if (IsWindow(s_disabled[i])) EnableWindow(s_disabled[i], TRUE);
    s_disabledCount = 0;
}

}  // namespace

void SetProgressWindowHooks(const ProgressWindowHooks& hooks) { s_hooks = hooks; }

HWND GetProgressWindowHandle() { return s_window; }

INT_PTR CALLBACK ProgressDlgProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        // Only a flag is set here; the operation sees it when it next asks, and the dialog stays
        // up until CloseProgressWindow.
        OnProgressButton(LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

void ShowDialogItem(HWND dialog, int id)
{
    if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, SW_SHOW);
}

void HideDialogItem(HWND dialog, int id)
{
    if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, SW_HIDE);
}

// ---------------------------------------------------------------------------
// The display seam.

bool ProgressDisplayCreate(WindowRef owner)
{
    if (s_window) return true;
    // The progress bar's window class must be registered before the dialog is created, because a
    // template with an unknown control class makes the creation fail.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    s_window = CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_PROGRESS), static_cast<HWND>(owner),
                                  ProgressDlgProc, 0);
    return s_window != nullptr;
}

void ProgressDisplaySetTitle(int titleStringId)
{
    wchar_t caption[kCaptionChars];
    int id = titleStringId ? titleStringId : IDS_PROGRAM_TITLE;
    // A missing string yields an empty caption instead of whatever the uninitialised buffer holds.
    if (LoadStringW(ProgramInstance(), id, caption, kCaptionChars) <= 0) caption[0] = 0;
    SetWindowTextW(s_window, caption);
}

void ProgressDisplaySetText(ProgressLine line, const char* text)
{
    SetDlgItemTextW(s_window, LineId(line), WideFromCp932(text).c_str());
}

void ProgressDisplayShowLine(ProgressLine line, bool shown)
{
    if (shown) ShowDialogItem(s_window, LineId(line));
    else HideDialogItem(s_window, LineId(line));
}

void ProgressDisplayShowButton(int id, bool shown)
{
    if (shown) ShowDialogItem(s_window, id);
    else HideDialogItem(s_window, id);
}

void ProgressDisplayEnableButton(int id, bool enabled)
{
    if (HWND item = ItemOf(id)) EnableWindow(item, enabled);
}

void ProgressDisplayResetBar()
{
    HWND bar = ItemOf(IDC_PROGRESS_BAR);
    // The range goes first, since the control limits a position to the range it has at that
    // moment.
    SendMessageW(bar, PBM_SETRANGE32, 0, kProgressBarEnd);
    SendMessageW(bar, PBM_SETSTEP, 1, 0);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
}

void ProgressDisplaySetPosition(int position)
{
    SendMessageW(ItemOf(IDC_PROGRESS_BAR), PBM_SETPOS, position, 0);
}

void ProgressDisplayBegin()
{
    // The focus is read before the next two calls, which can both take it away from the window
    // that has it. It is null when no window of this thread has the focus.
    s_focusBefore = GetFocus();
    DisableAllOwnWindows();
    ShowWindow(s_window, SW_SHOW);
}

bool ProgressDisplayEnd()
{
    // Asked before anything changes, because the focus call and the destruction below both move
    // the foreground.
    bool wasForeground = GetForegroundWindow() == s_window;
    // The other windows are enabled before the dialog goes: a disabled window cannot take the
    // activation, and Windows would then bring another program to the front.
    EnableDisabledWindows();
    if (s_focusBefore && IsWindow(s_focusBefore)) SetFocus(s_focusBefore);
    DestroyWindow(s_window);
    s_window = nullptr;
    s_focusBefore = nullptr;
    return wasForeground;
}

void ProgressDisplayFocusAfterEnd(WindowRef owner)
{
    HWND searchBox = s_hooks.searchBox ? s_hooks.searchBox() : nullptr;
    // A hidden search box is passed over in favour of the owner. The owner may be null or gone by
    // now, as messages were pumped since the end, so the target is tested once more before it gets
    // the focus.
    HWND target = searchBox && IsWindowVisible(searchBox) ? searchBox : static_cast<HWND>(owner);
    if (target && IsWindow(target) && GetFocus() != target) SetFocus(target);
}

void ProgressDisplayDisableOwnWindows() { DisableAllOwnWindows(); }
void ProgressDisplayEnableOwnWindows() { EnableDisabledWindows(); }
void ProgressDisplayPump() { PumpPendingMessages(); }

/*
 * Shows a topmost popup with a text and a progress bar while a backup or restore runs on the
 * calling thread, and offers the shell's folder dialog. The work reports through
 * UpdateBackupProgress, which sets the controls, pumps the waiting messages and answers whether to
 * go on. One popup exists at a time; its handle and close flag are file statics shared by show,
 * update and destroy.
 */
#include "stockdb/BackupPopup.h"

#include "platform/Cp932_win.h"
#include "platform/PumpMessages.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>

namespace {

constexpr int kPopupWidth = 400, kPopupHeight = 150;
constexpr int kTextId = 100, kBarId = 101;

HWND s_popup = nullptr;
WNDPROC s_dialogProc = nullptr;
bool s_closedByUser = false;

// The popup's close box asks the work to stop; the window itself stays
// until the work has put everything back and destroys it.
LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
        s_closedByUser = true;
        return 0;
    }
    return CallWindowProcW(s_dialogProc, window, message, wParam, lParam);
}

HWND AddChild(HWND parent, const wchar_t* className, DWORD style, int x, int y, int width, int height, int id)
{
    // For a child window the menu argument carries its id, by which GetDlgItem finds it later.
    HWND child = CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

int CALLBACK BrowseCallback(HWND, UINT, LPARAM, LPARAM) { return 0; }

}  // namespace

void ShowBackupProgressWindow(WindowRef owner, bool restore)
{
    if (s_popup) return;
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kPopupWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kPopupHeight) / 2;
    const wchar_t* caption = restore ? L"リストア中..." : L"バックアップ中...";
    s_closedByUser = false;
    s_popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, L"#32770", caption,
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kPopupWidth, kPopupHeight,
                              static_cast<HWND>(owner), nullptr, GetModuleHandleW(nullptr), nullptr);
    // Without a window the work can still run: updates then skip the controls and only pump.
    if (!s_popup) return;
    // The former procedure is kept because PopupProc passes on to it whatever it does not handle.
    s_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(s_popup, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PopupProc)));
    HWND text = AddChild(s_popup, L"STATIC", SS_LEFT, 20, 20, 360, 30, kTextId);
    SetWindowTextW(text, L"準備中...");
    AddChild(s_popup, PROGRESS_CLASSW, 0, 20, 60, 360, 25, kBarId);
    ShowWindow(s_popup, SW_SHOW);
    UpdateWindow(s_popup);
}

bool UpdateBackupProgress(int position, int range, const char* text)
{
    if (s_popup) {
        HWND bar = GetDlgItem(s_popup, kBarId);
        // A range of 0, as when no files were counted, becomes 1, so the bar's range is not empty.
        SendMessageW(bar, PBM_SETRANGE32, 0, range > 0 ? range : 1);
        SendMessageW(bar, PBM_SETPOS, position, 0);
        SetDlgItemTextW(s_popup, kTextId, WideFromCp932(text ? text : "").c_str());
    }
    // The flag is read after the pump, so a close click still waiting in the queue stops the work
    // in this same call.
    PumpPendingMessages();
    return !s_closedByUser;
}

void DestroyBackupProgressWindow()
{
    if (s_popup) DestroyWindow(s_popup);
    s_popup = nullptr;
    s_closedByUser = false;
}

WindowRef BackupProgressWindowRef() { return s_popup; }

bool BrowseForBackupFolder(const char* title, char* out, size_t size)
{
    if (size) out[0] = 0;
    // The new dialog style needs COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // info holds only a pointer to the title, so this string must outlive the dialog.
    const std::wstring wideTitle = WideFromCp932(title);
    BROWSEINFOW info = {};
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    bool ok = false;
    if (chosen) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(chosen, path)) {
            const std::string text = Cp932FromWide(path);
            // A path that does not fit is refused, not cut: snprintf returns the full length, so
            // 260 bytes for a size of 260 fail and out is emptied.
            ok = snprintf(out, size, "%s", text.c_str()) < static_cast<int>(size);
            if (!ok && size) out[0] = 0;
        }
        CoTaskMemFree(chosen);
    }
    // Only a successful start, S_FALSE included, may be balanced by an uninitialize.
    if (SUCCEEDED(com)) CoUninitialize();
    return ok;
}

#include "platform/Ui.h"

#include "platform/Cp932_win.h"

#include <windows.h>
#include <shellapi.h>
#include <cwchar>
#include <string>

namespace {

HWND UsableOwner(WindowRef owner)
{
    HWND window = static_cast<HWND>(owner);
    if (window && (!IsWindowVisible(window) || IsIconic(window))) return nullptr;
    return window;
}

}  // namespace

void ShowErrorCodeBox(WindowRef owner, int32_t code)
{
    if (g_uiRecordOnly) {
        RecordErrorBox(code);
        return;
    }
    wchar_t* systemText = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);
    wchar_t fallback[128];
    const wchar_t* text = systemText;
    if (length == 0 || !systemText) {
        swprintf(fallback, 128, L"なんらかのエラーが発生しました。エラーコードは %d です。", code);
        text = fallback;
    }
    MessageBoxW(UsableOwner(owner), text, L"エラー", MB_OK | MB_ICONSTOP);
    if (systemText) LocalFree(systemText);
}

void BeepRefusal()
{
    if (g_uiRecordOnly) {
        RecordBeep();
        return;
    }
    MessageBeep(MB_ICONEXCLAMATION);
}

int ShowMessageText(WindowRef owner, const char* text, const char* caption, uint32_t style)
{
    if (g_uiRecordOnly) return RecordMessage(text, caption, style);
    std::wstring wideText = WideFromCp932(text), wideCaption = WideFromCp932(caption);
    return MessageBoxW(UsableOwner(owner), wideText.c_str(), wideCaption.c_str(), style);
}

bool OpenFolderInShell(WindowRef owner, const char* path)
{
    if (g_uiRecordOnly) return RecordShellOpen(path);
    const std::wstring wide = WideFromCp932(path);
    const HINSTANCE result = ShellExecuteW(static_cast<HWND>(owner), L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<intptr_t>(result) > 32;
}

#include "platform/Ui.h"

#include "platform/Cp932_win.h"
#include "platform/FileErrors.h"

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
    char text[512];
    FormatErrorBoxText(code, text, sizeof text);
    const std::wstring wide = WideFromCp932(text);
    MessageBoxW(UsableOwner(owner), wide.c_str(), L"エラー", MB_OK | MB_ICONSTOP);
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

/*
 * Each notification asks ActiveUiRecorder first and, when one is active, hands the call over and
 * returns before touching the screen; otherwise code page 932 text is widened and given to the
 * Win32 wide functions.
 */
#include "platform/Ui.h"

#include "platform/Cp932_win.h"
#include "platform/FileErrors.h"

#include <windows.h>
#include <shellapi.h>
#include <cwchar>
#include <string>

namespace {

// Gives null for a hidden or minimised window, so that the message box stands on its own instead
// of belonging to a window the user cannot see.
HWND UsableOwner(WindowRef owner)
{
    HWND window = static_cast<HWND>(owner);
    if (window && (!IsWindowVisible(window) || IsIconic(window))) return nullptr;
    return window;
}

}  // namespace

void ShowErrorCodeBox(WindowRef owner, int32_t code)
{
    if (const UiRecorder* recorder = ActiveUiRecorder()) {
        recorder->errorBox(code);
        return;
    }
    char text[512];
    FormatErrorBoxText(code, text, sizeof text);
    const std::wstring wide = WideFromCp932(text);
    MessageBoxW(UsableOwner(owner), wide.c_str(), L"エラー", MB_OK | MB_ICONSTOP);
}

void BeepRefusal()
{
    if (const UiRecorder* recorder = ActiveUiRecorder()) {
        recorder->beep();
        return;
    }
    MessageBeep(MB_ICONEXCLAMATION);
}

int ShowMessageText(WindowRef owner, const char* text, const char* caption, uint32_t style)
{
    if (const UiRecorder* recorder = ActiveUiRecorder()) return recorder->message(text, caption, style);
    std::wstring wideText = WideFromCp932(text), wideCaption = WideFromCp932(caption);
    return MessageBoxW(UsableOwner(owner), wideText.c_str(), wideCaption.c_str(), style);
}

bool OpenFolderInShell(WindowRef owner, const char* path)
{
    if (const UiRecorder* recorder = ActiveUiRecorder()) return recorder->shellOpen(path);
    const std::wstring wide = WideFromCp932(path);
    const HINSTANCE result = ShellExecuteW(static_cast<HWND>(owner), L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success as a value above 32; its HINSTANCE is a status number, not a
    // module.
    return reinterpret_cast<intptr_t>(result) > 32;
}

// velmora_window wait|close <seconds> <result file>
// The run script's view of a running velmora.exe in the same Wine desktop
// (a window of another desktop is not found). A program started into a Wine
// desktop cannot hand its exit status back, so the outcome is written to
// the result file: "ok", or what was still missing when the bound passed.
//   wait   until the main window is shown, answers messages and has no part
//          left to paint;
//   close  sends WM_CLOSE as the close button would and waits until the
//          window is gone (the program saves its tables on the way).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr wchar_t kFrameClass[] = L"VELMORA";
constexpr DWORD kPollMs = 50;
constexpr UINT kAnswerTimeoutMs = 1000;

HWND FindMainWindow() { return FindWindowW(kFrameClass, nullptr); }

// What keeps a screenshot from showing the finished window; null when
// nothing does.
const char* WhatIsMissing(HWND frame)
{
    if (!frame) return "no main window";
    if (!IsWindowVisible(frame)) return "the main window is not shown";
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer))
        return "the main window does not answer";
    if (GetUpdateRect(frame, nullptr, FALSE)) return "the main window is not painted";
    return nullptr;
}

const char* WaitUntilShown(DWORD boundMs)
{
    const DWORD start = GetTickCount();
    const char* missing = WhatIsMissing(FindMainWindow());
    while (missing && GetTickCount() - start < boundMs) {
        Sleep(kPollMs);
        missing = WhatIsMissing(FindMainWindow());
    }
    return missing;
}

const char* CloseMainWindow(DWORD boundMs)
{
    HWND frame = FindMainWindow();
    if (!frame) return "no main window";
    PostMessageW(frame, WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    while (IsWindow(frame) && GetTickCount() - start < boundMs) Sleep(kPollMs);
    return IsWindow(frame) ? "the main window stayed" : nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const long seconds = argc == 4 ? strtol(argv[2], nullptr, 10) : 0;
    const bool wait = seconds > 0 && strcmp(argv[1], "wait") == 0;
    const bool close = seconds > 0 && strcmp(argv[1], "close") == 0;
    if ((!wait && !close) || seconds > 3600) {
        fprintf(stderr, "usage: velmora_window wait|close <seconds> <result file>\n");
        return 2;
    }
    const DWORD boundMs = static_cast<DWORD>(seconds) * 1000;
    const char* missing = wait ? WaitUntilShown(boundMs) : CloseMainWindow(boundMs);
    FILE* result = fopen(argv[3], "wb");
    if (!result) return 2;
    fprintf(result, "%s\n", missing ? missing : "ok");
    fclose(result);
    return missing ? 1 : 0;
}

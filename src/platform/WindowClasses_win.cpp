#include "platform/WindowClasses_win.h"

#include <cwchar>

namespace {

struct WindowsOfClass {
    const wchar_t* className;
    HWND* out;
    int room;
    int count;
};

BOOL CALLBACK CollectWindowOfClass(HWND window, LPARAM context)
{
    WindowsOfClass* list = reinterpret_cast<WindowsOfClass*>(context);
    if (list->count < list->room && IsWindowOfClass(window, list->className)) list->out[list->count++] = window;
    return TRUE;
}

}  // namespace

bool IsWindowOfClass(HWND window, const wchar_t* className)
{
    // Longer than any class name the program registers, so a longer name
    // cut to fit cannot pass for one of ours.
    wchar_t name[64] = {};
    if (!window || !GetClassNameW(window, name, 64)) return false;
    return wcscmp(name, className) == 0;
}

int ListThreadWindowsOfClass(const wchar_t* className, HWND* out, int room)
{
    WindowsOfClass list = {className, out, room, 0};
    EnumThreadWindows(GetCurrentThreadId(), CollectWindowOfClass, reinterpret_cast<LPARAM>(&list));
    return list.count;
}

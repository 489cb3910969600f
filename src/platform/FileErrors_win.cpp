/*
 * Asks Windows for an error's message as UTF-16 and returns it in code page 932, trimmed at the
 * end.
 */
#include "platform/FileErrors.h"

#include "platform/Cp932_win.h"

#include <windows.h>

#include <cstdio>
#include <string>

bool PlatformSystemErrorText(int32_t error, char* out, size_t size)
{
    if (size == 0) return false;
    out[0] = 0;
    wchar_t* systemText = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of a block of its own in systemText,
    // hence the cast and the LocalFree. IGNORE_INSERTS leaves marks such as %1 as they are, since
    // no arguments are passed.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);
    if (length == 0 || !systemText) return false;
    std::string text = Cp932FromWide(systemText);
    LocalFree(systemText);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return false;
    snprintf(out, size, "%s", text.c_str());
    return true;
}

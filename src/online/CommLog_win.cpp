// The communication log's Windows part: the system's message texts of
// WinINet errors, from wininet.dll.
#include "online/CommLog.h"

#include <windows.h>

#include <cstring>

namespace {
constexpr int kTextChars = 255;
// Each thread its own text, so that a thread's text is not overwritten by
// another thread's question.
thread_local char t_text[kTextChars + 1];
}

const char* SystemWinInetText(uint32_t number)
{
    HMODULE module = GetModuleHandleW(L"wininet.dll");
    if (!module) return nullptr;
    wchar_t wide[kTextChars + 1];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, number,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), wide, kTextChars + 1, nullptr);
    if (length == 0) return nullptr;
    while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L' ')) --length;
    if (length == 0) return nullptr;
    char bytes[kTextChars * 2 + 2];
    int written = WideCharToMultiByte(932, 0, wide, static_cast<int>(length), bytes, sizeof bytes, nullptr, nullptr);
    if (written <= 0) return nullptr;
    const size_t kept = Cp932CutLength(bytes, static_cast<size_t>(written), kTextChars);
    memcpy(t_text, bytes, kept);
    t_text[kept] = 0;
    return t_text;
}

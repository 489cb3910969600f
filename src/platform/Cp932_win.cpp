/*
 * Converts text both ways between code page 932 and UTF-16, into a caller's buffer or into a
 * string sized by a first measuring call. Null input gives empty output. The conversion flags are
 * 0, so a character without a counterpart is not reported as a failure.
 */
#include "platform/Cp932_win.h"

#include <windows.h>

bool Cp932ToWide(const char* text, wchar_t* out, int outChars)
{
    if (outChars <= 0) return false;
    out[0] = 0;
    if (!text) return true;
    int written = MultiByteToWideChar(kCodePage932, 0, text, -1, out, outChars);
    // Zero also means the buffer was too small; a part may have been written by then, so the
    // output is emptied.
    if (written == 0) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool WideToCp932(const wchar_t* text, char* out, int outBytes)
{
    if (outBytes <= 0) return false;
    out[0] = 0;
    if (!text) return true;
    int written = WideCharToMultiByte(kCodePage932, 0, text, -1, out, outBytes, nullptr, nullptr);
    if (written == 0) {
        out[0] = 0;
        return false;
    }
    return true;
}

std::wstring WideFromCp932Bytes(const char* text, int length)
{
    if (!text || length <= 0) return std::wstring();
    int chars = MultiByteToWideChar(kCodePage932, 0, text, length, nullptr, 0);
    std::wstring out(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(kCodePage932, 0, text, length, out.data(), chars);
    return out;
}

std::wstring WideFromCp932(const char* text)
{
    return text ? WideFromCp932Bytes(text, lstrlenA(text)) : std::wstring();
}

std::string Cp932FromWide(const wchar_t* text)
{
    if (!text || !*text) return std::string();
    int bytes = WideCharToMultiByte(kCodePage932, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(kCodePage932, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    // Length -1 made the count include the closing zero, which must not stay as a character of the
    // string.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

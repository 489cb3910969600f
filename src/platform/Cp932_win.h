// Conversions between the program's code page 932 text and the UTF-16 that
// the W functions of Win32 take. Explicit, so that Japanese shows correctly
// whatever the system code page is.
#pragma once

#include <string>

constexpr unsigned kCodePage932 = 932;

// False when the text does not fit; the output is then empty.
bool Cp932ToWide(const char* text, wchar_t* out, int outChars);
bool WideToCp932(const wchar_t* text, char* out, int outBytes);

std::wstring WideFromCp932(const char* text);
// For texts with embedded zeros (filter pairs): converts exactly length bytes.
std::wstring WideFromCp932Bytes(const char* text, int length);
std::string Cp932FromWide(const wchar_t* text);

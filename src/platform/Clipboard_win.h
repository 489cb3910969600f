// Text on the clipboard for other programs: code page 932 as CF_TEXT and,
// converted, as CF_UNICODETEXT.
#pragma once

#include <windows.h>

#include <cstddef>

// False when the clipboard could not take both forms.
bool PutTextOnClipboard(HWND owner, const char* text, size_t length);

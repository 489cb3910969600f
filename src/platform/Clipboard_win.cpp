/*
 * Puts one text on the clipboard in two forms, building both blocks before the clipboard is
 * opened, so that a failed allocation leaves its old contents alone.
 */
#include "platform/Clipboard_win.h"

#include "platform/Cp932_win.h"

#include <cstring>
#include <string>

bool PutTextOnClipboard(HWND owner, const char* text, size_t length)
{
    const std::wstring wide = WideFromCp932(std::string(text, length).c_str());
    // The extra byte is the closing zero, which is copied from text[length], so the caller's
    // buffer must have one there.
    HGLOBAL bytes = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    HGLOBAL unicode = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    bool placed = false;
    if (bytes && unicode) {
        memcpy(GlobalLock(bytes), text, length + 1);
        GlobalUnlock(bytes);
        memcpy(GlobalLock(unicode), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(unicode);
        if (OpenClipboard(owner)) {
            EmptyClipboard();
            // The clipboard owns a block once it took it.
            if (SetClipboardData(CF_TEXT, bytes)) bytes = nullptr;
            if (SetClipboardData(CF_UNICODETEXT, unicode)) unicode = nullptr;
            // Null now means handed over; a refused block keeps its handle and is freed below.
            placed = !bytes && !unicode;
            CloseClipboard();
        }
    }
    if (bytes) GlobalFree(bytes);
    if (unicode) GlobalFree(unicode);
    return placed;
}

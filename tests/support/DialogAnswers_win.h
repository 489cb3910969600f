// What tests answer dialogs with while the code under test runs a dialog's
// modal loop: the visible dialog of the thread (for a timer of the test),
// and a face picked in the font dialog as the user's choice does.
#pragma once

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <cwchar>
#include <initializer_list>
#include <string>

inline BOOL CALLBACK FindVisibleThreadDialog(HWND window, LPARAM found)
{
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The calling thread's visible dialog (#32770); null while it shows none.
inline HWND VisibleThreadDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindVisibleThreadDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Selects the first face of the font dialog's list whose name holds one of
// the words, and tells the dialog as a pick in the list does; the face, or
// empty when none holds any.
inline std::wstring PickFontFace(HWND dialog, std::initializer_list<const wchar_t*> words)
{
    HWND faces = GetDlgItem(dialog, cmb1);
    const int count = static_cast<int>(SendMessageW(faces, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        wchar_t face[LF_FACESIZE] = L"";
        SendMessageW(faces, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(face));
        for (const wchar_t* word : words) {
            if (!wcsstr(face, word)) continue;
            SendMessageW(faces, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));
            return face;
        }
    }
    return std::wstring();
}

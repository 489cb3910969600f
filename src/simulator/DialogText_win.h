// Code page 932 text in and out of dialog controls through the W functions,
// shared by the back-test dialogs.
#pragma once

#include "platform/Cp932_win.h"

#include <windows.h>

#include <string>

inline void SetItemText(HWND dialog, int id, const char* text)
{
    SetDlgItemTextW(dialog, id, WideFromCp932(text).c_str());
}

inline std::string ItemText(HWND dialog, int id)
{
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return Cp932FromWide(text);
}

inline void AddComboText(HWND dialog, int id, const char* text)
{
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(text).c_str()));
}

inline int ComboSelection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

inline void SelectComboItem(HWND dialog, int id, int item)
{
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

inline bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
inline void SetChecked(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Focus on a field with its text selected.
inline void FocusField(HWND dialog, int id)
{
    HWND field = GetDlgItem(dialog, id);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
}

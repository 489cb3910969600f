// Dialog 204, which asks the words of the quote-information search.
#include "online/QuoteInfoSearch_win.h"

#include "online/QuoteInfoSearch.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/CsvText.h"

#include "../../resources/ResourceIds.h"

#include <string>

// Handles the start, OK and Cancel. FALSE for other messages leaves them to the dialog manager's
// default handling.
INT_PTR CALLBACK KeywordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        const HWND edit = GetDlgItem(dialog, IDC_SEARCH_KEYWORD);
        SendMessageW(edit, EM_LIMITTEXT, kKeywordTextLimit, 0);
        SetWindowTextW(edit, WideFromCp932(g_qinfoSearch.keywordText).c_str());
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        // FALSE keeps the focus set above; TRUE would let Windows choose the control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // The edit limit counts characters, the keyword block bytes: 200 two-byte characters
            // pass the limit but make 400 bytes, of which 127 characters remain.
            wchar_t wide[kKeywordTextLimit + 1] = L"";
            GetDlgItemTextW(dialog, IDC_SEARCH_KEYWORD, wide, kKeywordTextLimit + 1);
            const std::string text = Cp932FromWide(wide);
            if (text.empty()) {
                BeepRefusal();
                return TRUE;
            }
            // The keyword block holds 254 bytes: a longer text is cut at a
            // whole character.
            CopyCp932Cut(text.c_str(), g_qinfoSearch.keywordText, kKeywordTextLimit + 1);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Cancel leaves keywordText alone, so the next dialog offers the earlier words again.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

int RunKeywordDialog()
{
    // No owner is given, so Windows disables no window for this dialog; the caller must do it.
    return static_cast<int>(
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SEARCH_KEYWORD), nullptr, KeywordDlgProc, 0));
}

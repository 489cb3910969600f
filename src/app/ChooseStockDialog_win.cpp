/*
 * Lets the user pick one stock from those matching a text and hands back its stock-table index.
 * The caller's state travels to the dialog procedure as the init parameter; the list is filled
 * from it, and OK writes the choice into it before the modal call returns.
 */
#include "app/ChooseStockDialog_win.h"

#include "platform/Cp932_win.h"
#include "stockdb/StockTable.h"

#include "../../resources/ResourceIds.h"

#include <cstdio>
#include <string>

namespace {

struct ChooseStockState {
    const char* text;
    int chosen;
};

void FillMatches(HWND dialog, const char* text)
{
    HWND list = GetDlgItem(dialog, IDC_CHOOSE_STOCK_LIST);
    // Each search resumes one past the last hit; a negative index ends the loop.
    for (int index = FindNextNameMatch(0, text); index >= 0; index = FindNextNameMatch(index + 1, text)) {
        char line[200];
        snprintf(line, sizeof line, "%s : %s", StockCodeToText(g_stockTable->records[index].info.code),
                 GetStockNameByIndex(index));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(line).c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
}

// The first four characters of the chosen line are the code.
int ChosenStock(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_CHOOSE_STOCK_LIST);
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (row < 0) return -1;
    wchar_t line[200] = {};
    // The length excludes the terminator, so 199 characters are the most that fit.
    if (SendMessageW(list, LB_GETTEXTLEN, row, 0) >= 200) return -1;
    SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(line));
    line[4] = 0;
    // The size is counted in CP932 bytes, so a shorter line or a double-byte character among the
    // four is refused.
    const std::string code = Cp932FromWide(line);
    return code.size() == 4 ? FindStockIndex(TextToStockCode(code.c_str())) : -1;
}

INT_PTR CALLBACK ChooseStockDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<ChooseStockState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillMatches(dialog, reinterpret_cast<ChooseStockState*>(lParam)->text);
        return FALSE;   // the focus is on the list
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            state->chosen = ChosenStock(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            state->chosen = -1;
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int ChooseStockDialog(HWND owner, const char* text)
{
    ChooseStockState state = {text, -1};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CHOOSE_STOCK), owner, ChooseStockDlgProc,
                    reinterpret_cast<LPARAM>(&state));
    return state.chosen;
}

/*
 * Asks for one trend-line value in a modal dialog. The state lives on the stack of
 * RunTrendLineValueDialog, which is enough because DialogBoxParamW returns only after the dialog
 * has closed; its address arrives with WM_INITDIALOG and is kept in DWLP_USER for later messages.
 * Edit text is converted between UTF-16 and CP932 around the value formatter and parser.
 */
#include "chart/TrendLineValueDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"

#include <string>

namespace {

struct ValueDialogState {
    TrendLineValueRange range;
    int32_t value;
};

void FillValueDialog(HWND dialog, const ValueDialogState& state)
{
    char text[96];
    FormatTrendLineValue(state.value, state.range.hundredths, text, sizeof text);
    SetDlgItemTextW(dialog, IDC_TRENDLINE_VALUE_EDIT, WideFromCp932(text).c_str());
    FormatTrendLineValueRange(state.range, text, sizeof text);
    SetDlgItemTextW(dialog, IDC_TRENDLINE_VALUE_RANGE, WideFromCp932(text).c_str());
    HWND edit = GetDlgItem(dialog, IDC_TRENDLINE_VALUE_EDIT);
    SetFocus(edit);
    // Selects the whole text, so that typing replaces the initial value.
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

// OK: the edit's text read; refused text keeps the dialog open.
void AcceptValueDialog(HWND dialog, ValueDialogState* state)
{
    wchar_t wide[64] = {};
    GetDlgItemTextW(dialog, IDC_TRENDLINE_VALUE_EDIT, wide, 64);
    const std::string text = Cp932FromWide(wide);
    if (!ParseTrendLineValue(text.c_str(), state->range, &state->value)) {
        BeepRefusal();
        return;
    }
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK TrendLineValueDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer; Windows sends some messages, such as
    // WM_SETFONT, before that, hence the check at OK.
    auto* state = reinterpret_cast<ValueDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillValueDialog(dialog, *reinterpret_cast<ValueDialogState*>(lParam));
        return FALSE;   // the focus was set
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && state) AcceptValueDialog(dialog, state);
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 2);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int RunTrendLineValueDialog(HWND owner, const TrendLineValueRange& range, int32_t initial, int32_t* value)
{
    ValueDialogState state = {range, initial};
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TRENDLINE_VALUE), owner,
                                           TrendLineValueDlgProc, reinterpret_cast<LPARAM>(&state));
    // DialogBoxParamW gives -1 or 0 when the dialog cannot be created; that counts as Cancel too,
    // and *value stays as it was.
    if (result != 1) return 2;
    *value = state.value;
    return 1;
}

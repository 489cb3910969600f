/*
 * Runs the dialog that edits or shows one extraction condition. It works on a copy held in the
 * dialog's state, and the group is written only after OK. The left operand leads: choosing it
 * rebuilds the comparisons and the right operands, and the right operand in turn decides whether
 * the constant field is visible. Text typed there is parsed when the field loses focus and again
 * on OK, which a refused value holds back.
 */
#include "app/ConditionDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "analysis/ExtractConditionText.h"
#include "analysis/GroupEditing.h"
#include "app/GroupDialogsTexts.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include <memory>

namespace {

// Combo row k stands for codes[k] of the matching operand list, so a list and its combo must be
// refilled together.
struct ConditionDialogState {
    ExtractCondition condition;
    const GroupTable* table;   // whose manual groups the left list offers
    OperandList left;
    OperandList right;
    bool readOnly;
    bool constantTyped;        // the edit changed since the value was last shown
};

// The texts of comparison codes 0..11.
const char* const kComparisonTexts[kComparisonCount] = {
    kTextCompareGreater, kTextCompareLess,         kTextCompareGreaterEqual, kTextCompareLessEqual,
    kTextCompareEqual,   kTextCompareMember,       kTextCompareNotMember,    kTextCompareLineExists,
    kTextCompareLineReached, kTextCompareLineNotReached, kTextCompareBuy,   kTextCompareSell,
};

// Null until WM_INITDIALOG has stored the pointer; commands arriving earlier are dropped by the
// dialog procedure.
ConditionDialogState* StateOf(HWND dialog)
{
    return reinterpret_cast<ConditionDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void AddComboText(HWND combo, const char* text)
{
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(text).c_str()));
}

void FillOperandCombo(HWND combo, const OperandList& list, int selected)
{
    // Redrawing is off while the entries are replaced, so the combo must be invalidated once it is
    // on again.
    SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int k = 0; k < list.count; ++k) {
        char name[kOperandNameBytes];
        GetOperandName(g_settings.indicatorParams, list.codes[k], name, sizeof name);
        AddComboText(combo, name);
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(FindOperandEntry(list, selected)), 0);
    SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(combo, nullptr, TRUE);
}

void Show(HWND dialog, int id, bool shown) { ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOW : SW_HIDE); }

void ShowConstant(HWND dialog, ConditionDialogState& state)
{
    const bool shown = ConditionFormOf(state.condition.left) == ConditionForm::Numeric &&
                       state.condition.right == kOperandConstant;
    char text[kOperandValueBytes] = "", unit[kOperandUnitBytes] = "";
    // A stock code is kept in the same double as any other constant and is cast back to its packed
    // form for display, with no unit.
    if (state.condition.left == kOperandStockCode) {
        snprintf(text, sizeof text, "%s", StockCodeToText(static_cast<PackedStockCode>(state.condition.constant)));
    } else {
        FormatOperandValue(kValueFormCondition, state.condition.left, state.condition.constant, text, sizeof text, unit,
                           sizeof unit);
    }
    // Setting the text of a single-line edit sends EN_CHANGE, which OnCommand records as typing.
    // The flag therefore has to be cleared after this call, not before.
    SetDlgItemTextW(dialog, IDC_CONDITION_CONSTANT, WideFromCp932(text).c_str());
    SetDlgItemTextW(dialog, IDC_CONDITION_UNIT, WideFromCp932(unit).c_str());
    // The shown value stands as it is; only what the user types is read back.
    state.constantTyped = false;
    Show(dialog, IDC_CONDITION_CONSTANT, shown);
    Show(dialog, IDC_CONDITION_UNIT, shown);
}

// Comparison and right side for the left code.
void FillForLeft(HWND dialog, ConditionDialogState* state)
{
    ExtractCondition& condition = state->condition;
    // Comes first because the selections below rely on a comparison and right operand that suit
    // the left one.
    NormalizeCondition(&condition);
    const ConditionForm form = ConditionFormOf(condition.left);
    int first = 0, count = 0;
    ConditionComparisons(form, &first, &count);
    HWND comparisons = GetDlgItem(dialog, IDC_CONDITION_COMPARISON);
    SendMessageW(comparisons, CB_RESETCONTENT, 0, 0);
    for (int k = 0; k < count; ++k) AddComboText(comparisons, kComparisonTexts[first + k]);
    // Rows count from the form's first comparison: with first = 5, code 6 selects row 1. A form
    // without comparisons gets -1, no selection, and its combo is hidden.
    SendMessageW(comparisons, CB_SETCURSEL, static_cast<WPARAM>(count > 0 ? condition.comparison - first : -1), 0);
    Show(dialog, IDC_CONDITION_COMPARISON, count > 0);
    const bool numeric = form == ConditionForm::Numeric;
    // A form that is not numeric leaves the list empty, so no code of the previous left operand
    // stays selectable.
    state->right.count = 0;
    if (numeric) AddRightOperands(condition.left, &state->right);
    FillOperandCombo(GetDlgItem(dialog, IDC_CONDITION_RIGHT), state->right, condition.right);
    Show(dialog, IDC_CONDITION_RIGHT, numeric);
    ShowConstant(dialog, *state);
}

// The row, or -1 when nothing is selected; callers test for that before using it as an index.
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }

// The typed constant taken, or refused with the beep and the old value shown again.
bool TakeConstant(HWND dialog, ConditionDialogState* state)
{
    // True here means there is nothing to take: the stored constant stays as it is and OK may go
    // on.
    if (state->readOnly || !state->constantTyped || !IsWindowVisible(GetDlgItem(dialog, IDC_CONDITION_CONSTANT)))
        return true;
    wchar_t wide[kConditionConstantTextBytes] = L"";
    GetDlgItemTextW(dialog, IDC_CONDITION_CONSTANT, wide, kConditionConstantTextBytes);
    // A UTF-16 unit becomes at most two CP932 bytes, hence the doubled size.
    char text[kConditionConstantTextBytes * 2] = "";
    double value = 0;
    if (WideToCp932(wide, text, sizeof text) && ParseConditionConstant(state->condition.left, text, &value)) {
        state->condition.constant = value;
        state->constantTyped = false;
        return true;
    }
    BeepRefusal();
    ShowConstant(dialog, *state);
    return false;
}

void OnCommand(HWND dialog, ConditionDialogState* state, int id, int code)
{
    switch (id) {
    case IDC_CONDITION_LEFT:
        if (code != CBN_SELCHANGE || Selection(dialog, id) < 0) return;
        state->condition.left = state->left.codes[Selection(dialog, id)];
        FillForLeft(dialog, state);
        return;
    case IDC_CONDITION_COMPARISON: {
        if (code != CBN_SELCHANGE || Selection(dialog, id) < 0) return;
        int first = 0, count = 0;
        ConditionComparisons(ConditionFormOf(state->condition.left), &first, &count);
        // The reverse of the selection in FillForLeft: row 1 with first = 5 stores code 6.
        state->condition.comparison = static_cast<int16_t>(first + Selection(dialog, id));
        return;
    }
    case IDC_CONDITION_RIGHT:
        if (code != CBN_SELCHANGE || Selection(dialog, id) < 0) return;
        state->condition.right = state->right.codes[Selection(dialog, id)];
        // Only the constant field depends on the right operand; the comparisons follow the left
        // one alone.
        ShowConstant(dialog, *state);
        return;
    case IDC_CONDITION_CONSTANT:
        if (code == EN_CHANGE) state->constantTyped = true;
        if (code == EN_KILLFOCUS) TakeConstant(dialog, state);
        return;
    case IDOK:
        // Enter can trigger OK while the edit keeps the focus, so no EN_KILLFOCUS has read the
        // text yet.
        if (!TakeConstant(dialog, state)) {
            SetFocus(GetDlgItem(dialog, IDC_CONDITION_CONSTANT));
            return;
        }
        EndDialog(dialog, 1);
        return;
    case IDCANCEL: EndDialog(dialog, 2); return;
    default: return;
    }
}

// Gives 1 for OK and 2 for cancel. A dialog that could not be created gives 0 or -1, so callers
// compare with 1 exactly.
int RunConditionDialog(HWND parent, int templateId, ConditionDialogState* state)
{
    return static_cast<int>(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), parent,
                                            ConditionDlgProc, reinterpret_cast<LPARAM>(state)));
}

}  // namespace

INT_PTR CALLBACK ConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Stored before the controls are filled, since filling them already sends WM_COMMAND
        // messages that need the state.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        ConditionDialogState* state = reinterpret_cast<ConditionDialogState*>(lParam);
        state->left.count = 0;
        AddLeftOperands(state->table, &state->left);
        FillOperandCombo(GetDlgItem(dialog, IDC_CONDITION_LEFT), state->left, state->condition.left);
        FillForLeft(dialog, state);
        SetFocus(GetDlgItem(dialog, IDC_CONDITION_LEFT));
        // FALSE keeps the focus set above; TRUE would let the system move it to the default
        // control.
        return FALSE;
    }
    if (message == WM_COMMAND) {
        if (ConditionDialogState* state = StateOf(dialog)) OnCommand(dialog, state, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// An index equal to the count appends: with 3 conditions, 0..2 edit, 3 adds and 4 is refused. A
// full group takes no more, and a negative stored count is treated as 0. Returns 1 only when the
// group was changed.
int EditCondition(HWND parent, GroupTable* table, int g, int index)
{
    if (!table || !IsGroupIndex(g)) return 0;
    StockGroup& group = table->groups[g];
    const int count = group.conditionCount < 0 ? 0 : group.conditionCount;
    if (index < 0 || index > count || index >= kMaxConditions) return 0;
    // make_unique zeroes the state, so readOnly and constantTyped start false.
    auto state = std::make_unique<ConditionDialogState>();
    state->table = table;
    state->condition = index == count ? ExtractCondition{0, 0, kOperandConstant, 0, 0.0} : group.conditions[index];
    if (RunConditionDialog(parent, IDD_CONDITION_EDIT, state.get()) != 1) return 0;
    // The group and index were fixed before the modal dialog ran, so the group's conditions must
    // not be moved while it is open.
    group.conditions[index] = state->condition;
    if (index == count) group.conditionCount = static_cast<int16_t>(count + 1);
    return 1;
}

// The dialog gets a copy that is dropped afterwards, so the caller's condition stays unchanged
// whichever button closes it.
void ShowConditionReadOnly(HWND parent, const GroupTable* table, const ExtractCondition& condition)
{
    auto state = std::make_unique<ConditionDialogState>();
    state->table = table;
    state->condition = condition;
    state->readOnly = true;
    RunConditionDialog(parent, IDD_CONDITION_SHOW, state.get());
}

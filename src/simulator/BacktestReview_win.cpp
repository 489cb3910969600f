/*
 * Shows the rules, settings and results of a back-test sheet in a modal review dialog, and a
 * summary of them in a second one. ShowBacktestReview finds the sheet, claims the shared group
 * edit copy and keeps a ReviewState on its stack while the dialog runs. The dialog procedure
 * receives that state through lParam, stores it in DWLP_USER and hands commands to
 * OnReviewCommand, which switches the displayed group through ShowReviewGroup. The sheet is only
 * read.
 */
#include "simulator/BacktestReview_win.h"

#include "analysis/ExtractConditionText.h"
#include "analysis/Groups.h"
#include "platform/Ui.h"
#include "simulator/BacktestTextsTexts.h"
#include "simulator/DialogText_win.h"
#include "simulator/SimResultTexts.h"
#include "simulator/SimSheetView_win.h"

#include "../../resources/ResourceIds.h"

#include <cstdio>
#include <cstring>

namespace {

struct MarketBox {
    int id;
    uint16_t bit;
};
// Pairs each check box with its bit in a group's marketMask: a mask of 0x900 ticks IDC_RV_PRIME
// (0x100) and IDC_RV_TOKYO (0x800).
constexpr MarketBox kMarketBoxes[] = {{IDC_RV_PRIME, 0x100},  {IDC_RV_STANDARD, 0x200}, {IDC_RV_GROWTH, 0x400},
                                      {IDC_RV_NAGOYA, 0x40},  {IDC_RV_TOKYO, 0x800},    {IDC_RV_HERCULES, 0x20},
                                      {IDC_RV_MOTHERS, 0x4},  {IDC_RV_INDEX, 0x80}};

// shown points into one of the sheet's signal blocks and is no copy, so the sheet has to outlive
// the dialog. It is null until the first group is displayed, and it must follow the list box,
// whose row numbers are used as indexes into it.
struct ReviewState {
    const SimSheet* sheet;
    const StockGroup* shown;
};

// The edit copy holds the group names the condition texts read; it is
// released on every way out of the dialog.
struct EditCopyHold {
    bool held = false;
    EditCopyHold()
    {
        // When the copy is absent or already claimed, held stays false. The destructor then leaves
        // the flag alone and does not end another user's claim.
        if (!g_groupEditCopy || g_groupEditCopyInUse) return;
        g_groupEditCopyInUse = true;
        // Overwrites the copy with the live table, so it must happen only after the claim; the
        // condition texts then find the current group names.
        if (g_groupTable) memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
        held = true;
    }
    ~EditCopyHold()
    {
        if (held) g_groupEditCopyInUse = false;
    }
};

void ShowReviewGroup(HWND dialog, ReviewState* st, const StockGroup& group)
{
    st->shown = &group;
    char name[kGroupNameBytes + 1];
    // The precision stops the read at kGroupNameBytes, so a name that fills its field without a
    // closing zero is handled too; the extra byte of the buffer takes the zero.
    snprintf(name, sizeof name, "%.*s", kGroupNameBytes, group.name);
    SetItemText(dialog, IDC_RV_GROUP_NAME, name);
    for (const MarketBox& box : kMarketBoxes) SetChecked(dialog, box.id, (group.marketMask & box.bit) != 0);
    SendDlgItemMessageW(dialog, IDC_RV_CONDITIONS, LB_RESETCONTENT, 0, 0);
    // A count outside 0 to kMaxConditions is shown as no conditions at all, and is not cut to the
    // maximum.
    const int conditions = group.conditionCount >= 0 && group.conditionCount <= kMaxConditions ? group.conditionCount : 0;
    for (int c = 0; c < conditions; ++c) {
        char line[kConditionTextBytes];
        FormatReviewCondition(group.conditions[c], line, sizeof line);
        // The lines are built as CP932 bytes while the message takes wide text. The temporary
        // string lives until the call has returned, which is long enough for a sent message.
        SendDlgItemMessageW(dialog, IDC_RV_CONDITIONS, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(WideFromCp932(line).c_str()));
    }
    SendDlgItemMessageW(dialog, IDC_RV_CONDITIONS, LB_SETCURSEL, 0, 0);
    // A kind without a name leaves the field's text as it was.
    if (const char* kind = SignalKindName(group.signalKind)) SetItemText(dialog, IDC_RV_KIND, kind);
}

void ShowEntryAgain(HWND dialog, ReviewState* st) { ShowReviewGroup(dialog, st, st->sheet->entryBlock.group); }

void OpenReview(HWND dialog, ReviewState* st)
{
    const SimSheet& sheet = *st->sheet;
    ShowEntryAgain(dialog, st);
    SetChecked(dialog, IDC_RV_SHOW_ENTRY, true);
    SetChecked(dialog, IDC_RV_SHOW_TAKE, false);
    SetChecked(dialog, IDC_RV_SHOW_LOSS, false);
    // An exit group can be chosen only if the scenario closes trades by that signal; the entry
    // group can always be shown.
    EnableWindow(GetDlgItem(dialog, IDC_RV_SHOW_TAKE), sheet.scenario.takeProfitSignalExit == 1);
    EnableWindow(GetDlgItem(dialog, IDC_RV_SHOW_LOSS), sheet.scenario.lossCutSignalExit == 1);
    // One buffer serves all three texts, so each has to be put into its field before the next is
    // formatted.
    char text[kResultBlockBytes];
    FormatReviewRules(sheet.scenario, text, sizeof text);
    SetItemText(dialog, IDC_RV_RULES, text);
    FormatReviewSettings(sheet, text, sizeof text);
    SetItemText(dialog, IDC_RV_SETTINGS, text);
    FormatReviewResult(sheet, text, sizeof text);
    SetItemText(dialog, IDC_RV_RESULT, text);
}

// The read-only view of one condition: its line in a box.
void ShowSelectedCondition(HWND dialog, ReviewState* st)
{
    const int item = static_cast<int>(SendDlgItemMessageW(dialog, IDC_RV_CONDITIONS, LB_GETCURSEL, 0, 0));
    // Without a selection LB_GETCURSEL returns LB_ERR, which is -1 and caught here. Both upper
    // bounds are needed, since the group's own count may exceed the array. The row number doubles
    // as the condition number, so rows must stay in condition order.
    if (!st->shown || item < 0 || item >= st->shown->conditionCount || item >= kMaxConditions) return;
    char line[kConditionTextBytes];
    FormatReviewCondition(st->shown->conditions[item], line, sizeof line);
    ShowMessageText(dialog, line, kProgramTitle, MB_OK | MB_ICONINFORMATION);
}

void SelectRadio(HWND dialog, int id)
{
    // Sets all three buttons on each call, so exactly the one matching id ends up checked.
    for (int radio : {IDC_RV_SHOW_ENTRY, IDC_RV_SHOW_TAKE, IDC_RV_SHOW_LOSS}) SetChecked(dialog, radio, radio == id);
}

void OnReviewCommand(HWND dialog, ReviewState* st, int id, int code)
{
    const SimSheet& sheet = *st->sheet;
    switch (id) {
    case IDOK:
    case IDCANCEL: EndDialog(dialog, id); return;
    case IDC_RV_SHOW_ENTRY: SelectRadio(dialog, id); ShowReviewGroup(dialog, st, sheet.entryBlock.group); return;
    case IDC_RV_SHOW_TAKE: SelectRadio(dialog, id); ShowReviewGroup(dialog, st, sheet.takeProfitBlock.group); return;
    case IDC_RV_SHOW_LOSS: SelectRadio(dialog, id); ShowReviewGroup(dialog, st, sheet.lossCutBlock.group); return;
    case IDC_RV_SUMMARY: ShowSimResultSummary(dialog, sheet); return;
    case IDC_RV_CONDITIONS:
        // Other notifications of the list, such as a changed selection, need no action.
        if (code == LBN_DBLCLK) ShowSelectedCondition(dialog, st);
        return;
    default:
        // A click on a market box is undone by showing the entry group again.
        if (code == BN_CLICKED) ShowEntryAgain(dialog, st);
        return;
    }
}

INT_PTR CALLBACK BacktestReviewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Still null when WM_INITDIALOG arrives, which is why that case works with lParam and stores
    // it for the later messages.
    ReviewState* st = reinterpret_cast<ReviewState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        OpenReview(dialog, reinterpret_cast<ReviewState*>(lParam));
        return TRUE;
    case WM_COMMAND: OnReviewCommand(dialog, st, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK SimResultSummaryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // The sheet is needed only while the fields are filled, so this dialog keeps no pointer
        // for later messages.
        const SimSheet& sheet = *reinterpret_cast<const SimSheet*>(lParam);
        char name[kScenarioNameBytes + 1];
        snprintf(name, sizeof name, "%.*s", kScenarioNameBytes, sheet.scenario.name);
        SetItemText(dialog, IDC_SUM_SCENARIO, name);
        SetItemText(dialog, IDC_SUM_GROUP, SummaryGroupName(sheet.scenario.entryGroup));
        char left[kResultBlockBytes], right[kResultBlockBytes * 2];
        FormatSummaryColumns(sheet, left, sizeof left, right, sizeof right);
        SetItemText(dialog, IDC_SUM_LEFT, left);
        SetItemText(dialog, IDC_SUM_RIGHT, right);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

// Passing the address of the sheet works because DialogBoxParamW returns only after the dialog has
// closed. From the review, the owner is the review dialog itself, which stays disabled meanwhile.
void ShowSimResultSummary(HWND owner, const SimSheet& sheet)
{
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SIM_RESULT_SUMMARY), owner, SimResultSummaryDlgProc,
                    reinterpret_cast<LPARAM>(&sheet));
}

void ShowBacktestReview(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return;
    // Has to live to the end of the function, so that the claim covers the whole modal dialog and
    // is given up on the early return as well.
    const EditCopyHold hold;
    if (!hold.held) {
        ShowMessageText(window, kTextGroupCopyBusy, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Can stay on the stack because the dialog is modal; shown is filled in when the dialog opens.
    ReviewState state = {view->sheet, nullptr};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BACKTEST_REVIEW), FindSimSheetWindow(window),
                    BacktestReviewDlgProc, reinterpret_cast<LPARAM>(&state));
}

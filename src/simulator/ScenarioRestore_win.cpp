/*
 * Asks where the parts of a result sheet should go, has the user confirm the overwrites and then
 * runs the restore. RestoreScenarioFromSheet keeps the dialog's state on its stack and passes it
 * through DialogBoxParamW; the dialog window holds only a pointer to it. The controls are read
 * into a separate copy, which replaces the state's choices only when OK passes the repeat check.
 * Parts the sheet does not hold are hidden or disabled, and reading skips them, so their earlier
 * choices survive.
 */
#include "simulator/ScenarioRestore_win.h"

#include "analysis/Groups.h"
#include "analysis/RefreshAllStocks.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "simulator/ScenarioRestore.h"
#include "simulator/ScenarioRestoreTexts.h"
#include "simulator/Scenarios.h"
#include "simulator/SimulatorHooks.h"

#include "../../resources/ResourceIds.h"

#include <cstdio>

namespace {

// Lives as long as the modal dialog: sheet is borrowed from the caller, and choices holds the last
// accepted values.
struct RestoreDialogState {
    const SimSheet* sheet;
    RestoreParts parts;
    RestoreChoices choices;
};

// The controls of one signal's part of the dialog; label ids of 0 are the
// entry part's fixed labels, which never hide.
struct SignalControls {
    int name;
    int label;
    int target;
    int membersLabel;
    int members;
    int excludedLabel;
    int excluded;
    const char* nameFormat;
};
// Indexed by RestoreSignal, so the rows must stay in the order entry, take-profit, loss-cut.
const SignalControls kSignalControls[kRestoreSignals] = {
    {IDC_RESTORE_ENTRY_NAME, 0, IDC_RESTORE_ENTRY_TARGET, 0, IDC_RESTORE_ENTRY_MEMBERS, 0, IDC_RESTORE_ENTRY_EXCLUDED,
     kTextRestoreSheetEntry},
    {IDC_RESTORE_TAKE_NAME, IDC_RESTORE_TAKE_LABEL, IDC_RESTORE_TAKE_TARGET, IDC_RESTORE_TAKE_MEMBERS_LABEL,
     IDC_RESTORE_TAKE_MEMBERS, IDC_RESTORE_TAKE_EXCLUDED_LABEL, IDC_RESTORE_TAKE_EXCLUDED, kTextRestoreSheetTakeProfit},
    {IDC_RESTORE_LOSS_NAME, IDC_RESTORE_LOSS_LABEL, IDC_RESTORE_LOSS_TARGET, IDC_RESTORE_LOSS_MEMBERS_LABEL,
     IDC_RESTORE_LOSS_MEMBERS, IDC_RESTORE_LOSS_EXCLUDED_LABEL, IDC_RESTORE_LOSS_EXCLUDED, kTextRestoreSheetLossCut},
};

int ListControl(const SignalControls& c, int list) { return list == kRestoreMemberList ? c.members : c.excluded; }

// The format must take exactly one string. The text is put together in code page 932 and converted
// only for the control; what exceeds the buffer is cut.
void SetFormattedText(HWND dialog, int id, const char* format, const char* value)
{
    char text[256];
    snprintf(text, sizeof text, format, value);
    SetDlgItemTextW(dialog, id, WideFromCp932(text).c_str());
}

// The index in the combo is later read back as the slot number, so the entries have to stay in
// table order and the control must not sort them.
void FillScenarioCombo(HWND combo, int selection)
{
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const Scenario& scenario : g_scenarioTable.scenarios)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(scenario.name).c_str()));
    SendMessageW(combo, CB_SETCURSEL, selection, 0);
}

// The ids of 0 in the entry row stand for no control and are skipped.
void HideSignalPart(HWND dialog, const SignalControls& c)
{
    for (int id : {c.name, c.label, c.target, c.membersLabel, c.members, c.excludedLabel, c.excluded})
        if (id) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

// A signal that is not restored loses its whole part of the dialog. A missing list keeps its combo
// visible, but empty and disabled. Combo entries count from the first user group, so group 27 is
// entry 3.
void ShowSignalPart(HWND dialog, const RestoreDialogState& state, int s)
{
    const SignalControls& c = kSignalControls[s];
    if (!state.parts.signal[s]) {
        HideSignalPart(dialog, c);
        return;
    }
    SetFormattedText(dialog, c.name, c.nameFormat, SignalBlockOf(*state.sheet, s).group.name);
    FillUserGroupCombo(GetDlgItem(dialog, c.target), state.choices.signalTarget[s] - kFirstRestoreTarget);
    for (int l = 0; l < kRestoreListsPerSignal; ++l) {
        HWND combo = GetDlgItem(dialog, ListControl(c, l));
        if (state.parts.list[s][l]) FillUserGroupCombo(combo, state.choices.listTarget[s][l] - kFirstRestoreTarget);
        EnableWindow(combo, state.parts.list[s][l]);
    }
}

// The pointer is stored first, because the commands that arrive later find the state only through
// the window.
void InitRestoreDialog(HWND dialog, RestoreDialogState* state)
{
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    SetFormattedText(dialog, IDC_RESTORE_SHEET_SCENARIO, kTextRestoreSheetScenario, state->sheet->scenario.name);
    FillScenarioCombo(GetDlgItem(dialog, IDC_RESTORE_TARGET_SCENARIO), state->choices.scenario);
    for (int s = 0; s < kRestoreSignals; ++s) ShowSignalPart(dialog, *state, s);
    CheckDlgButton(dialog, IDC_RESTORE_NAMES, state->choices.restoreNames ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_RESTORE_COLOURS, state->choices.restoreColours ? BST_CHECKED : BST_UNCHECKED);
}

// A combo that was filled gives its group; the others keep the choice.
void ReadGroupCombo(HWND dialog, int id, bool filled, int* group)
{
    // A combo that was not filled has no selection worth reading; its group keeps the value it
    // came with.
    if (!filled) return;
    const LRESULT selection = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    // Turns the entry back into a group number: entry 3 gives group 27. With nothing selected
    // CB_GETCURSEL returns -1, which the range test rejects.
    if (selection >= 0 && selection < kRestoreTargetCount) *group = kFirstRestoreTarget + static_cast<int>(selection);
}

// Starts from the present choices and overwrites only what the visible controls can answer. The
// state is not changed, so the caller can still reject the result.
RestoreChoices ReadRestoreDialog(HWND dialog, const RestoreDialogState& state)
{
    RestoreChoices chosen = state.choices;
    const LRESULT scenario = SendDlgItemMessageW(dialog, IDC_RESTORE_TARGET_SCENARIO, CB_GETCURSEL, 0, 0);
    if (scenario >= 0 && scenario < kScenarioSlots) chosen.scenario = static_cast<int>(scenario);
    for (int s = 0; s < kRestoreSignals; ++s) {
        const SignalControls& c = kSignalControls[s];
        ReadGroupCombo(dialog, c.target, state.parts.signal[s], &chosen.signalTarget[s]);
        for (int l = 0; l < kRestoreListsPerSignal; ++l)
            ReadGroupCombo(dialog, ListControl(c, l), state.parts.list[s][l], &chosen.listTarget[s][l]);
    }
    chosen.restoreNames = IsDlgButtonChecked(dialog, IDC_RESTORE_NAMES) == BST_CHECKED;
    chosen.restoreColours = IsDlgButtonChecked(dialog, IDC_RESTORE_COLOURS) == BST_CHECKED;
    return chosen;
}

// When a target repeats, the dialog stays open with the user's selections and the state keeps its
// old choices.
void OnRestoreOk(HWND dialog, RestoreDialogState* state)
{
    const RestoreChoices chosen = ReadRestoreDialog(dialog, *state);
    if (RestoreTargetsRepeat(chosen, state->parts)) {
        ShowMessageText(dialog, kTextRestoreDuplicate, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    state->choices = chosen;
    EndDialog(dialog, IDOK);
}

void TellRestore(HWND owner, const char* text) { ShowMessageText(owner, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

// Reads the names from the live group table, so that table has to exist. As with the scenarios,
// the position in the combo stands for the group, and sorted entries would break the mapping.
void FillUserGroupCombo(HWND combo, int selection)
{
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int g = kFirstRestoreTarget; g <= kLastRestoreTarget; ++g)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(g_groupTable->groups[g].name).c_str()));
    SendMessageW(combo, CB_SETCURSEL, selection, 0);
}

INT_PTR CALLBACK RestoreScenarioDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, as a dialog procedure receives messages
    // before that one; only the OK branch uses it.
    RestoreDialogState* state = reinterpret_cast<RestoreDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: InitRestoreDialog(dialog, reinterpret_cast<RestoreDialogState*>(lParam)); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) OnRestoreOk(dialog, state);
        else if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        else return FALSE;
        return TRUE;
    default: return FALSE;
    }
}

void RestoreScenarioFromSheet(HWND sheetWindow, const SimSheet& sheet)
{
    // Both the group combos and the question read names from the group table.
    if (!GroupTableExists()) return;
    RestoreDialogState state{&sheet, RestorePartsOf(sheet), g_restoreChoices};
    // The remembered choices are brought into range before they are turned into combo selections.
    ClampRestoreChoices(&state.choices);
    if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCENARIO_RESTORE), sheetWindow,
                        RestoreScenarioDlgProc, reinterpret_cast<LPARAM>(&state)) != IDOK)
        return;
    // Remembered as soon as the dialog is accepted, so answering No to the question below still
    // keeps the choices for the next time.
    g_restoreChoices = state.choices;

    // Static, so that 8192 bytes do not lie on the stack. If the text does not fit, the command
    // ends with nothing written, since the user could not see every overwrite.
    static char question[8192];
    if (!BuildRestoreConfirmation(sheet, state.choices, state.parts, &g_scenarioTable, g_groupTable, question,
                                  sizeof question))
        return;
    if (ShowMessageText(sheetWindow, question, kTextRestoreCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;

    // The restore may have to wait for refresh workers, hence the wait cursor until it returns.
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const RestoreOutcome outcome = ApplyScenarioRestore(sheet, state.choices, &g_scenarioTable, g_groupTable);
    // The hook is optional and runs only after groups were really written.
    if (outcome == RestoreOutcome::Done && g_simulatorHooks.followRestoredGroups) g_simulatorHooks.followRestoredGroups();
    SetCursor(previous);
    // A repeated target needs no message here: OnRestoreOk has already refused it for the same
    // sheet and the same parts.
    if (outcome == RestoreOutcome::RefreshRunning) TellRestore(sheetWindow, kTextRestoreRefreshRunning);
}

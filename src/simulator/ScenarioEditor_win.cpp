/*
 * Edits a working copy of the scenario table in a modal dialog and writes it to the live table
 * only when OK is accepted. Controls are filled from the current record of the copy, and edit
 * notices read them straight back into it, so the copy follows the screen. Leaving a scenario, by
 * OK or by choosing another, first runs the checks that may keep the user there. The filling flag
 * keeps the program's own changes from being read as edits, and the current index selects the same
 * slot in the copy and the live table.
 */
#include "simulator/ScenarioEditor_win.h"

#include "analysis/ExtractConditionText.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/RefreshAllStocks.h"
#include "simulator/BacktestParams.h"
#include "simulator/BacktestPrep.h"
#include "simulator/BacktestTextsTexts.h"
#include "simulator/DialogText_win.h"
#include "simulator/ScenarioEditing.h"
#include "simulator/Scenarios.h"
#include "simulator/SimulatorHooks.h"
#include "stockdb/SettingsImage.h"
#include "platform/Ui.h"

#include "../../resources/ResourceIds.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Equal to IDYES on purpose: ReadScenarioEditorControls returns the answer to a fix question
// directly, so Yes means stay and No (7) lets the caller go on.
constexpr INT_PTR kStay = IDYES;   // 6: the user stays to fix

struct EditorState {
    // Takes every edit, renames included; Cancel simply drops it.
    ScenarioTable copy;
    // The four lists translate combo items to group numbers, so each must be rebuilt together with
    // the combo it describes.
    GroupChoiceList entry;
    GroupChoiceList take;
    GroupChoiceList loss;
    GroupChoiceList multi;
    // True while the program fills controls. Without it a notice raised by a half-filled dialog
    // would read mixed values back into the copy.
    bool filling;
};

EditorState* StateOf(HWND dialog) { return reinterpret_cast<EditorState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }
// The reference follows the index at the time of the call, so fetch it again after
// g_currentScenarioIndex changes.
Scenario& Current(EditorState* st) { return st->copy.scenarios[CurrentScenarioIndex()]; }
const Scenario& Live() { return g_scenarioTable.scenarios[CurrentScenarioIndex()]; }

int Ask(HWND dialog, const char* text) { return ShowMessageText(dialog, text, kProgramTitle, MB_YESNO | MB_ICONQUESTION); }

// Combo item i stands for list.groups[i]; the loop starts at 1 because item 0 is the "none" text,
// which maps to -1.
void FillChoiceCombo(HWND dialog, int id, const GroupChoiceList& list, const char* none)
{
    SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
    AddComboText(dialog, id, none);
    for (int i = 1; i < list.count; ++i) AddComboText(dialog, id, g_groupTable->groups[list.groups[i]].name);
}

// The cast keeps the bit pattern and TRUE makes the control show it as signed, so -5 appears as
// "-5".
void SetNumber(HWND dialog, int id, int32_t value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }

void RefillScenarioCombo(HWND dialog, EditorState* st)
{
    FillScenarioNameCombo(&st->copy, dialog, IDC_SE_SCENARIO);
    SelectComboItem(dialog, IDC_SE_SCENARIO, CurrentScenarioIndex());
}

// Works from the copy's record, not from the controls, so the record must be up to date before the
// call.
void UpdateRobotLinkControls(HWND dialog, EditorState* st)
{
    const Scenario& s = Current(st);
    const RobotLink link = DecideRobotLink(s, g_groupTable);
    const bool possible = link == RobotLink::Possible;
    SetItemText(dialog, IDC_SE_ROBOT_TEXT, RobotLinkNote(link));
    EnableWindow(GetDlgItem(dialog, IDC_SE_ROBOT), possible);
    // When linking is not possible the box is cleared although the record's bit may still be set;
    // the next ReadControls then clears the bit too.
    SetChecked(dialog, IDC_SE_ROBOT, possible && (s.robotFlags & 1));
    for (int id : {IDC_SE_PRIORITY, IDC_SE_PRIORITY_LABEL, IDC_SE_ASCENDING, IDC_SE_DESCENDING})
        EnableWindow(GetDlgItem(dialog, id), possible);
    // The names are rebuilt on each call because they depend on the indicator parameters in the
    // settings.
    SendDlgItemMessageW(dialog, IDC_SE_PRIORITY, CB_RESETCONTENT, 0, 0);
    for (int c = 0; c < kValueColumns; ++c) {
        char name[kOperandNameBytes + 64];
        ValueColumnName(g_settings.indicatorParams, c, name, sizeof name);
        AddComboText(dialog, IDC_SE_PRIORITY, name);
    }
    // A stored item outside the columns leaves the combo without a selection, which PriorityItemOf
    // brings back into 0..15 at the next read.
    SelectComboItem(dialog, IDC_SE_PRIORITY, s.priorityItem >= 0 && s.priorityItem < kValueColumns ? s.priorityItem : -1);
    // Bit 2 set means descending: flags of 3 are a linked scenario in descending order, flags of 1
    // a linked one in ascending order.
    SetChecked(dialog, IDC_SE_ASCENDING, !(s.robotFlags & 2));
    SetChecked(dialog, IDC_SE_DESCENDING, (s.robotFlags & 2) != 0);
}

void FillExitSignalCombos(HWND dialog, EditorState* st)
{
    const Scenario& s = Current(st);
    // The lists depend on the side of the entry group, so s.entryGroup must hold the new choice
    // before this runs.
    BuildExitChoices(g_groupTable, s.entryGroup, &st->take, &st->loss);
    FillChoiceCombo(dialog, IDC_SE_TAKE_GROUP, st->take, kTextEntryNone);
    FillChoiceCombo(dialog, IDC_SE_LOSS_GROUP, st->loss, kTextEntryNone);
    for (int id : {IDC_SE_TAKE_SIGNAL, IDC_SE_TAKE_GROUP, IDC_SE_LOSS_SIGNAL, IDC_SE_LOSS_GROUP})
        EnableWindow(GetDlgItem(dialog, id), TRUE);
    SetChecked(dialog, IDC_SE_TAKE_SIGNAL, s.takeProfitSignalExit != 0);
    SetChecked(dialog, IDC_SE_LOSS_SIGNAL, s.lossCutSignalExit != 0);
    // A stored group that the rebuilt list does not hold shows as item 0, and the next read stores
    // -1 for it.
    SelectComboItem(dialog, IDC_SE_TAKE_GROUP, ChoiceItemOf(st->take, s.takeProfitSignalGroup));
    SelectComboItem(dialog, IDC_SE_LOSS_GROUP, ChoiceItemOf(st->loss, s.lossCutSignalGroup));
    SelectComboItem(dialog, IDC_SE_TAKE_MULTI, ChoiceItemOf(st->multi, s.takeProfitSignalMultiGroup));
    SelectComboItem(dialog, IDC_SE_LOSS_MULTI, ChoiceItemOf(st->multi, s.lossCutSignalMultiGroup));
    UpdateRobotLinkControls(dialog, st);
}

// Shows the current record in every control. It clears the filling flag at its end even if the
// caller had set it, so a caller that goes on filling must set it again.
void FillScenarioEditorControls(HWND dialog, EditorState* st)
{
    st->filling = true;
    Scenario& s = Current(st);
    SelectComboItem(dialog, IDC_SE_SCENARIO, CurrentScenarioIndex());
    const int entryItem = ChoiceItemOf(st->entry, s.entryGroup);
    // An entry group no longer offered is dropped from the copy here, before the exit lists are
    // built from it.
    if (entryItem == 0) s.entryGroup = -1;
    SelectComboItem(dialog, IDC_SE_ENTRY, entryItem);
    SelectComboItem(dialog, IDC_SE_ENTRY_MULTI, ChoiceItemOf(st->multi, s.entryMultiGroup));
    FillExitSignalCombos(dialog, st);
    SetChecked(dialog, IDC_SE_EXIT_OPEN, s.exitAtOpen != 0);
    SetNumber(dialog, IDC_SE_OPEN_DAYS, s.openDays);
    SetChecked(dialog, IDC_SE_EXIT_CLOSE, s.exitAtClose != 0);
    SetNumber(dialog, IDC_SE_CLOSE_DAYS, s.closeDays);
    SetChecked(dialog, IDC_SE_STOP, s.stopLoss != 0);
    SetNumber(dialog, IDC_SE_STOP_PERCENT, s.stopLossPercent);
    // Each pair of timing buttons shows one field: 0 is intraday, anything else the next open.
    // ReadControls therefore reads only the next-open button.
    SetChecked(dialog, IDC_SE_STOP_INTRADAY, s.stopLossNextOpen == 0);
    SetChecked(dialog, IDC_SE_STOP_NEXT_OPEN, s.stopLossNextOpen != 0);
    SetChecked(dialog, IDC_SE_TAKE, s.takeProfit != 0);
    SetNumber(dialog, IDC_SE_TAKE_PERCENT, s.takeProfitPercent);
    SetChecked(dialog, IDC_SE_TAKE_INTRADAY, s.takeProfitNextOpen == 0);
    SetChecked(dialog, IDC_SE_TAKE_NEXT_OPEN, s.takeProfitNextOpen != 0);
    st->filling = false;
}

// A hidden combo keeps its field when its selection still means it.
int32_t ReadKeptChoice(HWND dialog, int id, const GroupChoiceList& list, int32_t field)
{
    const int item = ComboSelection(dialog, id);
    // If the field holds group 12 and the list lacks it, ChoiceItemOf gives 0; a combo still at
    // item 0 then keeps 12 instead of turning it into -1.
    return item == ChoiceItemOf(list, field) ? field : ChoiceGroupOf(list, item);
}

// A number field; false when it holds a number beyond 32 bits (the field
// keeps the record's value).
bool ReadNumber(HWND dialog, int id, int32_t* field)
{
    // Parsed into a local first, so a too-large number leaves the field untouched.
    int32_t value = 0;
    if (ParseFieldNumber(ItemText(dialog, id).c_str(), &value) == FieldNumber::TooLarge) return false;
    *field = value;
    return true;
}

// Every control into a record; the id of a too-large number field, else 0.
int ReadControls(HWND dialog, EditorState* st, Scenario* s)
{
    s->entryGroup = ChoiceGroupOf(st->entry, ComboSelection(dialog, IDC_SE_ENTRY));
    s->entryMultiGroup = ReadKeptChoice(dialog, IDC_SE_ENTRY_MULTI, st->multi, s->entryMultiGroup);
    s->takeProfitSignalExit = IsChecked(dialog, IDC_SE_TAKE_SIGNAL);
    // An unticked signal exit forgets its group, so ticking it again starts from an unset one.
    s->takeProfitSignalGroup = s->takeProfitSignalExit ? ChoiceGroupOf(st->take, ComboSelection(dialog, IDC_SE_TAKE_GROUP)) : -1;
    s->takeProfitSignalMultiGroup =
        s->takeProfitSignalExit ? ReadKeptChoice(dialog, IDC_SE_TAKE_MULTI, st->multi, s->takeProfitSignalMultiGroup) : -1;
    s->lossCutSignalExit = IsChecked(dialog, IDC_SE_LOSS_SIGNAL);
    s->lossCutSignalGroup = s->lossCutSignalExit ? ChoiceGroupOf(st->loss, ComboSelection(dialog, IDC_SE_LOSS_GROUP)) : -1;
    s->lossCutSignalMultiGroup =
        s->lossCutSignalExit ? ReadKeptChoice(dialog, IDC_SE_LOSS_MULTI, st->multi, s->lossCutSignalMultiGroup) : -1;
    s->exitAtOpen = IsChecked(dialog, IDC_SE_EXIT_OPEN);
    s->exitAtClose = IsChecked(dialog, IDC_SE_EXIT_CLOSE);
    s->stopLoss = IsChecked(dialog, IDC_SE_STOP);
    s->stopLossNextOpen = IsChecked(dialog, IDC_SE_STOP_NEXT_OPEN);
    s->takeProfit = IsChecked(dialog, IDC_SE_TAKE);
    s->takeProfitNextOpen = IsChecked(dialog, IDC_SE_TAKE_NEXT_OPEN);
    // Only the two low bits belong to the controls. Flags of 7 with the robot and ascending boxes
    // ticked become 4 + 1 = 5.
    s->robotFlags = (s->robotFlags & ~3u) | (IsChecked(dialog, IDC_SE_ROBOT) ? 1u : 0u) |
                    (IsChecked(dialog, IDC_SE_ASCENDING) ? 0u : 2u);
    s->priorityItem = PriorityItemOf(ComboSelection(dialog, IDC_SE_PRIORITY));
    // Stops at the first number that is too large. If that is the close days, the open days are
    // already stored and both percentages keep the record's values.
    for (auto [id, field] : {std::pair{IDC_SE_OPEN_DAYS, &s->openDays}, std::pair{IDC_SE_CLOSE_DAYS, &s->closeDays},
                             std::pair{IDC_SE_STOP_PERCENT, &s->stopLossPercent},
                             std::pair{IDC_SE_TAKE_PERCENT, &s->takeProfitPercent}})
        if (!ReadNumber(dialog, id, field)) return id;
    return 0;
}

// The missing exit rule falls to the default, which points at the first exit check box.
int FocusOfFix(ExitFix fix)
{
    switch (fix) {
    case ExitFix::TakeSignalUnset: return IDC_SE_TAKE_GROUP;
    case ExitFix::LossSignalUnset: return IDC_SE_LOSS_GROUP;
    case ExitFix::OpenDaysBelowOne: return IDC_SE_OPEN_DAYS;
    default: return IDC_SE_EXIT_OPEN;
    }
}

// 6 when the user stays to fix; else 1, or 7 when a fix question was
// answered No.
INT_PTR ReadScenarioEditorControls(HWND dialog, EditorState* st, bool prompt)
{
    Scenario& copy = Current(st);
    // Starting from the whole record keeps what no control shows, such as the name; the robot-link
    // question compares the record byte by byte.
    Scenario read = copy;
    const int tooLarge = ReadControls(dialog, st, &read);
    // Without prompt a too-large number is passed over silently, so typing is not interrupted, and
    // the old value stays in the copy.
    if (tooLarge && prompt) {
        ShowMessageText(dialog, kTextNumberTooLarge, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        FocusField(dialog, tooLarge);
        return kStay;
    }
    if (NeedsRobotLinkQuestion(Live(), (copy.robotFlags & 1) != 0, read) && Ask(dialog, kTextRobotQuestion) != IDYES) {
        // Refusing puts the whole live record back, a new name included, and refills the dialog to
        // match it.
        copy = Live();
        RefillScenarioCombo(dialog, st);
        FillScenarioEditorControls(dialog, st);
        return kStay;
    }
    // Stored before the fix questions, so the edits remain in the copy even when the user stays.
    copy = read;
    if (!prompt) return 1;
    const ExitFix fix = FirstExitFix(copy);
    if (fix == ExitFix::None) return 1;
    const int field = FocusOfFix(fix);
    // The corrected value is put in before the question, so a user who stays finds 1 already there
    // and selected.
    if (fix == ExitFix::OpenDaysBelowOne) SetNumber(dialog, field, 1);
    SetFocus(GetDlgItem(dialog, field));
    if (fix == ExitFix::OpenDaysBelowOne) SendDlgItemMessageW(dialog, field, EM_SETSEL, 0, -1);
    return Ask(dialog, ExitFixQuestion(fix));
}

// ------------------------------------------------------------ rename (223)

struct RenameBox {
    // Holds the old name on the way in and the new one on the way out; it changes only when the
    // box ends with IDOK.
    char name[kScenarioNameBytes];
};

INT_PTR CALLBACK RenameScenarioDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    RenameBox* box = reinterpret_cast<RenameBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<RenameBox*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetItemText(dialog, IDC_SCENARIO_NAME, box->name);
        FocusField(dialog, IDC_SCENARIO_NAME);
        // FALSE tells Windows to leave the focus where FocusField has just put it.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            const std::string typed = ItemText(dialog, IDC_SCENARIO_NAME);
            // An empty name is refused with a beep and the box stays open.
            if (typed.empty()) {
                BeepRefusal();
                return TRUE;
            }
            // The cut respects double-byte characters: 32 of them take 64 bytes, so 31 are kept,
            // 62 bytes, rather than half of the last one.
            CopyScenarioName(box->name, typed.c_str());
            EndDialog(dialog, IDOK);
        }
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

void Rename(HWND dialog, EditorState* st)
{
    RenameBox box = {};
    CopyScenarioName(box.name, Current(st).name);
    if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCENARIO_RENAME), dialog, RenameScenarioDlgProc,
                        reinterpret_cast<LPARAM>(&box)) != IDOK)
        return;
    memcpy(Current(st).name, box.name, sizeof box.name);
    RefillScenarioCombo(dialog, st);
}

// ------------------------------------------------------------ editor (309)

void Accept(HWND dialog, EditorState* st)
{
    if (ReadScenarioEditorControls(dialog, st, true) == kStay) return;
    // Compares all sixteen records, so edits to scenarios left earlier count as well.
    if (memcmp(&st->copy, &g_scenarioTable, sizeof st->copy) != 0) {
        // The refresh workers read the scenarios and the groups without a lock.
        if (!WaitForRefreshWorkers(kRefreshWorkerWaitMs)) {
            ShowMessageText(dialog, kTextScenarioEditRefreshRunning, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
            // The dialog stays open with the copy intact, so OK can be pressed again once the
            // workers are done.
            return;
        }
        g_scenarioTable = st->copy;
        MarkScenariosEdited();
        RevalidateScenarios();
        // The groups are extracted again only when the flag was still clear; while it is set,
        // further edits skip this slow step.
        if (!g_settings.scenarioStale) {
            g_settings.scenarioStale = 1;
            HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            ReextractAllGroups();
            if (g_backtestHooks.refreshChartGroupLists) g_backtestHooks.refreshChartGroupLists();
            SetCursor(previous);
        }
    }
    EndDialog(dialog, IDOK);
}

void ScenarioChosen(HWND dialog, EditorState* st)
{
    // Taken before the read, which can refill the combo and select the old scenario again.
    const int chosen = ComboSelection(dialog, IDC_SE_SCENARIO);
    if (ReadScenarioEditorControls(dialog, st, true) == kStay) {
        SelectComboItem(dialog, IDC_SE_SCENARIO, CurrentScenarioIndex());
        return;
    }
    // The index moves only after the read. Moved earlier, the old scenario's controls would be
    // stored in the newly chosen record.
    if (chosen >= 0 && chosen < kScenarioSlots) g_currentScenarioIndex = chosen;
    RefillScenarioCombo(dialog, st);
    FillScenarioEditorControls(dialog, st);
}

// The controls whose every notice reads the record back, so that the
// "（？）" mark follows each edit.
bool IsEditNotice(int id)
{
    // The ranges rely on the numeric order of the resource ids, so renumbering a control or adding
    // one inside a range changes which notices count.
    return id == IDC_SE_STOP_NEXT_OPEN || id == IDC_SE_TAKE_NEXT_OPEN || (id >= IDC_SE_EXIT_OPEN && id <= IDC_SE_TAKE) ||
           (id >= IDC_SE_TAKE_SIGNAL && id <= IDC_SE_ROBOT) || (id >= IDC_SE_OPEN_DAYS && id <= IDC_SE_LOSS_MULTI) ||
           id == IDC_SE_ENTRY;
}

void OnControl(HWND dialog, EditorState* st, int id, int code)
{
    if (st->filling || !IsEditNotice(id)) return;
    if (id == IDC_SE_ENTRY && code == CBN_SELCHANGE) {
        // Stored first because the exit lists are built from the record. Going from a buy to a
        // sell entry swaps the take-profit list from kind 5 to kind 6, so the old take-profit
        // group falls back to item 0.
        Current(st).entryGroup = ChoiceGroupOf(st->entry, ComboSelection(dialog, IDC_SE_ENTRY));
        st->filling = true;
        FillExitSignalCombos(dialog, st);
        st->filling = false;
    }
    // When the robot-link question was refused, the dialog has already been refilled, so nothing
    // is left to do here.
    if (ReadScenarioEditorControls(dialog, st, false) == kStay) return;
    RefillScenarioCombo(dialog, st);
}

bool OpenEditor(HWND dialog, EditorState* st)
{
    st->copy = g_scenarioTable;
    FillScenarioNameCombo(&st->copy, dialog, IDC_SE_SCENARIO);
    SelectComboItem(dialog, IDC_SE_SCENARIO, CurrentScenarioIndex());
    BuildEntryChoices(g_groupTable, &st->entry);
    // Item 0 is always counted, so a count of 1 means there is no entry group to choose; the
    // caller then closes the dialog.
    if (st->entry.count <= 1) {
        ShowMessageText(dialog, kTextNoSignalGroups, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    FillChoiceCombo(dialog, IDC_SE_ENTRY, st->entry, kTextEntryNone);
    // Hidden controls are still filled and read back, so they must keep matching the record.
    for (int id : {IDC_SE_ENTRY_MULTI, IDC_SE_TAKE_MULTI, IDC_SE_LOSS_MULTI, IDC_SE_ENTRY_MULTI_LABEL,
                   IDC_SE_TAKE_MULTI_LABEL, IDC_SE_LOSS_MULTI_LABEL, IDC_SE_ROBOT_BOX, IDC_SE_ROBOT, IDC_SE_ROBOT_TEXT,
                   IDC_SE_PRIORITY_LABEL, IDC_SE_PRIORITY, IDC_SE_ASCENDING, IDC_SE_DESCENDING})
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    // Needed before FillScenarioEditorControls, which looks up the multi-condition items in this
    // list.
    BuildMultiChoices(g_groupTable, &st->multi);
    for (int id : {IDC_SE_ENTRY_MULTI, IDC_SE_TAKE_MULTI, IDC_SE_LOSS_MULTI})
        FillChoiceCombo(dialog, id, st->multi, kTextMultiNone);
    FillScenarioEditorControls(dialog, st);
    SetFocus(GetDlgItem(dialog, IDC_SE_SCENARIO));
    return true;
}

INT_PTR CALLBACK ScenarioEditorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so that case takes it from lParam.
    EditorState* st = StateOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        st = reinterpret_cast<EditorState*>(lParam);
        st->filling = true;
        if (!OpenEditor(dialog, st)) EndDialog(dialog, IDCANCEL);
        st->filling = false;
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK) Accept(dialog, st);
        else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        else if (id == IDC_SE_RENAME) Rename(dialog, st);
        else if (id == IDC_SE_SCENARIO && code == CBN_SELCHANGE && !st->filling) ScenarioChosen(dialog, st);
        else OnControl(dialog, st, id, code);
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

// Not a const table: formatting a name also rechecks its scenario and updates the valid flag and
// side in the record.
void FillScenarioNameCombo(ScenarioTable* table, HWND dialog, int comboId)
{
    SendDlgItemMessageW(dialog, comboId, CB_RESETCONTENT, 0, 0);
    for (Scenario& scenario : table->scenarios) {
        char text[kScenarioNameBytes + 32];
        FormatScenarioChoice(&scenario, g_groupTable, text, sizeof text);
        AddComboText(dialog, comboId, text);
    }
}

INT_PTR RunScenarioEditor(HWND owner)
{
    // Owned here and only borrowed by the dialog; DialogBoxParamW returns after the dialog has
    // closed, so the state outlives every message that uses it.
    auto state = std::make_unique<EditorState>();
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCENARIO_EDITOR), owner,
                           ScenarioEditorDlgProc, reinterpret_cast<LPARAM>(state.get()));
}

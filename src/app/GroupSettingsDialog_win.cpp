/*
 * Edits the groups' settings on the shared edit copy and takes them over to the live table only
 * after OK. Within the dialog OnCommand changes the chosen group's draft and returns true when
 * something is to be shown, whereupon RefreshControls sets the controls from the draft; the draft
 * and not the controls therefore holds the state. OpenGroupSettings claims the copy, runs the
 * dialog and waits for the refresh workers before the takeover, and FollowCommit then brings the
 * charts, scenarios and extracted groups into line. The rename dialog writes directly into the
 * record it is given.
 */
#include "app/GroupSettingsDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "analysis/ExtractConditionText.h"
#include "analysis/GroupEditing.h"
#include "analysis/GroupExtraction.h"
#include "analysis/RefreshAllStocks.h"
#include "app/ChartSlots.h"
#include "app/ConditionDialog_win.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/GroupDialogsTexts.h"
#include "app/StockLists.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "simulator/Scenarios.h"
#include "stockdb/CsvText.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

struct GroupSettingsState {
    // Points to the shared g_groupEditCopy, not to memory owned by this struct.
    GroupTable* edit;
    bool reset[kGroupCount];    // reset in this dialog: its members are not taken from the live table
    int group;                  // the group chosen in combo 1104
    // Row k of the sort combo stands for codes[k], so the two must be filled in the same order.
    OperandList sortKeys;
};

struct MarketBox {
    int id;
    uint16_t bit;
    // A false value leaves the box visible and showing its bit, but the user cannot change it.
    bool enabled;
};
// The bits are combined in marketMask: IDC_GS_PRIME and IDC_GS_GROWTH together give 0x0100 |
// 0x0400 = 0x0500.
constexpr MarketBox kMarketBoxes[] = {
    {IDC_GS_PRIME, 0x0100, true},     {IDC_GS_STANDARD, 0x0200, true}, {IDC_GS_GROWTH, 0x0400, true},
    {IDC_GS_NAGOYA, 0x0040, false},   {IDC_GS_TOKYO, 0x0800, true},    {IDC_GS_HERCULES, 0x0020, false},
    {IDC_GS_MOTHERS, 0x0004, false},  {IDC_GS_INDEX, 0x0080, true},
};
// The market boxes are not listed here, so RefreshControls hides them in a loop of its own.
constexpr int kAutomaticOnly[] = {IDC_GS_MARKET_LABEL, IDC_GS_CONDITION_LABEL, IDC_GS_CONDITIONS, IDC_GS_ADD,
                                  IDC_GS_EDIT, IDC_GS_DELETE, IDC_GS_SIGNAL_LABEL, IDC_GS_SIGNAL_KIND};
// The position is the signal kind: the combo's row is stored in signalKind as it stands.
const char* const kSignalKindTexts[] = {kTextSignalKind0, kTextSignalKind1, kTextSignalKind2,
                                        kTextSignalKind3, kTextSignalKind4, kTextSignalKind5,
                                        kTextSignalKind6, kTextSignalKind7, kTextSignalKind8};
// A new kind without a text, or a text without a kind, stops the build, since the rows would no
// longer match the stored numbers.
static_assert(std::size(kSignalKindTexts) == kLastGroupSignalKind + 1);

GroupSettingsState* StateOf(HWND dialog)
{
    // Null before WM_INITDIALOG has stored the pointer; the dialog procedure tests for that.
    return reinterpret_cast<GroupSettingsState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

std::wstring Wide(const char* text) { return WideFromCp932(text); }

void AddText(HWND control, UINT message, const char* text)
{
    // The temporary wide string lives until SendMessageW returns, by which time the control has
    // made its own copy.
    SendMessageW(control, message, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

// Gives CB_ERR (-1) when no row is chosen, just as ListSelection gives LB_ERR, so the callers test
// for negative values.
int ComboSelection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }
int ListSelection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0)); }

void FillNameCombo(HWND dialog, const GroupSettingsState& state)
{
    HWND combo = GetDlgItem(dialog, IDC_GS_GROUP);
    SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const StockGroup& group : state.edit->groups) {
        char name[kGroupNameBytes];
        memcpy(name, group.name, sizeof name);
        name[kGroupNameBytes - 1] = 0;
        AddText(combo, CB_ADDSTRING, name);
    }
    // The selection comes from the state, because emptying the combo has just dropped its own.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(state.group), 0);
    SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(combo, nullptr, TRUE);
}

// The members as the dialog lists them: "code:name", "code:???" when unknown.
void FillResultList(HWND dialog, const StockGroup& group)
{
    HWND list = GetDlgItem(dialog, IDC_GS_RESULT);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The same count bounds the loop and appears in the label below, so list and label agree.
    const int count = GroupMemberCount(group);
    for (int m = 0; m < count; ++m) {
        // Members are stored as codes only, so the name has to be looked up; a negative index
        // means the stock table does not have the code.
        const int index = FindStockIndex(group.members[m]);
        char line[160];
        if (index >= 0) {
            snprintf(line, sizeof line, kTextMemberLine, StockCodeToText(group.members[m]),
                     g_stockTable->records[index].info.name);
        } else {
            snprintf(line, sizeof line, kTextUnknownMember, StockCodeToText(group.members[m]));
        }
        AddText(list, LB_ADDSTRING, line);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    char text[64];
    snprintf(text, sizeof text, kTextMemberCount, count);
    SetDlgItemTextW(dialog, IDC_GS_COUNT, Wide(text).c_str());
}

void FillConditionList(HWND dialog, const StockGroup& group)
{
    HWND list = GetDlgItem(dialog, IDC_GS_CONDITIONS);
    // Read before the list is emptied, so that the same row can be selected again.
    const int selected = ListSelection(dialog, IDC_GS_CONDITIONS);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The clamp keeps the loop within the conditions array whatever count the record holds.
    for (int k = 0; k < std::clamp<int>(group.conditionCount, 0, kMaxConditions); ++k) {
        char text[kConditionTextBytes];
        FormatConditionText(group.conditions[k], text, sizeof text);
        AddText(list, LB_ADDSTRING, text);
    }
    // A row of -1, or one past the end of a shortened list, leaves nothing selected.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void ShowAutomaticControls(HWND dialog, const StockGroup& group)
{
    for (const MarketBox& box : kMarketBoxes) {
        HWND control = GetDlgItem(dialog, box.id);
        ShowWindow(control, SW_SHOW);
        EnableWindow(control, box.enabled);
        // The tick is derived from the mask at every refresh, so the mask alone decides what is
        // shown.
        CheckDlgButton(dialog, box.id, (group.marketMask & box.bit) ? BST_CHECKED : BST_UNCHECKED);
    }
    FillConditionList(dialog, group);
    // Read after the refill, which may have ended without a selection; editing and deleting need a
    // row.
    const bool selected = ListSelection(dialog, IDC_GS_CONDITIONS) >= 0;
    EnableWindow(GetDlgItem(dialog, IDC_GS_ADD), group.conditionCount < kMaxConditions);
    EnableWindow(GetDlgItem(dialog, IDC_GS_EDIT), selected);
    EnableWindow(GetDlgItem(dialog, IDC_GS_DELETE), selected);
    // A kind beyond the last one is displayed as row 0, while the draft keeps its value until the
    // user picks another.
    SendDlgItemMessageW(dialog, IDC_GS_SIGNAL_KIND, CB_SETCURSEL, group.signalKind <= kLastGroupSignalKind ? group.signalKind : 0, 0);
    // The kind cannot be changed while the group uses mark operands.
    EnableWindow(GetDlgItem(dialog, IDC_GS_SIGNAL_KIND), !GroupUsesMarkOperands(group));
}

void RefreshControls(HWND dialog, GroupSettingsState* state)
{
    const int g = state->group;
    StockGroup& draft = state->edit->groups[g];
    if (draft.automatic) {
        // A preview: the edit copy's members only, no membership bits.
        ReextractGroup(state->edit, g);
    } else if (!state->reset[g]) {
        // Taken from the live table at every refresh, since a preview may have overwritten the
        // draft's list: switching to automatic and back to manual brings the real members back. A
        // group reset in this dialog is left out, or its old members would return.
        const StockGroup& live = g_groupTable->groups[g];
        draft.memberCount = GroupMemberCount(live);
        memcpy(draft.members, live.members, sizeof(PackedStockCode) * static_cast<size_t>(draft.memberCount));
        // Sorted in the draft by the draft's own key and order, so a new choice shows at once
        // while the live group stays as it is.
        SortGroup(state->edit, g);
    }
    wchar_t cellText[16];
    // The group number goes to the control as a negative text shifted by one, so that group 0 is
    // negative too: 0 gives -1 and 12 gives -13.
    swprintf(cellText, 16, L"%d", -(g + 1));
    SetDlgItemTextW(dialog, IDC_GS_COLOR, cellText);
    InvalidateRect(GetDlgItem(dialog, IDC_GS_COLOR), nullptr, FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_GS_AUTOMATIC), CanGroupBecomeAutomatic(state->edit, g));
    CheckRadioButton(dialog, IDC_GS_AUTOMATIC, IDC_GS_MANUAL, draft.automatic ? IDC_GS_AUTOMATIC : IDC_GS_MANUAL);
    if (draft.automatic) {
        ShowAutomaticControls(dialog, draft);
    }
    for (int id : kAutomaticOnly) ShowWindow(GetDlgItem(dialog, id), draft.automatic ? SW_SHOW : SW_HIDE);
    // The counterpart of ShowAutomaticControls, which shows these boxes again for an automatic
    // group.
    if (!draft.automatic)
        for (const MarketBox& box : kMarketBoxes) ShowWindow(GetDlgItem(dialog, box.id), SW_HIDE);
    // The record has its own value for sorting by stock code, while the combo lists that choice
    // under an operand code. OnCommand translates the other way.
    const int sortCode = draft.sortKey == kSortByCode ? kOperandStockCode : draft.sortKey;
    SendDlgItemMessageW(dialog, IDC_GS_SORT_KEY, CB_SETCURSEL, static_cast<WPARAM>(FindOperandEntry(state->sortKeys, sortCode)), 0);
    CheckRadioButton(dialog, IDC_GS_ASCENDING, IDC_GS_DESCENDING, draft.sortOrder ? IDC_GS_DESCENDING : IDC_GS_ASCENDING);
    FillResultList(dialog, draft);
}

void InitDialog(HWND dialog, GroupSettingsState* state)
{
    HWND kinds = GetDlgItem(dialog, IDC_GS_SIGNAL_KIND);
    for (const char* text : kSignalKindTexts) AddText(kinds, CB_ADDSTRING, text);
    // Opens on the focused chart's group; without a shown chart or with an invalid group number it
    // starts at group 0.
    state->group = IsShownSlot(g_frame.selectedSlot) && IsGroupIndex(CurrentSlot(g_frame.selectedSlot).group)
                       ? CurrentSlot(g_frame.selectedSlot).group
                       : 0;
    FillNameCombo(dialog, *state);
    HWND keys = GetDlgItem(dialog, IDC_GS_SORT_KEY);
    state->sortKeys.count = 0;
    AddAllOperands(&state->sortKeys);
    // The names are added in the order of codes, which lets a row be used later as an index into
    // it.
    for (int k = 0; k < state->sortKeys.count; ++k) {
        char name[kOperandNameBytes];
        // The name is made with the current indicator parameters from the settings.
        GetOperandName(g_settings.indicatorParams, state->sortKeys.codes[k], name, sizeof name);
        AddText(keys, CB_ADDSTRING, name);
    }
    // Must follow the filling of the combos, since it selects rows in them.
    RefreshControls(dialog, state);
    SetFocus(GetDlgItem(dialog, IDC_GS_GROUP));
}

void DeleteCondition(StockGroup& group, int index)
{
    const int count = std::clamp<int>(group.conditionCount, 0, kMaxConditions);
    // Also catches the -1 of a list without a selection.
    if (index < 0 || index >= count) return;
    // Closes the gap: with 4 conditions and index 1, entries 2 and 3 move to 1 and 2, entry 3 is
    // cleared and the count becomes 3. Copying forwards suits this overlap because the target lies
    // before the source.
    std::copy(group.conditions + index + 1, group.conditions + count, group.conditions + index);
    group.conditions[count - 1] = ExtractCondition{};
    group.conditionCount = static_cast<int16_t>(count - 1);
}

// A command of the dialog; true when the controls must be refreshed.
bool OnCommand(HWND dialog, GroupSettingsState* state, int id, int code)
{
    // Bound to the group chosen on entry; after the combo case changes state->group it still
    // refers to the former group.
    StockGroup& draft = state->edit->groups[state->group];
    for (const MarketBox& box : kMarketBoxes)
        if (id == box.id && code == BN_CLICKED) {
            // Flips just this box's bit: 0x0300 with a click on the 0x0200 box becomes 0x0100. The
            // refresh then sets the tick from the mask.
            draft.marketMask = static_cast<uint16_t>(draft.marketMask ^ box.bit);
            return true;
        }
    switch (id) {
    case IDC_GS_GROUP:
        if (code != CBN_SELCHANGE || ComboSelection(dialog, id) < 0) return false;
        state->group = ComboSelection(dialog, id);
        // FillConditionList keeps the selected row, so without this the row of the former group
        // would be selected in the new group's list.
        SendDlgItemMessageW(dialog, IDC_GS_CONDITIONS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return true;
    // An index equal to the present count stands for the place after the last condition, so the
    // new one is appended.
    case IDC_GS_ADD: return code == BN_CLICKED && EditCondition(dialog, state->edit, state->group, draft.conditionCount);
    case IDC_GS_EDIT:
        return code == BN_CLICKED &&
               EditCondition(dialog, state->edit, state->group, ListSelection(dialog, IDC_GS_CONDITIONS));
    case IDC_GS_CONDITIONS:
        if (code == LBN_DBLCLK)
            return EditCondition(dialog, state->edit, state->group, ListSelection(dialog, IDC_GS_CONDITIONS));
        // Nothing in the draft changes, but the edit and delete buttons depend on whether a row is
        // selected.
        return code == LBN_SELCHANGE;
    case IDC_GS_DELETE:
        if (code != BN_CLICKED) return false;
        DeleteCondition(draft, ListSelection(dialog, IDC_GS_CONDITIONS));
        // The row now holds the next condition; dropping the selection keeps a second click from
        // deleting that one as well.
        SendDlgItemMessageW(dialog, IDC_GS_CONDITIONS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return true;
    case IDC_GS_SORT_KEY: {
        const int entry = ComboSelection(dialog, id);
        // The entry is checked before it indexes codes, since it is -1 when no row is chosen.
        if (code != CBN_SELCHANGE || entry < 0) return false;
        const int sortCode = state->sortKeys.codes[entry];
        draft.sortKey = sortCode == kOperandStockCode ? kSortByCode : static_cast<uint16_t>(sortCode);
        return true;
    }
    case IDC_GS_ASCENDING:
    case IDC_GS_DESCENDING:
        draft.sortOrder = id == IDC_GS_DESCENDING ? 1 : 0;
        return true;
    case IDC_GS_AUTOMATIC:
    case IDC_GS_MANUAL:
        // Only the flag changes; conditions and market mask stay in the draft and reappear when
        // the group is made automatic again.
        draft.automatic = id == IDC_GS_AUTOMATIC ? 1 : 0;
        return true;
    case IDC_GS_SIGNAL_KIND:
        if (code != CBN_SELCHANGE || ComboSelection(dialog, id) < 0) return false;
        draft.signalKind = static_cast<uint32_t>(ComboSelection(dialog, id));
        return true;
    case IDC_GS_RESET:
        ResetGroup(state->edit, state->group);
        // Tells RefreshControls to keep the emptied list instead of fetching the live members, and
        // is handed to the takeover after OK.
        state->reset[state->group] = true;
        state->edit->groups[state->group].memberCount = 0;
        // The reset works on the whole record, so the names are read again from the edit copy.
        FillNameCombo(dialog, *state);
        return true;
    case IDC_GS_RENAME:
        // The rename dialog gets the draft itself and writes the name into it; a result of 1 means
        // that it did.
        if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_GROUP_RENAME), dialog, GroupRenameDlgProc,
                            reinterpret_cast<LPARAM>(&draft)) == 1)
            FillNameCombo(dialog, *state);
        return true;
    // Returns false because the dialog is closing and needs no refresh. The caller takes 1 as OK.
    case IDOK: EndDialog(dialog, 1); return false;
    case IDCANCEL: EndDialog(dialog, 2); return false;
    default: return false;
    }
}

// Step 6 on: the focused chart shows the chosen group, the scenarios are
// checked again, groups on marks extracted again, and the frame follows.
void FollowCommit(const GroupCommitResult& result, int chosenGroup)
{
    if (IsShownSlot(g_frame.selectedSlot)) OnGroupComboChanged(g_frame.selectedSlot, chosenGroup);
    RevalidateScenarios();
    // Limited to automatic groups that use mark operands, and done on the live table, which
    // already holds the edits.
    if (result.signalGroupsChanged)
        for (int g = 0; g < kGroupCount; ++g)
            if (g_groupTable->groups[g].automatic && GroupUsesMarkOperands(g_groupTable->groups[g]))
                ReextractGroup(g_groupTable, g);
    // Other changes, such as a new colour of sorting or kind alone, do not reach menus, lists or
    // charts through this branch.
    if (result.namesChanged || result.membersChanged) {
        RebuildGroupMenus();
        RefreshChartGroupLists();
        RedrawAllCharts();
    }
    // Runs only when the flag goes from clear to set. If the scenarios were already stale, the
    // full extraction is not repeated.
    if (result.scenarioUsesChangedGroup && !g_settings.scenarioStale) {
        g_settings.scenarioStale = 1;
        ReextractAllGroups();
        RefreshChartGroupLists();
    }
}

}  // namespace

INT_PTR CALLBACK GroupSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        InitDialog(dialog, reinterpret_cast<GroupSettingsState*>(lParam));
        // FALSE tells Windows to keep the focus that InitDialog has set.
        return FALSE;
    }
    if (message == WM_COMMAND) {
        GroupSettingsState* state = StateOf(dialog);
        // The state is still null for commands sent before WM_INITDIALOG, and those are ignored.
        if (state && OnCommand(dialog, state, LOWORD(wParam), HIWORD(wParam))) RefreshControls(dialog, state);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK GroupRenameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    StockGroup* group = reinterpret_cast<StockGroup*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        // The parameter is the group record itself, so OK changes the caller's data without a
        // further step.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        group = reinterpret_cast<StockGroup*>(lParam);
        char name[kGroupNameBytes];
        memcpy(name, group->name, sizeof name);
        name[kGroupNameBytes - 1] = 0;
        HWND edit = GetDlgItem(dialog, IDC_GROUP_RENAME_EDIT);
        SetWindowTextW(edit, Wide(name).c_str());
        // Selects the whole name, so typing replaces it.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 2);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK || !group) return FALSE;
    wchar_t wide[256] = L"";
    GetDlgItemTextW(dialog, IDC_GROUP_RENAME_EDIT, wide, 256);
    char text[512] = "";
    // An empty name, or one for which the conversion fails, is refused with a beep; the dialog
    // stays open and the record keeps its name.
    if (!wide[0] || !WideToCp932(wide, text, sizeof text) || !text[0]) {
        BeepRefusal();
        return TRUE;
    }
    // At most 63 bytes, cut between characters.
    char name[kGroupNameBytes] = {};
    CopyCp932Cut(text, name, sizeof name);
    // The field is cleared first so that no bytes of a longer old name remain behind a shorter new
    // one.
    memset(group->name, 0, sizeof group->name);
    memcpy(group->name, name, strlen(name));
    EndDialog(dialog, 1);
    return TRUE;
}

void OpenGroupSettings()
{
    if (g_groupEditCopyInUse) {
        ShowMessageText(g_frameWindows.frame, kTextEditCopyBusy, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return;
    }
    if (!g_groupTable || !g_groupEditCopy) return;
    // From here on every way out has to clear the flag, or the edit copy would stay blocked for
    // its other users.
    g_groupEditCopyInUse = true;
    memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
    // make_unique sets the members to zero, so no group counts as reset at the start.
    auto state = std::make_unique<GroupSettingsState>();
    state->edit = g_groupEditCopy;
    const INT_PTR answer = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_GROUP_SETTINGS),
                                           g_frameWindows.frame, GroupSettingsDlgProc,
                                           reinterpret_cast<LPARAM>(state.get()));
    // Covers a cancel as well as a dialog that could not be created; in both cases the live table
    // has not been touched.
    if (answer != 1) {
        g_groupEditCopyInUse = false;
        return;
    }
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The refresh workers read the groups and the scenarios without a lock.
    if (!WaitForRefreshWorkers(kRefreshWorkerWaitMs)) {
        // The workers did not finish within the wait, so the edits are dropped and the live table
        // stays as it was. The arrow stands in when there was no previous cursor to restore.
        SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
        ShowMessageText(g_frameWindows.frame, kTextGroupEditRefreshRunning, kProgramTitle, kMsgOk | kMsgIconExclamation);
        g_groupEditCopyInUse = false;
        return;
    }
    // The reset flags go along so that the takeover can tell a group emptied here from one whose
    // members were merely shown.
    const GroupCommitResult result = TakeOverGroupEdits(g_groupEditCopy, state->reset, g_ownScenarioTable);
    // Works from the live table, so it can run only after the takeover; the group last chosen in
    // the dialog is passed on to the focused chart.
    FollowCommit(result, state->group);
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
    g_groupEditCopyInUse = false;
}

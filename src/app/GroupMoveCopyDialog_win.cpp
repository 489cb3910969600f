/*
 * Runs a modal dialog on the shared edit copy of the group table and commits it only on OK.
 * RunGroupMoveCopyDialog claims the copy, fills it from the live table and passes the dialog a
 * MoveCopyState from its own stack. The move and copy buttons change the copy, refill both lists
 * from it and then have the enabling and the descriptions worked out again. After OK the commit
 * comes first and ShowGroupsEverywhere second, since the latter reads the live table. The claim on
 * the copy is held until all of this is done.
 */
#include "app/GroupMoveCopyDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "app/ChartSlots.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/GroupMoveCopy.h"
#include "app/GroupMoveCopyTexts.h"
#include "app/StockLists_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"

#include <cstring>

namespace {

struct MoveCopyState {
    GroupTable* table;
    // Moves change this together with the table. Copies leave it alone, because a group that
    // receives conditions or members keeps its number.
    GroupOrigins origins;
    bool copyMode;
};

// False until WM_INITDIALOG has stored the state and filled the lists, so that a WM_COMMAND
// arriving earlier never reaches a null state.
bool s_initialised = false;

// Controls shown in one mode only. The source list and its description are in neither array
// because both modes use them.
constexpr int kMoveOnly[] = {IDC_GROUP_LIST_LABEL, IDC_GROUP_UP, IDC_GROUP_DOWN};
constexpr int kCopyOnly[] = {IDC_GROUP_DESTINATION_LIST, IDC_COPY_TO_LABEL, IDC_COPY_FROM_LABEL, IDC_COPY_CONDITIONS,
                             IDC_COPY_MEMBERS, IDC_DESTINATION_DESCRIPTION};

// Gives LB_ERR (-1) without a selection, which the enabling rules and the move take as no group.
int Selection(HWND dialog, int list) { return static_cast<int>(SendDlgItemMessageW(dialog, list, LB_GETCURSEL, 0, 0)); }

// Both lists hold the 124 names; their selection and top line stay.
void FillList(HWND list, const GroupTable* table)
{
    const LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    // Drawing is off while 124 rows are replaced, which avoids flicker; switching it on again does
    // not repaint by itself, hence the InvalidateRect at the end.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const StockGroup& group : table->groups) {
        // A terminated local copy, so that a name filling its whole field cannot be read past its
        // end.
        char name[kGroupNameBytes];
        memcpy(name, group.name, sizeof name);
        name[kGroupNameBytes - 1] = 0;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(name).c_str()));
    }
    // LB_RESETCONTENT dropped the selection; passing -1 back simply leaves none.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    // Set after the selection, because LB_SETCURSEL may scroll the list to bring the row into
    // view.
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top < 0 ? 0 : top), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void FillGroupMoveCopyLists(HWND dialog, const MoveCopyState& state)
{
    // Both lists are refilled in either mode, so the hidden destination list already has the new
    // order when copy mode is chosen.
    FillList(GetDlgItem(dialog, IDC_GROUP_SOURCE_LIST), state.table);
    FillList(GetDlgItem(dialog, IDC_GROUP_DESTINATION_LIST), state.table);
    for (int id : kMoveOnly) ShowWindow(GetDlgItem(dialog, id), state.copyMode ? SW_HIDE : SW_SHOW);
    for (int id : kCopyOnly) ShowWindow(GetDlgItem(dialog, id), state.copyMode ? SW_SHOW : SW_HIDE);
}

void ShowDescription(HWND dialog, int id, const GroupTable* table, int g)
{
    char text[200] = "";
    // Without a selection the text stays empty and clears the description.
    if (IsGroupIndex(g)) DescribeGroupForMoveCopy(table->groups[g], text, sizeof text);
    SetDlgItemTextW(dialog, id, WideFromCp932(text).c_str());
}

void UpdateGroupMoveCopyState(HWND dialog, const MoveCopyState& state)
{
    const int source = Selection(dialog, IDC_GROUP_SOURCE_LIST);
    const int destination = Selection(dialog, IDC_GROUP_DESTINATION_LIST);
    const GroupMoveCopyEnabling enabling = MoveCopyEnabling(state.table, state.copyMode, source, destination);
    EnableWindow(GetDlgItem(dialog, IDC_GROUP_UP), enabling.up);
    EnableWindow(GetDlgItem(dialog, IDC_GROUP_DOWN), enabling.down);
    EnableWindow(GetDlgItem(dialog, IDC_COPY_CONDITIONS), enabling.copyConditions);
    EnableWindow(GetDlgItem(dialog, IDC_COPY_MEMBERS), enabling.copyMembers);
    ShowDescription(dialog, IDC_SOURCE_DESCRIPTION, state.table, source);
    // The destination's description is hidden in move mode and is brought up to date when copy
    // mode is entered.
    if (state.copyMode) ShowDescription(dialog, IDC_DESTINATION_DESCRIPTION, state.table, destination);
}

void Move(HWND dialog, MoveCopyState* state, int step)
{
    const int moved = MoveGroupUpDown(state->table, &state->origins, Selection(dialog, IDC_GROUP_SOURCE_LIST), step);
    if (moved < 0) return;
    // Must come before the refill: FillList restores the selection it finds, so the highlight
    // stays on the moved group and repeated clicks carry it on.
    SendDlgItemMessageW(dialog, IDC_GROUP_SOURCE_LIST, LB_SETCURSEL, static_cast<WPARAM>(moved), 0);
    FillGroupMoveCopyLists(dialog, *state);
}

void Copy(HWND dialog, MoveCopyState* state, bool conditions)
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const int source = Selection(dialog, IDC_GROUP_SOURCE_LIST);
    const int destination = Selection(dialog, IDC_GROUP_DESTINATION_LIST);
    // A refused copy leaves the table unchanged, so the refill below then shows the same content.
    if (conditions)
        CopyGroupConditions(state->table, source, destination);
    else
        CopyGroupMembers(state->table, source, destination);
    FillGroupMoveCopyLists(dialog, *state);
    SetCursor(previous);
}

INT_PTR CALLBACK GroupMoveCopyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, which is why that branch takes the state
    // from lParam.
    auto* state = reinterpret_cast<MoveCopyState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<MoveCopyState*>(lParam);
        // Matches the copyMode of false that the state starts with.
        CheckRadioButton(dialog, IDC_MOVE_MODE, IDC_COPY_MODE, IDC_MOVE_MODE);
        FillGroupMoveCopyLists(dialog, *state);
        UpdateGroupMoveCopyState(dialog, *state);
        s_initialised = true;
        return TRUE;
    }
    if (message != WM_COMMAND || !s_initialised) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_MOVE_MODE:
    case IDC_COPY_MODE:
        state->copyMode = LOWORD(wParam) == IDC_COPY_MODE;
        FillGroupMoveCopyLists(dialog, *state);
        break;
    case IDC_GROUP_UP:
        Move(dialog, state, -1);
        break;
    case IDC_GROUP_DOWN:
        Move(dialog, state, 1);
        break;
    case IDC_COPY_CONDITIONS:
        Copy(dialog, state, true);
        break;
    case IDC_COPY_MEMBERS:
        Copy(dialog, state, false);
        break;
    case IDC_GROUP_SOURCE_LIST:
    case IDC_GROUP_DESTINATION_LIST:
        // Only a changed selection affects the enabling; other notifications of the lists are left
        // unhandled.
        if (HIWORD(wParam) != LBN_SELCHANGE) return FALSE;
        break;
    case IDOK:
    case IDCANCEL:
        // Only closes the dialog; the caller decides from the result whether the edits are
        // committed.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
    // Reached by the cases that break: a change of mode, table or selection can each alter which
    // buttons apply.
    UpdateGroupMoveCopyState(dialog, *state);
    return TRUE;
}

void ShowGroupsEverywhere()
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RebuildGroupMenus();
    // Slots without a combo are skipped. Both the names and the group selected come from the state
    // after the commit.
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (g_frameWindows.groupCombos[slot]) FillGroupNameCombo(g_frameWindows.groupCombos[slot], CurrentSlot(slot).group);
    // Hidden lists are not filled; a visible one is given its chart's stock code along with the
    // group.
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (g_frameWindows.stockLists[slot] && IsWindowVisible(g_frameWindows.stockLists[slot]))
            FillGroupMemberList(CurrentSlot(slot).group, g_frameWindows.stockLists[slot], CurrentSlot(slot).code);
    RedrawAllCharts();
    SetCursor(previous);
}

}  // namespace

INT_PTR RunGroupMoveCopyDialog()
{
    if (!g_groupTable || !g_groupEditCopy) return 0;
    // The edit copy is shared with other users, so whoever holds it blocks the dialog here, before
    // anything is overwritten.
    if (g_groupEditCopyInUse) {
        ShowMessageText(GetMainWindowRef(), kTextSimulatorHoldsGroups, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return 0;
    }
    g_groupEditCopyInUse = true;
    // A fresh copy on every opening, so edits from a cancelled run do not come back.
    memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
    MoveCopyState state = {g_groupEditCopy, {}, false};
    // The initialiser leaves all origins at 0, which would declare every group to come from group
    // 0; each must start as its own index.
    ResetGroupOrigins(&state.origins);
    // The flag is static and still true from an earlier opening, so it is cleared before the new
    // dialog sends messages.
    s_initialised = false;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_GROUP_MOVE_COPY),
                                           g_frameWindows.frame, GroupMoveCopyDlgProc, reinterpret_cast<LPARAM>(&state));
    if (result == IDOK) {
        CommitGroupEdits(g_groupEditCopy, state.origins);
        ShowGroupsEverywhere();
    }
    // Released only now, because the commit above still reads the edit copy.
    g_groupEditCopyInUse = false;
    return result;
}

/*
 * Carries out the commands on the focused chart's group. FocusedGroup resolves the group from the
 * selected slot, and a command that gets -1 from it ends without a message. Sort settings are
 * written straight into the live g_groupTable, while removing, clearing, adding and importing go
 * through shared routines; where a list has to follow here, RefreshGroupLists refills it from the
 * table, so the list boxes are only a view. The clipboard copy runs a small dialog, formats the
 * group into a buffer and saves the dialog's choices in the settings.
 */
#include "app/GroupCommands_win.h"

#include "../../resources/ResourceIds.h"
#include "analysis/GroupCodeList.h"
#include "analysis/GroupExtraction.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameGroups.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameWindows_win.h"
#include "app/GroupDialogsTexts.h"
#include "app/StockLists.h"
#include "app/StockLists_win.h"
#include "platform/Clipboard_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/Limits.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Label and pattern, each ended by a zero byte; the literal's own terminator adds the second zero
// that ends the whole list.
constexpr char kCodeListFilter[] = "(*.txt)\0*.txt\0";

// The focused chart's group, or -1 without a focused chart.
int FocusedGroup()
{
    const int slot = g_frame.selectedSlot;
    if (!g_groupTable) return -1;
    // IsShownSlot is tested first, so CurrentSlot is read only for a shown slot. A slot whose
    // group number is out of range counts as having no group.
    return IsShownSlot(slot) && IsGroupIndex(CurrentSlot(slot).group) ? CurrentSlot(slot).group : -1;
}

HWND Frame() { return g_frameWindows.frame; }

void Tell(const char* text, uint32_t style) { ShowMessageText(Frame(), text, kProgramTitle, style); }

// The choices of dialog 313, kept in the settings between copies.
struct CopyFormat {
    // Filled from groupCopyOptions[0]; withBullet comes from groupCopyOptions[1].
    bool withNames;
    bool withBullet;
};

}  // namespace

void RefreshGroupLists(int group)
{
    // Several charts can show the same group, so an edit made from one of them has to reach the
    // lists of the others.
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (IsShownSlot(slot) && CurrentSlot(slot).group == group)
            FillGroupMemberList(group, g_frameWindows.stockLists[slot], 0);
}

void SelectStockInList(int group, HWND list, PackedStockCode code)
{
    const int row = FrameGroupRowOf(group, code);
    // A null list or a code without a row leaves the selection alone. LB_SETCURSEL sends no
    // LBN_SELCHANGE, so the parent does not react as to a user's click.
    if (list && row >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

bool GetSelectedStockInFocusedList(PackedStockCode* code)
{
    const int group = FocusedGroup();
    if (group < 0) return false;
    const int row = FrameDisplayListSelection(g_frame.selectedSlot);
    // The row comes from the list box but the member from the table, so the row is checked against
    // the table's count. The caller's code is written only on success.
    if (row < 0 || row >= FrameGroupMemberCount(group)) return false;
    *code = FrameGroupMember(group, row);
    return true;
}

void SetFocusedGroupSortOrder(int order)
{
    const int group = FocusedGroup();
    if (group < 0) return;
    g_groupTable->groups[group].sortOrder = static_cast<uint16_t>(order);
    // SortGroup is handed only the table and the group number, so the new order must already be in
    // the record.
    SortGroup(g_groupTable, group);
    RefreshGroupLists(group);
}

void SetFocusedGroupSortKey(uint16_t code)
{
    const int group = FocusedGroup();
    if (group < 0) return;
    StockGroup& target = g_groupTable->groups[group];
    if (target.sortKey != code) target.sortKey = code;
    // Runs even when the key is unchanged, so choosing the same key again still sorts the members
    // anew.
    SortGroup(g_groupTable, group);
    RefreshGroupLists(group);
}

void RemoveSelectedStockFromGroup()
{
    PackedStockCode code = 0;
    // Success here implies a focused group, which is why the group fetched next is not checked
    // again.
    if (!GetSelectedStockInFocusedList(&code)) return;
    const int group = FocusedGroup();
    RemoveStockFromGroup(code, group);
    RefreshGroupLists(group);
}

void ClearFocusedGroup()
{
    const int group = FocusedGroup();
    if (group < 0) return;
    // Through the extraction's routine: the members' bits go with them.
    ClearGroupMembers(group);
    RefreshGroupLists(group);
}

void AddPanelStockToItsGroup()
{
    const int group = FocusedGroup();
    // A group of 0 or more also means that the selected slot is shown, so its stock code can be
    // read.
    if (group >= 0) AddStockToGroup(CurrentSlot(g_frame.selectedSlot).code, group);
}

void AddFocusedStockToGroup(int group, bool useChartStock)
{
    // The focused group serves only as the test that a chart is focused; the stock goes into the
    // group passed in.
    if (FocusedGroup() < 0 || !IsGroupIndex(group)) return;
    PackedStockCode code = CurrentSlot(g_frame.selectedSlot).code;
    // The code starts as the chart's stock and is replaced only when the list's selection is
    // wanted; without a selection nothing is added.
    if (!useChartStock && !GetSelectedStockInFocusedList(&code)) return;
    AddStockToGroup(code, group);
}

void PurgeGroupsAndRefreshLists()
{
    // Must come before the refill, which would otherwise list the members from before the purge.
    PurgeUnknownStocksAndReextract();
    RefreshChartGroupLists();
}

// --- The clipboard copy -----------------------------------------------------------

INT_PTR CALLBACK ClipboardFormatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // The pointer leads to a CopyFormat on the caller's stack, which outlives the dialog
        // because DialogBoxParamW returns only after it has closed.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const CopyFormat* format = reinterpret_cast<const CopyFormat*>(lParam);
        CheckRadioButton(dialog, IDC_COPY_CODES_ONLY, IDC_COPY_CODES_NAMES,
                         format->withNames ? IDC_COPY_CODES_NAMES : IDC_COPY_CODES_ONLY);
        CheckDlgButton(dialog, IDC_COPY_BULLET, format->withBullet ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND: {
        CopyFormat* format = reinterpret_cast<CopyFormat*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK) {
            // The choices are written back on OK alone; a cancel leaves the caller's struct as it
            // was.
            format->withNames = IsDlgButtonChecked(dialog, IDC_COPY_CODES_NAMES) == BST_CHECKED;
            format->withBullet = IsDlgButtonChecked(dialog, IDC_COPY_BULLET) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

void CopyFocusedGroupToClipboard()
{
    const int group = FocusedGroup();
    if (group < 0) return;
    CopyFormat format = {g_settings.groupCopyOptions[0] != 0, g_settings.groupCopyOptions[1] != 0};
    if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_GROUP_COPY_FORMAT), Frame(),
                        ClipboardFormatDlgProc, reinterpret_cast<LPARAM>(&format)) != IDOK)
        return;
    auto text = std::make_unique<char[]>(kGroupClipboardBytes);
    const size_t length = FormatGroupClipboardText(g_groupTable->groups[group], format.withNames, format.withBullet,
                                                   text.get(), kGroupClipboardBytes);
    // Saved before the clipboard is tried, so the choice is remembered even when that fails; a
    // cancelled dialog has already returned and saves nothing.
    g_settings.groupCopyOptions[0] = format.withNames ? 1 : 0;
    g_settings.groupCopyOptions[1] = format.withBullet ? 1 : 0;
    if (!PutTextOnClipboard(Frame(), text.get(), length)) {
        Tell(kTextClipboardFailed, kMsgOk | kMsgIconExclamation);
        return;
    }
    Tell(kTextGroupCopied, kMsgOk | kMsgIconInformation);
}

// --- The import -------------------------------------------------------------------

void ImportGroupFromTextFile()
{
    const int group = FocusedGroup();
    if (group < 0) return;
    if (ShowMessageText(Frame(), kTextImportQuestion, kProgramTitle, kMsgYesNo | kMsgIconQuestion) != kAnswerYes) return;
    char path[kMaxPathBytes] = "";
    if (!ChooseOpenFileTitled(GetModuleHandleW(nullptr), Frame(), kTextImportTitle, path, kCodeListFilter)) return;
    int64_t size = 0;
    char* text = LoadWholeFile(path, &size, false);
    if (!text) return;
    auto parse = std::make_unique<CodeListParse>();
    ParseCodeList(text, size, parse.get());
    // The text is needed only for parsing; the import below works from the parse result alone.
    FreeWholeFile(text);
    // Both refusals return before the lists are refilled; only an import that took place goes on.
    switch (ImportCodeListIntoGroup(group, *parse)) {
    case CodeListImport::NotManual: Tell(kTextImportAutomatic, kMsgOk | kMsgIconExclamation); return;
    case CodeListImport::NoCode: Tell(kTextImportNoCode, kMsgOk | kMsgIconExclamation); return;
    case CodeListImport::Imported: break;
    }
    // Reaching the limit is no refusal: the import has already been made, and the user is told
    // before the lists follow.
    if (parse->hitLimit) Tell(kTextImportLimit, kMsgOk | kMsgIconExclamation);
    RefreshGroupLists(group);
}

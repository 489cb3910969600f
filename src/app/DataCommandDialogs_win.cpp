/*
 * Two modal dialogs and the menu commands that open them. Each Run function hands its dialog
 * procedure a pointer through the creation parameter; the procedure keeps it in the window's user
 * data and writes the answer through it just before closing with 1. Cancel closes with 0 and
 * leaves the caller's output untouched. The menu commands pass the answers on to the data
 * commands, which ask for confirmation and do the work.
 */
#include "app/DataCommandDialogs_win.h"

#include "app/DataCommands.h"
#include "app/DataCommandsTexts.h"
#include "app/FrameWindows_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "../../resources/ResourceIds.h"
#include "stockdb/DataMaintenance.h"

#include <cstdio>

namespace {

// Counts the terminating null, so at most 63 typed characters are read.
constexpr int kDateEntryChars = 64;

// Lives on the stack of RunBackupListDialog; the pointers stay valid because the dialog is modal
// and ends before that function returns.
struct BackupListState {
    const BackupList* list;
    char* nameOut;
    int nameBytes;
};

INT_PTR CALLBACK DateEntryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        SetFocus(GetDlgItem(dialog, IDC_DATE_ENTRY));
        // FALSE keeps the focus set above; TRUE would let the dialog manager move it to the first
        // control.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            wchar_t wide[kDateEntryChars] = {};
            GetDlgItemTextW(dialog, IDC_DATE_ENTRY, wide, kDateEntryChars);
            auto* date = reinterpret_cast<PackedDate*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
            // A text that does not parse leaves the dialog open, with the focus back in the field
            // for another try.
            if (ParseDateEntry(Cp932FromWide(wide).c_str(), date)) {
                EndDialog(dialog, 1);
            } else {
                ShowMessageText(dialog, kTextDateEntryError, kTextDateEntryErrorCaption, kMsgOk);
                SetFocus(GetDlgItem(dialog, IDC_DATE_ENTRY));
            }
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK BackupListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        const auto* state = reinterpret_cast<const BackupListState*>(lParam);
        HWND box = GetDlgItem(dialog, IDC_BACKUP_LIST);
        for (int i = 0; i < state->list->count; ++i) {
            char line[64];
            FormatBackupListName(state->list->names[i], line, sizeof line);
            // The temporary wide string lives until SendMessageW returns, which is long enough for
            // the list box to take the text.
            SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(line).c_str()));
        }
        SendMessageW(box, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            const auto* state = reinterpret_cast<const BackupListState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
            const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_BACKUP_LIST, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives -1 when nothing is selected, as with an empty list. The row
            // number indexes names directly, so the box must keep the order in which the rows were
            // added.
            if (chosen < 0 || chosen >= state->list->count) {
                ShowMessageText(dialog, kTextBackupListNoSelection, kTextBackupListNoSelectionCaption, kMsgOk);
                return TRUE;
            }
            // The caller gets the set's own name, not the formatted text of the row.
            snprintf(state->nameOut, static_cast<size_t>(state->nameBytes), "%s", state->list->names[chosen]);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

INT_PTR RunDateEntryDialog(HWND owner, PackedDate* date)
{
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DATE_ENTRY), owner, DateEntryDlgProc,
                           reinterpret_cast<LPARAM>(date));
}

bool RunBackupListDialog(const BackupList* list, char* nameOut, int nameBytes)
{
    BackupListState state = {list, nameOut, nameBytes};
    // Both Cancel (0) and a dialog that could not be created (-1) count as no choice.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BACKUP_LIST), g_frameWindows.frame,
                           BackupListDlgProc, reinterpret_cast<LPARAM>(&state)) == 1;
}

void DeleteRecordsOfDateMenuCommand()
{
    PackedDate date = 0;
    if (RunDateEntryDialog(g_frameWindows.frame, &date) != 1) return;
    DeleteRecordsOfDateCommand(date);
}

// The chooser goes in as a function pointer, so the command itself needs no window code.
void RestoreFromBackupMenuCommand() { RestoreFromBackupCommand(RunBackupListDialog); }

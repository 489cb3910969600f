/*
 * Runs a modal dialog that edits a signal file image in memory, with the user's groups and
 * scenarios in two lists and the file's entries and scenarios in two others. OpenSignalFileEditor
 * owns the image and the editor state while the dialog runs, and the dialog reaches them through a
 * pointer stored in its window. Most commands follow one path: the typed description goes into the
 * image, the image is changed, and RefreshLists rebuilds the controls from it. Maps in the state
 * tie a listed group or scenario to its place in the file, and UpdateButtons uses them to keep the
 * lists' selections in step.
 */
#include "app/SignalFileEditor_win.h"

#include "../../resources/ResourceIds.h"
#include "analysis/SignalEditor.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameWindows_win.h"
#include "app/GroupDialogsTexts.h"
#include "app/StockLists.h"
#include "platform/Cp932_win.h"
#include "platform/FileErrors.h"
#include "platform/Ui.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/CsvText.h"
#include "stockdb/Limits.h"
#include "stockdb/SettingsImage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Pairs of label and pattern, each ended by a zero. The zero the compiler adds to the literal is
// the second one that ends the whole list.
constexpr char kSignalFileFilter[] = " (*.dat)\0*.dat\0";
constexpr int kDescriptionChars = 1024;

SignalEditorState* StateOf(HWND dialog)
{
    return reinterpret_cast<SignalEditorState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The selected position, or -1 (LB_ERR) when nothing is selected. It counts within the list box
// and is not an index into the tables behind it.
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0)); }

void FillList(HWND dialog, int id, int count, const char* (*nameOf)(const SignalEditorState&, int),
              const SignalEditorState& state)
{
    HWND list = GetDlgItem(dialog, id);
    // Read before the reset, which clears the selection. It is kept by position, not by item:
    // after entry 1 of 3 is removed, the former entry 2 is selected, but after entry 2 is removed
    // nothing is.
    const int selected = Selection(dialog, id);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int k = 0; k < count; ++k) {
        char name[kGroupNameBytes + 1] = {};
        // The precision limits how far a name is read, so a name field without a closing zero does
        // no harm.
        snprintf(name, sizeof name, "%.*s", kGroupNameBytes - 1, nameOf(state, k));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(name).c_str()));
    }
    if (selected < count) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

const char* ListedGroupName(const SignalEditorState& state, int k)
{
    // Goes from the list position to the index in the group table, since the list need not show
    // every group.
    return g_groupTable->groups[state.listedGroups[k]].name;
}
const char* EntryName(const SignalEditorState& state, int k) { return state.image->entries[k].name; }
const char* FileScenarioName(const SignalEditorState& state, int k)
{
    return state.image->scenarioTable.scenarios[k].name;
}
const char* ListedScenarioName(const SignalEditorState& state, int k)
{
    // The scenario table may be absent, unlike the group table, without which the editor does not
    // open.
    return g_ownScenarioTable ? g_ownScenarioTable->scenarios[state.listedScenarios[k]].name : "";
}

// The description typed so far goes into the image, so that no refresh
// throws it away.
void KeepDescription(HWND dialog, SignalEditorState* state)
{
    wchar_t wide[kDescriptionChars] = L"";
    GetDlgItemTextW(dialog, IDC_SE_DESCRIPTION, wide, kDescriptionChars);
    // A character takes at most two bytes in code page 932, so the longest text read above fits
    // with its zero.
    char text[kDescriptionChars * 2] = "";
    // When the conversion fails, the description already in the image stays.
    if (!WideToCp932(wide, text, sizeof text)) return;
    char cut[kSignalDescriptionTextBytes + 1];
    // The edit box limits characters while the image field is measured in bytes, so a text of
    // two-byte characters can still be too long and is cut here.
    CopyCp932Cut(text, cut, sizeof cut);
    // The whole field is cleared first, so that a shorter text leaves no tail of a longer one.
    memset(state->image->description, 0, sizeof state->image->description);
    memcpy(state->image->description, cut, strlen(cut));
}

// Brings the partner list's selection in line with the list named by listId and then enables the
// buttons that fit. With -1, as after a refresh, the user's groups and scenarios lead and the
// file's lists follow. Setting a selection by message sends no LBN_SELCHANGE, so the lists do not
// set each other off in a loop.
void UpdateButtons(HWND dialog, SignalEditorState* state, int listId)
{
    const int group = Selection(dialog, IDC_SE_GROUPS), scenario = Selection(dialog, IDC_SE_SCENARIOS);
    if (listId == IDC_SE_GROUPS || listId == -1)
        SendDlgItemMessageW(dialog, IDC_SE_ENTRIES, LB_SETCURSEL,
                            static_cast<WPARAM>(group >= 0 ? state->groupEntryMap[group] : -1), 0);
    if (listId == IDC_SE_SCENARIOS || listId == -1)
        SendDlgItemMessageW(dialog, IDC_SE_FILE_SCENARIOS, LB_SETCURSEL,
                            static_cast<WPARAM>(scenario >= 0 ? state->scenarioSlotMap[scenario] : -1), 0);
    const int entry = Selection(dialog, IDC_SE_ENTRIES), fileScenario = Selection(dialog, IDC_SE_FILE_SCENARIOS);
    if (listId == IDC_SE_ENTRIES) {
        int position = -1;
        // The map runs from group to entry, so the way back is a search. The last match wins, and
        // with no match or no entry selected the position stays -1, which clears the group
        // selection.
        for (int k = 0; k < state->listedGroupCount; ++k)
            if (entry >= 0 && state->groupEntryMap[k] == entry) position = k;
        SendDlgItemMessageW(dialog, IDC_SE_GROUPS, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    }
    if (listId == IDC_SE_FILE_SCENARIOS) {
        int position = -1;
        for (int k = 0; k < state->listedScenarioCount; ++k)
            if (fileScenario >= 0 && state->scenarioSlotMap[k] == fileScenario) position = k;
        SendDlgItemMessageW(dialog, IDC_SE_SCENARIOS, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    }
    // The selections are read again because the steps above may have moved them.
    const SignalEditorButtons buttons =
        SignalEditorButtonStates(*state, Selection(dialog, IDC_SE_GROUPS), Selection(dialog, IDC_SE_SCENARIOS),
                                 Selection(dialog, IDC_SE_ENTRIES), Selection(dialog, IDC_SE_FILE_SCENARIOS));
    EnableWindow(GetDlgItem(dialog, IDC_SE_COPY_GROUP), buttons.copyGroup);
    EnableWindow(GetDlgItem(dialog, IDC_SE_COPY_SCENARIO), buttons.copyScenario);
    EnableWindow(GetDlgItem(dialog, IDC_SE_RESET), buttons.resetAll);
    EnableWindow(GetDlgItem(dialog, IDC_SE_REMOVE_ENTRY), buttons.removeEntry);
    EnableWindow(GetDlgItem(dialog, IDC_SE_REMOVE_SCENARIO), buttons.removeScenario);
}

void RefreshLists(HWND dialog, SignalEditorState* state)
{
    // The source lists are renewed first, because the fills below take their counts and name
    // indexes from the state.
    ListSignalEditorSources(state, g_groupTable, g_ownScenarioTable);
    FillList(dialog, IDC_SE_GROUPS, state->listedGroupCount, ListedGroupName, *state);
    FillList(dialog, IDC_SE_SCENARIOS, state->listedScenarioCount, ListedScenarioName, *state);
    FillList(dialog, IDC_SE_ENTRIES, state->image->entryCount, EntryName, *state);
    FillList(dialog, IDC_SE_FILE_SCENARIOS, state->image->scenarioCount, FileScenarioName, *state);
    // One zeroed byte more than the field, so that the text ends even when the field is full.
    char description[kSignalDescriptionBytes + 1] = {};
    memcpy(description, state->image->description, kSignalDescriptionBytes);
    SetDlgItemTextW(dialog, IDC_SE_DESCRIPTION, WideFromCp932(description).c_str());
    // Comes last, as it reads the selections the refilled lists ended up with.
    UpdateButtons(dialog, state, -1);
}

void FillManualGroupCombo(HWND dialog, SignalEditorState* state)
{
    HWND combo = GetDlgItem(dialog, IDC_SE_MANUAL_GROUPS);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int k = 0; k < state->manualGroupCount; ++k) {
        char name[kGroupNameBytes + 1] = {};
        snprintf(name, sizeof name, "%.*s", kGroupNameBytes - 1, g_groupTable->groups[state->manualGroups[k]].name);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(name).c_str()));
    }
    // A refill goes back to the first group, whichever was chosen before.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The box can be used only while signalFileOpened is 1, and the dialog starts with it at 0.
    EnableWindow(combo, state->signalFileOpened == 1);
}

void Refuse(bool accepted)
{
    if (!accepted) BeepRefusal();
}

void SaveFile(HWND dialog, SignalEditorState* state)
{
    KeepDescription(dialog, state);
    // The text is handed over as a copy, apart from the image that the call below works on.
    char description[kSignalDescriptionBytes + 1] = {};
    memcpy(description, state->image->description, kSignalDescriptionBytes);
    // This happens before the path is asked for, so the image stays prepared even when the user
    // cancels the save.
    PrepareSignalImageForSave(state->image, description);
    char path[kMaxPathBytes] = "";
    if (!ChooseSaveFileWithExtension(GetModuleHandleW(nullptr), dialog, IDS_SIGNAL_SAVE_TITLE, path, kSignalFileFilter,
                                     L"dat"))
        return;
    const int32_t error = SaveSignalImage(path, state->image);
    if (error == 0) return;
    char why[256], text[kMaxPathBytes + 512];
    DescribeFileError(error, why, sizeof why);
    snprintf(text, sizeof text, kTextSignalSaveFailed, why, path);
    ShowMessageText(dialog, text, kProgramTitle, kMsgOk | kMsgIconStop);
}

void OpenFile(HWND dialog, SignalEditorState* state)
{
    char path[kMaxPathBytes] = "";
    if (!ChooseOpenFileTitled(GetModuleHandleW(nullptr), dialog, kTextSignalOpenTitle, path, kSignalFileFilter)) return;
    // On an error the controls are left as they were. On success the lists, the description and
    // the manual group box are all refilled from the state.
    const int32_t result = OpenSignalFileInEditor(state, path);
    if (result != 0) {
        ShowMessageText(dialog, SignalFileErrorText(result), kProgramTitle, kMsgOk | kMsgIconExclamation);
        return;
    }
    RefreshLists(dialog, state);
    FillManualGroupCombo(dialog, state);
}

// Only a choice made in the dropped-down list writes into a group: the
// arrow keys on the closed box change the selection too.
void OnManualGroupChosen(HWND dialog, SignalEditorState* state)
{
    // The position counts within manualGroups, in the order FillManualGroupCombo added them.
    // CB_ERR is -1 and is turned away below without a beep.
    const int position = static_cast<int>(SendDlgItemMessageW(dialog, IDC_SE_MANUAL_GROUPS, CB_GETCURSEL, 0, 0));
    const int entry = Selection(dialog, IDC_SE_ENTRIES);
    if (entry < 0) {
        BeepRefusal();
        return;
    }
    if (position < 0 || position >= state->manualGroupCount) return;
    if (!CopySignalEntryToGroup(state, entry, position)) {
        BeepRefusal();
        return;
    }
    KeepDescription(dialog, state);
    RefreshLists(dialog, state);
    FillManualGroupCombo(dialog, state);
    // The copy changed one of the user's groups, so the menus and the chart group lists that show
    // them are renewed as well.
    RebuildGroupMenus();
    RefreshChartGroupLists();
}

void OnCommand(HWND dialog, SignalEditorState* state, int id, int code)
{
    // Both a pick in the open list and an arrow key on the closed box send CBN_SELENDOK. Only the
    // dropped state tells them apart.
    const bool dropped = id == IDC_SE_MANUAL_GROUPS && SendDlgItemMessageW(dialog, id, CB_GETDROPPEDSTATE, 0, 0);
    switch (id) {
    case IDC_SE_GROUPS:
    case IDC_SE_SCENARIOS:
        // A double click does what the copy button beside the list does. Other notifications fall
        // through to the selection handling below.
        if (code == LBN_DBLCLK) {
            KeepDescription(dialog, state);
            const bool accepted = id == IDC_SE_GROUPS
                                      ? AddSignalEntryFromGroup(state, g_groupTable, Selection(dialog, id))
                                      : AddScenarioToSignalFile(state, g_groupTable, g_ownScenarioTable, Selection(dialog, id));
            // The lists are refreshed even after a refusal, which only adds the beep.
            Refuse(accepted);
            RefreshLists(dialog, state);
            return;
        }
        [[fallthrough]];
    case IDC_SE_ENTRIES:
    case IDC_SE_FILE_SCENARIOS:
        if (code == LBN_SELCHANGE) UpdateButtons(dialog, state, id);
        return;
    case IDC_SE_COPY_GROUP:
        KeepDescription(dialog, state);
        Refuse(AddSignalEntryFromGroup(state, g_groupTable, Selection(dialog, IDC_SE_GROUPS)));
        RefreshLists(dialog, state);
        return;
    case IDC_SE_COPY_SCENARIO:
        KeepDescription(dialog, state);
        Refuse(AddScenarioToSignalFile(state, g_groupTable, g_ownScenarioTable, Selection(dialog, IDC_SE_SCENARIOS)));
        RefreshLists(dialog, state);
        return;
    case IDC_SE_REMOVE_ENTRY:
        KeepDescription(dialog, state);
        // The selection is read before RefreshLists, while the position still fits the list on
        // screen.
        Refuse(RemoveSignalEntry(state, Selection(dialog, IDC_SE_ENTRIES)));
        RefreshLists(dialog, state);
        return;
    case IDC_SE_REMOVE_SCENARIO:
        KeepDescription(dialog, state);
        Refuse(RemoveScenarioFromSignalFile(state, Selection(dialog, IDC_SE_FILE_SCENARIOS)));
        RefreshLists(dialog, state);
        return;
    case IDC_SE_RESET:
        // The typed description is not kept here: the image starts anew and the refresh shows the
        // new image's text.
        InitSignalWorkImage(state, g_settings.indicatorParams);
        RefreshLists(dialog, state);
        return;
    case IDC_SE_MANUAL_GROUPS:
        if (code == CBN_SELENDOK && dropped) OnManualGroupChosen(dialog, state);
        return;
    case IDC_SE_SAVE: SaveFile(dialog, state); return;
    case IDC_SE_OPEN: OpenFile(dialog, state); return;
    case IDOK:
    // Both buttons close alike and write no file. Entries already copied into manual groups stay
    // there.
    case IDCANCEL: EndDialog(dialog, id); return;
    default: return;
    }
}

}  // namespace

INT_PTR CALLBACK SignalFileEditorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Stored before the controls are filled, because setting the description text already
        // sends WM_COMMAND notifications back to this procedure.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SignalEditorState* state = reinterpret_cast<SignalEditorState*>(lParam);
        state->signalFileOpened = 0;
        SendDlgItemMessageW(dialog, IDC_SE_DESCRIPTION, EM_LIMITTEXT, kSignalDescriptionTextBytes, 0);
        RefreshLists(dialog, state);
        FillManualGroupCombo(dialog, state);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // A notification that arrives before WM_INITDIALOG finds no state and is dropped.
        if (SignalEditorState* state = StateOf(dialog)) OnCommand(dialog, state, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void OpenSignalFileEditor()
{
    // The dialog's functions use the group table without testing it, so this check has to stay
    // ahead of them.
    if (!g_groupTable) return;
    std::unique_ptr<SignalSettings> image(new (std::nothrow) SignalSettings);
    auto state = std::unique_ptr<SignalEditorState>(new (std::nothrow) SignalEditorState{});
    if (!image || !state) {
        BeepRefusal();
        return;
    }
    // The state only borrows the image. Both live until DialogBoxParamW returns, which is after
    // the dialog has closed, so the raw pointers stay valid throughout.
    state->image = image.get();
    InitSignalWorkImage(state.get(), g_settings.indicatorParams);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SIGNAL_FILE_EDITOR), g_frameWindows.frame,
                    SignalFileEditorDlgProc, reinterpret_cast<LPARAM>(state.get()));
}

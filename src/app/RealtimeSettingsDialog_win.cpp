/*
 * Shows a modal dialog whose state lives on the opener's stack and reaches the dialog procedure
 * through DWLP_USER. While it is open, the edit fields hold the numbers as text, and arrow clicks
 * and other commands read them again to draw the estimate. OnOk checks both numbers and moves the
 * controls' contents into the working copy. The private settings change after the dialog has
 * closed with IDOK, so leaving it in another way needs no undoing.
 */
#include "app/RealtimeSettingsDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "app/DialogChecks.h"
#include "online/RealtimeSettings.h"
#include "online/RealtimeSettingsTexts.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/StockTable.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace {

// Filled from the private settings before the dialog opens. While it runs, OnOk is the one place
// that changes it.
struct RealtimeDialogState {
    RealtimeSettingsValues working;
};

// Filling the edits makes them send change commands when the state pointer is already set. Until
// this is true the procedure ignores them, so no estimate is drawn from a half-filled dialog.
bool s_initialised = false;

// Reads the whole text whatever its length; the extra character is for the closing zero. The
// parser takes narrow text, hence the conversion, and its result goes into present, so callers can
// tell a missing number from a typed 0.
TypedNumber ReadTypedNumber(HWND dialog, int id)
{
    HWND edit = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    TypedNumber typed = {};
    typed.present = ParseDialogNumber(Cp932FromWide(text.c_str()).c_str(), &typed.value);
    return typed;
}

void ShowNumber(HWND dialog, int id, int32_t value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }

void DrawEstimate(HWND dialog, const RealtimeDialogState& state)
{
    char text[512];
    // -1 means there is no stock table, which differs from a table holding 0 stocks.
    const int32_t stocks = g_stockTable ? g_stockTable->count : -1;
    FormatRealtimeEstimate(ReadTypedNumber(dialog, IDC_POLL_INTERVAL), ReadTypedNumber(dialog, IDC_DAILY_LIMIT),
                           state.working, stocks, text, sizeof text);
    SetDlgItemTextW(dialog, IDC_REALTIME_ESTIMATE, WideFromCp932(text).c_str());
}

void FillRealtimeDialog(HWND dialog, const RealtimeDialogState& state)
{
    ShowNumber(dialog, IDC_POLL_INTERVAL, state.working.interval);
    ShowNumber(dialog, IDC_DAILY_LIMIT, state.working.limit);
    // A stored value other than kSlowDownOff shows as on.
    CheckRadioButton(dialog, IDC_SLOW_DOWN_ON, IDC_SLOW_DOWN_OFF,
                     state.working.slowDown == kSlowDownOff ? IDC_SLOW_DOWN_OFF : IDC_SLOW_DOWN_ON);
    // The batch buttons need consecutive ids: choice 2 is IDC_BATCH_FIRST + 2. OnOk reads them
    // back by the same numbering.
    CheckRadioButton(dialog, IDC_BATCH_FIRST, IDC_BATCH_FIRST + kBatchChoices - 1,
                     IDC_BATCH_FIRST + BatchChoiceOf(state.working.batch));
    // Comes last because the estimate reads the numbers back from the edits filled above.
    DrawEstimate(dialog, state);
}

// An arrow of either up-down: the procedure steps the edit itself.
void StepByArrow(HWND dialog, const RealtimeDialogState& state, int spin, bool up)
{
    // The up-down's id selects edit, step and range together. Any other id would count as the
    // daily limit, so the procedure lets just the two known ones through.
    const bool interval = spin == IDC_POLL_INTERVAL_SPIN;
    const int edit = interval ? IDC_POLL_INTERVAL : IDC_DAILY_LIMIT;
    const int32_t value = interval ? StepRealtimeNumber(ReadTypedNumber(dialog, edit), up, kPollIntervalStep,
                                                        kPollIntervalMin, kPollIntervalMax)
                                   : StepRealtimeNumber(ReadTypedNumber(dialog, edit), up, kDailyLimitStep,
                                                        kDailyLimitMin, kDailyLimitMax);
    ShowNumber(dialog, edit, value);
    DrawEstimate(dialog, state);
}

// The focus moves after the message box has closed. Selecting the whole text lets the next key
// replace the refused number, and the dialog stays open.
void RefuseInput(HWND dialog, const char* text, int edit)
{
    ShowMessageText(dialog, text, kTextInputErrorCaption, kMsgOk);
    HWND control = GetDlgItem(dialog, edit);
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
}

void OnOk(HWND dialog, RealtimeDialogState* state)
{
    const TypedNumber interval = ReadTypedNumber(dialog, IDC_POLL_INTERVAL);
    const TypedNumber limit = ReadTypedNumber(dialog, IDC_DAILY_LIMIT);
    // Both numbers are checked before the working copy is touched or a value is narrowed to 32
    // bits. The result tells which edit to go back to: 1 the interval, 2 the limit.
    const int refused = CheckRealtimeNumbers(interval, limit);
    if (refused == 1) return RefuseInput(dialog, kTextIntervalRefused, IDC_POLL_INTERVAL);
    if (refused == 2) return RefuseInput(dialog, kTextLimitRefused, IDC_DAILY_LIMIT);
    state->working.interval = static_cast<int32_t>(interval.value);
    state->working.limit = static_cast<int32_t>(limit.value);
    state->working.slowDown = IsDlgButtonChecked(dialog, IDC_SLOW_DOWN_OFF) == BST_CHECKED ? kSlowDownOff : kSlowDownOn;
    // The first batch choice is the fallback: it holds when none of the later buttons is checked.
    int choice = 0;
    for (int c = 1; c < kBatchChoices; ++c)
        if (IsDlgButtonChecked(dialog, IDC_BATCH_FIRST + c) == BST_CHECKED) choice = c;
    state->working.batch = BatchOfChoice(choice);
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK RealtimeSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<RealtimeDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillRealtimeDialog(dialog, *reinterpret_cast<RealtimeDialogState*>(lParam));
        s_initialised = true;
        return TRUE;
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the pointer, so state can
    // still be null here.
    if (!state || !s_initialised) return FALSE;
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS) return FALSE;
        if (header->idFrom != IDC_POLL_INTERVAL_SPIN && header->idFrom != IDC_DAILY_LIMIT_SPIN) return FALSE;
        // The control keeps its default range, in which the up arrow gives a
        // negative delta; its own position is never used.
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        StepByArrow(dialog, *state, static_cast<int>(header->idFrom), change->iDelta < 0);
        // The answer to the notification goes through DWLP_MSGRESULT, where TRUE stops the control
        // from moving its own position. The TRUE returned below just says the message was handled.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOk(dialog, state);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    // Edit changes and button clicks both land here, so the estimate follows the typing.
    default:
        DrawEstimate(dialog, *state);
        return TRUE;
    }
}

}  // namespace

void OpenRealtimeSettingsDialog()
{
    // Where the program's questions are recorded rather than shown, nothing
    // is asked and nothing changes.
    if (IsUiRecorded()) return;
    RealtimeDialogState state = {};
    state.working = {g_privateSettings.pollIntervalSeconds, g_privateSettings.dailyApiLimit, g_privateSettings.slowDown,
                     g_privateSettings.batchSize};
    // The flag outlives a dialog, so it must be false again before the next one is filled.
    s_initialised = false;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_REALTIME_SETTINGS),
                                           static_cast<HWND>(GetMainWindowRef()), RealtimeSettingsDlgProc,
                                           reinterpret_cast<LPARAM>(&state));
    s_initialised = false;
    // DialogBoxParamW gives -1 when the dialog could not be created; that too leaves the settings
    // alone.
    if (result != IDOK) return;
    g_privateSettings.pollIntervalSeconds = state.working.interval;
    g_privateSettings.dailyApiLimit = state.working.limit;
    g_privateSettings.slowDown = state.working.slowDown;
    g_privateSettings.batchSize = state.working.batch;
    SavePrivateSettings();
}

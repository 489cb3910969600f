/*
 * Lets the user choose the price source and edit the accounts, working on a DataSourceState copied
 * from the private settings. Each change in the dialog re-evaluates the OK button; OK reads the
 * edits into the copy and checks the chosen account before the dialog may close.
 * RunDataSourceDialog then writes the whole copy back. Some steps save earlier: the Clear buttons,
 * and the second service's login when OK is pressed. Cancel does not undo those, but it does put
 * the broker session back.
 */
#include "app/DataSourceDialog.h"

#include "../../resources/ResourceIds.h"
#include "app/DialogChecks.h"
#include "app/FrameWindows_win.h"
#include "app/SmallDialogsTexts.h"
#include "app/SmallDialogs_win.h"
#include "online/BrokerCredentialButtons.h"
#include "online/BrokerCredentials.h"
#include "online/BrokerFiles.h"
#include "online/HistoryFeed.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdateTexts.h"
#include "online/PriceDownload.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"

#include <cstring>
#include <string>

namespace {

// The source numbers double as offsets from the first radio button, so the buttons' IDs must be
// consecutive and in this order.
constexpr int kSources = 3;
constexpr int kBrokerSource = 2;
constexpr int kService2Source = 1;
constexpr int kClassicSource = 0;

// Belongs to RunDataSourceDialog and reaches the dialog procedure by pointer. The ID and password
// fields are stale while the user types; only OnOk reads the edits into them.
struct DataSourceState {
    int32_t source;
    ClassicServiceAccount classic;
    DataServiceLoginBlock service2;
    BrokerLoginBlock broker;
    BrokerSession session;     // put back on Cancel
};
// The settings hold the broker login as raw bytes that are copied both ways with memcpy, so the
// sizes must match exactly.
static_assert(sizeof(BrokerLoginBlock) == sizeof(PrivateSettingsImage::brokerLogin));

// Holds back WM_COMMAND until WM_INITDIALOG has finished. Filling the edits sends EN_CHANGE, which
// would otherwise be handled halfway through the set-up.
bool s_initialised = false;

// The bytes an edit holds in code page 932, before any cut to a field, so
// that a too-long ID or password keeps OK disabled.
int32_t EditBytes(HWND dialog, int id)
{
    HWND edit = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthW(edit);
    // One more than the length, for the null that GetWindowTextW writes; an empty edit still gets
    // a one-character buffer.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    // Bytes, not characters: three full-width characters count as 6, the measure that the field
    // limits use.
    return static_cast<int32_t>(Cp932FromWide(text.c_str()).size());
}

void ShowText(HWND dialog, int id, const char* text) { SetDlgItemTextW(dialog, id, WideFromCp932(text).c_str()); }

// Lengths come from the live edits, while the source and the real-time tick come from the state,
// so the state must be updated before this call.
void UpdateDataSourceOkButton(HWND dialog, const DataSourceState& state)
{
    DataSourceInput input = {};
    input.source = state.source;
    input.realtime = state.broker.realtime != 0;
    input.service2IdBytes = EditBytes(dialog, IDC_SERVICE2_ID);
    input.service2PasswordBytes = EditBytes(dialog, IDC_SERVICE2_PASSWORD);
    input.brokerIdBytes = EditBytes(dialog, IDC_BROKER_ID);
    input.brokerPasswordBytes = EditBytes(dialog, IDC_BROKER_PASSWORD);
    EnableWindow(GetDlgItem(dialog, IDOK), DataSourceOkEnabled(input));
}

// The second service's block carries its own selected flag, which has to agree with the source
// number; both are set here together.
void ChooseSource(DataSourceState* state, int source)
{
    state->source = source;
    state->service2.selected = source == kService2Source ? 1 : 0;
}

// Saves this one block at once, ahead of the other settings, which wait for OK.
void CommitDataService2Login(const DataSourceState& state)
{
    g_privateSettings.dataService2 = state.service2;
    SavePrivateSettings();
}

void CommitBrokerLogin(const DataSourceState& state)
{
    memcpy(g_privateSettings.brokerLogin, &state.broker, sizeof g_privateSettings.brokerLogin);
    SavePrivateSettings();
}

// Wipes the stored login as well as the edits, and saves immediately, so a later Cancel does not
// bring it back. The selected flag is kept.
void ClearService2(HWND dialog, DataSourceState* state)
{
    DataServiceLoginBlock& block = state->service2;
    memset(block.userId, 0, sizeof block.userId);
    memset(block.password, 0, sizeof block.password);
    memset(block.loginHash, 0, sizeof block.loginHash);
    memset(block.host, 0, sizeof block.host);
    memset(block.head, 0, sizeof block.head);
    ShowText(dialog, IDC_SERVICE2_ID, "");
    ShowText(dialog, IDC_SERVICE2_PASSWORD, "");
    CommitDataService2Login(*state);
}

// Same pattern as the second service: login fields and edits emptied, then saved at once. The
// real-time tick is in the same block and is not reset.
void ClearBroker(HWND dialog, DataSourceState* state)
{
    BrokerLoginBlock& block = state->broker;
    memset(block.userId, 0, sizeof block.userId);
    memset(block.password, 0, sizeof block.password);
    memset(block.head, 0, sizeof block.head);
    ShowText(dialog, IDC_BROKER_ID, "");
    ShowText(dialog, IDC_BROKER_PASSWORD, "");
    CommitBrokerLogin(*state);
}

// The classic service's answer to the typed mail address and password.
bool VerifyClassicAccount(HWND dialog, const DataSourceState& state)
{
    // Checks the state's copy, so the edits must have been read into it first.
    const ClassicAccountCheck check = CheckClassicServiceAccount(state.classic);
    if (!check.passed) ShowMessageText(dialog, check.message, check.caption, kMsgOk | kMsgIconExclamation);
    return check.passed;
}

// The account check of the chosen source: the broker's credentials when the
// broker or its real-time feed is chosen, the classic service's account or
// the second service's login when that service is.
bool VerifyChosenAccount(HWND dialog, DataSourceState* state)
{
    // This comes before the source tests because the real-time feed needs the broker even when
    // prices come from another service. With the classic source and real-time ticked, both the
    // broker's credentials and the classic account must pass.
    if ((state->broker.realtime || state->source == kBrokerSource) && !RefreshBrokerCredentials()) {
        ShowBrokerCredentialsNotImported(dialog);
        return false;
    }
    if (state->source == kClassicSource) return VerifyClassicAccount(dialog, *state);
    // Only the broker source gets here, and its check was made above.
    if (state->source != kService2Source) return true;
    uint32_t error = 0;
    // The login works on the state's block and may alter it; it is saved below before the result
    // is looked at, so a failed login is stored too.
    const int32_t result = LoginDataService2(&state->service2, &error);
    // The login renews the hash and host: the settings keep them.
    CommitDataService2Login(*state);
    if (result == 0) return true;
    // The service's own message is shown if there is one; otherwise the caller's beep is the only
    // sign of refusal.
    if (g_serviceMessageText[0])
        ShowMessageText(dialog, g_serviceMessageText, kTextService2CheckCaption, kMsgOk | kMsgIconExclamation);
    return false;
}

// Reads all six edits whichever source is chosen, so that logins typed for the other sources are
// kept as well.
void OnOk(HWND dialog, DataSourceState* state)
{
    ReadEditText(dialog, IDC_CLASSIC_USER, state->classic.userId, sizeof state->classic.userId);
    ReadEditText(dialog, IDC_CLASSIC_PASSWORD, state->classic.password, sizeof state->classic.password);
    ReadEditText(dialog, IDC_SERVICE2_ID, state->service2.userId, sizeof state->service2.userId);
    ReadEditText(dialog, IDC_SERVICE2_PASSWORD, state->service2.password, sizeof state->service2.password);
    ReadEditText(dialog, IDC_BROKER_ID, state->broker.userId, sizeof state->broker.userId);
    ReadEditText(dialog, IDC_BROKER_PASSWORD, state->broker.password, sizeof state->broker.password);
    // Saved before the check, so the typed login stays in the settings even if the check fails and
    // the user then cancels.
    CommitDataService2Login(*state);
    // A refusal leaves the dialog open with the typed text in place.
    if (!VerifyChosenAccount(dialog, state)) {
        BeepRefusal();
        return;
    }
    EndDialog(dialog, IDOK);
}

void FillDataSourceDialog(HWND dialog, const DataSourceState& state)
{
    // Clears the whole group and checks one button; source 2 checks the third.
    CheckRadioButton(dialog, IDC_SOURCE_FIRST, IDC_SOURCE_FIRST + kSources - 1, IDC_SOURCE_FIRST + state.source);
    CheckDlgButton(dialog, IDC_SOURCE_REALTIME, state.broker.realtime ? BST_CHECKED : BST_UNCHECKED);
    // EM_LIMITTEXT counts wide characters and only limits typing, not text set by the program. A
    // text within the limit can therefore still be too long in code page 932 bytes, which is why
    // the OK button measures bytes.
    SendDlgItemMessageW(dialog, IDC_CLASSIC_USER, EM_LIMITTEXT, kClassicAccountChars, 0);
    SendDlgItemMessageW(dialog, IDC_CLASSIC_PASSWORD, EM_LIMITTEXT, kClassicAccountChars, 0);
    SendDlgItemMessageW(dialog, IDC_SERVICE2_ID, EM_LIMITTEXT, kDataService2IdChars, 0);
    SendDlgItemMessageW(dialog, IDC_SERVICE2_PASSWORD, EM_LIMITTEXT, kDataService2PasswordChars, 0);
    char text[sizeof state.classic.userId];
    // Each field passes through CutTextToField, which guarantees a terminated text that does not
    // end in half a character.
    CutTextToField(state.classic.userId, text, sizeof state.classic.userId);
    ShowText(dialog, IDC_CLASSIC_USER, text);
    CutTextToField(state.classic.password, text, sizeof state.classic.password);
    ShowText(dialog, IDC_CLASSIC_PASSWORD, text);
    CutTextToField(state.service2.userId, text, sizeof state.service2.userId);
    ShowText(dialog, IDC_SERVICE2_ID, text);
    CutTextToField(state.service2.password, text, sizeof state.service2.password);
    ShowText(dialog, IDC_SERVICE2_PASSWORD, text);
    CutTextToField(state.broker.userId, text, sizeof state.broker.userId);
    ShowText(dialog, IDC_BROKER_ID, text);
    CutTextToField(state.broker.password, text, sizeof state.broker.password);
    ShowText(dialog, IDC_BROKER_PASSWORD, text);
}

INT_PTR CALLBACK DataSourceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer; the test of s_initialised below keeps the
    // commands from using it earlier.
    auto* state = reinterpret_cast<DataSourceState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<DataSourceState*>(lParam);
        FillDataSourceDialog(dialog, *state);
        UpdateDataSourceOkButton(dialog, *state);
        s_initialised = true;
        return TRUE;
    }
    if (message != WM_COMMAND || !s_initialised) return FALSE;
    const int id = LOWORD(wParam);
    switch (id) {
    case IDC_SOURCE_FIRST:
    case IDC_SOURCE_FIRST + 1:
    case IDC_SOURCE_FIRST + 2:
        // The button's offset is the source number: the third button gives 2.
        ChooseSource(state, id - IDC_SOURCE_FIRST);
        break;
    case IDC_SOURCE_REALTIME:
        // Goes into the broker's block, so it is saved with the broker login and not with the
        // source.
        state->broker.realtime = IsDlgButtonChecked(dialog, IDC_SOURCE_REALTIME) == BST_CHECKED ? 1 : 0;
        break;
    case IDC_SERVICE2_CLEAR:
        ClearService2(dialog, state);
        break;
    case IDC_BROKER_CLEAR:
        ClearBroker(dialog, state);
        break;
    // After an import the shared update at the end runs again, as it does after every choice that
    // breaks out of the switch.
    case IDC_BROKER_IMPORT:
        ImportBrokerCredentials(dialog);
        break;
    case IDC_BROKER_STATUS:
        ShowBrokerCredentialStatus(dialog);
        break;
    case IDOK:
        OnOk(dialog, state);
        // Returns without updating the button, since the dialog may already be ending.
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        // Of the remaining controls only a changed edit matters; other notifications are left to
        // the default handling.
        if (HIWORD(wParam) != EN_CHANGE) return FALSE;
        break;
    }
    UpdateDataSourceOkButton(dialog, *state);
    return TRUE;
}

}  // namespace

int RunDataSourceDialog()
{
    // Where the program's questions are recorded rather than shown, this one
    // is answered as a recorded message box is: OK on what the settings hold.
    if (IsUiRecorded()) return 1;
    DataSourceState state = {};
    // A stored source outside 0 to 2 becomes 0, so a radio button is always checked and the value
    // can be saved back as it is.
    state.source = g_privateSettings.dataSource >= 0 && g_privateSettings.dataSource < kSources ? g_privateSettings.dataSource : 0;
    state.classic = g_privateSettings.classicService;
    state.service2 = g_privateSettings.dataService2;
    memcpy(&state.broker, g_privateSettings.brokerLogin, sizeof state.broker);
    // Taken before the dialog opens, because importing or refreshing credentials happens while it
    // is running, before the user has decided.
    state.session = g_brokerSession;
    // Reset for each run: after an earlier dialog it would still be true, and an early WM_COMMAND
    // would meet a null state.
    s_initialised = false;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DATA_SOURCE),
                                           static_cast<HWND>(GetMainWindowRef()), DataSourceDlgProc,
                                           reinterpret_cast<LPARAM>(&state));
    // Covers Cancel and a dialog that could not be created; both return 0 with the source setting
    // unchanged.
    if (result != IDOK) {
        g_brokerSession = state.session;
        return 0;
    }
    // The classic account and the source number reach the settings only here, after the check has
    // passed.
    g_privateSettings.classicService = state.classic;
    g_privateSettings.dataService2 = state.service2;
    memcpy(g_privateSettings.brokerLogin, &state.broker, sizeof g_privateSettings.brokerLogin);
    g_privateSettings.dataSource = state.source;
    SavePrivateSettings();
    // The past-price thread asks the broker only while it is the source.
    if (state.source != kBrokerSource && IsAutoHistoryFetchRunning()) StopAutoHistoryFetch();
    return 1;
}

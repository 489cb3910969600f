// Dialog 212 (the update notice) and dialog 230 (update complete).
#include "online/OnlineUpdateDialogs.h"

#include "online/OnlineHooks.h"
#include "online/OnlineUpdateTexts.h"

#include "../../resources/ResourceIds.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"

#include <windows.h>

#include <cstdio>
#include <string>


namespace {

// Button 2 of dialog 230.
void WriteRobotLinkFilesFromDialog()
{
    // The message appears only when the hook is installed and reports success; a missing hook or a
    // false result ends here without a word from this function.
    if (g_onlineRunHooks.exportRobotLinkFiles && g_onlineRunHooks.exportRobotLinkFiles())
        ShowMessageText(GetMainWindowRef(), kTextRobotLinkWritten, kProgramTitle, kMsgOk | kMsgIconInformation);
}

// The notes come with any line ends; the edit shows only CR LF as breaks.
std::string WithCrLf(const char* text)
{
    std::string out;
    for (const char* at = text; *at; ++at) {
        // The CR of a CR LF pair is dropped and the LF after it writes both, so "a\r\nb\rc"
        // becomes "a\r\nb\r\nc". At the last character at[1] is the ending zero, which matches
        // nothing.
        if (*at == '\r' && at[1] == '\n') continue;
        if (*at == '\r' || *at == '\n') out += "\r\n";
        else out += *at;
    }
    return out;
}

INT_PTR CALLBACK UpdateNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // lParam is the notes pointer that ShowUpdateNotice gave to DialogBoxParamW; it arrives
        // only with WM_INITDIALOG.
        SetDlgItemTextW(dialog, IDC_UPDATE_NOTES, WideFromCp932(WithCrLf(reinterpret_cast<const char*>(lParam)).c_str()).c_str());
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The button id becomes the result of DialogBoxParamW: IDOK is 1 (run) and IDCANCEL is 2
        // (skip), the same numbers an observer answers with.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// What dialog 230 shows.
struct UpdateDoneContent {
    const char* title;
    // Points at the caller's array and copies nothing, so the texts must outlive the dialog.
    const char (*texts)[3][kUpdateDoneTextBytes];
    bool robotLinkEnabled;
};

INT_PTR CALLBACK UpdateDoneDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto& content = *reinterpret_cast<const UpdateDoneContent*>(lParam);
        const int ids[3] = {IDC_DONE_PRICES, IDC_DONE_STOCK_INFO, IDC_DONE_SPLITS};
        for (int i = 0; i < 3; ++i) SetDlgItemTextW(dialog, ids[i], WideFromCp932((*content.texts)[i]).c_str());
        SetDlgItemTextW(dialog, IDC_DONE_TITLE, WideFromCp932(content.title).c_str());
        EnableWindow(GetDlgItem(dialog, IDC_DONE_ROBOT_LINK), content.robotLinkEnabled);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // This button leaves the dialog open, so the files can be written more than once; OK and
        // Cancel both close it with the same result.
        if (LOWORD(wParam) == IDC_DONE_ROBOT_LINK) WriteRobotLinkFilesFromDialog();
        else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int ShowUpdateNotice(const char* notes)
{
    const UpdateDialogObserver* observer = CurrentUpdateDialogObserver();
    int answer = 0;
    // An observer that returns false has not answered: whatever it put in answer is dropped and
    // the real dialog opens.
    if (observer && observer->notice && observer->notice(notes, &answer)) return answer;
    return static_cast<int>(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_UPDATE_NOTICE),
                                            static_cast<HWND>(GetMainWindowRef()), UpdateNoticeDlgProc,
                                            reinterpret_cast<LPARAM>(notes)));
}

void ShowUpdateDone(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled)
{
    const UpdateDialogObserver* observer = CurrentUpdateDialogObserver();
    if (observer && observer->done && observer->done(title, texts, robotLinkEnabled)) return;
    // A local is enough here, because DialogBoxParamW returns only after the dialog has ended.
    const UpdateDoneContent content = {title, &texts, robotLinkEnabled};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_UPDATE_DONE), static_cast<HWND>(GetMainWindowRef()),
                    UpdateDoneDlgProc, reinterpret_cast<LPARAM>(&content));
}

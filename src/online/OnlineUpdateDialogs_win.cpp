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

UpdateDialogRecord g_updateDialogRecord = {};

namespace {

// Button 2 of dialog 230.
void WriteRobotLinkFilesFromDialog()
{
    if (g_onlineRunHooks.exportRobotLinkFiles && g_onlineRunHooks.exportRobotLinkFiles())
        ShowMessageText(GetMainWindowRef(), kTextRobotLinkWritten, kProgramTitle, kMsgOk | kMsgIconInformation);
}

// The notes come with any line ends; the edit shows only CR LF as breaks.
std::string WithCrLf(const char* text)
{
    std::string out;
    for (const char* at = text; *at; ++at) {
        if (*at == '\r' && at[1] == '\n') continue;
        if (*at == '\r' || *at == '\n') out += "\r\n";
        else out += *at;
    }
    return out;
}

INT_PTR CALLBACK UpdateNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemTextW(dialog, IDC_UPDATE_NOTES, WideFromCp932(WithCrLf(reinterpret_cast<const char*>(lParam)).c_str()).c_str());
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK UpdateDoneDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto& texts = *reinterpret_cast<const char(*)[3][kUpdateDoneTextBytes]>(lParam);
        const int ids[3] = {IDC_DONE_PRICES, IDC_DONE_STOCK_INFO, IDC_DONE_SPLITS};
        for (int i = 0; i < 3; ++i) SetDlgItemTextW(dialog, ids[i], WideFromCp932(texts[i]).c_str());
        SetDlgItemTextW(dialog, IDC_DONE_TITLE, WideFromCp932(g_updateDialogRecord.doneTitle).c_str());
        EnableWindow(GetDlgItem(dialog, IDC_DONE_ROBOT_LINK), g_updateDialogRecord.robotButtonEnabled);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == IDC_DONE_ROBOT_LINK) WriteRobotLinkFilesFromDialog();
        else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int ShowUpdateNotice(const char* notes)
{
    ++g_updateDialogRecord.noticesShown;
    snprintf(g_updateDialogRecord.notes, sizeof g_updateDialogRecord.notes, "%s", notes);
    if (g_uiRecordOnly) return g_updateDialogRecord.noticeAnswer;
    return static_cast<int>(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_UPDATE_NOTICE),
                                            static_cast<HWND>(GetMainWindowRef()), UpdateNoticeDlgProc,
                                            reinterpret_cast<LPARAM>(notes)));
}

void ShowUpdateDone(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled)
{
    ++g_updateDialogRecord.doneShown;
    snprintf(g_updateDialogRecord.doneTitle, sizeof g_updateDialogRecord.doneTitle, "%s", title);
    memcpy(g_updateDialogRecord.doneTexts, texts, sizeof g_updateDialogRecord.doneTexts);
    g_updateDialogRecord.robotButtonEnabled = robotLinkEnabled;
    if (g_uiRecordOnly) return;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_UPDATE_DONE), static_cast<HWND>(GetMainWindowRef()),
                    UpdateDoneDlgProc, reinterpret_cast<LPARAM>(&texts));
}

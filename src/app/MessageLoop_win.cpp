#include "app/MessageLoop_win.h"

#include "app/DataFolderLock_win.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/MessageLoopTexts.h"
#include "app/Startup_win.h"
#include "app/StockSheets.h"
#include "chart/PaletteDialog_win.h"
#include "online/OnlineUpdate.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow_win.h"
#include "platform/Ui.h"
#include "simulator/SimulatorWindows.h"
#include "stockdb/WholeFile.h"

#include "../../resources/ResourceIds.h"

#include <shellapi.h>

#include <string>

namespace {

// D = the data root followed by "\TMPDOWN" (never the current folder,
// which a file dialog may have moved); D\DEDovor.exe runs there with the
// start word.
void LaunchPatchProgram()
{
    const std::wstring root = WideFromCp932(GetDataRoot());
    if (root.empty()) return;
    std::wstring folder = root + L"\\TMPDOWN";
    std::wstring program = folder + L"\\DEDovor.exe";
    ShellExecuteW(nullptr, L"open", program.c_str(), L"AUTO_UPDATE", folder.c_str(), SW_SHOWNORMAL);
}

void RunAutomaticUpdate()
{
    g_startFlags.autoUpdate = 0;
    ShowMessageText(nullptr, kTextContinueUpdate, kProgramTitle, MB_OK);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RunOnlineUpdate();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace

bool HandleQuitRequest(int (*closeSheets)())
{
    if (TakeFrameClosedForQuit() || closeSheets()) {
        // A quit posted while the frame still stands (a failure elsewhere)
        // ends it the same way as its close would, placement kept.
        if (HWND frame = static_cast<HWND>(GetMainWindowRef())) {
            DestroyWindow(frame);
            MSG quit;
            PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
        return true;
    }
    EnsureFrameWindow(SW_SHOWNORMAL);
    return false;
}

int RunMessageLoop()
{
    MSG message;
    for (;;) {
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (HandleQuitRequest(CloseSheetsForExit)) return static_cast<int>(message.wParam);
                continue;
            }
            HandleAppMessage(&message, nullptr);
            continue;
        }
        RunIdlePass(GetTickCount());
    }
}

void RunExitSequence()
{
    StopOnlineLinksForExit();
    const int32_t backupError = RunMonthlyAutoBackup();
    DeleteGreyBrushTables();
    SaveTablesForExitAfterBackup(backupError);
    DeleteNamedColorBrushes();
    // Everything is saved: another copy may take the folder (the patch
    // program starts one).
    ReleaseDataFolderLock();
    if (IsPatchLaunchWanted()) LaunchPatchProgram();
}

int RunVelmora(HINSTANCE instance, const char* commandLine, int showCommand)
{
    if (!InitInstance(instance, commandLine, showCommand)) return 0;
    if (g_startFlags.autoUpdate) RunAutomaticUpdate();
    RunStepsBeforeLoop(GetTickCount());
    int exitCode = RunMessageLoop();
    RunExitSequence();
    return exitCode;
}

#include "app/LayerHooks.h"

#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "app/SettingsPackageCommand_win.h"
#include "app/SimulatorLinks_win.h"
#include "app/StockSheets.h"
#include "app/TrendLineNotice_win.h"
#include "chart/TrendLineHooks.h"
#include "platform/ProgressWindow_win.h"
#include "platform/PumpMessages.h"
#include "simulator/SimulatorWindows.h"

namespace {

// The frame, the stock sheets and the simulator windows: the windows that
// an open progress window disables.
bool IsOwnTopLevelWindow(HWND window)
{
    if (!window) return false;
    wchar_t className[64];
    if (!GetClassNameW(window, className, 64)) return false;
    return wcscmp(className, FrameClassName()) == 0 || IsSheetWindow(window) || IsSimulatorWindow(window);
}

void PumpProgramMessages() { PumpMessagesFor(nullptr); }

bool IsFrameVisible() { return g_frameWindows.frame && IsWindowVisible(g_frameWindows.frame); }

void ShowTrendLineWaitCursor(bool on) { SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW)); }

}  // namespace

void InstallWindowHooks()
{
    SetMessagePump(PumpProgramMessages);
    InstallSettingsApplyHooks();
    SetProgressWindowHooks({IsOwnTopLevelWindow, FrameSearchBox});
    g_trendLineHooks.updateMenus = UpdateMenus;
    g_trendLineHooks.mainWindowVisible = IsFrameVisible;
    g_trendLineHooks.openNotice = OpenTrendLineNotice;
    g_trendLineHooks.showWaitCursor = ShowTrendLineWaitCursor;
    InstallSimulatorHooks();
}

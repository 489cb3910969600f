#include "app/LayerHooks.h"

#include "app/ChartCommands.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameView.h"
#include "app/Frame_win.h"
#include "app/RealtimeQuotesTexts.h"
#include "app/MessageLoop_win.h"
#include "app/SettingsPackageCommand_win.h"
#include "app/SimulatorLinks_win.h"
#include "app/StockSheets.h"
#include "app/TrendLineNotice_win.h"
#include "chart/TrendLineHooks.h"
#include "online/BrokerStop.h"
#include "chart/TrendLines.h"
#include "platform/Ui.h"
#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "platform/Cp932_win.h"
#include "online/OnlineHooks.h"
#include "platform/ProgressWindow_win.h"
#include "platform/PumpMessages.h"
#include "simulator/SimulatorWindows.h"
#include "stockdb/PrivateSettings.h"

#include <commctrl.h>

#include <algorithm>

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

// The update's patch program starts when the program has ended.
void EndProgramForUpdate()
{
    if (g_frameWindows.frame) DestroyWindow(g_frameWindows.frame);
}

void ShowTrendLineWaitCursor(bool on) { SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW)); }

void SetStatusBarText(int part, const char* text)
{
    if (g_frameWindows.statusBar)
        SendMessageW(g_frameWindows.statusBar, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(WideFromCp932(text).c_str()));
}

bool IsRealtimeFeedRunning() { return g_privateSettings.realtimeFeedOn != 0; }

void HandAutoOrderWindowToLoop(void* window) { SetAutoOrderWindow(static_cast<HWND>(window)); }

// A double-click in the order list: the line's stock and period in the top
// chart with the line selected. The rung dialog it would then open is not
// part of the program yet, which the user is told.
void OpenLineOfOrder(int32_t lineIndex)
{
    if (!g_trendLines || lineIndex < 0 || lineIndex >= std::clamp(g_trendLines->count, 0, kMaxTrendLines)) return;
    const TrendLineRecord& line = g_trendLines->records[lineIndex];
    SetChartStock(0, line.code);
    if (CurrentSlot(0).period != line.period) SetChartPeriod(0, line.period);
    UpdateMenus();
    g_frame.selectedSlot = 0;
    SelectTrendLine(lineIndex, false);
    RedrawAllCharts();
    ShowMessageText(GetMainWindowRef(), kTextRungDialogMissing, kProgramTitle, kMsgOk | kMsgIconInformation);
}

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
    g_brokerFeedHooks.refreshMenus = UpdateMenus;
    g_rssLinkHooks.setStatusText = SetStatusBarText;
    g_rssLinkHooks.realtimeFeedRunning = IsRealtimeFeedRunning;
    g_rssLinkHooks.chooseRssKind = RunRssKindDialog;
    g_rssLinkHooks.autoOrderWindowChanged = HandAutoOrderWindowToLoop;
    g_rssLinkHooks.openLineOfOrder = OpenLineOfOrder;
    g_onlineRunHooks.endProgram = EndProgramForUpdate;
}

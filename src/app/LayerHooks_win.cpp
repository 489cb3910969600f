#include "app/LayerHooks.h"

#include "app/ChartCommands.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameView.h"
#include "app/Frame_win.h"
#include "app/InstalledFaces_win.h"
#include "app/MessagePump_win.h"
#include "app/QuoteSearchLinks_win.h"
#include "app/SettingsPackageCommand_win.h"
#include "app/SimulatorLinks_win.h"
#include "app/StockSheets.h"
#include "app/StockSheetWindow_win.h"
#include "app/TessaroCommands_win.h"
#include "app/TrendLineNotice_win.h"
#include "chart/TrendLineHooks.h"
#include "online/AutoOrderWindow.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerStop.h"
#include "online/HistoryFeed.h"
#include "online/RealtimeFeed.h"
#include "analysis/RefreshAllStocks.h"
#include "stockdb/StockTable.h"
#include "analysis/Groups.h"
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
#include "stockdb/StockDbHooks.h"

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

bool IsRealtimeFeedRunning() { return IsRealtimePollingRunning(); }

// A stock whose history the past-price thread replaced: recomputed, and
// every chart of it reloaded with the same bars in view.
void RefreshFetchedStock(PackedStockCode code, int32_t oldCount)
{
    RefreshOneStock(code);
    const int index = FindStockIndex(code);
    const int32_t newCount = index >= 0 ? g_stockTable->records[index].dailyBarCount : 0;
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        ChartSlot& chart = CurrentSlot(slot);
        if (chart.code != code) continue;
        if (chart.scrollPos != -1 && oldCount > 0) chart.scrollPos = std::max(chart.scrollPos + newCount - oldCount, 0);
        LoadChartSlot(slot, 0);
        UpdateChartScrollBar(slot);
        RedrawChart(slot);
    }
}

// The past-price thread started or ended: its status part opens or closes,
// and the stock lists show or drop the colours of its run.
void PastFetchRunChanged()
{
    LayoutStatusBarParts();
    for (HWND list : g_frameWindows.stockLists)
        if (list) InvalidateRect(list, nullptr, FALSE);
}

// The charts whose stocks each real-time round asks for first.
int ReadShownCharts(PackedStockCode codes[3], int32_t groups[3])
{
    const int count = std::min(CurrentChartCount(), 3);
    for (int slot = 0; slot < count; ++slot) {
        const ChartSlot& chart = CurrentSlot(slot);
        codes[slot] = chart.code;
        groups[slot] = chart.group >= 0 && chart.group < kGroupCount ? chart.group : -1;
    }
    return count;
}

void HandAutoOrderWindowToLoop(void* window) { SetAutoOrderWindow(static_cast<HWND>(window)); }

// A double-click in the order list: the line's stock and period in the top
// chart with the line selected, then the dialog of its rung.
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
    OpenTessaroDialogOfLine(lineIndex);
    UpdateMenus();
}

}  // namespace

void InstallWindowHooks()
{
    SetMessagePump(PumpProgramMessages);
    g_stockDbHooks.isInstalledFace = IsInstalledFontFace;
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
    g_realtimeFeedHooks.readShownCharts = ReadShownCharts;
    g_historyFeedHooks.stockUpdated = RefreshFetchedStock;
    g_historyFeedHooks.runStateChanged = PastFetchRunChanged;
    g_rssLinkHooks.chooseRssKind = RunRssKindDialog;
    g_rssLinkHooks.autoOrderWindowChanged = HandAutoOrderWindowToLoop;
    g_rssLinkHooks.showAutoOrderWindow = ShowAutoOrderWindow;
    g_rssLinkHooks.openLineOfOrder = OpenLineOfOrder;
    g_onlineRunHooks.endProgram = EndProgramForUpdate;
    InstallQuoteSearchHooks();
}

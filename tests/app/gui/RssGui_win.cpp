// The spreadsheet link with a workbook played by a thread of the driver, at
// a test clock of 10:00 on the trading day after the demo's last: command
// 33029 asks for the kind (dialog 232, answered with Enter), the link
// connects, the status shows "ＲＳＳ受信中：3" once three stocks were
// quoted, and the top chart's last candle follows the rows. An armed rung
// on the top chart's stock, hit by a row, sends its order line to the
// workbook and opens the status window 1525. Dialog 217 is opened and
// closed with Escape.
//   velmora_gui_driver rss <data folder> <output folder>
#include "GuiSupport_win.h"
#include "../../support/RssMailslotPeer_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameView.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/MessageLoop_win.h"
#include "app/PatternCommands.h"
#include "chart/PriceScale.h"
#include "chart/TrendLines.h"
#include "observers/PlatformTestHooks.h"
#include "online/AutoOrderWindow.h"
#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "online/RssReceive.h"
#include "platform/Platform.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::wstring StatusPart(int part)
{
    wchar_t text[256] = {};
    HWND status = g_frameWindows.statusBar;
    if (status && LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, part, 0)) < 255)
        SendMessageW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    return text;
}

// A thread that waits for the dialog of the caption, saves the screen and
// presses the key once the dialog is ready (real input into the dialog
// that holds the focus); closed says whether the key closed it.
void AnswerDialog(const wchar_t* caption, const std::string& shot, WORD key, std::atomic<bool>* closed,
                  std::atomic<bool>* done)
{
    HWND dialog = HandWaitForShownDialog(caption);
    if (dialog && HandDialogReady(dialog)) {
        PaintedNow(dialog);
        SaveScreenshot(shot);
        HandKey(key, 0);
        *closed = HandWaitGone(dialog);
    }
    *done = true;
}

void RunCommandWithDialog(HWND frame, int id, const wchar_t* caption, const std::string& shot, WORD key, bool* closedOut)
{
    std::atomic<bool> closed{false}, done{false};
    std::thread answer(AnswerDialog, caption, shot, key, &closed, &done);
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    RunIdlePassesUntil([&] { return done.load(); }, 60000);
    answer.join();
    *closedOut = closed && FindWindowW(L"#32770", caption) == nullptr;
}

std::string Row(PackedStockCode code, int price, int volume)
{
    std::string row("r", 1);
    for (const std::string& field : {std::string(StockCodeToText(code)), std::to_string(price), std::to_string(price - 5),
                                     std::to_string(price + 10), std::to_string(price - 10), std::to_string(volume),
                                     std::string("2026/12/01"), std::string("10:00:00")})
        row += std::string(1, '\0') + field;
    return row;
}

int32_t ShownLastClose()
{
    const PriceSeries* shown = DisplayedSeries(CurrentSlot(0), *SlotView(0));
    return shown && shown->count > 0 ? shown->bars[shown->count - 1].close : -1;
}

}  // namespace

int RunRss(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.clock = LocalTime{2026, 12, 1, 10, 0, 0, 2};
    g_platformTestHooks.tickCount = 100000;
    RssMailslotPeer peer;
    Check(peer.Start(), "the workbook's mailslot is made by the peer");
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    StockRecord& top = g_stockTable->records[6];
    SetUpPatterns(top.info.code);
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    SwitchScreenPattern(0, 1);
    SetChartStock(0, top.info.code);
    SetForegroundWindow(frame);
    RunIdlePassesUntil([&] { return GetForegroundWindow() == frame; });
    RunProgramUntilIdle();

    bool closed = false;
    RunCommandWithDialog(frame, ID_FILE_RSS_RECEIVE, L"利用するRSSを選択してください", out + "\\01-kind-232.bmp", VK_RETURN,
                         &closed);
    Check(closed, "dialog 232 asked for the kind and Enter closed it");
    Check(IsRssLinkOpen() && g_settings.rssReceiveOn == 1, "OK opened the link");
    g_platformTestHooks.tickCount += 16000;
    RunIdlePassesUntil([&] { return !peer.Received().empty(); });
    Check(!g_rssLink.notConnected, "the link reached the peer");
    const std::vector<std::string> first = peer.Received();
    Check(!first.empty() && first[0] == "CLEAR_ALL", "the first command is CLEAR_ALL");
    Note("commands-received %d", static_cast<int>(first.size()));

    const PackedStockCode second = g_stockTable->records[7].info.code;
    const PackedStockCode third = g_stockTable->records[8].info.code;
    const int price = top.lastBar.close > 20 ? top.lastBar.close + 3 : 1037;
    peer.QueueText(Row(top.info.code, price, 5000));
    peer.QueueText(Row(second, 500, 100));
    peer.QueueText(Row(third, 700, 100));
    RunIdlePassesUntil([&] { return StatusPart(1) == L"ＲＳＳ受信中：3" && ShownLastClose() == price; });
    const std::wstring status = StatusPart(1);
    Note("status %s", Utf8(status).c_str());
    Check(status == L"ＲＳＳ受信中：3", "the status shows three stocks received");
    Note("last-close %d quoted %d", ShownLastClose(), price);
    Check(ShownLastClose() == price, "the top chart's last candle follows the row");
    ShotAfterRedraw(out, "02-chart-follows.bmp", frame);

    // An armed buy rung just below the last price; the next row crosses it.
    const int32_t level = price - 2;
    g_privateSettings.autoOrderSwitch = 1;
    TrendLineRecord& line = g_trendLines->records[g_trendLines->count];
    memset(&line, 0, sizeof line);
    line.code = top.info.code;
    line.date1 = top.lastBar.date - 30;
    line.date2 = PackDate(2026, 12, 10);
    line.value1 = line.value2 = level;
    line.alertKind = 1;
    line.penWidth = 2;
    line.buyRung = 1;
    line.buyShares = 100;
    line.orderState = kOrderWaiting;
    line.priceKind = 1;
    line.routing = 1;
    const int32_t lineIndex = g_trendLines->count++;
    peer.QueueText(Row(top.info.code, price - 4, 6000));
    std::string orderLine;
    RunIdlePassesUntil([&] {
        for (const std::string& command : peer.Received())
            if (command.rfind("RssStockOrder_v ", 0) == 0) orderLine = command;
        return !orderLine.empty() && g_trendLines->records[lineIndex].orderState == kOrderSent && AutoOrderWindowHandle() &&
               IsWindowVisible(static_cast<HWND>(AutoOrderWindowHandle()));
    });
    Note("order-line %s", orderLine.c_str());
    std::string expected(1, ' ');
    expected += CodeText(top.info.code);
    expected += " 3 0 0 100 1 " + std::to_string(level) + " 1 x 0";
    Check(!orderLine.empty() && orderLine.find(expected) != std::string::npos, "the hit rung's order line reached the peer");
    Check(g_trendLines->records[lineIndex].orderState == kOrderSent, "the line is marked sent");
    HWND status1525 = static_cast<HWND>(AutoOrderWindowHandle());
    Check(status1525 && IsWindowVisible(status1525), "the status window 1525 is open");
    if (status1525) SetWindowPos(status1525, HWND_TOP, 400, 200, 0, 0, SWP_NOSIZE);
    RunProgramUntilIdle();
    SaveScreenshot(out + "\\03-status-1525.bmp");

    RunCommandWithDialog(frame, ID_FILE_RSS_SETTINGS, L"RSSの設定", out + "\\04-settings-217.bmp", VK_ESCAPE, &closed);
    Check(closed, "dialog 217 opened and Escape closed it");

    if (status1525) SendMessageW(status1525, WM_COMMAND, IDCANCEL, 0);
    Check(peer.WrongCommands() == 0, "every command was well formed");
    peer.Stop();
    CloseRssMailslot();
    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    g_platformTestHooks.clockOverride = false;
    return Finish();
}

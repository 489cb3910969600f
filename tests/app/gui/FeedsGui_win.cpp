// The broker's feeds through their menu commands against the broker's
// local stand-in (run through tests/online/run_with_standins.sh): the item
// of Ctrl+R switches the real-time feed on, the status bar's first part
// says "TS受信中(1秒)：…" and chart 1's last bar follows the stand-in's
// quote; the item switches it off. Then "TSの全過去株価を再読み込みする" walks every stock, fetching the
// stand-in's history 500 ms apart, and ends with "過去の株価データの取得が
// 完了しました。", whose box the hand photographs and closes.
#include "GuiSupport_win.h"

#include "analysis/ChartContext.h"
#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "chart/ChartLayout.h"
#include "observers/PlatformTestHooks.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerFeedsTexts.h"
#include "online/BrokerFiles.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "online/RealtimeBatch.h"
#include "online/RealtimeFeed.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_out;
std::string s_standIns;
// Differs from the 4300, 4400 and 4200 sent beside it and from the history's close of 920, so a
// bar that closes at 4321 took the quote's own price field.
constexpr int32_t kQuotePrice = 4321;

// The two kinds of price request, each answered by its own row.
void WriteReplies(const std::string& marketPrices, const std::string& history)
{
    WriteFileBytes(s_standIns + "\\market.json", marketPrices);
    WriteFileBytes(s_standIns + "\\history.json", history);
    // The second pattern also covers the path of a history request, so the narrower row stands
    // ahead of it.
    const std::string table =
        "broker\tGET\t/e_api_v4r10/price/*CLMMfdsGetMarketPriceHistory*\t200\t-\t0\treply\thistory.json\t-\n"
        "broker\tGET\t/e_api_v4r10/price/*\t200\t-\t0\treply\tmarket.json\t-\n";
    // Written last, once both reply files that its rows name are in place.
    WriteFileBytes(s_standIns + "\\replies.txt", table);
}

std::string BrokerCodeText(PackedStockCode code)
{
    // The conversion works in place on an array, here of one element, so it is given a copy.
    PackedStockCode apiCode = code;
    ToBrokerCodes(&apiCode, 1);
    return CodeText(apiCode);
}

// Every stock of the table at one price, opened a little lower.
std::string MarketPriceReply()
{
    std::string text = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[";
    for (int i = 0; i < g_stockTable->count; ++i) {
        const std::string price = std::to_string(kQuotePrice);
        // The comma goes in front of every record but the first, which keeps the array well formed
        // for a single stock and for an empty table. The low of 4200 and high of 4400 enclose both
        // the open of 4300 and the price of 4321.
        text += std::string(i ? "," : "") + "{\"sIssueCode\":\"" + BrokerCodeText(g_stockTable->records[i].info.code) +
                "\",\"pDPP\":\"" + price + "\",\"pDOP\":\"4300\",\"pDHP\":\"4400\",\"pDLP\":\"4200\",\"pDV\":\"7000\"," +
                "\"tDPP:T\":\"10:00\"}";
    }
    return text + "]}";
}

std::string HistoryReply()
{
    std::string text = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPriceHistory\":[";
    // Five weekdays that end on the day before the test clock's 1 December; the 28th and 29th are
    // left out as a weekend. The same rows answer for whichever stock is asked about.
    const char* dates[] = {"20261124", "20261125", "20261126", "20261127", "20261130"};
    // The comparison with dates[0] is one of pointers, not of text: only the first element equals
    // it, and that one gets no comma.
    for (const char* date : dates)
        text += std::string(date == dates[0] ? "" : ",") + "{\"sDate\":\"" + date +
                "\",\"pDOP\":\"900\",\"pDHP\":\"950\",\"pDLP\":\"880\",\"pDPP\":\"920\",\"pDV\":\"3000\"}";
    return text + "]}";
}

std::wstring StatusPart(int part)
{
    wchar_t text[512] = {};
    const LRESULT length = SendMessageW(g_frameWindows.statusBar, SB_GETTEXTLENGTHW, part, 0);
    // SB_GETTEXTW is not told the size of the buffer, so the length is asked first. A part of 511
    // characters or more is not read and comes back as an empty string.
    if (LOWORD(length) < 511) SendMessageW(g_frameWindows.statusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    return text;
}

int32_t ChartOneLastClose()
{
    ChartView* view = SlotView(0);
    const PriceSeries* daily = view ? view->periods[0].raw : nullptr;
    // Zero stands for no chart, no daily series or no bars. It can't be mistaken for kQuotePrice,
    // so a wait on this value simply goes on.
    if (!daily || daily->count <= 0) return 0;
    return daily->bars[daily->count - 1].close;
}


std::wstring VisibleBoxText()
{
    HWND box = nullptr;
    // Passing the last window found makes the search continue behind it, and null ends it. Dialogs
    // without a message text are passed over, since #32770 is the class of ordinary dialogs too.
    while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr)
        if (IsWindowVisible(box) && !TextOfMessageBox(box).empty()) return TextOfMessageBox(box);
    return std::wstring();
}

struct Seen {
    bool box = false;
    std::wstring text;
    bool finished = false;
};

// Waits for the end's box, photographs and closes it.
void Hand(Seen* seen)
{
    // Declared outside the condition so that the window found survives the wait. Each attempt
    // starts again from null, and a search that finds nothing leaves null, which is how a timeout
    // is told apart below.
    HWND box = nullptr;
    HandWaitUntil(
        [&] {
            for (box = nullptr; (box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr;)
                if (IsWindowVisible(box) && !TextOfMessageBox(box).empty()) return true;
            return false;
        },
        120000);
    if (box) {
        seen->box = true;
        seen->text = TextOfMessageBox(box);
        // Text and picture are taken while the box still exists; Enter comes after them because it
        // destroys the window.
        PaintedNow(box);
        SaveScreenshot(s_out + "\\history_done.bmp");
        HandBringToFront(box);
        HandKey(VK_RETURN, 0);
        Check(HandWaitGone(box), "Enter closes the box");
    }
    // Set even when no box came, so that the program's loop in RunFeeds can stop waiting.
    seen->finished = true;
}

// Takes a plain function pointer, so only lambdas without captures fit; the wait on the history
// run captures locals and calls RunIdlePassesUntil itself.
bool RunUntil(bool (*done)(), int seconds) { return RunIdlePassesUntil(done, static_cast<DWORD>(seconds) * 1000); }

}  // namespace

int RunFeeds(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    HWND frame = StartBesideStandIns(argv[2], &s_standIns);
    if (!frame) return Finish();

    // Tuesday 1 Dec 2026, 10:00: inside the morning session.
    g_platformTestHooks.clock = {2026, 12, 1, 10, 0, 0, 2};
    g_platformTestHooks.clockOverride = true;
    // A stored session at the stand-in, as an earlier login left it.
    const char* base = getenv("VELMORA_BROKER_URL");
    Check(base && base[0], "the broker stand-in's address is given");
    if (!base) return Finish();
    g_brokerSession = BrokerSession{};
    g_brokerSession.open = 1;
    snprintf(g_brokerSession.requestUrl, sizeof g_brokerSession.requestUrl, "%s/e_api_v4r10/request/", base);
    snprintf(g_brokerSession.masterUrl, sizeof g_brokerSession.masterUrl, "%s/e_api_v4r10/master/", base);
    snprintf(g_brokerSession.priceUrl, sizeof g_brokerSession.priceUrl, "%s/e_api_v4r10/price/", base);
    snprintf(g_brokerSession.eventUrl, sizeof g_brokerSession.eventUrl, "%s/e_api_v4r10/event/", base);
    snprintf(g_brokerSession.jsonFormat, sizeof g_brokerSession.jsonFormat, "5");
    g_privateSettings.brokerFetchAllowed = 1;
    g_privateSettings.dataSource = 2;
    g_privateSettings.batchSize = 120;
    // This one second is the figure the status bar text is expected to show in brackets.
    g_privateSettings.pollIntervalSeconds = 1;
    g_privateSettings.dailyApiLimit = 10000;
    // Needs the stock table loaded and s_standIns filled, both of which follow from the start
    // above; the replies must be there before the first poll.
    WriteReplies(MarketPriceReply(), HistoryReply());

    BringToFrontHere(frame);
    // The menu item "TSリアルタイム株価を受信する" (Ctrl+R).
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_FILE_REALTIME, 0), 0);
    // The command was only posted, so it is carried out during these passes.
    const bool started = RunUntil([] { return IsRealtimePollingRunning(); }, 10);
    Note("feed on: setting %d, session %d, box [%s]", g_privateSettings.realtimeFeedOn, g_brokerSession.open,
         Utf8(VisibleBoxText()).c_str());
    Check(started, "the menu item started the real-time feed");
    const bool followed = RunUntil([] { return ChartOneLastClose() == kQuotePrice; }, 30);
    RunProgramUntilIdle();
    const std::wstring status = StatusPart(1);
    Note("status part 1: %s", Utf8(status).c_str());
    // Only the beginning is compared, as rfind with position 0 tests for a prefix; what follows
    // the colon is left open.
    Check(status.rfind(L"TS\u53d7\u4fe1\u4e2d(1\u79d2)\uff1a", 0) == 0, "part 1 says TS受信中(1秒)：…");
    Check(followed, "chart 1's last bar follows the stand-in's quote");
    ShotAfterRedraw(s_out, "realtime_on.bmp", frame);
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_FILE_REALTIME, 0), 0);
    Check(RunUntil([] { return !IsRealtimePollingRunning(); }, 10), "the menu item switched the feed off");
    Check(g_privateSettings.realtimeFeedOn == 0, "the setting is off");

    // 16:00, after the session: the past-price walk over every stock, all
    // fetched again ("TSの全過去株価を再読み込みする").
    g_platformTestHooks.clock = {2026, 12, 1, 16, 0, 0, 2};
    Seen seen;
    // The hand must already be waiting when the run begins, since it is the one that closes the
    // box at the end.
    std::thread hand(Hand, &seen);
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_FILE_RELOAD_BROKER_HISTORY, 0), 0);
    bool shotRunning = false;
    RunIdlePassesUntil(
        [&] {
            // Evaluated between idle passes. The picture is taken once, after three fetches and
            // while the run still goes on, so the table needs enough stocks for the run to outlast
            // the third.
            if (!shotRunning && IsAutoHistoryFetchRunning() && GetHistoryRunCounts().fetched >= 3) {
                Note("status part 3 while running: %s", Utf8(StatusPart(3)).c_str());
                ShotAfterRedraw(s_out, "history_running.bmp", frame);
                shotRunning = true;
            }
            return seen.finished;
        },
        120000);
    const HistoryRunCounts counts = GetHistoryRunCounts();
    Note("past prices: running %d, %d fetched, %d complete of %d", IsAutoHistoryFetchRunning(), counts.fetched,
         counts.complete, counts.total);
    // seen.text is read only after the join, when the hand can no longer write to it.
    hand.join();
    RunProgramUntilIdle();
    Check(shotRunning, "the run was seen under way");
    Note("end box: %s", Utf8(seen.text).c_str());
    Check(seen.text == L"\u904e\u53bb\u306e\u682a\u4fa1\u30c7\u30fc\u30bf\u306e\u53d6\u5f97\u304c\u5b8c\u4e86\u3057"
                       L"\u307e\u3057\u305f\u3002",
          "the run ends with 過去の株価データの取得が完了しました。");
    Check(!IsAutoHistoryFetchRunning(), "the thread ended");
    ShotAfterRedraw(s_out, "history_done_frame.bmp", frame);

    g_platformTestHooks.clockOverride = false;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

// The online update with the broker as data source, from its menu command
// against the local stand-in servers (run through
// tests/online/run_with_standins.sh), on a session an earlier run stored:
// the probe's progress window "TS-APIログイン処理中..." with 中止 while the
// stand-in holds its reply a second, both masters built from replies made
// from the demo folder, today's prices of every stock and the
// update-complete dialog (230), whose texts are read before OK. The probe's
// window and the dialog are photographed.
#include "GuiSupport_win.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UpdateDialogRecord.h"
#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/OnlineUpdate.h"
#include "online/RealtimeBatch.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../support/BrokerSession.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Both strings are set once at the start of RunBrokerUpdate, before a hand runs, and only read
// from then on.
std::string s_out;
std::string s_standIns;
// The same day stands in three other places that must change with it: the clock override, the
// "20261204" reply in Replies and the text "2026/12/4" expected of the done dialog.
constexpr PackedDate kToday = PackDate(2026, 12, 4);
// FindProbeProgress compares the whole text with this, so any difference from the window's wording
// makes the probe count as never shown.
constexpr wchar_t kProbeText[] = L"TS-API\u30ed\u30b0\u30a4\u30f3\u51e6\u7406\u4e2d...";


std::string ApiCode(PackedStockCode code)
{
    char text[5];
    BrokerCodeText(ToBrokerCode(code), text);
    return text;
}

// The bar depends on the code alone, so the reply served and the bar expected in the DAY file
// agree without being stored. With code % 83 = 10 the base is 3100: open 3100, high 3140, low
// 3070, close 3109. The low stays under and the high over both open and close.
DailyBar Quote(PackedStockCode code)
{
    const int base = 3000 + static_cast<int>(code % 83) * 10;
    return DailyBar{kToday, base, base + 40, base - 30, base + 9, 70000 + static_cast<int>(code % 1000)};
}

// The masters list the table's issues (not its indices); the prices every code.
std::vector<StandInRow> Replies()
{
    // Both masters open with the same text, so issues starts as a copy of market, which is
    // initialised first.
    std::string market = "{\"p_errno\":\"0\",\"aList\":[", issues = market;
    std::string prices = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[";
    char numbers[160];
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockInfoRecord& info = g_stockTable->records[i].info;
        if (!IsStockCodeInRange(info.code)) continue;
        const DailyBar bar = Quote(info.code);
        // The text starts with the quote that closes the sIssueCode value, because the code is put
        // in front of it below. With four-digit prices and a five-digit volume it takes about 90
        // of the 160 characters.
        snprintf(numbers, sizeof numbers,
                 "\",\"pDOP\":\"%d\",\"pDHP\":\"%d\",\"pDLP\":\"%d\",\"pDPP\":\"%d\",\"pDV\":\"%d\",\"tDPP:T\":\"15:00\"},",
                 bar.open, bar.high, bar.low, bar.close, bar.volume);
        prices += "{\"sIssueCode\":\"" + ApiCode(info.code) + numbers;
        // An index has its price row by now and is left out of the two masters only, so this test
        // has to stay below the line that adds to prices.
        if (info.market == 6) continue;
        const std::string code = CodeText(info.code);
        market += "{\"sIssueCode\":\"" + code +
                  "\",\"sZyouzyouSizyou\":\"00\",\"sZyouzyouKubun\":\"01\",\"sIssueKubunC\":\"01\",\"sZyouzyouHaisiDay\":\"0\"},";
        issues += "{\"sIssueCode\":\"" + code + "\",\"sIssueName\":\"Broker " + code +
                  "\",\"sIssueNameKana\":\"BROKER\",\"sBaibaiTani\":\"100\",\"sGyousyuCode\":\"3700\"},";
    }
    // Each row ends with a comma, and JSON allows none before the closing bracket; an empty object
    // therefore ends each list.
    market += "{}]}";
    issues += "{}]}";
    prices += "{}]}";
    const std::string lantry = "vm2002:lantry-files";
    return {
        {"lantry", "/support/onlineupdate/newvers.txt", "21\t0\t0\tx\t21\t0\t1\ty\t2026\t1\t5\r\nnotes\r\n-\r\n", "", 0},
        {"lantry", "/support/pinfo/newken.txt", "20261204,0\r\n", lantry, 0},
        {"broker", "/e_api_v4r10/master/*CLMStkGetIssueSizyouMstKabu*", market, "", 0},
        {"broker", "/e_api_v4r10/master/*CLMStkGetIssueMstKabu*", issues, "", 0},
        // Held a second, so that the probe's banner can be photographed.
        {"broker", "/e_api_v4r10/price/*", prices, "", 1000},
    };
}

// --- The hand --------------------------------------------------------------------

struct Seen {
    // Hand fills these during the update and RunBrokerUpdate checks them after it. They start
    // false, so a step that never came fails its check.
    bool probeShown = false;
    bool probeStopVisible = false;
    bool done = false;
    std::wstring texts[3];
};

// The progress window while it shows the probe's text.
HWND FindProbeProgress()
{
    HWND progress = GetProgressWindowHandle();
    if (!progress) return nullptr;
    // The program's thread waits inside the probe's request, pumping; the
    // text is read without a message all the same.
    wchar_t text[64] = {};
    // If the control is missing the text stays empty and does not match, so the answer is null.
    InternalGetWindowText(GetDlgItem(progress, IDC_PROGRESS_TEXT), text, 64);
    return std::wstring(text) == kProbeText && IsWindowVisible(progress) ? progress : nullptr;
}

std::wstring TextOf(HWND dialog, int id)
{
    wchar_t text[2048] = {};
    GetDlgItemTextW(dialog, id, text, 2048);
    return text;
}

void Hand(Seen* seen)
{
    HWND probe = nullptr;
    // The condition also stores the window it finds; after 30 seconds without one, probe is still
    // null and the hand goes on to the done dialog.
    seen->probeShown = HandWaitUntil([&] { return (probe = FindProbeProgress()) != nullptr; }, 30000);
    if (probe) {
        HWND stop = GetDlgItem(probe, IDCANCEL);
        seen->probeStopVisible = stop && IsWindowVisible(stop);
        SaveScreenshot(s_out + "\\broker_probe.bmp");
    }
    HWND done = HandWaitForDoneDialog(180000);
    seen->done = done != nullptr;
    if (done) {
        const int ids[3] = {IDC_DONE_PRICES, IDC_DONE_STOCK_INFO, IDC_DONE_SPLITS};
        // The texts have to be taken before OK is posted, since the dialog's controls are gone
        // once it closes.
        for (int i = 0; i < 3; ++i) seen->texts[i] = TextOf(done, ids[i]);
        PaintedNow(done);
        SaveScreenshot(s_out + "\\broker_update_done.bmp");
        PostMessageW(done, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        HandWaitGone(done);
    }
}

// The probe's 中止 pressed while the broker holds the price reply: the
// run ends with one box that says the user stopped, and nothing else
// (no login box, no done dialog).
struct StopSeen {
    bool probeShown = false;
    bool windowGone = false;
    std::wstring box;
    bool doneShown = false;
    bool anotherBox = false;
};

HWND SummaryBox()
{
    // Each search goes on behind the window found last, so hidden dialogs and the progress window
    // are passed over until another visible one turns up or none is left.
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"#32770", nullptr)) != nullptr;)
        if (IsWindowVisible(window) && window != GetProgressWindowHandle()) return window;
    return nullptr;
}

void StopHand(StopSeen* seen)
{
    HWND probe = nullptr;
    seen->probeShown = HandWaitUntil([&] { return (probe = FindProbeProgress()) != nullptr; }, 30000);
    if (!probe) return;
    HandPressButton(probe, IDCANCEL);
    // The window counts as gone when it is closed, hidden or shows another text, as
    // FindProbeProgress then gives null.
    seen->windowGone = HandWaitUntil([] { return !FindProbeProgress(); }, 10000);
    HWND box = nullptr;
    HandWaitUntil([&] { return (box = SummaryBox()) != nullptr; }, 30000);
    if (!box) return;
    // The prices control tells the done dialog from a plain message box; it must be looked for
    // before the box is answered.
    seen->doneShown = GetDlgItem(box, IDC_DONE_PRICES) != nullptr;
    PaintedNow(box);
    SaveScreenshot(s_out + "\\broker_probe_stopped.bmp");
    seen->box = HandAnswerBox(box, IDOK);
    if (HWND more = HandWaitForDialogOrProgramIdle(L"Velmora22")) {
        seen->anotherBox = true;
        HandAnswerBox(more, IDOK);
    }
}

// Called before each of the two runs, so that the second also starts from a stored session and the
// same settings.
void StoreSessionOfAnEarlierRun(const std::string& base)
{
    UseBrokerSession(base);
    SaveBrokerAccessFile();
    g_privateSettings.brokerFetchAllowed = 1;
    g_privateSettings.dataSource = 2;
}

}  // namespace

int RunBrokerUpdate(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    s_standIns = StandInFolder();
    const char* broker = getenv("VELMORA_BROKER_URL");
    Check(!s_standIns.empty() && broker, "the suite runs beside the stand-in servers");
    if (s_standIns.empty() || !broker) return Finish();
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    RunProgramUntilIdle();

    // The clock is fixed before the session is stored and the update runs, so that the program's
    // today is kToday.
    g_platformTestHooks.clock = {2026, 12, 4, 18, 0, 0, 5};
    g_platformTestHooks.clockOverride = true;
    StoreSessionOfAnEarlierRun(broker);
    WriteStandInReplies(s_standIns, Replies());
    const PackedStockCode stock = g_stockTable->records[g_stockTable->count - 1].info.code;
    const std::string dayFile = std::string(argv[2]) + "\\DAY\\" + CodeText(stock);

    Seen seen;
    RunPriceUpdateWithHand(frame, [&] { Hand(&seen); });

    Check(seen.probeShown, "the probe showed its text in the progress window");
    Check(seen.probeStopVisible, "the probe's progress window shows 中止");
    Check(!FindProbeProgress(), "the probe's window went with the probe");
    Check(seen.done, "the run went on to dialog 230");
    Note("dialog 230: [%s] [%s] [%s]", Utf8(seen.texts[0]).c_str(), Utf8(seen.texts[1]).c_str(),
         Utf8(seen.texts[2]).c_str());
    Check(seen.texts[0] == L"2026/12/4  * new *", "the price text carries today and the mark");
    Check(seen.texts[1].find(L"* new *") != std::wstring::npos, "the stock master was rebuilt");
    Check(g_settings.lastPriceDate == kToday, "LastPriceDate is today");
    const std::string bytes = ReadWholeBytes(dayFile);
    DailyBar last = {};
    // The newest bar is the last sizeof(DailyBar) bytes of the file. A missing or too short file
    // leaves the bar zero, and the check below fails.
    if (bytes.size() >= 8 + sizeof last) memcpy(&last, bytes.data() + bytes.size() - sizeof last, sizeof last);
    const DailyBar expected = Quote(stock);
    Check(last.date == kToday && last.close == expected.close && last.volume == expected.volume,
          "the stock's DAY file ends with the broker's bar of today");
    const std::string requests = ReadWholeBytes(s_standIns + "\\requests.txt");
    Check(requests.find("auth/") == std::string::npos, "the stored session was used: no login");

    // Again on a stored session, the broker now silent on the probe.
    StoreSessionOfAnEarlierRun(broker);
    std::vector<StandInRow> silent = Replies();
    for (StandInRow& row : silent)
        if (row.path == "/e_api_v4r10/price/*") {
            // A minute is longer than the 30 seconds StopHand waits for the probe, so no reply
            // arrives before the stop is pressed.
            row.delayMs = 60000;
            row.action = "hang";
        }
    WriteStandInReplies(s_standIns, silent);
    // Cleared so that the check after the stop sees the second run only.
    g_updateDialogRecord.doneShown = 0;
    StopSeen stop;
    RunPriceUpdateWithHand(frame, [&] { StopHand(&stop); });
    Check(stop.probeShown, "the probe's progress window came again");
    Check(stop.windowGone, "中止 closed the probe's window");
    Note("box after the stop: %s", Utf8(stop.box).c_str());
    // "ユーザーが中止しました..."
    Check(stop.box.find(L"\u30e6\u30fc\u30b6\u30fc\u304c\u4e2d\u6b62") == 0, "one box says that the user stopped");
    Check(!stop.doneShown && g_updateDialogRecord.doneShown == 0, "no done dialog follows the stop");
    Check(!stop.anotherBox, "nothing else follows the stop");

    g_platformTestHooks.clockOverride = false;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

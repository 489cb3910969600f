// The online update with the broker as data source, from its menu command
// against the local stand-in servers (run through
// tests/online/run_with_standins.sh), on a session an earlier run stored:
// the probe's banner "TS-APIログイン処理中..." while the stand-in holds its
// reply a second, both masters built from replies made from the demo
// folder, today's prices of every stock and the update-complete dialog
// (230), whose texts are read before OK. The banner and the dialog are
// photographed.
#include "GuiSupport_win.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/OnlineUpdate.h"
#include "online/RealtimeBatch.h"
#include "platform/Platform.h"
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

std::string s_out;
std::string s_standIns;
constexpr PackedDate kToday = PackDate(2026, 12, 4);
constexpr wchar_t kBannerText[] = L"TS-API\u30ed\u30b0\u30a4\u30f3\u51e6\u7406\u4e2d...";


std::string ApiCode(PackedStockCode code)
{
    char text[5];
    BrokerCodeText(ToBrokerCode(code), text);
    return text;
}

DailyBar Quote(PackedStockCode code)
{
    const int base = 3000 + static_cast<int>(code % 83) * 10;
    return DailyBar{kToday, base, base + 40, base - 30, base + 9, 70000 + static_cast<int>(code % 1000)};
}

// The masters list the table's issues (not its indices); the prices every code.
std::vector<StandInRow> Replies()
{
    std::string market = "{\"p_errno\":\"0\",\"aList\":[", issues = market;
    std::string prices = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[";
    char numbers[160];
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockInfoRecord& info = g_stockTable->records[i].info;
        if (!IsStockCodeInRange(info.code)) continue;
        const DailyBar bar = Quote(info.code);
        snprintf(numbers, sizeof numbers,
                 "\",\"pDOP\":\"%d\",\"pDHP\":\"%d\",\"pDLP\":\"%d\",\"pDPP\":\"%d\",\"pDV\":\"%d\",\"tDPP:T\":\"15:00\"},",
                 bar.open, bar.high, bar.low, bar.close, bar.volume);
        prices += "{\"sIssueCode\":\"" + ApiCode(info.code) + numbers;
        if (info.market == 6) continue;
        const std::string code = CodeText(info.code);
        market += "{\"sIssueCode\":\"" + code +
                  "\",\"sZyouzyouSizyou\":\"00\",\"sZyouzyouKubun\":\"01\",\"sIssueKubunC\":\"01\",\"sZyouzyouHaisiDay\":\"0\"},";
        issues += "{\"sIssueCode\":\"" + code + "\",\"sIssueName\":\"Broker " + code +
                  "\",\"sIssueNameKana\":\"BROKER\",\"sBaibaiTani\":\"100\",\"sGyousyuCode\":\"3700\"},";
    }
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
    bool banner = false;
    RECT bannerRect = {};
    bool done = false;
    std::wstring texts[3];
};

HWND FindBanner(HWND frame)
{
    HWND child = nullptr;
    while ((child = FindWindowExW(frame, child, L"Static", nullptr)) != nullptr) {
        // The program's thread is inside the probe's request: a text asked
        // for with a message would wait until the banner is gone.
        wchar_t text[64] = {};
        InternalGetWindowText(child, text, 64);
        if (std::wstring(text) == kBannerText && IsWindowVisible(child)) return child;
    }
    return nullptr;
}

std::wstring TextOf(HWND dialog, int id)
{
    wchar_t text[2048] = {};
    GetDlgItemTextW(dialog, id, text, 2048);
    return text;
}

void Hand(HWND frame, Seen* seen)
{
    HWND banner = nullptr;
    seen->banner = HandWaitUntil([&] { return (banner = FindBanner(frame)) != nullptr; }, 30000);
    if (banner) {
        GetWindowRect(banner, &seen->bannerRect);
        SaveScreenshot(s_out + "\\broker_probe.bmp");
    }
    HWND done = HandWaitForDoneDialog(180000);
    seen->done = done != nullptr;
    if (done) {
        const int ids[3] = {IDC_DONE_PRICES, IDC_DONE_STOCK_INFO, IDC_DONE_SPLITS};
        for (int i = 0; i < 3; ++i) seen->texts[i] = TextOf(done, ids[i]);
        PaintedNow(done);
        SaveScreenshot(s_out + "\\broker_update_done.bmp");
        PostMessageW(done, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        HandWaitGone(done);
    }
}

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

    g_platformTestHooks.clock = {2026, 12, 4, 18, 0, 0, 5};
    g_platformTestHooks.clockOverride = true;
    StoreSessionOfAnEarlierRun(broker);
    WriteStandInReplies(s_standIns, Replies());
    const PackedStockCode stock = g_stockTable->records[g_stockTable->count - 1].info.code;
    const std::string dayFile = std::string(argv[2]) + "\\DAY\\" + CodeText(stock);

    Seen seen;
    RunPriceUpdateWithHand(frame, [&] { Hand(frame, &seen); });

    Check(seen.banner, "the probe showed its banner over the main window");
    RECT client;
    GetClientRect(frame, &client);
    Note("banner %ld x %ld", seen.bannerRect.right - seen.bannerRect.left, seen.bannerRect.bottom - seen.bannerRect.top);
    Check(seen.bannerRect.right - seen.bannerRect.left == 600 && seen.bannerRect.bottom - seen.bannerRect.top == 60,
          "the banner is 600 x 60");
    Check(!FindBanner(frame), "the banner went with the probe");
    Check(seen.done, "the run went on to dialog 230");
    Note("dialog 230: [%s] [%s] [%s]", Utf8(seen.texts[0]).c_str(), Utf8(seen.texts[1]).c_str(),
         Utf8(seen.texts[2]).c_str());
    Check(seen.texts[0] == L"2026/12/4  * new *", "the price text carries today and the mark");
    Check(seen.texts[1].find(L"* new *") != std::wstring::npos, "the stock master was rebuilt");
    Check(g_settings.lastPriceDate == kToday, "LastPriceDate is today");
    const std::string bytes = ReadWholeBytes(dayFile);
    DailyBar last = {};
    if (bytes.size() >= 8 + sizeof last) memcpy(&last, bytes.data() + bytes.size() - sizeof last, sizeof last);
    const DailyBar expected = Quote(stock);
    Check(last.date == kToday && last.close == expected.close && last.volume == expected.volume,
          "the stock's DAY file ends with the broker's bar of today");
    const std::string requests = ReadWholeBytes(s_standIns + "\\requests.txt");
    Check(requests.find("auth/") == std::string::npos, "the stored session was used: no login");

    g_platformTestHooks.clockOverride = false;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

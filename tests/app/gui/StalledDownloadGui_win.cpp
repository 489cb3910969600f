// The online update against a data service that takes the request for a
// month archive and never answers (run through run_with_standins.sh): the
// progress window shows 中止 while the request waits; the main window and
// the progress window answer messages; the hand presses 中止 with real
// mouse input, the window closes within a second or two, one summary says
// that the user stopped, and the data folder is as it was (DAY byte for
// byte, TMPDOWN empty, the newest price date unchanged, no done dialog),
// with the stop in the communication log.
#include "GuiSupport_win.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UpdateDialogRecord.h"
#include "online/CommLog.h"
#include "online/CommLogTexts.h"
#include "online/OnlineUpdate.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::string s_out;
std::string s_standIns;
constexpr PackedDate kLastHeld = PackDate(2026, 10, 31);
constexpr char kUser[] = "user@mail.example";
constexpr char kPassword[] = "secret";
constexpr char kStalledPath[] = "/data/2026/202611.php";

// What the hand saw, for the program's thread to check after.
struct Seen {
    bool progressShown = false;
    bool stopVisible = false;
    bool requestWaiting = false;
    bool frameAnswered = false;
    bool progressAnswered = false;
    bool progressActive = false;
    bool closedAfterStop = false;
    double secondsToClose = -1;
    std::wstring summary;
};

bool RequestArrived()
{
    return ReadWholeBytes(s_standIns + "\\requests.txt").find(kStalledPath) != std::string::npos;
}

bool Answers(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
}

HWND SummaryBox()
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"#32770", L"Velmora22")) != nullptr)
        if (IsWindowVisible(window) && window != GetProgressWindowHandle() && !GetDlgItem(window, IDC_DONE_PRICES))
            return window;
    return nullptr;
}

void Hand(HWND frame, Seen* seen)
{
    seen->progressShown = HandWaitUntil([] { return GetProgressWindowHandle() != nullptr; }, 60000);
    seen->requestWaiting = HandWaitUntil(RequestArrived, 60000);
    HWND progress = GetProgressWindowHandle();
    HWND stop = progress ? GetDlgItem(progress, IDCANCEL) : nullptr;
    seen->stopVisible = stop && IsWindowVisible(stop);
    // While the request waits, both windows take messages.
    seen->frameAnswered = Answers(frame);
    seen->progressAnswered = progress && Answers(progress);
    SaveScreenshot(s_out + "\\stalled_progress.bmp");
    if (stop) {
        // The click goes to the active window, as a user's would.
        seen->progressActive = HandBringToFront(progress);
        RECT rect;
        GetWindowRect(stop, &rect);
        HandPointer({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        const Clock::time_point pressed = Clock::now();
        HandButton(true);
        HandButton(false);
        seen->closedAfterStop = HandWaitUntil([] { return GetProgressWindowHandle() == nullptr; }, 5000);
        seen->secondsToClose = SecondsSince(pressed);
    }
    // A stop that was not taken still ends in the summary, after the
    // request's deadlines and tries.
    HWND box = nullptr;
    HandWaitUntil([&box] { return (box = SummaryBox()) != nullptr; }, 150000);
    if (box) {
        PaintedNow(box);
        SaveScreenshot(s_out + "\\stopped_summary.bmp");
        seen->summary = HandAnswerBox(box, IDOK);
    }
}

std::vector<StandInRow> Replies()
{
    const std::string lantry = "vm2002:lantry-files";
    const std::string account = std::string(kUser) + ":" + kPassword;
    std::vector<StandInRow> rows = {
        {"lantry", "/support/pinfo/newken.txt", "20261204,0\r\n", lantry},
        {"lantry", "/support/pinfo/pinfo.txt", "20261204,0\r\n", lantry},
        // Held for a minute: only 中止 can end the wait before its deadline.
        {"pellido", kStalledPath, "", account, 60000, "hang"},
    };
    return rows;
}

std::string CommLogText()
{
    char folder[MAX_PATH];
    if (!GetCommLogFolder(folder, sizeof folder)) return "";
    return ReadWholeBytes(std::string(folder) + "\\" + kTextLogFile);
}

}  // namespace

int RunStalledDownload(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string data = argv[2];
    HWND frame = StartUpdateBesideStandIns(argv[2], &s_standIns, Replies);
    if (!frame) return Finish();

    g_settings.lastPriceDate = kLastHeld;
    snprintf(g_privateSettings.dataService2.userId, sizeof g_privateSettings.dataService2.userId, "%s", kUser);
    snprintf(g_privateSettings.dataService2.password, sizeof g_privateSettings.dataService2.password, "%s", kPassword);
    std::map<std::string, std::vector<uint8_t>> before, after;
    CollectFiles(data + "\\DAY", "DAY\\", &before);
    g_updateDialogRecord.doneShown = 0;

    Seen seen;
    RunPriceUpdateWithHand(frame, [&] { Hand(frame, &seen); });

    Check(seen.progressShown, "the progress window came");
    Check(seen.requestWaiting, "the month archive was asked for and the server stays silent");
    Check(seen.stopVisible, "the progress window shows 中止 while the request waits");
    Check(seen.frameAnswered, "the main window answers while the request waits");
    Check(seen.progressAnswered, "the progress window answers while the request waits");
    Check(seen.progressActive, "the progress window came to the front for the click");
    Note("seconds from the press of 中止 to the window's end: %.2f", seen.secondsToClose);
    Check(seen.closedAfterStop && seen.secondsToClose < 3.0, "中止 ended the run within two seconds or so");
    Note("summary: %s", Utf8(seen.summary).c_str());
    Check(seen.summary.find(L"\u30e6\u30fc\u30b6\u30fc\u304c\u4e2d\u6b62\u3057\u307e\u3057\u305f") != std::wstring::npos,
          "one summary says that the user stopped");
    Check(g_updateDialogRecord.doneShown == 0, "no update-complete dialog after a stop");
    Check(g_settings.lastPriceDate == kLastHeld, "the newest price date is unchanged");
    CollectFiles(data + "\\DAY", "DAY\\", &after);
    Check(before == after, "every DAY file is byte for byte as before");
    std::map<std::string, std::vector<uint8_t>> left;
    CollectFiles(data + "\\TMPDOWN", "", &left);
    Check(left.empty(), "nothing is left in TMPDOWN");
    char stopped[256];
    FormatErrorNumber(stopped, sizeof stopped, kNetErrorStopped);
    Check(CommLogText().find(stopped) != std::string::npos, "the communication log says the user stopped");

    g_platformTestHooks.clockOverride = false;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

// The online update from its menu command against the local stand-in
// servers (run through tests/online/run_with_standins.sh): the version
// list names this version, so the update notice (dialog 212) comes first;
// the hand presses "しない" and the run goes on to the stock information,
// one month archive and the day archives of this month, the import and
// the update-complete dialog (230), whose texts are read before OK. Both
// dialogs are photographed.
#include "GuiSupport_win.h"

#include "observers/PlatformTestHooks.h"
#include "online/OnlineUpdate.h"
#include "platform/Platform.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include "fixtures/ZipWriter.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string s_out;
// Filled in by StartUpdateBesideStandIns; the request log is read from this folder at the end.
std::string s_standIns;
// The date of the newest day archive in Replies, and the last price date expected after the run.
constexpr PackedDate kToday = PackDate(2026, 12, 4);
// Used twice, in the program's settings and in the account of the price archive rows, so both
// sides always agree.
constexpr char kUser[] = "user@mail.example";
constexpr char kPassword[] = "secret";


// Goes through a file because WriteZipArchive writes to a path, then returns the bytes and removes
// the file. All calls share one path, so they must run one after another.
std::string Zip(const std::string& member, const std::string& text)
{
    const std::string path = s_out + "\\fixture.zip";
    DeleteFileA(path.c_str());
    WriteZipArchive(path, {{member, text}});
    std::string bytes = ReadWholeBytes(path);
    DeleteFileA(path.c_str());
    return bytes;
}

// Depends on nothing but code and date, so the final check can compute the same bar again. With
// code % 89 equal to 10 on the 4th, base is 604: open 604, high 624, low 594, close 609, volume
// 20004.
DailyBar NewBar(PackedStockCode code, PackedDate date)
{
    const int base = 500 + static_cast<int>(code % 89) * 10 + DateDay(date);
    return DailyBar{date, base, base + 20, base - 10, base + 5, 20000 + DateDay(date)};
}

// Every stock of the table (the reference index as "0101") on the days.
std::string PriceList(const std::vector<PackedDate>& days)
{
    std::string text;
    char line[160];
    for (PackedDate date : days)
        for (int i = 0; i < g_stockTable->count; ++i) {
            const PackedStockCode code = g_stockTable->records[i].info.code;
            const bool index = code == kReferenceIndexCode;
            // Codes 1001 to 1004 get no row, unless one of them is the reference index itself.
            if (!index && (code >= PackCode('1', '0', '0', '1') && code <= PackCode('1', '0', '0', '4'))) continue;
            const DailyBar bar = NewBar(code, date);
            // The index differs in three fields: its code, the mark "i" in place of "tp", and
            // three zeros after the volume, which turn 20004 into 20004000.
            snprintf(line, sizeof line, "%04d%02d%02d,%s,%s,%d,%d,%d,%d,%d%s\r\n", DateYear(date), DateMonth(date),
                     DateDay(date), index ? "0101" : CodeText(code).c_str(), index ? "i" : "tp", bar.open, bar.high,
                     bar.low, bar.close, bar.volume, index ? "000" : "");
            text += line;
        }
    return text;
}

std::vector<StandInRow> Replies()
{
    const uint32_t own = g_programVersion;
    char versions[256];
    // Writes this version's upper three bytes, then the same with the third raised by one. For
    // 0x01020300 that is 1, 2, 3 and then 1, 2, 4, so the list offers something newer than what is
    // running.
    snprintf(versions, sizeof versions, "%u\t%u\t%u\tx\t%u\t%u\t%u\ty\t2026\t12\t1\r\n", own >> 24, own >> 16 & 255,
             own >> 8 & 255, own >> 24, own >> 16 & 255, (own >> 8 & 255) + 1);
    std::string list = versions;
    // Code page 932: "新しい版です。" and "・株価の取得を速くしました".
    list += "\x90\x56\x82\xb5\x82\xa2\x94\xc5\x82\xc5\x82\xb7\x81\x42\r\n";
    list += "\x81\x45\x8a\x94\x89\xbf\x82\xcc\x8e\xe6\x93\xbe\x82\xf0\x91\xac\x82\xad\x82\xb5\x82\xdc\x82\xb5\x82\xbd\r\n";
    list += "-\r\n";
    const std::string lantry = "vm2002:lantry-files";
    const std::string account = std::string(kUser) + ":" + kPassword;
    // The folder's prices end on Friday, November 27, so the November archive needs only Monday
    // the 30th. The loop below adds December 1 to 4, one archive a day.
    std::vector<StandInRow> rows = {
        {"lantry", "/support/onlineupdate/newvers.txt", list, ""},
        {"lantry", "/support/pinfo/newken.txt", "20261204,0\r\n", lantry},
        {"lantry", "/support/pinfo/pinfo.txt", "20261204,0\r\n", lantry},
        {"pellido", "/data/2026/202611.php", Zip("n2611.txt", PriceList({PackDate(2026, 11, 30)})), account},
    };
    for (int day = 1; day <= 4; ++day) {
        char path[64];
        snprintf(path, sizeof path, "/data/2026/202612%02d.php", day);
        rows.push_back({"pellido", path, Zip("d.txt", PriceList({PackDate(2026, 12, day)})), account});
    }
    return rows;
}

// --- The hand --------------------------------------------------------------------

struct Seen {
    // The defaults are the failing values: robotEnabled starts as true so that its check cannot
    // pass when the done dialog never came.
    bool notice = false;
    std::wstring notes;
    bool done = false;
    std::wstring texts[3];
    bool robotEnabled = true;
};

// The button pressed with real keys, which closes the dialog.
void Press(HWND dialog, int id)
{
    HandPressButton(dialog, id);
    // Waits until the window is gone, so the hand does not look for the next dialog while this one
    // is still up.
    HandExpect([&] { return !IsWindow(dialog); }, "the button closes the dialog");
}

std::wstring TextOf(HWND dialog, int id)
{
    // Zeroed first, so a control without text gives an empty string; longer texts are cut at 2047
    // characters.
    wchar_t text[2048] = {};
    GetDlgItemTextW(dialog, id, text, 2048);
    return text;
}

// Plays the user through both dialogs in the order they come. When the notice fails to appear it
// still waits for the done dialog, so a run that skipped the notice is closed and reported too.
void Hand(Seen* seen)
{
    HWND notice = HandWaitForShownDialog(
        L"Velmora22\u3000\u30aa\u30f3\u30e9\u30a4\u30f3\u30a2\u30c3\u30d7\u30c7\u30fc\u30c8", IDC_UPDATE_NOTES, 60000);
    seen->notice = notice != nullptr;
    if (notice) {
        seen->notes = TextOf(notice, IDC_UPDATE_NOTES);
        // The picture is taken only after the dialog is ready and painted; otherwise it could show
        // a half-drawn window.
        HandDialogReady(notice);
        PaintedNow(notice);
        SaveScreenshot(s_out + "\\update_notice.bmp");
        Press(notice, IDCANCEL);   // "しない"
    }
    HWND done = HandWaitForDoneDialog(120000);
    seen->done = done != nullptr;
    if (done) {
        const int ids[3] = {IDC_DONE_PRICES, IDC_DONE_STOCK_INFO, IDC_DONE_SPLITS};
        for (int i = 0; i < 3; ++i) seen->texts[i] = TextOf(done, ids[i]);
        seen->robotEnabled = IsWindowEnabled(GetDlgItem(done, IDC_DONE_ROBOT_LINK)) != 0;
        HandDialogReady(done);
        PaintedNow(done);
        SaveScreenshot(s_out + "\\update_done.bmp");
        Press(done, IDOK);
    }
}

}  // namespace

int RunDownload(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    // Replies is handed over as a function because it reads the stock table and the program
    // version, which have to be in place before it runs.
    HWND frame = StartUpdateBesideStandIns(argv[2], &s_standIns, Replies);
    if (!frame) return Finish();

    // Today is 2026-12-04; the folder's prices end before the month.
    g_settings.lastPriceDate = PackDate(2026, 11, 27);
    snprintf(g_privateSettings.classicService.userId, sizeof g_privateSettings.classicService.userId, "%s", kUser);
    snprintf(g_privateSettings.classicService.password, sizeof g_privateSettings.classicService.password, "%s", kPassword);
    // The last stock of the table stands for all. It has to be one PriceList writes a plain row
    // for, so neither the index nor one of 1001 to 1004.
    const PackedStockCode stock = g_stockTable->records[g_stockTable->count - 1].info.code;
    const std::string dayFile = std::string(argv[2]) + "\\DAY\\" + CodeText(stock);

    Seen seen;
    RunPriceUpdateWithHand(frame, [&] { Hand(&seen); });

    Check(seen.notice, "dialog 212 came for the listed version");
    Note("release notes: %s", Utf8(seen.notes).c_str());
    Check(seen.notes.find(L"\u65b0\u3057\u3044\u7248\u3067\u3059") != std::wstring::npos, "the notes stand in 1302");
    Check(seen.done, "after \"しない\" the run went on to dialog 230");
    Note("dialog 230: [%s] [%s] [%s]", Utf8(seen.texts[0]).c_str(), Utf8(seen.texts[1]).c_str(),
         Utf8(seen.texts[2]).c_str());
    Check(seen.texts[0] == L"2026/12/4  * new *", "the price text carries the new date and the mark");
    Check(!seen.robotEnabled, "no scenario is marked for the robot link: button 2 is disabled");
    Check(g_settings.lastPriceDate == kToday, "LastPriceDate is today");
    Check(g_updateReady == 0, "the update was not taken: no patch program at the exit");
    const std::string bytes = ReadWholeBytes(dayFile);
    DailyBar last = {};
    // Copies the last bar from the end of the file. A file too short for eight bytes and one bar
    // leaves last zeroed, and the date check below fails.
    if (bytes.size() >= 8 + sizeof last) memcpy(&last, bytes.data() + bytes.size() - sizeof last, sizeof last);
    const DailyBar expected = NewBar(stock, kToday);
    Check(last.date == kToday && last.close == expected.close && last.volume == expected.volume,
          "the stock's DAY file ends with today's bar of the archive");
    const std::string requests = ReadWholeBytes(s_standIns + "\\requests.txt");
    // The log has to lack the update archive and hold today's prices: together they show that
    // declining stopped only the program update.
    Check(requests.find("/support/onlineupdate/VM") == std::string::npos, "no update archive was asked for");
    Check(requests.find("/data/2026/20261204.php") != std::string::npos, "today's archive was asked for");

    g_platformTestHooks.clockOverride = false;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

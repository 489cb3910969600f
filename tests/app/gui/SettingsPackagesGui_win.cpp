// The settings-download command against the local stand-ins: File menu by
// keys, window 1520 centred on the main window, the password typed and
// Enter pressed, the title clicked, the download button clicked, and every
// question and report box answered by keys from a second thread. The
// package holds a settings image (taken while pattern 0 was not current)
// and two trend lines on the main index: afterwards pattern 0 shows "1001"
// in the top chart with the package's lines, the window closed on Yes.
#include "GuiSupport_win.h"

#include "app/ChartSlots.h"
#include "app/PatternCommands.h"
#include "chart/TrendLines.h"
#include "online/SettingsPackages_win.h"
#include "platform/Platform.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include "fixtures/ZipWriter.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_out;
// Set on both ways out of the loop in AnswerBoxes, so a box that does not come ends the main
// thread's wait after the box timeout instead of hanging it.
std::atomic<bool> s_handDone{false};
std::vector<std::string> s_boxTexts;

// "投資家セット.pw.1.zip" in code page 932, as the server lists it.
constexpr char kPackage[] = "\x93\x8a\x8e\x91\x89\xc6\x83\x5a\x83\x62\x83\x67.pw.1.zip";

// The package: the live settings as an image with another current
// pattern, and two lines on the main index around its last close.
std::string PackageArchive(const std::string& folder, std::string* folderName)
{
    // A copy, so neither the forced pattern nor the encoding below touches the live settings.
    SettingsImage image = g_settings;
    image.currentPattern = 2;
    // Encodes the whole image in place, so it has to follow the last change to a field.
    XorBuffer(&image, sizeof image, kSettingsXorKey);
    // Zeroed memory makes count start at 0 and leaves fromDefault at 0 in both lines, which
    // CountSuppliedLines relies on.
    TrendLineTable* lines = static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable)));
    const StockRecord& index = g_stockTable->records[FindStockIndex(kReferenceIndexCode)];
    for (int k = 0; k < 2; ++k) {
        TrendLineRecord& line = lines->records[lines->count++];
        line.code = kReferenceIndexCode;
        // Day numbers allow plain subtraction of 90 and 7 calendar days; PreviousBusinessDay then
        // puts each end of the line on a business day.
        const int64_t last = DayNumberOfDate(index.lastBar.date);
        line.date1 = PreviousBusinessDay(DateOfDayNumber(last - 90));
        line.date2 = PreviousBusinessDay(DateOfDayNumber(last - 7));
        // Percentages of the last close: at a close of 1000 the first line rises from 920 to 1010
        // and the second falls from 1050 to 980.
        line.value1 = index.lastBar.close * (k ? 105 : 92) / 100;
        line.value2 = index.lastBar.close * (k ? 98 : 101) / 100;
        line.penWidth = 3;
        line.orderState = 2;   // armed by its author: must arrive disarmed
    }
    const std::string imageBytes(reinterpret_cast<const char*>(&image), sizeof image);
    const std::string lineBytes(reinterpret_cast<const char*>(lines), sizeof(TrendLineTable));
    free(lines);
    *folderName = std::string(kPackage, strlen(kPackage) - 4);
    const std::string archive = folder + "\\package.zip";
    // Both files go into a folder named like the package without its last four characters, ".zip".
    WriteZipArchive(archive, {{*folderName + "/vlmra.dat", imageBytes}, {*folderName + "/tline.dat", lineBytes}});
    std::ifstream in(archive, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ServeList(const std::string& folder)
{
    std::string name;
    const std::string archive = PackageArchive(folder, &name);
    // Only the middle name belongs to the password "pw"; the other series and the text file must
    // be filtered out, which is why one title is expected later.
    WriteFileBytes(folder + "\\list.txt", std::string("other.zzz.zip\r\n") + kPackage + "\r\nnotes.txt\r\n");
    WriteFileBytes(folder + "\\pkg.bin", archive);
    // The list's row spells out its path and query, while the package's row ends in * and so need
    // not repeat the package name.
    const std::string rows = std::string("lantry\tGET\t/support/download/dl_service/list.php?k=mt47qzv5382\t200\t") +
                             "vmsets:Lx7q2Rw9Kp\t0\treply\tlist.txt\t-\n" +
                             "lantry\tGET\t/support/download/dl_service/*\t200\tvm2002:lantry-files\t0\treply\tpkg.bin\t-\n";
    WriteFileBytes(folder + "\\replies.tmp", rows);
    // The rows are written under a temporary name and renamed last, so replies.txt appears
    // complete and the two files it names already exist.
    return MoveFileExW(std::wstring(folder.begin(), folder.end()).append(L"\\replies.tmp").c_str(),
                       std::wstring(folder.begin(), folder.end()).append(L"\\replies.txt").c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

// Sends press and release together as virtual keys. They go to whatever has the focus, so
// AnswerBoxes calls HandDialogReady first.
void Key(WORD key)
{
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendHandInput(2, input);
}

// The program's next message box (a "#32770" window with a static text and
// an OK or Yes button), or null after the wait.
HWND WaitForBox(DWORD milliseconds)
{
    HWND found = nullptr;
    HandWaitUntil(
        [&] {
            // Passing the previous window back in continues the search after it, so the loop walks
            // all top-level windows of this class.
            for (HWND box = nullptr; (box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr;) {
                if (!IsWindowVisible(box)) continue;
                // The class alone is not enough, since the download window has it too. A Yes
                // button marks a question, and OK together with the text control 0xFFFF marks a
                // report.
                if (GetDlgItem(box, IDYES) || (GetDlgItem(box, IDOK) && GetDlgItem(box, 0xFFFF))) return (found = box) != nullptr;
            }
            return false;
        },
        milliseconds);
    return found;
}

// The hand: answers every box with real keys (Y for a question, Enter for
// a report), photographs the first of each kind, and ends after the
// closing question.
void AnswerBoxes()
{
    // Four boxes are expected, but up to eight are answered, so a surplus box shows up in the
    // final count rather than blocking the program.
    for (int count = 0; count < 8; ++count) {
        HWND box = WaitForBox(60000);
        if (!box) break;
        HandWaitUntil([&] { return !TextOfMessageBox(box).empty(); });
        PaintedNow(box);
        const std::string text = Utf8(TextOfMessageBox(box));
        s_boxTexts.push_back(text);
        char shot[64];
        // Numbers start at 10, giving 10-box.bmp to 17-box.bmp, clear of the main thread's 01 to
        // 04.
        snprintf(shot, sizeof shot, "\\%02d-box.bmp", 10 + count);
        SaveScreenshot(s_out + shot);
        const bool question = GetDlgItem(box, IDYES) != nullptr;
        HandDialogReady(box);
        Key(question ? 'Y' : VK_RETURN);
        // Waits for the box to go, as the next search could otherwise find it again and record it
        // twice.
        HandExpect([&] { return !IsWindow(box); }, "the key answers the box");
        // Another question comes earlier in the run, so a Yes button alone does not end the loop.
        // The text was converted to UTF-8, hence the search for UTF-8 bytes.
        if (question && text.find("\xe3\x82\xa6\xe3\x82\xa4\xe3\x83\xb3\xe3\x83\x89\xe3\x82\xa6") != std::string::npos) break;
    }
    s_handDone = true;
}

void OpenCommandByMenu()
{
    INPUT input[8] = {};
    const WORD keys[4] = {VK_MENU, 'F', VK_DOWN, VK_RETURN};
    // Each key takes two entries, down at even i and up at odd i, so Alt is already released when
    // F is pressed. The menu opens on its first item and one Down reaches the second.
    for (int i = 0; i < 8; ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i / 2];
        if (i % 2) input[i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendHandInput(8, input);
}

POINT CentreOfControl(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

int OwnedDialogs(HWND frame)
{
    int count = 0;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"#32770", nullptr)) != nullptr)
        if (GetWindow(window, GW_OWNER) == frame && IsWindowVisible(window)) ++count;
    return count;
}

// The package's lines carry fromDefault 0 and orderState 2, so they count here only if the import
// changed both fields.
int CountSuppliedLines()
{
    int count = 0;
    for (int k = 0; k < g_trendLines->count; ++k)
        if (g_trendLines->records[k].fromDefault == 1 && g_trendLines->records[k].code == kReferenceIndexCode &&
            g_trendLines->records[k].orderState == 0)
            ++count;
    return count;
}

}  // namespace

int RunSettingsPackages(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string standIns = StandInFolder();
    Check(!standIns.empty(), "the run has the stand-in servers");
    if (standIns.empty()) return Finish();
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    SetUpPatterns(g_stockTable->records[5].info.code);
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    Check(ServeList(standIns), "the stand-in serves the list and the package");
    // Both the live settings and the packaged image now say pattern 2, so finding pattern 0 at the
    // end proves that the import switched it.
    SwitchScreenPattern(2, 1);
    BringToFrontHere(frame);
    Check(g_settings.currentPattern == 2, "pattern 2 is current before the download");

    OpenCommandByMenu();
    HWND window = nullptr;
    RunProgramUntil([&] { return (window = GetSettingsDownloadWindow()) != nullptr && IsWindowVisible(window); });
    Check(window != nullptr, "File menu, second item opens window 1520");
    if (!window) return Finish();
    RunProgramUntilIdle();
    RECT main, own;
    GetWindowRect(frame, &main);
    GetWindowRect(window, &own);
    // Half the difference in width is added to the left edge: a window 400 wide over the main
    // window at 10 and 1240 wide belongs at 10 + 840 / 2 = 430.
    const int expectLeft = main.left + ((main.right - main.left) - (own.right - own.left)) / 2;
    const int expectTop = main.top + ((main.bottom - main.top) - (own.bottom - own.top)) / 2;
    Note("window at %ld,%ld, expected %d,%d", own.left, own.top, expectLeft, expectTop);
    Check(own.left == expectLeft && own.top == expectTop, "the window is centred on the main window");
    HWND list = GetDlgItem(window, IDC_SETTINGS_PACKAGES);
    Check(SendMessageW(list, LB_GETCOUNT, 0, 0) == 0, "no title before a password");
    SaveScreenshot(s_out + "\\01-window-opened.bmp");

    // The command again, with the window open, brings that window forward.
    BringToFrontHere(frame);
    OpenCommandByMenu();
    RunProgramUntilIdle();
    Check(GetSettingsDownloadWindow() == window && OwnedDialogs(frame) == 1,
          "the command again brings the open window forward, no second one");

    ClickAt(CentreOfControl(GetDlgItem(window, IDC_SETTINGS_PASSWORD)));
    SetFocus(GetDlgItem(window, IDC_SETTINGS_PASSWORD));
    TypeText("pw");
    RunProgramUntilIdle();
    Check(SendMessageW(list, LB_GETCOUNT, 0, 0) == 0, "typing alone does not refresh the list");
    PressKey(VK_RETURN);
    RunProgramUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) > 0; });
    const LRESULT titles = SendMessageW(list, LB_GETCOUNT, 0, 0);
    wchar_t title[64] = {};
    if (titles > 0) SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(title));
    Note("titles after Enter: %ld, first \"%s\"", static_cast<long>(titles), Utf8(title).c_str());
    Check(titles == 1, "Enter shows the one title of the series \"pw\"");
    SaveScreenshot(s_out + "\\02-window-titles.bmp");

    RECT item = {};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // The item rectangle is in the list's client coordinates, so its centre is converted before
    // the click.
    POINT at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list, &at);
    ClickAt(at);
    RunProgramUntil([&] { return IsWindowEnabled(GetDlgItem(window, IDC_SETTINGS_DOWNLOAD)) != 0; });
    Check(IsWindowEnabled(GetDlgItem(window, IDC_SETTINGS_DOWNLOAD)) != 0, "choosing the title enables the button");
    SaveScreenshot(s_out + "\\03-title-chosen.bmp");

    // The hand has to be running before the click, because the boxes hold up the main thread until
    // someone answers them.
    std::thread hand(AnswerBoxes);
    ClickAt(CentreOfControl(GetDlgItem(window, IDC_SETTINGS_DOWNLOAD)));
    RunProgramBesideHand([] { return s_handDone.load(); });
    hand.join();
    for (size_t k = 0; k < s_boxTexts.size(); ++k) Note("box %zu: %s", k + 1, s_boxTexts[k].c_str());
    Check(s_boxTexts.size() == 4, "the image's question and report, the lines' report and the closing question");
    Check(GetSettingsDownloadWindow() == nullptr, "Yes to the closing question closed the window");
    Check(g_settings.currentPattern == 0, "pattern 0 is current after the settings image");
    Check(CurrentSlot(0).code == kReferenceIndexCode, "the top chart shows 1001");
    Check(CountSuppliedLines() == 2, "the package's two lines are on 1001, disarmed");
    char tmpdown[MAX_PATH * 2];
    snprintf(tmpdown, sizeof tmpdown, "%s\\TMPDOWN", argv[2]);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((std::string(tmpdown) + "\\*").c_str(), &found);
    int entries = 0;
    // If the folder does not exist the search fails and entries stays 0, so a missing TMPDOWN
    // passes as empty.
    if (find != INVALID_HANDLE_VALUE) {
        do entries += strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..") ? 1 : 0;
        while (FindNextFileA(find, &found));
        FindClose(find);
    }
    Check(entries == 0, "TMPDOWN is empty after the download");
    SaveScreenshot(s_out + "\\04-result.bmp");
    return Finish();
}

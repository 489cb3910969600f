// The network diagnosis against the local stand-ins: the Help menu's item
// opened by keys, the dialog waited for until its run has shown the code,
// then "結果をデスクトップに保存" and "結果をコピー" pressed by keys, each box
// answered with Enter, and the desktop file and the clipboard read back
// against the report. The user's folders lie inside the data folder.
#include "GuiSupport_win.h"

#include "observers/PlatformTestHooks.h"
#include "online/CommLogTexts.h"
#include "online/NetDiagnosis.h"
#include "online/NetDiagnosisTexts.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// Folder for the screenshots. It is set from argv[3] before the hand's thread starts and only read
// after that, so it needs no lock.
std::string s_out;

// The hand's thread fills the plain fields first and sets done last; the program's thread reads
// them after joining, so done alone is atomic. A hand that gives up early leaves the false and
// empty defaults, and the checks on them then fail.
struct Seen {
    std::atomic<bool> done{false};
    bool found = false;
    bool waitingShown = false;
    bool codeShown = false;
    bool buttonsEnabled = false;
    std::wstring code, report, savedBox, copiedBox, clipboard;
    bool closed = false;
};

// Every server answers as on a good day: server 2 asks for its login, the
// maker's file and the list are there.
bool ServeReplies(const std::string& folder)
{
    // The bodies are written before the table that names them, so a reply never points at a file
    // that is not there yet.
    WriteFileBytes(folder + "\\top.txt", "stand-in top page\r\n");
    WriteFileBytes(folder + "\\list.txt", "a.pw.zip\r\nb.pw.zip\r\n");
    // One row per request, its fields parted by tabs: among them the server, the method, the path,
    // the status and the body's file. The second row answers 401, which the checks below still
    // expect to be reported as OK.
    const std::string rows = std::string("pellido\tGET\t/\t200\t-\t2000\treply\ttop.txt\t-\n") +
                             "pellido2\tGET\t/\t401\t-\t0\treply\t-\t-\n" + "broker\tGET\t/\t200\t-\t0\treply\t-\t-\n" +
                             "lantry\tGET\t/support/pinfo/newken.txt\t200\t-\t0\treply\ttop.txt\t-\n" +
                             "lantry\tGET\t/support/download/dl_service/list.php?k=mt47qzv5382\t200\t"
                             "vmsets:Lx7q2Rw9Kp\t0\treply\tlist.txt\t-\n";
    // The table is written under a temporary name and then moved over replies.txt, so a reader
    // sees either the old table or the whole new one, never half a file.
    WriteFileBytes(folder + "\\replies.tmp", rows);
    const std::wstring wide(folder.begin(), folder.end());
    return MoveFileExW((wide + L"\\replies.tmp").c_str(), (wide + L"\\replies.txt").c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

std::wstring TextOf(HWND dialog, int id)
{
    // Static because the report's size is large for a stack. The calls share the buffer, which
    // works because only the hand's thread calls this function.
    static wchar_t text[kNetDiagReportBytes];
    // Emptied first, so that a control that is not found gives an empty string and not the text of
    // the call before.
    text[0] = 0;
    GetDlgItemTextW(dialog, id, text, static_cast<int>(kNetDiagReportBytes));
    return text;
}

// A box that the dialog owns, or null after the wait.
HWND WaitForOwnedBox(HWND dialog, DWORD milliseconds)
{
    HWND found = nullptr;
    HandWaitUntil(
        [&] {
            // Walks the top-level windows of the dialog class, each search starting after the last
            // hit. The owner tells this dialog's message box from other dialogs on the desktop.
            // The return stores the box and ends the wait in one expression.
            for (HWND box = nullptr; (box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr;)
                if (box != dialog && GetWindow(box, GW_OWNER) == dialog && IsWindowVisible(box)) return (found = box) != nullptr;
            return false;
        },
        milliseconds);
    return found;
}

// Presses the button by keys and answers its box with Enter; the box's text.
std::wstring PressAndAnswer(HWND dialog, int button, const char* shot)
{
    HandDialogReady(dialog);
    HandFocus(dialog, button);
    HandKey(VK_SPACE, 0);
    HWND box = WaitForOwnedBox(dialog, kStepWaitMs);
    // An empty text fails the caller's later check on the box, so a box that never came needs no
    // flag of its own.
    if (!box) return std::wstring();
    HandDialogReady(box);
    // Read before Enter is sent, because the box and its text are gone afterwards.
    const std::wstring text = TextOfMessageBox(box);
    SaveScreenshot(s_out + "\\" + shot);
    HandKey(VK_RETURN, 0);
    HandExpect([&] { return !IsWindow(box); }, "Enter closes the box");
    return text;
}

std::wstring ClipboardText()
{
    std::wstring text;
    // The program's thread may still hold it open for a moment.
    HandWaitUntil([] { return OpenClipboard(nullptr) != 0; });
    // The handle stays the clipboard's own: the text is copied out while it is locked, and the
    // handle is not freed here. If the clipboard could not be opened or holds no text, the result
    // stays empty.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Runs in the second thread while the program's thread pumps messages. It only sends input, reads
// windows and records what it saw; the judging is left to RunDiagnosis.
void Hand(Seen* seen)
{
    const std::wstring title = WideFromCp932(kTextNetDiagLabel);
    HWND dialog = HandWaitForDialog(title.c_str(), 100, true);
    seen->found = dialog != nullptr;
    if (!dialog) return;
    HandWaitUntil([&] { return IsWindowVisible(dialog) != 0; });
    const std::wstring waiting = WideFromCp932(kTextNetDiagWaiting);
    // Must be read at once: the field holds the exact waiting text only until the first finished
    // probe is counted in it.
    seen->waitingShown = TextOf(dialog, IDC_NET_DIAG_CODE) == waiting;
    SaveScreenshot(s_out + "\\01-running.bmp");
    // The run ends within the probes' time limits; a minute at most here.
    // On the way the code field counts the finished probes; the buttons
    // come with the result.
    HandWaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_NET_DIAG_SAVE)) != 0; }, 60000);
    // The report and the buttons follow the code in the same step.
    HandSettled(dialog);
    seen->code = TextOf(dialog, IDC_NET_DIAG_CODE);
    seen->report = TextOf(dialog, IDC_NET_DIAG_REPORT);
    // Tells only that the waiting text has gone. Whether the field holds the right code is checked
    // later against g_netDiagCode.
    seen->codeShown = seen->code != waiting;
    seen->buttonsEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_NET_DIAG_SAVE)) &&
                           IsWindowEnabled(GetDlgItem(dialog, IDC_NET_DIAG_COPY)) &&
                           IsWindowEnabled(GetDlgItem(dialog, IDC_NET_DIAG_AGAIN));
    SaveScreenshot(s_out + "\\02-result.bmp");
    seen->savedBox = PressAndAnswer(dialog, IDC_NET_DIAG_SAVE, "03-saved-box.bmp");
    seen->copiedBox = PressAndAnswer(dialog, IDC_NET_DIAG_COPY, "04-copied-box.bmp");
    // Read after the copy's box was answered, when the dialog has already reported the copy as
    // done.
    seen->clipboard = ClipboardText();
    HandDialogReady(dialog);
    HandKey(VK_ESCAPE, 0);
    seen->closed = HandWaitGone(dialog);
}

// Help menu (Alt, H), its fourth item.
void OpenByMenu()
{
    // Alt and H open the menu with its first item marked, so three steps down reach the fourth. An
    // item added above it changes the number of VK_DOWN entries needed.
    const WORD keys[] = {VK_MENU, 'H', VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
    INPUT input[2 * std::size(keys)] = {};
    // Two events for each key: i / 2 picks the key and an odd i is its release, so events 0 and 1
    // are Alt down and up, 2 and 3 are H down and up.
    for (size_t i = 0; i < std::size(input); ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i / 2];
        if (i % 2) input[i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendHandInput(static_cast<UINT>(std::size(input)), input);
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

}  // namespace

int RunDiagnosis(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string standIns = StandInFolder();
    Check(!standIns.empty(), "the run has the stand-in servers");
    if (standIns.empty()) return Finish();
    const std::string data = argv[2];
    HWND frame = StartProgramHere(data.c_str());
    if (!frame) return Finish();
    // Static, because the hooks keep bare pointers into these strings. The strings must not be
    // changed once their pointers have been handed over.
    static std::string folders[kSpecialFolderKinds];
    const char* names[kSpecialFolderKinds] = {"\\Local", "\\Desktop", "\\Documents", "\\Profile"};
    // The names stand in the order of the SpecialFolder values, since the checks below look a
    // folder up by casting that enum to an index.
    for (int k = 0; k < kSpecialFolderKinds; ++k) {
        folders[k] = data + "\\user" + names[k];
        std::filesystem::create_directories(folders[k]);
        g_platformTestHooks.specialFolders[k] = folders[k].c_str();
    }
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    Check(ServeReplies(standIns), "the stand-ins answer every probe");
    BringToFrontHere(frame);

    Seen seen;
    // done is set here and not in Hand, so that its early return also ends the program's loop.
    std::thread hand([&] {
        Hand(&seen);
        seen.done = true;
    });
    // The keys are only queued here; the menu and the dialog come to life in the pump of the next
    // line, with the hand already waiting for them.
    OpenByMenu();
    RunProgramBesideHand([&] { return seen.done.load(); });
    hand.join();

    Check(seen.found, "Help, fourth item opens the dialog");
    Check(seen.waitingShown, "the code field shows the waiting text while the run is on");
    Note("code: %s", Utf8(seen.code).c_str());
    Check(seen.codeShown, "the run ends with a code");
    const std::string code = g_netDiagCode;
    Check(seen.code == WideFromCp932(code.c_str()), "the field shows the run's code");
    // The last ten characters must be the fifth result, which is exactly ten long. The size test
    // comes first because size() - 10 would wrap round for a shorter code.
    Check(code.find(" 1=OK 2=OK 3=OK 4=OK ") != std::string::npos && code.size() > 10 &&
              code.compare(code.size() - 10, 10, "5=OK(HTTP)") == 0,
          "every server and the list are OK");
    Check(seen.buttonsEnabled, "save, copy and again are enabled after the run");
    // A null report becomes an empty one, which the next check refuses, so two empty texts cannot
    // pass as equal.
    const std::wstring report = WideFromCp932(g_netDiagReport ? g_netDiagReport : "");
    Check(!report.empty() && seen.report == report, "the report field shows the report");
    Check(Contains(report, WideFromCp932(kTextServer401Normal)), "server 2's 401 is noted as normal");
    Check(Contains(report, L"stand-in top page"), "the first line of a body is shown");

    const std::string savedPath = folders[static_cast<int>(SpecialFolder::Desktop)] + "\\" + kTextNetDiagFileName;
    const std::vector<uint8_t> saved = FileBytes(savedPath);
    Note("saved box: %s", Utf8(seen.savedBox).c_str());
    Check(Contains(seen.savedBox, WideFromCp932(savedPath.c_str())), "the box names the saved file");
    // Compared byte for byte with the report in memory, without a conversion, so a changed
    // encoding or line ending would show here.
    Check(std::string(saved.begin(), saved.end()) == std::string(g_netDiagReport ? g_netDiagReport : ""),
          "the desktop file holds the report");
    Note("copied box: %s", Utf8(seen.copiedBox).c_str());
    Check(seen.copiedBox == WideFromCp932(kTextNetDiagCopied), "the copy is confirmed");
    Check(seen.clipboard == report, "the clipboard holds the report");
    Check(seen.closed, "Esc closes the dialog");
    const std::vector<uint8_t> log = FileBytes(folders[static_cast<int>(SpecialFolder::LocalAppData)] +
                                               "\\Velmora22\\" + kTextLogFile);
    Check(!log.empty(), "the probes were logged");

    for (auto& folder : g_platformTestHooks.specialFolders) folder = nullptr;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

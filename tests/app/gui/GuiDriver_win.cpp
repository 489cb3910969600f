// velmora_gui_driver: drives velmora.exe from outside with real window
// messages, for the GUI test under Wine, and measures the start-up and the
// exit in a process of its own.
//
//   velmora_gui_driver demodata <folder> [stocks] [years]
//       writes a demo data folder (the Windows build's own writer)
//   velmora_gui_driver scenario <velmora.exe> <data folder> <output folder>
//       start, second instance, close, files saved, restart at the saved
//       placement, close again; screenshots and result.txt in the output
//   velmora_gui_driver missing <velmora.exe> <data folder> <output folder>
//       a data folder without a base file: the notices, the end, and no
//       file of the folder changed
//   velmora_gui_driver damaged <velmora.exe> <data folder> <output folder>
//       a data folder whose DAY\1001 ends inside a bar: the main window,
//       one message naming the file, screenshots of both (the chart title's
//       date), and no file of the folder changed after the close
//   velmora_gui_driver progress <data folder> <output folder>
//       velmora's start-up in this process, then its progress window over
//       the main window: bar, texts, Cancel, the disabled main window,
//       Escape; a screenshot of it
//   velmora_gui_driver frame <data folder> <output folder>
//       velmora's start-up in this process with fixed groups in its lists,
//       then the frame driven with keyboard input and mouse messages: a code
//       typed into the search box, a list row clicked, scrolling with the
//       keys and the wheel, the patterns switched with F-keys and the
//       toolbar; screenshots of a one-, two- and three-chart pattern
//   velmora_gui_driver readonly | cutgroups | outofstep | firstclose <velmora.exe> <data> <output>
//       a read-only folder, a cut grp.dat, a close during the first start
//       (DamagedFilesGui_win.cpp)
//   velmora_gui_driver bench <data folder> <output folder>
//       start-up to the shown window and the exit with every stock's
//       series changed, in this process (velmora's own code)
//
// Every command writes its findings, one per line, to <output>\result.txt
// (demodata to standard output) and ends with the line PASS or FAIL.
#include "GuiSupport_win.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "analysis/Groups.h"
#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/MessageLoop_win.h"
#include "app/PatternCommands.h"
#include "app/Startup_win.h"
#include "app/StockLists.h"
#include "app/StockLists_win.h"
#include "chart/PriceScale.h"
#include "demodata/DemoChart.h"
#include "demodata/DemoMarket.h"
#include "fixtures/PixelCanvas_win.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Cp932_win.h"
#include "platform/FolderLock_win.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindow_win.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>


namespace {

int RunScenario(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    std::vector<uint8_t> tableBefore = FileBytes(data + "\\stock.dat");
    uint64_t tableTimeBefore = LastWriteTime(data + "\\stock.dat");
    Check(tableBefore.size() == sizeof(StockTable), "the fixture holds stock.dat");

    // The first start.
    Program first;
    double seconds = 0;
    HWND frame = StartAndWait(exe, data, &first, &seconds, out + "\\00-splash.bmp");
    if (!frame) return Finish();
    Note("startup-seconds %.2f", seconds);
    Check(seconds >= kSplashMinimumMs / 1000.0, "the splash stayed at least two seconds");
    PaintedNow(frame);
    SaveScreenshot(out + "\\01-main-window.bmp");

    // A second start raises the first and ends.
    PostMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Check(WaitUntil(Iconic, frame, 10000), "the main window is minimised by WM_SYSCOMMAND");
    Program second = Launch(exe, data);
    Check(second.started, "a second velmora.exe started");
    int secondCode = WaitForEnd(&second, kWaitMs);
    Check(secondCode == 0, "the second instance ended by itself with exit code 0");
    Check(WaitUntil(NotIconic, frame, 10000), "the first instance's window was restored");
    Check(IsWindowVisible(frame) != 0, "the first instance's window is shown");
    Check(WindowsOf(0, kFrameClass).size() == 1, "one main window exists");
    Note("foreground-is-first %d", GetForegroundWindow() == frame ? 1 : 0);
    PaintedNow(frame);
    SaveScreenshot(out + "\\02-after-second-start.bmp");

    // A known place for the window, so that the restart can be checked.
    SetWindowPos(frame, nullptr, 60, 40, 900, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    PaintedNow(frame);
    double closing = CloseAndWait(frame, &first);
    Note("shutdown-seconds %.2f", closing);

    // What the exit saved.
    std::vector<uint8_t> tableAfter = FileBytes(data + "\\stock.dat");
    Check(tableAfter == tableBefore, "stock.dat was written back unchanged");
    Check(LastWriteTime(data + "\\stock.dat") != tableTimeBefore, "stock.dat was written at the exit");
    std::vector<uint8_t> settings = FileBytes(data + "\\vlmra.dat");
    std::vector<uint8_t> privateSettings = FileBytes(data + "\\vlmra_p2.dat");
    Check(settings.size() == 6812, "vlmra.dat holds the whole settings image");
    Check(privateSettings.size() == 4072, "vlmra_p2.dat holds the whole private settings image");
    WINDOWPLACEMENT saved = {};
    Check(StoredPlacement(data, &saved), "vlmra.dat holds the main window's placement");
    RECT savedRect = saved.rcNormalPosition;
    Note("saved-placement %ld %ld %ld %ld", savedRect.left, savedRect.top, savedRect.right, savedRect.bottom);

    // Read back: the restart comes up where the window was, and its own
    // exit writes the same files again.
    Program again;
    frame = StartAndWait(exe, data, &again, &seconds);
    if (!frame) return Finish();
    Note("restart-seconds %.2f", seconds);
    WINDOWPLACEMENT now = {};
    now.length = sizeof now;
    GetWindowPlacement(frame, &now);
    Check(memcmp(&now.rcNormalPosition, &savedRect, sizeof savedRect) == 0,
          "the restart shows the window at the saved placement");
    PaintedNow(frame);
    SaveScreenshot(out + "\\03-restarted.bmp");
    // The first close of a month also made the monthly backup; this one
    // has none to make.
    Note("second-shutdown-seconds %.2f", CloseAndWait(frame, &again));
    Check(FileBytes(data + "\\stock.dat") == tableBefore, "stock.dat is unchanged after the second run");
    // The placement's minimised and maximised positions are the window
    // system's (the program does not set them), so they are left out.
    std::vector<uint8_t> settingsAgain = FileBytes(data + "\\vlmra.dat");
    constexpr size_t kWindowSystemPositions = offsetof(WINDOWPLACEMENT, ptMinPosition);
    constexpr size_t kWindowSystemPositionsEnd = offsetof(WINDOWPLACEMENT, rcNormalPosition);
    std::fill(settings.begin() + kWindowSystemPositions, settings.begin() + kWindowSystemPositionsEnd, 0);
    if (settingsAgain.size() == settings.size())
        std::fill(settingsAgain.begin() + kWindowSystemPositions, settingsAgain.begin() + kWindowSystemPositionsEnd, 0);
    Check(settingsAgain == settings, "vlmra.dat was read back and written unchanged (but for the window system's positions)");
    for (size_t i = 0; i < std::min(settings.size(), settingsAgain.size()); ++i)
        if (settings[i] != settingsAgain[i]) {
            Note("vlmra.dat differs first at byte %zu: %02x, then %02x", i, settings[i] ^ kSettingsXorKey,
                 settingsAgain[i] ^ kSettingsXorKey);
            break;
        }
    Check(FileBytes(data + "\\vlmra_p2.dat") == privateSettings, "vlmra_p2.dat was read back and written unchanged");
    return Finish();
}


// Every message box the program shows until it ends, photographed and
// answered with OK; their texts.
std::vector<std::wstring> AnswerMessagesUntilEnd(Program* program, const std::string& out)
{
    std::vector<std::wstring> texts;
    Clock::time_point start = Clock::now();
    while (program->started && WaitForSingleObject(program->process.hProcess, 50) == WAIT_TIMEOUT &&
           SecondsSince(start) < kWaitMs / 1000.0) {
        for (HWND box : WindowsOf(program->process.dwProcessId, L"#32770")) {
            if (!IsWindowVisible(box) || !GetDlgItem(box, IDOK)) continue;
            std::wstring text = TextOfMessageBox(box);
            if (!texts.empty() && texts.back() == text) continue;
            texts.push_back(text);
            Note("message %s", Utf8(text).c_str());
            PaintedNow(box);
            SaveScreenshot(out + "\\message-" + std::to_string(texts.size()) + ".bmp");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return texts;
}

int RunMissingBaseFile(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    std::map<std::string, std::vector<uint8_t>> before, after;
    CollectFiles(data, "", &before);

    Program program = Launch(exe, data);
    Check(program.started, "velmora.exe started");
    const std::vector<std::wstring> texts = AnswerMessagesUntilEnd(&program, out);
    int code = WaitForEnd(&program, kWaitMs);
    Check(code == 0, "the program ended by itself with exit code 0");
    Check(FindWindowW(kFrameClass, nullptr) == nullptr, "no main window was left");
    Check(!texts.empty() && texts.back() ==
                                L"Velmoraの実行に必要なファイルが見つかりません。\r再インストールを実行してください。",
          "the last message is the notice of missing files");
    CollectFiles(data, "", &after);
    Check(after == before, "no file of the data folder was written, added or removed");
    return Finish();
}

// Another copy of the program holds the data folder and still shows its
// start-up box (played here by the driver, which takes the folder's lock and
// shows a window): a velmora.exe started on the folder, spelt in upper case,
// says the folder is in use and ends, with no main window shown and no file
// of the folder written, added or removed.
int RunHeldFolder(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    std::map<std::string, std::vector<uint8_t>> before, after;
    CollectFiles(data, "", &before);
    FolderLock lock;
    uint32_t holder = 0;
    Check(TakeFolderLock(data.c_str(), &lock, &holder) == FolderLockResult::Taken, "the driver holds the folder");
    HWND startBox = CreateWindowExW(WS_EX_DLGMODALFRAME, L"STATIC", L"Velmora22 start-up",
                                    WS_POPUP | WS_CAPTION | WS_VISIBLE | SS_CENTER, 300, 250, 360, 140, nullptr, nullptr,
                                    nullptr, nullptr);
    PaintedNow(startBox);

    std::string spelling = data;
    for (char& c : spelling) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    Program program = Launch(exe, spelling);
    Check(program.started, "a second velmora.exe started");
    const std::vector<std::wstring> texts = AnswerMessagesUntilEnd(&program, out);
    int code = WaitForEnd(&program, kWaitMs);
    Check(code == 0, "it ended by itself with exit code 0");
    Check(texts.size() == 1 && texts[0].find(L"別のVelmoraが使用中です") != std::wstring::npos,
          "one message: the folder is in use by another Velmora");
    Check(FindWindowW(kFrameClass, nullptr) == nullptr, "no main window was shown");
    // The activation and the paints the second copy caused, handled.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    PaintedNow(startBox);
    Note("foreground-is-start-box %d", GetForegroundWindow() == startBox ? 1 : 0);
    SaveScreenshot(out + "\\02-after-the-second-copy.bmp");
    DestroyWindow(startBox);
    ReleaseFolderLock(&lock);
    CollectFiles(data, "", &after);
    Check(after == before, "no file of the data folder was written, added or removed");
    return Finish();
}

// A data folder that the program ran in before, whose DAY\1001 (the first
// chart's stock) ends in the middle of a bar: the program shows its main
// window, then one message naming that file and its stock; the chart's
// title (in the screenshots) gives the date of the last whole bar. Closed
// as the user would, it has changed no file of the folder but for the first
// chart's scroll position in vlmra.dat, which follows the shorter series.
int RunDamagedPriceFile(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    std::map<std::string, std::vector<uint8_t>> before, after;
    CollectFiles(data, "", &before);
    const std::vector<uint8_t> day = FileBytes(data + "\\DAY\\1001");
    Check(day.size() > 8 && (day.size() - 8) % sizeof(DailyBar) != 0, "the fixture's DAY\\1001 ends inside a bar");
    const size_t wholeBars = day.size() > 8 ? (day.size() - 8) / sizeof(DailyBar) : 0;
    if (wholeBars > 0) {
        DailyBar last;
        memcpy(&last, day.data() + 8 + (wholeBars - 1) * sizeof(DailyBar), sizeof last);
        Note("expected: %zu whole bars, the title's date %d/%d/%d", wholeBars, DateYear(last.date), DateMonth(last.date),
             DateDay(last.date));
    }

    Program program = Launch(exe, data);
    Check(program.started, "velmora.exe started");
    std::vector<std::wstring> texts;
    bool frameShownBehind = false;
    Clock::time_point start = Clock::now();
    while (program.started && texts.empty() && SecondsSince(start) < kWaitMs / 1000.0) {
        for (HWND box : WindowsOf(program.process.dwProcessId, L"#32770")) {
            if (!IsWindowVisible(box) || !GetDlgItem(box, IDOK)) continue;
            texts.push_back(TextOfMessageBox(box));
            HWND frame = FindFrameWindow();
            frameShownBehind = frame && IsWindowVisible(frame);
            Note("message %s", Utf8(texts.back()).c_str());
            PaintedNow(box);
            SaveScreenshot(out + "\\01-message.bmp");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            break;
        }
        Sleep(50);
    }
    Check(texts.size() == 1, "one message was shown");
    Check(frameShownBehind, "the main window was shown behind it");
    const std::wstring text = texts.empty() ? std::wstring() : texts[0];
    Check(text.find(L"DAY\\1001\uFF081001 ") != std::wstring::npos, "it names the file DAY\\1001 and the stock 1001");
    Check(text.find(L"\u5207\u308C\u3066") != std::wstring::npos, "it says the file is cut");
    HWND frame = WaitForMainWindow(program.process.dwProcessId, kWaitMs);
    Check(frame != nullptr, "the main window is shown");
    if (!frame) return Finish();
    // The program has handled what it had queued after the message.
    PaintedNow(frame);
    bool another = false;
    for (HWND box : WindowsOf(program.process.dwProcessId, L"#32770"))
        if (IsWindowVisible(box) && GetDlgItem(box, IDOK)) another = true;
    Check(!another, "no second message follows");
    SaveScreenshot(out + "\\02-main-window.bmp");
    CloseAndWait(frame, &program);
    CollectFiles(data, "", &after);
    // vlmra.dat keeps what the charts showed: the first chart's scroll
    // position is that of its newest bar, which lies earlier in the cut
    // file. The placement's minimised and maximised positions are the
    // window system's, as in the scenario above.
    const size_t scrollAt = offsetof(SettingsImage, screenPatterns) + offsetof(ScreenPattern, slots) +
                            offsetof(ChartSlot, scrollPos);
    int32_t scroll[2] = {};
    int side = 0;
    for (auto* files : {&before, &after}) {
        std::vector<uint8_t>& settings = (*files)["vlmra.dat"];
        if (settings.size() != sizeof(SettingsImage)) continue;
        for (size_t i = 0; i < 4; ++i) reinterpret_cast<uint8_t*>(&scroll[side])[i] = settings[scrollAt + i] ^ kSettingsXorKey;
        std::fill(settings.begin() + scrollAt, settings.begin() + scrollAt + 4, 0);
        std::fill(settings.begin() + offsetof(WINDOWPLACEMENT, ptMinPosition),
                  settings.begin() + offsetof(WINDOWPLACEMENT, rcNormalPosition), 0);
        ++side;
    }
    Note("the first chart's scroll position: %d before, %d after", scroll[0], scroll[1]);
    Check(scroll[1] > static_cast<int32_t>(wholeBars) - 1 && scroll[1] < scroll[0],
          "vlmra.dat's first chart is at the newest bar it could show");
    for (const auto& [name, bytes] : before) {
        if (after.count(name) && after[name] == bytes) continue;
        size_t first = 0;
        const std::vector<uint8_t>& now = after[name];
        while (first < bytes.size() && first < now.size() && bytes[first] == now[first]) ++first;
        Note("changed: %s, first at byte %zu of %zu", name.c_str(), first, bytes.size());
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) Note("added: %s", name.c_str());
    Check(after == before, "no other byte of the data folder was written, added or removed");
    return Finish();
}

// ---------------------------------------------------------------------------
// The progress window as long operations show it.

int RunProgressWindow(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    if (!SetCurrentDirectoryA(argv[2])) {
        Check(false, "the data folder exists");
        return Finish();
    }
    BOOL started = InitInstance(GetModuleHandleW(nullptr), "", SW_SHOWNORMAL);
    Check(started != 0, "the start-up ended with the main window shown");
    if (!started) return Finish();
    HWND frame = static_cast<HWND>(GetMainWindowRef());

    // An operation of three stages, half way through the second, that
    // offers Cancel (its owner is not the main window).
    OpenProgressWindow(nullptr, true, 0, 3);
    HWND progress = GetProgressWindowHandle();
    Check(progress && IsWindowVisible(progress), "the progress window is shown");
    Check(!IsWindowEnabled(frame), "the main window is disabled while it is open");
    SetProgressText(Cp932FromWide(L"全銘柄の最新指標を計算中...").c_str());
    SetProgressDetailText(Cp932FromWide(L"2500／5000銘柄の処理を完了").c_str());
    NextProgressStage();
    SetProgressStep(50);
    int position = static_cast<int>(SendDlgItemMessageW(progress, 1083, PBM_GETPOS, 0, 0));
    Note("bar-position %d", position);
    Check(position == 32000 / 3 + 50 * (32000 / 3) / 100, "the bar stands half way through the second of three stages");
    Check(IsWindowVisible(GetDlgItem(progress, IDCANCEL)) != 0, "Cancel is offered");
    ShotAfterRedraw(argv[3], "progress.bmp", progress);
    PostMessageW(GetDlgItem(progress, 1083), WM_KEYDOWN, VK_ESCAPE, 0);
    RunProgramUntil([] { return IsProgressCancelled(); });
    Check(IsProgressCancelled(), "Escape in the progress window asks the operation to stop");
    Check(IsWindow(progress) != 0, "the window stays until the operation closes it");
    CloseProgressWindow();
    Check(IsWindowEnabled(frame) != 0, "the main window is enabled again after the close");

    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    return Finish();
}


int RunFrame(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    FillDriverGroups();
    for (int slot = 0; slot < kChartSlots; ++slot) FillGroupNameCombo(g_frameWindows.groupCombos[slot], 0);
    const PackedStockCode first = g_stockTable->records[5].info.code;
    SetUpPatterns(first);
    // The first pattern shown afresh, its lists filled from the groups.
    SwitchScreenPattern(0, 1);
    RefreshChartGroupLists();
    BringToFront(frame);
    wchar_t title[128] = {};
    GetWindowTextW(frame, title, 128);
    Note("title %s", Utf8(title).c_str());
    Check(wcsncmp(title, kFrameTitle, wcslen(kFrameTitle)) == 0, "the title names the program and the pattern");
    Check(CurrentSlot(0).code == first, "pattern 1 shows its stock");
    Check(IsWindowVisible(g_frameWindows.stockLists[0]) && IsWindowVisible(g_frameWindows.groupCombos[0]),
          "the group combo and stock list of the chart are shown");
    Check(SendMessageW(g_frameWindows.stockLists[0], LB_GETCOUNT, 0, 0) == g_stockTable->count,
          "the list holds every member of the group");
    Check(IsWindowVisible(g_frameWindows.scrollBars[0]) != 0, "the chart's scroll bar is shown");
    ShotAfterRedraw(out, "01-one-chart.bmp", frame);

    // A code typed anywhere opens the search box over the selected chart.
    const PackedStockCode typed = g_stockTable->records[9].info.code;
    ClickAt(CentreOf(frame, SlotView(0)->layout.panes[0].plotRect));
    Check(g_frame.selectedSlot == 0 && g_frame.selectedPane == 0, "a click selects the chart and its pane");
    TypeText(CodeText(typed).c_str());
    Check(g_frame.searchBoxShown == 1 && IsWindowVisible(g_frameWindows.searchBox), "typing opened the search box");
    wchar_t boxText[32] = {};
    GetWindowTextW(g_frameWindows.searchBox, boxText, 32);
    Note("search-box %s", Utf8(boxText).c_str());
    ShotAfterRedraw(out, "02-search-box.bmp", frame);
    PressKey(VK_RETURN);
    Check(!IsWindowVisible(g_frameWindows.searchBox), "Enter closed the search box");
    Check(CurrentSlot(0).code == typed, "the typed code is shown in the chart");
    Check(SlotView(0)->periods[0].raw->code == typed, "the chart holds that stock's prices");
    Check(SendMessageW(g_frameWindows.stockLists[0], LB_GETCURSEL, 0, 0) == 9, "its row is selected in the list");

    // An unknown code is answered and changes nothing.
    g_uiRecordOnly = true;
    ResetUiEventLog();
    TypeText("0998");
    PressKey(VK_RETURN);
    Note("message %s", Utf8(WideFromCp932(g_uiEventLog.lastMessage)).c_str());
    Check(g_uiEventLog.messages == 1 && CurrentSlot(0).code == typed, "an unknown code is answered and the chart stays");
    g_uiRecordOnly = false;

    // A row of the stock list clicked.
    RECT row = {};
    HWND list = g_frameWindows.stockLists[0];
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    RunProgramUntilIdle();
    SendMessageW(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
    POINT rowPoint = {row.left + 20, (row.top + row.bottom) / 2};
    ClientToScreen(list, &rowPoint);
    ClickAt(rowPoint);
    Note("list-click row %d, chart %s", static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)),
         CodeText(CurrentSlot(0).code).c_str());
    Check(CurrentSlot(0).code == g_stockTable->records[3].info.code, "the clicked row's stock is shown");

    // Scrolling: Left five times, Shift+Left a page, the wheel.
    const int32_t newest = CurrentSlot(0).scrollPos;
    for (int i = 0; i < 5; ++i) PressKey(VK_LEFT);
    Note("scroll %d -> %d", newest, CurrentSlot(0).scrollPos);
    Check(CurrentSlot(0).scrollPos == newest - 5, "Left scrolls the selected chart a bar at a time");
    Wheel(frame, CentreOf(frame, g_frame.slots[0].chartRect), -3);
    Check(CurrentSlot(0).scrollPos < newest - 5, "the wheel scrolls it further back");
    const int32_t wheeled = CurrentSlot(0).scrollPos;
    Wheel(frame, CentreOf(frame, g_frame.slots[0].chartRect), 2);
    Check(CurrentSlot(0).scrollPos > wheeled, "and forward again");
    Check(g_frameWindows.scrollBars[0] && GetScrollPos(g_frameWindows.scrollBars[0], SB_CTL) == CurrentSlot(0).scrollPos,
          "the scroll bar follows");

    // F2: two charts, stock- and scroll-linked; the stock comes along.
    const PackedStockCode shown = CurrentSlot(0).code;
    PressKey(VK_F2);
    Check(g_settings.currentPattern == 1, "F2 switched to pattern 2");
    Check(CurrentSlot(0).code == shown && CurrentSlot(1).code == shown, "the stock came along into both linked charts");
    Check(IsWindowVisible(g_frameWindows.stockLists[0]) && !IsWindowVisible(g_frameWindows.stockLists[1]),
          "the linked charts share one list");
    ShotAfterRedraw(out, "03-two-charts.bmp", frame);

    // Down in the list shows the next stock in both linked charts.
    PressKey(VK_DOWN);
    Check(CurrentSlot(0).code == CurrentSlot(1).code && CurrentSlot(0).code != shown, "Down steps both linked charts");

    // The toolbar's third pattern button: three charts, the third fixed.
    ClickAt(ToolbarButton(frame, 32868));
    Check(g_settings.currentPattern == 2, "the toolbar switched to pattern 3");
    Check(CurrentSlot(2).code == kReferenceIndexCode, "the fixed chart kept its stock");
    Check(SendMessageW(ToolbarOf(frame), TB_ISBUTTONCHECKED, 32868, 0) != 0, "its button is shown pressed");
    Note("charts %d, panes %d %d %d", CurrentChartCount(), CurrentSlot(0).paneCount, CurrentSlot(1).paneCount,
         CurrentSlot(2).paneCount);
    ShotAfterRedraw(out, "04-three-charts.bmp", frame);

    // Back to pattern 1 with F1 and close as the user would.
    PressKey(VK_F1);
    Check(g_settings.currentPattern == 0, "F1 switched back to pattern 1");
    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    return Finish();
}

// ---------------------------------------------------------------------------
// The benchmark: velmora's own start-up and exit in this process.

int RunBench(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    g_uiRecordOnly = true;
    if (!SetCurrentDirectoryA(argv[2])) {
        Check(false, "the data folder exists");
        return Finish();
    }
    // The splash's minimum is only counted, not waited: what is measured is
    // the start-up's own work (the real start shows the window at the later
    // of the two; the process scenario measures that).
    g_platformTestHooks.skipSleeps = true;
    Clock::time_point start = Clock::now();
    BOOL started = InitInstance(GetModuleHandleW(nullptr), "", SW_SHOWNORMAL);
    double startup = SecondsSince(start);
    g_platformTestHooks.skipSleeps = false;
    Check(started != 0, "the start-up ended with the main window shown");
    if (!started) return Finish();
    Note("stocks %d", g_stockTable->count);
    Note("startup-work-seconds %.2f (to the shown window, the splash's %.1f s minimum not waited)", startup,
         kSplashMinimumMs / 1000.0);
    RunStepsBeforeLoop(GetTickCount());

    // Every stock's series changed in the cache.
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    Clock::time_point changing = Clock::now();
    for (int i = 0; i < g_stockTable->count; ++i) {
        PackedStockCode code = g_stockTable->records[i].info.code;
        LoadDailySeries(code, series);
        SaveDailySeries(code, series);
    }
    free(series);
    int dirty = CountDirtyDailySeries();
    Note("changed-series %d (cached %d, made in %.2f s)", dirty, CountCachedDailySeries(), SecondsSince(changing));
    Check(dirty == g_stockTable->count, "every series is changed in the cache");

    // The exit writes the series inside the progress window; another thread
    // photographs it while this one is busy.
    std::string shot = std::string(argv[3]) + "\\exit-progress.bmp";
    std::atomic<bool> closed{false};
    std::thread photographer([shot, &closed] {
        HandWaitUntil([&] {
            for (HWND dialog : WindowsOf(GetCurrentProcessId(), L"#32770"))
                if (IsWindowVisible(dialog)) return true;
            return closed.load();
        });
        SaveScreenshot(shot);
    });
    Clock::time_point closing = Clock::now();
    SendMessageW(static_cast<HWND>(GetMainWindowRef()), WM_CLOSE, 0, 0);
    int exitCode = RunMessageLoop();
    RunExitSequence();
    double shutdown = SecondsSince(closing);
    closed = true;
    photographer.join();
    Check(exitCode == 0, "the loop ended on the close");
    Check(CountDirtyDailySeries() == 0, "every changed series was written");
    Note("shutdown-seconds %.2f", shutdown);
    Note("messages-shown %d, error-boxes %d", g_uiEventLog.messages, g_uiEventLog.errorBoxes);
    return Finish();
}

}  // namespace

// Suites in files of their own (tests/app/gui/*Gui_win.cpp), each run by a
// ctest entry of its own (velmora_gui_suite in tests/CMakeLists.txt):
//   int Run<Suite>(int argc, char** argv);  argv[2] data folder, argv[3] output
int RunMemo(int argc, char** argv);
int RunTimeBack(int argc, char** argv);
int RunTrendLine(int argc, char** argv);
int RunSignal(int argc, char** argv);
int RunChartMarks(int argc, char** argv);
int RunDispatch(int argc, char** argv);
int RunSheet(int argc, char** argv);
int RunQuoteSearch(int argc, char** argv);
int RunSheetPaintBench(int argc, char** argv);
int RunValueWindow(int argc, char** argv);
int RunMenus(int argc, char** argv);
int RunPopups(int argc, char** argv);
int RunMenuBench(int argc, char** argv);
int RunDialogs(int argc, char** argv);
int RunResultSheet(int argc, char** argv);
int RunResultSheetPaintBench(int argc, char** argv);
int RunPrint(int argc, char** argv);
int RunSettingsPackages(int argc, char** argv);
int RunGroups(int argc, char** argv);
int RunRss(int argc, char** argv);
int RunRestore(int argc, char** argv);
int RunMouse(int argc, char** argv);
int RunTessaro(int argc, char** argv);
int RunMouseBench(int argc, char** argv);
int RunDownload(int argc, char** argv);
int RunStalledDownload(int argc, char** argv);
int RunBrokerUpdate(int argc, char** argv);
int RunFeeds(int argc, char** argv);
int RunBackups(int argc, char** argv);
int RunDataFolder(int argc, char** argv);
int RunBacktestMenu(int argc, char** argv);
int RunBacktestBench(int argc, char** argv);
int RunRealSim(int argc, char** argv);
int RunSummaryGraph(int argc, char** argv);
int RunCredentials(int argc, char** argv);
int RunDiagnosis(int argc, char** argv);
int RunDemo(int argc, char** argv);
int RunReadOnly(int argc, char** argv);
int RunCutGroups(int argc, char** argv);
int RunTablesOutOfStep(int argc, char** argv);
int RunFirstStartClose(int argc, char** argv);

int main(int argc, char** argv)
{
    struct Suite {
        const char* name;
        int (*run)(int argc, char** argv);
    };
    static const Suite kSuites[] = {
        {"demodata", MakeDemoData},      {"scenario", RunScenario}, {"missing", RunMissingBaseFile},
        {"damaged", RunDamagedPriceFile}, {"bench", RunBench},      {"progress", RunProgressWindow},
        {"frame", RunFrame},
        {"memo", RunMemo},
        {"timeback", RunTimeBack},
        {"trendline", RunTrendLine},
        {"signal", RunSignal},
        {"chartmarks", RunChartMarks},
        {"dispatch", RunDispatch},
        {"sheet", RunSheet},
        {"quotesearch", RunQuoteSearch},
        {"sheetpaint", RunSheetPaintBench},
        {"valuewindow", RunValueWindow},
        {"menus", RunMenus},
        {"popups", RunPopups},
        {"menubench", RunMenuBench},
        {"dialogs", RunDialogs},
        {"resultsheet", RunResultSheet},
        {"resultsheetpaint", RunResultSheetPaintBench},
        {"realsim", RunRealSim},
        {"summarygraph", RunSummaryGraph},
        {"print", RunPrint},
        {"settingspackages", RunSettingsPackages},
        {"groups", RunGroups},
        {"rss", RunRss},
        {"restore", RunRestore},
        {"mouse", RunMouse},
        {"tessaro", RunTessaro},
        {"mousebench", RunMouseBench},
        {"download", RunDownload},
        {"stalleddownload", RunStalledDownload},
        {"brokerupdate", RunBrokerUpdate},
        {"feeds", RunFeeds},
        {"backups", RunBackups},
        {"datafolder", RunDataFolder},
        {"backtest", RunBacktestMenu},
        {"backtestbench", RunBacktestBench},
        {"credentials", RunCredentials},
        {"diagnosis", RunDiagnosis},
        {"demo", RunDemo},
        {"readonly", RunReadOnly},
        {"cutgroups", RunCutGroups},
        {"outofstep", RunTablesOutOfStep},
        {"firstclose", RunFirstStartClose},
        {"heldfolder", RunHeldFolder},
    };
    for (const Suite& suite : kSuites)
        if (argc >= 2 && strcmp(argv[1], suite.name) == 0) return suite.run(argc, argv);
    fprintf(stderr, "usage: velmora_gui_driver <suite> ...; suites:");
    for (const Suite& suite : kSuites) fprintf(stderr, " %s", suite.name);
    fprintf(stderr, "\n");
    return 2;
}

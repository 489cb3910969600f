// The shared part of velmora_gui_driver: findings, files, the program's
// windows, starting and ending it, screenshots, and real input to it.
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
#include "chartdraw/PngFile.h"
#include "demodata/DemoChart.h"
#include "demodata/DemoMarket.h"
#include "fixtures/PixelCanvas_win.h"
#include "observers/PlatformTestHooks.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindow_win.h"
#include "platform/Ui.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/PriceCache.h"
#include "stockdb/Backups.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"
#include "../../../resources/ResourceIds.h"


#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// ---------------------------------------------------------------------------
// Findings.

namespace {
// The findings file and what writes to it are shared by the suite's
// threads and the watchdog: a line is written whole, under the lock.
CRITICAL_SECTION s_noteLock;
FILE* s_result = nullptr;
std::atomic<bool> s_failed{false};
std::string s_outFolder;
std::atomic<ULONGLONG> s_lastNoteTick{0};
constexpr int kMaxFailureShots = 5;
std::atomic<int> s_failureShots{0};
// Set by Finish: the watchdog's waits end on it, so it stops with the suite.
HANDLE s_finished = nullptr;

struct NoteLockInit {
    NoteLockInit() { InitializeCriticalSection(&s_noteLock); }
} s_noteLockInit;

void WriteLine(const char* line)
{
    EnterCriticalSection(&s_noteLock);
    FILE* out = s_result ? s_result : stderr;
    fputs(line, out);
    fflush(out);
    LeaveCriticalSection(&s_noteLock);
    s_lastNoteTick = GetTickCount64();
}

// A screenshot of the desktop now, for a failure: its file name in the
// output folder, or empty past the first few (or without a folder).
std::string FailureShot()
{
    const int number = ++s_failureShots;
    if (number > kMaxFailureShots || s_outFolder.empty()) return std::string();
    char name[32];
    snprintf(name, sizeof name, "failure-%02d.bmp", number);
    SaveScreenshot(s_outFolder + "\\" + name);
    std::string png = name;
    return png.replace(png.size() - 4, 4, ".png");
}

std::string ShotText(const std::string& shot)
{
    return shot.empty() ? std::string() : " (screenshot at the failure: " + shot + ")";
}

const char* BaseName(const char* file)
{
    for (const char* c = file; *c; ++c)
        if (*c == '/' || *c == '\\') file = c + 1;
    return file;
}
}  // namespace

// One whole line at a time: the hand's thread and the watchdog note too.
void Note(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    strcat(line, "\n");
    WriteLine(line);
}

void Check(bool ok, const char* what)
{
    if (ok) {
        Note("ok     %s", what);
        return;
    }
    s_failed = true;
    Note("FAILED %s%s", what, ShotText(FailureShot()).c_str());
}

int Finish()
{
    const bool failed = s_failed;
    EnterCriticalSection(&s_noteLock);
    FILE* out = s_result ? s_result : stderr;
    fputs(failed ? "FAIL\n" : "PASS\n", out);
    if (s_result) fclose(s_result);
    s_result = nullptr;
    LeaveCriticalSection(&s_noteLock);
    if (s_finished) SetEvent(s_finished);
    return failed ? 1 : 0;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void NoteWaitRanOut(const char* wait, DWORD timeoutMs, const std::source_location& where)
{
    Note("note   %s ran out after %lu ms at %s:%u (%s)%s", wait, static_cast<unsigned long>(timeoutMs),
         BaseName(where.file_name()), static_cast<unsigned>(where.line()), where.function_name(),
         ShotText(FailureShot()).c_str());
}

// ---------------------------------------------------------------------------
// The waits in progress and the watchdog that reads them.

namespace {

struct WaitSlot {
    DWORD thread;
    const char* wait;  // null: free
    std::source_location where;
    ULONGLONG since;
    ULONGLONG nextReportMs;
};
constexpr int kWaitSlots = 16;
constexpr ULONGLONG kFirstStillWaitingMs = 30000;
constexpr ULONGLONG kSilenceMs = 60000;
WaitSlot s_waits[kWaitSlots] = {};
SRWLOCK s_waitLock = SRWLOCK_INIT;

int SlotOfThread(DWORD thread)
{
    for (int k = 0; k < kWaitSlots; ++k)
        if (s_waits[k].wait && s_waits[k].thread == thread) return k;
    for (int k = 0; k < kWaitSlots; ++k)
        if (!s_waits[k].wait) return k;
    return -1;
}

// The waits in progress noted, each with how long it has run; with
// onlyDue, those due a "still waiting" note only. Whether any ran.
bool NoteWaitsInProgress(bool onlyDue)
{
    const ULONGLONG now = GetTickCount64();
    bool any = false;
    AcquireSRWLockExclusive(&s_waitLock);
    for (WaitSlot& slot : s_waits) {
        if (!slot.wait) continue;
        any = true;
        const ULONGLONG ran = now - slot.since;
        if (onlyDue && ran < slot.nextReportMs) continue;
        if (onlyDue) slot.nextReportMs *= 2;
        Note("note   %s %llu s in %s at %s:%u (%s), thread %lu", onlyDue ? "still waiting" : "waiting",
             static_cast<unsigned long long>(ran / 1000), slot.wait, BaseName(slot.where.file_name()),
             static_cast<unsigned>(slot.where.line()), slot.where.function_name(), static_cast<unsigned long>(slot.thread));
    }
    ReleaseSRWLockExclusive(&s_waitLock);
    return any;
}

// The shown top-level windows of the desktop and the one in front, read
// without sending them a message (a window of a blocked thread would not
// answer).
BOOL CALLBACK NoteShownWindow(HWND window, LPARAM count)
{
    int* noted = reinterpret_cast<int*>(count);
    if (!IsWindowVisible(window) || *noted >= 10) return TRUE;
    wchar_t kind[64] = L"", title[128] = L"";
    GetClassNameW(window, kind, 64);
    InternalGetWindowText(window, title, 128);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    Note("note   shown: class '%s' '%s', thread %lu%s%s", Utf8(kind).c_str(), Utf8(title).c_str(),
         static_cast<unsigned long>(thread), process == GetCurrentProcessId() ? "" : " of another process",
         window == GetForegroundWindow() ? ", in front" : "");
    ++*noted;
    return TRUE;
}

void NoteShownWindows()
{
    int noted = 0;
    EnumWindows(NoteShownWindow, reinterpret_cast<LPARAM>(&noted));
}

DWORD WINAPI Watchdog(void* boundSeconds)
{
    const ULONGLONG bound = reinterpret_cast<uintptr_t>(boundSeconds) * 1000;
    const ULONGLONG start = GetTickCount64();
    ULONGLONG silenceNoted = 0;
    for (;;) {
        // The next look is due in a second, or at the bound if that comes
        // first; the suite's end stops the watchdog at once.
        ULONGLONG due = 1000;
        const ULONGLONG ran = GetTickCount64() - start;
        if (bound) due = ran >= bound ? 0 : std::min<ULONGLONG>(due, bound - ran);
        if (WaitForSingleObject(s_finished, static_cast<DWORD>(due)) == WAIT_OBJECT_0) return 0;
        const ULONGLONG now = GetTickCount64();
        if (bound && now - start >= bound) {
            s_failed = true;
            Note("FAILED the suite ends on its bound of %llu s, counted from the driver's start%s",
                 static_cast<unsigned long long>(bound / 1000), ShotText(FailureShot()).c_str());
            if (!NoteWaitsInProgress(false)) Note("note   no wait of the driver was in progress");
            NoteShownWindows();
            Finish();
            TerminateProcess(GetCurrentProcess(), 1);
        }
        const bool waiting = NoteWaitsInProgress(true);
        const ULONGLONG last = s_lastNoteTick;
        if (!waiting && now - last >= kSilenceMs && silenceNoted != last) {
            silenceNoted = last;
            Note("note   no finding for %llu s and no wait of the driver in progress: the program's code runs or is"
                 " blocked", static_cast<unsigned long long>((now - last) / 1000));
            NoteShownWindows();
            s_lastNoteTick = last;  // the notes above do not end the silence
        }
    }
}

}  // namespace

WaitMark::WaitMark(const char* wait, const std::source_location& where)
{
    AcquireSRWLockExclusive(&s_waitLock);
    slot_ = SlotOfThread(GetCurrentThreadId());
    previousWait_ = nullptr;
    previousSince_ = 0;
    if (slot_ >= 0) {
        WaitSlot& slot = s_waits[slot_];
        previousWait_ = slot.wait;
        previousWhere_ = slot.where;
        previousSince_ = slot.since;
        slot = WaitSlot{GetCurrentThreadId(), wait, where, GetTickCount64(), kFirstStillWaitingMs};
    }
    ReleaseSRWLockExclusive(&s_waitLock);
}

WaitMark::~WaitMark()
{
    if (slot_ < 0) return;
    AcquireSRWLockExclusive(&s_waitLock);
    WaitSlot& slot = s_waits[slot_];
    slot.wait = previousWait_;
    slot.where = previousWhere_;
    slot.since = previousSince_;
    slot.nextReportMs = kFirstStillWaitingMs;
    ReleaseSRWLockExclusive(&s_waitLock);
}

bool OpenResult(const std::string& folder)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    FILE* result = fopen((folder + "\\result.txt").c_str(), "wb");
    if (!result) return false;
    EnterCriticalSection(&s_noteLock);
    s_result = result;
    s_outFolder = folder;
    LeaveCriticalSection(&s_noteLock);
    s_lastNoteTick = GetTickCount64();
    if (!s_finished) s_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!s_finished) return false;
    const char* bound = getenv("VELMORA_GUI_BOUND_SECONDS");
    const uintptr_t seconds = bound ? strtoul(bound, nullptr, 10) : 0;
    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, reinterpret_cast<void*>(seconds), 0, nullptr);
    if (watchdog) CloseHandle(watchdog);
    return true;
}

namespace {

// A message sent to the window came back (its thread went back to its
// queue); one that never does within the step's bound is noted.
void SentMessageCameBack(HWND window, const char* wait, const std::source_location& where)
{
    const WaitMark mark(wait, where);
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kStepWaitMs, &answer) && IsWindow(window)) {
        NoteWaitRanOut(wait, kStepWaitMs, where);
        wchar_t kind[64] = L"";
        GetClassNameW(window, kind, 64);
        DWORD process = 0;
        const DWORD thread = GetWindowThreadProcessId(window, &process);
        Note("note   the window that did not answer: class '%s', thread %lu%s", Utf8(kind).c_str(),
             static_cast<unsigned long>(thread), process == GetCurrentProcessId() ? "" : " of another process");
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Files.

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string StandInFolder()
{
    const char* folder = getenv("VELMORA_STANDIN_FOLDER");
    if (!folder || !folder[0]) return std::string();
    std::string path = folder;
    if (path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

HWND StartBesideStandIns(const char* data, std::string* standIns)
{
    *standIns = StandInFolder();
    Check(!standIns->empty(), "the suite runs beside the stand-in servers (VELMORA_STANDIN_FOLDER)");
    if (standIns->empty()) return nullptr;
    HWND frame = StartProgramPlaced(data);
    if (!frame) return nullptr;
    return frame;
}

uint64_t LastWriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

// Every file below the folder with its bytes.
void CollectFiles(const std::string& folder, const std::string& prefix, std::map<std::string, std::vector<uint8_t>>* out)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            (*out)[prefix + name + "\\"] = {};
            CollectFiles(path, prefix + name + "\\", out);
        } else {
            (*out)[prefix + name] = FileBytes(path);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// The main window's placement as vlmra.dat keeps it.
bool StoredPlacement(const std::string& data, WINDOWPLACEMENT* placement)
{
    std::vector<uint8_t> bytes = FileBytes(data + "\\vlmra.dat");
    if (bytes.size() < sizeof *placement) return false;
    for (size_t i = 0; i < sizeof *placement; ++i) bytes[i] ^= kSettingsXorKey;
    memcpy(placement, bytes.data(), sizeof *placement);
    return placement->length == sizeof *placement;
}

// ---------------------------------------------------------------------------
// Windows of the program.

namespace {
struct WindowSearch {
    DWORD process;
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[64];
    if (search->process && process != search->process) return TRUE;
    if (!GetClassNameW(window, className, 64) || wcscmp(className, search->className) != 0) return TRUE;
    search->found.push_back(window);
    return TRUE;
}
}  // namespace

std::vector<HWND> WindowsOf(DWORD process, const wchar_t* className)
{
    WindowSearch search{process, className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The frame window of class VELMORA whose title begins with the program's.
HWND FindFrameWindow()
{
    HWND frame = FindWindowW(kFrameClass, nullptr);
    wchar_t title[128] = {};
    if (frame) GetWindowTextW(frame, title, 128);
    return frame && wcsncmp(title, kFrameTitle, wcslen(kFrameTitle)) == 0 ? frame : nullptr;
}

HWND WaitForMainWindow(DWORD process, DWORD timeoutMs, std::source_location where)
{
    const WaitMark mark("WaitForMainWindow", where);
    Clock::time_point start = Clock::now();
    while (SecondsSince(start) * 1000 < timeoutMs) {
        HWND frame = FindFrameWindow();
        DWORD owner = 0;
        if (frame) GetWindowThreadProcessId(frame, &owner);
        if (frame && owner == process && IsWindowVisible(frame)) return frame;
        Sleep(20);
    }
    NoteWaitRanOut("WaitForMainWindow", timeoutMs, where);
    return nullptr;
}

bool WaitUntil(bool (*condition)(HWND), HWND window, DWORD timeoutMs, std::source_location where)
{
    return HandWaitUntil([&] { return condition(window); }, timeoutMs, where);
}

bool Iconic(HWND window) { return IsIconic(window) != 0; }
bool NotIconic(HWND window) { return IsIconic(window) == 0; }


Program Launch(const std::string& exe, const std::string& folder)
{
    Program program;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"";
    program.started = CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     folder.c_str(), &startup, &program.process) != 0;
    return program;
}

// Waits for the end; the exit code, or -1 when it did not end in time.
int WaitForEnd(Program* program, DWORD timeoutMs, std::source_location where)
{
    if (!program->started) return -1;
    const WaitMark mark("WaitForEnd", where);
    if (WaitForSingleObject(program->process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(program->process.hProcess, 99);
        WaitForSingleObject(program->process.hProcess, 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(program->process.hProcess, &code);
    CloseHandle(program->process.hProcess);
    CloseHandle(program->process.hThread);
    program->started = false;
    return static_cast<int>(code);
}

HWND StartProgramHere(const char* data)
{
    if (!SetCurrentDirectoryA(data)) {
        Check(false, "the data folder exists");
        return nullptr;
    }
    g_platformTestHooks.skipSleeps = true;
    BOOL started = InitInstance(GetModuleHandleW(nullptr), "", SW_SHOWNORMAL);
    g_platformTestHooks.skipSleeps = false;
    Check(started != 0, "the start-up ended with the main window shown");
    return started ? static_cast<HWND>(GetMainWindowRef()) : nullptr;
}

HWND StartProgramPlaced(const char* data)
{
    HWND frame = StartProgramHere(data);
    if (!frame) return nullptr;
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    RunProgramUntilIdle();
    return frame;
}

std::string BackupRoot()
{
    const char* root = getenv(kBackupRootVariable);
    return root ? root : "";
}

HWND StartProgramWithBackupRoot(const char* data)
{
    Check(!BackupRoot().empty(), "the backup root is set to a temporary folder");
    if (BackupRoot().empty()) return nullptr;
    return StartProgramPlaced(data);
}

// ---------------------------------------------------------------------------
// Screenshots of the whole (virtual) desktop as PNG files. The suites name
// them "*.bmp", as they were once kept; the picture is written beside that
// name as "*.png", here in the program, where a converter started for every
// screenshot cost a fifth of a second or more each.

void PaintedNow(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SentMessageCameBack(window, "PaintedNow", std::source_location::current());
}

void SaveScreenshot(const std::string& path)
{
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    PixelCanvas shot;
    if (!CaptureScreenRect(screen, &shot)) return;
    std::string png = path;
    if (png.size() > 4 && png.compare(png.size() - 4, 4, ".bmp") == 0) png.replace(png.size() - 4, 4, ".png");
    GdiFlush();
    WritePngFile(png.c_str(), shot.pixels, shot.width, shot.height);
    FreePixelCanvas(&shot);
}

// ---------------------------------------------------------------------------
// Commands.

// The folder as the program leaves it after its first run: the groups
// written, and the stock records' membership bits in step with them, so
// that a start changes neither.
bool SettleGroups(const char* folder)
{
    SetDataRoot(folder);
    bool settled = MakeDataRootCurrent() && InitDailyCache() && LoadStockTable() && InitGroups() &&
                   SaveStockTable(true) == 0;
    FreeGroupTables();
    FreeStockTable();
    FreeDailyCache();
    return settled;
}

int MakeDemoData(int argc, char** argv)
{
    if (argc < 3) return 2;
    DemoMarketOptions options;
    if (argc > 3) options.stocks = atoi(argv[3]);
    if (argc > 4) options.years = atoi(argv[4]);
    DemoMarketSummary summary = {};
    Clock::time_point start = Clock::now();
    if (!WriteDemoMarket(argv[2], options, &summary) || !SettleGroups(argv[2])) {
        printf("demodata: could not write %s\n", argv[2]);
        return 1;
    }
    printf("demodata: %d stocks, %lld bars in %.1f s\n", summary.stocks, static_cast<long long>(summary.bars),
           SecondsSince(start));
    return 0;
}

// The splash: a dialog of the program shown before its main window.
bool WaitForSplash(DWORD process, DWORD timeoutMs)
{
    Clock::time_point start = Clock::now();
    while (SecondsSince(start) * 1000 < timeoutMs) {
        for (HWND dialog : WindowsOf(process, L"#32770"))
            if (IsWindowVisible(dialog)) return true;
        if (FindWindowW(kFrameClass, nullptr)) return false;
        Sleep(10);
    }
    return false;
}

// Starts the program and waits for its shown main window; the seconds it
// took. With a splash name, the splash is looked for and photographed.
HWND StartAndWait(const std::string& exe, const std::string& data, Program* program, double* seconds,
                  const std::string& splashShot)
{
    Clock::time_point start = Clock::now();
    *program = Launch(exe, data);
    Check(program->started, "velmora.exe started");
    if (!program->started) return nullptr;
    if (!splashShot.empty()) {
        bool splash = WaitForSplash(program->process.dwProcessId, kWaitMs);
        Check(splash, "the splash shows while the tables load");
        if (splash) {
            for (HWND dialog : WindowsOf(program->process.dwProcessId, L"#32770"))
                if (IsWindowVisible(dialog)) PaintedNow(dialog);
            SaveScreenshot(splashShot);
        }
    }
    HWND frame = WaitForMainWindow(program->process.dwProcessId, kWaitMs);
    *seconds = SecondsSince(start);
    Check(frame != nullptr, "the main window \"Velmora22\" of class VELMORA is shown");
    return frame;
}

// Posts WM_CLOSE and waits for the program to end; the seconds it took.
double CloseAndWait(HWND frame, Program* program)
{
    Clock::time_point start = Clock::now();
    Check(PostMessageW(frame, WM_CLOSE, 0, 0) != 0, "WM_CLOSE posted to the main window");
    int code = WaitForEnd(program, kWaitMs);
    double seconds = SecondsSince(start);
    Check(code == 0, "the program ended with exit code 0 after WM_CLOSE");
    return seconds;
}



std::wstring TextOfMessageBox(HWND box)
{
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return text;
}

std::string Utf8(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// ---------------------------------------------------------------------------
// The frame driven with real input, in this process.

void PumpProgramOnce()
{
    PumpMessagesFor(nullptr);
    Sleep(5);
}

// Lets the program handle what the input put into its queue, through its
// own pump (accelerators included), for a while.
void RunProgramFor(DWORD milliseconds)
{
    Clock::time_point start = Clock::now();
    while (SecondsSince(start) * 1000 < milliseconds) PumpProgramOnce();
}

// Idle once three passes in a row found nothing queued and nothing added:
// a pass can queue what the next one handles (a posted command, the
// characters of a key).
namespace {

// The program's loop has taken a quit (the pump leaves it queued): it
// would end there, and nothing after it is the program's to handle.
bool QuitQueued()
{
    MSG quit;
    return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

void RunProgramUntilIdle(DWORD timeoutMs, std::source_location where)
{
    const WaitMark mark("RunProgramUntilIdle", where);
    int quiet = 0;
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (quiet < 3) {
        if (GetTickCount64() >= end) {
            NoteWaitRanOut("RunProgramUntilIdle", timeoutMs, where);
            return;
        }
        PumpMessagesFor(nullptr);
        if (QuitQueued()) return;
        quiet = GetQueueStatus(QS_ALLINPUT) == 0 ? quiet + 1 : 0;
        Sleep(5);
    }
}

bool HandBringToFront(HWND window, DWORD timeoutMs, std::source_location where)
{
    HandWaitUntil([&] { return IsWindowVisible(window) && IsWindowEnabled(window); }, timeoutMs, where);
    SetForegroundWindow(window);
    const bool inFront = HandWaitUntil([&] { return GetForegroundWindow() == window; }, timeoutMs, where);
    // A dialog that has just come may still have its own set-up queued.
    HandSettled(window, where);
    return inFront;
}

void HandSettled(HWND window, std::source_location where)
{
    for (int round = 0; round < 4 && IsWindow(window); ++round) SentMessageCameBack(window, "HandSettled", where);
}

bool HandWaitGone(HWND window, DWORD timeoutMs, std::source_location where)
{
    return HandWaitUntil([&] { return !IsWindow(window); }, timeoutMs, where);
}

std::wstring ControlText(HWND dialog, int id)
{
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

bool HandWaitForFile(const std::string& path, DWORD timeoutMs, std::source_location where)
{
    return HandWaitUntil([&] { return !FileBytes(path).empty(); }, timeoutMs, where);
}

void RunIdlePassesFor(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    while (static_cast<int32_t>(GetTickCount() - end) < 0) {
        PumpMessagesFor(nullptr);
        RunIdlePass(PlatformTickCount());
        g_platformTestHooks.tickCount += 20;
        Sleep(2);
    }
}

bool BringToFront(HWND window)
{
    SetForegroundWindow(window);
    const bool inFront = RunProgramUntil([&] { return GetForegroundWindow() == window; });
    RunProgramUntilIdle();
    return inFront;
}

// SendInput that names in the findings input the system did not take
// (then nothing of it was queued, and a wait for its effect runs out).
void SendHandInput(UINT count, INPUT* inputs)
{
    const UINT taken = SendInput(count, inputs, sizeof(INPUT));
    if (taken != count) Note("SendInput took %u of %u inputs (error %lu)", taken, count, GetLastError());
}

void PressKey(WORD key)
{
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendHandInput(2, input);
    RunProgramUntilIdle();
}

void TypeText(const char* text)
{
    for (const char* c = text; *c; ++c) PressKey(static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 32 : *c));
}

// A press and release of the window under a point of the screen, posted
// as its mouse messages. (The pointer moved by injected input can lag
// behind under a loaded X server, so a click injected after it may come
// from the old place; the keys are injected as input.)
void ClickAt(POINT screen, bool right)
{
    HWND target = WindowFromPoint(screen);
    POINT client = screen;
    ScreenToClient(target, &client);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    PostMessageW(target, WM_MOUSEMOVE, 0, where);
    PostMessageW(target, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, where);
    PostMessageW(target, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, where);
    RunProgramUntilIdle();
}

void Wheel(HWND frame, POINT screen, int notches)
{
    PostMessageW(frame, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    RunProgramUntilIdle();
}

POINT ClientPoint(HWND window, int x, int y)
{
    POINT point = {x, y};
    ClientToScreen(window, &point);
    return point;
}

POINT CentreOf(HWND window, const ChartRect& rect)
{
    return ClientPoint(window, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

std::string CodeText(PackedStockCode code) { return StockCodeToText(code); }

// The groups the lists show: every stock in the first group, every third
// one in the first numbered group, named in red.
void FillDriverGroups()
{
    StockGroup& all = g_groupTable->groups[0];
    StockGroup& thirds = g_groupTable->groups[kFirstNumberedGroup];
    all.memberCount = thirds.memberCount = 0;
    for (int i = 0; i < g_stockTable->count; ++i) {
        all.members[all.memberCount++] = g_stockTable->records[i].info.code;
        if (i % 3 == 1) thirds.members[thirds.memberCount++] = g_stockTable->records[i].info.code;
    }
    thirds.color = 0x0000C0;
    SyncMembershipBits(0);
    SyncMembershipBits(kFirstNumberedGroup);
}

// Patterns 1 to 3 of the test: one, two and three charts with most pane kinds.
void SetUpPatterns(PackedStockCode stock)
{
    ScreenPattern* patterns = g_settings.screenPatterns;
    constexpr uint32_t kAverages = 0x3, kBands = (1u << 10) | (1u << 12);
    patterns[0].chartCount = 1;
    patterns[0].slots[0] =
        DemoChartSlot(stock, 0, 5, {{kPaneCandles, kAverages | kBands}, {kPaneVolume, 0x3}, {kPaneMacd, 0}, {kPaneRsi, 0x1}});
    patterns[1].chartCount = 2;
    patterns[1].slots[0] =
        DemoChartSlot(stock, 0, 5, {{kPaneCandles, kAverages}, {kPaneVolume, 0x1}, {kPaneRci, 0x3}, {kPaneStochastics, 0}});
    patterns[1].slots[1] = DemoChartSlot(stock, 1, 5, {{kPaneIchimoku, 0}, {kPaneDmi, 0}, {kPanePsychological, 0x1}});
    patterns[1].slots[0].scrollLinkNext = 1;
    patterns[1].slots[0].stockLinkNext = 1;
    patterns[2].chartCount = 3;
    patterns[2].slots[0] = DemoChartSlot(stock, 0, 3, {{kPaneCandles, 0x1 | (1u << 17)}, {kPaneDeviation, 0x3}, {kPaneSroc, 0}});
    patterns[2].slots[1] = DemoChartSlot(stock, 0, 3, {{kPaneObv, 0}, {kPaneVolumeRatio, 0}, {kPaneAdvanceDecline, 0}});
    patterns[2].slots[2] = DemoChartSlot(kReferenceIndexCode, 2, 7, {{kPaneCandles, 0x7 | (1u << 15)}, {kPaneVolume, 0}});
    patterns[2].slots[0].stockLinkNext = 1;
    patterns[2].slots[2].stockFixed = 1;
    for (int index = 0; index < 3; ++index)
        for (ChartSlot& slot : patterns[index].slots) slot.group = 0;
}

HWND ToolbarOf(HWND frame) { return GetDlgItem(frame, 800); }

POINT ToolbarButton(HWND frame, int command)
{
    HWND toolbar = ToolbarOf(frame);
    RECT rect = {};
    SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&rect));
    POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(toolbar, &point);
    return point;
}

void HoldKey(WORD key, bool down, DWORD runMs)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendHandInput(1, &input);
    RunProgramUntil([&] { return ((GetAsyncKeyState(key) & 0x8000) != 0) == down; });
    RunProgramUntilIdle();
    if (runMs) RunProgramFor(runMs);
}

void PressChord(WORD modifier, WORD key)
{
    HoldKey(modifier, true);
    PressKey(key);
    HoldKey(modifier, false);
    RunProgramUntilIdle();
}

void ClickWithKey(WORD key, POINT screen)
{
    HoldKey(key, true);
    ClickAt(screen);
    HoldKey(key, false);
}

void SendChord(WORD modifier, WORD key)
{
    INPUT input[4] = {};
    for (INPUT& one : input) one.type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[3].ki.wVk = modifier;
    input[1].ki.wVk = input[2].ki.wVk = key;
    input[2].ki.dwFlags = input[3].ki.dwFlags = KEYEVENTF_KEYUP;
    // The arrows are extended keys; without the flag they read as the keypad's.
    if (key == VK_LEFT || key == VK_RIGHT) {
        input[1].ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        input[2].ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    }
    SendHandInput(4, input);
}

namespace {

// The pointer stops at the edges of its clip rectangle (the screen, or
// what a window's move or size loop allows): a move beyond one ends there,
// and that is where it is read back.
POINT OnScreen(POINT screen)
{
    RECT clip = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetClipCursor(&clip);
    return POINT{std::clamp<LONG>(screen.x, clip.left, clip.right - 1), std::clamp<LONG>(screen.y, clip.top, clip.bottom - 1)};
}

// Where the pointer was last moved and read back. A press or release is
// sent with that place in it: under Wine an X motion of an older warp can
// still reach the server after the read-back, and a press without a place
// would land where that motion put the pointer.
std::atomic<LONG> s_aimX{-1}, s_aimY{-1};

void AimAt(POINT screen)
{
    s_aimX = screen.x;
    s_aimY = screen.y;
}

void SendPointerMove(POINT screen)
{
    AimAt(screen);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((screen.x * 65536LL + width / 2) / width);
    input.mi.dy = static_cast<LONG>((screen.y * 65536LL + height / 2) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendHandInput(1, &input);
}

bool PointerIsAt(POINT screen)
{
    POINT now;
    GetCursorPos(&now);
    return abs(now.x - screen.x) <= 1 && abs(now.y - screen.y) <= 1;
}

void SendButton(bool down, bool right = false)
{
    POINT at = {s_aimX, s_aimY};
    if (at.x < 0) GetCursorPos(&at);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((at.x * 65536LL + width / 2) / width);
    input.mi.dy = static_cast<LONG>((at.y * 65536LL + height / 2) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                       (right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                              : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP));
    SendHandInput(1, &input);
}

void SendLeftButton(bool down) { SendButton(down); }

// The system's button state as the press or release left it.
bool ButtonStateIs(bool down, bool right = false)
{
    const bool isDown = (GetAsyncKeyState(right ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
    return isDown == down;
}

void HandPause() { Sleep(10); }

}  // namespace

bool PointerArrivedAt(POINT screen, void (*pass)(), DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    ULONGLONG firstSeen = 0;
    while (GetTickCount64() < end) {
        if (!PointerIsAt(screen)) {
            firstSeen = 0;
        } else if (!firstSeen) {
            firstSeen = GetTickCount64();
        } else if (GetTickCount64() - firstSeen > 120) {
            return true;
        }
        pass();
    }
    return false;
}

void MovePointerTo(POINT wanted)
{
    const POINT screen = OnScreen(wanted);
    SendPointerMove(screen);
    if (!PointerArrivedAt(screen, PumpProgramOnce)) {
        Note("the pointer did not arrive at %ld,%ld", screen.x, screen.y);
        Check(false, "the pointer arrives where it is moved");
    }
    RunProgramUntilIdle();
}

void LeftButton(bool down)
{
    SendLeftButton(down);
    RunProgramUntil([&] { return ButtonStateIs(down); });
    RunProgramUntilIdle();
}

void ClickReal(POINT screen, bool right)
{
    MovePointerTo(screen);
    SendButton(true, right);
    RunProgramUntil([&] { return ButtonStateIs(true, right); });
    RunProgramUntilIdle();
    SendButton(false, right);
    RunProgramUntil([&] { return ButtonStateIs(false, right); });
    RunProgramUntilIdle();
}

namespace {

// The key-ups the program's threads have taken from their queues. A key
// still queued when the hand asks for the focus elsewhere would land on the
// new control (a posted request overtakes queued input), so each key is
// waited for until its key-up was taken; by then its key-down and the
// characters it made were handled. Key-downs are counted too (see HandKey).
std::atomic<long> s_keyUpsTaken{0};
std::atomic<long> s_keyDownsTaken{0};
constexpr int kMaxHookedThreads = 8;
DWORD s_hookedThreads[kMaxHookedThreads] = {};
int s_hookedThreadCount = 0;

LRESULT CALLBACK CountKeyUps(int code, WPARAM removal, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code >= 0 && removal == PM_REMOVE && (message->message == WM_KEYUP || message->message == WM_SYSKEYUP))
        ++s_keyUpsTaken;
    if (code >= 0 && removal == PM_REMOVE && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN))
        ++s_keyDownsTaken;
    return CallNextHookEx(nullptr, code, removal, lParam);
}

struct KeyUpMark {
    long taken;
    long downsTaken;
    HWND front;
    bool counted;  // the foreground thread is the program's and hooked
};

// Called by the hand only, so the table needs no lock.
bool HookedForKeyUps(DWORD thread)
{
    for (int k = 0; k < s_hookedThreadCount; ++k)
        if (s_hookedThreads[k] == thread) return true;
    if (s_hookedThreadCount == kMaxHookedThreads) return false;
    if (!SetWindowsHookExW(WH_GETMESSAGE, CountKeyUps, nullptr, thread)) return false;
    s_hookedThreads[s_hookedThreadCount++] = thread;
    return true;
}

KeyUpMark MarkKeyUps()
{
    HWND front = GetForegroundWindow();
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(front, &process);
    const bool counted = thread != 0 && process == GetCurrentProcessId() && HookedForKeyUps(thread);
    return {s_keyUpsTaken.load(), s_keyDownsTaken.load(), front, counted};
}

void WaitForKeyUpsTaken(const KeyUpMark& mark, long keys, std::source_location where = std::source_location::current())
{
    // A key-down that closed the window in front leaves its key-up to no
    // window, and it may never be taken: the key did its work then.
    // A long text takes its time under load: each key is a repaint.
    const DWORD bound = 10000 + 250 * static_cast<DWORD>(keys);
    if (mark.counted)
        HandWaitUntil([&] { return s_keyUpsTaken.load() - mark.taken >= keys || !IsWindow(mark.front); }, bound, where);
}

}  // namespace

void HandType(const wchar_t* text, DWORD settleMs)
{
    std::vector<INPUT> inputs;
    for (const wchar_t* c = text; *c; ++c) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        if (*c == L'\r') {
            down.ki.wVk = VK_RETURN;
        } else {
            down.ki.wScan = *c;
            down.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    const KeyUpMark mark = MarkKeyUps();
    SendHandInput(static_cast<UINT>(inputs.size()), inputs.data());
    WaitForKeyUpsTaken(mark, static_cast<long>(inputs.size() / 2));
    HandSettled(GetForegroundWindow());
    if (settleMs) Sleep(settleMs);
}

void HandKey(WORD key, DWORD settleMs)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // Without the flag these read as the keypad's keys.
    for (WORD extended : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_INSERT, VK_DELETE})
        if (key == extended) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    // Down and up each waited for until the system's key state shows it:
    // the input is then queued for the focus's thread, which HandSettled
    // sees handle it. The down also counts as seen once the program has
    // taken it from its queue: Wine sets its key state back to the X
    // server's when a window of the program takes the focus, which can
    // undo a sent key-down before it was ever seen.
    const KeyUpMark mark = MarkKeyUps();
    for (bool down : {true, false}) {
        if (!down) input.ki.dwFlags |= KEYEVENTF_KEYUP;
        SendHandInput(1, &input);
        HandWaitUntil([&] {
            const bool taken = down && mark.counted && s_keyDownsTaken.load() > mark.downsTaken;
            return ((GetAsyncKeyState(key) & 0x8000) != 0) == down || taken;
        });
    }
    WaitForKeyUpsTaken(mark, 1);
    HandSettled(GetForegroundWindow());
    if (settleMs) Sleep(settleMs);
}

void HandPointer(POINT wanted, DWORD settleMs)
{
    const POINT screen = OnScreen(wanted);
    SendPointerMove(screen);
    // A window's move or size loop confines the pointer in ways this
    // thread cannot ask about: a move that did not arrive is noted, and the
    // suite's own check of what the drag did decides.
    // Inside a menu's or a move loop Wine may not show the move to this
    // thread at all, so the wait is short: the step's own check follows.
    constexpr DWORD kHandPointerNoteMs = 3000;
    if (!PointerArrivedAt(screen, HandPause, kHandPointerNoteMs))
        Note("hand: the pointer did not arrive at %ld,%ld", screen.x, screen.y);
    if (settleMs) Sleep(settleMs);
}

void HandButton(bool down, DWORD settleMs)
{
    SendLeftButton(down);
    HandWaitUntil([&] { return ButtonStateIs(down); });
    if (settleMs) Sleep(settleMs);
}

void HandClick(POINT screen)
{
    HandPointer(screen);
    HandButton(true);
    HandButton(false);
}

void HandClickControl(HWND dialog, int id)
{
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    HandClick(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

HWND HandWaitForDialog(const wchar_t* title, int tenths, bool visibleOnly, std::source_location where)
{
    HWND window = nullptr;
    HandWaitUntil(
        [&] {
            window = FindWindowW(L"#32770", title);
            return window && (!visibleOnly || IsWindowVisible(window));
        },
        static_cast<DWORD>(tenths) * 100, where);
    return window && (!visibleOnly || IsWindowVisible(window)) ? window : nullptr;
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

namespace {

// The typed text is all there: the control shows it, or as much of it as
// the control's limit lets in.
bool TypedTextShown(HWND dialog, int id, const std::wstring& typed)
{
    const std::wstring shown = ControlText(dialog, id);
    if (shown == typed) return true;
    const LRESULT limit = SendMessageW(GetDlgItem(dialog, id), EM_GETLIMITTEXT, 0, 0);
    return limit > 0 && shown.size() == static_cast<size_t>(limit) && typed.compare(0, shown.size(), shown) == 0;
}

}  // namespace

void HandFocus(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    // A dialog whose activation the desktop has not brought yet gives the
    // focus back to the control it saved when the activation arrives.
    HWND root = GetAncestor(dialog, GA_ROOT);
    if (GetForegroundWindow() != root) HandBringToFront(root, 10000);
    // Asked also when the control has the focus already: the dialog selects
    // an edit control's whole text as it gives it the focus, so that what
    // is typed next replaces it. Asked again while the focus has not
    // arrived, so that an activation overtaking the request cannot undo it.
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    ULONGLONG asked = GetTickCount64();
    int requests = 1;
    HandSettled(dialog);
    const bool arrived = HandWaitUntil([&] {
        if (FocusOf(dialog) == control) return true;
        if (GetTickCount64() - asked >= 5000) {
            PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
            asked = GetTickCount64();
            ++requests;
        }
        return false;
    });
    if (!arrived) {
        Note("hand: control %d of the dialog never got the focus (%d requests)", id, requests);
        Check(false, "the control gets the focus");
        return;
    }
    if (requests > 1) Note("hand: control %d of the dialog took the focus at request %d", id, requests);
}

bool HandToggle(HWND dialog, int id)
{
    const UINT before = IsDlgButtonChecked(dialog, id);
    HandFocus(dialog, id);
    HandKey(VK_SPACE);
    return HandWaitUntil([&] { return IsDlgButtonChecked(dialog, id) != before; });
}

int ListSelection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0)); }
int ComboSelection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }

void HandTypeInto(HWND dialog, int id, const wchar_t* text)
{
    HandFocus(dialog, id);
    HandType(text, 0);
    if (!HandWaitUntil([&] { return TypedTextShown(dialog, id, text); })) {
        Note("hand: control %d shows \"%s\", not the typed \"%s\"", id, Utf8(ControlText(dialog, id)).c_str(),
             Utf8(text).c_str());
        Check(false, "the typed text shows in the control");
    }
}

void ShotAfterRedraw(const std::string& out, const char* name, HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RunProgramUntilIdle();
    SaveScreenshot(out + "\\" + name);
}

HWND OpenDroppedSheetHere(const char* data, std::string (*write)(const std::string& folder))
{
    HWND frame = StartProgramPlaced(data);
    if (!frame) return nullptr;
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string path = write(folder);
    Check(!path.empty(), "the fixture sheet is written");
    if (path.empty()) return nullptr;
    DropFile(frame, WideFromCp932(path.c_str()));
    HWND windows[8];
    const int count = ListSimSheetWindows(windows, 8);
    Check(count == 1, "the dropped sheet opens");
    return count == 1 ? windows[0] : nullptr;
}

// ---------------------------------------------------------------------------
// Pop-up menus worked by the hand.

HWND VisibleMenuWindow(HWND besides)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); window;
         window = FindWindowExW(nullptr, window, L"#32768", nullptr))
        if (window != besides && IsWindowVisible(window)) return window;
    return nullptr;
}

int VisibleMenuCount()
{
    int count = 0;
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); window;
         window = FindWindowExW(nullptr, window, L"#32768", nullptr))
        if (IsWindowVisible(window)) ++count;
    return count;
}

HMENU MenuOfWindow(HWND window) { return reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)); }

int MenuItemPosition(HMENU menu, int id)
{
    for (int position = 0; position < GetMenuItemCount(menu); ++position)
        if (static_cast<int>(GetMenuItemID(menu, position)) == id) return position;
    return -1;
}

int SubmenuItemPosition(HMENU menu)
{
    for (int position = 0; position < GetMenuItemCount(menu); ++position)
        if (GetSubMenu(menu, position)) return position;
    return -1;
}

int HighlightedMenuItem(HMENU menu)
{
    for (int position = 0; position < GetMenuItemCount(menu); ++position)
        if (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_HILITE) return position;
    return -1;
}

bool HandPointAtMenuItem(HWND window, int position)
{
    HMENU menu = MenuOfWindow(window);
    RECT item = {};
    if (position < 0 || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item)) return false;
    // The menu's highlight is the state the move must produce; inside the
    // menu's loop Wine may not show the pointer to this thread at all. A
    // press after it is sent with the place moved to.
    SendPointerMove(OnScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    return HandWaitUntil([&] { return HighlightedMenuItem(menu) == position; });
}

bool HandChooseMenuItem(HWND window, int position)
{
    if (!HandPointAtMenuItem(window, position)) return false;
    HandButton(true);
    HandButton(false);
    return HandWaitUntil([&] { return !IsWindowVisible(window); });
}

HWND HandOpenSubmenu(HWND window, int position)
{
    HWND sub = nullptr;
    if (!HandPointAtMenuItem(window, position)) return nullptr;
    HandWaitUntil([&] { return (sub = VisibleMenuWindow(window)) != nullptr; });
    return sub;
}

void ShootMenu(HWND window, const std::string& path)
{
    HandSettled(window);
    HandWaitUntil([&] { return !GetUpdateRect(window, nullptr, FALSE); });
    SaveScreenshot(path);
}

bool HandCloseMenus()
{
    for (int round = 0; round < 3 && VisibleMenuCount() > 0; ++round) {
        const int shown = VisibleMenuCount();
        HandKey(VK_ESCAPE);
        HandWaitUntil([&] { return VisibleMenuCount() < shown; });
    }
    return VisibleMenuCount() == 0;
}

std::string ReadWholeBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteStandInReplies(const std::string& folder, const std::vector<StandInRow>& rows)
{
    std::string table;
    int serial = 0;
    for (const StandInRow& row : rows) {
        const std::string name = "body" + std::to_string(serial++) + ".bin";
        WriteFileBytes(folder + "\\" + name, row.body);
        table += std::string(row.service) + "\tGET\t" + row.path + "\t200\t" + (row.auth.empty() ? "-" : row.auth) +
                 "\t" + std::to_string(row.delayMs) + "\t" + row.action + "\t" + name + "\t-\n";
    }
    WriteFileBytes(folder + "\\replies.txt", table);
    DeleteFileA((folder + "\\requests.txt").c_str());
}

// ---------------------------------------------------------------------------
// Dialogs pressed by the hand, result sheets, the program beside the hand.

bool HandDialogReady(HWND dialog, DWORD timeoutMs, std::source_location where)
{
    if (!HandWaitUntil([&] { return IsWindowVisible(dialog) && IsWindowEnabled(dialog); }, timeoutMs, where)) {
        Note("hand: the dialog was never shown and enabled");
        Check(false, "the dialog is ready for input");
        return false;
    }
    if (!HandBringToFront(dialog, timeoutMs, where)) {
        Note("hand: the dialog never came to the front");
        Check(false, "the dialog comes to the front");
        return false;
    }
    return true;
}

HWND HandWaitForShownDialog(const wchar_t* title, int control, DWORD timeoutMs, std::source_location where)
{
    HWND found = nullptr;
    HandWaitUntil(
        [&] {
            for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"#32770", title)) != nullptr;)
                if (IsWindowVisible(window) && (!control || GetDlgItem(window, control))) return (found = window) != nullptr;
            return false;
        },
        timeoutMs, where);
    return found;
}

void HandPressButton(HWND dialog, int id)
{
    if (!HandDialogReady(dialog)) return;
    HandFocus(dialog, id);
    HandKey(VK_RETURN, 0);
}

void HandToggleButton(HWND dialog, int id)
{
    if (!HandDialogReady(dialog)) return;
    HandFocus(dialog, id);
    HandKey(VK_SPACE, 0);
}

void HandClickReady(HWND dialog, int id, POINT offsetFromCentre)
{
    if (!HandDialogReady(dialog)) return;
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    HandClick(POINT{(rect.left + rect.right) / 2 + offsetFromCentre.x, (rect.top + rect.bottom) / 2 + offsetFromCentre.y});
}

std::wstring HandAnswerBox(HWND box, int button)
{
    HandWaitUntil([&] { return IsWindowVisible(box) != 0; });
    HandSettled(box);
    const std::wstring text = TextOfMessageBox(box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    if (!HandWaitGone(box)) {
        Note("hand: the box \"%s\" stayed after its answer", Utf8(text).c_str());
        Check(false, "the answered box closes");
    }
    return text;
}

bool HandExpect(const std::function<bool()>& condition, const char* what, DWORD timeoutMs, std::source_location where)
{
    if (HandWaitUntil(condition, timeoutMs, where)) return true;
    Note("hand: waited in vain: %s", what);
    Check(false, what);
    return false;
}

namespace {

// Set by the program's thread whenever it is back in the driver's loop
// beside the hand with nothing queued; cleared by the hand.
std::atomic<bool> s_programIdle{false};

}  // namespace

void RunProgramBesideHand(const std::function<bool()>& handDone, DWORD timeoutMs, std::source_location where)
{
    const auto done = [&] {
        if (GetQueueStatus(QS_ALLINPUT) == 0) s_programIdle = true;
        return handDone();
    };
    if (!RunProgramUntil(done, timeoutMs, where)) Check(false, "the hand's steps end in time");
    RunProgramUntilIdle(kStepWaitMs, where);
}

HWND HandWaitForDialogOrProgramIdle(const wchar_t* title, std::source_location where)
{
    // Whatever the program shows next it shows before its thread is back
    // in the driver's loop (from the same command, or from a message that
    // command posted, which keeps the queue from being empty until then).
    s_programIdle = false;
    HWND dialog = nullptr;
    HandWaitUntil([&] { return (dialog = FindWindowW(L"#32770", title)) != nullptr || s_programIdle; }, kStepWaitMs,
                  where);
    return dialog;
}

std::vector<HWND> SimSheetWindows()
{
    HWND list[32];
    const int count = ListSimSheetWindows(list, 32);
    return std::vector<HWND>(list, list + count);
}

HWND NewSimSheetSince(const std::vector<HWND>& before)
{
    for (HWND sheet : SimSheetWindows())
        if (std::find(before.begin(), before.end(), sheet) == before.end() && IsWindowVisible(sheet)) return sheet;
    return nullptr;
}

HWND StartUpdateBesideStandIns(const char* data, std::string* standIns, std::vector<StandInRow> (*replies)())
{
    HWND frame = StartBesideStandIns(data, standIns);
    if (!frame) return nullptr;
    g_platformTestHooks.clock = {2026, 12, 4, 18, 0, 0, 5};
    g_platformTestHooks.clockOverride = true;
    g_privateSettings.dataSource = 0;
    g_privateSettings.dataService2.selected = 0;
    WriteStandInReplies(*standIns, replies());
    return frame;
}

void RunPriceUpdateWithHand(HWND frame, const std::function<void()>& hand)
{
    SetForegroundWindow(frame);
    RunProgramUntilIdle();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        hand();
        done = true;
    });
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_FILE_DOWNLOAD_PRICES, 0), 0);
    RunProgramBesideHand([&] { return done.load(); }, 300000);
    worker.join();
}

HWND HandWaitForDoneDialog(DWORD timeoutMs, std::source_location where)
{
    return HandWaitForShownDialog(L"Velmora22", IDC_DONE_PRICES, timeoutMs, where);
}

void PressChordUntilIdle(WORD modifier, WORD key)
{
    HoldKey(modifier, true, 0);
    RunProgramUntilIdle();
    PressKey(key);
    HoldKey(modifier, false, 0);
    RunProgramUntilIdle();
}

bool BringToFrontHere(HWND window)
{
    SetForegroundWindow(window);
    const bool inFront = RunProgramUntil([&] { return GetForegroundWindow() == window; });
    RunProgramUntilIdle();
    return inFront;
}

namespace {

// Whether the thread's GUI state has any of the flags (GUI_INMOVESIZE, ...).
bool ThreadHasGuiFlag(DWORD thread, DWORD flags)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & flags) != 0;
}

}  // namespace

bool InMoveSizeLoop(DWORD thread) { return ThreadHasGuiFlag(thread, GUI_INMOVESIZE); }

namespace {

// A move or size loop holds the pointer inside the parent's client area of
// a child window (the screen for a top-level one): a place beyond is taken
// as the nearest inside.
POINT InsideLoopBounds(HWND window, POINT screen)
{
    RECT bounds = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if ((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) && GetParent(window)) {
        GetClientRect(GetParent(window), &bounds);
        MapWindowPoints(GetParent(window), nullptr, reinterpret_cast<POINT*>(&bounds), 2);
    }
    return POINT{std::clamp<LONG>(screen.x, bounds.left, bounds.right - 1), std::clamp<LONG>(screen.y, bounds.top, bounds.bottom - 1)};
}

// The pointer moved inside the loop, then waited for until the loop's
// thread has taken the move from its queue (HandSettled). The pointer is
// not read back here: during the loop the system does not report where
// the loop put it to other threads.
void HandPointerInLoop(HWND window, POINT wanted)
{
    SendPointerMove(InsideLoopBounds(window, wanted));
    HandSettled(window);
}

}  // namespace

void HandMoveSizeDrag(DWORD programThread, HWND window, POINT from, POINT to)
{
    HandPointer(from);
    HandButton(true);
    if (!HandExpect([&] { return InMoveSizeLoop(programThread); }, "the press starts the move or size loop")) {
        POINT now;
        GetCursorPos(&now);
        const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(now.x, now.y));
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(programThread, &info);
        Note("hand: pressed at %ld,%ld (wanted %ld,%ld), hit test %ld, window there %p (dragged %p), capture %p", now.x,
             now.y, from.x, from.y, static_cast<long>(hit), static_cast<void*>(WindowFromPoint(now)),
             static_cast<void*>(window), static_cast<void*>(info.hwndCapture));
        HandButton(false);
        return;
    }
    HandPointerInLoop(window, {(from.x + to.x) / 2, (from.y + to.y) / 2});
    HandPointerInLoop(window, to);
    HandButton(false);
    HandExpect([&] { return !InMoveSizeLoop(programThread); }, "the release ends the move or size loop");
}

bool InMenuMode(DWORD thread) { return ThreadHasGuiFlag(thread, GUI_INMENUMODE | GUI_POPUPMENUMODE); }

void ClickWithKeyUntilIdle(WORD key, POINT screen)
{
    HoldKey(key, true, 0);
    RunProgramUntilIdle();
    ClickAt(screen);
    HoldKey(key, false, 0);
    RunProgramUntilIdle();
}

bool RunIdlePassesUntil(const std::function<bool()>& done, DWORD timeoutMs, std::source_location where)
{
    const WaitMark mark("RunIdlePassesUntil", where);
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= end) {
            if (done()) return true;
            NoteWaitRanOut("RunIdlePassesUntil", timeoutMs, where);
            return false;
        }
        RunIdlePassesFor(10);
    }
    return true;
}

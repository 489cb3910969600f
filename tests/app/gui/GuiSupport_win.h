// What every suite of velmora_gui_driver shares: findings written to
// <output>\result.txt, file helpers, the program's windows, starting and
// ending it (as a process or in this one), screenshots, and real input.
#pragma once

#include "app/ChartSlots.h"
#include "chart/ChartLayout.h"
#include "stockdb/Codes.h"
#include "stockdb/SettingsImage.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <source_location>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

constexpr wchar_t kFrameClass[] = L"VELMORA";
// The main window's title is the program's, then the shown pattern's name.
constexpr wchar_t kFrameTitle[] = L"Velmora22\u3000\uFF0D\u3000";
constexpr DWORD kWaitMs = 90000;

// Findings: one per line, each written through to the file as it is made
// (a suite that dies mid-way shows how far it came), then PASS or FAIL
// from Finish(). A failed check takes a screenshot of the desktop at once
// and names it on its line ("screenshot at the failure: failure-01.png",
// in the output folder; the first few failures only).
void Note(const char* format, ...);
void Check(bool ok, const char* what);
int Finish();
// Opens the findings and starts the watchdog (see WaitMark).
bool OpenResult(const std::string& folder);
double SecondsSince(Clock::time_point start);

// Files.
std::vector<uint8_t> FileBytes(const std::string& path);
// Writes the bytes as the whole file.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The folder of the stand-in servers beside the suite (run through
// tests/online/run_with_standins.sh) as a Windows path, or empty.
std::string StandInFolder();
// A suite's start beside the stand-ins: their folder, the program started
// on the data folder and its frame placed; null (after the finding) when
// either failed.
HWND StartBesideStandIns(const char* data, std::string* standIns);
uint64_t LastWriteTime(const std::string& path);
// Every file below the folder with its bytes (folders as empty entries).
void CollectFiles(const std::string& folder, const std::string& prefix, std::map<std::string, std::vector<uint8_t>>* out);
// The main window's placement as vlmra.dat keeps it.
bool StoredPlacement(const std::string& data, WINDOWPLACEMENT* placement);

// The program's windows.
std::vector<HWND> WindowsOf(DWORD process, const wchar_t* className);
HWND FindFrameWindow();
HWND WaitForMainWindow(DWORD process, DWORD timeoutMs, std::source_location where = std::source_location::current());
bool WaitUntil(bool (*condition)(HWND), HWND window, DWORD timeoutMs,
               std::source_location where = std::source_location::current());
bool Iconic(HWND window);
bool NotIconic(HWND window);

// velmora.exe as a process of its own.
struct Program {
    PROCESS_INFORMATION process = {};
    bool started = false;
};
Program Launch(const std::string& exe, const std::string& folder);
// Waits for the end; the exit code, or -1 when it did not end in time.
int WaitForEnd(Program* program, DWORD timeoutMs, std::source_location where = std::source_location::current());
bool WaitForSplash(DWORD process, DWORD timeoutMs);
// Starts the program and waits for its shown main window; the seconds it
// took. With a splash name, the splash is looked for and photographed.
HWND StartAndWait(const std::string& exe, const std::string& data, Program* program, double* seconds,
                  const std::string& splashShot = std::string());
// Posts WM_CLOSE and waits for the program to end; the seconds it took.
double CloseAndWait(HWND frame, Program* program);

// velmora's own start-up in this process, on a data folder (the splash's
// minimum not waited); its main window, or null (with the finding noted).
HWND StartProgramHere(const char* data);
// StartProgramHere with the main window placed where every suite has it
// (10,10, 1240 x 770) and what that queued handled.
HWND StartProgramPlaced(const char* data);
// The backup root the calling script set to a temporary folder of the
// suite (kBackupRootVariable); empty when it set none.
std::string BackupRoot();
// StartProgramPlaced once the backup root is checked to be set, so that no
// backup the suite makes lands in the user's documents; null (noted) when
// it is not set or the start failed.
HWND StartProgramWithBackupRoot(const char* data);
// StartProgramHere with the main window placed, then the result sheet that
// write makes in the current folder (its path, empty when it failed)
// dropped on it: the one sheet window that opened, or null (noted).
HWND OpenDroppedSheetHere(const char* data, std::string (*write)(const std::string& folder));

// The window and its children painted now, and whatever its thread had
// queued before handled (a message sent to it came back): a window of
// another thread or process is then as a screenshot should show it.
void PaintedNow(HWND window);
// The whole (virtual) desktop as a 24-bit BMP file.
void SaveScreenshot(const std::string& path);
// The window and its children painted again, then the desktop saved as
// out\name.
void ShotAfterRedraw(const std::string& out, const char* name, HWND window);
// The file dropped on the window, as the shell hands it over.
void DropFile(HWND window, const std::wstring& path);

// Data folders.
bool SettleGroups(const char* folder);
int MakeDemoData(int argc, char** argv);

// Message boxes.
struct MessageBoxSeen {
    std::wstring text;
    HWND window;
};
std::wstring TextOfMessageBox(HWND box);
std::string Utf8(const std::wstring& text);

// --- Bounded waits for a state ------------------------------------------------
// Every action of a suite is followed by a wait for the state it must
// produce: a window there or gone, a control's text, a file, the pointer
// where it was moved. The bound only ends a wait for a state that never
// comes (a failed finding); a state that comes ends it at once.
constexpr DWORD kStepWaitMs = 120000;
// A wait that ran to its bound leaves a finding naming it and the place it
// was called from, whatever its caller makes of the outcome: a wait that
// ends on its bound instead of its state never hides in a pass that merely
// took minutes.
// The line also names the screenshot taken at that moment.
void NoteWaitRanOut(const char* wait, DWORD timeoutMs, const std::source_location& where);
// The wait in progress on the calling thread, for as long as the mark
// lives (nested marks name the innermost). The watchdog thread that
// OpenResult starts reads them: a wait still going after 30 s (then 60,
// 120, ...) is noted with its place ("note   still waiting 30 s in
// HandWaitUntil at MemoGui_win.cpp:88 (...)"), as is a minute without a
// finding while no wait runs (the program's own code busy or blocked),
// with the windows shown. When the suite's bound ends
// (VELMORA_GUI_BOUND_SECONDS, counted from the driver's start; unset or 0:
// none) it notes what was in progress, takes a screenshot, writes FAIL and
// ends the driver, so that a suite that hangs names where.
class WaitMark {
public:
    WaitMark(const char* wait, const std::source_location& where);
    ~WaitMark();
    WaitMark(const WaitMark&) = delete;
    WaitMark& operator=(const WaitMark&) = delete;

private:
    int slot_;
    const char* previousWait_;
    std::source_location previousWhere_;
    ULONGLONG previousSince_;
};
// One pass of the program's own pump (accelerators included).
void PumpProgramOnce();
// The program run until the condition holds, at most timeoutMs; whether it held.
template <typename Condition>
bool RunProgramUntil(Condition condition, DWORD timeoutMs = kStepWaitMs,
                     std::source_location where = std::source_location::current())
{
    const WaitMark mark("RunProgramUntil", where);
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= end) {
            if (condition()) return true;
            NoteWaitRanOut("RunProgramUntil", timeoutMs, where);
            return false;
        }
        PumpProgramOnce();
    }
    return true;
}
// The program run until its queue is empty: what the input or a command
// queued has been handled (at most timeoutMs). A quit waiting in the queue
// counts as empty: the program's own loop would end there.
void RunProgramUntilIdle(DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());
// For the hand, a second thread while the program's thread runs a modal
// loop: the condition looked at every 20 ms, nothing pumped.
template <typename Condition>
bool HandWaitUntil(Condition condition, DWORD timeoutMs = kStepWaitMs,
                   std::source_location where = std::source_location::current())
{
    const WaitMark mark("HandWaitUntil", where);
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= end) {
            if (condition()) return true;
            NoteWaitRanOut("HandWaitUntil", timeoutMs, where);
            return false;
        }
        Sleep(20);
    }
    return true;
}
// The window brought to the front, waited for until the system says it is
// and its thread has handled what it had queued (HandSettled): a click or
// key sent while the desktop still activates it goes elsewhere.
bool HandBringToFront(HWND window, DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());
// The window's thread has handled what was posted or typed to it before:
// a message sent to it came back three times. A thread handles the
// messages sent to it before it takes the next posted message or input, so
// each answer means the thread went back to its queue once more: after the
// posted message or key, and after the characters a key posts. For the
// steps whose right outcome is that nothing happens (the dialog stays).
void HandSettled(HWND window, std::source_location where = std::source_location::current());
// A window gone (destroyed), waited for by the hand.
bool HandWaitGone(HWND window, DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());
// The text of a dialog's control (any thread may ask).
std::wstring ControlText(HWND dialog, int id);
// The control that has the focus in the window's thread (any thread may ask).
HWND FocusOf(HWND window);
// A file that exists and holds at least one byte, waited for by the hand.
bool HandWaitForFile(const std::string& path, DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());
// The pointer read back through the system until it is where it was moved:
// two readings at the place, the second over 100 ms after the first, so
// that it comes from the X server itself and no older motion still queued
// can take the pointer back before a press. pass() runs between readings.
bool PointerArrivedAt(POINT screen, void (*pass)(), DWORD timeoutMs = kStepWaitMs);

// Real input to the program running in this process: each call lets the
// program's own pump (accelerators included) handle what it queued.
void RunProgramFor(DWORD milliseconds);
// Idle passes of the program's loop with its messages, the test clock's
// ticks moved on as the time passes.
void RunIdlePassesFor(DWORD milliseconds);
// The window brought to the front, the program run until the system says it
// is and what that queued is handled; true when it came to the front.
bool BringToFront(HWND window);
// SendInput that names in the findings input the system did not take.
void SendHandInput(UINT count, INPUT* inputs);
void PressKey(WORD key);
void TypeText(const char* text);
void ClickAt(POINT screen, bool right = false);
void Wheel(HWND frame, POINT screen, int notches);
POINT ClientPoint(HWND window, int x, int y);
POINT CentreOf(HWND window, const ChartRect& rect);
std::string CodeText(PackedStockCode code);
// The groups the lists show: every stock in the first group, every third
// one in the first numbered group, named in red.
void FillDriverGroups();
// Patterns 1 to 3 of the test: one, two and three charts with most pane kinds.
void SetUpPatterns(PackedStockCode stock);
HWND ToolbarOf(HWND frame);
POINT ToolbarButton(HWND frame, int command);

// Real input with a key or button held, for the program running in this
// process (each call lets its pump run, as above).
// A key pressed or released alone, waited for until the keyboard state
// shows it and the program has handled it (runMs: an extra run, for
// callers that have no state to wait for; the suites pass none).
void HoldKey(WORD key, bool down, DWORD runMs = 0);
// The key pressed while the modifier is held, each as its own input event.
void PressChord(WORD modifier, WORD key);
// A click with a key held down (Ctrl, Shift) as the keyboard state shows it.
void ClickWithKey(WORD key, POINT screen);
// The modifier and the key down and up in one batch of input, without
// running the program: the caller runs it as long as the command needs.
void SendChord(WORD modifier, WORD key);
// The pointer moved by real input, read back until it is there (a failed
// finding when it never arrives); a place beyond the screen's edge is
// taken as the edge, where the pointer stops.
void MovePointerTo(POINT screen);
// The left button pressed or released, the program run until it handled it.
void LeftButton(bool down);
// A real click: the pointer moved and read back there, then pressed and
// released, the program run until it handled them.
void ClickReal(POINT screen, bool right = false);

// The hand: input from a second thread while the program's own thread runs
// a modal loop. Nothing here pumps. A key or text is waited for until the
// foreground window's thread has handled it (HandSettled); the pointer's
// calls wait for the pointer and the button state. settleMs is an extra
// pause for callers that have no state to wait for; the suites pass none
// and wait for the state the input must produce (HandWaitUntil).
// Characters as the keyboard's Unicode packets; a CR is the Enter key.
void HandType(const wchar_t* text, DWORD settleMs = 0);
// A key down and up (the arrows and the editing keys as the extended keys
// they are).
void HandKey(WORD key, DWORD settleMs = 0);
// The pointer moved and read back until it is there (PointerArrivedAt; one
// that does not arrive is noted, not failed: a move loop confines it); the
// left button pressed or released where the pointer was moved, waited for
// until the system's button state shows it.
void HandPointer(POINT screen, DWORD settleMs = 0);
void HandButton(bool down, DWORD settleMs = 0);
// A real click by the hand: moved, read back, pressed, released.
void HandClick(POINT screen);
// The control's centre clicked by the hand.
void HandClickControl(HWND dialog, int id);
// The dialog (#32770) of the caption, looked for every 50 ms for tenths of
// a second; with visibleOnly a hidden one does not count. Null when none came.
HWND HandWaitForDialog(const wchar_t* title, int tenths = 60, bool visibleOnly = false, std::source_location where = std::source_location::current());
// A check box of the dialog switched with the space bar, waited for until
// its check changed; true when it did.
bool HandToggle(HWND dialog, int id);
// A list box's selected row.
int ListSelection(HWND dialog, int id);
int ComboSelection(HWND dialog, int id);
// The control gets the focus as the dialog manager gives it (an edit's
// text selected), so that typing replaces it: waited for until it has it.
void HandFocus(HWND dialog, int id);
// The text typed into the control, waited for until the control shows it.
void HandTypeInto(HWND dialog, int id, const wchar_t* text);

// The local stand-in servers of the suites run through
// tests/online/run_with_standins.sh: their folder as a path of this side
// (Z: for the Unix root; empty when not beside them), and their reply
// table written with one body file per row (the request log emptied).
struct StandInRow {
    const char* service;
    std::string path;
    std::string body;
    std::string auth;    // empty: none asked for
    int delayMs = 0;
    const char* action = "reply";   // or a misbehaviour of standin_server.py
};
// Pop-up menus, worked by the hand while the program's thread runs their
// loop. A menu item is chosen with the pointer: moved onto the item and
// read back, waited for until the menu highlights it, pressed and released
// there. (A motion the X server delivers late then lands on the same item;
// with keys it could take the highlight off the item walked to.)
// The visible menu window other than the one given; the number of them.
HWND VisibleMenuWindow(HWND besides = nullptr);
int VisibleMenuCount();
HMENU MenuOfWindow(HWND window);
// The position of the command's item, of the first item with a submenu,
// of the highlighted item; -1 when there is none.
int MenuItemPosition(HMENU menu, int id);
int SubmenuItemPosition(HMENU menu);
int HighlightedMenuItem(HMENU menu);
// The pointer on the item of the menu window, read back, until the menu
// highlights it; true when it does.
bool HandPointAtMenuItem(HWND window, int position);
// The item pointed at and clicked; true when the menu window went.
bool HandChooseMenuItem(HWND window, int position);
// The item with a submenu pointed at until its submenu window shows; that
// window, or null.
HWND HandOpenSubmenu(HWND window, int position);
// The picture once the menu window has painted what it shows.
void ShootMenu(HWND window, const std::string& path);
// Escape pressed until no menu is shown; true when none is.
bool HandCloseMenus();

void WriteStandInReplies(const std::string& folder, const std::vector<StandInRow>& rows);
std::string ReadWholeBytes(const std::string& path);

// --- Dialogs pressed by the hand, result sheets, the program beside the hand --
// A dialog is ready for input once it is shown, enabled, in front and its
// thread has handled its set-up: a key or click given earlier can go to
// the window it replaced.
bool HandDialogReady(HWND dialog, DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());
// The shown dialog (#32770) of the caption, holding the control when one is
// named, waited for; null when none came in time.
HWND HandWaitForShownDialog(const wchar_t* title, int control = 0, DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());
// A push button pressed with real keys on the ready dialog: the focus
// given to it as the dialog manager gives it (it becomes the default
// button), then Enter. No pointer is involved, so no warp can be overtaken.
void HandPressButton(HWND dialog, int id);
// A check or radio button toggled with real keys: focused, then the space bar.
void HandToggleButton(HWND dialog, int id);
// The control clicked with real input on the ready dialog (pointer moved,
// read back, pressed, released).
void HandClickReady(HWND dialog, int id, POINT offsetFromCentre = POINT{0, 0});
// The message box's text, the box answered with the button (its notice
// posted) and waited for until it is gone; a box that stays is a failed finding.
std::wstring HandAnswerBox(HWND box, int button);
// The condition waited for by the hand; when it never holds, a failed
// finding named what.
bool HandExpect(const std::function<bool()>& condition, const char* what, DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());
// The program's thread runs its pump until the hand says it is done (or
// the bound ends: a failed finding), then until its queue is empty.
void RunProgramBesideHand(const std::function<bool()>& handDone, DWORD timeoutMs = 180000, std::source_location where = std::source_location::current());
// For a step after which no dialog may follow, or one may: the dialog
// (#32770) of the caption once it is there, or null once the program's
// thread, running RunProgramBesideHand, is back in the driver's loop with
// nothing queued, having shown none.
HWND HandWaitForDialogOrProgramIdle(const wchar_t* title, std::source_location where = std::source_location::current());
// The result sheet windows open now, and the one shown that was not among before.
std::vector<HWND> SimSheetWindows();
HWND NewSimSheetSince(const std::vector<HWND>& before);
// The online update's suites: the program started beside the stand-ins on
// the update's day (the test clock at 2026-12-04 18:00) with the data
// service chosen and the replies written (made once the stocks are read);
// null (noted) when it did not start.
HWND StartUpdateBesideStandIns(const char* data, std::string* standIns, std::vector<StandInRow> (*replies)());
// The price update started from the menu while the hand's steps run in a
// second thread; back once the hand is done and the program is idle.
void RunPriceUpdateWithHand(HWND frame, const std::function<void()>& hand);
// The update's done dialog (230), waited for by the hand.
HWND HandWaitForDoneDialog(DWORD timeoutMs, std::source_location where = std::source_location::current());
// The key pressed while the modifier is held, each as its own input event,
// the program run until its queue is empty after each (PressChord without
// HoldKey's fixed runs).
void PressChordUntilIdle(WORD modifier, WORD key);
// The window brought to the front by the program's own thread, waited for
// until the system says so, and the queue emptied.
bool BringToFrontHere(HWND window);
// Whether the thread is in a window's move or size loop.
bool InMoveSizeLoop(DWORD thread);
// A caption or border drag by the hand, while the program's thread runs the
// system's move or size loop: moved and read back, pressed, waited for
// until the loop runs (a press that starts none is a failed finding), moved
// through the middle to the end (each kept inside the window's parent, as
// the loop keeps it, and waited for until the loop took it), released,
// waited for until the loop ended.
void HandMoveSizeDrag(DWORD programThread, HWND window, POINT from, POINT to);
// Whether the thread runs a menu's loop (a pop-up or the menu bar's).
bool InMenuMode(DWORD thread);
// A click with a key held down (ClickWithKey without HoldKey's fixed runs).
void ClickWithKeyUntilIdle(WORD key, POINT screen);
// Idle passes of the program's loop (as RunIdlePassesFor) until the
// condition holds, at most timeoutMs; whether it held.
bool RunIdlePassesUntil(const std::function<bool()>& done, DWORD timeoutMs = kStepWaitMs, std::source_location where = std::source_location::current());

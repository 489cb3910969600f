// The main window until its charts, lists, toolbar and menus are built: the
// plainest window of the frame class, titled with the program's title. It
// already carries what the start-up, the message loop and the exit need of
// it: the single-instance search by its class, the closing that asks the
// stock sheets first, the window placement kept in the settings, the
// shared drawing objects and the last-input tick.
#pragma once

#include <windows.h>

// The frame class's name, string 242 ("VELMORA").
const wchar_t* FrameClassName();
// Registers the frame class (icons 107 and 108). True when it is
// registered, also by an earlier call.
bool RegisterFrameClasses(HINSTANCE instance);
// Creates the frame hidden and makes it the main window; false on failure.
bool CreateFrameWindow();
// Shows the frame: with the show command on a first start or when the
// settings hold no usable placement, else at the stored placement (a
// minimised one comes back normal); then paints it at once.
void ShowFrameWindow(int showCommand);
// The frame's search box; null while the plain frame has none.
HWND FrameSearchBox();

// The frame's close: the stock sheets are closed first (with their save
// questions); only when none was cancelled is the frame destroyed, which
// posts the quit. A cancelled close leaves the frame as it was.
using SheetCloser = int (*)();
bool HandleFrameCloseRequest(HWND frame, SheetCloser closeSheets);
// True once after such a close: the quit that it posts has had its sheets
// closed and its price series written, so the loop need not ask again.
bool TakeFrameClosedForQuit();
// After a quit whose closing was cancelled: when no main window is left,
// a new one is made and shown, so that the program never runs on without a
// window.
void EnsureFrameWindow(int showCommand);
// A failed start: destroys the frame (if any) without leaving a quit
// message behind for the caller.
void DiscardFrameWindow();

LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

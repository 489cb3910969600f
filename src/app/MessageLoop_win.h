// The program's entry and message loop on Windows: the bounded pump that
// long operations call, the accelerators by window kind, the loop with its
// idle pass, and the exit sequence.
#pragma once

#include "app/AppLimits.h"
#include "platform/PumpMessages.h"

#include <windows.h>


// The WinMain body: start-up, the steps before the loop, the loop and the
// exit sequence. Returns the exit code carried by WM_QUIT, or 0 when the
// start-up ended the program.
int RunVelmora(HINSTANCE instance, const char* commandLine, int showCommand);

// The loop until a quit is accepted; returns the quit's exit code.
int RunMessageLoop();
// A quit taken from the queue: the stock sheets are closed (and the links
// and the cache with them), unless the main window's close did that just
// before. True when the program may end; false when a save question was
// cancelled, and then a main window is there again.
bool HandleQuitRequest(int (*closeSheets)());
// Everything after the loop: links, monthly backup, brushes, every save,
// and the patch program when an update asks for it.
void RunExitSequence();

// The program's message pump (installed behind PumpPendingMessages): messages for the automatic-order
// window, the progress window and the extra dialog (if any) go to them
// first; the rest through the accelerators of their window's kind, then
// translated and dispatched. A quit met on the way is posted again for the
// main loop. Returns the last handling result.
LRESULT PumpMessagesFor(HWND extraDialog, int limit = kPumpMessageLimit);

// Table 110 for a stock sheet, 112 for a simulator window, 109 for any
// other window (the frame included); the command goes to the message's
// top-level window. Nonzero when an accelerator took the message.
int TranslateAppAccelerator(HWND window, MSG* message);

// The modeless automatic-order status window, while it is open.
void SetAutoOrderWindow(HWND window);
HWND GetAutoOrderWindow();

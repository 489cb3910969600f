// The program's entry and message loop on Windows: the loop with its idle
// pass and the exit sequence. The bounded pump that long operations call
// and the accelerators by window kind are MessagePump_win.h's.
#pragma once

#include "app/MessagePump_win.h"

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

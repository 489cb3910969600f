// The program's start-up on Windows: from an empty process to the shown
// main window with every table loaded, with the splash meanwhile. What it
// leaves for the whole run is StartupState_win.h's.
#pragma once

#include "app/StartupState_win.h"

#include <windows.h>

// Every start-up step in its order; FALSE ends the program before its
// message loop (a second instance, missing base files, a failed
// allocation, which is reported first).
BOOL InitInstance(HINSTANCE instance, const char* commandLine, int showCommand);

// Verifies the data folder: the base files must exist (otherwise the
// notice and 0, with nothing changed); a folder without prices runs the
// first-start sequence. 1 when the program may run.
int CheckDataFolders();

// The splash (template IDD_SPLASH), shown from before the loading until the
// main window exists, for at least 2 seconds.
void ShowSplashWindow();
void CloseSplashWindow();
HWND GetSplashWindow();

// Releases what the start-up made (tests and benchmarks that start the
// program more than once in one process; the program itself leaves it to
// the process's end).
void ReleaseStartupResources();

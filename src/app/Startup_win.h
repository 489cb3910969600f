// The program's start-up on Windows: from an empty process to the shown
// main window with every table loaded, with the splash meanwhile; and the
// resources loaded once for the whole run.
#pragma once

#include "app/Startup.h"

#include <windows.h>

// The instance and the command line's show command, kept for the windows.
extern HINSTANCE g_instance;
extern int g_showCommand;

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
// The splash's and the About box's procedure.
INT_PTR CALLBACK VersionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up step 5: the accelerator tables, class names, UI word texts,
// bitmaps and cursors of the instance (each loaded once).
void LoadStartupResources(HINSTANCE instance);
// Loaded at start-up. An accelerator table by its id (109, 110, 111, 112),
// a bitmap or a cursor by its resource id; null when it is not loaded.
HACCEL GetAcceleratorTable(int id);
HBITMAP GetProgramBitmap(int id);
HCURSOR GetProgramCursor(int id);
// Strings 234, 158 and 1115.
const wchar_t* GetProgramTitle();
const wchar_t* GetValueWindowClassName();
const wchar_t* GetTimeBackBarClassName();

// The volume-by-price shading's grey brushes: light entry i has grey level
// 255 - 2i, dark entry i grey level 6i.
extern HBRUSH g_lightGreyBrushes[kGreyLevels];
extern HBRUSH g_darkGreyBrushes[kGreyLevels];
void DeleteGreyBrushTables();

// Releases what the start-up made (tests and benchmarks that start the
// program more than once in one process; the program itself leaves it to
// the process's end).
void ReleaseStartupResources();

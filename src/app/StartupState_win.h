// What the start-up leaves for the windows of the whole run: the instance
// and the show command, the resources loaded once, the grey brushes and
// the version dialog's procedure that the splash and the About box share.
#pragma once

#include "app/Startup.h"

#include <windows.h>

// The instance and the command line's show command, kept for the windows.
extern HINSTANCE g_instance;
extern int g_showCommand;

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
// String 234, loaded at the start-up's second step.
void LoadProgramTitle();
// Strings 234, 158 and 1115.
const wchar_t* GetProgramTitle();
const wchar_t* GetValueWindowClassName();
const wchar_t* GetTimeBackBarClassName();

// The volume-by-price shading's grey brushes: light entry i has grey level
// 255 - 2i, dark entry i grey level 6i.
extern HBRUSH g_lightGreyBrushes[kGreyLevels];
extern HBRUSH g_darkGreyBrushes[kGreyLevels];
void DeleteGreyBrushTables();

// The accelerator tables and bitmaps destroyed, the cursors forgotten.
void ReleaseLoadedResources();

// The main window's command dispatch: one table (FrameCommands_win.cpp)
// with a row per command id or run-time range, its handler and the rule of
// its menu items. The frame's window procedure calls OnFrameCommand for
// WM_COMMAND and WM_SYSCOMMAND.
#pragma once

#include "app/FrameCommands.h"
#include "platform/MenuItems_win.h"

#include <windows.h>

// 1 when the id was a command (it ran, or did nothing for want of a
// selection), 0 otherwise; every handled id ends with UpdateMenus.
int OnFrameCommand(HWND window, int id);
// The pattern pop-up of pattern index, filled with the pattern names and
// tracked at the screen point.
void TrackPatternPopup(int index, POINT screenPoint);
// The trend-line pop-up (menu 171) for the picked line at the screen point.
void TrackTrendLinePopup(POINT screenPoint);

// The dispatch table, for the tests and the menu updater.
const CommandRow* FrameCommandRows(int* rowCount);
// Each menu item of a command with a rule set from it.
void ApplyCommandMenuStates(HMENU menu);

// Where the help items' web pages are opened; tests set their own to see
// the address and open nothing.
using ShellOpener = void (*)(const char* address);
void SetShellOpener(ShellOpener opener);
// Told each time a long command is refused because another one still
// runs; none in the program (a test watches the refusals through it).
using LongCommandRefusalObserver = void (*)();
void SetLongCommandRefusalObserver(LongCommandRefusalObserver observer);

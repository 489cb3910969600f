// The group settings (dialog 268) on the edit copy of the group table, its
// rename dialog (162), and the commit of what OK leaves into the live table
// with the frame's lists, menus and charts following.
#pragma once

#include <windows.h>

// Command 32856. Refused with a message while the simulator shows the edit
// copy.
void OpenGroupSettings();
INT_PTR CALLBACK GroupSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GroupRenameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

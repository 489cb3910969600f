// One copy of the program per data folder, from before the first table is
// read until the exit has saved everything.
#pragma once

#include <windows.h>

// Takes the data root's lock. False when another copy of the program holds
// it: that copy's front window was brought forward (and, while its main
// window does not exist yet, the user was told the folder is in use), and
// this start must end without reading or writing anything. A lock the
// system cannot make does not stop the start.
bool TakeDataFolderLock();
void ReleaseDataFolderLock();

// The window's last active pop-up comes to the front, the window restored
// from an icon.
void BringWindowForward(HWND window);

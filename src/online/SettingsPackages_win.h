// The settings-download command over WinINet and its modeless window
// (dialog 1520): the package list fetched over HTTP, FTP passive or FTP
// active, the password that picks a series, and the download, unpacking
// and application of the chosen package.
#pragma once

#include "online/SettingsPackages.h"

#include <windows.h>

#include <cstdint>

// Command 33101: fetches the list and opens the window (or brings the open
// one to the front), or shows why not.
void OpenSettingsDownloadWindow();
// The open window, or null.
HWND GetSettingsDownloadWindow();
// One way of fetching the list (mode: PackageListWay): the number of names
// written, or -1 with *error set; *elapsed always written.
int32_t FetchSettingsPackageList(int32_t mode, PackageNameSlot* names, int32_t maximum, uint32_t* error,
                                 uint32_t* elapsed);
// Rebuilds the shown names from the password and adds their titles to the
// emptied list box.
void FillSettingsPackageList(HWND list);
// Downloads, unpacks, checks and applies the chosen package: true when its
// files were applied (each asked and reported by itself), false after a
// failure or a refusal that was told (or a stop of the user's).
bool DownloadSettingsPackage(HWND window);
INT_PTR CALLBACK SettingsDownloadDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

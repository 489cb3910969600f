// The price download of the "AUTO_UPDATE" start and of the download
// command, and the patch program that an update leaves for the exit.
#pragma once

// Program-update check, stock information, price archives, recomputation.
void RunOnlineUpdate();

// Set when a program update was downloaded: the exit then starts the patch
// program TMPDOWN\DEDovor.exe.
bool IsPatchLaunchWanted();
void ClearPatchLaunchFlag();

// The main window's side of the settings packages: command 33101 and what
// the window does after a package changed the settings or the groups.
#pragma once

// Command 33101.
void DownloadSettingsPackagesCommand(int id);
// Hands the frame's parts of applying a settings file down to online/.
void InstallSettingsApplyHooks();

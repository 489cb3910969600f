// The classic open and save dialogs of the file commands. Paths are code
// page 932 in buffers of 260 bytes; filters are the caller's pairs of
// display text and pattern, each zero-terminated, the list ending with a
// second zero ("*.*" when none is given).
#pragma once

#include "platform/Ui.h"

#include <cstdint>
#include <string>

#include <windows.h>

// The folder every open and save dialog starts in: the data folder. The
// dialogs never move the process's current folder (OFN_NOCHANGEDIR).
std::wstring DialogStartFolder();

// Title from the string table; 1 when a file was chosen.
int ChooseOpenFile(HINSTANCE instance, WindowRef owner, int titleStringId, char* pathOut, const char* filter);
int ChooseOpenFileTitled(HINSTANCE instance, WindowRef owner, const char* title, char* pathOut, const char* filter);
// Asks before overwriting; default extension "plt".
int ChooseSaveFile(HINSTANCE instance, WindowRef owner, int titleStringId, char* pathOut, const char* filter);
// The same with the given default extension ("bst", without the dot).
int ChooseSaveFileWithExtension(HINSTANCE instance, WindowRef owner, int titleStringId, char* pathOut,
                                const char* filter, const wchar_t* extension);
// The chosen file in a new block (LoadWholeFile, with the error box); null
// when cancelled or unreadable.
char* ChooseAndLoadFile(HINSTANCE instance, WindowRef owner, int titleStringId, int64_t* sizeOut, const char* filter);

// A string of the string table as code page 932 text (at most size - 1 bytes).
void LoadProgramString(HINSTANCE instance, int id, char* out, int size);
// A message box with texts of the string table; caption 0 is the program's
// title. Returns the answer (recorded only, while a recorder takes the notifications).
int ShowResourceMessageBox(WindowRef owner, int captionStringId, int textStringId, UINT flags);

// The shell's special folders, in a file of their own: the shell's headers
// declare a FileOperation of their own that clashes with the platform seam's.
#pragma once

constexpr int kShellFolderChars = 260;

// The shell's folder of the SpecialFolder with that number (local
// application data, desktop, documents); false when the shell has none.
bool QueryShellFolder(int specialFolder, wchar_t (&out)[kShellFolderChars]);

// The shell's special folders, in a file of their own: the shell's headers
// declare a FileOperation of their own that clashes with the platform seam's.
#pragma once

constexpr int kShellFolderChars = 260;

// The local application data folder, or with desktop the desktop folder;
// false when the shell has none.
bool QueryShellFolder(bool desktop, wchar_t (&out)[kShellFolderChars]);

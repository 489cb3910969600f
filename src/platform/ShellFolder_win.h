// The shell's special folders, in a file of their own: the shell's headers
// declare a FileOperation of their own that clashes with the platform seam's.
#pragma once

constexpr int kShellFolderChars = 260;

// The shell folder of a SpecialFolder kind (its number: local application
// data, desktop, documents, the user's profile); false when the shell has none.
bool QueryShellFolder(int kind, wchar_t (&out)[kShellFolderChars]);

/*
 * Looks a folder number up in a three-entry table and asks the shell for that folder's current
 * path; numbers outside the table fail.
 */
#include "platform/ShellFolder_win.h"

#include <windows.h>
#include <shlobj.h>

bool QueryShellFolder(int specialFolder, wchar_t (&out)[kShellFolderChars])
{
    // In the order of SpecialFolder.
    static constexpr int kFolders[] = {CSIDL_LOCAL_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL};
    if (specialFolder < 0 || specialFolder >= 3) return false;
    const int csidl = kFolders[specialFolder];
    // Compared with S_OK exactly, because S_FALSE means the folder does not exist.
    return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, out) == S_OK;
}

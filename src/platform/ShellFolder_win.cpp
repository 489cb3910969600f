#include "platform/ShellFolder_win.h"

#include <windows.h>
#include <shlobj.h>

bool QueryShellFolder(int kind, wchar_t (&out)[kShellFolderChars])
{
    static const int kCsidl[] = {CSIDL_LOCAL_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_PROFILE};
    if (kind < 0 || kind >= static_cast<int>(sizeof kCsidl / sizeof kCsidl[0])) return false;
    const int csidl = kCsidl[kind];
    return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, out) == S_OK;
}

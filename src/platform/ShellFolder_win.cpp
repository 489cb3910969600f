#include "platform/ShellFolder_win.h"

#include <windows.h>
#include <shlobj.h>

bool QueryShellFolder(bool desktop, wchar_t (&out)[kShellFolderChars])
{
    const int csidl = desktop ? CSIDL_DESKTOPDIRECTORY : CSIDL_LOCAL_APPDATA;
    return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, out) == S_OK;
}

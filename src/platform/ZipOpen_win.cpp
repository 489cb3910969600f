/*
 * Resolves and widens the path, then opens it through minizip's Win32 wide functions; null comes
 * back when either step yields nothing or the open fails.
 */
#include "platform/ZipOpen.h"

#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"

#include <windows.h>
#include <iowin32.h>

unzFile PlatformOpenZip(const char* path)
{
    BasedPath based;
    const char* full = PathFromBase(path, &based);
    if (!full) return nullptr;
    std::wstring wide = WideFromCp932(full);
    if (wide.empty()) return nullptr;
    zlib_filefunc64_def functions;
    // These functions read the untyped name as wide characters, so they and wide.c_str() belong
    // together.
    fill_win32_filefunc64W(&functions);
    return unzOpen2_64(wide.c_str(), &functions);
}

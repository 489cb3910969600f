/*
 * Resolves the path, turns backslashes into slashes and opens the result with minizip's default
 * file functions.
 */
#include "platform/ZipOpen.h"

#include "platform/Platform.h"
#include "platform/PlatformHooks.h"

#include <string>

unzFile PlatformOpenZip(const char* path)
{
    BasedPath based;
    const char* full = PathFromBase(path, &based);
    // std::string cannot be built from null, hence the substitute.
    std::string native(full ? full : "");
    for (char& c : native)
        if (c == '\\') c = '/';
    return unzOpen64(native.c_str());
}

#include "platform/ZipOpen.h"

#include <string>

unzFile PlatformOpenZip(const char* path)
{
    std::string native(path ? path : "");
    for (char& c : native)
        if (c == '\\') c = '/';
    return unzOpen64(native.c_str());
}

// Opening a zip archive by its code page 932 path for minizip's unzip
// interface. Windows opens it through the wide-character file functions so
// that Japanese folder names work whatever the system code page is.
#pragma once

#include <unzip.h>

unzFile PlatformOpenZip(const char* path);

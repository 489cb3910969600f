// The program's own file version.
#pragma once

#include <cstdint>

// major << 24 | minor << 16 | build << 8 of the program file's version
// resource; 0x01000000 when the resource lacks the fixed version, 0 when
// the file has no version information.
uint32_t GetOwnFileVersion();
// The four numbers of the program file's version; false when the file has
// no fixed version information.
bool GetOwnFileVersionNumbers(uint32_t (&numbers)[4]);

// The program's own file version.
#pragma once

#include <cstdint>

// major << 24 | minor << 16 | build << 8 of the program file's version
// resource; 0x01000000 when it has none.
uint32_t GetOwnFileVersion();

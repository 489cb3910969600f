// The program file's version, major << 24 | minor << 16 | build << 8, read
// once at start-up; files written by the program carry it.
#pragma once

#include <cstdint>

inline uint32_t g_programVersion = 0x01000000;

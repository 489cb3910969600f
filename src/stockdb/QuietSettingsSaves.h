// The saves of both settings images without the error box that their
// ordinary saves show: for the exit, which tries every save and names each
// one that failed in one message of its own.
#pragma once

#include <cstdint>

// WriteScrambledFile without the box: 0 or the write's Win32 error.
int32_t WriteScrambledFileQuietly(const char* path, const void* image, int64_t size);
// SaveSettings and SavePrivateSettings without the box: 0, the write's
// error, or the read error of a file kept from being written over.
int32_t SaveSettingsQuietly();
int32_t SavePrivateSettingsQuietly();

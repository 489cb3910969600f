// Writes a picture as a PNG file (8-bit RGB, compressed with zlib), so that
// a drawn chart can be looked at with any viewer.
#pragma once

#include <cstdint>

// pixels: width x height 32-bit values 0x00RRGGBB, top row first (the layout
// of a top-down 32-bit DIB section). False when the file could not be
// written.
bool WritePngFile(const char* path, const uint32_t* pixels, int width, int height);

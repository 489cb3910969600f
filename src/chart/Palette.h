// The 80 chart colours, their presets and the named colours.
#pragma once

constexpr int kPaletteFormatEntry = 79;   // holds the image format version, not a colour
constexpr unsigned kPaletteFormatVersion = 0x03000000;

// Preset 2 into the settings image's palette (with white custom colours).
void LoadDefaultPalette();

// The fonts the private settings keep: LOGFONT records with a code page 932
// face name, as the font dialog hands them back. A record of zeros stands
// for the system's default face.
#pragma once

#include <cstdint>

constexpr int kLogFontBytes = 60;   // a LOGFONT record (ANSI face name)
constexpr int kFontFaceBytes = 32;
constexpr int kFontFaceOffset = 28;

// True for the zero record, and for a record whose height, width, weight,
// direction, character set and other attributes are ones the font dialog
// gives, and whose face name ends inside its field, is not a vertical ("@")
// face and is installed (asked of the installed-face hook; without one every
// face counts as installed).
bool IsStoredFontUsable(const uint8_t (&record)[kLogFontBytes]);

// Whether a font face is installed, for the check of the fonts that the
// private settings keep.
#pragma once

// True when a face of this name (code page 932, as the settings keep it) is
// among the fonts installed on this machine, compared without regard to case.
bool IsInstalledFontFace(const char* face);

// The print settings (prsettng.dat), read at start-up and written at exit.
#pragma once

#include <cstdint>

// Start-up: the defaults, then the file.
void LoadPrintSettings();
// Writes the file; 0, the write's error, or kNothingSaved (SaveOutcome.h).
int32_t SavePrintSettings();

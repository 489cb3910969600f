// The print settings (prsettng.dat), read at start-up and written at exit.
#pragma once

#include <cstdint>

// Start-up: the defaults, then the file; a bad file keeps the defaults.
void LoadPrintSettings();
// Writes the file through a temporary one; 0 or the write's error.
int32_t SavePrintSettings();

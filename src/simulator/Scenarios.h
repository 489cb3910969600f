// The user's own scenario table (scenario.dat), read at start-up and
// written at exit.
#pragma once

#include <cstdint>

// Start-up: reads scenario.dat, else the defaults.
void LoadScenarios();
// Writes scenario.dat; 0, the write's error, or kNothingSaved (SaveOutcome.h).
int32_t SaveScenarios();

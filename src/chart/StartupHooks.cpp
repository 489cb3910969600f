#include "chart/StartupHooks.h"

#include "stockdb/SaveOutcome.h"

// Printing is not built yet, so there are no print settings: prsettng.dat
// is neither read nor written.
void LoadPrintSettings() {}
int32_t SavePrintSettings() { return kNothingSaved; }

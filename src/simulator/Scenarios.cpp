#include "simulator/Scenarios.h"

#include "stockdb/SaveOutcome.h"

// The scenario table is not kept by this build yet: scenario.dat is
// neither read nor written over.
void LoadScenarios() {}
int32_t SaveScenarios() { return kNothingSaved; }

#include "analysis/Recalculation.h"

// The start-up offer is not wired to the recomputation yet: nothing is
// asked or recomputed, and the marks that ask for it stay set, so that the
// offer comes once it is.
void AskAndRecalculateAll() {}

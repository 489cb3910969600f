#include "analysis/GroupFile.h"

#include "app/SaveOutcome.h"

// The group table is not kept by this build yet: grp.dat is neither read
// nor written over.
void InitGroups() {}
int32_t SaveGroups(bool) { return kNothingSaved; }

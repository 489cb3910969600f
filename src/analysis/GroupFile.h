// Loading and saving the group table (grp.dat, grptb.dat in time-back
// mode) at start-up and exit.
#pragma once

#include <cstdint>

// Start-up, after the stock table: grp.dat, its backups or the defaults.
void InitGroups();
// Writes grp.dat (grptb.dat in time-back mode unless forceMain); 0, the
// write's error, or kNothingSaved (SaveOutcome.h).
int32_t SaveGroups(bool forceMain);

// Updating the groups after stocks' values or trend lines changed: each
// stock re-placed in the manual groups that hold it and tested against
// every automatic group, the membership bits following.
#pragma once

#include "stockdb/Codes.h"

// After one stock's values or trend lines changed: re-places it in the
// manual groups that hold it and tests it against every automatic group
// (signal groups first).
void UpdateStockInGroups(PackedStockCode code);
// The same for many stocks at once (each stock not in the table skipped,
// each code taken once), with the groups and bits that updating them one
// by one in code order leaves; each group's list is worked out in one pass
// where its order allows, and the lists are told once per changed group.
void UpdateStocksInGroups(const PackedStockCode* codes, int count);

#include "analysis/Groups.h"

// The group table does not exist yet: there is nothing to clean after a
// merge of the stock master and no automatic group to extract.
bool GroupTableExists() { return false; }
void PurgeUnknownStocksAndReextract() {}
void ReextractAllGroups() {}

// The 124 stock groups with their members and extraction conditions.
#pragma once

// True once the group table is loaded.
bool GroupTableExists();
// After a merge of the stock master: removes codes unknown to the stock
// table from the manual groups and re-extracts the automatic groups.
void PurgeUnknownStocksAndReextract();
// Extracts the members of every automatic group again from its conditions
// (after new prices or a recomputation).
void ReextractAllGroups();

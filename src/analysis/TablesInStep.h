// The start's look at whether the stock table and the groups, loaded from
// stock.dat and grp.dat (or their time-back copies), still describe one
// another. A program stopped between the two saves leaves a stock table
// whose latest values are newer than the groups built from them: the
// automatic groups are then no longer in the order of their sort keys, and
// may hold what their conditions no longer select. What can be derived is
// repaired at once; the rest is left to the recalculation, which the start
// then offers.
#pragma once

// What the step found and repaired.
struct TablesInStepReport {
    int groupsResorted = 0;          // automatic groups put back in their sort order
    int groupsPurged = 0;            // automatic groups that held codes the stock table does not know
    int stocksWithBadCounts = 0;     // stock records whose bar counts no series has
    bool recalculationAsked = false; // the recalculation-needed mark set by the step
    bool told = false;               // the user was told, in one message
};

// Once the stock table and the groups are loaded. Each automatic group
// loses the codes the stock table does not know and is sorted again (by the
// group sort) when a member sorts after one that should follow it; a bar
// count out of 0..5120 makes the record's values suspect. Anything found
// sets the recalculation-needed and scenario-stale marks, since the values
// the groups were built from are not the stock table's; and when the marks
// were not set already, one message lists what was repaired. Nothing is
// changed or said when all is in step. Manual groups are left as they are:
// their order is the user's or that of the last time they were sorted, and
// a code the stock table does not know is shown as such.
TablesInStepReport BringTablesInStep();
// Whether the last BringTablesInStep found anything: the start then offers
// the recalculation.
bool WereTablesOutOfStepAtStart();

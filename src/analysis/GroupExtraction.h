// Keeping the groups' member lists true: automatic groups rebuilt from
// their conditions, every group in its sort order, the membership bits of
// the stock records in step with the member lists.
//
// Every routine that changes a member list or a membership bit is here or
// in the updates after stocks changed (GroupStockUpdates.h), which build on
// these: after any of them, bit g of a stock is set exactly when group g of
// the live table lists the stock's code.
#pragma once

#include "analysis/Groups.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------ the lists

// The stock lists of the frame window that show groups. The frame installs
// these once its lists exist; until then nothing is told. Positions are
// member indices of the live table.
struct GroupListHooks {
    // The code now stands at position to; it stood at from (-1: it was
    // not a member).
    void (*memberPlaced)(int g, int from, int to, PackedStockCode code) = nullptr;
    // The member at from was removed.
    void (*memberRemoved)(int g, int from, PackedStockCode code) = nullptr;
    // The whole group changed: its list is filled again.
    void (*groupChanged)(int g) = nullptr;
};
void SetGroupListHooks(const GroupListHooks& hooks);

// Room for one list line: code, mark, name, TAB, value and unit.
constexpr size_t kGroupListLineBytes = 640;

// The line of a member as the lists show it, in member order: "%s:%s" of
// code and name (with "●", "○" or "・" in place of ":" in groups that watch
// monitor lines, by how many of the stock's watched lines were reached),
// "%s:???" for a code the stock table does not know; in the live table
// followed by TAB, the sort key's value and its unit when the group has a
// sort key. False when there is no such member.
bool FormatGroupListLine(const GroupTable* table, int g, int position, char* out, size_t size);
// The member line alone, for a stock-table index.
void FormatMemberLine(const StockGroup& group, int stockIndex, char* out, size_t size);

// ------------------------------------------------------------ members

// Rebuilds automatic group g of the table from its conditions, in stock
// table order, then sorts it; in the live table the bits follow. Nothing
// for a manual group.
void ReextractGroup(GroupTable* table, int g);
// Orders group g by its sort key and order; members of equal value keep
// their order.
void SortGroup(GroupTable* table, int g);
// True when SortGroup would leave group g as it is: no member is before one
// that sorts ahead of it.
bool IsGroupInSortOrder(const GroupTable* table, int g);
// Removes from group g the codes the stock table does not know, the others
// keeping their order; how many were removed.
int DropUnknownMembers(GroupTable* table, int g);
// Inserts a code that the group does not hold at its sorted place (after
// the members of equal value); the position, or -1 when the group is full.
int InsertStockSorted(GroupTable* table, int g, PackedStockCode code);
// Moves the code to its sorted place in live group g (inserting it when
// absent) and tells the lists; its bit follows. The position, or -1 when
// the group is full (the code is then not a member).
int PlaceStockInGroup(PackedStockCode code, int g);
// Appends a code to live group g unless present or full, sorts the group
// and tells the lists. False when nothing was added.
bool AddStockToGroup(PackedStockCode code, int g);
// Removes a code from live group g (nothing when absent) and tells the lists.
void RemoveStockFromGroup(PackedStockCode code, int g);
// Empties live group g and tells the lists.
void ClearGroupMembers(int g);
// Live group g takes the codes as its members: each code once (its first
// place), at most 4999, then the group's sort order; the bits follow and
// the lists are told. The count of members.
int ReplaceGroupMembers(int g, const PackedStockCode* codes, int count);
// Live group g takes the codes as its members in the given order, without
// a sort (an imported code list keeps the file's order); the caller hands
// distinct codes, at most 5000. The bits follow and the lists are told.
void SetGroupMembersInOrder(int g, const PackedStockCode* codes, int count);

// After the stock table changed: removes codes unknown to it from the
// manual groups and re-extracts the automatic groups.
void PurgeUnknownStocksAndReextract();
// Re-extracts every automatic group under the open progress window.
void ReextractAllGroups();

// ------------------------------------------------------------ for the updates

class CodeLookup;

// The lists are told that group g changed as a whole.
void TellGroupChanged(int g);
// Sets or clears the stock's membership bit of group g.
void SetMembershipBitTo(int stockIndex, int g, bool member);
// The number a member sorts by: its code, or its latest value of the key
// (0 for a code the stock table does not know), the code looked up in
// lookup, or by FindStockIndex when null.
double GroupSortValue(const StockGroup& group, PackedStockCode code, const CodeLookup* lookup = nullptr);
inline bool IsSortedDescending(const StockGroup& group) { return group.sortOrder != 0; }

// Visits the groups of the live table, signal groups first: the signal
// operands of the others read their bits. visit(g) returns false to stop.
template <typename Visit>
void ForEachGroupSignalsFirst(Visit visit)
{
    for (bool signalPass : {true, false})
        for (int g = 0; g < kGroupCount; ++g)
            if ((g_groupTable->groups[g].signalKind != 0) == signalPass && !visit(g)) return;
}

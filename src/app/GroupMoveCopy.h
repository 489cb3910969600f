// Moving groups up and down and copying a group's conditions or members onto
// another, on the edit copy of the group table; and the commit that brings
// the edit copy back to the live table with every reference to a moved
// group following it.
#pragma once

#include "analysis/Groups.h"

#include <cstddef>
#include <cstdint>

// Where each group of the edit copy came from in the live table: moves
// swap records, so the group numbers held elsewhere must follow.
struct GroupOrigins {
    int16_t liveIndexOf[kGroupCount];
};
void ResetGroupOrigins(GroupOrigins* origins);

// What the dialog enables for the current selection (-1: none).
struct GroupMoveCopyEnabling {
    bool up;
    bool down;
    bool copyConditions;
    bool copyMembers;
};
GroupMoveCopyEnabling MoveCopyEnabling(const GroupTable* table, bool copyMode, int selected, int destination);

// "自動抽出：オン\r抽出条件数：c\r抽出銘柄数：m" or "自動抽出：オフ\r登録銘柄数：m".
void DescribeGroupForMoveCopy(const StockGroup& group, char* out, size_t size);

// Swaps group g with the one above (step -1) or below (+1), with their
// origins; the moved group's new index, or -1 when it cannot move.
int MoveGroupUpDown(GroupTable* table, GroupOrigins* origins, int g, int step);

// Conditions: the whole source record over the destination but for the
// destination's name and the last word of its operand flags. Members: the
// member count and codes, the sort key and the sort order. False when the
// copy is not allowed (the same group, members onto an automatic group).
bool CopyGroupConditions(GroupTable* table, int source, int destination);
bool CopyGroupMembers(GroupTable* table, int source, int destination);

// A group number moved from old to new: newIndexOf[old] for every group.
struct GroupRenumbering {
    int16_t newIndexOf[kGroupCount];
};
GroupRenumbering RenumberingOf(const GroupOrigins& origins);
// The group operands (-199 + g) of one record's conditions follow.
void RenumberGroupOperands(StockGroup* group, const GroupRenumbering& renumbering);
// A stored group number (0..123) follows; other values stay.
int RenumberGroup(int g, const GroupRenumbering& renumbering);

// Other holders of group numbers tell the commit through this hook (the
// own scenarios' entry and exit groups, once the back-tester keeps them).
using GroupRenumberHook = void (*)(const GroupRenumbering& renumbering);
void SetGroupRenumberHook(GroupRenumberHook hook);

// The edit copy becomes the live table: the operands, the screen patterns'
// chart-slot groups, the spreadsheet link's watched group and the hooked
// holders follow the moves, and the
// membership bits of every group follow its member list.
void CommitGroupEdits(const GroupTable* edited, const GroupOrigins& origins);

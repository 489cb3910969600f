/*
 * Edits a copy of the group table and brings it back to the live one. A move swaps two records
 * together with their origins, so that the commit can invert the origins into a map from old to
 * new numbers. CommitGroupEdits replaces the live table first, then rewrites the stored group
 * numbers through that map and rebuilds the membership bits last. The origins must be reset
 * whenever a fresh copy of the live table is taken, or the map would describe earlier moves.
 */
#include "app/GroupMoveCopy.h"

#include "app/GroupMoveCopyTexts.h"
#include "stockdb/SettingsImage.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Holds one hook at a time: setting another replaces it, and null means that nobody else is told.
GroupRenumberHook s_renumberHook = nullptr;

bool IsAutomatic(const StockGroup& group) { return group.automatic != 0; }

}  // namespace

void ResetGroupOrigins(GroupOrigins* origins)
{
    for (int g = 0; g < kGroupCount; ++g) origins->liveIndexOf[g] = static_cast<int16_t>(g);
}

GroupMoveCopyEnabling MoveCopyEnabling(const GroupTable* table, bool copyMode, int selected, int destination)
{
    // Everything starts as false, so move mode leaves both copy flags off and copy mode both move
    // flags.
    GroupMoveCopyEnabling enabling = {};
    if (!copyMode) {
        // With 124 groups, row 0 cannot go up and row 123 cannot go down; a selection of -1
        // disables both.
        enabling.up = selected >= 1 && selected < kGroupCount;
        enabling.down = selected >= 0 && selected < kGroupCount - 1;
        return enabling;
    }
    const bool both = IsGroupIndex(selected) && IsGroupIndex(destination) && selected != destination;
    enabling.copyConditions = both;
    // An automatic destination gets its members by extraction, so only a manual one accepts them.
    enabling.copyMembers = both && table && !IsAutomatic(table->groups[destination]);
    return enabling;
}

void DescribeGroupForMoveCopy(const StockGroup& group, char* out, size_t size)
{
    char rest[160];
    if (IsAutomatic(group))
        snprintf(rest, sizeof rest, kTextDescribeOn, group.conditionCount, GroupMemberCount(group));
    else
        snprintf(rest, sizeof rest, kTextDescribeOff, GroupMemberCount(group));
    snprintf(out, size, "%s%s", kTextDescribeAutomatic, rest);
}

int MoveGroupUpDown(GroupTable* table, GroupOrigins* origins, int g, int step)
{
    const int other = g + step;
    // All checks come before the swaps, so a refused move changes neither the table nor the
    // origins.
    if ((step != -1 && step != 1) || !IsGroupIndex(g) || !IsGroupIndex(other)) return -1;
    std::swap(table->groups[g], table->groups[other]);
    // Has to accompany the record swap. Moving group 5 up in a fresh copy gives liveIndexOf[4] = 5
    // and liveIndexOf[5] = 4, and returns 4.
    std::swap(origins->liveIndexOf[g], origins->liveIndexOf[other]);
    return other;
}

bool CopyGroupConditions(GroupTable* table, int source, int destination)
{
    // The rule that enables the button is asked again, so a selection of -1 or equal groups end
    // here too.
    if (!MoveCopyEnabling(table, true, source, destination).copyConditions) return false;
    StockGroup& to = table->groups[destination];
    char name[kGroupNameBytes];
    // The assignment below overwrites the whole record, so the name and the last flag word are put
    // aside first and restored afterwards.
    memcpy(name, to.name, sizeof name);
    const uint32_t lastFlags = to.markOperandFlags[kMarkOperandFlags - 1];
    to = table->groups[source];
    memcpy(to.name, name, sizeof name);
    to.markOperandFlags[kMarkOperandFlags - 1] = lastFlags;
    return true;
}

bool CopyGroupMembers(GroupTable* table, int source, int destination)
{
    if (!MoveCopyEnabling(table, true, source, destination).copyMembers) return false;
    const StockGroup& from = table->groups[source];
    StockGroup& to = table->groups[destination];
    to.memberCount = GroupMemberCount(from);
    // Copies only the codes in use; the destination's entries past the new count stay as they
    // were.
    memcpy(to.members, from.members, sizeof(PackedStockCode) * static_cast<size_t>(to.memberCount));
    to.sortKey = from.sortKey;
    to.sortOrder = from.sortOrder;
    return true;
}

GroupRenumbering RenumberingOf(const GroupOrigins& origins)
{
    GroupRenumbering renumbering;
    // Starting from the identity keeps a number that no origin mentions unchanged.
    for (int g = 0; g < kGroupCount; ++g) renumbering.newIndexOf[g] = static_cast<int16_t>(g);
    for (int now = 0; now < kGroupCount; ++now) {
        const int old = origins.liveIndexOf[now];
        // Inverts the table: liveIndexOf[4] = 5 becomes newIndexOf[5] = 4.
        if (IsGroupIndex(old)) renumbering.newIndexOf[old] = static_cast<int16_t>(now);
    }
    return renumbering;
}

int RenumberGroup(int g, const GroupRenumbering& renumbering)
{
    return IsGroupIndex(g) ? renumbering.newIndexOf[g] : g;
}

void RenumberGroupOperands(StockGroup* group, const GroupRenumbering& renumbering)
{
    const auto follow = [&renumbering](int16_t* code) {
        // If group 5 became group 4, its operand -194 (-199 + 5) turns into -195; other operands
        // pass unchanged.
        if (IsGroupOperand(*code))
            *code = static_cast<int16_t>(kOperandFirstGroup + RenumberGroup(GroupOfOperand(*code), renumbering));
    };
    // Covers the whole array, not only the first conditionCount entries.
    for (ExtractCondition& condition : group->conditions) {
        follow(&condition.left);
        follow(&condition.right);
    }
}

void SetGroupRenumberHook(GroupRenumberHook hook) { s_renumberHook = hook; }

void CommitGroupEdits(const GroupTable* edited, const GroupOrigins& origins)
{
    if (!edited || !g_groupTable) return;
    const GroupRenumbering renumbering = RenumberingOf(origins);
    // The operands are renumbered in the live table after this copy, so the edit copy keeps the
    // old numbers.
    memcpy(g_groupTable, edited, sizeof(GroupTable));
    for (StockGroup& group : g_groupTable->groups) RenumberGroupOperands(&group, renumbering);
    // Goes through every stored pattern, not just the one on screen.
    for (ScreenPattern& pattern : g_settings.screenPatterns)
        for (ChartSlot& slot : pattern.slots)
            slot.group = static_cast<int16_t>(RenumberGroup(slot.group, renumbering));
    // The spreadsheet link watches group 1..123; other values name no group.
    if (g_settings.rssGroupChoice >= 1 && g_settings.rssGroupChoice < kGroupCount)
        g_settings.rssGroupChoice = static_cast<uint16_t>(RenumberGroup(g_settings.rssGroupChoice, renumbering));
    if (s_renumberHook) s_renumberHook(renumbering);
    // The member lists now stand under their new numbers, so the bits are rebuilt for all groups
    // rather than only for the moved ones.
    for (int g = 0; g < kGroupCount; ++g) SyncMembershipBits(g);
}

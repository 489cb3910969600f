/*
 * Answers queries about a group and its members from the live group table, with neutral values (0,
 * false, -1 or an empty text) when the table or the group is missing. Queries on a single group
 * pass through LiveGroup, directly or by way of the member count, before a record is read.
 */
#include "app/FrameGroups.h"

#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"

namespace {

const StockGroup* LiveGroup(int group)
{
    return GroupTableExists() && IsGroupIndex(group) ? &g_groupTable->groups[group] : nullptr;
}

}  // namespace

int FrameGroupCount() { return GroupTableExists() ? kGroupCount : 0; }

const char* FrameGroupName(int group)
{
    const StockGroup* record = LiveGroup(group);
    return record ? record->name : "";
}

uint32_t FrameGroupColor(int group)
{
    const StockGroup* record = LiveGroup(group);
    return record ? record->color : 0;
}

bool FrameGroupIsAutomatic(int group)
{
    const StockGroup* record = LiveGroup(group);
    return record && record->automatic == 1;
}

int FrameGroupMemberCount(int group)
{
    const StockGroup* record = LiveGroup(group);
    return record ? GroupMemberCount(*record) : 0;
}

PackedStockCode FrameGroupMember(int group, int index)
{
    // A bad group has a member count of 0, so this test also rejects it before the direct table
    // access below.
    if (index < 0 || index >= FrameGroupMemberCount(group)) return 0;
    return g_groupTable->groups[group].members[index];
}

int FrameGroupRowOf(int group, PackedStockCode code)
{
    return LiveGroup(group) ? IndexOfStockInGroup(g_groupTable, group, code) : -1;
}

void FormatGroupMemberRow(int group, int index, char* out, size_t size)
{
    if (size == 0) return;
    // Ended first, so the caller gets an empty text when the group is not live.
    out[0] = '\0';
    if (LiveGroup(group)) FormatGroupListLine(g_groupTable, group, index, out, size);
}

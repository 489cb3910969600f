#include "app/FrameGroups.h"

#include "stockdb/StockTable.h"

#include <cstdio>

// The group table is not part of the program yet: without a source set by
// a test there is no group, so the combos and lists stay empty.
namespace {

const FrameGroupSource* s_source = nullptr;

bool IsGroup(int group) { return s_source && group >= 0 && group < s_source->count; }

}  // namespace

void SetFrameGroupSource(const FrameGroupSource* source) { s_source = source; }

int FrameGroupCount() { return s_source ? s_source->count : 0; }

const char* FrameGroupName(int group) { return IsGroup(group) ? s_source->names[group] : ""; }

uint32_t FrameGroupColor(int group) { return IsGroup(group) && s_source->colors ? s_source->colors[group] : 0; }

// The fixed groups of a source are lists the user put together.
bool FrameGroupIsAutomatic(int) { return false; }

int FrameGroupMemberCount(int group) { return IsGroup(group) ? s_source->memberCounts[group] : 0; }

PackedStockCode FrameGroupMember(int group, int index)
{
    if (index < 0 || index >= FrameGroupMemberCount(group)) return 0;
    return s_source->members[group][index];
}

int FrameGroupRowOf(int group, PackedStockCode code)
{
    const int count = FrameGroupMemberCount(group);
    for (int row = 0; row < count; ++row)
        if (FrameGroupMember(group, row) == code) return row;
    return -1;
}

void FormatGroupMemberRow(int group, int index, char* out, size_t size)
{
    const PackedStockCode code = FrameGroupMember(group, index);
    snprintf(out, size, "%s %s", StockCodeToText(code), GetStockNameByCode(code));
}

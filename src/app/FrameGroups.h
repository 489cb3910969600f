// The groups as the frame's combos and stock lists show them: the number
// of groups, a group's name, colour and kind, and its members in list
// order (row i of a chart's stock list is member i of the chart's group).
// They read the live group table; before it exists there is no group.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

int FrameGroupCount();
// Code page 932; "" for a group index out of range.
const char* FrameGroupName(int group);
// The text colour of the group's name (COLORREF).
uint32_t FrameGroupColor(int group);
bool FrameGroupIsAutomatic(int group);
int FrameGroupMemberCount(int group);
// 0 for an index out of range.
PackedStockCode FrameGroupMember(int group, int index);
// The member's row: -1 when the group does not hold the code.
int FrameGroupRowOf(int group, PackedStockCode code);
// The text of a list row: the code and the stock's name, optionally a TAB
// and a second part drawn right-aligned; "" when there is no such row.
void FormatGroupMemberRow(int group, int index, char* out, size_t size);

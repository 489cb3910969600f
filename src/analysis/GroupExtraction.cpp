/*
 * Fills the groups' member lists, keeps them sorted and turns members into list lines. A live
 * group's membership is held twice, in its members array and as a bit in each stock record, and
 * the two must agree. Functions that take a table also work on an edit copy and, apart from
 * ReextractGroup on the live table, leave the bits to their caller. Those that edit a live group
 * by its number update the bits and report through the hooks. The two full passes at the end renew
 * all groups without calling TellGroupChanged.
 */
#include "analysis/GroupExtraction.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/CodeLookup.h"
#include "analysis/ExtractConditionText.h"
#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtractionTexts.h"
#include "analysis/MonitorConditions.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "analysis/TrendLineTable.h"
#include "platform/ProgressWindow.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

GroupListHooks s_listHooks;

constexpr int kMonitorFlags = 3;   // markOperandFlags 0..2: date, upper, lower watch
constexpr int32_t kAlertKindOfFlag[kMonitorFlags] = {3, 2, 1};

int StockCount() { return g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0; }

// A negative index, as FindStockIndex gives for an unknown code, ends as null here.
StockRecord* RecordAt(int index) { return index >= 0 && index < StockCount() ? &g_stockTable->records[index] : nullptr; }

StockGroup* LiveGroup(int g) { return g_groupTable && IsGroupIndex(g) ? &g_groupTable->groups[g] : nullptr; }

void TellPlaced(int g, int from, int to, PackedStockCode code)
{
    if (s_listHooks.memberPlaced) s_listHooks.memberPlaced(g, from, to, code);
}

void TellRemoved(int g, int from, PackedStockCode code)
{
    if (s_listHooks.memberRemoved) s_listHooks.memberRemoved(g, from, code);
}

// Closes the gap by moving the later members one place forward, so the sort order survives.
// position must lie inside the list; bits and hooks are left to the caller.
void RemoveMemberAt(StockGroup& group, int position)
{
    const int count = GroupMemberCount(group);
    std::copy(group.members + position + 1, group.members + count, group.members + position);
    group.memberCount = count - 1;
}

// ------------------------------------------------------------ sort values

// The members' places by value, for the sort: each looked up once.
struct SortEntry {
    double value;
    int position;
    PackedStockCode code;
};
// One buffer shared by all SortGroup calls, so two sorts must not overlap, whether by nesting or
// on two threads.
SortEntry s_sortEntries[kMaxGroupMembers];

// ------------------------------------------------------------ monitor lines

struct ReachedCount {
    int lines, reached;
};

ReachedCount CountWatchedLines(const StockGroup& group, PackedStockCode code)
{
    ReachedCount count = {0, 0};
    const TrendLineTable* lines = GetMonitorLineTable();
    if (!lines) return count;
    const int records = std::clamp(lines->count, 0, kMaxTrendLines);
    for (int i = 0; i < records; ++i) {
        const TrendLineRecord& line = lines->records[i];
        // A line out of range counts neither as watched nor as reached.
        if (line.code != code || !line.inRange) continue;
        for (int flag = 0; flag < kMonitorFlags; ++flag)
            if (group.markOperandFlags[flag] && line.alertKind == kAlertKindOfFlag[flag]) {
                ++count.lines;
                count.reached += line.hit != 0;
                break;
            }
    }
    return count;
}

bool WatchesMonitorLines(const StockGroup& group)
{
    for (int flag = 0; flag < kMonitorFlags; ++flag)
        if (group.markOperandFlags[flag]) return true;
    return false;
}

const char* MemberLineFormat(const StockGroup& group, PackedStockCode code)
{
    if (!WatchesMonitorLines(group)) return kTextMemberLine;
    const ReachedCount count = CountWatchedLines(group, code);
    // Also true for 0 of 0, so a member without watched lines gets the all-reached text; 2 of 3
    // gives the some-reached text.
    if (count.reached == count.lines) return kTextMemberAllReached;
    return count.reached > 0 ? kTextMemberSomeReached : kTextMemberNoneReached;
}

bool IsCancelled() { return IsProgressWindowOpen() && IsProgressCancelled(); }

}  // namespace

// ------------------------------------------------------------ for the updates

void TellGroupChanged(int g)
{
    if (s_listHooks.groupChanged) s_listHooks.groupChanged(g);
}

void SetMembershipBitTo(int stockIndex, int g, bool member)
{
    if (member) SetMembershipBit(stockIndex, g);
    else ClearMembershipBit(stockIndex, g);
}

// The number a member sorts by: its code, or its latest value of the key
// (0 for a code the stock table does not know).
double GroupSortValue(const StockGroup& group, PackedStockCode code, const CodeLookup* lookup)
{
    // A sort key that is not an item operand sorts by the code, taken as a signed number.
    if (!IsItemOperand(group.sortKey)) return static_cast<int32_t>(code);
    const StockRecord* record = RecordAt(lookup ? lookup->Find(code) : FindStockIndex(code));
    if (!record) return 0.0;
    const double value = record->operandValues[OperandCategory(group.sortKey)][OperandItem(group.sortKey)];
    // A damaged stock.dat may hold any bytes: NaN would make the order arbitrary.
    return std::isnan(value) ? kOperandUnavailable : value;
}

// ------------------------------------------------------------ the lists

void SetGroupListHooks(const GroupListHooks& hooks) { s_listHooks = hooks; }

void FormatMemberLine(const StockGroup& group, int stockIndex, char* out, size_t size)
{
    const StockRecord* record = RecordAt(stockIndex);
    if (!record || size == 0) {
        if (size > 0) out[0] = 0;
        return;
    }
    char code[5];
    StockCodeToBuffer(record->info.code, code);
    // The chosen text is the format itself, so each of the four texts must take the code and then
    // the name as strings.
    snprintf(out, size, MemberLineFormat(group, record->info.code), code, GetStockNameByIndex(stockIndex));
}

bool FormatGroupListLine(const GroupTable* table, int g, int position, char* out, size_t size)
{
    if (!table || !IsGroupIndex(g) || size == 0) return false;
    const StockGroup& group = table->groups[g];
    if (position < 0 || position >= GroupMemberCount(group)) return false;
    const PackedStockCode code = group.members[position];
    const int index = FindStockIndex(code);
    if (index < 0) {
        char text[5];
        StockCodeToBuffer(code, text);
        snprintf(out, size, kTextUnknownMember, text);
        return true;
    }
    FormatMemberLine(group, index, out, size);
    // The value column appears only for the live table with an item sort key; an edit copy shows
    // the plain member line.
    if (table != g_groupTable || !IsItemOperand(group.sortKey)) return true;
    char value[kOperandValueBytes], unit[kOperandUnitBytes];
    FormatOperandValue(kValueFormList, group.sortKey, GroupSortValue(group, code), value, sizeof value, unit, sizeof unit);
    // The value goes behind the text already written; size - used is the room left, so an overlong
    // line loses the end of its value.
    const size_t used = strlen(out);
    snprintf(out + used, size - used, "\t%s%s", value, unit);
    return true;
}

// ------------------------------------------------------------ members

void ReextractGroup(GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g) || !table->groups[g].automatic) return;
    StockGroup& group = table->groups[g];
    // The bits describe the live table, so extracting an edit copy must not touch them.
    const bool live = table == g_groupTable;
    group.memberCount = 0;
    for (int i = 0; i < StockCount(); ++i) {
        // Once the list is full the conditions are no longer evaluated and later stocks have their
        // bit cleared, so bits and list still agree.
        const bool member = group.memberCount < kMaxGroupMembers && StockMeetsGroupConditions(table, g, i);
        if (member) group.members[group.memberCount++] = g_stockTable->records[i].info.code;
        if (live) SetMembershipBitTo(i, g, member);
    }
    SortGroup(table, g);
}

void SortGroup(GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g)) return;
    StockGroup& group = table->groups[g];
    const int count = GroupMemberCount(group);
    for (int i = 0; i < count; ++i) s_sortEntries[i] = {GroupSortValue(group, group.members[i]), i, group.members[i]};
    // The order a stable selection sort gives: by value, ties in their old order.
    const bool descending = IsSortedDescending(group);
    // std::sort is not stable, so equal values are decided by their old position: descending
    // values 5, 7, 5 end in the order of places 1, 0, 2. NaN would break the ordering std::sort
    // requires, which GroupSortValue prevents by replacing it.
    std::sort(s_sortEntries, s_sortEntries + count, [descending](const SortEntry& a, const SortEntry& b) {
        if (a.value != b.value) return descending ? a.value > b.value : a.value < b.value;
        return a.position < b.position;
    });
    for (int i = 0; i < count; ++i) group.members[i] = s_sortEntries[i].code;
    group.memberCount = count;
}

bool IsGroupInSortOrder(const GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g)) return true;
    const StockGroup& group = table->groups[g];
    const bool descending = IsSortedDescending(group);
    double previous = 0.0;
    for (int i = 0; i < GroupMemberCount(group); ++i) {
        const double value = GroupSortValue(group, group.members[i]);
        if (i > 0 && (descending ? value > previous : value < previous)) return false;
        previous = value;
    }
    return true;
}

// Compacts the list in place, keeping its order, and returns how many members went. The bits are
// untouched, so a caller on the live table has to sync them.
int DropUnknownMembers(GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g)) return 0;
    StockGroup& group = table->groups[g];
    const int count = GroupMemberCount(group);
    int kept = 0;
    for (int m = 0; m < count; ++m)
        if (FindStockIndex(group.members[m]) >= 0) group.members[kept++] = group.members[m];
    group.memberCount = kept;
    return count - kept;
}

// Expects a list already in sort order and a code not yet in it; neither is tested. Returns the
// place taken, or -1 when the group is full or does not exist.
int InsertStockSorted(GroupTable* table, int g, PackedStockCode code)
{
    if (!table || !IsGroupIndex(g)) return -1;
    StockGroup& group = table->groups[g];
    const int count = GroupMemberCount(group);
    if (count >= kMaxGroupMembers) return -1;
    const double value = GroupSortValue(group, code);
    const bool descending = IsSortedDescending(group);
    int position = 0;
    // Passes over equal values, so the newcomer lands behind them: 5 put into descending 9, 5, 5,
    // 2 goes to place 3.
    while (position < count) {
        const double other = GroupSortValue(group, group.members[position]);
        if (descending ? other < value : other > value) break;
        ++position;
    }
    // Copies from the back because source and target overlap, the target lying one place further
    // on.
    std::copy_backward(group.members + position, group.members + count, group.members + count + 1);
    group.members[position] = code;
    group.memberCount = count + 1;
    return position;
}

int PlaceStockInGroup(PackedStockCode code, int g)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return -1;
    const int from = IndexOfStockInGroup(g_groupTable, g, code);
    // The old entry goes first, so the stock is not listed twice and a full group has room again.
    // The new place therefore counts positions in the list without the old entry.
    if (from >= 0) RemoveMemberAt(*group, from);
    const int to = InsertStockSorted(g_groupTable, g, code);
    SetMembershipBitTo(FindStockIndex(code), g, to >= 0);
    if (to >= 0) TellPlaced(g, from, to, code);
    else if (from >= 0) TellRemoved(g, from, code);
    return to;
}

bool AddStockToGroup(PackedStockCode code, int g)
{
    StockGroup* group = LiveGroup(g);
    if (!group || IndexOfStockInGroup(g_groupTable, g, code) >= 0) return false;
    const int count = GroupMemberCount(*group);
    if (count >= kMaxGroupMembers) return false;
    group->members[count] = code;
    group->memberCount = count + 1;
    SetMembershipBit(FindStockIndex(code), g);
    // Sorts the whole list, so an order set by SetGroupMembersInOrder is lost; several members may
    // move, and the hook for the whole group is called.
    SortGroup(g_groupTable, g);
    TellGroupChanged(g);
    return true;
}

void RemoveStockFromGroup(PackedStockCode code, int g)
{
    StockGroup* group = LiveGroup(g);
    const int from = IndexOfStockInGroup(g_groupTable, g, code);
    if (!group || from < 0) return;
    RemoveMemberAt(*group, from);
    ClearMembershipBit(FindStockIndex(code), g);
    TellRemoved(g, from, code);
}

void ClearGroupMembers(int g)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return;
    group->memberCount = 0;
    SyncMembershipBits(g);
    TellGroupChanged(g);
}

int ReplaceGroupMembers(int g, const PackedStockCode* codes, int count)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return 0;
    // Keeps at most kMaxGroupMembers - 1 codes, so one more stock can still be added afterwards.
    // Codes beyond that are dropped and show only in the returned count.
    constexpr int kStoredMemberLimit = kMaxGroupMembers - 1;
    group->memberCount = 0;
    // memberCount rises with each code stored, so the search sees the codes just added and drops
    // repeats.
    for (int i = 0; i < count && group->memberCount < kStoredMemberLimit; ++i)
        if (IndexOfStockInGroup(g_groupTable, g, codes[i]) < 0) group->members[group->memberCount++] = codes[i];
    SortGroup(g_groupTable, g);
    SyncMembershipBits(g);
    TellGroupChanged(g);
    return group->memberCount;
}

// Unlike ReplaceGroupMembers this neither sorts nor drops repeats, so the codes must be distinct,
// as those from ParseCodeList are.
void SetGroupMembersInOrder(int g, const PackedStockCode* codes, int count)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return;
    const int kept = std::clamp(count, 0, kMaxGroupMembers);
    std::copy(codes, codes + kept, group->members);
    group->memberCount = kept;
    SyncMembershipBits(g);
    TellGroupChanged(g);
}

void ReextractAllGroups()
{
    if (!g_groupTable) return;
    SetProgressDetailText(kTextExtractingGroups);
    SetProgressStepCount(kGroupCount);
    // Clears the bits of all groups at once; groups that get no fresh extraction have theirs
    // rebuilt by the sync after the walk.
    for (int i = 0; i < StockCount(); ++i) std::fill(std::begin(g_stockTable->records[i].groupBits),
                                                     std::end(g_stockTable->records[i].groupBits), 0u);
    bool extracted[kGroupCount] = {};
    bool cancelled = false;
    ForEachGroupSignalsFirst([&](int g) {
        if ((cancelled = IsCancelled())) return false;
        ReextractGroup(g_groupTable, g);
        extracted[g] = g_groupTable->groups[g].automatic != 0;
        AdvanceProgressStep(1);
        return true;
    });
    // Manual groups, and those a cancel left with their old members, keep
    // bits that say what their lists say.
    for (int g = 0; g < kGroupCount; ++g)
        if (!extracted[g]) SyncMembershipBits(g);
    NextProgressStage();
    // After a cancel some groups still hold old members, so recalculationNeeded and the time-back
    // date stay as they were.
    if (cancelled) return;
    // Ratio files that could not be written keep the mark: their former
    // contents disagree with the values in memory.
    if (!AreRatioFilesUnsaved()) g_settings.recalculationNeeded = 0;
    if (IsTimeBackModeOn()) {
        const StockRecord* index = RecordAt(FindStockIndex(kReferenceIndexCode));
        if (index) g_settings.timeBackEntryDate = index->lastBarDate;
    }
}

void PurgeUnknownStocksAndReextract()
{
    if (!g_groupTable) return;
    for (int g = 0; g < kGroupCount; ++g) {
        if (g_groupTable->groups[g].automatic) continue;
        DropUnknownMembers(g_groupTable, g);
        // Records may have moved or been made anew by the merge.
        SyncMembershipBits(g);
    }
    // Runs after the manual groups are purged, since a condition may test membership of a manual
    // group. ReextractGroup itself passes over the manual ones.
    ForEachGroupSignalsFirst([](int g) {
        ReextractGroup(g_groupTable, g);
        return true;
    });
}

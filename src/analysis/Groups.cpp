/*
 * Builds, resets and cleans the records of a group table, owns the three global blocks and answers
 * questions about membership. A reset copies a record from the default file when that file fits
 * and then cleans it; otherwise the record is built from the constant tables here, chosen by the
 * group's index. Resets write only to the table they are given. The bits in the stock records
 * change through separate calls, and SyncMembershipBits rebuilds one group's bits from its member
 * list in the live table.
 */
#include "analysis/Groups.h"

#include "analysis/GroupsTexts.h"
#include "analysis/OperandValues.h"
#include "platform/Platform.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

GroupTable* g_groupTable = nullptr;
GroupTable* g_groupEditCopy = nullptr;
StockGroup* g_groupClipboard = nullptr;
bool g_groupEditCopyInUse = false;

namespace {

constexpr char kDefaultGroupFile[] = "DEFAULTDATA\\grp.dat";

const char* const kFixedGroupNames[kFirstNumberedGroup] = {
    kTextGroup0,  kTextGroup1,  kTextGroup2,  kTextGroup3,  kTextGroup4,  kTextGroup5,
    kTextGroup6,  kTextGroup7,  kTextGroup8,  kTextGroup9,  kTextGroup10, kTextGroup11,
    kTextGroup12, kTextGroup13, kTextGroup14, kTextGroup15, kTextGroup16, kTextGroup17,
    kTextGroup18, kTextGroup19, kTextGroup20, kTextGroup21, kTextGroup22, kTextGroup23,
};

constexpr uint16_t kAllMarkets = 0xFFFF;
// Every bit but 0x0080, the one bit that market group 8 takes for itself.
constexpr uint16_t kMarketsButIndices = 0xFF7F;
constexpr uint16_t kMarketGroupMasks[kMarketGroupCount] = {kAllMarkets, 0x0100, 0x0200, 0x0400, 0x0040,
                                                           0x0800,      0x0020, 0x0004, 0x0080};

struct RankingDefault {
    uint16_t sortKey;
    uint16_t sortOrder;
};
// Groups 9..14: price change up and down, volume, trading value, deviation up and down.
constexpr RankingDefault kRankingDefaults[kFirstMonitorGroup - kFirstRankingGroup] = {
    {kItemCloseChange, 1}, {kItemCloseChange, 0}, {kItemVolume, 1},
    {kItemTradingValue, 1}, {kItemDeviation, 1},  {kItemDeviation, 0},
};

// Groups 15..23: the one condition's left operand and the operand flags it sets.
struct MarkGroupDefault {
    int16_t left;
    uint32_t firstFlag, flagCount;
};
// Flags 0..2 go with the monitor lines and 3..6 with the signals. The rows for groups 15 and 19
// set the whole run, the others one flag each: group 17 has {1, 1} and sets flag 1 alone. The
// signal operands count downwards while their flags count upwards.
constexpr MarkGroupDefault kMarkGroupDefaults[kFirstNumberedGroup - kFirstMonitorGroup] = {
    {kOperandAnyMonitorLine, 0, 3}, {kOperandDateMonitorLine, 0, 1}, {kOperandUpperLimitLine, 1, 1},
    {kOperandLowerLimitLine, 2, 1}, {kOperandAnySignal, 3, 4},       {kOperandFirstSignalKind, 3, 1},
    {kOperandFirstSignalKind - 1, 4, 1}, {kOperandFirstSignalKind - 2, 5, 1}, {kOperandFirstSignalKind - 3, 6, 1},
};

void WriteDefaultName(StockGroup* group, int g)
{
    // The subtracted numbers make each run of names start at 1: group 24 gives 24 - 23 = 1 and
    // group 103 gives 80, while group 104 gives 104 - 103 = 1 and group 123 gives 20.
    if (g < kFirstNumberedGroup) snprintf(group->name, sizeof group->name, "%s", kFixedGroupNames[g]);
    else if (g < kFirstUserGroup) snprintf(group->name, sizeof group->name, "%s%d", kTextNumberedGroup, g - 23);
    else snprintf(group->name, sizeof group->name, kTextUserGroupFormat, g - 103);
}

uint16_t DefaultMarketMask(int g)
{
    if (g < kMarketGroupCount) return kMarketGroupMasks[g];
    if (g >= kFirstMonitorGroup && g < kFirstSignalGroup) return kAllMarkets;
    return kMarketsButIndices;
}

// Works on a record BuildDefaultGroup has already zeroed and filled: flags outside the row stay 0,
// and signal groups keep the kCompareGreater set there. The index must be 15..23, as it picks the
// row unchecked.
void ApplyMarkGroupDefault(StockGroup* group, int g)
{
    const MarkGroupDefault& mark = kMarkGroupDefaults[g - kFirstMonitorGroup];
    group->conditionCount = 1;
    group->conditions[0].left = mark.left;
    if (g < kFirstSignalGroup) group->conditions[0].comparison = kCompareLineExists;
    for (uint32_t k = 0; k < mark.flagCount; ++k) group->markOperandFlags[mark.firstFlag + k] = 1;
}

StockRecord* RecordAt(int index)
{
    // The stored count is clamped too, so a damaged count cannot let an index reach past the
    // records.
    if (!g_stockTable || index < 0 || index >= std::clamp(g_stockTable->count, 0, kMaxStocks)) return nullptr;
    return &g_stockTable->records[index];
}

// DEFAULTDATA\grp.dat when it has the current size, else null.
char* LoadDefaultGroupFile()
{
    // The path is relative, so the data root must be the current folder by now. The caller
    // releases the returned block with FreeWholeFile.
    int64_t size = 0;
    char* block = LoadWholeFile(kDefaultGroupFile, &size, true);
    if (block && size != static_cast<int64_t>(sizeof(GroupTable))) {
        FreeWholeFile(block);
        return nullptr;
    }
    return block;
}

// A code listed twice keeps its first place only. Found through a sorted
// copy, so that a full group costs n log n, not n squared.
void DropRepeatedMembers(StockGroup* group)
{
    struct Place {
        PackedStockCode code;
        int index;
    };
    // Static because they are large; all calls share them, so two calls must not overlap. The
    // member count must already be within 0..kMaxGroupMembers.
    static Place places[kMaxGroupMembers];
    static bool dropped[kMaxGroupMembers];
    const int count = group->memberCount;
    for (int i = 0; i < count; ++i) {
        places[i] = {group->members[i], i};
        dropped[i] = false;
    }
    // Equal codes end up side by side with the earliest place first, so every later one of a run
    // is dropped. Members A, B, A sort to A0, A2, B1; place 2 is dropped and A, B remain in their
    // order.
    std::sort(places, places + count, [](const Place& a, const Place& b) {
        return a.code != b.code ? a.code < b.code : a.index < b.index;
    });
    bool repeated = false;
    for (int i = 1; i < count; ++i)
        if (places[i].code == places[i - 1].code) dropped[places[i].index] = repeated = true;
    if (!repeated) return;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (!dropped[i]) group->members[kept++] = group->members[i];
    group->memberCount = kept;
}

}  // namespace

bool AllocateGroupTables()
{
    if (!g_groupTable) g_groupTable = static_cast<GroupTable*>(calloc(1, sizeof(GroupTable)));
    if (!g_groupEditCopy) g_groupEditCopy = static_cast<GroupTable*>(calloc(1, sizeof(GroupTable)));
    if (!g_groupClipboard) g_groupClipboard = static_cast<StockGroup*>(calloc(1, sizeof(StockGroup)));
    g_groupEditCopyInUse = false;
    if (g_groupTable && g_groupEditCopy && g_groupClipboard) return true;
    // One failure releases all three blocks, including any that existed before this call.
    FreeGroupTables();
    return false;
}

void FreeGroupTables()
{
    free(g_groupTable);
    free(g_groupEditCopy);
    free(g_groupClipboard);
    g_groupTable = nullptr;
    g_groupEditCopy = nullptr;
    g_groupClipboard = nullptr;
}

bool GroupTableExists() { return g_groupTable != nullptr; }

void BuildDefaultGroup(StockGroup* group, int g)
{
    // Leaves the group without members, with no conditions counted and ascending order; the steps
    // below fill in only what differs.
    memset(group, 0, sizeof *group);
    WriteDefaultName(group, g);
    group->automatic = g < kFirstNumberedGroup ? 1 : 0;
    group->marketMask = DefaultMarketMask(g);
    // The first condition is filled in although conditionCount stays 0, except in the mark groups,
    // which count it.
    group->conditions[0].comparison = kCompareGreater;
    group->conditions[0].right = kItemPriceAverage;
    group->sortKey = kSortByCode;
    if (g >= kFirstRankingGroup && g < kFirstMonitorGroup) {
        group->sortKey = kRankingDefaults[g - kFirstRankingGroup].sortKey;
        group->sortOrder = kRankingDefaults[g - kFirstRankingGroup].sortOrder;
    }
    if (g >= kFirstMonitorGroup && g < kFirstNumberedGroup) ApplyMarkGroupDefault(group, g);
}

void ResetGroups(GroupTable* table, int first, int last)
{
    if (!table) return;
    // A range partly outside the table is cut to it, and one wholly outside ends up empty.
    first = std::max(first, 0);
    last = std::min(last, kGroupCount - 1);
    if (first > last) return;
    // Loading the file needs the data root as current folder, so the caller's folder is noted
    // first and set again at the end if it could be read.
    char previous[kMaxPathBytes];
    const bool known = PlatformGetCurrentFolder(previous, sizeof previous);
    MakeDataRootCurrent();
    char* defaults = LoadDefaultGroupFile();
    for (int g = first; g <= last; ++g) {
        StockGroup& group = table->groups[g];
        if (!defaults) {
            BuildDefaultGroup(&group, g);
            continue;
        }
        // The loader accepted only a block of exactly sizeof(GroupTable) bytes, so every index up
        // to kGroupCount - 1 lies inside it. Group 2 starts at 8 + 2 x 20440 = 40888.
        memcpy(&group, defaults + offsetof(GroupTable, groups) + sizeof(StockGroup) * g, sizeof(StockGroup));
        CleanGroupRecord(&group);
    }
    FreeWholeFile(defaults);
    if (known) PlatformSetCurrentFolder(previous);
}

void ResetGroup(GroupTable* table, int g)
{
    if (IsGroupIndex(g)) ResetGroups(table, g, g);
}

bool IsGroupIndex(int g) { return g >= 0 && g < kGroupCount; }

int GroupMemberCount(const StockGroup& group) { return std::clamp(group.memberCount, 0, kMaxGroupMembers); }

int IndexOfStockInGroup(const GroupTable* table, int g, PackedStockCode code)
{
    if (!table || !IsGroupIndex(g)) return -1;
    const StockGroup& group = table->groups[g];
    const PackedStockCode* end = group.members + GroupMemberCount(group);
    const PackedStockCode* found = std::find(group.members, end, code);
    return found == end ? -1 : static_cast<int>(found - group.members);
}

void CleanGroupRecord(StockGroup* group)
{
    group->name[kGroupNameBytes - 1] = 0;
    group->automatic = group->automatic ? 1 : 0;
    group->conditionCount = static_cast<int16_t>(std::clamp<int>(group->conditionCount, 0, kMaxConditions));
    if (group->signalKind > kLastGroupSignalKind) group->signalKind = 0;
    if (!IsKnownSortKey(group->sortKey)) group->sortKey = kSortByCode;
    group->sortOrder = group->sortOrder ? 1 : 0;
    for (uint32_t& flag : group->markOperandFlags) flag = flag ? 1 : 0;
    // Must come before DropRepeatedMembers, which indexes its work arrays with this count.
    group->memberCount = GroupMemberCount(*group);
    DropRepeatedMembers(group);
}

void SetMembershipBit(int stockIndex, int g)
{
    StockRecord* record = RecordAt(stockIndex);
    // One bit per group in 32-bit words: group 40 is bit 8 of word 1.
    if (record && IsGroupIndex(g)) record->groupBits[g / 32] |= 1u << (g % 32);
}

void ClearMembershipBit(int stockIndex, int g)
{
    StockRecord* record = RecordAt(stockIndex);
    if (record && IsGroupIndex(g)) record->groupBits[g / 32] &= ~(1u << (g % 32));
}

bool HasMembershipBit(int stockIndex, int g)
{
    const StockRecord* record = RecordAt(stockIndex);
    // The shift binds tighter than the &, so the group's bit is moved to bit 0 and then masked.
    return record && IsGroupIndex(g) && (record->groupBits[g / 32] >> (g % 32) & 1u) != 0;
}

void SyncMembershipBits(int g)
{
    if (!g_groupTable || !g_stockTable || !IsGroupIndex(g)) return;
    const int stocks = std::clamp(g_stockTable->count, 0, kMaxStocks);
    // Clearing every stock first removes the bits of stocks that have left the list; setting alone
    // would keep them.
    for (int i = 0; i < stocks; ++i) ClearMembershipBit(i, g);
    const StockGroup& group = g_groupTable->groups[g];
    // A member whose index falls outside the stock table is passed over by SetMembershipBit.
    for (int m = 0; m < GroupMemberCount(group); ++m) SetMembershipBit(FindStockIndex(group.members[m]), g);
}

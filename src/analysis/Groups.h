// The 124 stock groups: their names, market masks, extraction conditions,
// sort keys and members. The table is one raw block, byte for byte the
// image of grp.dat; the program keeps the live table, an edit copy for the
// group settings dialog and a block of one group for the clipboard.
//
// Membership is kept twice and the two always agree: the member list of
// each group and the membership bits of each StockRecord. Only the
// extraction (GroupExtraction, GroupStockUpdates) changes either.
#pragma once

#include "analysis/AnalysisLimits.h"
#include "analysis/ConditionCodes.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxGroupMembers = kMaxStocks;     // a group can hold every stock of the table
constexpr int kGroupNameBytes = 64;
constexpr int kMarkOperandFlags = 7;             // which monitor and signal operands the conditions use
constexpr uint32_t kLastGroupSignalKind = 8;     // signal kinds 1..8 ("短期買" .. "売玉の損切")

// Group kinds are fixed by index.
constexpr int kMarketGroupCount = 9;             // 0..8: one market each ("全銘柄" first)
constexpr int kFirstRankingGroup = 9;            // 9..14: rankings
constexpr int kFirstMonitorGroup = 15;           // 15..18: monitor lines
constexpr int kFirstSignalGroup = 19;            // 19..23: buy/sell signals
constexpr int kFirstNumberedGroup = 24;          // 24..103: "グループ n", manual
constexpr int kFirstUserGroup = 104;             // 104..123: "ユーザー n", manual
constexpr int kNumberedGroupCount = kFirstUserGroup - kFirstNumberedGroup;

struct StockGroup {
    char name[kGroupNameBytes];                  // code page 932, zero-terminated
    uint16_t automatic;                          // 1 = rebuilt from the conditions, 0 = manual
    uint16_t marketMask;                         // GetMarketFlag bits a member's market must meet
    int16_t conditionCount;                      // 0..20
    uint16_t reserved70;
    ExtractCondition conditions[kMaxConditions];
    uint32_t signalKind;                         // 0 none, 1..8
    uint16_t sortKey;                            // an OperandCode, or kSortByCode
    uint16_t sortOrder;                          // 0 ascending, 1 descending
    uint32_t markOperandFlags[kMarkOperandFlags];
    uint32_t color;                              // the name's colour in the group combos (COLORREF), 0 after a reset
    int32_t memberCount;                         // 0..5000
    PackedStockCode members[kMaxGroupMembers];   // in the group's order
    uint32_t reserved20436;
};
static_assert(sizeof(StockGroup) == 20440);
static_assert(offsetof(StockGroup, automatic) == 64 && offsetof(StockGroup, marketMask) == 66);
static_assert(offsetof(StockGroup, conditionCount) == 68 && offsetof(StockGroup, conditions) == 72);
static_assert(offsetof(StockGroup, signalKind) == 392 && offsetof(StockGroup, sortKey) == 396);
static_assert(offsetof(StockGroup, sortOrder) == 398 && offsetof(StockGroup, markOperandFlags) == 400);
static_assert(offsetof(StockGroup, color) == 428 && offsetof(StockGroup, memberCount) == 432);
static_assert(offsetof(StockGroup, members) == 436 && offsetof(StockGroup, reserved20436) == 20436);

struct GroupTable {
    uint32_t version;                            // program version at the last write
    uint32_t operandStride;                      // kGroupOperandStride once loaded
    StockGroup groups[kGroupCount];
};
static_assert(offsetof(GroupTable, groups) == 8);
static_assert(sizeof(GroupTable) == 2534568);

// The live table, the settings dialog's edit copy and the one-group block;
// null until AllocateGroupTables.
extern GroupTable* g_groupTable;
extern GroupTable* g_groupEditCopy;
extern StockGroup* g_groupClipboard;
// Set while the group settings dialog (or the simulator's parameter
// settings) works on the edit copy.
extern bool g_groupEditCopyInUse;

// Allocates the three blocks (zero-filled) and the sort's scratch; false
// when any allocation failed (nothing is then kept).
bool AllocateGroupTables();
void FreeGroupTables();
// True once the live table exists.
bool GroupTableExists();

// One group to its default: the record of DEFAULTDATA\grp.dat when that
// file has the current size, else the built-in default. The previous
// current folder is restored afterwards.
void ResetGroup(GroupTable* table, int g);
// Groups first..last the same way, with one read of the factory file.
void ResetGroups(GroupTable* table, int first, int last);
// The built-in default alone.
void BuildDefaultGroup(StockGroup* group, int g);
// Makes a record read from a file safe to use, field by field: the name
// terminated, the counts within their room, flags 0 or 1, an unknown
// signal kind 0, an unknown sort key by code, a code listed twice kept at
// its first place. Conditions are kept as they are: one whose codes are
// unknown never holds.
void CleanGroupRecord(StockGroup* group);

bool IsGroupIndex(int g);
// The group's members in use (memberCount within 0..5000).
int GroupMemberCount(const StockGroup& group);
// The position of the code among the members, or -1.
int IndexOfStockInGroup(const GroupTable* table, int g, PackedStockCode code);

// Membership bits of the stock at a stock-table index.
void SetMembershipBit(int stockIndex, int g);
void ClearMembershipBit(int stockIndex, int g);
bool HasMembershipBit(int stockIndex, int g);
// Sets bit g of every member the stock table knows and clears it for every
// other stock: the bits then say what the member list says.
void SyncMembershipBits(int g);

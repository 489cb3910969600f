// Keeping the groups' member lists true: automatic groups rebuilt from
// their conditions, every group in its sort order, the membership bits of
// the stock records in step with the member lists, the plug-in signal
// entries each stock meets, and the signal questions that the charts and
// the back-tester ask about a stock at a bar.
//
// Every routine that changes a member list or a membership bit is here:
// after any of them, bit g of a stock is set exactly when group g of the
// live table lists the stock's code.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/Groups.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

struct SignalSettings;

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

// After one stock's values or trend lines changed: re-places it in the
// manual groups that hold it and tests it against every automatic group
// (signal groups first).
void UpdateStockInGroups(PackedStockCode code);
// The same for many stocks at once (each stock not in the table skipped,
// each code taken once), with the groups and bits that updating them one
// by one in code order leaves; each group's list is worked out in one pass
// where its order allows, and the lists are told once per changed group.
void UpdateStocksInGroups(const PackedStockCode* codes, int count);

// ------------------------------------------------------------ signals

// The signal-entry bits of a stock at its last bars, from the loaded
// plug-in file (cleared when none is loaded or the stock has no bar).
void EvaluateSignalEntriesForStock(PackedStockCode code, const ChartContext* ctx);
// The same by stock-table index (the refresh workers own their index).
void EvaluateSignalEntriesAt(int stockIndex, const ChartContext* ctx);
void EvaluateSignalEntriesWith(const SignalSettings* file, int stockIndex, const ChartContext* ctx);

// The weekly and monthly bar of a daily bar: the first dated on or after
// it; else the last weekly bar, and one past the last monthly bar (the
// current month's operands are then unavailable).
void FindWeekAndMonthBars(const ChartContext* ctx, int dayBar, int* week, int* month);
// The same for every daily bar 0..kSeriesCapacity - 1 at once, in time
// linear in the bars rather than in their square: a walk over all bars
// asks for every one.
void FindWeekAndMonthBarsOfAll(const ChartContext* ctx, int weeks[kSeriesCapacity], int months[kSeriesCapacity]);
// The automatic groups of that signal kind whose conditions the stock meets
// at the daily bar, plus the plug-in signal entries of that kind it meets.
int CountGroupSignalsForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind);
// The signal kinds 1..4 (bit k for kind k) of which the stock meets at
// least one group or entry at the daily bar: the four counts above in one
// pass over the groups and entries.
constexpr uint32_t kStripSignalKinds = 4;
uint32_t StripSignalKindsAtBar(PackedStockCode code, const ChartContext* ctx, int dayBar);
// The n-th of those (from 0), groups by index first: 1 with *group or
// *entry set (the other -1); 0 with both -1 when there are fewer.
int FindNthSignalForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind, int n, int* group,
                          int* entry);
// Each of those in the same order in one walk: visit(group, entry, context)
// with the other -1, until it returns false.
using SignalVisitor = bool (*)(int group, int entry, void* context);
void VisitSignalsForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind, SignalVisitor visit,
                          void* context);

// Date tests of the back-tester's walk: the month byte differs; the dates
// lie 7 or more days apart or the weekday did not move on.
int IsNewMonth(PackedDate a, PackedDate b);
int IsNewWeek(PackedDate previous, PackedDate date);
// A plug-in signal file of a known size with the signal file's magic.
int IsValidSignalFile(const char* path);

// The values behind the group settings dialog and the condition editor:
// the operand lists in the order the user picks from, the comparisons and
// right-hand candidates a left operand allows, the checks on typed text,
// and the commit of the edit copy into the live table.
#pragma once

#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/ScenarioRecord.h"

#include <cstddef>
#include <cstdint>

// Room for any operand list: the stock code, 6 x 71 items, the 14 monitor,
// signal and scenario codes and one code per group.
constexpr int kOperandListRoom = 1 + kOperandCategories * kOperandItems + 14 + kGroupCount;
constexpr int kConditionConstantTextBytes = 64;

// A list of operand codes in entry order (entry k <-> codes[k]).
struct OperandList {
    int count;
    int16_t codes[kOperandListRoom];
};
// Appends a code when there is room.
void AddOperandEntry(OperandList* list, int code);
// The full list: the stock code, then for each category the offered items
// in their menu order (items 45..56 and 69..76 are not offered).
void AddAllOperands(OperandList* list);
// The condition editor's left list: the full list, then the monitor,
// signal and scenario codes, then the group code of every manual group of
// the table in index order.
void AddLeftOperands(const GroupTable* table, OperandList* list);
// The items of the left item's family in the category, in table order; the
// left item itself only when includeSame is set (the lagging line offers
// its five comparison lines always).
void AddRightOperandCandidates(int category, int leftItem, OperandList* list, bool includeSame);
// The condition editor's right list for an item left code (or the stock
// code): the constant first, then the candidates of the left category's
// pair, the even category first, with the left item itself only from the
// other category of the pair.
void AddRightOperands(int left, OperandList* list);
// The entry holding the code, or -1.
int FindOperandEntry(const OperandList& list, int code);

// What the condition editor shows for a left code.
enum class ConditionForm {
    Numeric,       // comparisons 0..4 and the right list
    Monitor,       // comparisons 7..9, no right side
    Mark,          // signal and scenario codes: neither comparison nor right side
    Group,         // comparisons 5, 6
    Parabolic,     // comparisons 10, 11
};
ConditionForm ConditionFormOf(int left);
// The comparison codes the form offers: the first and how many.
void ConditionComparisons(ConditionForm form, int* first, int* count);
// A condition brought in line with its left code: the comparison within
// what the form offers (else the form's first), the right code one of the
// right list (else the constant); a form without a right side keeps the
// constant.
void NormalizeCondition(ExtractCondition* condition);

// The constant typed for a condition: a finite number, or for the stock
// code a four-character code (full-width accepted) stored packed. False
// for any other text; *value is then unchanged.
bool ParseConditionConstant(int left, const char* text, double* value);

// ------------------------------------------------------------ the dialog

// A group's mark-operand flags from its conditions (cleared first, only
// for an automatic group): -201, -202, -203 set flags 0, 1, 2 and -200 all
// three; -301..-304 set flags 3..6 and -300 all four. A left code of the
// monitor, signal or scenario kind also clears the signal kind.
void RecomputeMarkOperandFlags(StockGroup* group);
// No group other than g holds a condition on membership of g: only then
// may g become automatic.
bool CanGroupBecomeAutomatic(const GroupTable* table, int g);
// The two used conditions and settings the extraction depends on are equal.
bool GroupRulesEqual(const StockGroup& a, const StockGroup& b);

// What the commit changed, for the frame's refreshes.
struct GroupCommitResult {
    bool namesChanged;
    bool membersChanged;
    bool signalGroupsChanged;
    bool scenarioUsesChangedGroup;     // a valid own scenario refers to a changed signal group
    bool signalChanged[kGroupCount];
};
// Takes the edit copy over into the live table (the settings dialog's OK):
// names, colours, and each group whose rules changed or that was reset in
// the dialog (resetGroups, 124 flags, may be null) as a whole record,
// re-extracted when automatic and with its membership bits following its
// members when manual. Scenarios may be null.
GroupCommitResult TakeOverGroupEdits(GroupTable* edit, const bool* resetGroups, const ScenarioTable* scenarios);

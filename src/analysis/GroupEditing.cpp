/*
 * Supplies the choices and checks behind the editing of group conditions, and writes an edited
 * copy of the groups into the live table. The left operand steers the editor: its family in
 * kFamilies gives the right-hand candidates and its ConditionForm the comparisons, and
 * NormalizeCondition applies both to a stored condition. TakeOverGroupEdits compares each draft
 * with its live group, copies what differs, and brings members and membership bits up to date. It
 * refreshes the draft's mark flags first, because that step can clear the signal kind the
 * comparison looks at.
 */
#include "analysis/GroupEditing.h"

#include "analysis/GroupCodeList.h"
#include "analysis/GroupExtraction.h"
#include "stockdb/CsvText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Item runs of one category in the order the lists offer them.
struct ItemRun {
    int first;
    int last;
};
// The runs are disjoint and cover 71 items per category. Items 45 to 56 are missing here, yet they
// can still appear on the right-hand side through kFamilies.
constexpr ItemRun kOfferedItems[] = {{0, 0},   {58, 60}, {57, 57}, {61, 61}, {62, 62}, {1, 6},   {77, 78},
                                     {63, 66}, {79, 82}, {83, 85}, {7, 7},   {86, 86}, {87, 90}, {8, 39},
                                     {67, 68}, {40, 44}};

// The right-hand families: which left items belong, and what they offer.
struct OperandFamily {
    ItemRun members[7];
    ItemRun candidates[7];
    bool candidatesAlways;   // offered whatever the include flag says
};
// An item belongs to at most one family, so the order of the rows does not matter. The order of
// the candidates does, as it becomes the order of the list: 58 to 60 come right after 0. Item 34
// is in no family, so its right side can be only a constant or item 34 of the paired category.
constexpr OperandFamily kFamilies[] = {
    {{{0, 0}, {9, 14}, {40, 41}, {43, 44}, {50, 56}, {58, 61}},
     {{0, 0}, {58, 60}, {9, 14}, {40, 41}, {43, 44}, {50, 56}, {61, 61}},
     false},
    {{{3, 3}, {15, 16}}, {{3, 3}, {15, 16}}, false},
    {{{5, 6}}, {{5, 6}}, false},
    {{{17, 19}}, {{17, 19}}, false},
    {{{20, 22}}, {{20, 22}}, false},
    {{{23, 25}}, {{23, 25}}, false},
    {{{26, 28}}, {{26, 28}}, false},
    {{{29, 30}}, {{29, 30}}, false},
    {{{31, 33}}, {{31, 33}}, false},
    {{{35, 37}}, {{35, 37}}, false},
    {{{38, 39}}, {{38, 39}}, false},
    {{{42, 42}}, {{45, 49}}, true},
};

// Runs are zero-terminated by an empty one ({0, 0} after the first).
bool RunValid(const ItemRun* runs, int k) { return k == 0 || runs[k].first != 0 || runs[k].last != 0; }

bool InRuns(const ItemRun (&runs)[7], int item)
{
    // The bound is tested first because the first family's candidates fill all seven places and
    // have no empty run at their end.
    for (int k = 0; k < 7 && RunValid(runs, k); ++k)
        if (item >= runs[k].first && item <= runs[k].last) return true;
    return false;
}

const OperandFamily* FamilyOf(int item)
{
    for (const OperandFamily& family : kFamilies)
        if (InRuns(family.members, item)) return &family;
    return nullptr;
}

constexpr int kMonitorCodes[] = {kOperandAnyMonitorLine, kOperandDateMonitorLine, kOperandUpperLimitLine,
                                 kOperandLowerLimitLine};
// Counting from -300 down to -308 gives nine signal codes; with the four monitor codes and the
// scenario code they make up the 14 in kOperandListRoom.
constexpr int kLastOfferedSignalKind = -308;

bool IsScenarioOrSignal(int code) { return code == kOperandScenarioMatch || IsSignalOperand(code); }

// Keeps the loops over conditions inside the array when a record holds a negative or too large
// count.
int ClampedCount(int16_t count) { return count < 0 ? 0 : count > kMaxConditions ? kMaxConditions : count; }

bool ConditionUsesGroup(const StockGroup& group, int g)
{
    for (int k = 0; k < ClampedCount(group.conditionCount); ++k)
        if (IsGroupOperand(group.conditions[k].left) && GroupOfOperand(group.conditions[k].left) == g) return true;
    return false;
}

bool ScenarioRefersTo(const Scenario& scenario, const bool (&changed)[kGroupCount])
{
    auto refers = [&changed](int32_t g) { return IsGroupIndex(g) && changed[g]; };
    // The entry group always counts, the two exit groups only while their signal exit is switched
    // on.
    return refers(scenario.entryGroup) || (scenario.takeProfitSignalExit && refers(scenario.takeProfitSignalGroup)) ||
           (scenario.lossCutSignalExit && refers(scenario.lossCutSignalGroup));
}

}  // namespace

void AddOperandEntry(OperandList* list, int code)
{
    // A full list drops the code without notice, so kOperandListRoom has to grow with the codes on
    // offer.
    if (list->count < kOperandListRoom) list->codes[list->count++] = static_cast<int16_t>(code);
}

void AddAllOperands(OperandList* list)
{
    AddOperandEntry(list, kOperandStockCode);
    for (int category = 0; category < kOperandCategories; ++category)
        for (const ItemRun& run : kOfferedItems)
            for (int item = run.first; item <= run.last; ++item) AddOperandEntry(list, category * kOperandItems + item);
}

void AddLeftOperands(const GroupTable* table, OperandList* list)
{
    AddAllOperands(list);
    for (int code : kMonitorCodes) AddOperandEntry(list, code);
    for (int code = kOperandAnySignal; code >= kLastOfferedSignalKind; --code) AddOperandEntry(list, code);
    AddOperandEntry(list, kOperandScenarioMatch);
    // Automatic groups are left out, which fits CanGroupBecomeAutomatic: a group named in another
    // group's condition has to stay manual. A null table adds no group codes.
    for (int g = 0; table && g < kGroupCount; ++g)
        if (!table->groups[g].automatic) AddOperandEntry(list, kOperandFirstGroup + g);
}

void AddRightOperandCandidates(int category, int leftItem, OperandList* list, bool includeSame)
{
    const OperandFamily* family = FamilyOf(leftItem);
    if (!family) {
        if (includeSame) AddOperandEntry(list, category * kOperandItems + leftItem);
        return;
    }
    for (int k = 0; k < 7 && RunValid(family->candidates, k); ++k)
        for (int item = family->candidates[k].first; item <= family->candidates[k].last; ++item)
            if (item != leftItem || includeSame || family->candidatesAlways)
                AddOperandEntry(list, category * kOperandItems + item);
}

void AddRightOperands(int left, OperandList* list)
{
    AddOperandEntry(list, kOperandConstant);
    if (!IsItemOperand(left)) return;
    const int category = OperandCategory(left), item = OperandItem(left);
    // Clearing the lowest bit finds the pair's even category: 3 gives the pair 2 and 3. For item 3
    // of category 2 the list gets 15 and 16 from category 2, then 3, 15 and 16 from category 3, so
    // an operand is not offered against itself.
    const int even = category & ~1;
    for (int pair = even; pair <= even + 1; ++pair) AddRightOperandCandidates(pair, item, list, pair != category);
}

int FindOperandEntry(const OperandList& list, int code)
{
    for (int k = 0; k < list.count; ++k)
        if (list.codes[k] == code) return k;
    return -1;
}

ConditionForm ConditionFormOf(int left)
{
    if (IsMonitorOperand(left)) return ConditionForm::Monitor;
    if (IsScenarioOrSignal(left)) return ConditionForm::Mark;
    if (IsGroupOperand(left)) return ConditionForm::Group;
    if (IsItemOperand(left) && OperandItem(left) == 62) return ConditionForm::Parabolic;
    return ConditionForm::Numeric;
}

void ConditionComparisons(ConditionForm form, int* first, int* count)
{
    switch (form) {
    case ConditionForm::Monitor: *first = kCompareLineExists, *count = 3; return;
    case ConditionForm::Mark: *first = 0, *count = 0; return;
    case ConditionForm::Group: *first = kCompareMember, *count = 2; return;
    case ConditionForm::Parabolic: *first = kCompareBuy, *count = 2; return;
    case ConditionForm::Numeric: *first = kCompareGreater, *count = 5; return;
    }
}

void NormalizeCondition(ExtractCondition* condition)
{
    const ConditionForm form = ConditionFormOf(condition->left);
    int first = 0, count = 0;
    ConditionComparisons(form, &first, &count);
    // With comparisons 0 to 4 on offer, an 8 left over from a monitor condition becomes 0. A form
    // with count 0 keeps its old comparison.
    if (count > 0 && (condition->comparison < first || condition->comparison >= first + count))
        condition->comparison = static_cast<int16_t>(first);
    if (form != ConditionForm::Numeric) {
        condition->right = kOperandConstant;
        return;
    }
    OperandList rights = {};
    AddRightOperands(condition->left, &rights);
    if (FindOperandEntry(rights, condition->right) < 0) condition->right = kOperandConstant;
}

bool ParseConditionConstant(int left, const char* text, double* value)
{
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    if (left == kOperandStockCode) {
        // Exactly one code of four characters, blanks around it allowed.
        int64_t length = static_cast<int64_t>(strnlen(text, kConditionConstantTextBytes));
        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
        // Parsed into a local, so *value stays as it was on failure. The bytes used must match the
        // trimmed length: 72031 uses 4 of its 5 bytes and is refused.
        PackedStockCode code = 0;
        int64_t used = 0;
        if (!ParseLeadingStockCode(text, length, &code, &used) || used != length) return false;
        *value = static_cast<double>(code);
        return true;
    }
    char* end = nullptr;
    const double number = strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // strtod also reads words such as nan and turns 1e999 into infinity; both are refused here, as
    // is any text left behind the number.
    if (*end || !std::isfinite(number)) return false;
    *value = number;
    return true;
}

void RecomputeMarkOperandFlags(StockGroup* group)
{
    if (!group->automatic) return;
    for (uint32_t& flag : group->markOperandFlags) flag = 0;
    for (int k = 0; k < ClampedCount(group->conditionCount); ++k) {
        const int left = group->conditions[k].left;
        if (left == kOperandAnyMonitorLine) group->markOperandFlags[0] = group->markOperandFlags[1] = group->markOperandFlags[2] = 1;
        if (left <= kOperandDateMonitorLine && left >= kOperandLowerLimitLine)
            group->markOperandFlags[kOperandDateMonitorLine - left] = 1;
        if (left == kOperandAnySignal)
            for (int flag = 3; flag <= 6; ++flag) group->markOperandFlags[flag] = 1;
        // The distance from the first code picks the flag: -303 gives 3 - 301 + 303 = 5. Signal
        // kinds below -304 set no flag.
        if (left <= kOperandFirstSignalKind && left >= kOperandFirstSignalKind - 3)
            group->markOperandFlags[3 + kOperandFirstSignalKind - left] = 1;
        if (IsMonitorOperand(left) || IsScenarioOrSignal(left)) group->signalKind = 0;
    }
}

bool CanGroupBecomeAutomatic(const GroupTable* table, int g)
{
    // ConditionUsesGroup does not look at the automatic flag, so conditions kept in a manual group
    // block the change as well; those of g itself do not.
    for (int other = 0; other < kGroupCount; ++other)
        if (other != g && ConditionUsesGroup(table->groups[other], g)) return false;
    return true;
}

bool GroupRulesEqual(const StockGroup& a, const StockGroup& b)
{
    if (a.automatic != b.automatic || a.marketMask != b.marketMask || a.conditionCount != b.conditionCount ||
        a.sortKey != b.sortKey || a.sortOrder != b.sortOrder || a.signalKind != b.signalKind)
        return false;
    // Only the used conditions are compared, byte by byte, so the same meaning in different bytes
    // counts as a change. Members are not compared: with equal rules, an emptied group goes over
    // only through resetGroups.
    return memcmp(a.conditions, b.conditions, sizeof(ExtractCondition) * static_cast<size_t>(ClampedCount(a.conditionCount))) == 0;
}

GroupCommitResult TakeOverGroupEdits(GroupTable* edit, const bool* resetGroups, const ScenarioTable* scenarios)
{
    GroupCommitResult result = {};
    if (!g_groupTable || !edit) return result;
    for (int g = 0; g < kGroupCount; ++g) {
        StockGroup& draft = edit->groups[g];
        StockGroup& live = g_groupTable->groups[g];
        RecomputeMarkOperandFlags(&draft);
        draft.name[kGroupNameBytes - 1] = 0;
        // Names go over separately from the rules, so a rename alone causes no extraction.
        if (strcmp(draft.name, live.name) != 0) {
            memcpy(live.name, draft.name, sizeof live.name);
            result.namesChanged = true;
        }
        // A reset group goes over whole even with equal rules: its members were emptied.
        const bool reset = resetGroups && resetGroups[g];
        if (!reset && GroupRulesEqual(draft, live)) {
            // The colour of the name is the one field besides the rules that the dialog edits.
            if (draft.color != live.color) {
                live.color = draft.color;
                result.namesChanged = true;
            }
            continue;
        }
        // Must run before the copy below overwrites the live record. Switching between automatic
        // and manual counts only when the draft carries a signal kind.
        if (draft.signalKind != live.signalKind || (draft.automatic != live.automatic && draft.signalKind != 0)) {
            result.signalChanged[g] = true;
            result.signalGroupsChanged = true;
        }
        if (draft.color != live.color) result.namesChanged = true;
        memcpy(&live, &draft, sizeof live);
        CleanGroupRecord(&live);
        if (live.automatic) {
            ReextractGroup(g_groupTable, g);
        } else {
            // A manual group's members come with the record (none after a reset): the bits follow them.
            SyncMembershipBits(g);
        }
        result.membersChanged = true;
    }
    // Waits until the loop is done, since a scenario may refer to any group and signalChanged is
    // complete only then.
    if (result.signalGroupsChanged && scenarios)
        for (const Scenario& scenario : scenarios->scenarios)
            if (scenario.valid && ScenarioRefersTo(scenario, result.signalChanged)) result.scenarioUsesChangedGroup = true;
    return result;
}

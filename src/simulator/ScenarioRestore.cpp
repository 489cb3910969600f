/*
 * Writes a result sheet's scenario over one scenario slot and its signal groups, with their stock
 * lists, over chosen user groups. RestorePartsOf decides from the sheet which parts take part; the
 * repeat check, the question and the restore all go by those parts, so the question names the same
 * targets that are later overwritten. ApplyScenarioRestore settles its choices, its checks and its
 * wait for the refresh workers before the first write. For each signal it then copies the group,
 * its lists, and only after that extracts the group again. The scenario is validated last, since
 * that check reads the groups.
 */
#include "simulator/ScenarioRestore.h"

#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/RefreshAllStocks.h"
#include "simulator/ScenarioRestoreTexts.h"
#include "simulator/Scenarios.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The nine start targets, 24 to 32, differ from one another, so untouched choices pass
// RestoreTargetsRepeat.
constexpr RestoreChoices kStartChoices = {0, {24, 25, 26}, {{27, 28}, {29, 30}, {31, 32}}, true, true};

// Indexed by RestoreList, so the order has to stay member list, then excluded list.
constexpr int kListKinds[kRestoreListsPerSignal] = {kCompareMember, kCompareNotMember};

bool IsRestoreTarget(int g) { return g >= kFirstRestoreTarget && g <= kLastRestoreTarget; }

// The entry signal takes the last return: a scenario has no switch for it, so it counts as on.
bool SignalExitOn(const Scenario& scenario, int signal)
{
    if (signal == kRestoreTakeProfit) return scenario.takeProfitSignalExit != 0;
    if (signal == kRestoreLossCut) return scenario.lossCutSignalExit != 0;
    return true;
}

// Appends a formatted line; false once the text no longer fits.
bool Append(char* out, size_t size, size_t* used, const char* format, const char* a, const char* b)
{
    // snprintf returns the length the whole text would have had. With 10 bytes left a text of 9
    // characters fits; one of 10 would lose its last character to the terminator and counts as too
    // long. On failure *used stays put, so it remains below size.
    const int n = snprintf(out + *used, size - *used, format, a, b);
    if (n < 0 || static_cast<size_t>(n) >= size - *used) return false;
    *used += static_cast<size_t>(n);
    return true;
}

// Group target of the live table takes the image, keeping its own name and
// colour unless those are restored too.
void CopyGroupKeeping(GroupTable* table, int target, const StockGroup& image, bool restoreNames, bool restoreColours)
{
    // The assignment below replaces the whole record, so the old name and colour have to be saved
    // first and put back after the clean-up.
    StockGroup& group = table->groups[target];
    char oldName[kGroupNameBytes];
    memcpy(oldName, group.name, sizeof oldName);
    const uint32_t oldColour = group.color;
    group = image;
    CleanGroupRecord(&group);
    if (!restoreNames) memcpy(group.name, oldName, sizeof oldName);
    if (!restoreColours) group.color = oldColour;
    group.name[kGroupNameBytes - 1] = 0;
}

// Packs the members in place and keeps their order. kept never runs ahead of k, so no member is
// overwritten before it is read: with the second of three codes unknown, the third moves to place
// 1, place 2 becomes 0 and the count is 2.
void RemoveUnknownCodes(StockGroup* group)
{
    int kept = 0;
    const int count = GroupMemberCount(*group);
    for (int k = 0; k < count; ++k)
        if (FindStockIndex(group->members[k]) >= 0) group->members[kept++] = group->members[k];
    for (int k = kept; k < count; ++k) group->members[k] = 0;
    group->memberCount = kept;
}

// SyncMembershipBits takes only a group number and works for the live table; a restore into
// another table must leave those bits alone.
void FollowWithBits(const GroupTable* table, int g)
{
    if (table == g_groupTable) SyncMembershipBits(g);
}

}  // namespace

RestoreChoices g_restoreChoices = kStartChoices;

void DefaultRestoreChoices(RestoreChoices* choices) { *choices = kStartChoices; }

// A value out of range takes the start value of its own field, not the nearest limit: a
// take-profit target of 130 becomes 25, not 123. Repeats are not looked at here, and a replaced
// value can create one, so the repeat check has to follow.
void ClampRestoreChoices(RestoreChoices* choices)
{
    const RestoreChoices& start = kStartChoices;
    if (choices->scenario < 0 || choices->scenario >= kScenarioSlots) choices->scenario = start.scenario;
    for (int s = 0; s < kRestoreSignals; ++s) {
        if (!IsRestoreTarget(choices->signalTarget[s])) choices->signalTarget[s] = start.signalTarget[s];
        for (int l = 0; l < kRestoreListsPerSignal; ++l)
            if (!IsRestoreTarget(choices->listTarget[s][l])) choices->listTarget[s][l] = start.listTarget[s][l];
    }
}

const SheetSignalBlock& SignalBlockOf(const SimSheet& sheet, int signal)
{
    if (signal == kRestoreTakeProfit) return sheet.takeProfitBlock;
    if (signal == kRestoreLossCut) return sheet.lossCutBlock;
    return sheet.entryBlock;
}

const StockGroup& SheetListOf(const SimSheet& sheet, int signal, int list)
{
    const SheetSignalBlock& block = SignalBlockOf(sheet, signal);
    return list == kRestoreMemberList ? block.memberList : block.excludedList;
}

// A list depends on its signal as well as on its own count, so switching an exit off in the
// scenario also drops both of that exit's lists.
RestoreParts RestorePartsOf(const SimSheet& sheet)
{
    RestoreParts parts{};
    for (int s = 0; s < kRestoreSignals; ++s) {
        parts.signal[s] = SignalExitOn(sheet.scenario, s);
        const SheetSignalBlock& block = SignalBlockOf(sheet, s);
        parts.list[s][kRestoreMemberList] = parts.signal[s] && block.memberListCount == 1;
        parts.list[s][kRestoreExcludedList] = parts.signal[s] && block.excludedListCount == 1;
    }
    return parts;
}

// Signal and list targets share one tally, because a later copy would overwrite an earlier one
// whichever kind it was. With 24 as the entry target and again as a loss-cut list, the second
// count reaches 2 and the answer is true. Parts that are not restored are passed over, so a
// remembered choice for them blocks nothing.
bool RestoreTargetsRepeat(const RestoreChoices& choices, const RestoreParts& parts)
{
    int chosen[kGroupCount] = {};
    for (int s = 0; s < kRestoreSignals; ++s) {
        if (!parts.signal[s]) continue;
        const int g = choices.signalTarget[s];
        if (IsGroupIndex(g) && ++chosen[g] > 1) return true;
        for (int l = 0; l < kRestoreListsPerSignal; ++l) {
            const int t = choices.listTarget[s][l];
            if (parts.list[s][l] && IsGroupIndex(t) && ++chosen[t] > 1) return true;
        }
    }
    return false;
}

bool BuildRestoreConfirmation(const SimSheet& sheet, const RestoreChoices& choices, const RestoreParts& parts,
                              const ScenarioTable* scenarios, const GroupTable* table, char* out, size_t size)
{
    // Without a single byte there is no room even for the terminator written next.
    if (size == 0) return false;
    out[0] = 0;
    size_t used = 0;
    // The clamps in this function only keep the name lookups inside the tables; the choices
    // themselves are not changed.
    const int slot = std::clamp(choices.scenario, 0, kScenarioSlots - 1);
    bool fits = Append(out, size, &used, kTextRestoreScenarioLine, sheet.scenario.name, scenarios->scenarios[slot].name);
    const char* const signalLines[kRestoreSignals] = {kTextRestoreEntryLine, kTextRestoreTakeProfitLine,
                                                      kTextRestoreLossCutLine};
    const char* const listLines[kRestoreListsPerSignal] = {kTextRestoreMemberListLine, kTextRestoreExcludedListLine};
    // fits ends both loops at the first line that does not fit, so no later, shorter line is added
    // after a gap.
    for (int s = 0; s < kRestoreSignals && fits; ++s) {
        if (!parts.signal[s]) continue;
        const int g = std::clamp(choices.signalTarget[s], 0, kGroupCount - 1);
        fits = Append(out, size, &used, signalLines[s], SignalBlockOf(sheet, s).group.name, table->groups[g].name);
        for (int l = 0; l < kRestoreListsPerSignal && fits; ++l) {
            if (!parts.list[s][l]) continue;
            const int t = std::clamp(choices.listTarget[s][l], 0, kGroupCount - 1);
            fits = Append(out, size, &used, listLines[l], SheetListOf(sheet, s, l).name, table->groups[t].name);
        }
    }
    // Append takes two texts; the second is left empty here.
    return fits && Append(out, size, &used, "%s%s", kTextRestoreQuestionEnd, "");
}

// The signal group must already hold the sheet's conditions when this runs, because the loop at
// the end rewrites them. Copied the other way round, the group would arrive afterwards with the
// condition operands of the sheet.
void CopySheetListToGroup(GroupTable* table, int signalGroup, int target, const StockGroup& list, int kind,
                          bool restoreNames, bool restoreColours)
{
    if (!IsGroupIndex(target) || !IsGroupIndex(signalGroup)) return;
    CopyGroupKeeping(table, target, list, restoreNames, restoreColours);
    StockGroup& copy = table->groups[target];
    // Only the member list of a list means anything; extracting it again
    // from the conditions it was copied with would replace the set.
    copy.automatic = 0;
    RemoveUnknownCodes(&copy);
    FollowWithBits(table, target);
    StockGroup& signal = table->groups[signalGroup];
    // The count comes from a stored record, so it is held within the condition array.
    const int count = std::clamp<int>(signal.conditionCount, 0, kMaxConditions);
    for (int k = 0; k < count; ++k) {
        ExtractCondition& condition = signal.conditions[k];
        // A group operand is stored as an offset from kOperandFirstGroup, so a list copied to
        // group 27 is referred to as kOperandFirstGroup + 27. Each matching condition of this kind
        // is redirected to the same target.
        if (IsGroupOperand(condition.left) && condition.comparison == kind)
            condition.left = static_cast<int16_t>(kOperandFirstGroup + target);
    }
}

RestoreOutcome ApplyScenarioRestore(const SimSheet& sheet, const RestoreChoices& given, ScenarioTable* scenarios,
                                    GroupTable* groups)
{
    RestoreChoices choices = given;
    // Clamping comes before the repeat check, since a replaced target may equal another one.
    ClampRestoreChoices(&choices);
    const RestoreParts parts = RestorePartsOf(sheet);
    if (RestoreTargetsRepeat(choices, parts)) return RestoreOutcome::Duplicate;
    // The workers read the group table and the scenarios without a lock.
    if (!WaitForRefreshWorkers(kRefreshWorkerWaitMs)) return RestoreOutcome::RefreshRunning;

    Scenario& scenario = scenarios->scenarios[choices.scenario];
    // The whole record is taken over first; the group numbers in it belong to the place where the
    // sheet was made and are replaced one by one below.
    scenario = sheet.scenario;
    scenario.name[kScenarioNameBytes - 1] = 0;
    scenario.entryGroup = choices.signalTarget[kRestoreEntry];
    // An exit that is off gets -1, the value for no group, instead of a target that was not
    // written.
    scenario.takeProfitSignalGroup = parts.signal[kRestoreTakeProfit] ? choices.signalTarget[kRestoreTakeProfit] : -1;
    scenario.lossCutSignalGroup = parts.signal[kRestoreLossCut] ? choices.signalTarget[kRestoreLossCut] : -1;
    // A tested scenario had no multi-condition group; the file's numbers point nowhere here.
    scenario.entryMultiGroup = scenario.takeProfitSignalMultiGroup = scenario.lossCutSignalMultiGroup = -1;

    for (int s = 0; s < kRestoreSignals; ++s) {
        if (!parts.signal[s]) continue;
        const int target = choices.signalTarget[s];
        CopyGroupKeeping(groups, target, SignalBlockOf(sheet, s).group, choices.restoreNames, choices.restoreColours);
        for (int l = 0; l < kRestoreListsPerSignal; ++l)
            if (parts.list[s][l])
                CopySheetListToGroup(groups, target, choices.listTarget[s][l], SheetListOf(sheet, s, l), kListKinds[l],
                                     choices.restoreNames, choices.restoreColours);
        // The order matters: unknown codes go first, the extraction then runs with conditions that
        // already point at the copied lists, and the bits are synchronised once the members are
        // final.
        RemoveUnknownCodes(&groups->groups[target]);
        ReextractGroup(groups, target);
        FollowWithBits(groups, target);
    }
    // The save flag, the validation and the stale mark all belong to the live scenario table, so a
    // restore into another table leaves them untouched.
    if (scenarios == &g_scenarioTable) {
        MarkScenariosEdited();
        RevalidateScenarios();
        // The stocks' last-bar marks were replayed with the old scenario.
        g_settings.scenarioStale = 1;
    }
    return RestoreOutcome::Done;
}

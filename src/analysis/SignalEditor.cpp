/*
 * Edits one signal file image in place: groups become entries, scenarios become file scenarios
 * whose group numbers are replaced by entry indices, and an entry can be written back into a
 * manual group. Two maps, indexed by position in the source lists, remember where each listed item
 * went, so that nothing is copied twice and shared groups share an entry. Every removal shifts the
 * later items down and corrects the maps and references with them. The image and the lists have to
 * be set up before anything is copied, and the description and need mask are brought up to date
 * just before saving.
 */
#include "analysis/SignalEditor.h"

#include "analysis/GroupEditing.h"
#include "analysis/GroupExtraction.h"
#include "stockdb/CsvText.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Counts are clamped on each read, so a count outside the range cannot lead a loop past the
// arrays: -5 reads as 0.
int EntryCount(const SignalSettings& image) { return std::clamp<int>(image.entryCount, 0, kMaxSignalEntries); }
int ScenarioCount(const SignalSettings& image) { return std::clamp<int>(image.scenarioCount, 0, kScenarioSlots); }

void ClearMaps(SignalEditorState* state)
{
    std::fill(std::begin(state->groupEntryMap), std::end(state->groupEntryMap), -1);
    std::fill(std::begin(state->scenarioSlotMap), std::end(state->scenarioSlotMap), -1);
}

// A reference to the removed index becomes -1; later ones move down.
void AdjustForRemoved(int32_t* value, int removed)
{
    // With 2 removed, the values 1, 2 and 3 become 1, -1 and 2. A value already -1 stays.
    if (*value == removed) *value = -1;
    else if (*value > removed) --*value;
}

// A take-profit or loss-cut group counts only while its exit is switched on; the entry group
// always counts.
bool LosesAGroup(const Scenario& scenario)
{
    return scenario.entryGroup < 0 || (scenario.takeProfitSignalExit && scenario.takeProfitSignalGroup < 0) ||
           (scenario.lossCutSignalExit && scenario.lossCutSignalGroup < 0);
}

// Names of 64 bytes: the text up to its zero, the rest zero-filled (no
// bytes of an older name travel along).
void CopyName(const char (&from)[kGroupNameBytes], char (&to)[kGroupNameBytes])
{
    char text[kGroupNameBytes];
    memcpy(text, from, sizeof text);
    // A name that fills all 64 bytes has no zero, so the last byte is given up to end the text.
    text[kGroupNameBytes - 1] = 0;
    memset(to, 0, sizeof to);
    CopyCp932Cut(text, to, sizeof to);
}

// Turns a group number into its list position, the index that groupEntryMap uses. If groups 3 and
// 7 are listed, group 7 gives 1.
int PositionOfListedGroup(const SignalEditorState& state, int group)
{
    for (int k = 0; k < state.listedGroupCount; ++k)
        if (state.listedGroups[k] == group) return k;
    return -1;
}

}  // namespace

void InitSignalWorkImage(SignalEditorState* state, const IndicatorParams params[kChartPeriods])
{
    // state->image must already point to the caller's buffer. Zeroing it also sets both counts to
    // 0, which is why the maps are cleared as well.
    SignalSettings* image = state->image;
    memset(image, 0, sizeof *image);
    image->magic = kSignalSettingsMagic;
    for (int period = 0; period < kChartPeriods; ++period) image->params[period] = params[period];
    image->scenarioTable.header = kScenarioTableHeader;
    image->operandStride = kGroupOperandStride;
    image->version = g_programVersion;
    ClearMaps(state);
}

// The maps are not touched here, yet their indices are positions in these lists, so they hold only
// while the lists keep the same order.
void ListSignalEditorSources(SignalEditorState* state, const GroupTable* table, const ScenarioTable* own)
{
    state->listedGroupCount = 0;
    state->manualGroupCount = 0;
    for (int g = 0; table && g < kGroupCount; ++g) {
        const StockGroup& group = table->groups[g];
        // An automatic group with signal kind 0 lands in neither list.
        if (group.automatic && group.signalKind != 0) state->listedGroups[state->listedGroupCount++] = static_cast<int16_t>(g);
        if (!group.automatic) state->manualGroups[state->manualGroupCount++] = static_cast<int16_t>(g);
    }
    state->listedScenarioCount = 0;
    for (int s = 0; own && s < kScenarioSlots; ++s)
        if (own->scenarios[s].valid) state->listedScenarios[state->listedScenarioCount++] = static_cast<int16_t>(s);
}

bool AddSignalEntryFromGroup(SignalEditorState* state, const GroupTable* table, int position)
{
    SignalSettings& image = *state->image;
    // A position that is already mapped is refused, so a group has at most one entry until that
    // entry is removed.
    if (!table || position < 0 || position >= state->listedGroupCount || state->groupEntryMap[position] >= 0 ||
        EntryCount(image) >= kMaxSignalEntries)
        return false;
    const StockGroup& group = table->groups[state->listedGroups[position]];
    const int index = EntryCount(image);
    SignalEntry& entry = image.entries[index];
    memset(&entry, 0, sizeof entry);
    CopyName(group.name, entry.name);
    entry.marketMask = group.marketMask;
    // The count is limited to the array's size, while the whole condition array is copied whatever
    // the count.
    entry.conditionCount = static_cast<int16_t>(std::clamp<int>(group.conditionCount, 0, kMaxConditions));
    memcpy(entry.conditions, group.conditions, sizeof entry.conditions);
    entry.signalKind = group.signalKind;
    image.entryCount = index + 1;
    state->groupEntryMap[position] = index;
    return true;
}

bool RemoveScenarioFromSignalFile(SignalEditorState* state, int slot)
{
    SignalSettings& image = *state->image;
    const int count = ScenarioCount(image);
    if (slot < 0 || slot >= count) return false;
    Scenario* scenarios = image.scenarioTable.scenarios;
    // With 4 scenarios and slot 1 removed, slots 2 and 3 move to 1 and 2, then slot 3 is zeroed so
    // no stale copy stays in the image.
    std::copy(scenarios + slot + 1, scenarios + count, scenarios + slot);
    memset(&scenarios[count - 1], 0, sizeof(Scenario));
    image.scenarioCount = count - 1;
    for (int& mapped : state->scenarioSlotMap) AdjustForRemoved(&mapped, slot);
    return true;
}

bool RemoveSignalEntry(SignalEditorState* state, int entry)
{
    SignalSettings& image = *state->image;
    const int count = EntryCount(image);
    if (entry < 0 || entry >= count) return false;
    std::copy(image.entries + entry + 1, image.entries + count, image.entries + entry);
    memset(&image.entries[count - 1], 0, sizeof(SignalEntry));
    image.entryCount = count - 1;
    // The removed entry's group goes back to -1 here and can be copied again.
    for (int& mapped : state->groupEntryMap) AdjustForRemoved(&mapped, entry);
    for (int s = 0; s < ScenarioCount(image); ++s) {
        Scenario& scenario = image.scenarioTable.scenarios[s];
        AdjustForRemoved(&scenario.entryGroup, entry);
        // Group numbers of switched-off exits are left alone, as LosesAGroup ignores them too.
        if (scenario.takeProfitSignalExit) AdjustForRemoved(&scenario.takeProfitSignalGroup, entry);
        if (scenario.lossCutSignalExit) AdjustForRemoved(&scenario.lossCutSignalGroup, entry);
    }
    // From the last, so that a removal does not move a scenario still to be looked at.
    for (int s = ScenarioCount(image) - 1; s >= 0; --s)
        if (LosesAGroup(image.scenarioTable.scenarios[s])) RemoveScenarioFromSignalFile(state, s);
    return true;
}

int MapGroupToSignalEntry(SignalEditorState* state, const GroupTable* table, int group)
{
    if (group < 0) return -1;
    const int position = PositionOfListedGroup(*state, group);
    if (position < 0) return -1;
    // Two scenarios that use the same group end up pointing to the same entry.
    if (state->groupEntryMap[position] >= 0) return state->groupEntryMap[position];
    if (!AddSignalEntryFromGroup(state, table, position)) return -1;
    return state->groupEntryMap[position];
}

bool AddScenarioToSignalFile(SignalEditorState* state, const GroupTable* table, const ScenarioTable* own, int position)
{
    SignalSettings& image = *state->image;
    if (!own || position < 0 || position >= state->listedScenarioCount || state->scenarioSlotMap[position] >= 0 ||
        ScenarioCount(image) >= kMaxSignalScenarios)
        return false;
    // Work is done on a copy: the user's own table keeps its group numbers, and a refusal below
    // leaves the file's scenarios and their count unchanged.
    Scenario copy = own->scenarios[state->listedScenarios[position]];
    // Entries the mapping adds stay even when the scenario is refused after all.
    copy.entryGroup = MapGroupToSignalEntry(state, table, copy.entryGroup);
    // Without an entry group the scenario is refused; the exit groups are mapped only when their
    // exits are on.
    if (copy.entryGroup < 0) return false;
    if (copy.takeProfitSignalExit) {
        copy.takeProfitSignalGroup = MapGroupToSignalEntry(state, table, copy.takeProfitSignalGroup);
        if (copy.takeProfitSignalGroup < 0) return false;
    }
    if (copy.lossCutSignalExit) {
        copy.lossCutSignalGroup = MapGroupToSignalEntry(state, table, copy.lossCutSignalGroup);
        if (copy.lossCutSignalGroup < 0) return false;
    }
    const int slot = ScenarioCount(image);
    image.scenarioTable.scenarios[slot] = copy;
    image.scenarioCount = slot + 1;
    // Recorded only after the scenario is stored, so a refused one can be tried again.
    state->scenarioSlotMap[position] = slot;
    return true;
}

bool CopySignalEntryToGroup(SignalEditorState* state, int entry, int manualPosition)
{
    const SignalSettings& image = *state->image;
    if (!g_groupTable || !state->signalFileOpened || entry < 0 || entry >= EntryCount(image)) return false;
    if (manualPosition < 0 || manualPosition >= state->manualGroupCount) return false;
    const int g = state->manualGroups[manualPosition];
    StockGroup& group = g_groupTable->groups[g];
    // The manual list may be older than the table. A group filled by an earlier call is automatic
    // by now, so the same position is refused until the lists are rebuilt.
    if (group.automatic) return false;
    const SignalEntry& source = image.entries[entry];
    CopyName(source.name, group.name);
    group.marketMask = source.marketMask;
    group.conditionCount = static_cast<int16_t>(std::clamp<int>(source.conditionCount, 0, kMaxConditions));
    memcpy(group.conditions, source.conditions, sizeof group.conditions);
    // A kind above the last one groups may have becomes 0, and ListSignalEditorSources then does
    // not list the group as a source.
    group.signalKind = source.signalKind <= kLastGroupSignalKind ? source.signalKind : 0;
    group.automatic = 1;
    RecomputeMarkOperandFlags(&group);
    // The members follow the new conditions, and the bits the members.
    ReextractGroup(g_groupTable, g);
    return true;
}

SignalEditorButtons SignalEditorButtonStates(const SignalEditorState& state, int groupSelection,
                                             int scenarioSelection, int entrySelection, int fileScenarioSelection)
{
    const SignalSettings& image = *state.image;
    SignalEditorButtons buttons = {};
    // The group must be selected, listed and not yet copied, with room for one more entry; a
    // selection of -1 disables the button.
    buttons.copyGroup = EntryCount(image) < kMaxSignalEntries && groupSelection >= 0 &&
                        groupSelection < state.listedGroupCount && state.groupEntryMap[groupSelection] < 0;
    buttons.copyScenario = ScenarioCount(image) < kScenarioSlots && scenarioSelection >= 0 &&
                           scenarioSelection < state.listedScenarioCount && state.scenarioSlotMap[scenarioSelection] < 0;
    buttons.resetAll = EntryCount(image) > 0 || ScenarioCount(image) > 0;
    buttons.removeEntry = entrySelection >= 0;
    buttons.removeScenario = fileScenarioSelection >= 0;
    return buttons;
}

void PrepareSignalImageForSave(SignalSettings* image, const char* description)
{
    // Room for the 509 bytes of text and the closing zero.
    char text[kSignalDescriptionTextBytes + 1];
    CopyCp932Cut(description ? description : "", text, sizeof text);
    memset(image->description, 0, sizeof image->description);
    memcpy(image->description, text, strlen(text));
    // The mask starts empty, so indicators that only removed entries used are no longer marked.
    memset(&image->needMask, 0, sizeof image->needMask);
    for (int e = 0; e < EntryCount(*image); ++e) {
        const SignalEntry& entry = image->entries[e];
        for (int k = 0; k < std::clamp<int>(entry.conditionCount, 0, kMaxConditions); ++k) {
            MarkSignalIndicatorNeeded(&image->needMask, entry.conditions[k].left);
            // A condition whose left operand is negative marks neither side.
            if (entry.conditions[k].left >= 0) MarkSignalIndicatorNeeded(&image->needMask, entry.conditions[k].right);
        }
    }
    image->operandStride = kGroupOperandStride;
    image->version = g_programVersion;
}

int32_t SaveSignalImage(const char* path, const SignalSettings* image)
{
    // The image is written byte for byte as it stands, so PrepareSignalImageForSave has to run
    // first.
    return WriteWholeFile(path, image, sizeof *image);
}

int32_t OpenSignalFileInEditor(SignalEditorState* state, const char* path)
{
    const int32_t result = LoadSignalFile(path, state->image);
    // Returning before the maps are cleared keeps them matched to the image still being edited.
    if (result != kSignalFileLoaded) return result;
    // The maps pointed into the image that was replaced.
    ClearMaps(state);
    state->signalFileOpened = 1;
    return result;
}

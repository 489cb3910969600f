// The signal file editor's data: a working image of a plug-in signal file
// built from the user's own automatic groups and scenarios, the maps from
// the listed groups and scenarios to what they were copied to, and the
// image's saving and opening. The dialog (app/) moves these into its lists;
// each operation here answers false when it was refused and then changed
// nothing.
#pragma once

#include "analysis/Groups.h"
#include "analysis/SignalFile.h"

#include <cstdint>

// The description takes at most 509 bytes of text.
constexpr int kSignalDescriptionTextBytes = 509;

struct SignalEditorState {
    SignalSettings* image;                        // the working image, owned by the caller
    int listedGroupCount;                         // automatic groups with a signal kind
    int16_t listedGroups[kGroupCount];
    int groupEntryMap[kGroupCount];               // entry a listed group was copied to, -1 none
    int listedScenarioCount;                      // valid own scenarios
    int16_t listedScenarios[kScenarioSlots];
    int scenarioSlotMap[kScenarioSlots];          // file slot a listed scenario was copied to, -1 none
    int manualGroupCount;                         // manual groups, by index
    int16_t manualGroups[kGroupCount];
    int signalFileOpened;                         // 1 once a file was opened: entries may go into groups
};

// The image zeroed with the magic, the periods, stride 91 and the running
// version; both maps cleared.
void InitSignalWorkImage(SignalEditorState* state, const IndicatorParams params[kChartPeriods]);
// The three source lists from the group table and the own scenarios (null:
// none).
void ListSignalEditorSources(SignalEditorState* state, const GroupTable* table, const ScenarioTable* own);

// The listed group at the position becomes the next entry.
bool AddSignalEntryFromGroup(SignalEditorState* state, const GroupTable* table, int position);
// The entry goes; references to later entries move down and the scenarios
// that lose a group they use go too.
bool RemoveSignalEntry(SignalEditorState* state, int entry);
// The entry a group was copied to, copying it first when needed; -1 when the
// group is not listed or cannot be added.
int MapGroupToSignalEntry(SignalEditorState* state, const GroupTable* table, int group);
// The listed scenario at the position becomes the next file scenario, its
// groups re-pointed to entries (added on demand).
bool AddScenarioToSignalFile(SignalEditorState* state, const GroupTable* table, const ScenarioTable* own, int position);
bool RemoveScenarioFromSignalFile(SignalEditorState* state, int slot);
// Entry entry of the opened file written into the manual group at the
// combo position of live table: the group becomes automatic and is
// extracted again (its bits follow).
bool CopySignalEntryToGroup(SignalEditorState* state, int entry, int manualPosition);

// Which buttons the dialog enables for the selections (-1: none).
struct SignalEditorButtons {
    bool copyGroup;
    bool copyScenario;
    bool resetAll;
    bool removeEntry;
    bool removeScenario;
};
SignalEditorButtons SignalEditorButtonStates(const SignalEditorState& state, int groupSelection,
                                             int scenarioSelection, int entrySelection, int fileScenarioSelection);

// The image made ready to be written: the description cut to 509 bytes at
// a character boundary, the need mask rebuilt from the entries' conditions,
// stride 91 and the running version.
void PrepareSignalImageForSave(SignalSettings* image, const char* description);
// Writes the 9,856-byte image (through a temporary file): 0 or the error.
int32_t SaveSignalImage(const char* path, const SignalSettings* image);
// Reads a file as the plug-in loader does (its sizes, magic and counts) into
// the image and clears both maps; a refused file leaves image, maps and
// opened flag as they were. 0 or the loader's result.
int32_t OpenSignalFileInEditor(SignalEditorState* state, const char* path);

// Writing a result sheet's scenario and signal groups back into the live
// tables (sheet command 33052): the choices of its dialog, which parts the
// sheet holds, the duplicate check, the confirmation text and the restore.
#pragma once

#include "simulator/SimSheet.h"

#include <cstddef>
#include <cstdint>

// The sheet's three signal groups and each one's two stock lists.
enum RestoreSignal : int { kRestoreEntry = 0, kRestoreTakeProfit = 1, kRestoreLossCut = 2 };
constexpr int kRestoreSignals = 3;
enum RestoreList : int { kRestoreMemberList = 0, kRestoreExcludedList = 1 };
constexpr int kRestoreListsPerSignal = 2;
// Targets are chosen among the user-defined groups.
constexpr int kFirstRestoreTarget = 24;
constexpr int kLastRestoreTarget = 123;
constexpr int kRestoreTargetCount = kLastRestoreTarget - kFirstRestoreTarget + 1;

// What the dialog chose; remembered while the program runs.
struct RestoreChoices {
    int scenario;                                                // 0..15
    int signalTarget[kRestoreSignals];                           // groups 24..123
    int listTarget[kRestoreSignals][kRestoreListsPerSignal];     // groups 24..123
    bool restoreNames;
    bool restoreColours;
};
extern RestoreChoices g_restoreChoices;
// The start values: slot 0, groups 24, 25, 26 and 27..32, both boxes on.
void DefaultRestoreChoices(RestoreChoices* choices);
// Slots and groups brought into their ranges (the start value otherwise).
void ClampRestoreChoices(RestoreChoices* choices);

// Which parts of the sheet are restored: the entry group always, an exit
// group when the sheet's scenario has that signal exit on, a list when its
// group is shown and the sheet holds it (count flag 1).
struct RestoreParts {
    bool signal[kRestoreSignals];
    bool list[kRestoreSignals][kRestoreListsPerSignal];
};
RestoreParts RestorePartsOf(const SimSheet& sheet);
const SheetSignalBlock& SignalBlockOf(const SimSheet& sheet, int signal);
const StockGroup& SheetListOf(const SimSheet& sheet, int signal, int list);

// True when a group is the target of two shown parts.
bool RestoreTargetsRepeat(const RestoreChoices& choices, const RestoreParts& parts);

// The question asked before anything is written (code page 932, lines
// ended by CR) into out; false when it did not fit.
bool BuildRestoreConfirmation(const SimSheet& sheet, const RestoreChoices& choices, const RestoreParts& parts,
                              const ScenarioTable* scenarios, const GroupTable* table, char* out, size_t size);

// Copies one of the sheet's lists over group target (name and colour kept
// unless restored; a manual group, so that the next extraction keeps its
// members), drops the codes the stock table does not know, and points the
// signal group's conditions of that kind (5 belongs to, 6 does not) at it.
void CopySheetListToGroup(GroupTable* table, int signalGroup, int target, const StockGroup& list, int kind,
                          bool restoreNames, bool restoreColours);

// The restore itself on the given tables; the membership bits follow in
// the live group table. Refused (false, nothing written) while a refresh of
// all stocks runs, or when the choices repeat a target.
enum class RestoreOutcome { Done, Duplicate, RefreshRunning };
RestoreOutcome ApplyScenarioRestore(const SimSheet& sheet, const RestoreChoices& choices, ScenarioTable* scenarios,
                                    GroupTable* groups);

// What the value rows read of the signal tables: a plug-in signal file's
// entries (name and signal kind) and the scenario tables (the plug-in
// file's and the user's own). Every index is checked against what the
// table holds before anything is read.
#pragma once

#include "analysis/ScenarioRecord.h"

#include <cstddef>
#include <cstdint>

struct SignalSettings;

// A text of a file record (a group, signal entry or scenario name of
// sourceBytes, perhaps without its zero) copied into a row field: at most
// size - 1 bytes, never half a double-byte character.
void CopyRecordName(const char* source, size_t sourceBytes, char* out, size_t size);

// The entry's name cut to fit out (at a whole character, also when the
// name lacks its zero); false for an entry the file does not use.
bool SignalEntryName(const SignalSettings* file, int entry, char* out, size_t size);
// The entry's signal kind; 0 for an entry the file does not use.
uint32_t SignalEntryKind(const SignalSettings* file, int entry);

// The file's scenarios in use, 0..12 (0 without a file).
int PluginScenarioCount(const SignalSettings* file);
// The file's scenario table; null without a file.
const ScenarioTable* PluginScenarioTable(const SignalSettings* file);
// Scenario i (0..15) of a table; null for a null table or another i.
const Scenario* ScenarioAt(const ScenarioTable* table, int i);

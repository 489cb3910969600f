// What the value rows read of the signal tables: a plug-in signal file's
// entries (name and signal kind) and the scenario tables (the plug-in
// file's and the user's own, both a u32 header and 16 records of 228
// bytes). Every index is checked against what the table holds before
// anything is read.
#pragma once

#include "stockdb/Limits.h"

#include <cstddef>
#include <cstdint>

struct SignalSettings;

constexpr int kScenarioNameBytes = 64;

// The entry's name cut to fit out (at a whole character, also when the
// file's name lacks its zero); false for an entry the file does not use.
bool SignalEntryName(const SignalSettings* file, int entry, char* out, size_t size);
// The entry's signal kind; 0 for an entry the file does not use.
uint32_t SignalEntryKind(const SignalSettings* file, int entry);

// The file's scenarios in use, 0..16 (0 without a file).
int PluginScenarioCount(const SignalSettings* file);
// The file's scenario table image; null without a file.
const void* PluginScenarioTable(const SignalSettings* file);

struct ScenarioName {
    char name[kScenarioNameBytes];   // as stored: perhaps without its zero
    bool valid;
};
// Scenario i (0..15) of a table image; false for a null table or another i.
bool ReadScenarioName(const void* table, int i, ScenarioName* out);

#include "chart/ValueSignals.h"

#include "analysis/ExtractConditions.h"
#include "analysis/SignalFile.h"
#include "chart/ValueRows.h"

#include <algorithm>

bool SignalEntryName(const SignalSettings* file, int entry, char* out, size_t size)
{
    SignalEntry record;
    if (!ReadSignalEntry(file, entry, &record)) return false;
    CopyRecordName(record.name, sizeof record.name, out, size);
    return true;
}

uint32_t SignalEntryKind(const SignalSettings* file, int entry)
{
    SignalEntry record;
    return ReadSignalEntry(file, entry, &record) ? record.signalKind : 0;
}

int PluginScenarioCount(const SignalSettings* file)
{
    return file ? std::clamp(file->scenarioCount, 0, kMaxSignalScenarios) : 0;
}

const ScenarioTable* PluginScenarioTable(const SignalSettings* file) { return file ? &file->scenarioTable : nullptr; }

const Scenario* ScenarioAt(const ScenarioTable* table, int i)
{
    return table && i >= 0 && i < kScenarioSlots ? &table->scenarios[i] : nullptr;
}

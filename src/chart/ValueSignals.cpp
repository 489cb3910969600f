/*
 * Reads single fields from signal file records and scenario tables for the value rows, turning a
 * missing file, an unused entry or a bad index into false, 0 or null.
 */
#include "chart/ValueSignals.h"

#include "analysis/ExtractConditions.h"
#include "analysis/SignalFile.h"
#include "stockdb/CsvText.h"

#include <algorithm>
#include <cstring>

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
    // The bound is the table's slots, not the scenarios in use; for a plug-in file
    // PluginScenarioCount gives that number.
    return table && i >= 0 && i < kScenarioSlots ? &table->scenarios[i] : nullptr;
}

void CopyRecordName(const char* source, size_t sourceBytes, char* out, size_t size)
{
    // size - 1 below is unsigned and would wrap round for 0. With size 3, a single byte followed
    // by a double-byte character copies one byte, as 1 + 2 exceeds 2.
    if (size == 0) return;
    const size_t length = strnlen(source, sourceBytes);
    size_t used = 0;
    while (used < length) {
        const size_t step = IsLeadByte932(static_cast<unsigned char>(source[used])) ? 2 : 1;
        // A lead byte whose second half lies past the text is dropped too.
        if (used + step > length || used + step > size - 1) break;
        used += step;
    }
    memcpy(out, source, used);
    out[used] = 0;
}

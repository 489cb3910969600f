#include "chart/ValueSignals.h"

#include "analysis/ExtractConditions.h"
#include "analysis/SignalFile.h"
#include "chart/ValueRows.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kScenarioTableHeaderBytes = 4;
constexpr size_t kScenarioBytes = 228;
constexpr size_t kScenarioValidOffset = 64;
// Inside a signal file image: the scenarios in use, then the table.
constexpr size_t kSignalScenarioCountOffset = 6200;
constexpr size_t kSignalScenarioTableOffset = 6204;
static_assert(kSignalScenarioTableOffset + kScenarioTableHeaderBytes + kScenarioSlots * kScenarioBytes ==
              kSignalSettingsBytes);

int32_t ReadI32(const void* base, size_t offset)
{
    int32_t value;
    memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
    return value;
}

}  // namespace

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
    return file ? std::clamp(ReadI32(file, kSignalScenarioCountOffset), 0, kScenarioSlots) : 0;
}

const void* PluginScenarioTable(const SignalSettings* file)
{
    return file ? reinterpret_cast<const uint8_t*>(file) + kSignalScenarioTableOffset : nullptr;
}

bool ReadScenarioName(const void* table, int i, ScenarioName* out)
{
    if (!table || i < 0 || i >= kScenarioSlots) return false;
    const size_t record = kScenarioTableHeaderBytes + static_cast<size_t>(i) * kScenarioBytes;
    memcpy(out->name, static_cast<const uint8_t*>(table) + record, sizeof out->name);
    out->valid = ReadI32(table, record + kScenarioValidOffset) != 0;
    return true;
}

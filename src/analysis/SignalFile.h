// The plug-in signal file (PLUGIN\*.dat): signal definitions, the periods
// they were written for, the indicators they need and the scenarios that
// use them. One file at a time is loaded into the global block.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/IndicatorNeedMask.h"
#include "analysis/IndicatorParams.h"

#include <cstddef>
#include <cstdint>

constexpr int kSignalSettingsBytes = 9856;
constexpr uint32_t kSignalSettingsMagic = 0x03160002;

// The file and memory image. The signal entries and the scenarios behind
// the entry count are kept as their bytes here.
struct SignalSettings {
    uint32_t magic;
    char description[512];                           // zero-terminated, code page 932
    IndicatorParams params[kChartPeriods];           // the second series set's periods
    uint16_t zero;
    IndicatorNeedMask needMask;                      // the indicators the second set needs
    int32_t entryCount;                              // signal entries in use, 0..12
    uint8_t entriesAndScenarios[kSignalSettingsBytes - 1392];
};
static_assert(sizeof(SignalSettings) == kSignalSettingsBytes);
static_assert(offsetof(SignalSettings, description) == 4 && offsetof(SignalSettings, params) == 516);
static_assert(offsetof(SignalSettings, needMask) == 848 && offsetof(SignalSettings, entryCount) == 1388);
static_assert(offsetof(SignalSettings, entriesAndScenarios) == 1392);

// The loaded file, or null when none is loaded. Files are not loaded yet:
// always null.
const SignalSettings* GetLoadedSignalSettings();

// Start-up: the block a signal file is read into, zero-filled; false when
// it could not be allocated (a second call keeps the block it has).
bool AllocateSignalSettings(BufferAllocator allocator);
void FreeSignalSettings();
// Start-up, after the settings: loads the chosen file, or the first usable
// one of "PLUGIN\*.dat".
void InitSignalSettings();

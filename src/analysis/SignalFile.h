// The plug-in signal file (PLUGIN\*.dat): signal definitions, the periods
// they were written for, the indicators they need and the scenarios that
// use them. One file at a time is loaded into the global block.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/ConditionCodes.h"
#include "analysis/IndicatorNeedMask.h"
#include "analysis/IndicatorParams.h"
#include "analysis/ScenarioRecord.h"

#include <cstddef>
#include <cstdint>

constexpr int kSignalSettingsBytes = 9856;
constexpr int kOldSignalSettingsBytes = 6192;      // without version, stride and scenarios
constexpr int kStridedSignalSettingsBytes = 6200;  // with version and stride, without scenarios
constexpr uint32_t kSignalSettingsMagic = 0x03160002;
constexpr uint32_t kOldSignalOperandStride = 50;   // items per operand category in the oldest files
constexpr int kMaxSignalScenarios = 12;            // scenarios a file may use (its table holds 16)
constexpr int kSignalDescriptionBytes = 512;

// The file and memory image.
struct SignalSettings {
    uint32_t magic;
    char description[kSignalDescriptionBytes];       // zero-terminated, code page 932
    IndicatorParams params[kChartPeriods];           // the second series set's periods
    uint16_t zero;
    IndicatorNeedMask needMask;                      // the indicators the second set needs
    int32_t entryCount;                              // signal entries in use, 0..12
    SignalEntry entries[kMaxSignalEntries];
    uint32_t version;                                // of the program that wrote the file
    uint32_t operandStride;                          // items per operand category of the conditions: 91
    int32_t scenarioCount;                           // scenarios in use, 0..12
    ScenarioTable scenarioTable;                     // groups in it are indices of the entries above
};
static_assert(sizeof(SignalSettings) == kSignalSettingsBytes);
static_assert(offsetof(SignalSettings, description) == 4 && offsetof(SignalSettings, params) == 516);
static_assert(offsetof(SignalSettings, needMask) == 848 && offsetof(SignalSettings, entryCount) == 1388);
static_assert(offsetof(SignalSettings, entries) == kSignalEntriesOffset && kSignalEntriesOffset == 1392);
static_assert(offsetof(SignalSettings, version) == kOldSignalSettingsBytes);
static_assert(offsetof(SignalSettings, operandStride) == 6196);
static_assert(offsetof(SignalSettings, scenarioCount) == kStridedSignalSettingsBytes);
static_assert(offsetof(SignalSettings, scenarioTable) == 6204);
static_assert(offsetof(SignalSettings, scenarioTable.scenarios) == 6208);

// What a load answers besides 0 (loaded); a positive value is the file
// reader's Win32 error.
enum SignalFileResult : int32_t {
    kSignalFileLoaded = 0,
    kSignalFileUnusable = -1,    // no path, a size of no known form, or another magic
    kSignalFileBadCounts = -2,   // entries, conditions or scenarios beyond their tables
    kSignalFileBadStride = -3,   // conditions written with an operand stride other than 50 or 91
    kSignalFileBusy = -4,        // a refresh of all stocks is running: its workers read the block
};
// A message for the user, code page 932; null for a load that succeeded.
const char* SignalFileErrorText(int32_t result);

// The loaded file, or null when none is loaded.
const SignalSettings* GetLoadedSignalSettings();

// Start-up: the block a signal file is read into, zero-filled; false when
// it could not be allocated (a second call keeps the block it has).
bool AllocateSignalSettings(BufferAllocator allocator);
void FreeSignalSettings();

// A file image of 9,856, 6,200 or 6,192 bytes checked and brought to the
// current form in *out: the older forms get no scenarios, conditions
// written with 50 items per category are renumbered for 91, and every name
// ends in a zero. *out is written only when the image is accepted.
int32_t LoadSignalImage(const void* bytes, int64_t size, SignalSettings* out);
// The same from a file (relative to the current folder): read into a
// scratch block first, so that a failed read leaves *out as it was.
int32_t LoadSignalFile(const char* path, SignalSettings* out);
// The file the settings name into the global block; refused while a
// refresh runs. The block and the loaded state change only on success.
int32_t LoadSignalSettings();
// Start-up, after the settings: the data root made current, the chosen
// file, else the first usable one of "PLUGIN\*.dat" (its path then kept in
// the settings), else no path and no file.
void InitSignalSettings();

// The need flag an operand item (code mod 91) selects, or -1 for none.
int SignalNeedFlagOfItem(int item);
// Sets the flag of an operand code in the mask: the category picks the
// period (0, 1 daily; 2, 3 weekly; 4, 5 monthly), the item the flag.
// Negative codes, codes of 546 and above and items without a flag set
// nothing.
void MarkSignalIndicatorNeeded(IndicatorNeedMask* mask, int code);

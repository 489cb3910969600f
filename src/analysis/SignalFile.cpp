#include "analysis/SignalFile.h"

#include "analysis/ConditionCodes.h"
#include "analysis/Groups.h"
#include "analysis/RefreshWait.h"
#include "analysis/SignalFileTexts.h"
#include "platform/Platform.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SignalSettings* s_block = nullptr;
bool s_loaded = false;

constexpr char kPluginFolder[] = "PLUGIN";
constexpr char kPluginPrefix[] = "PLUGIN\\";
constexpr char kPluginExtension[] = ".dat";

bool IsKnownSize(int64_t size)
{
    return size == kSignalSettingsBytes || size == kOldSignalSettingsBytes || size == kStridedSignalSettingsBytes;
}

// No count is trusted past its table: a file that claims more is refused
// whole rather than cut, since its scenarios refer to its entries by index.
bool AreCountsInRange(const SignalSettings& image)
{
    if (image.entryCount < 0 || image.entryCount > kMaxSignalEntries) return false;
    if (image.scenarioCount < 0 || image.scenarioCount > kMaxSignalScenarios) return false;
    for (int e = 0; e < image.entryCount; ++e) {
        const int16_t count = image.entries[e].conditionCount;
        if (count < 0 || count > kMaxConditions) return false;
    }
    return true;
}

// Renumbering by the stride would turn items of a stride above 91 into
// another category's, and a stride of 0 cannot be divided by: only the two
// strides files were ever written with are taken.
bool IsKnownStride(uint32_t stride) { return stride == kOldSignalOperandStride || stride == kGroupOperandStride; }

// A renumbered code that no longer fits its 16 bits becomes one no operand
// has, so that its condition never holds.
int16_t ConvertedCode(int16_t code, uint32_t stride)
{
    return static_cast<int16_t>(std::min(ConvertOperandCode(code, stride), static_cast<int>(INT16_MAX)));
}

void ConvertEntryOperands(SignalSettings* image)
{
    for (int e = 0; e < image->entryCount; ++e) {
        SignalEntry& entry = image->entries[e];
        for (int k = 0; k < entry.conditionCount; ++k) {
            ExtractCondition& condition = entry.conditions[k];
            condition.left = ConvertedCode(condition.left, image->operandStride);
            if (condition.right >= 0) condition.right = ConvertedCode(condition.right, image->operandStride);
        }
    }
    image->operandStride = kGroupOperandStride;
    image->version = g_programVersion;
}

// The older forms hold no scenarios; the oldest not even the stride.
void CompleteOlderForm(int64_t size, SignalSettings* image)
{
    if (size == kOldSignalSettingsBytes) image->operandStride = kOldSignalOperandStride;
    image->scenarioCount = 0;
    image->scenarioTable.header = kScenarioTableHeader;
    for (Scenario& scenario : image->scenarioTable.scenarios) scenario.valid = 0;
    image->version = g_programVersion;
}

void TerminateTexts(SignalSettings* image)
{
    image->description[sizeof image->description - 1] = 0;
    for (SignalEntry& entry : image->entries) entry.name[sizeof entry.name - 1] = 0;
    for (Scenario& scenario : image->scenarioTable.scenarios) scenario.name[sizeof scenario.name - 1] = 0;
}

// The scratch image a file is checked in before it replaces a block.
SignalSettings* ScratchImage()
{
    static SignalSettings scratch;
    return &scratch;
}

bool EndsWithDat(const char* name)
{
    const size_t length = strlen(name), extension = sizeof kPluginExtension - 1;
    if (length <= extension) return false;
    for (size_t k = 0; k < extension; ++k)
        if (tolower(static_cast<unsigned char>(name[length - extension + k])) != kPluginExtension[k]) return false;
    return true;
}

struct PluginSearch {
    bool loaded;
};

// One name of the folder: "PLUGIN\" + name, skipped when it would not fit
// the settings' path, loaded when it is a usable file.
bool TryPluginFile(const char* name, bool isFolder, void* context)
{
    PluginSearch* search = static_cast<PluginSearch*>(context);
    if (isFolder || !EndsWithDat(name)) return true;
    // Zero-filled: the whole buffer becomes the settings' path, which is saved byte for byte.
    char path[sizeof g_settings.signalFilePath] = {};
    const int length = snprintf(path, sizeof path, "%s%s", kPluginPrefix, name);
    if (length < 0 || length >= static_cast<int>(sizeof path)) return true;
    if (LoadSignalFile(path, s_block) != kSignalFileLoaded) return true;
    memcpy(g_settings.signalFilePath, path, sizeof path);
    search->loaded = true;
    return false;
}

}  // namespace

const char* SignalFileErrorText(int32_t result)
{
    switch (result) {
    case kSignalFileLoaded: return nullptr;
    case kSignalFileUnusable: return kTextSignalFileUnusable;
    case kSignalFileBadCounts: return kTextSignalFileBadCounts;
    case kSignalFileBadStride: return kTextSignalFileBadStride;
    case kSignalFileBusy: return kTextSignalFileBusy;
    default: return kTextSignalFileReadError;
    }
}

const SignalSettings* GetLoadedSignalSettings()
{
    return s_loaded ? s_block : nullptr;
}

bool AllocateSignalSettings(BufferAllocator allocator)
{
    if (!s_block) s_block = static_cast<SignalSettings*>(allocator.allocate(sizeof(SignalSettings), allocator.context));
    return s_block != nullptr;
}

void FreeSignalSettings()
{
    free(s_block);
    s_block = nullptr;
    s_loaded = false;
}

int32_t LoadSignalImage(const void* bytes, int64_t size, SignalSettings* out)
{
    if (!bytes || !IsKnownSize(size)) return kSignalFileUnusable;
    uint32_t magic;
    memcpy(&magic, bytes, sizeof magic);
    if (magic != kSignalSettingsMagic) return kSignalFileUnusable;
    SignalSettings* image = ScratchImage();
    if (bytes != image) {
        memset(image, 0, sizeof *image);
        memcpy(image, bytes, static_cast<size_t>(size));
    }
    if (size != kSignalSettingsBytes) CompleteOlderForm(size, image);
    if (!AreCountsInRange(*image)) return kSignalFileBadCounts;
    if (!IsKnownStride(image->operandStride)) return kSignalFileBadStride;
    if (image->operandStride != kGroupOperandStride) ConvertEntryOperands(image);
    TerminateTexts(image);
    memcpy(out, image, sizeof *image);
    return kSignalFileLoaded;
}

int32_t LoadSignalFile(const char* path, SignalSettings* out)
{
    if (!path || !path[0] || !out) return kSignalFileUnusable;
    const int64_t size = GetFileSizeByName(path);
    if (!IsKnownSize(size) || ReadFileFirstDword(path) != kSignalSettingsMagic) return kSignalFileUnusable;
    SignalSettings* scratch = ScratchImage();
    memset(scratch, 0, sizeof *scratch);
    int64_t read = 0;
    const int32_t error = ReadFileInto(path, scratch, size, &read);
    if (error > 0) return error;
    // The file changed between the size and the read.
    if (error != 0 || read != size) return kSignalFileUnusable;
    return LoadSignalImage(scratch, size, out);
}

int32_t LoadSignalSettings()
{
    // The workers read the loaded file without a lock.
    if (!WaitForRefreshWorkers(kRefreshWorkerWaitMs)) return kSignalFileBusy;
    if (!s_block) return kSignalFileUnusable;
    g_settings.signalFilePath[sizeof g_settings.signalFilePath - 1] = 0;
    const int32_t result = LoadSignalFile(g_settings.signalFilePath, s_block);
    if (result == kSignalFileLoaded) s_loaded = true;
    return result;
}

void InitSignalSettings()
{
    if (!s_block || !WaitForRefreshWorkers(kRefreshWorkerWaitMs)) return;
    MakeDataRootCurrent();
    if (LoadSignalSettings() == kSignalFileLoaded) return;
    PluginSearch search = {false};
    PlatformListFolder(kPluginFolder, TryPluginFile, &search);
    s_loaded = search.loaded;
    if (!search.loaded) g_settings.signalFilePath[0] = 0;
}

int SignalNeedFlagOfItem(int item)
{
    struct ItemRange {
        int first, last, flag;   // items first..last set flag, flag + 1, ... (or one flag for all)
        bool oneFlag;
    };
    static constexpr ItemRange kRanges[] = {
        {9, 14, 0, false},  {69, 74, 0, false}, {15, 25, 6, false}, {26, 28, 17, true}, {29, 30, 18, true},
        {31, 33, 19, true}, {34, 34, 20, true}, {35, 37, 21, false}, {38, 39, 24, true}, {50, 57, 25, true},
        {61, 62, 26, true}, {67, 67, 27, true}, {68, 68, 28, true}, {80, 85, 29, false},
    };
    for (const ItemRange& range : kRanges)
        if (item >= range.first && item <= range.last) return range.oneFlag ? range.flag : range.flag + item - range.first;
    return -1;
}

void MarkSignalIndicatorNeeded(IndicatorNeedMask* mask, int code)
{
    if (!mask || code < 0 || code >= kOperandCategories * kOperandItems) return;
    const int flag = SignalNeedFlagOfItem(code % kOperandItems);
    if (flag >= 0) mask->flags[code / kOperandItems / 2][flag] = 1;
}

// Fuzz target: the plug-in signal file in its three sizes, and what the
// program then reads of it. The first input byte chooses:
//   bits 0-1: the size: 0 the input as it is, 1 the current form (9,856
//             bytes), 2 the strided form (6,200), 3 the oldest (6,192);
//   bit 2:    the magic is put in front (else the input's own bytes);
//   bit 3:    the rest of the input is repeated over the whole image;
//   bit 4:    the image goes through PLUGIN and the start-up's search (else
//             it is handed to LoadSignalImage directly).
// A loaded block must hold its counts within their tables, zero-terminated
// names, stride 91; the need flags, the entry kinds, the scenario sources
// and the exit states of the chart must be readable for every entry and
// scenario without reading past a table.
#include "FuzzSupport.h"

#include "analysis/RefreshAllStocks.h"
#include "analysis/SignalFile.h"
#include "chart/ChartMarks.h"
#include "stockdb/SettingsImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kFormSizes[] = {0, kSignalSettingsBytes, kStridedSignalSettingsBytes, kOldSignalSettingsBytes};

std::vector<uint8_t> MakeImage(uint8_t selector, const uint8_t* body, size_t size)
{
    return FuzzImageOfForm(kFormSizes[selector & 3], (selector & 8) != 0, body, size);
}

void CheckBlock(const SignalSettings& block)
{
    FUZZ_CHECK(block.magic == kSignalSettingsMagic);
    FUZZ_CHECK(block.entryCount >= 0 && block.entryCount <= kMaxSignalEntries);
    FUZZ_CHECK(block.scenarioCount >= 0 && block.scenarioCount <= kMaxSignalScenarios);
    FUZZ_CHECK(block.operandStride == 91);
    FUZZ_CHECK(strnlen(block.description, sizeof block.description) < sizeof block.description);
    for (int e = 0; e < block.entryCount; ++e) {
        const SignalEntry& entry = block.entries[e];
        FUZZ_CHECK(entry.conditionCount >= 0 && entry.conditionCount <= kMaxConditions);
        FUZZ_CHECK(strnlen(entry.name, sizeof entry.name) < sizeof entry.name);
        IndicatorNeedMask mask = {};
        for (int k = 0; k < entry.conditionCount; ++k) {
            MarkSignalIndicatorNeeded(&mask, entry.conditions[k].left);
            MarkSignalIndicatorNeeded(&mask, entry.conditions[k].right);
        }
    }
    for (const Scenario& scenario : block.scenarioTable.scenarios)
        FUZZ_CHECK(strnlen(scenario.name, sizeof scenario.name) < sizeof scenario.name);
}

// A context whose scenario marks hold the input's bytes: every exit state
// of the strip must come from checked numbers.
void CheckExits(const SignalSettings& block, const uint8_t* data, size_t size)
{
    static ChartContext* ctx = [] {
        auto* made = static_cast<ChartContext*>(calloc(1, sizeof(ChartContext)));
        if (!made || !AllocChartContextBuffers(made)) abort();
        return made;
    }();
    ClearScenarioMarks(ctx);
    for (int s = 0; s < kScenarioMarkSlots; ++s) {
        ScenarioCodeBuffer* codes = ctx->marks.pluginCodes[s];
        codes->count = 8;
        for (int bar = 0; bar < 8; ++bar) codes->codes[bar] = size ? data[(s * 8 + bar) % size] : 0;
    }
    const ScenarioExitSources sources = {&block, nullptr, nullptr};
    for (int bar = -1; bar <= 8; ++bar)
        for (int kind = 0; kind <= 9; ++kind) {
            const int32_t state = GetSignalExitAtBarWith(*ctx, bar, kind, sources);
            FUZZ_CHECK(state == 0 || state == kMarkHeld || (state >= -8 && state <= -1));
        }
    const ScenarioMarkSources marks = ScenarioMarkSourcesOf(&block, nullptr);
    FUZZ_CHECK(marks.pluginScenarios >= 0 && marks.pluginScenarios <= kMaxSignalScenarios);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    static bool allocated = AllocateSignalSettings(DefaultBufferAllocator());
    FUZZ_CHECK(allocated);
    const uint8_t selector = data[0];
    const std::vector<uint8_t> image = MakeImage(selector, data + 1, size - 1);

    static std::unique_ptr<SignalSettings> target(new SignalSettings());
    memset(target.get(), 0x5A, sizeof(SignalSettings));
    const SignalSettings* loaded = nullptr;
    if (selector & 16) {
        memset(&g_settings, 0, sizeof g_settings);
        static const bool folder = mkdir((EnsureFuzzDataFolder() + "/PLUGIN").c_str(), 0755) == 0 || errno == EEXIST;
        FUZZ_CHECK(folder);
        WriteFuzzFile("PLUGIN/fuzz.dat", image.data(), image.size());
        InitSignalSettings();
        loaded = GetLoadedSignalSettings();
        FUZZ_CHECK((loaded != nullptr) == (g_settings.signalFilePath[0] != 0));
    } else {
        const int32_t result = LoadSignalImage(image.data(), static_cast<int64_t>(image.size()), target.get());
        const bool knownSize = image.size() == kSignalSettingsBytes || image.size() == kStridedSignalSettingsBytes ||
                               image.size() == kOldSignalSettingsBytes;
        if (!knownSize) FUZZ_CHECK(result == kSignalFileUnusable);
        if (result == kSignalFileLoaded) {
            loaded = target.get();
        } else {
            // A refused image leaves the block as it was.
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(target.get());
            FUZZ_CHECK(std::all_of(bytes, bytes + sizeof(SignalSettings), [](uint8_t b) { return b == 0x5A; }));
            FUZZ_CHECK(SignalFileErrorText(result) != nullptr);
        }
    }
    if (loaded) {
        CheckBlock(*loaded);
        CheckExits(*loaded, data, size);
    }
    ReturnToFuzzStartFolder();
    return 0;
}

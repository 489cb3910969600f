// Fuzz target: the scenario table scenario.dat, and what the program then
// does with it. The first input byte chooses:
//   bit 0: the rest of the input is laid over a table-sized image (else it
//          is the file as it is, mostly of another size);
//   bit 1: the image goes through scenario.dat and LoadScenarioFile (else
//          it is handed to LoadScenarioImage directly).
// A loaded table must pass the loader's checks (a table of the right size
// that fails them is set aside and the defaults used); every scenario must
// be checked against the groups and against a signal file's entries without
// reading beyond either, a usable one must name an existing automatic
// group; reading must write nothing but the setting aside of a damaged
// file, and a file of another size must end
// up in BACKUP with the save; a saved table must read back byte for byte.
#include "FuzzSupport.h"

#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "simulator/Scenarios.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kTableBytes = sizeof(ScenarioTable);

// Groups of every signal kind, some automatic, and a signal file of five entries.
const SignalSettings& PrepareSources()
{
    static std::unique_ptr<SignalSettings> file;
    if (file) return *file;
    if (!AllocateGroupTables()) abort();
    for (int g = 0; g < kGroupCount; ++g) {
        g_groupTable->groups[g].automatic = g % 3 != 0;
        g_groupTable->groups[g].signalKind = static_cast<uint32_t>(g % 10);
    }
    file = std::make_unique<SignalSettings>();
    memset(file.get(), 0, sizeof *file);
    file->entryCount = 5;
    for (int e = 0; e < kMaxSignalEntries; ++e) file->entries[e].signalKind = static_cast<uint32_t>(e % 9);
    return *file;
}

std::vector<uint8_t> MakeImage(uint8_t selector, const uint8_t* body, size_t size)
{
    if (!(selector & 1)) return std::vector<uint8_t>(body, body + size);
    std::vector<uint8_t> image(kTableBytes);
    memcpy(image.data(), body, std::min(size, kTableBytes));
    return image;
}

void CheckUsable(const Scenario& s)
{
    FUZZ_CHECK(s.valid == 1);
    FUZZ_CHECK(IsGroupIndex(s.entryGroup) && g_groupTable->groups[s.entryGroup].automatic == 1);
    FUZZ_CHECK(s.side == 0 || s.side == 1);
}

void CheckEveryScenario(const SignalSettings& file)
{
    for (int s = 0; s < kScenarioSlots; ++s) {
        Scenario scenario = g_scenarioTable.scenarios[s];
        FUZZ_CHECK(strnlen(scenario.name, kScenarioNameBytes) < static_cast<size_t>(kScenarioNameBytes));
        const char* refusal = CheckScenario(&scenario, QueryGroupSignal, g_groupTable);
        if (!refusal) CheckUsable(scenario);
        else FUZZ_CHECK(scenario.valid == 0);
        Scenario inFile = g_scenarioTable.scenarios[s];
        if (!CheckScenario(&inFile, QuerySignalFileEntry, &file))
            FUZZ_CHECK(inFile.entryGroup >= 0 && inFile.entryGroup < file.entryCount);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    const SignalSettings& file = PrepareSources();
    const uint8_t selector = data[0];
    const std::vector<uint8_t> image = MakeImage(selector, data + 1, size - 1);
    const bool rightSize = image.size() == kTableBytes;

    const bool valid = CheckScenarioImage(image.data(), static_cast<int64_t>(image.size())) == ScenarioImageCheck::Valid;
    FUZZ_CHECK(!valid || rightSize);
    if (selector & 2) {
        WriteFuzzFile("scenario.dat", image.data(), image.size());
        const ScenarioLoadOutcome outcome = LoadScenarioFile();
        FUZZ_CHECK(outcome == (!rightSize ? kScenariosWrongSize : valid ? kScenariosLoaded : kScenariosDamaged));
        if (outcome == kScenariosDamaged) {
            // Set aside as it was, nothing else written; the runs must not pile them up.
            FUZZ_CHECK(GetFileSizeByName(kScenarioFile) < 0);
            FUZZ_CHECK(GetFileSizeByName(LastScenarioDamage().keptName) == static_cast<int64_t>(image.size()));
            PlatformDeleteFile(LastScenarioDamage().keptName);
        } else {
            // Reading writes nothing; the save puts a file of another size in BACKUP first.
            FUZZ_CHECK(GetFileSizeByName(kScenarioFile) == static_cast<int64_t>(image.size()));
        }
        if (!rightSize) {
            FUZZ_CHECK(SaveScenarios() == 0);
            FUZZ_CHECK(GetFileSizeByName(kScenarioBackupFile) == static_cast<int64_t>(image.size()));
        }
    } else {
        BuildDefaultScenarioTable(&g_scenarioTable);
        FUZZ_CHECK(LoadScenarioImage(image.data(), static_cast<int64_t>(image.size()), &g_scenarioTable) == valid);
        RevalidateScenarios();
    }
    for (const Scenario& scenario : g_scenarioTable.scenarios) FUZZ_CHECK(IsValidScenario(scenario));
    CheckEveryScenario(file);

    MarkScenariosEdited();
    const ScenarioTable saved = g_scenarioTable;
    FUZZ_CHECK(SaveScenarios() == 0);
    FUZZ_CHECK(LoadScenarioFile() == kScenariosLoaded);
    FUZZ_CHECK(memcmp(&saved, &g_scenarioTable, sizeof saved) == 0);
    ReturnToFuzzStartFolder();
    return 0;
}

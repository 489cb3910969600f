// Fuzz target: prsettng.dat, the page setup kept between runs. The input is
// the file. A file that loads has both printer blocks within their room and
// sound (names ending inside DEVNAMES, dmSize + dmDriverExtra inside
// DEVMODE) and saves to an image that loads to the same settings; any other
// file leaves the defaults. Odd-length inputs also go through the file and
// the start-up's loader, which must agree.
#include "FuzzSupport.h"

#include "chart/PrintSettings.h"

#include <cstdint>
#include <cstring>

namespace {

PrintSettings s_first, s_again;
uint8_t s_image[kMaxPrintSettingsImageBytes];

bool SameSettings(const PrintSettings& a, const PrintSettings& b)
{
    return a.paperWidth == b.paperWidth && a.paperHeight == b.paperHeight &&
           memcmp(&a.margins, &b.margins, sizeof a.margins) == 0 && a.devNamesSize == b.devNamesSize &&
           a.devModeSize == b.devModeSize && memcmp(a.devNames, b.devNames, a.devNamesSize) == 0 &&
           memcmp(a.devMode, b.devMode, a.devModeSize) == 0;
}

bool AreDefaults(const PrintSettings& settings)
{
    return settings.paperWidth == 0 && settings.paperHeight == 0 && settings.margins.left == 3000 &&
           settings.margins.top == 2500 && settings.margins.right == 3000 && settings.margins.bottom == 2500 &&
           settings.devNamesSize == 0 && settings.devModeSize == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PrintSettingsOutcome outcome = ParsePrintSettings(data, size, &s_first);
    if (outcome != PrintSettingsOutcome::Loaded) {
        FUZZ_CHECK(AreDefaults(s_first));
    } else {
        FUZZ_CHECK(s_first.devNamesSize <= kMaxDevNamesBytes && s_first.devModeSize <= kMaxDevModeBytes);
        const size_t built = BuildPrintSettingsImage(s_first, s_image, sizeof s_image);
        FUZZ_CHECK(built > 0 && built % 4 == 0 && built <= size + 3);
        FUZZ_CHECK(ParsePrintSettings(s_image, built, &s_again) == PrintSettingsOutcome::Loaded);
        FUZZ_CHECK(SameSettings(s_first, s_again));
    }
    if (size % 2 == 1) {
        EnsureFuzzDataFolder();
        WriteFuzzFile(kPrintSettingsFile, data, size);
        FUZZ_CHECK(LoadPrintSettingsFile() == outcome);
        FUZZ_CHECK(SameSettings(g_printSettings, s_first));
        ReturnToFuzzStartFolder();
    }
    return 0;
}

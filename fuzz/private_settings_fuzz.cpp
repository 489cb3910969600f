// Fuzz target: the private settings image vlmra_p2.dat at start-up. The
// input is the file. The loaded image must be the file's (or zeros for a
// short file) with only the data source, the broker's limits and the
// automatic-order switch normalised, and a saved image loads back as it was.
#include "FuzzSupport.h"

#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kImageBytes = sizeof(PrivateSettingsImage);
constexpr uint8_t kScrambleKey = 0xd3;

// The start-up rules on an image as read.
void Normalise(PrivateSettingsImage* image)
{
    if (image->dataSource == 1) image->dataService2.selected = 1;
    else if (image->dataSource == 2) image->dataService2.selected = 0;
    else if (image->dataService2.selected != 0) image->dataSource = 1;
    if (image->pollIntervalSeconds < 1 || image->pollIntervalSeconds > 10) image->pollIntervalSeconds = 8;
    if (image->dailyApiLimit < 3000 || image->dailyApiLimit > 10000) image->dailyApiLimit = 10000;
    if (image->slowDown != 2) image->slowDown = 1;
    if (image->batchSize != 30 && image->batchSize != 60 && image->batchSize != 120) image->batchSize = 0;
    image->autoOrderSwitch = 0;
}

void CheckRanges(const PrivateSettingsImage& image)
{
    FUZZ_CHECK(image.pollIntervalSeconds >= 1 && image.pollIntervalSeconds <= 10);
    FUZZ_CHECK(image.dailyApiLimit >= 3000 && image.dailyApiLimit <= 10000);
    FUZZ_CHECK(image.slowDown == 1 || image.slowDown == 2);
    FUZZ_CHECK(image.batchSize == 0 || image.batchSize == 30 || image.batchSize == 60 || image.batchSize == 120);
    FUZZ_CHECK(image.autoOrderSwitch == 0);
    if (image.dataSource == 1) FUZZ_CHECK(image.dataService2.selected != 0);
    if (image.dataSource == 2) FUZZ_CHECK(image.dataService2.selected == 0);
    if (image.dataService2.selected != 0) FUZZ_CHECK(image.dataSource == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile("vlmra_p2.dat", data, size);
    static PrivateSettingsImage expected;
    memset(&expected, 0, kImageBytes);
    if (size >= kImageBytes) {
        memcpy(&expected, data, kImageBytes);
        XorBuffer(&expected, kImageBytes, kScrambleKey);
    }
    Normalise(&expected);

    memset(&g_privateSettings, 0x5A, kImageBytes);
    LoadPrivateSettings();
    FUZZ_CHECK(g_uiEventLog.errorBoxes == 0);
    CheckRanges(g_privateSettings);
    FUZZ_CHECK(memcmp(&expected, &g_privateSettings, kImageBytes) == 0);

    // The saved image loads back with the same rules applied once more: a
    // set flag of a value other than 1 that made the data source 1 becomes 1.
    FUZZ_CHECK(SavePrivateSettings() == 0);
    FUZZ_CHECK(memcmp(&expected, &g_privateSettings, kImageBytes) == 0);
    Normalise(&expected);
    memset(&g_privateSettings, 0, kImageBytes);
    LoadPrivateSettings();
    FUZZ_CHECK(memcmp(&expected, &g_privateSettings, kImageBytes) == 0);
    ReturnToFuzzStartFolder();
    return 0;
}

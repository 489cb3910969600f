// Fuzz target: the private settings image vlmra_p2.dat at start-up. The
// input is the file. Every field the program reads is within its range after
// the load (switches 0 or 1, limits, dates, texts that end in their field,
// fonts that make sense); a file that needed any field cleaned is kept aside,
// told once and loads with every online switch off; a whole file loads as
// it was with only the data source and the broker's unset limits settled.
// The saved image loads back as it was, as a whole file.
#include "FuzzSupport.h"

#include "observers/UiEventLog.h"
#include "stockdb/ImageFieldRules.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kImageBytes = sizeof(PrivateSettingsImage);
constexpr uint8_t kScrambleKey = 0xd3;
constexpr size_t kBrokerRealtime = offsetof(PrivateSettingsImage, brokerLogin) + 12;

// The start-up rules on a whole image as read.
void Normalise(PrivateSettingsImage* image)
{
    if (image->dataSource == 1) image->dataService2.selected = 1;
    else if (image->dataSource == 2) image->dataService2.selected = 0;
    else if (image->dataService2.selected != 0) image->dataSource = 1;
    if (image->pollIntervalSeconds == 0) image->pollIntervalSeconds = 8;
    if (image->dailyApiLimit == 0) image->dailyApiLimit = 10000;
    if (image->slowDown == 0) image->slowDown = 1;
    image->autoOrderSwitch = 0;
}

uint32_t BrokerRealtime(const PrivateSettingsImage& image)
{
    uint32_t value;
    memcpy(&value, reinterpret_cast<const uint8_t*>(&image) + kBrokerRealtime, sizeof value);
    return value;
}

void CheckRanges(const PrivateSettingsImage& image)
{
    FUZZ_CHECK(image.pollIntervalSeconds >= 1 && image.pollIntervalSeconds <= 10);
    FUZZ_CHECK(image.dailyApiLimit >= 3000 && image.dailyApiLimit <= 10000);
    FUZZ_CHECK(image.slowDown == 1 || image.slowDown == 2);
    FUZZ_CHECK(image.batchSize == 0 || image.batchSize == 30 || image.batchSize == 60 || image.batchSize == 120);
    FUZZ_CHECK(image.autoOrderSwitch == 0);
    FUZZ_CHECK(image.dataSource >= 0 && image.dataSource <= 2);
    FUZZ_CHECK(image.dataService2.selected == (image.dataSource == 1 ? 1 : 0));
    FUZZ_CHECK(image.realtimeFeedOn <= 1 && image.brokerFetchAllowed <= 1 && image.autoPastFetchOn <= 1);
    FUZZ_CHECK(BrokerRealtime(image) <= 1);
    FUZZ_CHECK(IsDateOrZero(image.lastAutoBackupDate) && IsDateOrZero(image.apiCounterDay));
    FUZZ_CHECK(IsEndedCleanText(image.dataService2.userId, sizeof image.dataService2.userId));
    FUZZ_CHECK(IsEndedCleanText(image.dataService2.host, sizeof image.dataService2.host));
    FUZZ_CHECK(IsEndedCleanText(image.classicService.password, sizeof image.classicService.password));
    FUZZ_CHECK(IsStoredFontUsable(image.programFont) && IsStoredFontUsable(image.memoFont));
}

void CheckOnlineOff(const PrivateSettingsImage& image)
{
    FUZZ_CHECK(image.realtimeFeedOn == 0 && image.brokerFetchAllowed == 0 && image.autoPastFetchOn == 0);
    FUZZ_CHECK(BrokerRealtime(image) == 0);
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

    ResetUiEventLog();
    memset(&g_privateSettings, 0x5A, kImageBytes);
    LoadPrivateSettings();
    FUZZ_CHECK(g_uiEventLog.errorBoxes == 0);
    CheckRanges(g_privateSettings);
    const bool damaged = g_uiEventLog.messages > 0;
    FUZZ_CHECK(g_uiEventLog.messages <= 1);
    FUZZ_CHECK(TakeFuzzKeptCopies("vlmra_p2_damaged_") == (damaged ? 1 : 0));
    if (damaged) CheckOnlineOff(g_privateSettings);
    else FUZZ_CHECK(memcmp(&expected, &g_privateSettings, kImageBytes) == 0);

    // The saved image is whole: it loads back as it was, without a message.
    static PrivateSettingsImage saved;
    saved = g_privateSettings;
    FUZZ_CHECK(SavePrivateSettings() == 0);
    FUZZ_CHECK(memcmp(&saved, &g_privateSettings, kImageBytes) == 0);
    memset(&g_privateSettings, 0, kImageBytes);
    LoadPrivateSettings();
    FUZZ_CHECK(g_uiEventLog.messages == (damaged ? 1 : 0));
    FUZZ_CHECK(memcmp(&saved, &g_privateSettings, kImageBytes) == 0);
    ReturnToFuzzStartFolder();
    return 0;
}

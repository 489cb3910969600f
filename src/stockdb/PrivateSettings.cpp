#include "stockdb/PrivateSettings.h"

#include "platform/Platform.h"
#include "stockdb/QuietSettingsSaves.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <cstring>

PrivateSettingsImage g_privateSettings;

namespace {

constexpr char kPrivateSettingsFile[] = "vlmra_p2.dat";
constexpr int32_t kDefaultPollSeconds = 8;
constexpr int32_t kDefaultDailyLimit = 10000;

int32_t s_privateReadError = 0;

void NormalisePrivateSettings()
{
    PrivateSettingsImage& image = g_privateSettings;
    if (image.dataSource == 1) image.dataService2.selected = 1;
    else if (image.dataSource == 2) image.dataService2.selected = 0;
    else if (image.dataService2.selected) image.dataSource = 1;
    if (image.pollIntervalSeconds < 1 || image.pollIntervalSeconds > 10) image.pollIntervalSeconds = kDefaultPollSeconds;
    if (image.dailyApiLimit < 3000 || image.dailyApiLimit > 10000) image.dailyApiLimit = kDefaultDailyLimit;
    if (image.slowDown != 2) image.slowDown = 1;
    if (image.batchSize != 30 && image.batchSize != 60 && image.batchSize != 120) image.batchSize = 0;
    image.autoOrderSwitch = 0;
}

}  // namespace

void LoadPrivateSettings()
{
    s_privateReadError = 0;
    MakeDataRootCurrent();
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    int64_t size = 0;
    int32_t error = QueryFileSize(kPrivateSettingsFile, &size);
    if (error == 0 && size >= static_cast<int64_t>(sizeof(PrivateSettingsImage)))
        error = ReadFilePrefix(kPrivateSettingsFile, &g_privateSettings, sizeof g_privateSettings);
    if (error == 0 && size >= static_cast<int64_t>(sizeof(PrivateSettingsImage))) {
        XorBuffer(&g_privateSettings, sizeof g_privateSettings, kSettingsXorKey);
    } else if (error && !IsMissingFileError(error)) {
        // Held by another program or damaged: the logins it holds must
        // survive this run.
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        s_privateReadError = error;
        ShowErrorCodeBox(GetMainWindowRef(), error);
    }
    NormalisePrivateSettings();
}

int32_t SavePrivateSettings()
{
    if (s_privateReadError) return s_privateReadError;
    return WriteScrambledFile(kPrivateSettingsFile, &g_privateSettings, sizeof g_privateSettings);
}

int32_t SavePrivateSettingsQuietly()
{
    if (s_privateReadError) return s_privateReadError;
    return WriteScrambledFileQuietly(kPrivateSettingsFile, &g_privateSettings, sizeof g_privateSettings);
}

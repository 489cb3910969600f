#include "stockdb/PrivateSettings.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/ImageFieldRules.h"
#include "stockdb/PrivateSettingsTexts.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <cstddef>
#include <cstring>

PrivateSettingsImage g_privateSettings;

namespace {

constexpr char kPrivateSettingsFile[] = "vlmra_p2.dat";
constexpr int32_t kDefaultPollSeconds = 8;
constexpr int32_t kDefaultDailyLimit = 10000;
constexpr int32_t kDefaultSlowDown = 1;

// The broker login block as the data-source dialog fills it: three words of
// its own, the real-time option, the user id and the password.
constexpr size_t kBrokerRealtimeOffset = offsetof(PrivateSettingsImage, brokerLogin) + 12;
constexpr size_t kBrokerUserOffset = offsetof(PrivateSettingsImage, brokerLogin) + 16;
constexpr size_t kBrokerUserBytes = 64;
constexpr size_t kBrokerPasswordOffset = offsetof(PrivateSettingsImage, brokerLogin) + 80;
constexpr size_t kBrokerPasswordBytes = 72;
// The first word of the further broker settings: the date of the broker's
// document-update notice last shown.
constexpr size_t kDocumentNoticeOffset = offsetof(PrivateSettingsImage, brokerSettings);
// Far above the highest daily limit: the counter counts on past the limit
// while the calls already sent come back.
constexpr int64_t kMostCallsCounted = 1000000;

#define PRIVATE_FIELD(field) #field, offsetof(PrivateSettingsImage, field)
#define SERVICE2_FIELD(field) \
    "dataService2." #field, offsetof(PrivateSettingsImage, dataService2) + offsetof(DataServiceLoginBlock, field)
#define CLASSIC_FIELD(field) \
    "classicService." #field, offsetof(PrivateSettingsImage, classicService) + offsetof(ClassicServiceAccount, field)

// Every field the program reads. The broker's four limits also accept 0,
// which images written before they existed hold there: those are set to
// their defaults without counting as damage.
const FieldRule kPrivateRules[] = {
    FlagRule(PRIVATE_FIELD(autoOrderSwitch), FieldType::I32),
    FlagRule("brokerLogin.realtime", kBrokerRealtimeOffset, FieldType::U32),
    TextRule("brokerLogin.userId", kBrokerUserOffset, kBrokerUserBytes),
    TextRule("brokerLogin.password", kBrokerPasswordOffset, kBrokerPasswordBytes),
    FlagRule(SERVICE2_FIELD(selected), FieldType::I32),
    TextRule(SERVICE2_FIELD(userId), sizeof(DataServiceLoginBlock::userId)),
    TextRule(SERVICE2_FIELD(password), sizeof(DataServiceLoginBlock::password)),
    TextRule(SERVICE2_FIELD(loginHash), sizeof(DataServiceLoginBlock::loginHash)),
    TextRule(SERVICE2_FIELD(host), sizeof(DataServiceLoginBlock::host)),
    DateRule(PRIVATE_FIELD(lastAutoBackupDate)),
    FlagRule(PRIVATE_FIELD(realtimeFeedOn), FieldType::U8),
    FlagRule(PRIVATE_FIELD(brokerFetchAllowed), FieldType::U8),
    FlagRule(PRIVATE_FIELD(autoPastFetchOn), FieldType::U8),
    RangeRule(PRIVATE_FIELD(dataSource), FieldType::I32, 0, 2),
    DateRule(PRIVATE_FIELD(lastBrokerMasterDate)),
    DateRule(PRIVATE_FIELD(apiCounterDay)),
    RangeRule(PRIVATE_FIELD(apiCallsToday), FieldType::I32, 0, kMostCallsCounted),
    RangeOrRule(PRIVATE_FIELD(pollIntervalSeconds), FieldType::I32, 1, 10, 0),
    RangeOrRule(PRIVATE_FIELD(dailyApiLimit), FieldType::I32, 3000, 10000, 0),
    OneOfRule(PRIVATE_FIELD(slowDown), FieldType::I32, 0, 1, 2, 2),
    OneOfRule(PRIVATE_FIELD(batchSize), FieldType::I32, 0, 30, 60, 120),
    DateRule("brokerSettings document notice", kDocumentNoticeOffset),
    TextRule(CLASSIC_FIELD(userId), sizeof(ClassicServiceAccount::userId)),
    TextRule(CLASSIC_FIELD(password), sizeof(ClassicServiceAccount::password)),
};

int32_t s_privateReadError = 0;
// Set when a damaged vlmra_p2.dat could not be moved aside: it stays as it
// is for this run.
bool s_privateLeftAlone = false;

// The image of a missing file: zeros with the broker's defaults.
void MakePrivateDefaults(PrivateSettingsImage* image)
{
    memset(image, 0, sizeof *image);
    image->pollIntervalSeconds = kDefaultPollSeconds;
    image->dailyApiLimit = kDefaultDailyLimit;
    image->slowDown = kDefaultSlowDown;
}

int RepairStoredFont(uint8_t (&font)[kLogFontBytes])
{
    if (IsStoredFontUsable(font)) return 0;
    memset(font, 0, sizeof font);
    return 1;
}

// Everything that goes online or places orders by itself waits for the
// user's own command again.
void SwitchOnlineWorkOff(PrivateSettingsImage* image)
{
    image->realtimeFeedOn = 0;
    image->brokerFetchAllowed = 0;
    image->autoPastFetchOn = 0;
    image->autoOrderSwitch = 0;
    const uint32_t off = 0;
    memcpy(reinterpret_cast<uint8_t*>(image) + kBrokerRealtimeOffset, &off, sizeof off);
}

void NormalisePrivateSettings()
{
    PrivateSettingsImage& image = g_privateSettings;
    if (image.dataSource == 1) image.dataService2.selected = 1;
    else if (image.dataSource == 2) image.dataService2.selected = 0;
    else if (image.dataService2.selected) image.dataSource = 1;
    if (image.pollIntervalSeconds < 1 || image.pollIntervalSeconds > 10) image.pollIntervalSeconds = kDefaultPollSeconds;
    if (image.dailyApiLimit < 3000 || image.dailyApiLimit > 10000) image.dailyApiLimit = kDefaultDailyLimit;
    if (image.slowDown != 2) image.slowDown = kDefaultSlowDown;
    if (image.batchSize != 30 && image.batchSize != 60 && image.batchSize != 120) image.batchSize = 0;
    image.autoOrderSwitch = 0;
}

// A vlmra_p2.dat with fields the program cannot use: the file is moved
// aside and told once, so that the exit writes the cleaned image in its
// place; one that cannot be moved is not written over in this run.
void SetPrivateFileAside()
{
    char kept[64] = "";
    const int32_t keepError = MoveDamagedFileAside(kPrivateSettingsFile, kept, sizeof kept);
    s_privateLeftAlone = keepError != 0;
    TellDamagedFileFallBack(kTextPrivateFieldsDefaulted, kPrivateSettingsFile, keepError, kept);
}

}  // namespace

int RepairPrivateSettingsFields(PrivateSettingsImage* image)
{
    PrivateSettingsImage defaults;
    MakePrivateDefaults(&defaults);
    int taken = RepairFields(image, &defaults, kPrivateRules);
    taken += RepairStoredFont(image->memoFont);
    taken += RepairStoredFont(image->programFont);
    if (taken > 0) SwitchOnlineWorkOff(image);
    return taken;
}

void LoadPrivateSettings()
{
    s_privateReadError = 0;
    s_privateLeftAlone = false;
    MakeDataRootCurrent();
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    int64_t size = 0;
    int32_t error = QueryFileSize(kPrivateSettingsFile, &size);
    const bool whole = error == 0 && size >= static_cast<int64_t>(sizeof(PrivateSettingsImage));
    if (whole) error = ReadFilePrefix(kPrivateSettingsFile, &g_privateSettings, sizeof g_privateSettings);
    if (error == 0 && whole) {
        XorBuffer(&g_privateSettings, sizeof g_privateSettings, kSettingsXorKey);
        if (RepairPrivateSettingsFields(&g_privateSettings) > 0) SetPrivateFileAside();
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
    if (s_privateLeftAlone) return kNothingSaved;
    return WriteScrambledFile(kPrivateSettingsFile, &g_privateSettings, sizeof g_privateSettings);
}

int32_t SavePrivateSettingsQuietly()
{
    if (s_privateReadError) return s_privateReadError;
    if (s_privateLeftAlone) return kNothingSaved;
    return WriteScrambledFileQuietly(kPrivateSettingsFile, &g_privateSettings, sizeof g_privateSettings);
}

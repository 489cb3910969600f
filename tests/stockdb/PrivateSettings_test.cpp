// The private settings image vlmra_p2.dat: sizes taken and refused, the
// normalisation of the data source and the broker's limits at start-up,
// scrambling and round trips, and the logins surviving unreadable loads and
// failed saves.
#include "support/DataFolder.h"
#include "SettingsFileFaults.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kPrivateFile[] = "vlmra_p2.dat";
constexpr size_t kImageBytes = 4072;
constexpr uint8_t kScrambleKey = 0xd3;

static_assert(sizeof(PrivateSettingsImage) == kImageBytes);

Bytes Scrambled(const PrivateSettingsImage& image) { return XorWithKey(&image, sizeof image, kScrambleKey); }

// An image that the start-up normalisation keeps as it stands, with logins,
// fonts and broker settings in every field.
PrivateSettingsImage SettledImage()
{
    PrivateSettingsImage image;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
    for (size_t i = 0; i < sizeof image; ++i) bytes[i] = static_cast<uint8_t>(7 * i + 3);
    image.autoOrderSwitch = 0;
    image.dataSource = 1;
    image.dataService2.selected = 1;
    snprintf(image.dataService2.userId, sizeof image.dataService2.userId, "investor");
    snprintf(image.dataService2.password, sizeof image.dataService2.password, "secret");
    image.lastAutoBackupDate = PackDate(2024, 3, 1);
    image.pollIntervalSeconds = 3;
    image.dailyApiLimit = 5000;
    image.slowDown = 2;
    image.batchSize = 60;
    return image;
}

// The image of a missing file: zero with the broker's defaults.
PrivateSettingsImage NormalisedZeroImage()
{
    PrivateSettingsImage image;
    memset(&image, 0, sizeof image);
    image.pollIntervalSeconds = 8;
    image.dailyApiLimit = 10000;
    image.slowDown = 1;
    image.batchSize = 0;
    return image;
}

class PrivateSettingsTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
    }

    const PrivateSettingsImage& LoadFrom(const Bytes& file)
    {
        WriteBytes(kPrivateFile, file);
        memset(&g_privateSettings, 0x5A, sizeof g_privateSettings);
        LoadPrivateSettings();
        return g_privateSettings;
    }
    const PrivateSettingsImage& LoadFrom(const PrivateSettingsImage& image) { return LoadFrom(Scrambled(image)); }
};

TEST_F(PrivateSettingsTest, MissingFileGivesZerosWithTheBrokerDefaults)
{
    memset(&g_privateSettings, 0x5A, sizeof g_privateSettings);
    LoadPrivateSettings();
    EXPECT_TRUE(SameImageBytes(NormalisedZeroImage(), g_privateSettings));
    EXPECT_FALSE(Exists(kPrivateFile)) << "a load never writes";
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

TEST_F(PrivateSettingsTest, FileSizeDecidesBetweenTheImageAndZeros)
{
    struct SizeCase {
        const char* name;
        long delta;
        bool taken;
    };
    const SizeCase cases[] = {
        {"exact size", 0, true},
        {"longer: the first 4072 bytes", 64, true},
        {"one byte short", -1, false},
        {"empty", -static_cast<long>(kImageBytes), false},
    };
    const PrivateSettingsImage stored = SettledImage();
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Scrambled(stored);
        file.resize(file.size() + c.delta, 0x7F);
        LoadFrom(file);
        EXPECT_TRUE(SameImageBytes(c.taken ? stored : NormalisedZeroImage(), g_privateSettings));
    }
}

TEST_F(PrivateSettingsTest, PollIntervalZeroAndLimit20000ReadBackAsEightAndTenThousand)
{
    PrivateSettingsImage stored = SettledImage();
    stored.pollIntervalSeconds = 0;
    stored.dailyApiLimit = 20000;
    const PrivateSettingsImage& loaded = LoadFrom(stored);
    EXPECT_EQ(loaded.pollIntervalSeconds, 8);
    EXPECT_EQ(loaded.dailyApiLimit, 10000);
}

TEST_F(PrivateSettingsTest, AllFourBrokerLimitsOutOfRangeAtOnceLoadAsTheirDefaults)
{
    PrivateSettingsImage stored = SettledImage();
    stored.pollIntervalSeconds = 0;
    stored.dailyApiLimit = 20000;
    stored.slowDown = 0;
    stored.batchSize = 45;
    const PrivateSettingsImage& loaded = LoadFrom(stored);
    EXPECT_EQ(loaded.pollIntervalSeconds, 8);
    EXPECT_EQ(loaded.dailyApiLimit, 10000);
    EXPECT_EQ(loaded.slowDown, 1);
    EXPECT_EQ(loaded.batchSize, 0);
}

TEST_F(PrivateSettingsTest, BrokerLimitsOutsideTheirRangesTakeTheirDefaults)
{
    struct LimitCase {
        const char* name;
        int32_t PrivateSettingsImage::*field;
        int32_t stored;
        int32_t loaded;
    };
    const LimitCase cases[] = {
        {"poll 0", &PrivateSettingsImage::pollIntervalSeconds, 0, 8},
        {"poll -1", &PrivateSettingsImage::pollIntervalSeconds, -1, 8},
        {"poll 1", &PrivateSettingsImage::pollIntervalSeconds, 1, 1},
        {"poll 10", &PrivateSettingsImage::pollIntervalSeconds, 10, 10},
        {"poll 11", &PrivateSettingsImage::pollIntervalSeconds, 11, 8},
        {"limit 2999", &PrivateSettingsImage::dailyApiLimit, 2999, 10000},
        {"limit 3000", &PrivateSettingsImage::dailyApiLimit, 3000, 3000},
        {"limit 10000", &PrivateSettingsImage::dailyApiLimit, 10000, 10000},
        {"limit 10001", &PrivateSettingsImage::dailyApiLimit, 10001, 10000},
        {"limit -5000", &PrivateSettingsImage::dailyApiLimit, -5000, 10000},
        {"slow-down 0", &PrivateSettingsImage::slowDown, 0, 1},
        {"slow-down 1", &PrivateSettingsImage::slowDown, 1, 1},
        {"slow-down 2", &PrivateSettingsImage::slowDown, 2, 2},
        {"slow-down 3", &PrivateSettingsImage::slowDown, 3, 1},
        {"batch 0", &PrivateSettingsImage::batchSize, 0, 0},
        {"batch 30", &PrivateSettingsImage::batchSize, 30, 30},
        {"batch 60", &PrivateSettingsImage::batchSize, 60, 60},
        {"batch 120", &PrivateSettingsImage::batchSize, 120, 120},
        {"batch 45", &PrivateSettingsImage::batchSize, 45, 0},
        {"batch -30", &PrivateSettingsImage::batchSize, -30, 0},
        {"batch 240", &PrivateSettingsImage::batchSize, 240, 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateSettingsImage stored = SettledImage();
        stored.*c.field = c.stored;
        PrivateSettingsImage expected = stored;
        expected.*c.field = c.loaded;
        EXPECT_TRUE(SameImageBytes(expected, LoadFrom(stored)));
    }
}

TEST_F(PrivateSettingsTest, DataSourceAndSelectedFlagAreMadeToAgree)
{
    struct SourceCase {
        int32_t source, selected;
        int32_t loadedSource, loadedSelected;
    };
    const SourceCase cases[] = {
        {0, 0, 0, 0},   // the classic price service
        {1, 0, 1, 1},   // the second service sets its flag
        {1, 1, 1, 1},
        {1, 7, 1, 1},
        {2, 1, 2, 0},   // the broker clears it
        {2, 0, 2, 0},
        {0, 1, 1, 1},   // a set flag makes any other source the second service
        {5, 3, 1, 3},
        {5, 0, 5, 0},
        {-1, 1, 1, 1},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source << ", selected " << c.selected);
        PrivateSettingsImage stored = SettledImage();
        stored.dataSource = c.source;
        stored.dataService2.selected = c.selected;
        PrivateSettingsImage expected = stored;
        expected.dataSource = c.loadedSource;
        expected.dataService2.selected = c.loadedSelected;
        EXPECT_TRUE(SameImageBytes(expected, LoadFrom(stored)));
    }
}

TEST_F(PrivateSettingsTest, AutomaticOrdersAreSwitchedOffAtStart)
{
    PrivateSettingsImage stored = SettledImage();
    stored.autoOrderSwitch = 1;
    PrivateSettingsImage expected = stored;
    expected.autoOrderSwitch = 0;
    EXPECT_TRUE(SameImageBytes(expected, LoadFrom(stored)));
}

TEST_F(PrivateSettingsTest, SaveWritesEveryByteXoredWithD3AndLoadGivesItBack)
{
    g_privateSettings = SettledImage();
    g_privateSettings.pollIntervalSeconds = 5;
    const PrivateSettingsImage before = g_privateSettings;
    ASSERT_EQ(SavePrivateSettings(), 0);
    EXPECT_TRUE(SameImageBytes(before, g_privateSettings)) << "the image in memory is not touched";
    Bytes file = ReadBytes(kPrivateFile);
    ASSERT_EQ(file.size(), kImageBytes);
    EXPECT_EQ(file[0x234], 0xD6);   // 5 ^ 0xd3
    EXPECT_EQ(file[0x235], 0xD3);
    EXPECT_EQ(file, Scrambled(before));
    EXPECT_FALSE(Exists("vlmra_p2.dat.~tmp"));

    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    LoadPrivateSettings();
    EXPECT_TRUE(SameImageBytes(before, g_privateSettings));
}

TEST_F(PrivateSettingsTest, UnreadableFileIsReportedAndItsLoginsNeverOverwritten)
{
    const PrivateSettingsImage users = SettledImage();
    const Bytes original = Scrambled(users);
    for (SettingsFaultPlan plan : ReadFaultsOn(kPrivateFile)) {
        SCOPED_TRACE(DescribeFault(plan));
        WriteBytes(kPrivateFile, original);
        ResetUiEventLog();
        memset(&g_privateSettings, 0x5A, sizeof g_privateSettings);
        StartFileFault(&plan);
        LoadPrivateSettings();
        StopFileFault();

        EXPECT_GE(g_uiEventLog.errorBoxes, 1);
        EXPECT_EQ(g_uiEventLog.lastErrorCode, plan.error);
        EXPECT_TRUE(SameImageBytes(NormalisedZeroImage(), g_privateSettings));

        g_privateSettings.dataSource = 2;
        EXPECT_NE(SavePrivateSettings(), 0) << "the empty image is not saved over the logins";
        EXPECT_EQ(ReadBytes(kPrivateFile), original);
    }
    // A later readable load clears the refusal.
    WriteBytes(kPrivateFile, original);
    LoadPrivateSettings();
    EXPECT_TRUE(SameImageBytes(users, g_privateSettings));
    EXPECT_EQ(SavePrivateSettings(), 0);
}

TEST_F(PrivateSettingsTest, FailedSaveKeepsTheOldFileWithItsLoginsAndIsReported)
{
    const Bytes original = Scrambled(SettledImage());
    for (SettingsFaultPlan plan : SaveFaultsOn(kPrivateFile)) {
        SCOPED_TRACE(DescribeFault(plan));
        LoadFrom(original);
        snprintf(g_privateSettings.dataService2.password, sizeof g_privateSettings.dataService2.password, "changed");
        const PrivateSettingsImage before = g_privateSettings;
        ResetUiEventLog();
        StartFileFault(&plan);
        int32_t result = SavePrivateSettings();
        StopFileFault();
        EXPECT_EQ(result, plan.error);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
        EXPECT_EQ(g_uiEventLog.lastErrorCode, plan.error);
        EXPECT_EQ(ReadBytes(kPrivateFile), original) << "the old file is neither deleted nor damaged";
        EXPECT_FALSE(Exists("vlmra_p2.dat.~tmp"));
        EXPECT_TRUE(SameImageBytes(before, g_privateSettings));
    }
}

}  // namespace

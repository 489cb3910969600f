// The private settings image vlmra_p2.dat: sizes taken and refused, the
// normalisation of the data source and the broker's limits at start-up,
// scrambling and round trips, and the logins surviving unreadable loads and
// failed saves.
#include "observers/UiEventLog.h"
#include "support/DataFolder.h"
#include "SettingsFileFaults.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/PrivateSettingsTexts.h"
#include "stockdb/StockDbHooks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Relative name, written and read in the data folder that DataFolderTest prepares. The tests
// compare whole files, so a changed name, size or key makes nearly all of them fail at once.
constexpr char kPrivateFile[] = "vlmra_p2.dat";
constexpr size_t kImageBytes = 4072;
// XOR with one key byte is its own inverse, so the same operation scrambles and unscrambles. A
// zero byte of the image stands in the file as 0xD3, and a 5 as 0xD6.
constexpr uint8_t kScrambleKey = 0xd3;

// The offsets and byte comparisons below hold only for this exact layout. A field added or padded
// differently stops the build here instead of shifting the stored logins.
static_assert(sizeof(PrivateSettingsImage) == kImageBytes);

// The expected file is built here apart from SavePrivateSettings, so a save is checked against a
// second calculation and not against its own output.
Bytes Scrambled(const PrivateSettingsImage& image) { return XorWithKey(&image, sizeof image, kScrambleKey); }

// The broker login block: its real-time option, user id and password.
constexpr size_t kBrokerRealtime = offsetof(PrivateSettingsImage, brokerLogin) + 12;
// The user id takes the 64 bytes from offset 16 up to the password at offset 80. The cases below
// fill or clear exactly that span.
constexpr size_t kBrokerUser = offsetof(PrivateSettingsImage, brokerLogin) + 16;
constexpr size_t kBrokerPassword = offsetof(PrivateSettingsImage, brokerLogin) + 80;

// Copies raw bytes to an offset, for fields reached by position instead of by member name; memcpy
// also avoids any alignment demand. Nothing is checked here: offset plus size must stay inside the
// image.
void WriteAt(PrivateSettingsImage* image, size_t offset, const void* value, size_t size)
{
    memcpy(reinterpret_cast<uint8_t*>(image) + offset, value, size);
}

// A LOGFONT record as the font dialog gives it: 16 pixels, normal weight,
// Shift-JIS, the face named.
void MakeFont(uint8_t (&font)[kLogFontBytes], const char* face)
{
    // Clearing first leaves width, escapement, orientation, italic, underline and strike-out at 0,
    // and zeros behind the face name, so equal arguments give equal bytes.
    memset(font, 0, sizeof font);
    // In a LOGFONT a negative height asks for a character height, a positive one for a cell
    // height, so -16 is a normal value and no sign of damage.
    const int32_t height = -16, weight = 400;
    memcpy(font, &height, sizeof height);
    memcpy(font + 16, &weight, sizeof weight);
    font[23] = 128;    // SHIFTJIS_CHARSET
    font[24] = 3;      // OUT_STROKE_PRECIS
    font[25] = 2;      // CLIP_STROKE_PRECIS
    font[26] = 1;      // DRAFT_QUALITY
    font[27] = 0x31;   // FIXED_PITCH | FF_ROMAN
    // The name is cut to kFontFaceBytes - 1 characters and ends in a zero, so this helper cannot
    // make a face without its end; the case for that fills the bytes itself.
    snprintf(reinterpret_cast<char*>(font + kFontFaceOffset), kFontFaceBytes, "%s", face);
}

// An image that the start-up normalisation keeps as it stands, with logins,
// fonts and broker settings in every field; the bytes that nothing reads
// carry values of their own (the online switches are off here).
PrivateSettingsImage SettledImage()
{
    PrivateSettingsImage image;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats: byte 0 is 3,
    // byte 1 is 10, byte 37 is 262 - 256 = 6. A load that shifts or clears a byte nobody names
    // therefore shows in the comparison. Each field that the load checks has to be set below, or
    // the pattern would count as damage.
    for (size_t i = 0; i < sizeof image; ++i) bytes[i] = static_cast<uint8_t>(7 * i + 3);
    // A load clears this switch whatever it holds, so any other value would not come back as
    // stored.
    image.autoOrderSwitch = 0;
    const uint32_t realtime = 0;
    WriteAt(&image, kBrokerRealtime, &realtime, sizeof realtime);
    // The sizes 7 and 5 count the terminating zero. Behind it the byte pattern stays, so the tests
    // also require that a load leaves the rest of a valid text field alone.
    WriteAt(&image, kBrokerUser, "trader", 7);
    WriteAt(&image, kBrokerPassword, "pass", 5);
    // Source 1 and a selected flag of 1 agree with each other, so the load has nothing to adjust.
    image.dataSource = 1;
    image.dataService2.selected = 1;
    snprintf(image.dataService2.userId, sizeof image.dataService2.userId, "investor");
    snprintf(image.dataService2.password, sizeof image.dataService2.password, "secret");
    snprintf(image.dataService2.loginHash, sizeof image.dataService2.loginHash, "0123abcd");
    snprintf(image.dataService2.host, sizeof image.dataService2.host, "data.example.jp");
    image.lastAutoBackupDate = PackDate(2024, 3, 1);
    image.realtimeFeedOn = 0;
    image.brokerFetchAllowed = 0;
    image.autoPastFetchOn = 0;
    // A real leap day, which the date check has to accept; one of the damaged cases uses February
    // 30 of the same year, which it has to refuse.
    image.lastBrokerMasterDate = PackDate(2024, 2, 29);
    MakeFont(image.memoFont, "MS Gothic");
    image.apiCounterDay = PackDate(2024, 3, 4);
    image.apiCallsToday = 1200;
    // The four limits lie inside their ranges and differ from their defaults: 3 against 8, 5000
    // against 10000, 2 against 1 and 60 against 0. A load that wrongly put in a default would be
    // noticed.
    image.pollIntervalSeconds = 3;
    image.dailyApiLimit = 5000;
    image.slowDown = 2;
    image.batchSize = 60;
    // An all-zero font record is the default face and counts as valid, so it has to load without a
    // message.
    memset(image.programFont, 0, sizeof image.programFont);
    const PackedDate notice = PackDate(2024, 1, 9);
    // The broker settings begin with a packed date, which the load checks like the named date
    // fields. The rest of the block keeps the byte pattern.
    WriteAt(&image, offsetof(PrivateSettingsImage, brokerSettings), &notice, sizeof notice);
    snprintf(image.classicService.userId, sizeof image.classicService.userId, "user@example.jp");
    snprintf(image.classicService.password, sizeof image.classicService.password, "classic");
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
    // Zero is a valid batch size and its own default, unlike the three limits above, for which
    // zero is out of range.
    image.batchSize = 0;
    return image;
}

// The stand-in for the installed faces: every face but one.
bool AllButNoSuchFace(const char* face) { return strcmp(face, "No Such Face") != 0; }

// The tests share the global g_privateSettings and the global hook table. The fixture clears the
// first and swaps one entry of the second, so that no test depends on what ran before it or on the
// fonts of the machine.
class PrivateSettingsTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        // The hook is kept before it is replaced, because TearDown has to put the same pointer
        // back for tests of other fixtures.
        installedFaceHook_ = g_stockDbHooks.isInstalledFace;
        g_stockDbHooks.isInstalledFace = AllButNoSuchFace;
    }
    void TearDown() override
    {
        g_stockDbHooks.isInstalledFace = installedFaceHook_;
        DataFolderTest::TearDown();
    }
    bool (*installedFaceHook_)(const char*) = nullptr;

    // Writes the file, loads it and returns a reference to the global image, not a copy. The next
    // load or save works on the same object, so a test that needs the old state has to copy it
    // first.
    const PrivateSettingsImage& LoadFrom(const Bytes& file)
    {
        WriteBytes(kPrivateFile, file);
        // Filling with 0x5A makes leftovers visible: a load that sets only some of the bytes, or
        // returns early, leaves 0x5A behind and fails the comparison.
        memset(&g_privateSettings, 0x5A, sizeof g_privateSettings);
        LoadPrivateSettings();
        return g_privateSettings;
    }
    // Takes a plain image and scrambles it. A test that needs the exact file bytes afterwards
    // scrambles them itself and calls the other overload.
    const PrivateSettingsImage& LoadFrom(const PrivateSettingsImage& image) { return LoadFrom(Scrambled(image)); }
};

TEST_F(PrivateSettingsTest, MissingFileGivesZerosWithTheBrokerDefaults)
{
    memset(&g_privateSettings, 0x5A, sizeof g_privateSettings);
    LoadPrivateSettings();
    EXPECT_TRUE(SameImageBytes(NormalisedZeroImage(), g_privateSettings));
    EXPECT_FALSE(Exists(kPrivateFile)) << "a load never writes";
    // A missing file is the normal first start, not a failure, so no error box may appear.
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

TEST_F(PrivateSettingsTest, FileSizeDecidesBetweenTheImageAndZeros)
{
    struct SizeCase {
        const char* name;
        long delta;
        bool taken;
    };
    // The deltas give files of 4072, 4136, 4071 and 0 bytes. The cast to long comes before the
    // minus sign matters: negating the unsigned size would give a huge positive number. An empty
    // file is treated like a missing one.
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
        // A negative delta cuts the end off and a positive one appends 0x7F bytes, which must not
        // reach the image. Adding a negative long to the unsigned size wraps round to the right
        // result, such as 4072 - 1 = 4071.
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

// With all four wrong together, the load has to go on after the first correction; the table test
// below changes only one limit at a time.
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
        // A pointer to member lets one loop set and check whichever limit the row names.
        int32_t PrivateSettingsImage::*field;
        int32_t stored;
        int32_t loaded;
    };
    // Both sides of each border are covered. The poll interval keeps 1 to 10, so 10 stays and 11
    // becomes 8; the daily limit keeps 3000 to 10000, so 2999 is raised to 10000. The batch size
    // is a list of 0, 30, 60 and 120 and not a range, which is why 45 falls back to 0.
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
        // The expected image starts as a copy of the stored one and differs in one field, so
        // comparing all bytes also proves that correcting one limit leaves its neighbours alone.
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
    // The order of the rules matters. An unknown source first becomes 0; then source 1 forces the
    // flag to 1, source 2 forces it to 0, and source 0 gives way to a set flag. So {-1, 1} goes
    // through {0, 1} to {1, 1}, while {2, 1} keeps its source and loses the flag.
    const SourceCase cases[] = {
        {0, 0, 0, 0},   // the classic price service
        {1, 0, 1, 1},   // the second service sets its flag
        {1, 1, 1, 1},
        {1, 7, 1, 1},
        {2, 1, 2, 0},   // the broker clears it
        {2, 0, 2, 0},
        {0, 1, 1, 1},   // a set flag makes any other source the second service
        {-1, 1, 1, 1},   // a source out of range takes 0 first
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
    // 1 is a valid stored value, yet it is cleared on load: the switch does not survive a restart
    // even in an undamaged file.
    stored.autoOrderSwitch = 1;
    PrivateSettingsImage expected = stored;
    expected.autoOrderSwitch = 0;
    EXPECT_TRUE(SameImageBytes(expected, LoadFrom(stored)));
}

TEST_F(PrivateSettingsTest, SaveWritesEveryByteXoredWithD3AndLoadGivesItBack)
{
    g_privateSettings = SettledImage();
    g_privateSettings.pollIntervalSeconds = 5;
    // The copy is taken before the save so that scrambling done in place, in the global image
    // itself, would be caught.
    const PrivateSettingsImage before = g_privateSettings;
    ASSERT_EQ(SavePrivateSettings(), 0);
    EXPECT_TRUE(SameImageBytes(before, g_privateSettings)) << "the image in memory is not touched";
    Bytes file = ReadBytes(kPrivateFile);
    ASSERT_EQ(file.size(), kImageBytes);
    // The poll interval is a little-endian 32-bit value at offset 0x234: its low byte 5 is stored
    // as 0xD6 and the zero byte after it as 0xD3. These two literals check key and position
    // without the Scrambled helper.
    EXPECT_EQ(file[0x234], 0xD6);   // 5 ^ 0xd3
    EXPECT_EQ(file[0x235], 0xD3);
    EXPECT_EQ(file, Scrambled(before));
    EXPECT_FALSE(Exists("vlmra_p2.dat.~tmp"));

    // Without this the comparison would pass even if the load did nothing, because the saved
    // values would still be in memory.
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
        // The file and the event log are set up again for each fault, so one plan cannot pass on
        // the results of the plan before it.
        WriteBytes(kPrivateFile, original);
        ResetUiEventLog();
        memset(&g_privateSettings, 0x5A, sizeof g_privateSettings);
        StartFileFault(&plan);
        LoadPrivateSettings();
        // The fault ends before the save below. The refusal must then come from the remembered
        // failed load and not from a file system that is still failing.
        StopFileFault();

        EXPECT_GE(g_uiEventLog.errorBoxes, 1);
        EXPECT_EQ(g_uiEventLog.lastErrorCode, plan.error);
        EXPECT_TRUE(SameImageBytes(NormalisedZeroImage(), g_privateSettings));

        // The image in memory now differs from the file, so a save that went through would show in
        // the bytes compared below.
        g_privateSettings.dataSource = 2;
        EXPECT_NE(SavePrivateSettings(), 0) << "the empty image is not saved over the logins";
        EXPECT_EQ(ReadBytes(kPrivateFile), original);
    }
    // A later readable load clears the refusal.
    WriteBytes(kPrivateFile, original);
    // The refusal lasts until a load succeeds, not until the program ends; the save below would
    // fail if the state stayed set.
    LoadPrivateSettings();
    EXPECT_TRUE(SameImageBytes(users, g_privateSettings));
    EXPECT_EQ(SavePrivateSettings(), 0);
}

TEST_F(PrivateSettingsTest, FailedSaveKeepsTheOldFileWithItsLoginsAndIsReported)
{
    const Bytes original = Scrambled(SettledImage());
    for (SettingsFaultPlan plan : SaveFaultsOn(kPrivateFile)) {
        SCOPED_TRACE(DescribeFault(plan));
        // Loading before the fault starts puts file and memory into the same known state and makes
        // sure that the save is not refused for an earlier failed load.
        LoadFrom(original);
        // The changed password makes the image differ from the file, so the later comparison with
        // the original bytes can tell a kept file from a rewritten one.
        snprintf(g_privateSettings.dataService2.password, sizeof g_privateSettings.dataService2.password, "changed");
        const PrivateSettingsImage before = g_privateSettings;
        ResetUiEventLog();
        StartFileFault(&plan);
        // The result is held until the fault is stopped, so that the file checks below run on a
        // working file system.
        int32_t result = SavePrivateSettings();
        StopFileFault();
        EXPECT_EQ(result, plan.error);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
        EXPECT_EQ(g_uiEventLog.lastErrorCode, plan.error);
        EXPECT_EQ(ReadBytes(kPrivateFile), original) << "the old file is neither deleted nor damaged";
        EXPECT_FALSE(Exists("vlmra_p2.dat.~tmp"));
        // The changed password stays in memory after the failure, so a later save can still write
        // it.
        EXPECT_TRUE(SameImageBytes(before, g_privateSettings));
    }
}

// ------------------------------------------------- fields out of range

constexpr char kKeptPrivateFile[] = "vlmra_p2_damaged_20261215_180000.dat";

// The settled image with every switch that goes online or orders on.
PrivateSettingsImage OnlineImage()
{
    // Only the four online switches are raised. autoOrderSwitch keeps its 0, because a load clears
    // it even in a whole file and the image would then not come back byte for byte.
    PrivateSettingsImage image = SettledImage();
    image.realtimeFeedOn = 1;
    image.brokerFetchAllowed = 1;
    image.autoPastFetchOn = 1;
    const uint32_t realtime = 1;
    WriteAt(&image, kBrokerRealtime, &realtime, sizeof realtime);
    return image;
}

// Describes what a load does to the switches once any field is damaged; the tests apply it to the
// expected image, never to the stored one.
void SwitchOnlineOff(PrivateSettingsImage* image)
{
    image->realtimeFeedOn = 0;
    image->brokerFetchAllowed = 0;
    image->autoPastFetchOn = 0;
    image->autoOrderSwitch = 0;
    const uint32_t off = 0;
    WriteAt(image, kBrokerRealtime, &off, sizeof off);
}

// One kind of damage: prepare puts the bad value into a good image, expect turns the same image
// into what the load must make of it. Both are plain function pointers, so the lambdas in the
// table may not capture anything.
struct PrivateCase {
    const char* name;
    void (*prepare)(PrivateSettingsImage* image);
    void (*expect)(PrivateSettingsImage* image);   // beside the online switches turned off
};

// The template argument fixes how many bytes are written. Naming uint32_t keeps it at four
// whatever the type of the value passed.
template <typename Field>
void Set(PrivateSettingsImage* image, size_t offset, Field value)
{
    WriteAt(image, offset, &value, sizeof value);
}

// Here at is an offset within the LOGFONT record: 0 to 16 are the 32-bit numbers from height to
// weight, 20 to 27 the single-byte attributes. With width 1 only the low byte of value is written,
// which relies on little-endian order.
void FontAttribute(PrivateSettingsImage* image, size_t at, int32_t value, size_t width)
{
    WriteAt(image, offsetof(PrivateSettingsImage, memoFont) + at, &value, width);
}
void MemoFontDefault(PrivateSettingsImage* image) { memset(image->memoFont, 0, sizeof image->memoFont); }
void MemoFace(PrivateSettingsImage* image, const char* face) { MakeFont(image->memoFont, face); }

#define P(field) offsetof(PrivateSettingsImage, field)

// Each row breaks one field. An empty expect means that switching everything off already covers
// the repair. Some repairs run through a second rule: source 3 first becomes 0, then the selected
// flag of 1 makes it 1. In the font byte 27 the low bits are the pitch and the high half is the
// family, so 3 tests the pitch and 0x61 gives a valid pitch with family 6.
const PrivateCase kPrivateCases[] = {
    {"automatic orders 2", [](PrivateSettingsImage* i) { i->autoOrderSwitch = 2; }, [](PrivateSettingsImage*) {}},
    {"broker real-time option 2", [](PrivateSettingsImage* i) { Set<uint32_t>(i, kBrokerRealtime, 2); }, [](PrivateSettingsImage*) {}},
    {"broker user id without its end", [](PrivateSettingsImage* i) { memset(reinterpret_cast<uint8_t*>(i) + kBrokerUser, 'u', 64); },
     [](PrivateSettingsImage* i) { memset(reinterpret_cast<uint8_t*>(i) + kBrokerUser, 0, 64); }},
    {"broker password with a control character", [](PrivateSettingsImage* i) { WriteAt(i, kBrokerPassword, "pa\x07ss", 6); },
     [](PrivateSettingsImage* i) { memset(reinterpret_cast<uint8_t*>(i) + kBrokerPassword, 0, 72); }},
    {"second service selected 7", [](PrivateSettingsImage* i) { i->dataService2.selected = 7; },
     [](PrivateSettingsImage* i) { i->dataService2.selected = 1; }},   // 0, then the data source's rule
    {"second service host without its end", [](PrivateSettingsImage* i) { memset(i->dataService2.host, 'h', sizeof i->dataService2.host); },
     [](PrivateSettingsImage* i) { memset(i->dataService2.host, 0, sizeof i->dataService2.host); }},
    {"second service hash with a line break", [](PrivateSettingsImage* i) { snprintf(i->dataService2.loginHash, 64, "ab\ncd"); },
     [](PrivateSettingsImage* i) { memset(i->dataService2.loginHash, 0, sizeof i->dataService2.loginHash); }},
    {"last backup date of month 0", [](PrivateSettingsImage* i) { i->lastAutoBackupDate = PackDate(2024, 0, 1); },
     [](PrivateSettingsImage* i) { i->lastAutoBackupDate = 0; }},
    {"real-time feed 2", [](PrivateSettingsImage* i) { i->realtimeFeedOn = 2; }, [](PrivateSettingsImage*) {}},
    {"broker fetch allowed 0xFF", [](PrivateSettingsImage* i) { i->brokerFetchAllowed = 0xFF; }, [](PrivateSettingsImage*) {}},
    {"automatic past fetch 3", [](PrivateSettingsImage* i) { i->autoPastFetchOn = 3; }, [](PrivateSettingsImage*) {}},
    {"data source 3", [](PrivateSettingsImage* i) { i->dataSource = 3; },
     [](PrivateSettingsImage* i) { i->dataSource = 1; }},   // 0, then the selected flag's rule
    {"data source -1 with no service selected",
     [](PrivateSettingsImage* i) {
         // The flag has to be cleared as well. With the flag of 1 from the base image, the
         // repaired source 0 would turn into 1, and the plain fallback would never be seen.
         i->dataSource = -1;
         i->dataService2.selected = 0;
     },
     [](PrivateSettingsImage* i) { i->dataSource = 0; }},
    {"broker master date February 30", [](PrivateSettingsImage* i) { i->lastBrokerMasterDate = PackDate(2024, 2, 30); },
     [](PrivateSettingsImage* i) { i->lastBrokerMasterDate = 0; }},
    {"call counter day of year 0", [](PrivateSettingsImage* i) { i->apiCounterDay = PackDate(0, 1, 1); },
     [](PrivateSettingsImage* i) { i->apiCounterDay = 0; }},
    {"calls today -1", [](PrivateSettingsImage* i) { i->apiCallsToday = -1; }, [](PrivateSettingsImage* i) { i->apiCallsToday = 0; }},
    {"poll interval 11", [](PrivateSettingsImage* i) { i->pollIntervalSeconds = 11; },
     [](PrivateSettingsImage* i) { i->pollIntervalSeconds = 8; }},
    {"daily limit 20000", [](PrivateSettingsImage* i) { i->dailyApiLimit = 20000; },
     [](PrivateSettingsImage* i) { i->dailyApiLimit = 10000; }},
    {"slow-down 3", [](PrivateSettingsImage* i) { i->slowDown = 3; }, [](PrivateSettingsImage* i) { i->slowDown = 1; }},
    {"batch 45", [](PrivateSettingsImage* i) { i->batchSize = 45; }, [](PrivateSettingsImage* i) { i->batchSize = 0; }},
    {"document notice of day 32", [](PrivateSettingsImage* i) { Set<uint32_t>(i, P(brokerSettings), PackDate(2024, 1, 32)); },
     [](PrivateSettingsImage* i) { Set<uint32_t>(i, P(brokerSettings), 0); }},
    {"classic user id without its end", [](PrivateSettingsImage* i) { memset(i->classicService.userId, 'c', 256); },
     [](PrivateSettingsImage* i) { memset(i->classicService.userId, 0, 256); }},
    {"classic password with a tab", [](PrivateSettingsImage* i) { snprintf(i->classicService.password, 256, "a\tb"); },
     [](PrivateSettingsImage* i) { memset(i->classicService.password, 0, 256); }},
    // The fonts: a record that makes no sense becomes the default face.
    {"memo font height -1,098,188,193", [](PrivateSettingsImage* i) { FontAttribute(i, 0, -1098188193, 4); }, MemoFontDefault},
    {"memo font height 501", [](PrivateSettingsImage* i) { FontAttribute(i, 0, 501, 4); }, MemoFontDefault},
    {"memo font width -1", [](PrivateSettingsImage* i) { FontAttribute(i, 4, -1, 4); }, MemoFontDefault},
    {"memo font escapement 900", [](PrivateSettingsImage* i) { FontAttribute(i, 8, 900, 4); }, MemoFontDefault},
    {"memo font orientation 2700", [](PrivateSettingsImage* i) { FontAttribute(i, 12, 2700, 4); }, MemoFontDefault},
    {"memo font weight 1001", [](PrivateSettingsImage* i) { FontAttribute(i, 16, 1001, 4); }, MemoFontDefault},
    {"memo font italic 2", [](PrivateSettingsImage* i) { FontAttribute(i, 20, 2, 1); }, MemoFontDefault},
    {"memo font strike-out 0xFF", [](PrivateSettingsImage* i) { FontAttribute(i, 22, 0xFF, 1); }, MemoFontDefault},
    {"memo font character set 3", [](PrivateSettingsImage* i) { FontAttribute(i, 23, 3, 1); }, MemoFontDefault},
    {"memo font output precision 11", [](PrivateSettingsImage* i) { FontAttribute(i, 24, 11, 1); }, MemoFontDefault},
    {"memo font clip precision 3", [](PrivateSettingsImage* i) { FontAttribute(i, 25, 3, 1); }, MemoFontDefault},
    {"memo font quality 7", [](PrivateSettingsImage* i) { FontAttribute(i, 26, 7, 1); }, MemoFontDefault},
    {"memo font pitch 3", [](PrivateSettingsImage* i) { FontAttribute(i, 27, 3, 1); }, MemoFontDefault},
    {"memo font family 6", [](PrivateSettingsImage* i) { FontAttribute(i, 27, 0x61, 1); }, MemoFontDefault},
    {"memo face without its end", [](PrivateSettingsImage* i) { memset(i->memoFont + kFontFaceOffset, 'F', kFontFaceBytes); },
     MemoFontDefault},
    {"memo face with a control character", [](PrivateSettingsImage* i) { MemoFace(i, "MS\x01Gothic"); }, MemoFontDefault},
    {"vertical memo face", [](PrivateSettingsImage* i) { MemoFace(i, "@MS Gothic"); }, MemoFontDefault},
    {"memo face not installed", [](PrivateSettingsImage* i) { MemoFace(i, "No Such Face"); }, MemoFontDefault},
    // An old settings file may keep a vertical face the font dialog once let
    // through: it would turn every Japanese character of the charts.
    {"vertical program face", [](PrivateSettingsImage* i) { MakeFont(i->programFont, "@MS Gothic"); },
     [](PrivateSettingsImage* i) { memset(i->programFont, 0, sizeof i->programFont); }},
    {"program font of garbage",
     [](PrivateSettingsImage* i) {
         // The bytes run upwards from 0xC1, so the height reads as 0xC4C3C2C1, about -994 million,
         // far beyond what the load accepts.
         for (size_t k = 0; k < sizeof i->programFont; ++k) i->programFont[k] = static_cast<uint8_t>(0xC1 + k);
     },
     [](PrivateSettingsImage* i) { memset(i->programFont, 0, sizeof i->programFont); }},
};

#undef P

// Adds the check of the whole repair cycle: damaged file set aside, message shown, cleaned image
// saved and loaded again.
class DamagedPrivateSettingsTest : public PrivateSettingsTest {
protected:
    void SetUp() override
    {
        PrivateSettingsTest::SetUp();
        // The name of a kept copy contains the time, so the clock has to stand still for
        // kKeptPrivateFile to match. It runs after the base SetUp, before any load.
        FixClockForKeptCopies();
    }

    // The damaged file is kept aside as it was and told once; the next save
    // writes the loaded image, which the next start takes as it is.
    void ExpectDamagedLoad(const PrivateSettingsImage& stored, const PrivateSettingsImage& expected)
    {
        ResetUiEventLog();
        const Bytes file = Scrambled(stored);
        EXPECT_TRUE(SameImageBytes(expected, LoadFrom(file)));
        // One message for the whole load, however many values were corrected; the random images
        // further down expect the same count.
        EXPECT_EQ(g_uiEventLog.messages, 1);
        // Searching backwards from position 0 can only match at the start, so this tests the
        // prefix and leaves the rest of the message free. The comparison value is unsigned to
        // match the result type.
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage).rfind(kTextPrivateFieldsDefaulted, 0), 0u) << g_uiEventLog.lastMessage;
        EXPECT_EQ(ReadBytes(kKeptPrivateFile), file);
        // The damaged file is moved and not copied. With its old name free, the save that follows
        // has nothing to overwrite.
        EXPECT_FALSE(Exists(kPrivateFile));
        ExpectSavedImageLoadsAsItIs();
        // With the clock fixed, the next case uses the same name. A copy left here could occupy it
        // or let a load that kept nothing pass.
        Remove(kKeptPrivateFile);
    }

    // Shows that a repair is final: after one save the next load changes nothing and stays silent.
    // Otherwise the user would see the message at each start. It expects an image just loaded in
    // g_privateSettings.
    void ExpectSavedImageLoadsAsItIs()
    {
        const PrivateSettingsImage cleaned = g_privateSettings;
        // An assertion ends only this helper, not the calling test, which goes on with its
        // clean-up and its next case.
        ASSERT_EQ(SavePrivateSettings(), 0);
        ResetUiEventLog();
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        LoadPrivateSettings();
        EXPECT_TRUE(SameImageBytes(cleaned, g_privateSettings));
        EXPECT_EQ(g_uiEventLog.messages, 0);
    }
};

TEST_F(DamagedPrivateSettingsTest, EachFieldOutOfRangeTakesItsDefaultWithEveryOnlineSwitchOff)
{
    for (const PrivateCase& c : kPrivateCases) {
        SCOPED_TRACE(c.name);
        PrivateSettingsImage stored = OnlineImage();
        c.prepare(&stored);
        PrivateSettingsImage expected = stored;
        c.expect(&expected);
        // One bad field switches off all five, even when it has nothing to do with going online,
        // such as a memo font width of -1.
        SwitchOnlineOff(&expected);
        ExpectDamagedLoad(stored, expected);
    }
}

TEST_F(DamagedPrivateSettingsTest, WholeImageWithItsSwitchesOnLoadsAsItIsWithoutAMessage)
{
    PrivateSettingsImage stored = OnlineImage();
    // The base image has an all-zero program font; a named face shows that a valid record is kept
    // too and not reset to the default.
    MakeFont(stored.programFont, "MS UI Gothic");
    const Bytes file = Scrambled(stored);
    WriteBytes(kPrivateFile, file);
    ResetUiEventLog();
    LoadPrivateSettings();
    EXPECT_TRUE(SameImageBytes(stored, g_privateSettings));
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_FALSE(Exists(kKeptPrivateFile));
    ASSERT_EQ(SavePrivateSettings(), 0);
    EXPECT_EQ(ReadBytes(kPrivateFile), file) << "a whole image goes back byte for byte";
}

TEST_F(DamagedPrivateSettingsTest, ImageOfAnEarlierVersionWithZeroLimitsIsNoDamage)
{
    PrivateSettingsImage stored = SettledImage();
    // Zero in all four limits is corrected quietly: no message and no kept copy, unlike a poll
    // interval of 11. Three of them take 8, 10000 and 1, while the batch size stays 0 because that
    // is valid.
    stored.pollIntervalSeconds = stored.dailyApiLimit = stored.slowDown = stored.batchSize = 0;
    PrivateSettingsImage expected = stored;
    expected.pollIntervalSeconds = 8;
    expected.dailyApiLimit = 10000;
    expected.slowDown = 1;
    ResetUiEventLog();
    EXPECT_TRUE(SameImageBytes(expected, LoadFrom(stored)));
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_FALSE(Exists(kKeptPrivateFile));
}

TEST_F(DamagedPrivateSettingsTest, RandomBytesLoadWithNoOnlineSwitchOn)
{
    // Fixed seeds make the same bytes in each run, so a failure can be repeated from the seed in
    // the trace.
    for (uint32_t seed : {1u, 63u, 2026u, 0xBEEFu}) {
        SCOPED_TRACE(seed);
        const Bytes random = PseudoRandomBytes(kImageBytes, seed);
        ResetUiEventLog();
        const PrivateSettingsImage& loaded = LoadFrom(random);
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(ReadBytes(kKeptPrivateFile), random);
        EXPECT_EQ(loaded.realtimeFeedOn, 0);
        EXPECT_EQ(loaded.brokerFetchAllowed, 0);
        EXPECT_EQ(loaded.autoPastFetchOn, 0);
        EXPECT_EQ(loaded.autoOrderSwitch, 0);
        // Starts at 1 so that the check depends on the copied bytes. The option is read by offset,
        // as it is written elsewhere in these tests.
        uint32_t realtime = 1;
        memcpy(&realtime, reinterpret_cast<const uint8_t*>(&loaded) + kBrokerRealtime, sizeof realtime);
        EXPECT_EQ(realtime, 0u);
        // The test does not say which font results, only that the stored record passes the
        // usability check, be it a repaired default or a valid one.
        EXPECT_TRUE(IsStoredFontUsable(loaded.programFont));
        EXPECT_TRUE(IsStoredFontUsable(loaded.memoFont));
        ExpectSavedImageLoadsAsItIs();
        Remove(kKeptPrivateFile);
    }
}

TEST_F(DamagedPrivateSettingsTest, FileThatCannotBeSetAsideIsNeverWrittenOver)
{
    PrivateSettingsImage stored = OnlineImage();
    stored.dataSource = 9;
    const Bytes file = Scrambled(stored);
    ResetUiEventLog();
    // The fault is in place before LoadFrom, so the damaged file is written under it and the load
    // then fails to move it aside. Removing it before the save leaves the remembered failure as
    // the reason for the refusal.
    InstallFileFault(FailRenames, nullptr);
    LoadFrom(file);
    RemoveFileFault();
    // The image in memory is still cleaned up although the file could not be moved, so the program
    // does not go online on damaged settings.
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    // The message has to name the file still in place, because no kept copy exists to point to.
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(kPrivateFile), std::string::npos);
    EXPECT_NE(SavePrivateSettings(), 0);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0) << "told once, at the load";
    // The damaged file is the only copy left, so the refused save must leave its bytes unchanged.
    EXPECT_EQ(ReadBytes(kPrivateFile), file);
}

}  // namespace

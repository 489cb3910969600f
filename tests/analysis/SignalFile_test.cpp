// The plug-in signal file: the current form and the two older ones, the
// renumbering of conditions written with 50 items per category, files
// refused for their counts, stride, size or magic (the block then keeps
// what it held), a failed read, names without a terminator, the choice of
// a file at start-up, and the indicator flags of every operand item.
#include "analysis/SignalFile.h"

#include "support/DataFolder.h"

#include "analysis/Groups.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A current-form image with two entries (one condition each) and one
// valid scenario.
std::unique_ptr<SignalSettings> GoodImage()
{
    auto image = std::make_unique<SignalSettings>();
    // Some tests compare whole blocks with memcmp, so each byte, padding included, needs a known
    // value before the fields are set.
    memset(image.get(), 0, sizeof(SignalSettings));
    image->magic = kSignalSettingsMagic;
    strcpy(image->description, "demo signals");
    image->entryCount = 2;
    for (int e = 0; e < 2; ++e) {
        SignalEntry& entry = image->entries[e];
        snprintf(entry.name, sizeof entry.name, "entry %d", e);
        entry.marketMask = 0xFFFF;
        entry.conditionCount = 1;
        // The left operand is category times 91 plus item: 2 * 91 + 17 = 199 is item 17 of
        // category 2. The right operand is kOperandConstant, which stands outside that numbering,
        // so the condition compares with the 50.0 at its end.
        entry.conditions[0] = ExtractCondition{static_cast<int16_t>(2 * 91 + 17), kCompareGreater, kOperandConstant, 0, 50.0};
        entry.signalKind = static_cast<uint32_t>(e + 1);
    }
    // A current-form load hands this number on unchanged, while the older forms come out with
    // g_programVersion in its place.
    image->version = 0x01020300;
    image->operandStride = kGroupOperandStride;
    image->scenarioCount = 1;
    image->scenarioTable.header = kScenarioTableHeader;
    strcpy(image->scenarioTable.scenarios[0].name, "scenario");
    image->scenarioTable.scenarios[0].valid = 1;
    return image;
}

// The older forms are leading parts of the current layout, so a smaller size turns the same image
// into an older file. The size must not exceed sizeof(SignalSettings), and 0 gives an empty
// vector.
Bytes BytesOf(const SignalSettings& image, size_t size = sizeof(SignalSettings))
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&image);
    return Bytes(begin, begin + size);
}

// Lets the first read through (the magic) and fails the ones after it.
int32_t FailReadsAfterTheFirst(FileOperation operation, const char*, void* context)
{
    // The context is the caller's counter; it has to outlive the installed fault and start at 0.
    int* reads = static_cast<int*>(context);
    if (operation != FileOperation::Read) return 0;
    // The count is compared before it is raised: the first read sees 0 and passes, the second sees
    // 1 and fails, as does each later one until the fault is removed.
    return (*reads)++ > 0 ? kErrorReadFault : 0;
}

// Tests load by two routes. LoadBytes decodes a byte image straight into target_, a private
// buffer; LoadSignalSettings and InitSignalSettings read the file named in g_settings into the
// shared block, which GetLoadedSignalSettings returns. SetUp allocates that block afresh for each
// test and TearDown frees it, so no test sees signals loaded by an earlier one.
class SignalFileTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // A failure here ends SetUp and skips the test body, but TearDown still runs and calls
        // FreeSignalSettings.
        ASSERT_TRUE(AllocateSignalSettings(DefaultBufferAllocator()));
        target_ = std::make_unique<SignalSettings>();
        memset(target_.get(), 0x5A, sizeof(SignalSettings));   // what a refused load leaves shows
        PlatformCreateFolder("PLUGIN");
    }
    void TearDown() override
    {
        FreeSignalSettings();
        DataFolderTest::TearDown();
    }

    int32_t LoadBytes(const Bytes& bytes) { return LoadSignalImage(bytes.data(), static_cast<int64_t>(bytes.size()), target_.get()); }
    // This holds only while no load into target_ has succeeded, because nothing refills the
    // pattern within a test. In a loop of refusals, one that wrote to the buffer makes the later
    // checks fail too.
    bool TargetUntouched() const
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(target_.get());
        for (size_t k = 0; k < sizeof(SignalSettings); ++k)
            if (bytes[k] != 0x5A) return false;
        return true;
    }
    // A path longer than the field is cut and still terminated. Bytes behind the terminator keep
    // what they held.
    void Choose(const char* path) { snprintf(g_settings.signalFilePath, sizeof g_settings.signalFilePath, "%s", path); }

    std::unique_ptr<SignalSettings> target_;
};

// The comparison covers the whole block, so it also shows that codes at stride 91, the version and
// the scenarios pass through without conversion.
TEST_F(SignalFileTest, TheCurrentFormLoadsAsItStands)
{
    const auto image = GoodImage();
    ASSERT_EQ(LoadBytes(BytesOf(*image)), kSignalFileLoaded);
    EXPECT_EQ(memcmp(target_.get(), image.get(), sizeof(SignalSettings)), 0);
}

// The image still has the current magic and a stride of kGroupOperandStride, yet its codes are
// converted from stride 50: the length kOldSignalSettingsBytes alone marks this form. A code is
// split into category and item by 50 and put together again by 91, so 3 * 50 + 17 = 167 becomes 3
// * 91 + 17 = 290.
TEST_F(SignalFileTest, TheOldestFormIsRenumberedForNinetyOneItemsAndConstantsStay)
{
    auto image = GoodImage();
    image->entries[0].conditions[0].left = 3 * 50 + 17;                    // category 3, item 17
    // Here both operands are codes, so both sides must be converted; the right one goes from 209
    // to 373.
    image->entries[1].conditions[0] = ExtractCondition{3 * 50 + 17, kCompareLess, 4 * 50 + 9, 0, 0.0};
    image->entries[1].conditionCount = 1;
    ASSERT_EQ(LoadBytes(BytesOf(*image, kOldSignalSettingsBytes)), kSignalFileLoaded);
    EXPECT_EQ(target_->entries[0].conditions[0].left, 290);
    EXPECT_EQ(target_->entries[0].conditions[0].right, kOperandConstant);
    EXPECT_EQ(target_->entries[1].conditions[0].right, 4 * 91 + 9);
    EXPECT_EQ(target_->operandStride, kGroupOperandStride);
    EXPECT_EQ(target_->version, g_programVersion);
    // The source had one valid scenario, and the target was filled with 0x5A, so these zeros can
    // only come from the loader clearing the part that the short form lacks.
    EXPECT_EQ(target_->scenarioCount, 0);
    EXPECT_EQ(target_->scenarioTable.header, kScenarioTableHeader);
    for (const Scenario& scenario : target_->scenarioTable.scenarios) EXPECT_EQ(scenario.valid, 0);
}

// Unlike the oldest form, this one is converted according to its own stride field: 199 stays 199
// at stride 91.
TEST_F(SignalFileTest, TheStridedFormHasNoScenariosAndKeepsItsCodesAtStrideNinetyOne)
{
    auto image = GoodImage();
    Bytes bytes = BytesOf(*image, kStridedSignalSettingsBytes);
    ASSERT_EQ(LoadBytes(bytes), kSignalFileLoaded);
    EXPECT_EQ(target_->scenarioCount, 0);
    EXPECT_EQ(target_->scenarioTable.scenarios[0].valid, 0);
    EXPECT_EQ(target_->entries[0].conditions[0].left, 2 * 91 + 17);
    EXPECT_EQ(target_->version, g_programVersion);

    // Written with stride 50 it is renumbered too.
    image->operandStride = 50;
    // Item 49 is the last of a category at stride 50, the edge where a wrong split would slip into
    // the next category: 299 is 5 and 49, which gives 504.
    image->entries[0].conditions[0].left = 5 * 50 + 49;
    ASSERT_EQ(LoadBytes(BytesOf(*image, kStridedSignalSettingsBytes)), kSignalFileLoaded);
    EXPECT_EQ(target_->entries[0].conditions[0].left, 5 * 91 + 49);
}

// Every refused image leaves the target as it was.
TEST_F(SignalFileTest, ImagesBeyondTheirTablesOrOfUnknownFormAreRefused)
{
    // Each row spoils one thing in a fresh good image and then cuts it to size, so the expected
    // result has a single cause.
    struct Case {
        const char* what;
        void (*spoil)(SignalSettings*);
        size_t size;
        int32_t result;
    };
    // The count rows sit one past the limits of 12 entries, 20 conditions and 12 scenarios, or
    // below zero. The size row is four bytes short of the current form and matches no older
    // length.
    const Case cases[] = {
        {"entries 13", [](SignalSettings* s) { s->entryCount = 13; }, sizeof(SignalSettings), kSignalFileBadCounts},
        {"entries -1", [](SignalSettings* s) { s->entryCount = -1; }, sizeof(SignalSettings), kSignalFileBadCounts},
        {"conditions 21", [](SignalSettings* s) { s->entries[1].conditionCount = 21; }, sizeof(SignalSettings), kSignalFileBadCounts},
        {"conditions -1", [](SignalSettings* s) { s->entries[0].conditionCount = -1; }, sizeof(SignalSettings), kSignalFileBadCounts},
        {"conditions 21 in the oldest form", [](SignalSettings* s) { s->entries[0].conditionCount = 21; }, kOldSignalSettingsBytes, kSignalFileBadCounts},
        {"scenarios 13", [](SignalSettings* s) { s->scenarioCount = 13; }, sizeof(SignalSettings), kSignalFileBadCounts},
        {"scenarios -5", [](SignalSettings* s) { s->scenarioCount = -5; }, sizeof(SignalSettings), kSignalFileBadCounts},
        {"stride 0", [](SignalSettings* s) { s->operandStride = 0; }, sizeof(SignalSettings), kSignalFileBadStride},
        {"stride 92", [](SignalSettings* s) { s->operandStride = 92; }, sizeof(SignalSettings), kSignalFileBadStride},
        {"stride 0 in the strided form", [](SignalSettings* s) { s->operandStride = 0; }, kStridedSignalSettingsBytes, kSignalFileBadStride},
        {"magic", [](SignalSettings* s) { s->magic = 0x03160001; }, sizeof(SignalSettings), kSignalFileUnusable},
        {"size", [](SignalSettings*) {}, sizeof(SignalSettings) - 4, kSignalFileUnusable},
        {"no bytes", [](SignalSettings*) {}, 0, kSignalFileUnusable},
    };
    for (const Case& c : cases) {
        auto image = GoodImage();
        c.spoil(image.get());
        EXPECT_EQ(LoadBytes(BytesOf(*image, c.size)), c.result) << c.what;
        EXPECT_TRUE(TargetUntouched()) << c.what;
        EXPECT_NE(SignalFileErrorText(c.result), nullptr) << c.what;
    }
    // Counts at their limits are taken.
    auto full = GoodImage();
    // Entries 2 to 10 stay zeroed although they now lie within the count, so an entry without
    // conditions is accepted as well.
    full->entryCount = 12;
    full->scenarioCount = 12;
    full->entries[11].conditionCount = 20;
    EXPECT_EQ(LoadBytes(BytesOf(*full)), kSignalFileLoaded);
}

TEST_F(SignalFileTest, NamesAndTheDescriptionEndInAZero)
{
    auto image = GoodImage();
    // The fields are filled to their last byte, so the loader has to give up the last character
    // for the zero; hence the expected length of size minus 1. Without it strlen would run on into
    // the next field.
    memset(image->description, 'd', sizeof image->description);
    memset(image->entries[0].name, 'e', sizeof image->entries[0].name);
    memset(image->entries[11].name, 'f', sizeof image->entries[11].name);   // beyond the count too
    // The table has slots past the 12 scenarios a file may count, and their names are terminated
    // too.
    memset(image->scenarioTable.scenarios[15].name, 's', sizeof image->scenarioTable.scenarios[15].name);
    ASSERT_EQ(LoadBytes(BytesOf(*image)), kSignalFileLoaded);
    EXPECT_EQ(strlen(target_->description), sizeof target_->description - 1);
    EXPECT_EQ(strlen(target_->entries[0].name), sizeof target_->entries[0].name - 1);
    EXPECT_EQ(strlen(target_->entries[11].name), sizeof target_->entries[11].name - 1);
    EXPECT_EQ(strlen(target_->scenarioTable.scenarios[15].name), sizeof target_->scenarioTable.scenarios[15].name - 1);
}

TEST_F(SignalFileTest, AFailedReadLeavesTheBlockInUseAsItWas)
{
    const auto first = GoodImage();
    WriteBytes("PLUGIN/a.dat", BytesOf(*first));
    Choose("PLUGIN\\a.dat");
    ASSERT_EQ(LoadSignalSettings(), kSignalFileLoaded);
    // This is a copy, since the later loads aim at the same block.
    const Bytes before = BytesOf(*GetLoadedSignalSettings());

    auto second = GoodImage();
    strcpy(second->description, "another");
    WriteBytes("PLUGIN/b.dat", BytesOf(*second));
    Choose("PLUGIN\\b.dat");
    int reads = 0;
    InstallFileFault(FailReadsAfterTheFirst, &reads);
    // With the magic already read, the load fails midway; the file error comes back as a positive
    // number.
    EXPECT_GT(LoadSignalSettings(), 0);
    // The counter is past 0 by now, so with the fault left in place the load below would fail at
    // its first read and never reach the counts.
    RemoveFileFault();
    ASSERT_NE(GetLoadedSignalSettings(), nullptr);
    EXPECT_EQ(BytesOf(*GetLoadedSignalSettings()), before);

    // A file refused for its counts changes nothing either.
    second->entryCount = 40;
    WriteBytes("PLUGIN/b.dat", BytesOf(*second));
    EXPECT_EQ(LoadSignalSettings(), kSignalFileBadCounts);
    EXPECT_EQ(BytesOf(*GetLoadedSignalSettings()), before);
}

TEST_F(SignalFileTest, TheChosenFileLoadsAtStartUp)
{
    WriteBytes("PLUGIN/chosen.dat", BytesOf(*GoodImage()));
    Choose("PLUGIN\\chosen.dat");
    // The block is allocated already; null here means that nothing has been loaded into it.
    EXPECT_EQ(GetLoadedSignalSettings(), nullptr);
    InitSignalSettings();
    ASSERT_NE(GetLoadedSignalSettings(), nullptr);
    EXPECT_STREQ(GetLoadedSignalSettings()->description, "demo signals");
    EXPECT_STREQ(g_settings.signalFilePath, "PLUGIN\\chosen.dat");
}

// The chosen file is unusable; the folder holds files that are refused
// and one that loads, whatever order the folder lists them in.
TEST_F(SignalFileTest, AtStartUpAnUnusableChoiceGivesWayToTheFirstUsableFile)
{
    // The letters put the refused files ahead of the good one in an alphabetical listing, and each
    // is refused for a different reason: magic, counts and size.
    auto wrongMagic = GoodImage();
    wrongMagic->magic = 0x12345678;
    WriteBytes("PLUGIN/a-magic.dat", BytesOf(*wrongMagic));
    auto overCount = GoodImage();
    overCount->scenarioCount = 16;
    WriteBytes("PLUGIN/b-count.dat", BytesOf(*overCount));
    WriteBytes("PLUGIN/c-size.dat", Bytes(100, 0));
    auto good = GoodImage();
    strcpy(good->description, "the usable one");
    WriteBytes("PLUGIN/d-good.dat", BytesOf(*good, kStridedSignalSettingsBytes));
    WriteBytes("PLUGIN/e-other.txt", BytesOf(*GoodImage()));   // not a .dat file
    // Any search for the end of this path would leave the field, so the start has to bound its
    // reading by the field's size.
    memset(g_settings.signalFilePath, 0xD3, sizeof g_settings.signalFilePath);   // no terminator at all
    InitSignalSettings();
    ASSERT_NE(GetLoadedSignalSettings(), nullptr);
    EXPECT_STREQ(GetLoadedSignalSettings()->description, "the usable one");
    EXPECT_EQ(GetLoadedSignalSettings()->scenarioCount, 0) << "the strided form has no scenarios";
    EXPECT_STREQ(g_settings.signalFilePath, "PLUGIN\\d-good.dat");
    // The path is saved byte for byte: nothing but zeros after it.
    const size_t length = strlen(g_settings.signalFilePath);
    // A shorter path written over the 0xD3 filling would leave those bytes behind its terminator,
    // and this loop would find them.
    for (size_t k = length; k < sizeof g_settings.signalFilePath; ++k) EXPECT_EQ(g_settings.signalFilePath[k], 0) << k;
}

TEST_F(SignalFileTest, WithoutAUsableFileThePathIsCleared)
{
    // The PLUGIN folder is still empty here, so the search that follows the missing choice finds
    // nothing either.
    Choose("PLUGIN\\gone.dat");
    InitSignalSettings();
    EXPECT_EQ(GetLoadedSignalSettings(), nullptr);
    EXPECT_STREQ(g_settings.signalFilePath, "");

    // A name so long that "PLUGIN\" and it overflow the path is skipped.
    const std::string longName = std::string(250, 'x') + ".dat";
    const Bytes good = BytesOf(*GoodImage());
    // Opened by its wide form: under Windows the narrow file functions stop
    // at MAX_PATH, which the folder's path and this name pass together.
    const std::filesystem::path longPath(FullPath("PLUGIN/" + longName));
    // The temporary stream is closed at the end of this statement, so the size checked next is
    // that of the finished file.
    std::ofstream(longPath, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    // If the file had not been written, the checks below would pass for want of any file, not
    // because the name was skipped.
    ASSERT_EQ(std::filesystem::file_size(longPath), good.size());
    Choose("");
    InitSignalSettings();
    EXPECT_EQ(GetLoadedSignalSettings(), nullptr);
    EXPECT_STREQ(g_settings.signalFilePath, "");
}

TEST_F(SignalFileTest, AnEmptyPathLoadsNothing)
{
    Choose("");
    EXPECT_EQ(LoadSignalSettings(), kSignalFileUnusable);
    EXPECT_EQ(GetLoadedSignalSettings(), nullptr);
}

// One row per item range of the flag rule; every item outside them sets
// nothing, and the category picks the period.
TEST(SignalIndicatorNeeds, EveryItemRangeSetsItsFlagInThePeriodOfItsCategory)
{
    // With sameFlag unset the flags count up with the items, so {15, 16, 6} means 15 sets 6 and 16
    // sets 7. With it set, the whole range shares one flag.
    struct Range {
        int first, last, flag;
        bool sameFlag;
    };
    const Range ranges[] = {
        {9, 14, 0, false},   {69, 74, 0, false}, {15, 16, 6, false}, {17, 19, 8, false}, {20, 22, 11, false},
        {23, 25, 14, false}, {26, 28, 17, true}, {29, 30, 18, true},  {31, 33, 19, true},  {34, 34, 20, true},
        {35, 37, 21, false}, {38, 39, 24, true}, {50, 57, 25, true},  {61, 62, 26, true},  {67, 67, 27, true},
        {68, 68, 28, true},  {80, 85, 29, false},
    };
    int expected[kOperandItems];
    // No flag index equals -1, so an item outside the ranges expects an empty mask.
    for (int& flag : expected) flag = -1;
    for (const Range& range : ranges)
        for (int item = range.first; item <= range.last; ++item)
            expected[item] = range.sameFlag ? range.flag : range.flag + item - range.first;

    for (int category = 0; category < kOperandCategories; ++category) {
        for (int item = 0; item < kOperandItems; ++item) {
            // A new mask for each code keeps earlier flags from hiding a wrong one.
            IndicatorNeedMask mask = {};
            MarkSignalIndicatorNeeded(&mask, category * kOperandItems + item);
            for (int p = 0; p < kChartPeriods; ++p)
                for (int flag = 0; flag < kIndicatorNeedFlags; ++flag) {
                    // Two neighbouring categories share a period: code 2 * 91 + 17 is category 2,
                    // item 17, and sets flag 8 in period 1. Comparing each flag of each period
                    // catches a stray mark as well as a missing one.
                    const bool wanted = expected[item] == flag && p == category / 2;
                    EXPECT_EQ(mask.flags[p][flag] != 0, wanted) << "category " << category << " item " << item;
                }
        }
    }
    const IndicatorNeedMask empty = {};
    // Negative codes need their own check, since -1 / 91 is 0 in C++ and would pass as category 0
    // with item -1. At the other end 546 is 6 * 91, the first code past category 5.
    for (int code : {-1, -2, -300, 546, 1000}) {
        IndicatorNeedMask mask = {};
        MarkSignalIndicatorNeeded(&mask, code);
        EXPECT_EQ(memcmp(&mask, &empty, sizeof mask), 0) << code;
    }
}

}  // namespace

// The portable start-up: the start words, the data folder's choice and its
// check, the well-known codes, the short texts, the buffers made once, the
// loading of every table, and the splash's minimum time.
#include "app/Startup.h"

#include "StartupFolder.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "app/StartupTestTexts.h"
#include "app/StartupTexts.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/DataServiceCalls.h"
#include "online/OnlineUpdateTexts.h"
#include "chart/TimeBack.h"
#include "chart/TrendLines.h"
#include "chart/UiWords.h"
#include "demodata/DemoMarket.h"
#include "stockdb/BackupsTexts.h"
#include "stockdb/CsvText.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SeriesBlockPool.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/SplitTableTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// ---------------------------------------------------------------------------

TEST(StartWords, OnlyTheWholeWordInItsOwnCaseSetsAFlag)
{
    // A match needs the whole line: AUTO_UPDATE_TEST sets only testList although it begins with
    // the other word, and a leading space, a slash or a trailing word sets nothing. A null line
    // counts as an empty one.
    struct Case {
        const char* line;
        uint32_t autoUpdate, testList;
    } cases[] = {
        {"AUTO_UPDATE", 1, 0},
        {"AUTO_UPDATE_TEST", 0, 1},
        {"", 0, 0},
        {nullptr, 0, 0},
        {"auto_update", 0, 0},
        {"Auto_Update_Test", 0, 0},
        {"AUTO_UPDATE now", 0, 0},
        {" AUTO_UPDATE", 0, 0},
        {"AUTO_UPDATE_TESTS", 0, 0},
        {"/AUTO_UPDATE", 0, 0},
    };
    for (const Case& c : cases) {
        // Both flags start at 1, so a case that expects 0 shows that the parse cleared the flag
        // and did not merely leave it alone.
        g_startFlags = StartFlags{1, 1};
        ParseStartWords(c.line);
        EXPECT_EQ(g_startFlags.autoUpdate, c.autoUpdate) << (c.line ? c.line : "(null)");
        EXPECT_EQ(g_startFlags.testList, c.testList) << (c.line ? c.line : "(null)");
    }
}

// ---------------------------------------------------------------------------

class DataRootTest : public ::testing::Test {
protected:
    // Each test gets two empty sibling folders under a fresh base, and TearDown removes the whole
    // tree.
    void SetUp() override
    {
        base_ = MakeTemporaryFolder("velmora-root");
        program_ = base_ + "/Program";
        current_ = base_ + "/Current";
        std::filesystem::create_directory(program_);
        std::filesystem::create_directory(current_);
    }
    void TearDown() override { RemoveFolderTree(base_); }

    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // choice is made. One byte is enough for the file to count as settings here.
    static void PutSettings(const std::string& folder) { std::ofstream(folder + "/vlmra.dat") << "x"; }
    std::string Choose(const std::string& program, const std::string& current)
    {
        char out[1024];
        EXPECT_TRUE(ChooseDataRoot(program.c_str(), current.c_str(), out, sizeof out));
        return out;
    }

    std::string base_, program_, current_;
};

TEST_F(DataRootTest, TheProgramFolderWinsUnlessOnlyTheCurrentFolderHoldsSettings)
{
    EXPECT_EQ(Choose(program_, current_), program_) << "neither holds vlmra.dat";
    // The steps build on each other: the current folder gets its settings first, while the program
    // folder has none, and only then does the program folder get its own.
    PutSettings(current_);
    EXPECT_EQ(Choose(program_, current_), current_) << "only the current folder";
    PutSettings(program_);
    EXPECT_EQ(Choose(program_, current_), program_) << "both";
    EXPECT_EQ(Choose(program_, ""), program_) << "no current folder";
}

TEST_F(DataRootTest, FoldersAreComparedWithoutRegardToCase)
{
    // On a file system that tells case apart these are two folders, and
    // only the second holds settings; the program takes them for one.
    std::string upper = base_ + "/PROGRAM";
    // Where the file system ignores case this finds the existing program folder and makes nothing.
    // The settings then land in that folder, and the expected choice is the same.
    std::filesystem::create_directory(upper);
    PutSettings(upper);
    EXPECT_EQ(Choose(program_, upper), program_);
    EXPECT_EQ(Choose(program_, program_ + "\\"), program_) << "a trailing separator names the same folder";
}

TEST_F(DataRootTest, AChoiceThatDoesNotFitIsRefused)
{
    // Too small for either path: "/Program" alone has 8 characters and would need a ninth byte for
    // the closing zero, even before the base folder in front of it.
    char out[8];
    EXPECT_FALSE(ChooseDataRoot(program_.c_str(), current_.c_str(), out, sizeof out));
}

// ---------------------------------------------------------------------------

TEST(SpecialStockCodes, ArePackedFromTheirTextsInOrder)
{
    // The sector tables hold 33 codes in sequence, so checking both ends is enough to show a
    // shift: 1051 + 32 is 1083 and 321 + 32 is 353. Codes of three characters are packed with a
    // zero as the fourth.
    PackSpecialStockCodes();
    EXPECT_EQ(g_specialCodes.codes[kMainIndex], PackCode('1', '0', '0', '1'));
    EXPECT_EQ(g_specialCodes.codes[kCode109Z], PackCode('1', '0', '9', 'Z'));
    EXPECT_EQ(g_specialCodes.codes[kAliasI011], PackCode('I', '0', '1', '1'));
    EXPECT_EQ(g_specialCodes.codes[kLowestCode], kLowestStockCode);
    EXPECT_EQ(g_specialCodes.codes[kHighestCode], kHighestStockCode);
    EXPECT_EQ(g_specialCodes.codes[kCode179], PackCode('1', '7', '9', 0));
    EXPECT_EQ(g_specialCodes.sectorIndexCodes[0], PackCode('1', '0', '5', '1'));
    EXPECT_EQ(g_specialCodes.sectorIndexCodes[32], PackCode('1', '0', '8', '3'));
    EXPECT_EQ(g_specialCodes.sectorNumberCodes[0], PackCode('3', '2', '1', 0));
    EXPECT_EQ(g_specialCodes.sectorNumberCodes[32], PackCode('3', '5', '3', 0));
}

// ---------------------------------------------------------------------------

TEST(UiWords, TextsAreCutAtAWholeCharacter)
{
    // The size includes the closing zero. Three double-byte characters need 7 bytes; with 6 there
    // is room for 5, which holds two characters and half of a third, so the text stops after 4
    // bytes. A size of 2 leaves room for half a character and gives an empty text.
    struct Case {
        const char* text;
        size_t size;
        const char* expected;
    } cases[] = {
        {kTestThreeKana, 7, kTestThreeKana},
        {kTestThreeKana, 6, nullptr},   // two characters
        {kTestThreeKana, 2, ""},
        {kTestThreeKana, 1, ""},
        {kTestAsciiThenKana, 3, "a"},
        {"JASDAQ", 32, "JASDAQ"},
        {"JASDAQ", 4, "JAS"},
    };
    for (const Case& c : cases) {
        char out[64];
        // Filled with a visible character, so the zero that ends the text can only have been
        // written by the call.
        memset(out, 'x', sizeof out);
        CopyCp932Cut(c.text, out, c.size);
        // A null expectation stands for the first 4 bytes of the kana text, the two characters
        // that fit.
        std::string expected = c.expected ? c.expected : std::string(kTestThreeKana, 4);
        EXPECT_EQ(out, expected) << "size " << c.size;
    }
}

// Takes the place of the string source: the context carries the map, and an id without an entry
// returns false with the buffer untouched. snprintf cuts by bytes, so a cut at a whole character
// is left to the table's filler.
bool LoadFromMap(int id, char* out, int size, void* context)
{
    auto* texts = static_cast<std::map<int, std::string>*>(context);
    auto found = texts->find(id);
    if (found == texts->end()) return false;
    snprintf(out, size, "%s", found->second.c_str());
    return true;
}

TEST(UiWords, FillsEachBufferFromItsStringAndLeavesMissingOnesEmpty)
{
    // Market name i comes from id 1050 + i, so 1060 fills entry 10 and 1062 entry 12. Id 1061 is
    // left out on purpose, which is why entry 11 must end up empty.
    std::map<int, std::string> texts = {
        {246, kTestYear}, {274, kTestIndicatedValue}, {1050, "x"}, {1060, "JASDAQ"}, {1062, kTestLongMarket},
    };
    // Without this fill, a buffer that the filler skipped for a missing string could pass as empty
    // merely because it was zero before.
    memset(&g_uiWords, 'z', sizeof g_uiWords);
    FillUiWordTable(LoadFromMap, &texts);
    EXPECT_STREQ(g_uiWords.year, kTestYear);
    EXPECT_STREQ(g_uiWords.indicatedValue, kTestIndicatedValue);
    EXPECT_STREQ(g_uiWords.day, "");
    EXPECT_STREQ(g_uiWords.marketNames[0], "x");
    EXPECT_STREQ(g_uiWords.marketNames[10], "JASDAQ");
    EXPECT_STREQ(g_uiWords.marketNames[11], "");
    // 20 double-byte characters into 32 bytes: 15 characters and the zero.
    EXPECT_EQ(strlen(g_uiWords.marketNames[12]), 30u);
    EXPECT_EQ(memcmp(g_uiWords.marketNames[12], kTestLongMarket, 30), 0);
}

// ---------------------------------------------------------------------------

TEST(SmoothingWeights, EachRowSpreadsOneWholeOverItsBands)
{
    FillSmoothingWeights();
    for (double weight : g_smoothingWeights[0]) EXPECT_EQ(weight, 0.0);
    EXPECT_NEAR(g_smoothingWeights[1][0], 1.0, 1e-12);
    // Row n uses its first n places and leaves the others at zero, so row 1 is a single weight of
    // one. Row 0 has no bands and therefore sums to zero, which is why it is checked apart and the
    // loop starts at 1.
    for (int n = 1; n < kShadingBands; ++n) {
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            EXPECT_GT(g_smoothingWeights[n][k], 0.0) << n << "," << k;
            sum += g_smoothingWeights[n][k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-9) << "row " << n;
        for (int k = n; k < kShadingBands; ++k) EXPECT_EQ(g_smoothingWeights[n][k], 0.0);
        // Symmetric, as far as the fixed value of two pi allows.
        EXPECT_NEAR(g_smoothingWeights[n][0], g_smoothingWeights[n][n - 1], 1e-9);
    }
}

// ---------------------------------------------------------------------------

struct FailingAllocator {
    int callsUntilFailure;   // the call that fails (1 = the first); 0 never
    int calls = 0;
};

// Counts the call before comparing, so the first call is number 1 and a callsUntilFailure of 0
// matches none of them. The memory comes zeroed.
void* AllocateOrFail(size_t bytes, void* context)
{
    FailingAllocator* allocator = static_cast<FailingAllocator*>(context);
    if (++allocator->calls == allocator->callsUntilFailure) return nullptr;
    return calloc(1, bytes);
}

// Looks at both pointer tables, since a failure in the middle may have filled one of them and only
// part of the other.
bool HoldsNoStartupBuffer()
{
    for (PriceSeries* series : g_workSeries)
        if (series) return false;
    for (RealSeries* band : g_shadingBands)
        if (band) return false;
    return true;
}

TEST(StartupBuffers, AFailedAllocationAnywhereLeavesNothingHeld)
{
    // Starts with nothing held, so that the counting run sees the full number of allocations
    // whatever an earlier test left behind.
    FreeStartupBuffers();
    FailingAllocator counting{0};
    ASSERT_TRUE(AllocateStartupBuffersWith(BufferAllocator{AllocateOrFail, &counting}));
    int total = counting.calls;
    EXPECT_EQ(total, 1 + 6 + kWorkSeriesCount + kShadingBands);
    EXPECT_FALSE(HoldsNoStartupBuffer());
    FreeStartupBuffers();
    // The count from the first run sets the range: the failure is placed at the first allocation,
    // then the second, and so on up to the last, so each point of giving up is tried once.
    for (int failing = 1; failing <= total; ++failing) {
        FailingAllocator allocator{failing};
        EXPECT_FALSE(AllocateStartupBuffersWith(BufferAllocator{AllocateOrFail, &allocator})) << "failing " << failing;
        EXPECT_TRUE(HoldsNoStartupBuffer()) << "failing " << failing;
        // Nothing half made is kept: the next attempt allocates everything again.
        FailingAllocator again{0};
        // Asserted and not just expected, because the count below means something only when the
        // whole set was allocated. The buffers are freed again so the next round starts empty.
        ASSERT_TRUE(AllocateStartupBuffersWith(BufferAllocator{AllocateOrFail, &again}));
        EXPECT_EQ(again.calls, total) << "failing " << failing;
        FreeStartupBuffers();
    }
}

// ---------------------------------------------------------------------------

TEST(StoredPlacement, OnlyAWholeRecordWithAShownRectangleIsApplied)
{
    // Eleven fields of four bytes make 44 bytes, the value that a good record also carries in its
    // own length field. There is no padding, so the record can be copied to raw bytes as it
    // stands.
    struct Record {
        uint32_t length, flags, showCommand;
        int32_t minX, minY, maxX, maxY, left, top, right, bottom;
    };
    // Apart from the all-zero record, each refused case spoils one thing: show command 0 or 12, a
    // length of 40, or a rectangle whose left and right are both 10 and so has no width.
    struct Case {
        const char* name;
        Record record;
        bool usable;
    } cases[] = {
        {"normal", {44, 0, 1, -1, -1, -1, -1, 10, 20, 810, 620}, true},
        {"maximised", {44, 0, 3, -1, -1, -1, -1, 10, 20, 810, 620}, true},
        {"zeros of a new data folder", {}, false},
        {"hidden", {44, 0, 0, 0, 0, 0, 0, 10, 20, 810, 620}, false},
        {"wrong length", {40, 0, 1, 0, 0, 0, 0, 10, 20, 810, 620}, false},
        {"empty rectangle", {44, 0, 1, 0, 0, 0, 0, 10, 20, 10, 620}, false},
        {"unknown show command", {44, 0, 12, 0, 0, 0, 0, 10, 20, 810, 620}, false},
    };
    for (const Case& c : cases) {
        uint8_t bytes[kPlacementBytes];
        memcpy(bytes, &c.record, sizeof bytes);
        EXPECT_EQ(IsStoredPlacementUsable(bytes), c.usable) << c.name;
    }
}

// ---------------------------------------------------------------------------

TEST(Splash, StaysAtLeastTheMinimumWhenLoadingWasFaster)
{
    // With this hook on, sleeps are added up instead of waited for, so the test can check the
    // intended waiting time without spending it.
    g_platformTestHooks.skipSleeps = true;
    g_platformTestHooks.sleptMilliseconds = 0;
    WaitOutSplashMinimum(std::chrono::steady_clock::now());
    uint64_t slept = g_platformTestHooks.sleptMilliseconds;
    EXPECT_GE(slept, static_cast<uint64_t>(kSplashMinimumMs) - 100);   // real time passed while looping counts too
    EXPECT_LE(slept, static_cast<uint64_t>(kSplashMinimumMs));
    // The wait is made of whole steps, so the total must divide evenly by the step.
    EXPECT_EQ(slept % kSplashSleepStepMs, 0u);

    g_platformTestHooks.sleptMilliseconds = 0;
    // A start time three seconds back plays a slow load: the minimum is already over, so no sleep
    // may be asked for.
    WaitOutSplashMinimum(std::chrono::steady_clock::now() - std::chrono::seconds(3));
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds, 0u) << "loading took longer than the minimum";
    // The hook is global, and later tests would otherwise skip their sleeps too.
    g_platformTestHooks.skipSleeps = false;
}

// ---------------------------------------------------------------------------

// An empty group table in the current form.
std::vector<uint8_t> GroupFileBytes()
{
    std::vector<uint8_t> bytes(sizeof(GroupTable));
    // The vector starts zeroed and this is the one byte set, so all the groups have a member count
    // of zero.
    bytes[offsetof(GroupTable, operandStride)] = kGroupOperandStride;
    return bytes;
}

class StartupFolderTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        // The base SetUp has to run first, because it provides the root folder that the demo
        // market is written into.
        ASSERT_TRUE(WriteStartupFolder(root_));
        g_mainWindowClosed = false;   // a main window of an earlier test may have gone
    }
    void TearDown() override
    {
        // The first-start test swaps in service calls that fail. Putting the defaults back here
        // covers a test that stops early at an ASSERT as well.
        g_dataServiceCalls = DefaultDataServiceCalls();
        FreeStartupTables();
        FreeGroupTables();
        DailyPriceTest::TearDown();
    }
};

TEST_F(StartupFolderTest, LoadsEveryTableOfADataFolder)
{
    // Options that every start must clear, stored by an earlier run.
    LoadSettings();
    // Byte 2 of both option arrays must be cleared by the start. Byte 0 is set as a control, to
    // show that the start does not wipe the whole array.
    g_settings.buyLadderOptions[2] = 1;
    g_settings.shortLadderOptions[2] = 1;
    g_settings.buyLadderOptions[0] = 1;
    ASSERT_EQ(SaveSettings(), 0);
    // Empties the settings in memory, so what is checked after the load was read from the file.
    memset(&g_settings, 0, sizeof g_settings);
    // Set to the opposite of what the start must establish, so the later check cannot pass by
    // default.
    SetTrendLineFullRange(false);

    EXPECT_EQ(LoadTablesForStartup(), StartupFailure::None);
    ASSERT_NE(g_stockTable, nullptr);
    EXPECT_EQ(g_stockTable->count, 12);
    EXPECT_GE(FindStockIndex(PackCode('1', '0', '0', '1')), 0);
    EXPECT_NE(g_settings.lastPriceDate, 0u);
    ASSERT_NE(g_splitTable, nullptr);
    EXPECT_EQ(g_splitTable->magic, kSplitTableMagic);
    ASSERT_NE(g_advanceDecline.calendar[0], nullptr);
    EXPECT_GT(g_advanceDecline.calendar[0]->count, 400) << "the main index's bars make the calendar";
    EXPECT_NE(g_referenceSeries, nullptr);
    EXPECT_EQ(g_privateSettings.autoOrderSwitch, 0);
    EXPECT_EQ(g_settings.buyLadderOptions[2], 0);
    EXPECT_EQ(g_settings.shortLadderOptions[2], 0);
    EXPECT_EQ(g_settings.buyLadderOptions[0], 1) << "only the one option byte is cleared";
    EXPECT_TRUE(IsTrendLineFullRange());
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes + g_uiEventLog.beeps, 0);
    EXPECT_EQ(InspectDataFolder(), DataFolderState::Usable);
    // A usable folder ends up with these two subfolders; when a base file is missing, neither may
    // appear.
    EXPECT_TRUE(Exists("BACKUP"));
    EXPECT_TRUE(Exists("VM2ROBOT"));
}

// The price cache's blocks for the table's stocks come into memory while
// start-up goes on, so that the first refresh clears no fresh page.
TEST_F(StartupFolderTest, BringsTheCacheBlocksOfEveryStockIntoMemory)
{
    // More stocks than one slab of blocks, which the start's first series
    // (the main index of the advance/decline calendar) brings in alone.
    DemoMarketOptions options;
    options.stocks = 300;
    options.years = 1;
    ASSERT_TRUE(WriteDemoMarket(root_.c_str(), options));
    // The order matters: the cache gives up its blocks first, since the pool is released only when
    // idle. The count of zero then proves a fresh beginning before the cache is set up again for
    // the load.
    FreeDailyCache();
    ReleaseSeriesPoolIfIdle();
    ASSERT_EQ(CountSeriesBlocksCommitted(), 0);
    ASSERT_TRUE(InitDailyCache());
    SetMemoryLoad(10);
    EXPECT_EQ(LoadTablesForStartup(), StartupFailure::None);
    ASSERT_NE(g_stockTable, nullptr);
    ASSERT_EQ(g_stockTable->count, options.stocks);
    // The blocks are prepared alongside the start, so the count is final only after this wait.
    WaitForSeriesBlockPreparation();
    EXPECT_GE(CountSeriesBlocksCommitted(), g_stockTable->count);
}

TEST_F(StartupFolderTest, TimeBackModeLoadsTheReferenceSeries)
{
    LoadSettings();
    // The mode has to be stored in the file, because the load reads the settings again and would
    // drop a change made only in memory.
    g_settings.timeBackMode = 1;
    ASSERT_EQ(SaveSettings(), 0);
    // The time-back copies of the stock table and the groups that the mode reads.
    WriteBytes("stocktb.dat", ReadBytes("stock.dat"));
    WriteBytes("grptb.dat", GroupFileBytes());
    EXPECT_EQ(LoadTablesForStartup(), StartupFailure::None);
    ASSERT_NE(g_referenceSeries, nullptr);
    EXPECT_EQ(g_referenceSeries->code, PackCode('1', '0', '0', '1'));
    // Compares bar counts with the day file itself, so a series cut short would be noticed.
    EXPECT_EQ(g_referenceSeries->count, ReadDayFileBytes(PackCode('1', '0', '0', '1'))->count);
}

struct MissingBaseFileCase {
    const char* file;
    bool splitMessage;   // the split table's own message comes first
};

TEST_F(StartupFolderTest, AMissingBaseFileIsFoundAndNothingIsWritten)
{
    const MissingBaseFileCase cases[] = {{"BASEDATA/ken.dat", true}, {"BASEDATA/stockinf.dat", false}};
    const char* kept[] = {"stock.dat", "vlmra.dat", "grp.dat", "BASEDATA/ken.dat", "BASEDATA/stockinf.dat", "DAY/1001"};
    // The group file of an earlier run: without one the defaults are written.
    WriteBytes("grp.dat", GroupFileBytes());
    for (const MissingBaseFileCase& c : cases) {
        // Keeps the bytes of the removed file to write them back at the end of the round, so that
        // each case lacks exactly one file.
        std::vector<uint8_t> removed = ReadBytes(c.file);
        Remove(c.file);
        std::map<std::string, std::vector<uint8_t>> before;
        // Records just the files that exist, which leaves out the removed one; comparing it later
        // would have nothing to compare with.
        for (const char* file : kept)
            if (Exists(file)) before[file] = ReadBytes(file);
        ResetUiEventLog();

        // The load itself does not fail over a missing base file. It is the inspection afterwards
        // that reports it, so a caller has to run both.
        EXPECT_EQ(LoadTablesForStartup(), StartupFailure::None) << c.file;
        EXPECT_EQ(InspectDataFolder(), DataFolderState::BaseFilesMissing) << c.file;
        if (c.splitMessage) {
            // The split table's fault is told in one box with two parts, the general text and the
            // reason, joined by a line break.
            EXPECT_EQ(std::string(g_uiEventLog.lastMessage),
                      std::string(kTextSplitFileUnreadable) + "\n" + kTextSplitFileMissing);
            EXPECT_EQ(g_uiEventLog.messages, 1) << "one message for the one fault";
            EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
        } else {
            EXPECT_EQ(g_uiEventLog.messages, 0) << c.file;
        }
        for (const auto& [file, bytes] : before) EXPECT_EQ(ReadBytes(file), bytes) << file << " without " << c.file;
        EXPECT_FALSE(Exists("vlmra_p2.dat")) << c.file;
        EXPECT_FALSE(Exists("BACKUP")) << c.file;
        EXPECT_FALSE(Exists("VM2ROBOT")) << c.file;
        WriteBytes(c.file, removed);
    }
}

TEST_F(StartupFolderTest, AFolderWithoutTheMainIndexOrAPriceDateIsAFirstStart)
{
    LoadSettings();
    EXPECT_EQ(InspectDataFolder(), DataFolderState::Usable);
    // Changes the date in memory only. The reload below brings the stored date back, so the second
    // check is about the missing price folder alone.
    g_settings.lastPriceDate = 0;
    EXPECT_EQ(InspectDataFolder(), DataFolderState::FirstStart);
    LoadSettings();
    RemoveFolderTree(FullPath("DAY"));
    EXPECT_EQ(InspectDataFolder(), DataFolderState::FirstStart);
    EXPECT_TRUE(Exists("DAY")) << "the price folder is made for the first start";
}

// Searches all the logged captions and not just the last, because a first start shows several
// boxes and the one sought may come earlier.
bool SawBoxCaptioned(const char* caption)
{
    for (int i = 0; i < g_uiEventLog.captionCount; ++i)
        if (strcmp(g_uiEventLog.captions[i], caption) == 0) return true;
    return false;
}

TEST_F(StartupFolderTest, AFirstStartKeepsThePriceDateOfThePricesOnDiskAndSavesTheSettings)
{
    // A fixed clock keeps the expected dates below from depending on the day the test runs.
    g_platformTestHooks.clock = LocalTime{2026, 12, 15, 18, 0, 0, 2};
    g_platformTestHooks.clockOverride = true;
    // The date is taken from the price file and not written out here, so the expectation follows
    // whatever the demo market produced.
    const PackedDate newestOnDisk = NewestBarDate(ReadDayFileBytes(kReferenceIndexCode).get());
    ASSERT_NE(newestOnDisk, 0u);
    std::vector<uint8_t> mainIndex = ReadBytes("DAY/1001");
    // Every service fails at once, as in the native build: under Wine each
    // of the hundreds of months asked of a closed port costs a connection.
    g_dataServiceCalls = UnreachableDataServiceCalls();
    struct Case {
        const char* name;
        int32_t dataSource;
        bool prices;            // DAY\1001 holds the main index's bars
        PackedDate priceDate;   // what vlmra.dat holds afterwards
        // No server is reached: the caption of the box that
        // says what failed (the stock information or a month of the
        // price service, the second service's refused login, the broker
        // build that is not there yet).
        const char* lastCaption;
    } cases[] = {
        {"price service, prices on disk", 0, true, newestOnDisk, kProgramTitle},
        {"second service, prices on disk", 1, true, newestOnDisk, kTextService2CheckCaption},
        {"price service, no prices", 0, false, PackDate(2006, 1, 1), kProgramTitle},
        {"broker: its own fetch brings the prices, no download", kBrokerDataSource, true, newestOnDisk, kProgramTitle},
        {"broker, no prices", kBrokerDataSource, false, PackDate(2006, 1, 1), kProgramTitle},
    };
    for (const Case& c : cases) {
        // Loads before the file is removed. From the second round on, this brings in the price
        // date the previous case saved, so the cases that expect 2006 also show that an old date
        // does not survive when no prices are on disk.
        LoadSettings();
        Remove("vlmra.dat");
        if (c.prices) WriteBytes("DAY/1001", mainIndex);
        else Remove("DAY/1001");
        g_privateSettings.dataSource = c.dataSource;
        g_privateSettings.dataService2.selected = c.dataSource == 1 ? 1 : 0;
        // Scroll position, start word and display mark all get values other than the expected
        // ones, so each check below sees a change made by the first start.
        g_settings.screenPatterns[g_settings.currentPattern].slots[0].scrollPos = 40;
        g_startFlags.autoUpdate = 1;
        g_firstStartDisplay = false;
        ResetUiEventLog();

        EXPECT_TRUE(RunFirstStart()) << c.name;
        EXPECT_EQ(g_settings.lastPriceDate, c.priceDate) << c.name;
        EXPECT_EQ(g_startFlags.autoUpdate, 0u) << c.name;
        EXPECT_TRUE(g_firstStartDisplay) << c.name;
        EXPECT_EQ(g_settings.screenPatterns[g_settings.currentPattern].slots[0].scrollPos, -1) << c.name;
        EXPECT_TRUE(Exists("vlmra.dat")) << c.name;
        EXPECT_TRUE(Exists("vlmra_p2.dat")) << c.name;
        // The file holds the date at once, not only after the exit's save.
        memset(&g_settings, 0, sizeof g_settings);
        LoadSettings();
        EXPECT_EQ(g_settings.lastPriceDate, c.priceDate) << c.name << ": vlmra.dat";
        EXPECT_GE(g_uiEventLog.messages, 2) << c.name;
        EXPECT_TRUE(SawBoxCaptioned(c.lastCaption)) << c.name;
        EXPECT_TRUE(SawBoxCaptioned(kTextOldBackupCaption)) << c.name << ": the old backup is asked for";
        // The failed services must leave the price file as it was: the same bytes where there were
        // prices, and an empty read where there were none, so no partial file either.
        EXPECT_EQ(ReadBytes("DAY/1001"), c.prices ? mainIndex : std::vector<uint8_t>()) << c.name;
    }
    g_platformTestHooks.clockOverride = false;
    // The date without prices is 1 January twenty years before the current year: 2026 gives 2006
    // and 2000 gives 1980. Starting from 29 February shows that month and day are not carried
    // over.
    EXPECT_EQ(FirstStartPriceDate(PackDate(2000, 2, 29)), PackDate(1980, 1, 1));
}

// A close of the main window that reached it during the first start's
// dialog: the start ends there, with nothing written and nothing fetched.
TEST_F(StartupFolderTest, AMainWindowClosedDuringTheFirstStartEndsIt)
{
    LoadSettings();
    // Removes both files so that their absence afterwards proves the ended start wrote neither
    // settings nor prices.
    Remove("vlmra.dat");
    Remove("DAY/1001");
    g_firstStartDisplay = false;
    ResetUiEventLog();
    // Stands in for a close that arrived during the dialog. The flag is global, so it is reset
    // right after the call and before any check.
    g_mainWindowClosed = true;
    const bool started = RunFirstStart();
    g_mainWindowClosed = false;
    EXPECT_FALSE(started);
    EXPECT_FALSE(g_firstStartDisplay);
    EXPECT_FALSE(Exists("vlmra.dat"));
    EXPECT_FALSE(Exists("DAY/1001"));
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0) << "no step after the close ran";
}

TEST(StartupFailures, EachFailureTellsTheUserWhatFailed)
{
    const StartupFailure failures[] = {StartupFailure::MainWindow,       StartupFailure::CacheMemory,
                                       StartupFailure::DownloadMemory,   StartupFailure::BufferMemory,
                                       StartupFailure::StockTableMemory, StartupFailure::ReferenceMemory,
                                       StartupFailure::AdvanceDecline};
    // Keyed by the message text: two failures sharing a text would fall into one entry, and the
    // size would be below the seven failures listed.
    std::map<std::string, int> seen;
    for (StartupFailure failure : failures) {
        ResetUiEventLog();
        ReportStartupFailure(failure);
        EXPECT_EQ(g_uiEventLog.messages, 1);
        ++seen[g_uiEventLog.lastMessage];
    }
    EXPECT_EQ(seen.size(), std::size(failures)) << "every failure names its own part";
    ResetUiEventLog();
    // None is not a failure, so reporting it must show no box at all.
    ReportStartupFailure(StartupFailure::None);
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

}  // namespace

// The stock table: loading stock.dat or rebuilding it from the stock master,
// saving, sorting, the cached lookup by code, record clearing and the merge
// of a new stock master.
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Platform.h"
#include "stockdb/StockTableFile.h"
#include "support/StockCodes.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableTexts.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"
#include "SettingsFileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Follows the global stock table through a program run: a start that loads stock.dat or
// stocktb.dat or rebuilds the table from the stock master, lookups and sorting, merges of a new
// master, and the save at exit. The helpers build tables and masters in memory and write their
// bytes as files, because the file images are the structs themselves. Much of the checking is
// about state carried from load to save: a table that was rebuilt, left empty or read from a held
// file changes what a later save may write. Tests that loop over cases therefore free the table
// and reset the settings and the event log as needed.
constexpr int64_t kTableFileBytes = 23880008;

// Returns a std::string, so codes are compared by their text, and a failed check prints something
// readable.
std::string Text(PackedStockCode code) { return StockCodeToText(code); }

// The code is stored as given, so tests can pass a bare number such as 7203 to get an unconverted
// record. The other fields start as zero, and the short name takes at most the first eight
// characters of the name.
StockInfoRecord Info(PackedStockCode code, const char* name, int16_t market = 1)
{
    StockInfoRecord info = {};
    info.code = code;
    snprintf(info.name, sizeof info.name, "%s", name);
    snprintf(info.reading, sizeof info.reading, "reading of %s", name);
    snprintf(info.shortName, sizeof info.shortName, "%.8s", name);
    info.market = market;
    info.listedMarkets = GetMarketFlag(market);
    info.sector = 7;
    info.tradingUnit = 100;
    return info;
}

// Builds the full-size image whatever the number of records; the slots behind the count stay zero.
// Tests change the count afterwards when they need one that lies.
std::unique_ptr<StockInfoFile> MasterOf(const std::vector<StockInfoRecord>& records)
{
    auto master = std::make_unique<StockInfoFile>();
    master->count = static_cast<int32_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i) master->records[i] = records[i];
    return master;
}

// The master used wherever the content does not matter: six stocks, unsorted.
std::vector<StockInfoRecord> SixStocks()
{
    // Six is one more than the smallest master a merge accepts. The first and last entries have
    // valid packed codes, which the merge checks.
    return {Info(Code("7203"), "Toyota", 1), Info(Code("1001"), "Nikkei"), Info(Code("9984"), "SoftBank", 1),
            Info(Code("I010"), "Topix"), Info(Code("1301"), "Kyokuyo", 2), Info(Code("6758"), "Sony", 1)};
}
// Letters sort behind digits, so I010 comes last. Toyota lands at index 3, where
// ExpectRebuiltFromSixStocks looks for it.
const char* const kSixStocksSorted[] = {"1001", "1301", "6758", "7203", "9984", "I010"};

// Each record gets values derived from its position in the list, so a test can tell after sorting
// or merging where a record came from. Slots beyond the new count keep their old content.
void FillRecords(StockTable* table, const std::vector<PackedStockCode>& codes)
{
    table->count = static_cast<int32_t>(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        StockRecord& record = table->records[i];
        // The same slots are filled again and again in one test, so leftovers of the previous fill
        // have to go first.
        memset(&record, 0, sizeof record);
        record.info = Info(codes[i], ("stock " + std::to_string(i)).c_str());
        // Per-stock values that only the table file holds.
        record.dailyBarCount = 100 + static_cast<int32_t>(i);
        record.groupBits[2] = 0x55u;
        // Position 2 gets 3.0, the value that the load and merge tests look for.
        record.operandValues[5][90] = 1.5 * static_cast<double>(i);
    }
}

std::unique_ptr<StockTable> TableOf(const std::vector<PackedStockCode>& codes)
{
    auto table = std::make_unique<StockTable>();
    FillRecords(table.get(), codes);
    return table;
}

// The bytes of the struct are the file, so this is what a save of the table would put on disk.
std::vector<uint8_t> ImageOf(const StockTable& table)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&table);
    return std::vector<uint8_t>(begin, begin + sizeof table);
}

std::vector<std::string> TableCodes()
{
    std::vector<std::string> codes;
    for (int i = 0; i < g_stockTable->count; ++i) codes.push_back(Text(g_stockTable->records[i].info.code));
    return codes;
}

// Turns the pointers into strings; comparing the pointers themselves would compare addresses.
std::vector<std::string> Strings(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

class StockTableTest : public DataFolderTest {
protected:
    // Writes the file at its full size even for a few records, so the count alone says how many of
    // the slots are in use.
    void WriteMaster(const std::vector<StockInfoRecord>& records)
    {
        auto master = MasterOf(records);
        WriteBytes("BASEDATA\\stockinf.dat", master.get(), sizeof(StockInfoFile));
    }
    void WriteTable(const char* path, const StockTable& table) { WriteBytes(path, &table, sizeof(StockTable)); }
    // The whole file in one read (the images are large).
    std::vector<uint8_t> ReadFile(const char* path)
    {
        // Opened at its end, so that the position is the file size. A file that is not there
        // yields an empty vector, which the time-back test uses for its missing case.
        std::ifstream in(FullPath(path), std::ios::binary | std::ios::ate);
        std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    std::unique_ptr<StockTable> ReadTable(const char* path)
    {
        std::vector<uint8_t> bytes = ReadFile(path);
        // The size is that of 5000 slots, used or not: 8 + 5000 x 4776 = 23,880,008. EXPECT is
        // needed because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), kTableFileBytes) << path;
        auto table = std::make_unique<StockTable>();
        // Copies no more than either side holds, so a file of the wrong size fails the check above
        // without overrunning the table.
        memcpy(table.get(), bytes.data(), std::min(bytes.size(), sizeof(StockTable)));
        return table;
    }
    // Puts records straight into the table, as a loaded stock.dat would.
    void FillTable(const std::vector<PackedStockCode>& codes)
    {
        FillRecords(g_stockTable, codes);
        // The records were written behind the back of the lookup, whose cached index may belong to
        // the previous content.
        ResetStockLookupCache();
    }
    // A bar count of 0 shows that the records are new ones from the master, since those made by
    // FillRecords have 100 and more.
    void ExpectRebuiltFromSixStocks()
    {
        EXPECT_EQ(TableCodes(), std::vector<std::string>(std::begin(kSixStocksSorted), std::end(kSixStocksSorted)));
        const StockRecord& toyota = g_stockTable->records[3];
        EXPECT_STREQ(toyota.info.name, "Toyota");
        EXPECT_EQ(toyota.info.tradingUnit, 100);
        EXPECT_EQ(toyota.dailyBarCount, 0);
    }
};

// ---- Loading and saving ------------------------------------------------------

TEST_F(StockTableTest, MissingStockFileIsRebuiltFromTheMasterAndWritten)
{
    WriteMaster(SixStocks());
    // The mode is on at the start so that the test can see the rebuild end it; the check below
    // expects 0.
    g_settings.timeBackMode = 1;
    ASSERT_TRUE(LoadStockTable());

    ExpectRebuiltFromSixStocks();
    EXPECT_TRUE(g_stockTableRebuilt);
    // A rebuilt table has no bar counts or calculated values, so both marks are needed to have
    // them worked out again.
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    EXPECT_EQ(g_settings.scenarioStale, 1);
    EXPECT_EQ(g_settings.timeBackMode, 0);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    ASSERT_EQ(GetFileSizeByName("stock.dat"), kTableFileBytes);
    // The file must equal the table in memory byte for byte, so the next start loads just what
    // this run worked with.
    EXPECT_EQ(memcmp(ReadTable("stock.dat").get(), g_stockTable, sizeof(StockTable)), 0);
    EXPECT_FALSE(Exists("stocktb.dat"));
}

// The damaged copy's name at the tests' clock.
constexpr LocalTime kDamageClock = {2026, 1, 15, 9, 30, 12, 4};
// The name is the clock value written out: 2026-01-15 at 09:30:12 becomes 20260115_093012.
constexpr char kKeptName[] = "stock_damaged_20260115_093012.dat";

std::string RebuiltMessage(const char* kept)
{
    char text[1024];
    snprintf(text, sizeof text, kTextStockFileRebuilt, kept);
    return text;
}

// Bytes from a fixed seed: a stock.dat filled with noise.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits, which this kind of generator relies on.
        seed = seed * 1103515245u + 12345u;
        // The byte is taken from the middle of the state, as the low bits of such a generator
        // repeat in short cycles.
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

TEST_F(StockTableTest, StockFileOfAnyOtherSizeIsRebuiltAndRewrittenWholly)
{
    // One byte less and one byte more: the size has to match exactly, and a longer file is not
    // read as far as it is understood.
    for (int64_t size : {kTableFileBytes - 1, kTableFileBytes + 1}) {
        SCOPED_TRACE(size);
        FreeStockTable();
        // The flags set in the first pass would otherwise make the checks of the second pass
        // succeed by themselves.
        memset(&g_settings, 0, sizeof g_settings);
        WriteMaster(SixStocks());
        std::vector<uint8_t> wrong(static_cast<size_t>(size), 0x11);
        WriteBytes("stock.dat", wrong);

        ASSERT_TRUE(LoadStockTable());
        ExpectRebuiltFromSixStocks();
        EXPECT_TRUE(g_stockTableRebuilt);
        EXPECT_EQ(g_settings.recalculationNeeded, 1);
        EXPECT_EQ(g_settings.scenarioStale, 1);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
        EXPECT_EQ(GetFileSizeByName("stock.dat"), kTableFileBytes);
        EXPECT_EQ(ReadTable("stock.dat")->count, 6);
    }
}

struct DamagedStockFileCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

// A stock.dat that is there but cannot be used is rebuilt from the master,
// as a missing one is; but the user is told, in one message, that it was
// damaged, that the table was rebuilt and under which name the damaged
// file was kept. The recalculation mark asks for the dates and counts.
TEST_F(StockTableTest, ADamagedStockFileIsKeptAsideAndTheRebuildIsTold)
{
    // The size is right and the rest is zero, so the count is the one thing wrong with this image.
    std::vector<uint8_t> impossibleCount(static_cast<size_t>(kTableFileBytes), 0);
    const int32_t count = 5001;
    // The count is the first field of the file, so the first four bytes set it. 5001 is one more
    // than the table has slots.
    memcpy(impossibleCount.data(), &count, 4);
    std::vector<uint8_t> noise = RandomBytes(static_cast<size_t>(kTableFileBytes), 7);
    int32_t noiseCount;
    memcpy(&noiseCount, noise.data(), 4);
    // Checks the test's own input: the noise has to be refused for its count, and that depends on
    // the seed.
    ASSERT_TRUE(noiseCount < 0 || noiseCount > kMaxStocks) << "the seed must give an impossible count";
    // The first four rows and the noise of another size fail by their length, two more by their
    // count. The last two have the right size and a plausible count, so they are found out only by
    // looking at the codes: one that no lookup can find, and 7203 listed twice.
    const DamagedStockFileCase cases[] = {
        {"empty", {}},
        {"one byte", {0x06}},
        {"one byte short", std::vector<uint8_t>(static_cast<size_t>(kTableFileBytes - 1), 0)},
        {"truncated to a few records", std::vector<uint8_t>(8 + 4776 * 3, 0x11)},
        {"random bytes, the right size", noise},
        {"random bytes, another size", RandomBytes(100000, 11)},
        {"an impossible count", impossibleCount},
        {"a code no lookup finds", ImageOf(*TableOf({Code("1001"), 0x7F000000u, Code("7203")}))},
        {"a code twice", ImageOf(*TableOf({Code("1001"), Code("7203"), Code("1301"), Code("7203")}))},
    };
    g_platformTestHooks.clock = kDamageClock;
    // With the clock fixed, the name of the kept copy is known in advance.
    g_platformTestHooks.clockOverride = true;
    for (const DamagedStockFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreeStockTable();
        memset(&g_settings, 0, sizeof g_settings);
        ResetUiEventLog();
        // A copy left by the previous row would push the next one to a name with a number, and the
        // message would no longer match.
        Remove(kKeptName);
        WriteMaster(SixStocks());
        WriteBytes("stock.dat", c.bytes);

        ASSERT_TRUE(LoadStockTable());
        ExpectRebuiltFromSixStocks();
        EXPECT_TRUE(g_stockTableRebuilt);
        EXPECT_EQ(g_settings.recalculationNeeded, 1);
        EXPECT_EQ(g_settings.scenarioStale, 1);
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0) << "one fault, one message";
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), RebuiltMessage(kKeptName));
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print vectors of many
        // megabytes when they differ.
        EXPECT_TRUE(ReadFile(kKeptName) == c.bytes) << "the damaged file is kept as it was";
        EXPECT_EQ(memcmp(ReadTable("stock.dat").get(), g_stockTable, sizeof(StockTable)), 0);
        // With the damaged file out of the way the next save goes through normally, unlike the
        // case below where it could not be moved.
        EXPECT_EQ(SaveStockTable(false), 0);
    }
}

// Two damaged starts in one second, and a copy of that name already there:
// each gets a name of its own, and no kept copy is ever replaced.
TEST_F(StockTableTest, AKeptCopyIsNeverOverwrittenByALaterRun)
{
    g_platformTestHooks.clock = kDamageClock;
    g_platformTestHooks.clockOverride = true;
    WriteMaster(SixStocks());
    const std::vector<uint8_t> first(100, 0x01), second(200, 0x02), third(300, 0x03);
    // The three files differ in length and content, so each kept copy can be matched to the start
    // that made it. The clock stands still, so all three ask for the same name.
    for (const std::vector<uint8_t>* bytes : {&first, &second, &third}) {
        FreeStockTable();
        WriteBytes("stock.dat", *bytes);
        ASSERT_TRUE(LoadStockTable());
    }
    // The log is not reset between the starts, so this looks at the last message only. The first
    // copy keeps the plain name and the later ones get _2 and _3.
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage), RebuiltMessage("stock_damaged_20260115_093012_3.dat"));
    EXPECT_TRUE(ReadFile(kKeptName) == first);
    EXPECT_TRUE(ReadFile("stock_damaged_20260115_093012_2.dat") == second);
    EXPECT_TRUE(ReadFile("stock_damaged_20260115_093012_3.dat") == third);
    EXPECT_EQ(ReadTable("stock.dat")->count, 6);
}

// The damaged file cannot be moved aside (the folder refuses it): it stays
// stock.dat, untouched now and at the exit, and the user is told so.
TEST_F(StockTableTest, ADamagedStockFileThatCannotBeKeptAsideIsLeftAsItIs)
{
    g_platformTestHooks.clock = kDamageClock;
    g_platformTestHooks.clockOverride = true;
    WriteMaster(SixStocks());
    const std::vector<uint8_t> damaged(1000, 0x44);
    WriteBytes("stock.dat", damaged);
    // The fault is set on the new name, so only the move to the kept copy fails; reading stock.dat
    // and the master works.
    SettingsFaultPlan plan{kKeptName, FileOperation::Rename, kErrorAccessDenied};
    StartFileFault(&plan);
    ASSERT_TRUE(LoadStockTable());
    StopFileFault();

    ExpectRebuiltFromSixStocks();
    char expected[1024];
    snprintf(expected, sizeof expected, kTextStockFileRebuiltNotKept, static_cast<int>(kErrorAccessDenied));
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastMessage, expected);
    EXPECT_FALSE(Exists(kKeptName));
    // The fault has been stopped by now, so what holds the save back is the state remembered from
    // the load. kNothingSaved lets a caller tell this from 0.
    EXPECT_EQ(SaveStockTable(false), kNothingSaved) << "nothing is written over the damaged file";
    EXPECT_TRUE(ReadFile("stock.dat") == damaged);
}

TEST_F(StockTableTest, MasterWithNumericCodesIsConvertedOnRebuild)
{
    // Five records are just enough for a merge, and they are out of order, so the test covers the
    // conversion and the sort that follows it.
    std::vector<StockInfoRecord> numeric = {Info(7203, "Toyota"), Info(1001, "Nikkei"), Info(9984, "SoftBank"),
                                            Info(1301, "Kyokuyo"), Info(6758, "Sony")};
    WriteMaster(numeric);
    ASSERT_TRUE(LoadStockTable());
    EXPECT_EQ(TableCodes(), Strings({"1001", "1301", "6758", "7203", "9984"}));
}

// The merge checks only the master's first and last codes; a code between
// them that no lookup could find stays out of the table, so that the table
// written from it is never one the next start finds damaged.
TEST_F(StockTableTest, AMasterRecordWhoseCodeNoLookupFindsIsLeftOut)
{
    std::vector<StockInfoRecord> records = SixStocks();
    // Placed third, so that the first and last codes stay valid and the master as a whole is
    // accepted.
    records.insert(records.begin() + 2, Info(0x7F000000u, "no code"));
    WriteMaster(records);
    ASSERT_TRUE(LoadStockTable());
    ExpectRebuiltFromSixStocks();
    // A second start from the file just written: if the odd code had reached it, the load would
    // find the file damaged and rebuild again.
    FreeStockTable();
    ResetUiEventLog();
    ASSERT_TRUE(LoadStockTable());
    ExpectRebuiltFromSixStocks();
    EXPECT_FALSE(g_stockTableRebuilt) << "the written table loads at the next start";
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

// An empty table written as stock.dat would hide every stock at the next
// start, when the master may be back: nothing is written, a damaged
// stock.dat stays where it is, and the exit saves nothing either.
TEST_F(StockTableTest, UnreadableMasterLeavesAnEmptyTableWithABeepAndNoFileChanged)
{
    // No master is written in this test, so the rebuild has nothing to work from in either pass.
    for (bool damagedFile : {false, true}) {
        SCOPED_TRACE(damagedFile ? "damaged stock.dat" : "no stock.dat");
        FreeStockTable();
        ResetUiEventLog();
        const std::vector<uint8_t> damaged(64, 0x5a);
        if (damagedFile) WriteBytes("stock.dat", damaged);
        // The load reports success even with an empty table, so callers have to look at the count
        // to see whether there are stocks.
        ASSERT_TRUE(LoadStockTable());
        EXPECT_EQ(g_stockTable->count, 0);
        EXPECT_GE(g_uiEventLog.beeps, 1);
        EXPECT_EQ(g_uiEventLog.messages, 0);
        EXPECT_EQ(SaveStockTable(false), kNothingSaved);
        if (damagedFile) {
            EXPECT_TRUE(ReadFile("stock.dat") == damaged);
        } else {
            EXPECT_FALSE(Exists("stock.dat"));
        }
    }
}

TEST_F(StockTableTest, RightSizedStockFileIsLoadedWithItsValues)
{
    // A usable master lies beside the file. If the table were rebuilt by mistake, its six stocks
    // would show up in place of these three.
    WriteMaster(SixStocks());
    auto table = TableOf({Code("1001"), Code("4502"), Code("8306")});
    // A value in the unused header field must not make the file count as damaged.
    table->unused = 0x12345678;
    WriteTable("stock.dat", *table);
    // Left over from an earlier load, as it were; a good load has to clear it.
    g_stockTableRebuilt = true;

    ASSERT_TRUE(LoadStockTable());
    EXPECT_EQ(TableCodes(), Strings({"1001", "4502", "8306"}));
    EXPECT_FALSE(g_stockTableRebuilt);
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    EXPECT_EQ(g_settings.scenarioStale, 0);
    EXPECT_EQ(g_stockTable->records[1].dailyBarCount, 101);
    EXPECT_EQ(g_stockTable->records[2].groupBits[2], 0x55u);
    EXPECT_DOUBLE_EQ(g_stockTable->records[2].operandValues[5][90], 3.0);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    EXPECT_EQ(g_uiEventLog.beeps, 0);
}

TEST_F(StockTableTest, NumericCodesInTheStockFileArePackedAndSorted)
{
    // The first code is a number, so the load converts all four, and sorts them afterwards because
    // the lookup bisects.
    auto table = TableOf({9984, 1001, 7203, 1301});
    WriteTable("stock.dat", *table);
    ASSERT_TRUE(LoadStockTable());
    EXPECT_EQ(TableCodes(), Strings({"1001", "1301", "7203", "9984"}));
    // Each record travelled with its code.
    EXPECT_EQ(g_stockTable->records[0].dailyBarCount, 101);
    // 9984 stood first in the file and so has the bar count 100; 1001 stood second and has 101.
    EXPECT_EQ(g_stockTable->records[3].dailyBarCount, 100);
    EXPECT_EQ(FindStockIndex(Code("7203")), 2);
}

TEST_F(StockTableTest, TextFieldsFromTheStockFileAreTerminated)
{
    auto table = TableOf({Code("1001"), Code("7203")});
    StockInfoRecord& info = table->records[1].info;
    // Fills the three fields to their last byte, so that none of them has a terminator in the
    // file.
    memset(info.name, 'N', sizeof info.name);
    memset(info.reading, 'R', sizeof info.reading);
    memset(info.shortName, 'S', sizeof info.shortName);
    WriteTable("stock.dat", *table);
    ASSERT_TRUE(LoadStockTable());
    const StockInfoRecord& loaded = g_stockTable->records[1].info;
    // A length of one less than the field shows that the last byte was overwritten with the
    // terminator and the rest kept.
    EXPECT_EQ(strnlen(loaded.name, sizeof loaded.name), sizeof loaded.name - 1);
    EXPECT_EQ(strnlen(loaded.reading, sizeof loaded.reading), sizeof loaded.reading - 1);
    EXPECT_EQ(strnlen(loaded.shortName, sizeof loaded.shortName), sizeof loaded.shortName - 1);
    EXPECT_EQ(std::string(GetStockNameByCode(Code("7203"))), std::string(63, 'N'));
}

TEST_F(StockTableTest, StockFileWithAnImpossibleCountIsRebuiltAndRewritten)
{
    // One value beyond each end of the range. Everything else in the file is valid.
    for (int32_t count : {5001, -1}) {
        SCOPED_TRACE(count);
        FreeStockTable();
        memset(&g_settings, 0, sizeof g_settings);
        ResetUiEventLog();
        WriteMaster(SixStocks());
        auto table = TableOf({Code("1001"), Code("4502")});
        table->count = count;
        WriteTable("stock.dat", *table);

        ASSERT_TRUE(LoadStockTable());
        ExpectRebuiltFromSixStocks();
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
        EXPECT_EQ(g_uiEventLog.messages, 1) << "the rebuild's own message, no error box besides";
        EXPECT_TRUE(g_stockTableRebuilt);
        EXPECT_EQ(g_settings.recalculationNeeded, 1);
        auto rewritten = ReadTable("stock.dat");
        EXPECT_EQ(rewritten->count, 6);
        EXPECT_EQ(memcmp(rewritten.get(), g_stockTable, sizeof(StockTable)), 0);
    }
}

// Fails opens of stock.dat after the first (the size check), or every read
// while stock.dat is the file last opened: a file another program holds.
struct HeldStockFile {
    FileOperation operation;
    int32_t error;
    // Counted in both modes, but only the Open fault uses it, to let the first open pass.
    int stockOpens = 0;
    // The read branch of the hook does not look at the path. It goes by this mark, which tells
    // whether the most recent open was of stock.dat.
    bool stockFileOpen = false;
};

// Accepts the bare name or the name behind a separator, so a longer name that merely ends in
// stock.dat does not match. The character in front is looked at only when the path is longer than
// nine characters.
bool IsStockFile(const char* path)
{
    if (!path) return false;
    size_t length = strlen(path);
    return length >= 9 && strcmp(path + length - 9, "stock.dat") == 0 && (length == 9 || path[length - 10] == '\\' || path[length - 10] == '/');
}

// Returning 0 lets the operation go ahead; any other value becomes its error.
int32_t HoldStockFile(FileOperation operation, const char* path, void* context)
{
    HeldStockFile* held = static_cast<HeldStockFile*>(context);
    if (operation == FileOperation::Open) {
        // Set anew at each open, so opening the master clears it and the reads that follow go
        // through.
        held->stockFileOpen = IsStockFile(path);
        if (held->stockFileOpen && ++held->stockOpens > 1 && held->operation == FileOperation::Open) return held->error;
    }
    if (operation == FileOperation::Read && held->stockFileOpen && held->operation == FileOperation::Read) return held->error;
    return 0;
}

TEST_F(StockTableTest, UnreadableStockFileIsKeptAndNeverOverwritten)
{
    const HeldStockFile faults[] = {{FileOperation::Open, kErrorSharingViolation}, {FileOperation::Read, kErrorReadFault}};
    // Taken by value because the hook changes the counter and the mark while it runs, and each
    // pass has to start from fresh ones.
    for (HeldStockFile held : faults) {
        SCOPED_TRACE(held.error);
        FreeStockTable();
        memset(&g_settings, 0, sizeof g_settings);
        ResetUiEventLog();
        g_stockTableRebuilt = false;
        // The master's stocks differ from those in stock.dat, so the codes in memory tell which of
        // the two files was used.
        WriteMaster(SixStocks());
        auto table = TableOf({Code("1001"), Code("4502"), Code("8306")});
        WriteTable("stock.dat", *table);
        std::vector<uint8_t> original = ReadFile("stock.dat");

        g_platformTestHooks.fileFaultContext = &held;
        g_platformTestHooks.fileFault = HoldStockFile;
        ASSERT_TRUE(LoadStockTable());
        // The fault ends here. The checks below read the file normally, and the refused saves
        // cannot be blamed on it.
        g_platformTestHooks.fileFault = nullptr;

        EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
        EXPECT_EQ(g_uiEventLog.lastErrorCode, held.error);
        // The program works on the master's stocks in memory...
        ExpectRebuiltFromSixStocks();
        // ...without the flags of a rebuild...
        EXPECT_FALSE(g_stockTableRebuilt);
        EXPECT_EQ(g_settings.recalculationNeeded, 0);
        EXPECT_EQ(g_settings.scenarioStale, 0);
        // ...and the file that may only have been held stays as it was.
        EXPECT_TRUE(ReadFile("stock.dat") == original);
        // Both forms of the save return the error remembered from the load and write nothing, even
        // though the file could be written by now.
        EXPECT_EQ(SaveStockTable(true), held.error);
        EXPECT_EQ(SaveStockTable(false), held.error);
        EXPECT_TRUE(ReadFile("stock.dat") == original);
    }
}

TEST_F(StockTableTest, SaveWritesTheWholeTable)
{
    FillTable({Code("1001"), Code("7203")});
    g_stockTable->records[1].dailyBarCount = 4321;
    // The argument false saves to the file of the current mode, which is stock.dat while time-back
    // mode is off.
    EXPECT_EQ(SaveStockTable(false), 0);
    auto saved = ReadTable("stock.dat");
    EXPECT_EQ(memcmp(saved.get(), g_stockTable, sizeof(StockTable)), 0);
    EXPECT_FALSE(Exists("stocktb.dat"));
}

// Opens, reads and renames go through, so the failure comes once the save has begun to write.
int32_t FailEveryWrite(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Write ? kErrorWriteFault : 0;
}

TEST_F(StockTableTest, SaveReturnsTheWriteErrorAndKeepsTheOldFile)
{
    auto old = TableOf({Code("1001")});
    WriteTable("stock.dat", *old);
    FillTable({Code("1001"), Code("7203")});
    g_platformTestHooks.fileFault = FailEveryWrite;
    EXPECT_EQ(SaveStockTable(true), kErrorWriteFault);
    g_platformTestHooks.fileFault = nullptr;
    // The old file has one record and the table in memory two, so the count shows which of them is
    // on disk. ReadTable also checks that the file is still whole.
    EXPECT_EQ(ReadTable("stock.dat")->count, 1);
}

TEST_F(StockTableTest, TimeBackModeReadsAndWritesTheTimeBackTable)
{
    WriteTable("stock.dat", *TableOf({Code("1001"), Code("4502"), Code("8306")}));
    // Numeric codes, out of order as only a damaged file has them.
    auto past = TableOf({7203, 1001});
    // Marks 7203, which stands first in the file and has to move to index 1 once the codes are
    // converted and sorted.
    past->records[0].dailyBarCount = 77;
    WriteTable("stocktb.dat", *past);
    g_settings.timeBackMode = 1;

    ASSERT_TRUE(LoadStockTable());
    EXPECT_EQ(g_settings.timeBackMode, 1);
    EXPECT_FALSE(g_stockTableRebuilt);
    EXPECT_EQ(TableCodes(), Strings({"1001", "7203"}));
    EXPECT_EQ(g_stockTable->records[1].dailyBarCount, 77);
    EXPECT_EQ(FindStockIndex(Code("7203")), 1);
    // 4502 is in stock.dat only, so finding it would mean that the present table had been loaded.
    EXPECT_EQ(FindStockIndex(Code("4502")), -1);

    std::vector<uint8_t> presentFile = ReadFile("stock.dat");
    g_stockTable->records[0].dailyBarCount = 555;
    // In time-back mode false writes stocktb.dat and leaves the present table's file alone.
    EXPECT_EQ(SaveStockTable(false), 0);
    EXPECT_EQ(ReadTable("stocktb.dat")->records[0].dailyBarCount, 555);
    EXPECT_TRUE(ReadFile("stock.dat") == presentFile);

    // The argument true writes stock.dat whatever the mode, so the past table now replaces the
    // three stocks there.
    EXPECT_EQ(SaveStockTable(true), 0);
    EXPECT_EQ(ReadTable("stock.dat")->count, 2);
    EXPECT_EQ(ReadTable("stock.dat")->records[0].dailyBarCount, 555);
}

TEST_F(StockTableTest, TimeBackModeEndsWhenTheTableIsRebuilt)
{
    WriteMaster(SixStocks());
    // A good time-back table is on hand, yet stock.dat is missing. The rebuild goes ahead all the
    // same and ends the mode.
    WriteTable("stocktb.dat", *TableOf({Code("1001"), Code("7203")}));
    g_settings.timeBackMode = 1;
    ASSERT_TRUE(LoadStockTable());
    EXPECT_EQ(g_settings.timeBackMode, 0);
    ExpectRebuiltFromSixStocks();
    EXPECT_EQ(GetFileSizeByName("stock.dat"), kTableFileBytes);
    // The rebuilt table went to stock.dat, not over the time-back table.
    EXPECT_EQ(ReadTable("stocktb.dat")->count, 2);
}

TEST_F(StockTableTest, BadTimeBackTableShowsThePresentAndAHeldOneIsNeverOverwritten)
{
    struct Case {
        const char* name;
        int64_t size;              // of stocktb.dat; 0 = none
        int32_t count;             // the count its image claims
        FileOperation fault;       // Read: every read of it fails; Open: it is fine
        int32_t expectedError;
        bool keptAtExit;           // the next save must leave it as it is
    };
    const Case cases[] = {
        {"missing", 0, 2, FileOperation::Open, kErrorFileNotFound, false},
        {"truncated", kTableFileBytes - 1, 2, FileOperation::Open, 1392, false},
        {"impossible count", kTableFileBytes, 5001, FileOperation::Open, 1392, false},
        {"held by another program", kTableFileBytes, 2, FileOperation::Read, kErrorReadFault, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeStockTable();
        ResetUiEventLog();
        Remove("stocktb.dat");
        WriteTable("stock.dat", *TableOf({Code("1001"), Code("4502"), Code("8306")}));
        if (c.size) {
            auto past = TableOf({Code("1001"), Code("7203")});
            past->count = c.count;
            // Cuts the image at the size of the case, so the truncated file lacks just its last
            // byte.
            std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(past.get()), reinterpret_cast<uint8_t*>(past.get()) + c.size);
            WriteBytes("stocktb.dat", bytes);
        }
        std::vector<uint8_t> onDisk = ReadFile("stocktb.dat");
        g_settings.timeBackMode = 1;

        // A plan with error 0 fails nothing, which lets the cases without a fault run through the
        // same code.
        SettingsFaultPlan plan{"stocktb.dat", c.fault, c.fault == FileOperation::Read ? kErrorReadFault : 0};
        StartFileFault(&plan);
        ASSERT_TRUE(LoadStockTable());
        StopFileFault();

        EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
        // The error box names the cause: the system's own code for a missing or held file, and one
        // shared code for the two damaged images.
        EXPECT_EQ(g_uiEventLog.lastErrorCode, c.expectedError);
        EXPECT_EQ(TableCodes(), Strings({"1001", "4502", "8306"})) << "the present table is shown";
        EXPECT_EQ(g_settings.timeBackMode, 1);
        if (c.keptAtExit) {
            // The fault is over, so the refusal comes from what the load remembered about the held
            // file.
            EXPECT_EQ(SaveStockTable(false), c.expectedError);
            EXPECT_TRUE(ReadFile("stocktb.dat") == onDisk);
            // Entering the mode anew saves stock.dat first; the day chosen
            // then is the table in memory.
            EXPECT_EQ(SaveStockTable(true), 0);
        }
        // For the missing and damaged files this is the first save, and it may write at once. For
        // the held file it works only after the save above. Either way the present table's three
        // stocks end up in stocktb.dat.
        EXPECT_EQ(SaveStockTable(false), 0);
        EXPECT_EQ(ReadTable("stocktb.dat")->count, 3);
    }
}

// ---- Sorting and lookup --------------------------------------------------------

TEST_F(StockTableTest, SortOrdersRecordsBySignedCodeAndMovesThemWhole)
{
    FillTable({Code("ZZZZ"), Code("7203"), Code("0000"), Code("I010"), Code("1001"), Code("9984")});
    SortStockTable();
    EXPECT_EQ(TableCodes(), Strings({"0000", "1001", "7203", "9984", "I010", "ZZZZ"}));
    // Records were built with dailyBarCount 100 + their original position.
    const int expectedCounts[] = {102, 104, 101, 105, 103, 100};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g_stockTable->records[i].dailyBarCount, expectedCounts[i]) << i;
        // The name comes from the same original position, so a record whose fields were mixed up
        // with another's would fail here.
        EXPECT_EQ(g_stockTable->records[i].info.name, "stock " + std::to_string(expectedCounts[i] - 100));
    }
}

TEST_F(StockTableTest, FindStockIndexBisectsTheTable)
{
    const char* const codes[] = {"1001", "1301", "4502", "6758", "7203", "8306", "9984", "I010"};
    std::vector<PackedStockCode> packed;
    for (const char* code : codes) packed.push_back(Code(code));
    FillTable(packed);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(FindStockIndex(packed[i]), i) << codes[i];
        // Both lookups have to agree on the same table.
        EXPECT_EQ(LookupStockIndex(packed[i]), i) << codes[i];
    }
    // Codes below the first record, between two records and above the last one, so the bisection
    // runs out on both sides.
    for (const char* absent : {"1000", "1002", "7204", "9999", "I011", "ZZZZ"}) EXPECT_EQ(FindStockIndex(Code(absent)), -1) << absent;
    EXPECT_EQ(FindStockIndex(0), -1);
    // The bare number is not found; a caller has to turn it into a packed code first.
    EXPECT_EQ(FindStockIndex(7203), -1);
}

// Workers look up their own stocks side by side, each keeping its last find;
// a table whose order changed between two rounds is searched anew by all.
TEST_F(StockTableTest, ConcurrentLookupsFindEachStockBeforeAndAfterTheTableChanges)
{
    const std::vector<PackedStockCode> codes = {Code("1301"), Code("4502"), Code("6758"), Code("7203")};
    FillTable(codes);
    constexpr int kThreads = 4, kRounds = 2000;
    std::atomic<int> arrived{0};
    std::atomic<bool> changed{false};
    // Worker threads count their errors here, and the test checks the sum once after they have
    // been joined.
    std::atomic<int> wrong{0};
    auto lookUp = [&](PackedStockCode code, int expected) {
        for (int k = 0; k < kRounds; ++k)
            if (FindStockIndex(code) != expected) wrong.fetch_add(1);
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            lookUp(codes[static_cast<size_t>(t)], t);
            // Reports that this worker has finished its first round; it does not touch the table
            // again until the change is announced.
            arrived.fetch_add(1);
            while (!changed.load()) std::this_thread::yield();
            lookUp(codes[static_cast<size_t>(t)], t + 1);
        });
    while (arrived.load() < kThreads) std::this_thread::yield();
    std::vector<PackedStockCode> shifted = {Code("1001")};
    shifted.insert(shifted.end(), codes.begin(), codes.end());
    // All four workers are waiting at this point, so nobody reads the records while they are
    // rewritten. FillTable also drops the cached lookups.
    FillTable(shifted);
    // Set only after the table is complete: a worker that sees the flag also sees the new records.
    // With 1001 in front, each code has moved up by one.
    changed.store(true);
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(StockTableTest, FindStockIndexInTinyTables)
{
    // The table is still empty here, so the search must end without looking at a record.
    EXPECT_EQ(FindStockIndex(Code("7203")), -1);
    FillTable({Code("7203")});
    EXPECT_EQ(FindStockIndex(Code("7203")), 0);
    EXPECT_EQ(FindStockIndex(Code("7202")), -1);
    EXPECT_EQ(FindStockIndex(Code("7204")), -1);
}

TEST_F(StockTableTest, MissBelowEveryRecordKeepsTheCachedLookup)
{
    FillTable({Code("1001"), Code("7203"), Code("9984")});
    ASSERT_EQ(FindStockIndex(Code("7203")), 1);
    EXPECT_EQ(FindStockIndex(Code("0001")), -1);
    // Codes compare as signed numbers, so this is the lowest value there is and lies below every
    // record.
    EXPECT_EQ(FindStockIndex(0x80000000u), -1);
    // Asked again after a miss, because a failed search must not spoil the answer kept from the
    // last successful one.
    EXPECT_EQ(FindStockIndex(Code("7203")), 1);
    EXPECT_EQ(FindStockIndex(Code("ZZZZ")), -1);
    EXPECT_EQ(FindStockIndex(Code("7203")), 1);
}

TEST_F(StockTableTest, SortingForgetsTheCachedLookup)
{
    FillTable({Code("1001"), Code("7203"), Code("9984")});
    ASSERT_EQ(FindStockIndex(Code("7203")), 1);
    // A new record at the end moves 7203 up by one once sorted.
    g_stockTable->records[3].info.code = Code("1301");
    // The record is added without resetting the lookup cache, which still knows 7203 at index 1.
    // The sort has to drop that itself, because index 1 belongs to 1301 afterwards.
    g_stockTable->count = 4;
    SortStockTable();
    EXPECT_EQ(FindStockIndex(Code("7203")), 2);
    EXPECT_EQ(FindStockIndex(Code("1301")), 1);
}

// Refresh workers look stocks up side by side; the one-entry cache must
// never hand one thread the index of another thread's code.
TEST_F(StockTableTest, ConcurrentLookupsAlwaysGetTheirOwnIndex)
{
    std::vector<PackedStockCode> codes;
    for (int i = 0; i < 400; ++i) {
        char text[8];
        // The codes run from 1000 to 3793 in steps of 7. They ascend already, so the position in
        // the list is the index to expect.
        snprintf(text, sizeof text, "%04d", 1000 + i * 7);
        codes.push_back(Code(text));
    }
    FillTable(codes);
    constexpr int kThreads = 8;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // Every fifth round asks for a code that wanders through the table: thread 2 in round
            // 10 takes (2 x 13 + 2) % 400 = 28. In the other rounds it asks for index 100.
            for (int round = 0; round < 20000; ++round) {
                // Each thread mostly repeats its own code, so the cache is hit
                // and replaced by the others all the time.
                int index = round % 5 == 0 ? (round / 5 * 13 + t) % 400 : t * 50;
                if (FindStockIndex(codes[index]) != index) ++wrong;
            }
        });
    }
    // Releases all threads at about the same time, so that they compete for the cache from the
    // start.
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(StockTableTest, NamesByIndexAndCode)
{
    FillTable({Code("1001"), Code("7203")});
    snprintf(g_stockTable->records[1].info.name, kStockNameBytes, "Toyota Motor");
    snprintf(g_stockTable->records[1].info.shortName, kStockShortNameBytes, "Toyota");
    EXPECT_STREQ(GetStockNameByIndex(1), "Toyota Motor");
    EXPECT_STREQ(GetStockNameByCode(Code("7203")), "Toyota Motor");
    // The setting is read at each call, so both functions switch to the short name at once without
    // a reload.
    g_settings.showShortNames = 1;
    EXPECT_STREQ(GetStockNameByIndex(1), "Toyota");
    EXPECT_STREQ(GetStockNameByCode(Code("7203")), "Toyota");
    // An unknown code or an index outside the table gives an empty text and not a null pointer, so
    // callers can print the result directly.
    EXPECT_STREQ(GetStockNameByCode(Code("9984")), "");
    EXPECT_STREQ(GetStockNameByIndex(-1), "");
    EXPECT_STREQ(GetStockNameByIndex(5000), "");
    // 4999 is a valid slot but unused, so the text is empty because the record is; 5000 above lies
    // outside the table.
    EXPECT_STREQ(GetStockNameByIndex(4999), "");
}

// ---- Records and codes -----------------------------------------------------------

TEST_F(StockTableTest, ClearStockRecordTouchesExactlyItsFields)
{
    // A value other than zero, so that bytes left alone can be told from bytes that were cleared.
    constexpr uint8_t kOld = 0xAB;
    StockRecord& record = g_stockTable->records[17];
    memset(&record, kOld, sizeof record);
    ClearStockRecord(17);

    EXPECT_EQ(record.info.code, 0u);
    // Only the first byte of the text has to be zero, which is enough to make it empty.
    EXPECT_EQ(record.info.name[0], 0);
    EXPECT_EQ(record.info.reading[0], 0);
    EXPECT_EQ(record.info.market, 1);
    // This is the flag of market 1, so the two defaults agree with each other.
    EXPECT_EQ(record.info.listedMarkets, 0x100);
    EXPECT_EQ(record.info.sector, 1);
    EXPECT_EQ(record.info.tradingUnit, 1000);

    struct Range {
        int from, to;   // [from, to)
        bool zero;
    };
    // Offsets within the 4776 bytes of a record. The list leaves out bytes 0 to 131 and 148 to
    // 155; fields set to something other than zero are checked by name above. A change in the
    // record's layout has to be followed here.
    const Range ranges[] = {
        {132, 148, false},   // short name
        {156, 204, true},    // flags, group and signal bits, bar counts, last date, stale mark
        {204, 208, false},   // the last bar's date
        {208, 228, true},    // the rest of the last bar
        {228, 392, false},   // scenario codes and dates, reserved
        {392, 4760, true},   // operand values
        {4760, 4764, false}, // reserved, kept
        {4764, 4776, true},  // reserved, zeroed
    };
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (const Range& range : ranges) {
        for (int at = range.from; at < range.to; ++at) {
            if (bytes[at] != (range.zero ? 0 : kOld)) {
                ADD_FAILURE() << "byte " << at << " is " << int(bytes[at]);
                // One report per range is enough; a range wrongly handled could otherwise give
                // thousands of lines.
                break;
            }
        }
    }
    // Neighbouring records are untouched.
    EXPECT_EQ(g_stockTable->records[16].info.code, 0u);
    EXPECT_EQ(g_stockTable->records[18].info.market, 0);
}

TEST_F(StockTableTest, ConvertCodesOnlyWhenTheFirstCodeIsNumeric)
{
    auto table = TableOf({1001, 7203, 9984});
    ConvertTableCodes(table.get());
    EXPECT_EQ(table->records[0].info.code, Code("1001"));
    EXPECT_EQ(table->records[2].info.code, Code("9984"));
    EXPECT_EQ(table->records[3].info.code, 0u);   // past count: untouched

    // The first code is packed already, so the number behind it stays as it is. As in ken.dat, the
    // first record decides for all.
    auto mixed = TableOf({Code("1001"), 7203});
    ConvertTableCodes(mixed.get());
    EXPECT_EQ(mixed->records[1].info.code, 7203u);

    auto master = MasterOf({Info(1001, "a"), Info(7203, "b")});
    ConvertStockInfoCodes(master.get());
    EXPECT_EQ(master->records[0].code, Code("1001"));
    EXPECT_EQ(master->records[1].code, Code("7203"));

    auto empty = MasterOf({});
    // The record looks like one to convert, but the count is 0. The first code must not be
    // examined without checking the count.
    empty->records[0].code = 1001;
    ConvertStockInfoCodes(empty.get());
    EXPECT_EQ(empty->records[0].code, 1001u);
}

TEST(StockCodes, MapIndexCodeMapsTheAliasesOfTheMainIndices)
{
    // The first eight rows are aliases, two for each of four index codes. The last four show that
    // a main index, a stock and codes close to the aliases map to themselves.
    const struct {
        const char* alias;
        const char* index;
    } cases[] = {
        {"0101", "1001"}, {"0000", "1001"}, {"0201", "1002"}, {"0010", "1002"},
        {"I010", "1003"}, {"0106", "1003"}, {"I011", "1004"}, {"0107", "1004"},
        {"1001", "1001"}, {"7203", "7203"}, {"0102", "0102"}, {"I012", "I012"},
    };
    for (const auto& row : cases) EXPECT_EQ(Text(MapIndexCode(Code(row.alias))), row.index) << row.alias;
}

TEST(StockCodes, MarketFlags)
{
    // The position is the market number. 0 and 13 lie outside the known range of 1 to 12 and have
    // no flag.
    const uint16_t expected[] = {0, 0x100, 0x200, 0x400, 0x800, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0};
    for (int market = 0; market <= 13; ++market) EXPECT_EQ(GetMarketFlag(market), expected[market]) << market;
    EXPECT_EQ(GetMarketFlag(-1), 0);
    // 257 cut down to one byte would be 1 and would give 0x100, so the range has to be checked on
    // the whole number.
    EXPECT_EQ(GetMarketFlag(256 + 1), 0);
}

// ---- Merging the stock master ------------------------------------------------

TEST_F(StockTableTest, MergeIntoAnEmptyTableInsertsSortedNewRecords)
{
    auto master = MasterOf(SixStocks());
    ASSERT_TRUE(MergeStockInfo(master.get()));
    ExpectRebuiltFromSixStocks();
    const StockRecord& sony = g_stockTable->records[2];
    // Sony is the sixth record of the master and the third of the table; its master data must have
    // been copied unchanged.
    EXPECT_EQ(memcmp(&sony.info, &master->records[5], sizeof(StockInfoRecord)), 0);
    EXPECT_EQ(sony.stateFlags, 0u);
    EXPECT_EQ(sony.lastBarDate, 0u);
    EXPECT_EQ(sony.staleMark, 0);
    EXPECT_EQ(FindStockIndex(Code("6758")), 2);
}

TEST_F(StockTableTest, MergeUpdatesMasterDataAndKeepsPerStockValues)
{
    FillTable({Code("1001"), Code("4502"), Code("7203"), Code("9984")});
    g_stockTable->records[2].lastBar.close = 2500;
    // Compared with the table, this master lacks 4502, has 6758 and 8306 as new stocks, and
    // changes the name and market of 7203. One merge thus has to remove, add and update.
    auto master = MasterOf({Info(Code("9984"), "SoftBank Group"), Info(Code("7203"), "Toyota Motor", 2),
                            Info(Code("1001"), "Nikkei 225"), Info(Code("6758"), "Sony"), Info(Code("8306"), "MUFG")});
    ASSERT_TRUE(MergeStockInfo(master.get()));

    EXPECT_EQ(TableCodes(), Strings({"1001", "6758", "7203", "8306", "9984"}));
    const StockRecord& toyota = g_stockTable->records[2];
    EXPECT_STREQ(toyota.info.name, "Toyota Motor");
    EXPECT_EQ(toyota.info.market, 2);
    EXPECT_EQ(toyota.info.listedMarkets, 0x200);
    // 102 is the value given to position 2 by FillRecords, so the merge replaced the master data
    // and kept the rest of the record.
    EXPECT_EQ(toyota.dailyBarCount, 102);
    EXPECT_EQ(toyota.groupBits[2], 0x55u);
    EXPECT_EQ(toyota.lastBar.close, 2500);
    EXPECT_DOUBLE_EQ(toyota.operandValues[5][90], 3.0);
    // 9984 moved from index 3 to index 4 and took its own bar count with it.
    EXPECT_EQ(g_stockTable->records[4].dailyBarCount, 103);
    // New stocks start cleared.
    EXPECT_EQ(g_stockTable->records[1].dailyBarCount, 0);
    EXPECT_EQ(g_stockTable->records[1].groupBits[2], 0u);
}

TEST_F(StockTableTest, MergeThatDropsAStockKeepsItsDailyFile)
{
    FillTable({Code("1001"), Code("4502"), Code("7203"), Code("8306"), Code("9984")});
    const char dayFile[] = "price bars of 4502";
    // The content is not a real series; the test only asks whether the file is still there at its
    // full length.
    WriteBytes("DAY\\4502", dayFile, sizeof dayFile);
    auto master = MasterOf({Info(Code("1001"), "a"), Info(Code("7203"), "b"), Info(Code("8306"), "c"),
                            Info(Code("9984"), "d"), Info(Code("6758"), "e")});
    ASSERT_TRUE(MergeStockInfo(master.get()));
    EXPECT_EQ(TableCodes(), Strings({"1001", "6758", "7203", "8306", "9984"}));
    EXPECT_EQ(FindStockIndex(Code("4502")), -1);
    EXPECT_EQ(ReadBytes("DAY\\4502").size(), sizeof dayFile);
}

TEST_F(StockTableTest, MergeWritesBackAndEmptiesThePriceCache)
{
    FillTable({Code("1001"), Code("7203"), Code("9984")});
    auto series = std::make_unique<PriceSeries>();
    series->code = Code("7203");
    series->count = 2;
    series->bars[0] = DailyBar{PackDate(2024, 3, 1), 100, 110, 90, 105, 1000};
    series->bars[1] = DailyBar{PackDate(2024, 3, 4), 105, 120, 100, 115, 2000};
    // The file is as long as its two bars need and not as long as the whole series buffer.
    WriteBytes("DAY\\7203", series.get(), static_cast<size_t>(SeriesFileBytes(2)));

    // The memory figures are fixed by the hook and not taken from the test machine, because the
    // assertions below need the series to be cached.
    g_platformTestHooks.memory = MemoryStatus{10, uint64_t(8) << 30, uint64_t(1) << 40};
    g_platformTestHooks.memoryOverride = true;
    auto loaded = std::make_unique<PriceSeries>();
    LoadDailySeries(Code("7203"), loaded.get());
    ASSERT_EQ(loaded->count, 2);
    ASSERT_EQ(CountCachedDailySeries(), 1);
    // The changed close is the mark to look for: 115 in the file written above, 999 after the
    // write-back.
    loaded->bars[1].close = 999;
    ASSERT_EQ(SaveDailySeries(Code("7203"), loaded.get()), 0);

    auto master = MasterOf({Info(Code("1001"), "a"), Info(Code("1301"), "b"), Info(Code("7203"), "c"),
                            Info(Code("9984"), "d"), Info(Code("6758"), "e")});
    ASSERT_TRUE(MergeStockInfo(master.get()));
    EXPECT_EQ(CountCachedDailySeries(), 0);
    std::vector<uint8_t> onDisk = ReadBytes("DAY\\7203");
    ASSERT_EQ(static_cast<int64_t>(onDisk.size()), SeriesFileBytes(2));
    DailyBar last;
    // The length of a one-bar file is also the offset of the second bar. The bytes are copied out
    // because the vector gives no alignment for a DailyBar.
    memcpy(&last, onDisk.data() + SeriesFileBytes(1), sizeof last);
    EXPECT_EQ(last.close, 999);
}

TEST_F(StockTableTest, MergeRefusesUnusableImages)
{
    struct Case {
        const char* name;
        std::vector<StockInfoRecord> records;
        // -1 means that the count of the list stands, which is why the row with a negative count
        // uses -6.
        int32_t countOverride;
    };
    const std::vector<StockInfoRecord> six = SixStocks();
    // One record less than the smallest master that is accepted; the test after this one takes
    // five.
    std::vector<StockInfoRecord> four(six.begin(), six.begin() + 4);
    std::vector<StockInfoRecord> badFirst = SixStocks();
    badFirst[0].code = Code("   1");
    std::vector<StockInfoRecord> badLast = SixStocks();
    badLast[5].code = Code("a001");
    std::vector<StockInfoRecord> numeric = SixStocks();
    // The merge does not convert codes itself. Its caller has to run ConvertStockInfoCodes first,
    // and a number left in first place is refused.
    numeric[0].code = 7203;
    const Case cases[] = {
        {"four records", four, -1},
        {"more than 5000", SixStocks(), 5001},
        {"negative count", SixStocks(), -6},
        {"first code out of range", badFirst, -1},
        {"last code out of range", badLast, -1},
        {"unconverted numeric first code", numeric, -1},
    };
    for (const Case& row : cases) {
        FillTable({Code("1001"), Code("4502"), Code("7203")});
        auto master = MasterOf(row.records);
        if (row.countOverride != -1) master->count = row.countOverride;
        EXPECT_FALSE(MergeStockInfo(master.get())) << row.name;
        // A refused master must leave the table as it was, so the checks have to come before the
        // first record is changed.
        EXPECT_EQ(TableCodes(), Strings({"1001", "4502", "7203"})) << row.name;
    }
}

TEST_F(StockTableTest, MergeOfExactlyFiveRecordsIsTaken)
{
    const std::vector<StockInfoRecord> six = SixStocks();
    // The lower limit itself. The fifth record, 1301, is now the last one and has a valid code
    // too.
    std::vector<StockInfoRecord> five(six.begin(), six.begin() + 5);
    auto master = MasterOf(five);
    ASSERT_TRUE(MergeStockInfo(master.get()));
    EXPECT_EQ(g_stockTable->count, 5);
}

TEST_F(StockTableTest, MergeTerminatesTextFields)
{
    std::vector<StockInfoRecord> records = SixStocks();
    memset(records[0].name, 'N', sizeof records[0].name);
    memset(records[0].shortName, 'S', sizeof records[0].shortName);
    auto master = MasterOf(records);
    ASSERT_TRUE(MergeStockInfo(master.get()));
    // The merge sorts the table, so the record has to be looked up again; in the master it was
    // first.
    int toyota = FindStockIndex(Code("7203"));
    ASSERT_GE(toyota, 0);
    EXPECT_EQ(strnlen(g_stockTable->records[toyota].info.name, kStockNameBytes), size_t(kStockNameBytes - 1));
    EXPECT_EQ(strnlen(g_stockTable->records[toyota].info.shortName, kStockShortNameBytes), size_t(kStockShortNameBytes - 1));
}

// Only a table that keeps all its records through the removal step is still
// full when the new codes come: here one code is held twice, so 4999
// distinct codes fill 5000 records, and every one of them is in the master.
TEST_F(StockTableTest, MergeIntoAFullTableDropsNewCodes)
{
    std::vector<PackedStockCode> codes;
    for (int i = 0; i < 4999; ++i) codes.push_back(NumberToStockCode(static_cast<uint32_t>(1000 + i)));
    // Code 1010 now stands in the table twice, which brings the 4999 codes from 1000 to 5998 up to
    // 5000 records.
    codes.push_back(codes[10]);
    FillTable(codes);
    // FillTable leaves the duplicate at the end. It has to stand beside its twin before the merge
    // looks up codes by bisection.
    SortStockTable();
    ASSERT_EQ(g_stockTable->count, 5000);

    std::vector<StockInfoRecord> records;
    for (int i = 0; i < 4999; ++i) records.push_back(Info(codes[static_cast<size_t>(i)], "kept"));
    records.push_back(Info(Code("A001"), "new"));
    auto master = MasterOf(records);
    ASSERT_TRUE(MergeStockInfo(master.get()));
    EXPECT_EQ(g_stockTable->count, 5000);
    // The new stock is dropped without an error: the merge still returns true.
    EXPECT_EQ(FindStockIndex(Code("A001")), -1);
    // The last slot shows the name from the master, so the existing records were updated right up
    // to the end of the full table.
    EXPECT_STREQ(g_stockTable->records[4999].info.name, "kept");
}

TEST_F(StockTableTest, MergeFillsTheLastFreeRecordInMasterOrder)
{
    std::vector<PackedStockCode> codes;
    for (int i = 0; i < 4998; ++i) codes.push_back(NumberToStockCode(static_cast<uint32_t>(1000 + i)));
    // 4998 codes and one duplicate make 4999 records, which leaves a single free slot for two new
    // stocks.
    codes.push_back(codes[0]);
    FillTable(codes);
    SortStockTable();
    ASSERT_EQ(g_stockTable->count, 4999);

    std::vector<StockInfoRecord> records;
    // B002 sorts behind A001 but comes first in the master. It must get the free slot, because new
    // stocks are taken in the master's order.
    records.push_back(Info(Code("B002"), "second new, first in the master"));
    for (int i = 0; i < 4998; ++i) records.push_back(Info(codes[static_cast<size_t>(i)], "kept"));
    records.push_back(Info(Code("A001"), "first new, last in the master"));
    auto master = MasterOf(records);
    // The first code must be valid; B002 is.
    ASSERT_TRUE(MergeStockInfo(master.get()));
    EXPECT_EQ(g_stockTable->count, 5000);
    EXPECT_GE(FindStockIndex(Code("B002")), 0);
    EXPECT_EQ(FindStockIndex(Code("A001")), -1);
}

TEST_F(StockTableTest, MergeOfAMasterListingACodeTwiceKeepsOneRecord)
{
    std::vector<StockInfoRecord> records = SixStocks();
    records.push_back(Info(Code("7203"), "Toyota again"));
    auto master = MasterOf(records);
    ASSERT_TRUE(MergeStockInfo(master.get()));
    EXPECT_EQ(g_stockTable->count, 6);
    // The later entry wins: the second mention of the code updates the record that the first one
    // made.
    EXPECT_STREQ(GetStockNameByCode(Code("7203")), "Toyota again");
}

TEST_F(StockTableTest, ReloadStockInfoMergesTheMasterFile)
{
    FillTable({Code("1001"), Code("4502")});
    std::vector<StockInfoRecord> numeric = {Info(7203, "Toyota"), Info(1001, "Nikkei"), Info(9984, "SoftBank"),
                                            Info(1301, "Kyokuyo"), Info(6758, "Sony")};
    WriteMaster(numeric);
    EXPECT_TRUE(ReloadStockInfo());
    EXPECT_EQ(TableCodes(), Strings({"1001", "1301", "6758", "7203", "9984"}));
    // 1001 was in the table before and keeps its bar count, while 4502 is not in the master and
    // disappears. The numbers in the file were converted before the merge.
    EXPECT_EQ(g_stockTable->records[0].dailyBarCount, 100);
    EXPECT_EQ(g_uiEventLog.beeps, 0);
}

TEST_F(StockTableTest, ReloadStockInfoWithoutAMasterBeepsAndChangesNothing)
{
    FillTable({Code("1001"), Code("4502")});
    EXPECT_FALSE(ReloadStockInfo());
    EXPECT_EQ(g_uiEventLog.beeps, 1);
    // With no master to read, the table keeps even the stock that a merge might have removed.
    EXPECT_EQ(TableCodes(), Strings({"1001", "4502"}));
}

TEST_F(StockTableTest, ReloadStockInfoRefusesACountBeyondTheFileEnd)
{
    FillTable({Code("1001"), Code("4502")});
    std::vector<StockInfoRecord> records;
    for (int i = 0; i < 10; ++i) records.push_back(Info(NumberToStockCode(static_cast<uint32_t>(2000 + i)), "listed"));
    auto master = MasterOf(records);
    // The file ends inside the tenth record, just after its code: the count
    // claims a record that the file does not hold.
    const size_t cut = 4 + 9 * sizeof(StockInfoRecord) + 4;
    // The count says ten, but the file holds nine whole records and the code of the tenth. A check
    // of the codes alone would not notice that the rest is missing.
    WriteBytes("BASEDATA\\stockinf.dat", master.get(), cut);
    EXPECT_FALSE(ReloadStockInfo());
    EXPECT_EQ(TableCodes(), Strings({"1001", "4502"}));

    // A file that ends right behind its tenth record is taken, although it is far shorter than the
    // full image. Reloading from disk asks only that the counted records are there.
    WriteBytes("BASEDATA\\stockinf.dat", master.get(), 4 + 10 * sizeof(StockInfoRecord));
    EXPECT_TRUE(ReloadStockInfo());
    EXPECT_EQ(g_stockTable->count, 10);
}

TEST_F(StockTableTest, MergeStockInfoBytesTakesOnlyTheTwoKnownSizes)
{
    auto master = MasterOf(SixStocks());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(master.get());

    FillTable({Code("1001")});
    EXPECT_FALSE(MergeStockInfoBytes(bytes, sizeof(StockInfoFile) - 1));
    // These bytes would hold all six records, yet they are refused. Unlike the reload from disk,
    // this function goes by the size of the whole image.
    EXPECT_FALSE(MergeStockInfoBytes(bytes, 4 + 6 * sizeof(StockInfoRecord)));
    EXPECT_EQ(TableCodes(), Strings({"1001"}));

    EXPECT_TRUE(MergeStockInfoBytes(bytes, sizeof(StockInfoFile)));
    ExpectRebuiltFromSixStocks();

    // The older file with room for 4000 records.
    FillTable({Code("1001")});
    // The same buffer is passed with the smaller size; its first 4000 slots include the six
    // records in use.
    EXPECT_TRUE(MergeStockInfoBytes(bytes, kOldStockInfoFileBytes));
    EXPECT_EQ(g_stockTable->count, 6);

    // An old-size image whose count claims more records than it holds.
    auto overclaiming = MasterOf(SixStocks());
    // One more than an old image has room for. The records up to that count are filled in the
    // buffer behind it, so only the comparison of count and size can refuse it.
    overclaiming->count = 4001;
    for (int i = 6; i < 4001; ++i) overclaiming->records[i] = Info(NumberToStockCode(static_cast<uint32_t>(i)), "x");
    FillTable({Code("1001")});
    EXPECT_FALSE(MergeStockInfoBytes(overclaiming.get(), kOldStockInfoFileBytes));
    EXPECT_EQ(TableCodes(), Strings({"1001"}));
}

}  // namespace

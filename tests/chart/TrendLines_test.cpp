// The trend-line table and tline.dat: both file forms byte for byte, the
// fall-backs when the file does not load (the bad file kept, the newest
// loadable backup, the default file), saving that replaces the file only
// when the new one is complete and rotates the backups only then, the
// cleaning of fields read from a file, selection, and the deletions with
// their rung renumbering, checked against the one-at-a-time removal.
#include "chart/TrendLines.h"

#include "observers/UiEventLog.h"
#include "support/DataFolder.h"

#include "analysis/ExtractConditions.h"
#include "chart/TessaroLadder.h"
#include "chart/TrendLineNotices.h"
#include "platform/Ui.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises loading, saving, selecting, deleting and the ladder sums of the trend-line table,
// mostly by comparing whole memory images. The file tests build a table with Append and
// MarkedTable, write its bytes with ImageOf or OldImage, load them into the global g_trendLines
// and compare what the table, tline.dat and the three backups hold afterwards. The table, its undo
// copy, the notice list and the message log are global, so the fixtures reset or free them around
// each test. One list of spoilt fields serves both the file tests and the direct checks of an
// image.
constexpr PackedStockCode kStockA = PackCode('7', '2', '0', '3');
constexpr PackedStockCode kStockB = PackCode('9', '9', '8', '4');

// The current file form is the table exactly as it lies in memory, with the unused records and any
// padding. A change to the record's layout therefore changes the file, and the byte comparisons
// here depend on it.
Bytes ImageOf(const TrendLineTable& table)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&table);
    return Bytes(begin, begin + sizeof table);
}

// Clears the whole object with memset, padding included, because the tests compare tables with
// memcmp and as byte vectors.
std::unique_ptr<TrendLineTable> EmptyTable()
{
    auto table = std::make_unique<TrendLineTable>();
    memset(table.get(), 0, sizeof *table);
    return table;
}

// Takes the next free record without checking the limit, so the count has to be below
// kMaxTrendLines. The reference returned names the slot and not the line: after a deletion another
// line can lie there.
TrendLineRecord& Append(TrendLineTable& table, PackedStockCode code, PackedDate date1, int32_t value1,
                        PackedDate date2, int32_t value2)
{
    TrendLineRecord& line = table.records[table.count++];
    memset(&line, 0, sizeof line);
    line.code = code;
    line.date1 = date1;
    line.value1 = value1;
    line.date2 = date2;
    line.value2 = value2;
    // A width of 0 would be loaded as 2 and the loaded table would no longer match the bytes
    // written, so the lines get 1.
    line.penWidth = 1;
    return line;
}

// A table with `count` distinct lines marked by their value.
std::unique_ptr<TrendLineTable> MarkedTable(int count, int32_t mark = 1000)
{
    // The values run upwards from the mark: MarkedTable(3, 3000) holds 3000, 3001 and 3002.
    // Different marks tell the tests which file a table came from, and the count tells it as well.
    auto table = EmptyTable();
    for (int i = 0; i < count; ++i) Append(*table, kStockA, PackDate(2024, 1, 4), mark + i, PackDate(2024, 2, 1), mark + i);
    return table;
}

// The old form: the same header and fields up to offset 68 in 76-byte records.
Bytes OldImage(const TrendLineTable& table)
{
    Bytes bytes(static_cast<size_t>(kOldTrendLineFileBytes));
    // The first 8 bytes are the header, the line count and the selected count, the same in both
    // forms.
    memcpy(bytes.data(), &table, 8);
    // Each old record takes the first 76 bytes of the new one, so its last 8 bytes carry whatever
    // the rung fields hold there. A loader that copied all 76 would turn them into ladder roles.
    for (int i = 0; i < kMaxTrendLines; ++i)
        memcpy(bytes.data() + 8 + 76 * i, &table.records[i], 76);
    return bytes;
}

class TrendLineFileTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("BACKUP"));
        std::filesystem::create_directories(FullPath("DEFAULTDATA"));
        ResetUiEventLog();
        // Loading can change this global setting when it is 0, so it is remembered here and put
        // back in TearDown; otherwise one test would set the width for the next.
        savedWidth_ = g_settings.newTrendLineWidth;
        ResetNoticeList();
    }
    void TearDown() override
    {
        FreeTrendLineTables();
        g_settings.newTrendLineWidth = savedWidth_;
        DataFolderTest::TearDown();
    }
    int32_t savedWidth_ = 0;
};

// ------------------------------------------------------------ file forms

TEST_F(TrendLineFileTest, TheCurrentFormLoadsAndSavesByteForByte)
{
    auto table = MarkedTable(3);
    table->records[1].selected = 1;
    // The loader counts the selected lines anew, so this has to agree with the one record selected
    // above, or the comparison of the whole table would fail.
    table->selectedCount = 1;
    table->records[2].reserved96 = 0x12345678;
    // Reserved bytes have to pass through loading and saving untouched, the last one of the array
    // included.
    table->records[2].reserved112[11] = 0xAB;
    table->records[2].volumeUnit = 1000;
    table->records[kMaxTrendLines - 1].value1 = 77;   // past the count: kept as it stands
    WriteBytes("tline.dat", ImageOf(*table));
    ASSERT_TRUE(LoadTrendLines());
    EXPECT_EQ(LastTrendLineLoad().source, TrendLineSource::MainFile);
    EXPECT_EQ(memcmp(g_trendLines, table.get(), sizeof *table), 0);
    EXPECT_EQ(GetMonitorLineTable(), g_trendLines) << "the extraction conditions read the live table";
    ASSERT_EQ(SaveTrendLines(), 0);
    EXPECT_EQ(ReadBytes("tline.dat"), ImageOf(*table));
}

TEST_F(TrendLineFileTest, TheOldFormIsWidenedWithoutNotifyOrLadderRoles)
{
    auto table = MarkedTable(2);
    // The notify flag is dropped from an old file although its record carries one, whereas the
    // alert kind, label side, lock, pane and sub-lines below are taken over.
    table->records[0].notify = 1;
    table->records[0].alertKind = 2;
    table->records[0].labelSide = 1;
    table->records[0].locked = 1;
    table->records[0].paneKind = 3;
    table->records[0].subLineMask = 5;
    table->records[1].buyRung = 3;       // offsets 68..75 of the old record
    table->records[1].buyShares = 500;
    WriteBytes("tline.dat", OldImage(*table));
    ASSERT_TRUE(LoadTrendLines());
    const TrendLineRecord& first = g_trendLines->records[0];
    EXPECT_EQ(g_trendLines->count, 2);
    EXPECT_EQ(first.notify, 0);
    EXPECT_EQ(first.alertKind, 2);
    EXPECT_EQ(first.labelSide, 1);
    EXPECT_EQ(first.locked, 1);
    EXPECT_EQ(first.paneKind, 3);
    EXPECT_EQ(first.subLineMask, 5u);
    EXPECT_EQ(g_trendLines->records[1].buyRung, 0);
    EXPECT_EQ(g_trendLines->records[1].buyShares, 0);
    ASSERT_EQ(SaveTrendLines(), 0);
    // Saving writes the current form whatever was loaded, so an old file is converted by its first
    // save.
    EXPECT_EQ(ReadBytes("tline.dat").size(), static_cast<size_t>(kTrendLineFileBytes));
}

TEST_F(TrendLineFileTest, AMissingOrEmptyFileGivesAnEmptyTableAndWritesNothing)
{
    ASSERT_TRUE(LoadTrendLines());
    EXPECT_EQ(g_trendLines->count, 0);
    EXPECT_FALSE(Exists("tline.dat"));
    WriteBytes("tline.dat", Bytes{});
    ASSERT_TRUE(LoadTrendLines());
    EXPECT_EQ(g_trendLines->count, 0);
    // A missing or empty file counts as a first start and not as damage, so no message appears and
    // nothing is set aside.
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(TrendLineFileTest, WidthZeroLoadsAsTwoAndTheNewLineWidthGetsTwo)
{
    auto table = MarkedTable(1);
    table->records[0].penWidth = 0;
    WriteBytes("tline.dat", ImageOf(*table));
    // The setting for new lines is corrected by the load as well, apart from the width in the
    // record.
    g_settings.newTrendLineWidth = 0;
    ASSERT_TRUE(LoadTrendLines());
    EXPECT_EQ(g_trendLines->records[0].penWidth, 2);
    EXPECT_EQ(g_settings.newTrendLineWidth, 2);
}

TEST_F(TrendLineFileTest, OldNumericCodesAreConverted)
{
    auto table = MarkedTable(2);
    // An old code is the plain number, a packed one holds its four characters. The loader converts
    // digit by digit, so 7203 becomes the characters 7, 2, 0 and 3, which is kStockA.
    table->records[0].code = 7203;
    table->records[1].code = 1001;
    WriteBytes("tline.dat", ImageOf(*table));
    ASSERT_TRUE(LoadTrendLines());
    EXPECT_EQ(g_trendLines->records[0].code, kStockA);
    EXPECT_EQ(g_trendLines->records[1].code, PackCode('1', '0', '0', '1'));
}

// ------------------------------------------------------------ bad files

struct BadFileCase {
    const char* what;
    Bytes bytes;
};

// One field of a live record (or of the header) as no program writes it.
struct BadField {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing; each one
    // changes the table it is given in place.
    void (*spoil)(TrendLineTable*);
};

// Each entry makes one thing wrong in a table that is otherwise sound, so a refusal can be put
// down to that field. The record entries use index 1, behind a sound first record. Entry 0 is also
// used in the old file form, so it has to stay a field that form carries, as the pane kind is; a
// rung field would be ignored there and the file would load.
const BadField kBadFields[] = {
    {"pane kind 14", [](TrendLineTable* t) { t->records[1].paneKind = 14; }},
    {"pane kind -3", [](TrendLineTable* t) { t->records[1].paneKind = -3; }},
    {"period 3", [](TrendLineTable* t) { t->records[1].period = 3; }},
    {"pen width 9", [](TrendLineTable* t) { t->records[1].penWidth = 9; }},
    {"pen width -1", [](TrendLineTable* t) { t->records[1].penWidth = -1; }},
    {"alert kind 4", [](TrendLineTable* t) { t->records[1].alertKind = 4; }},
    {"label side 7", [](TrendLineTable* t) { t->records[1].labelSide = 7; }},
    {"buy rung 11", [](TrendLineTable* t) { t->records[1].buyRung = 11; }},
    {"short rung -3", [](TrendLineTable* t) { t->records[1].shortRung = -3; }},
    {"shares beyond ten million", [](TrendLineTable* t) { t->records[1].buyShares = 2000000000; }},
    {"negative shares", [](TrendLineTable* t) { t->records[1].shortShares = -1; }},
    {"selected 5", [](TrendLineTable* t) { t->records[1].selected = 5; }},
    {"notify 2", [](TrendLineTable* t) { t->records[1].notify = 2; }},
    {"order state 6", [](TrendLineTable* t) { t->records[1].orderState = 6; }},
    {"margin kind 4", [](TrendLineTable* t) { t->records[1].marginKind = 4; }},
    {"code 0 after a packed one", [](TrendLineTable* t) { t->records[1].code = 0; }},
    {"code of a lower-case letter", [](TrendLineTable* t) { t->records[1].code = PackCode('7', '2', '0', 'a'); }},
    {"code above ZZZZ", [](TrendLineTable* t) { t->records[1].code = 0x7F000000; }},
    {"30 February", [](TrendLineTable* t) { t->records[1].date1 = PackDate(2024, 2, 30); }},
    {"month 13", [](TrendLineTable* t) { t->records[1].date2 = PackDate(2024, 13, 1); }},
    {"year 10000", [](TrendLineTable* t) { t->records[1].date2 = PackDate(10000, 1, 4); }},
    {"price 0 on the candles", [](TrendLineTable* t) { t->records[1].value1 = 0; }},
    {"negative price on Ichimoku", [](TrendLineTable* t) {
         // The pane is set along with the value because the allowed range depends on it: -5 is
         // refused as a price, while negative hundredths load on the RCI pane.
         t->records[1].paneKind = kPaneIchimoku;
         t->records[1].value2 = -5;
     }},
    {"selected count -1", [](TrendLineTable* t) { t->selectedCount = -1; }},
    {"selected count 10001", [](TrendLineTable* t) { t->selectedCount = kMaxTrendLines + 1; }},
};

std::unique_ptr<TrendLineTable> SpoiltTable(const BadField& field)
{
    // Three lines keep index 1 inside the count. Records past the count are not checked, so with a
    // single line the spoilt field would go unnoticed.
    auto table = MarkedTable(3);
    field.spoil(table.get());
    return table;
}

// Random bytes of exactly the file's size, with the counts random too or
// within their range (so that only the records can tell).
Bytes RandomImage(size_t size, uint32_t seed, bool countsInRange)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    if (countsInRange) {
        const int32_t count = 40, selected = 3;
        memcpy(bytes.data(), &count, sizeof count);
        memcpy(bytes.data() + 4, &selected, sizeof selected);
    }
    return bytes;
}

std::vector<BadFileCase> BadFiles()
{
    // The header alone is wrong here: the one line is sound, but the count says 10001 where the
    // table has room for 10000. Trusting it would read past the records.
    auto tooMany = MarkedTable(1);
    tooMany->count = kMaxTrendLines + 1;
    auto negative = MarkedTable(1);
    negative->count = -1;
    Bytes truncated = ImageOf(*MarkedTable(1));
    // One byte less than the current form fits neither of the two file sizes, so the size alone
    // has to refuse it.
    truncated.resize(truncated.size() - 1);
    std::vector<BadFileCase> cases = {{"count 10001", ImageOf(*tooMany)}, {"count -1", ImageOf(*negative)},
                                      {"one byte short", truncated}, {"old form with count 10001", OldImage(*tooMany)}};
    // Every spoilt field also goes through the whole file path, from the kept copy to the backup,
    // and not just through the check of an image.
    for (const BadField& field : kBadFields) cases.push_back({field.what, ImageOf(*SpoiltTable(field))});
    cases.push_back({"old form with an unknown pane kind", OldImage(*SpoiltTable(kBadFields[0]))});
    cases.push_back({"random bytes", RandomImage(static_cast<size_t>(kTrendLineFileBytes), 1, false)});
    cases.push_back({"random records", RandomImage(static_cast<size_t>(kTrendLineFileBytes), 2, true)});
    cases.push_back({"random old records", RandomImage(static_cast<size_t>(kOldTrendLineFileBytes), 3, true)});
    return cases;
}

TEST_F(TrendLineFileTest, ABadFileIsKeptAndTheNewestBackupThatLoadsTakesItsPlace)
{
    for (const BadFileCase& bad : BadFiles()) {
        SCOPED_TRACE(bad.what);
        // The log is emptied in each round, because the test expects exactly one message per bad
        // file.
        ResetUiEventLog();
        WriteBytes("tline.dat", bad.bytes);
        // Three bytes are no table, so backup 1 is passed over and 2 is taken. Backup 3 would load
        // too, but it is older; the counts 2 and 3 and the marks 2000 and 3000 show which one was
        // used.
        WriteBytes("BACKUP/tline01.dat", Bytes{1, 2, 3});                   // does not load
        WriteBytes("BACKUP/tline02.dat", ImageOf(*MarkedTable(2, 2000)));
        WriteBytes("BACKUP/tline03.dat", ImageOf(*MarkedTable(3, 3000)));
        ASSERT_TRUE(LoadTrendLines());
        const TrendLineLoadReport& report = LastTrendLineLoad();
        EXPECT_EQ(report.source, TrendLineSource::Backup);
        EXPECT_EQ(report.backupNumber, 2);
        ASSERT_TRUE(report.badFileKept);
        EXPECT_EQ(ReadBytes(report.keptName), bad.bytes) << "the bad file is kept as it was";
        EXPECT_EQ(g_trendLines->count, 2);
        EXPECT_EQ(g_trendLines->records[0].value1, 2000);
        // The backup's table is written back as tline.dat at once, so the next start finds a file
        // that loads.
        EXPECT_EQ(ReadBytes("tline.dat"), ImageOf(*MarkedTable(2, 2000)));
        EXPECT_EQ(ReadBytes("BACKUP/tline03.dat"), ImageOf(*MarkedTable(3, 3000))) << "the backups stay";
        EXPECT_EQ(g_uiEventLog.messages, 1) << "the user is told";
        EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(report.keptName), std::string::npos);
        EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("(BACKUP\\tline02.dat)"), std::string::npos)
            << "the backup's path as it is written, without a tab in it";
        // Clears the set-aside copy away so that the next round starts without it.
        Remove(report.keptName);
    }
}

TEST_F(TrendLineFileTest, WithoutALoadableBackupTheDefaultFileIsLoadedMarkedAndSaved)
{
    auto bad = MarkedTable(1);
    bad->count = kMaxTrendLines + 1;
    WriteBytes("tline.dat", ImageOf(*bad));
    // The BACKUP folder is empty in this test, so the search goes past the three backups to the
    // default file.
    WriteBytes("DEFAULTDATA/tline.dat", ImageOf(*MarkedTable(2, 500)));
    ASSERT_TRUE(LoadTrendLines());
    EXPECT_EQ(LastTrendLineLoad().source, TrendLineSource::DefaultFile);
    ASSERT_EQ(g_trendLines->count, 2);
    EXPECT_EQ(g_trendLines->records[0].fromDefault, 1);
    EXPECT_EQ(g_trendLines->records[1].fromDefault, 1);
    // The comparison uses the live table and not the default file, because the fromDefault marks
    // are set before saving. Unlike the return to a backup, this save also fills the backups.
    EXPECT_EQ(ReadBytes("tline.dat"), ImageOf(*g_trendLines));
    EXPECT_EQ(ReadBytes("BACKUP/tline01.dat"), ImageOf(*g_trendLines));
}

TEST_F(TrendLineFileTest, WithNothingLoadableTheTableIsEmptyAndTheBadFileStillKept)
{
    // 1234 bytes match neither file form, so the content does not matter for the refusal.
    const Bytes bad(1234, 0x5A);
    WriteBytes("tline.dat", bad);
    ASSERT_TRUE(LoadTrendLines());
    EXPECT_EQ(LastTrendLineLoad().source, TrendLineSource::Empty);
    EXPECT_EQ(g_trendLines->count, 0);
    EXPECT_EQ(ReadBytes(LastTrendLineLoad().keptName), bad);
    EXPECT_EQ(g_uiEventLog.messages, 1);
}

TEST_F(TrendLineFileTest, ABadFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    const Bytes bad(1234, 0x5A);
    WriteBytes("tline.dat", bad);
    WriteBytes("BACKUP/tline01.dat", ImageOf(*MarkedTable(2)));
    // With renames failing, the bad file cannot be set aside. The load still succeeds from backup
    // 1, but the table must not be written over the one copy of the user's data.
    InstallFileFault(FailRenames, nullptr);
    ASSERT_TRUE(LoadTrendLines());
    // The fault is gone before the save below, so the refusal there comes from the state the load
    // remembered and not from another failing rename.
    RemoveFileFault();
    EXPECT_EQ(g_trendLines->count, 2);
    EXPECT_TRUE(LastTrendLineLoad().saveRefused);
    EXPECT_NE(SaveTrendLines(), 0);
    EXPECT_EQ(ReadBytes("tline.dat"), bad);
    EXPECT_EQ(ReadBytes("BACKUP/tline01.dat"), ImageOf(*MarkedTable(2)));
}

// ------------------------------------------------------------ saving

TEST_F(TrendLineFileTest, ThreeSavesLeaveTheLastThreeStatesInTheBackups)
{
    // Loading from the empty folder allocates the tables that the loop then overwrites.
    ASSERT_TRUE(LoadTrendLines());
    std::vector<Bytes> states;
    for (int save = 0; save < 3; ++save) {
        *g_trendLines = *MarkedTable(save + 1);
        states.push_back(ImageOf(*g_trendLines));
        ASSERT_EQ(SaveTrendLines(), 0);
    }
    // The newest backup equals the file just saved and not the one before it: after saving 1, 2
    // and 3 lines, tline01 holds 3, tline02 holds 2 and tline03 holds 1.
    EXPECT_EQ(ReadBytes("BACKUP/tline01.dat"), states[2]);
    EXPECT_EQ(ReadBytes("BACKUP/tline02.dat"), states[1]);
    EXPECT_EQ(ReadBytes("BACKUP/tline03.dat"), states[0]);
}

TEST_F(TrendLineFileTest, ThreeExitsAfterADamagedFileLeaveTheGoodBackups)
{
    const Bytes good1 = ImageOf(*MarkedTable(4, 100)), good2 = ImageOf(*MarkedTable(5, 200)),
                good3 = ImageOf(*MarkedTable(6, 300));
    WriteBytes("BACKUP/tline01.dat", good1);
    WriteBytes("BACKUP/tline02.dat", good2);
    WriteBytes("BACKUP/tline03.dat", good3);
    const Bytes random = RandomImage(static_cast<size_t>(kTrendLineFileBytes), 7, true);
    WriteBytes("tline.dat", random);
    // Each round stands for one start and exit. The first load takes good1 from backup 1 and
    // writes it as the main file, so later rounds load that. The saves push good2 and good3 out
    // step by step, and after the second exit the three backups are copies of good1; the damaged
    // bytes are in none of them.
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        ResetUiEventLog();
        ASSERT_TRUE(LoadTrendLines());
        EXPECT_EQ(LastTrendLineLoad().source, start == 0 ? TrendLineSource::Backup : TrendLineSource::MainFile);
        EXPECT_EQ(g_uiEventLog.messages, start == 0 ? 1 : 0) << "told once, at the start that found it";
        EXPECT_EQ(ImageOf(*g_trendLines), good1);
        ASSERT_EQ(SaveTrendLinesQuietly().file, 0) << "the exit's save";
        // Freeing the tables makes the next round load from the disk, as a new start would.
        FreeTrendLineTables();
    }
    for (const char* backup : {"BACKUP/tline01.dat", "BACKUP/tline02.dat", "BACKUP/tline03.dat"})
        EXPECT_EQ(ReadBytes(backup), good1) << backup;
    EXPECT_EQ(ReadBytes("tline.dat"), good1);
    // Later loads have replaced the report with the kept name, so the file set aside in the first
    // round is looked for by its content.
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        kept = kept || ReadBytes(entry.path().filename().string()) == random;
    EXPECT_TRUE(kept) << "the damaged file is set aside as it was";
}

TEST_F(TrendLineFileTest, TheRotationNeverMovesABackupThatFailsItsChecks)
{
    const Bytes good2 = ImageOf(*MarkedTable(2, 200)), good3 = ImageOf(*MarkedTable(3, 300));
    // One case fails as a whole and the other in a single field of a table that is otherwise
    // sound, so neither the size nor the header is enough to tell that the backup is bad.
    for (const BadFileCase& bad : {BadFileCase{"random bytes", RandomImage(static_cast<size_t>(kTrendLineFileBytes), 9, false)},
                                   BadFileCase{"a bad field", ImageOf(*SpoiltTable(kBadFields[0]))}}) {
        SCOPED_TRACE(bad.what);
        WriteBytes("BACKUP/tline01.dat", bad.bytes);
        WriteBytes("BACKUP/tline02.dat", good2);
        WriteBytes("BACKUP/tline03.dat", good3);
        WriteBytes("tline.dat", ImageOf(*MarkedTable(1, 100)));
        ASSERT_TRUE(LoadTrendLines());
        ASSERT_EQ(SaveTrendLines(), 0);
        const Bytes saved = ImageOf(*MarkedTable(1, 100));
        EXPECT_EQ(ReadBytes("BACKUP/tline01.dat"), saved);
        // Backup 1 is not moved to 2. Good2 still moves on to 3 and pushes good3 out, and the
        // saved table fills both 1 and 2.
        EXPECT_EQ(ReadBytes("BACKUP/tline02.dat"), saved) << "the table takes the failing backup's place";
        EXPECT_EQ(ReadBytes("BACKUP/tline03.dat"), good2);
        FreeTrendLineTables();
    }
}

TEST_F(TrendLineFileTest, ATableThatFailsTheChecksNeverReachesTheBackups)
{
    const Bytes good = ImageOf(*MarkedTable(2, 200));
    WriteBytes("tline.dat", good);
    ASSERT_TRUE(LoadTrendLines());
    // This save fills the three backups with the good table, which gives the comparison at the end
    // something to lose.
    ASSERT_EQ(SaveTrendLines(), 0);
    // The change is made in memory, past the loader's checks. The save reports success and writes
    // the main file, but leaves out the rotation, so the last good state can still be loaded.
    g_trendLines->records[0].paneKind = 99;
    EXPECT_EQ(SaveTrendLines(), 0);
    EXPECT_EQ(ReadBytes("tline.dat"), ImageOf(*g_trendLines)) << "the file holds what the user has";
    EXPECT_EQ(ReadBytes("BACKUP/tline01.dat"), good);
    EXPECT_EQ(ReadBytes("BACKUP/tline02.dat"), good);
    EXPECT_EQ(ReadBytes("BACKUP/tline03.dat"), good);
}

// A fault hook: a nonzero return makes the operation fail with that error and 0 lets it go on.
// Only replacing tline.dat fails, so work on the backups would succeed, and backups left unchanged
// show that the rotation was not begun.
int32_t FailMainFileReplace(FileOperation operation, const char* path, void*)
{
    return operation == FileOperation::Replace && path && strcmp(path, "tline.dat") == 0 ? kErrorWriteFault : 0;
}

TEST_F(TrendLineFileTest, AFailedWriteKeepsTheOldFileAndTheBackupsAndIsReported)
{
    ASSERT_TRUE(LoadTrendLines());
    *g_trendLines = *MarkedTable(1);
    ASSERT_EQ(SaveTrendLines(), 0);
    const Bytes saved = ReadBytes("tline.dat");
    *g_trendLines = *MarkedTable(2);
    ResetUiEventLog();
    InstallFileFault(FailMainFileReplace, nullptr);
    // The caller gets the very error the hook returned, and the user gets one message, checked at
    // the end.
    EXPECT_EQ(SaveTrendLines(), kErrorWriteFault);
    RemoveFileFault();
    EXPECT_EQ(ReadBytes("tline.dat"), saved) << "only a complete new file replaces the old one";
    EXPECT_EQ(ReadBytes("BACKUP/tline01.dat"), saved) << "no rotation after a failed write";
    // One save is enough to fill the second backup, because empty places take the saved table as
    // well.
    EXPECT_EQ(ReadBytes("BACKUP/tline02.dat"), saved);
    EXPECT_EQ(g_uiEventLog.messages, 1);
}

// The fixture itself allocates no table; that comes with LoadTrendLines, which is not called here.
TEST_F(TrendLineFileTest, WithoutATableNothingIsSaved) { EXPECT_EQ(SaveTrendLines(), kNothingSaved); }

// ------------------------------------------------------------ cleaning

TEST(TrendLineChecks, ABadFieldRefusesTheImageAndLeavesTheTableAsItWas)
{
    for (const BadField& field : kBadFields) {
        const auto spoilt = SpoiltTable(field);
        auto table = MarkedTable(2, 555);
        // The first record of each spoilt table is sound. A loader that copied while it was
        // checking would already have changed the target when it met the bad field, and this image
        // would show it.
        const Bytes before = ImageOf(*table);
        EXPECT_EQ(LoadTrendLineImage(spoilt.get(), sizeof *spoilt, table.get()), -1) << field.what;
        EXPECT_EQ(ImageOf(*table), before) << field.what;
        // The check used on a table in memory has to agree with the loader. If it accepted more,
        // the rotation could store backups that do not load.
        EXPECT_FALSE(IsValidTrendLineTable(*spoilt)) << field.what;
    }
}

TEST(TrendLineChecks, FieldsTheProgramWritesLoadAndTheSelectionIsRecounted)
{
    struct Case {
        const char* what;
        void (*set)(TrendLineRecord*);
        bool (*loaded)(const TrendLineRecord&);
    };
    // The limits here and in kBadFields meet: order state 5 loads and 6 does not, margin kind 3
    // and 4, alert kind 3 and 4, period 2 and 3 likewise. In the last case the shift binds before
    // the |, so the mask is 1 | 0x10000 = 0x10001, which shows that bits above the lowest three
    // are kept.
    const Case cases[] = {
        {"width 0 read as 2", [](TrendLineRecord* l) { l->penWidth = 0; }, [](const TrendLineRecord& l) { return l.penWidth == 2; }},
        {"rung 10 and the stop line", [](TrendLineRecord* l) { l->buyRung = 10, l->shortRung = -2; },
         [](const TrendLineRecord& l) { return l.buyRung == 10 && l.shortRung == -2; }},
        {"no dates", [](TrendLineRecord* l) { l->date1 = l->date2 = 0; }, [](const TrendLineRecord& l) { return l.date1 == 0; }},
        {"29 February of a leap year", [](TrendLineRecord* l) { l->date2 = PackDate(2024, 2, 29); },
         [](const TrendLineRecord& l) { return l.date2 == PackDate(2024, 2, 29); }},
        {"negative hundredths on the RCI pane", [](TrendLineRecord* l) { l->paneKind = kPaneRci, l->value1 = -5000; },
         [](const TrendLineRecord& l) { return l.value1 == -5000; }},
        {"volume 0", [](TrendLineRecord* l) { l->paneKind = kPaneVolume, l->value2 = 0; },
         [](const TrendLineRecord& l) { return l.value2 == 0; }},
        {"every order field at its highest", [](TrendLineRecord* l) {
             l->orderState = 5, l->tradeKind = 1, l->priceKind = 2, l->routing = 1, l->account = 1, l->marginKind = 3;
             l->subLineMask = 7, l->alertKind = 3, l->labelSide = 3, l->period = 2, l->paneKind = kPaneKindCount - 1;
         },
         [](const TrendLineRecord& l) { return l.marginKind == 3 && l.subLineMask == 7u; }},
        {"selected", [](TrendLineRecord* l) { l->selected = 1; }, [](const TrendLineRecord& l) { return l.selected == 1; }},
        {"sub-lines of the pane's options", [](TrendLineRecord* l) { l->subLineMask = 1 | 0x8000u << 1; },
         [](const TrendLineRecord& l) { return l.subLineMask == (1 | 0x8000u << 1); }},
    };
    for (const Case& c : cases) {
        auto table = MarkedTable(2);
        c.set(&table->records[1]);
        // A wrong count in the header is no reason to refuse the file. It is replaced by the
        // number of selected lines, 1 in the case that selects its line and 0 in the others.
        table->selectedCount = 1234;
        // Image and target are the same table, so loading in place has to work too.
        ASSERT_EQ(LoadTrendLineImage(table.get(), sizeof *table, table.get()), 0) << c.what;
        EXPECT_TRUE(c.loaded(table->records[1])) << c.what;
        EXPECT_EQ(table->selectedCount, table->records[1].selected) << c.what;
    }
}

TEST(TrendLineChecks, RememberedOrderOptionsOutsideTheirValuesTakeZero)
{
    TrendLineRecord line = {};
    // The bytes stand in the order of the fields: trade kind, price kind, routing, account, margin
    // kind, then three more. The five named ones are at their highest allowed values, so they are
    // taken over unchanged.
    const uint8_t sound[kLineOrderOptionBytes] = {1, 2, 1, 1, 3, 0, 0, 0};
    TakeLineOrderOptions(&line, sound);
    EXPECT_EQ(memcmp(&line.tradeKind, sound, sizeof sound), 0);
    // A zeroed record has price 0, which the candle pane refuses. Code and values are filled in so
    // that the verdict depends on the options.
    line.code = kStockA;
    line.value1 = line.value2 = 100;
    EXPECT_TRUE(IsValidTrendLineRecord(line));
    // Each of the first five is above its own limit, three of them by just one: price kind 3,
    // routing 2 and margin kind 4. Limits swapped between fields would let one through.
    const uint8_t garbage[kLineOrderOptionBytes] = {7, 3, 2, 9, 4, 0xAA, 0xBB, 0xCC};
    TakeLineOrderOptions(&line, garbage);
    EXPECT_EQ(line.tradeKind + line.priceKind + line.routing + line.account + line.marginKind, 0);
    EXPECT_TRUE(IsValidTrendLineRecord(line)) << "a line drawn with them still loads";
}

TEST(TrendLineChecks, RecordsPastTheCountAreNotLookedAt)
{
    auto table = MarkedTable(2);
    // With a count of 2, index 2 is the first unused record. Together with the last one below it
    // covers both ends of the range that the check has to leave alone.
    table->records[2].paneKind = 99;
    table->records[kMaxTrendLines - 1].code = 0xFFFFFFFF;
    auto loaded = EmptyTable();
    ASSERT_EQ(LoadTrendLineImage(table.get(), sizeof *table, loaded.get()), 0);
    EXPECT_EQ(loaded->records[2].paneKind, 99) << "kept as it stands";
}

// ------------------------------------------------------------ selection and deletion

class TrendLineTableTest : public TrendLineFileTest {
protected:
    void SetUp() override
    {
        TrendLineFileTest::SetUp();
        // There is no tline.dat yet, so this gives an empty table, allocates the undo copy with it
        // and writes no file.
        ASSERT_TRUE(LoadTrendLines());
    }
    TrendLineRecord& Add(PackedStockCode code, PackedDate later, int32_t value = 100)
    {
        // The first end is fixed at 4 January 2019, before every date the tests pass in, so the
        // argument decides how old the line is.
        return Append(*g_trendLines, code, PackDate(2019, 1, 4), value, later, value);
    }
};

TEST_F(TrendLineTableTest, SelectionKeepsItsCountAndIgnoresIndicesOutsideTheLines)
{
    for (int i = 0; i < 3; ++i) Add(kStockA, PackDate(2024, 1, 4));
    SelectTrendLine(1, false);
    SelectTrendLine(2, true);
    // Selecting a line again neither switches it off nor counts it twice.
    SelectTrendLine(2, true);
    EXPECT_EQ(g_trendLines->selectedCount, 2);
    // 3 is the first index past the lines, although the table has a record there. Even with false,
    // which otherwise replaces the selection, such an index leaves it as it was.
    for (int32_t index : {3, 10000, -2, 123456}) {
        SelectTrendLine(index, false);
        EXPECT_EQ(g_trendLines->selectedCount, 2) << index;
        EXPECT_EQ(g_trendLines->records[1].selected, 1) << index;
    }
    EXPECT_EQ(g_trendLines->records[3].selected, 0);
    // -1 is the one index outside the lines that does something: it clears the selection.
    SelectTrendLine(-1, false);
    EXPECT_EQ(g_trendLines->selectedCount, 0);
    EXPECT_EQ(CountSelectedTrendLines(*g_trendLines), 0);
}

TEST_F(TrendLineTableTest, DeletingRungTwoRenumbersTheThirdOfTheSameStockOnly)
{
    TrendLineRecord& rung1 = Add(kStockA, PackDate(2024, 1, 4));
    rung1.buyRung = 1;
    Add(kStockA, PackDate(2024, 1, 4)).buyRung = 2;
    Add(kStockB, PackDate(2024, 1, 4)).buyRung = 3;
    Add(kStockA, PackDate(2024, 1, 4)).buyRung = 3;
    Add(kStockA, PackDate(2024, 1, 4)).shortRung = 3;
    // Index 1 holds rung 2 of the first stock. After its removal the later lines move down by one,
    // so the other stock's line is checked at 1, the renumbered rung at 2 and the short rung at 3.
    SelectTrendLine(1, false);
    EXPECT_EQ(DeleteSelectedTrendLines(false), 1);
    ASSERT_EQ(g_trendLines->count, 4);
    EXPECT_EQ(g_trendLines->records[0].buyRung, 1);
    EXPECT_EQ(g_trendLines->records[1].buyRung, 3) << "another stock's rung keeps its number";
    EXPECT_EQ(g_trendLines->records[2].buyRung, 2);
    EXPECT_EQ(g_trendLines->records[3].shortRung, 3) << "the other side keeps its number";
    EXPECT_EQ(g_trendLineUndo->count, 5) << "the undo copy holds the table before";
    EXPECT_EQ(g_trendLines->selectedCount, 0);
    EXPECT_EQ(ReadBytes("tline.dat"), ImageOf(*g_trendLines)) << "saved";
}

TEST_F(TrendLineTableTest, DeletingNothingStillSavesAndReportsZero)
{
    Add(kStockA, PackDate(2024, 1, 4));
    EXPECT_EQ(DeleteSelectedTrendLines(false), 0);
    // The fixture's load writes nothing, so a file here can only come from the deletion.
    EXPECT_TRUE(Exists("tline.dat"));
}

TEST_F(TrendLineTableTest, DeleteOldestTakesTheOldestLaterDatesTheHigherIndexFirst)
{
    // Lines 4 and 7 end 2019-03-01, line 2 on 2020-01-05; line 5's later
    // end is its first one.
    const PackedDate later[] = {PackDate(2021, 6, 30), PackDate(2022, 1, 1), PackDate(2020, 1, 5), PackDate(2023, 1, 1),
                                PackDate(2019, 3, 1), PackDate(2024, 1, 1), PackDate(2025, 1, 1), PackDate(2019, 3, 1)};
    const struct {
        int32_t n;
        std::vector<int32_t> left;
    } cases[] = {{1, {0, 1, 2, 3, 4, 5, 6}}, {2, {0, 1, 2, 3, 5, 6}}, {3, {0, 1, 3, 5, 6}}};
    for (const auto& c : cases) {
        g_trendLines->count = 0;
        // The value holds the line's first index, so the list of values left over tells which
        // lines were removed.
        for (int i = 0; i < 8; ++i) Add(kStockA, later[i], i);
        std::swap(g_trendLines->records[5].date1, g_trendLines->records[5].date2);
        DeleteOldestTrendLines(c.n);
        std::vector<int32_t> left;
        for (int i = 0; i < g_trendLines->count; ++i) left.push_back(g_trendLines->records[i].value1);
        EXPECT_EQ(left, c.left) << c.n;
        EXPECT_EQ(g_trendLines->selectedCount, 0);
    }
}

TEST_F(TrendLineTableTest, DeleteOldestOfAllOrMoreEmptiesTheTableAndItsSelection)
{
    for (int i = 0; i < 3; ++i) Add(kStockA, PackDate(2024, 1, 4));
    SelectTrendLine(0, false);
    // Asking for exactly as many lines as there are is the limit case; the selected line goes with
    // the others, so the count of selected lines has to drop to 0.
    DeleteOldestTrendLines(3);
    EXPECT_EQ(g_trendLines->count, 0);
    EXPECT_EQ(g_trendLines->selectedCount, 0);
}

// One removal at a time, as the lines were always removed: the reference
// that the one-pass removal must match to the byte.
void RemoveOneAtATime(TrendLineTable* table)
{
    // The index stays where it is after a removal, because the next line has moved into that slot;
    // moving on would skip it.
    int32_t i = 0;
    while (i < table->count) {
        TrendLineRecord& line = table->records[i];
        if (!line.selected) {
            ++i;
            continue;
        }
        for (int32_t j = 0; j < table->count; ++j) {
            TrendLineRecord& other = table->records[j];
            if (other.code != line.code) continue;
            // Numbers above the removed rung close the gap on their own side. With rungs 1, 2 and
            // 3, removing 2 leaves 1 and turns 3 into 2. Exit, stop and plain lines have no
            // positive rung, so their removal changes no number.
            if (line.buyRung > 0 && other.buyRung > line.buyRung) --other.buyRung;
            if (line.shortRung > 0 && other.shortRung > line.shortRung) --other.shortRung;
        }
        // This has to follow the renumbering, because line is a reference into the table and names
        // the next record once the lines have moved. The last slot keeps its old bytes, which the
        // one-pass removal has to leave just the same.
        memmove(&table->records[i], &table->records[i + 1], sizeof(TrendLineRecord) * (table->count - 1 - i));
        --table->count;
    }
}

TEST(TrendLineRemoval, OnePassLeavesTheTableOfOneAtATimeRemoval)
{
    std::mt19937 random(16);
    for (int round = 0; round < 60; ++round) {
        auto table = EmptyTable();
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            TrendLineRecord& line = Append(*table, random() % 2 ? kStockA : kStockB, PackDate(2024, 1, 4),
                                           static_cast<int32_t>(random()), PackDate(2024, 2, 1), 0);
            // The remainder 0 to 12 less 2 gives -2 to 10, which covers stop, exit, plain and all
            // ten rungs. Nothing keeps the numbers unique, so repeated rungs and gaps are tried as
            // well.
            line.buyRung = static_cast<int32_t>(random() % 13) - 2;
            line.shortRung = static_cast<int32_t>(random() % 13) - 2;
            // Every seventh round also selects the last line, so the removal with nothing behind
            // it to move is sure to occur.
            line.selected = random() % 3 == 0 || (round % 7 == 0 && i == count - 1);
        }
        auto reference = std::make_unique<TrendLineTable>(*table);
        RemoveOneAtATime(reference.get());
        RemoveSelectedTrendLines(table.get(), nullptr, nullptr);
        // The whole table is compared, not just the lines up to the count, so the records left
        // behind by the removal have to match too.
        ASSERT_EQ(memcmp(table.get(), reference.get(), sizeof *table), 0) << "round " << round;
    }
}

TEST_F(TrendLineTableTest, ANoticeFollowsItsLineThroughADeletionAndLetsGoOfARemovedOne)
{
    for (int i = 0; i < 4; ++i) Add(kStockA, PackDate(2024, 1, 4), 100 + i);
    NoticeLine third = MakeNoticeLine(*g_trendLines, 2);
    NoticeLine second = MakeNoticeLine(*g_trendLines, 1);
    int windowA = 0, windowB = 0;
    ASSERT_TRUE(AddOpenNotice(&windowA, &third));
    ASSERT_TRUE(AddOpenNotice(&windowB, &second));
    SelectTrendLine(0, false);
    SelectTrendLine(1, true);
    // Two lines are deleted, yet the result is 1: it says that something was deleted and not how
    // many. The third line moves from index 2 to 0.
    ASSERT_EQ(DeleteSelectedTrendLines(false), 1);
    EXPECT_EQ(ResolveNoticeLine(g_trendLines, &third), 0);
    EXPECT_EQ(g_trendLines->records[0].value1, 102);
    EXPECT_EQ(ResolveNoticeLine(g_trendLines, &second), -1);
    EXPECT_EQ(FindNoticeOfLine(g_trendLines, 0), &windowA);
    // An undo puts the old table back: the notice finds its line again by what it is.
    memcpy(g_trendLines, g_trendLineUndo, sizeof(TrendLineTable));
    // The index the notice held was 0, which now belongs to another line, so the line is searched
    // for by its content and found at 2.
    EXPECT_EQ(ResolveNoticeLine(g_trendLines, &third), 2);
    // A line changed in place is no longer the notice's line.
    g_trendLines->records[2].value2 = 999;
    EXPECT_EQ(ResolveNoticeLine(g_trendLines, &third), -1);
    EXPECT_EQ(FindNoticeOfLine(g_trendLines, 2), nullptr);
    // The list holds the addresses of the two local notices, so it is emptied before they go out
    // of scope.
    ResetNoticeList();
}

// ------------------------------------------------------------ ladder

TEST(TessaroLadder, RungsRolesAndSumsOfOneStock)
{
    auto table = EmptyTable();
    Append(*table, kStockA, PackDate(2024, 1, 4), 1000, PackDate(2024, 2, 1), 1000).buyRung = 1;
    table->records[0].buyShares = 100;
    Append(*table, kStockA, PackDate(2024, 1, 4), 900, PackDate(2024, 2, 1), 900).buyRung = 2;
    table->records[1].buyShares = 300;
    // An order state on the second rung makes it the first ordered one, so firstOrdered is 1 while
    // the first rung, without an order, is passed over.
    table->records[1].orderState = 2;
    Append(*table, kStockA, PackDate(2024, 1, 4), 1200, PackDate(2024, 2, 1), 1200).buyRung = kExitRung;
    Append(*table, kStockA, PackDate(2024, 1, 4), 1300, PackDate(2024, 2, 1), 1300).buyRung = kExitRung;
    Append(*table, kStockA, PackDate(2024, 1, 4), 800, PackDate(2024, 2, 1), 800).buyRung = kStopRung;
    Append(*table, kStockA, PackDate(2024, 1, 4), 800, PackDate(2024, 2, 1), 850).buyRung = 3;   // not horizontal
    Append(*table, kStockB, PackDate(2024, 1, 4), 700, PackDate(2024, 2, 1), 700).buyRung = 3;   // other stock
    Append(*table, kStockA, PackDate(2024, 1, 4), 1500, PackDate(2024, 2, 1), 1500).shortRung = 1;
    table->records[7].shortShares = 200;
    // A line on pane kind 1 still counts for the ladder, as the selling sums below show.
    table->records[7].paneKind = 1;
    TessaroLadder ladder;
    ComputeTessaroLadder(*table, kStockA, &ladder);
    EXPECT_EQ(ladder.buy.count, 2);
    EXPECT_EQ(ladder.buy.shares, 400);
    // The average behind this cost is weighted by shares: 100,000 + 270,000 = 370,000 for 400
    // shares. The sloping line, the exit lines and the other stock add nothing.
    EXPECT_EQ(ladder.buy.cost, 1000 * 100 + 900 * 300);
    EXPECT_EQ(ladder.buy.exitLine, 3) << "the highest index of several exit lines";
    EXPECT_EQ(ladder.buy.stopLine, 4);
    EXPECT_EQ(ladder.buy.firstOrdered, 1);
    EXPECT_EQ(ladder.sell.count, 1);
    EXPECT_EQ(ladder.sell.cost, 1500 * 200);
    // -1 means that the side has no such line, since 0 is a usable index.
    EXPECT_EQ(ladder.sell.exitLine, -1);
}

TEST(TessaroLadder, KeepsAtMostTenRungsASideAndSumsWithoutOverflow)
{
    auto table = EmptyTable();
    for (int i = 0; i < 14; ++i) {
        TrendLineRecord& line = Append(*table, kStockA, PackDate(2024, 1, 4), 1000000000, PackDate(2024, 2, 1), 1000000000);
        // The 14 lines take the rungs 1 to 10 and then 1 to 4 again. Each number is allowed by
        // itself, so the limit has to hold by the count of lines and not by the rung number.
        line.buyRung = 1 + i % 10;
        line.buyShares = kMaxRungShares;
    }
    TessaroLadder ladder;
    ComputeTessaroLadder(*table, kStockA, &ladder);
    EXPECT_EQ(ladder.buy.count, kMaxLadderRungs);
    EXPECT_EQ(ladder.buy.shares, int64_t{10} * kMaxRungShares);
    // The 64-bit factor stands first, so the whole product is computed in 64 bits; one line's
    // shares times its price is already too large for 32.
    EXPECT_EQ(ladder.buy.cost, int64_t{10} * kMaxRungShares * 1000000000);
}

}  // namespace

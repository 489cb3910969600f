// The split list and stock master texts: which lines and rows are taken,
// the line rule, the processed copies, the dates and marks, and that a text
// that yields nothing or cannot be written changes nothing.
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/CsvText.h"
#include "stockdb/InfoTextImport.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "support/DataFolder.h"
#include "SettingsFileFaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Must be the same day as the clock set in SetUp, because the processing stamps the settings with
// the current date.
constexpr PackedDate kToday = PackDate(2026, 12, 12);
constexpr PackedStockCode kToyota = PackCode('7', '2', '0', '3');

#if defined(_WIN32)
// On Windows the tests do not look at the event log, so checks of reported errors are made only
// where this is true.
constexpr bool kUiEventsRecorded = false;
#else
constexpr bool kUiEventsRecorded = true;
#endif

// The list's date line, the given lines, and comment lines up to the line
// rule; lines end as eol says.
std::string InfoText(const std::vector<std::string>& lines, const char* eol = "\r\n")
{
    std::string text = std::string("20261211,0") + eol;
    for (const std::string& line : lines) text += line + eol;
    // The count starts at lines.size() + 1 because the date line counts too. With one given line,
    // n starts at 2 and the text ends up with exactly kMinInfoTextLines lines. A longer list gets
    // no filling.
    for (size_t n = lines.size() + 1; n < static_cast<size_t>(kMinInfoTextLines); ++n) text += std::string("#") + eol;
    return text;
}

// Five ordinary master rows: the least a master may hold.
std::vector<std::string> FiveRows()
{
    // The columns are code, market word, kind, reading, name, short name, sector, one that no test
    // looks at, and trading unit. Taking a single row away brings the master below its minimum.
    return {"1301,tp,vmvs,kyokuyo,Kyokuyo,KYOKUYO,50,x,100", "1332,tp,vmvs,nissui,Nissui,NISSUI,50,x,100",
            "1333,tp,vmvs,maruha,Maruha,MARUHA,50,x,100", "7203,tp,vmvs,toyota,Toyota,TOYOTA,3700,x,100",
            "9984,tp,vmvs,sbg,SoftBank,SBG,5250,x,100"};
}

class InfoTextTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // With the clock overridden the current day is fixed, so the limits for future dates do
        // not move with the day of the test run.
        g_platformTestHooks.clockOverride = true;
        g_platformTestHooks.clock = LocalTime{2026, 12, 12, 9, 0, 0, 6};
        LoadKenDat();   // no ken.dat yet: an empty table after the message
        // Comes after LoadKenDat, whose message about the missing file would otherwise be in the
        // log when a test looks for its own events.
        ResetUiEventLog();
    }
    void TearDown() override
    {
        FreeSplitTable();
        DataFolderTest::TearDown();
    }

    // Takes the text by value, because the processing changes the buffer it is given: line feeds
    // become carriage returns. The caller's string stays as it was and can be compared or passed
    // again. The result is 1 for a processed text and 0 for one that was skipped or refused.
    uint32_t Split(std::string text, bool force = false)
    {
        return ProcessSplitListText(text.data(), static_cast<int64_t>(text.size()), force);
    }
    uint32_t Master(std::string text, bool force = false)
    {
        return ProcessStockMasterText(text.data(), static_cast<int64_t>(text.size()), force);
    }

    // Nothing of a processing reached the disk or the settings.
    void ExpectNothingChanged(const char* tableFile, const char* processedCopy)
    {
        EXPECT_FALSE(Exists(tableFile));
        EXPECT_FALSE(Exists(processedCopy));
        EXPECT_EQ(g_settings.splitListDate, 0u);
        EXPECT_EQ(g_settings.stockInfoDate, 0u);
        EXPECT_EQ(g_settings.recalculationNeeded, 0);
        EXPECT_EQ(g_settings.scenarioStale, 0);
    }

    // Reads the file into image_ and returns a pointer into it, so the record is valid only until
    // the next call. Callers also use image_.count afterwards, whether or not the code was found.
    // If the size of the file is not that of the whole structure, the result is null and image_ is
    // not refreshed.
    const StockInfoRecord* MasterRecord(const char* code)
    {
        std::vector<uint8_t> bytes = ReadBytes("BASEDATA\\stockinf.dat");
        if (bytes.size() != sizeof(StockInfoFile)) return nullptr;
        memcpy(&image_, bytes.data(), sizeof image_);
        for (int i = 0; i < image_.count; ++i)
            if (image_.records[i].code == TextToStockCode(code)) return &image_.records[i];
        return nullptr;
    }

    StockInfoFile image_;
};

// ------------------------------------------------------------- split list

struct SplitCase {
    const char* id;
    const char* line;
    bool taken;
    int32_t ratio;
};

// The ratio is the factor less one, times 100, cut toward zero: 1.15 is stored slightly below its
// value as a binary fraction, giving 14.99 and so 14. Factors must be above 0 and below 10000.
// Unlike a typed date, an ex-date must exist in the calendar. The code "#abc" is refused because
// '#' sorts before '0'.
const SplitCase kSplitCases[] = {
    {"two for one", "20240401,7203,2", true, 100},
    {"fraction truncated toward zero", "20240401,7203,1.15", true, 14},
    {"consolidation", "20240401,7203,0.5", true, -50},
    {"tab separated", "20240401\t7203\t3", true, 200},
    {"largest ratio", "20240401,7203,9999.5", true, 999850},
    {"ratio zero", "20240401,7203,0", false, 0},
    {"ratio negative", "20240401,7203,-2", false, 0},
    {"ratio 10000", "20240401,7203,10000", false, 0},
    {"ratio not a number", "20240401,7203,nan", false, 0},
    {"ratio with letters behind", "20240401,7203,2abc", false, 0},
    {"ratio missing", "20240401,7203", false, 0},
    {"ratio empty", "20240401,7203,", false, 0},
    {"impossible day", "20240231,7203,2", false, 0},
    {"month thirteen", "20241301,7203,2", false, 0},
    {"seven-digit date", "2024041,7203,2", false, 0},
    {"code of five characters", "20240401,72030,2", false, 0},
    {"code below 0000", "20240401,#abc,2", false, 0},
    {"line not starting with a digit", " 20240401,7203,2", false, 0},
    {"ex-date more than a year after the list", "20271213,7203,2", false, 0},
    {"ex-date within a year of the list", "20271212,7203,2", true, 100},
};

// The ex-date of a sound line: its first eight digits.
PackedDate DateOfNumber(const char* line)
{
    const int number = atoi(std::string(line, 8).c_str());
    // 20240401 / 10000 is 2024, 20240401 / 100 % 100 is 4 and 20240401 % 100 is 1.
    return PackDate(number / 10000, number / 100 % 100, number % 100);
}

TEST_F(InfoTextTest, SplitLinesAreTakenOnlyWhenEveryFieldIsSound)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.id);
        Remove(kProcessedSplitList);
        Remove("BASEDATA\\ken.dat");
        // A second, sound line keeps the list usable when the case is dropped.
        ASSERT_EQ(Split(InfoText({c.line, "20200101,9984,2"}), true), 1u);
        ASSERT_NE(g_splitTable, nullptr);
        // The new list replaces the table of the round before instead of adding to it, so the
        // count is 1 or 2 in each round.
        ASSERT_EQ(g_splitTable->count, c.taken ? 2 : 1);
        if (!c.taken) continue;
        // The case's line comes first in the text and its record first in the table, although the
        // second line has the earlier ex-date.
        EXPECT_EQ(g_splitTable->records[0].exDate, DateOfNumber(c.line));
        EXPECT_EQ(g_splitTable->records[0].code, kToyota);
        EXPECT_EQ(g_splitTable->records[0].ratio, c.ratio);
    }
}

TEST_F(InfoTextTest, SplitListIsWrittenDatedAndKeptAsProcessedCopy)
{
    std::string text = InfoText({"20240401,7203,2"}, "\n");
    ASSERT_EQ(Split(text), 1u);
    std::vector<uint8_t> ken = ReadBytes("BASEDATA\\ken.dat");
    // Eight bytes stand before the records, and a record takes twelve. The file is a plain image
    // of the table's beginning, which allows the direct comparison below.
    ASSERT_EQ(ken.size(), 8u + 12u);
    EXPECT_EQ(memcmp(ken.data(), g_splitTable, ken.size()), 0);
    // The setting receives the day of processing, 12 December, not the 11th that the list carries
    // in its first line.
    EXPECT_EQ(g_settings.splitListDate, kToday);
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    EXPECT_EQ(g_settings.scenarioStale, 1);
    // The copy holds the text after its LFs became CRs.
    LfToCr(text.data(), static_cast<int64_t>(text.size()));
    std::vector<uint8_t> copy = ReadBytes(kProcessedSplitList);
    EXPECT_EQ(std::string(copy.begin(), copy.end()), text);
}

TEST_F(InfoTextTest, SameSplitListIsSkippedUnlessForcedOrChanged)
{
    ASSERT_EQ(Split(InfoText({"20240401,7203,2"})), 1u);
    // Clearing the date makes a skip visible: a processing would set it to the current day again.
    g_settings.splitListDate = 0;
    EXPECT_EQ(Split(InfoText({"20240401,7203,2"})), 0u);
    EXPECT_EQ(g_settings.splitListDate, 0u);
    EXPECT_EQ(Split(InfoText({"20240401,7203,3"})), 1u);
    EXPECT_EQ(g_splitTable->records[0].ratio, 200);
    EXPECT_EQ(Split(InfoText({"20240401,7203,3"}), true), 1u);
}

TEST_F(InfoTextTest, TextBelowTheLineRuleIsIgnored)
{
    std::string shortText = InfoText({"20240401,7203,2"});
    // The full text has just the required number of lines, so half of it is well below the limit.
    // The sound split line near the top is still there and must not be used.
    shortText.resize(shortText.size() / 2);
    EXPECT_EQ(Split(shortText), 0u);
    EXPECT_EQ(Master(shortText), 0u);
    ExpectNothingChanged("BASEDATA\\ken.dat", kProcessedSplitList);
    EXPECT_FALSE(Exists(kProcessedStockMaster));
}

TEST_F(InfoTextTest, SplitListWithoutAnUsableLineChangesNothing)
{
    // A record already in memory shows whether a failed processing leaves the loaded table alone;
    // an empty table could not tell.
    g_splitTable->count = 1;
    g_splitTable->records[0] = {PackDate(2020, 1, 1), kToyota, 100};
    EXPECT_EQ(Split(InfoText({"20240401,7203,0", "20240231,7203,2"})), 0u);
    ExpectNothingChanged("BASEDATA\\ken.dat", kProcessedSplitList);
    EXPECT_EQ(g_splitTable->count, 1);
}

TEST_F(InfoTextTest, SplitListDatedInTheFutureChangesNothingAndIsCounted)
{
    g_splitTable->count = 1;
    g_splitTable->records[0] = {PackDate(2020, 1, 1), kToyota, 100};
    // The result is dropped on purpose: taking the tally empties it, so the counts below belong to
    // this list alone.
    TakeRefusedRows();
    std::string text = InfoText({"20991231,7203,2", "20240401,9984,2"});
    // Replaces the date in the list's first line. With that date in the future the list is refused
    // as a whole, including the row of 9984, which would be sound by itself.
    text.replace(0, 8, "20991231");
    EXPECT_EQ(Split(text, true), 0u);
    ExpectNothingChanged("BASEDATA\\ken.dat", kProcessedSplitList);
    EXPECT_EQ(g_splitTable->count, 1);
    const RefusedRowTally tally = TakeRefusedRows();
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::FutureDate)], tally.count);
    EXPECT_GE(tally.count, 3);
    EXPECT_EQ(tally.firstDate, PackDate(2099, 12, 31));
}

TEST_F(InfoTextTest, FutureSplitRowsAreRefusedAndCountedWhileTheRestIsTaken)
{
    TakeRefusedRows();
    // Of the three rows only 9984 is taken. The first is counted as a future date and the third
    // for its ratio of zero, which makes the two refusals expected below.
    ASSERT_EQ(Split(InfoText({"20991231,7203,2", "20240401,9984,2", "20240401,1301,0"}), true), 1u);
    ASSERT_EQ(g_splitTable->count, 1);
    EXPECT_EQ(g_splitTable->records[0].code, TextToStockCode("9984"));
    const RefusedRowTally tally = TakeRefusedRows();
    EXPECT_EQ(tally.count, 2);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::FutureDate)], 1);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::SplitRatio)], 1);
}

TEST_F(InfoTextTest, AByteOrderMarkKeepsTheListReadable)
{
    for (const char* eol : {"\r\n", "\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        Remove(kProcessedSplitList);
        // Left in place, the three bytes of the mark would stand before the date, and the first
        // line would no longer begin with a digit.
        ASSERT_EQ(Split("\xEF\xBB\xBF" + InfoText({"20240401,7203,2"}, eol), true), 1u);
        ASSERT_EQ(g_splitTable->count, 1);
        std::vector<uint8_t> copy = ReadBytes(kProcessedSplitList);
        // The copy starts with the 2 of the date, so the mark is left out of what is saved.
        EXPECT_EQ(copy.size() > 3 && copy[0] == '2', true);
        Remove(kProcessedStockMaster);
        ASSERT_EQ(Master("\xEF\xBB\xBF" + InfoText(FiveRows(), eol), true), 1u);
        EXPECT_NE(MasterRecord("1301"), nullptr);
    }
}

TEST_F(InfoTextTest, FailedWriteOfKenDatIsReportedAndTheTextStaysUnprocessed)
{
    g_splitTable->count = 1;
    // The fault strikes when ken.dat is replaced. Neither the table in memory nor the processed
    // copy may run ahead of a file that was not written.
    SettingsFaultPlan plan = {"BASEDATA\\ken.dat", FileOperation::Replace, kErrorAccessDenied};
    StartFileFault(&plan);
    EXPECT_EQ(Split(InfoText({"20240401,7203,2"})), 0u);
    // Ends before the second attempt, which has to reach the disk. That attempt works without
    // force only because no processed copy was left.
    StopFileFault();
    ExpectNothingChanged("BASEDATA\\ken.dat", kProcessedSplitList);
    EXPECT_EQ(g_splitTable->count, 1);
    if (kUiEventsRecorded) {
        EXPECT_EQ(g_uiEventLog.lastErrorCode, kErrorAccessDenied);
    }
    // The next time the same text is processed.
    EXPECT_EQ(Split(InfoText({"20240401,7203,2"})), 1u);
}

TEST_F(InfoTextTest, LastLineWithoutLineEndIsRead)
{
    // The text already satisfies the line rule, so the added line is judged for itself. It ends
    // where the buffer ends, with no line end to stop at.
    std::string text = InfoText({});
    text += "20240401,7203,2";
    ASSERT_EQ(Split(text), 1u);
    EXPECT_EQ(g_splitTable->count, 1);
    text = InfoText({});
    // Here the buffer ends right after a separator. The ratio is empty, and the line is refused.
    text += "20240401,7203,";
    EXPECT_EQ(Split(text, true), 0u);
}

// ----------------------------------------------------------- stock master

struct MasterCase {
    const char* id;
    const char* row;
    const char* code;      // the record expected, or null for none
    int16_t market;
    int16_t sector;
    int16_t unit;
};

const MasterCase kMasterCases[] = {
    {"ordinary row", "6758,tp,vmvs,sony,Sony Group,SONY,3650,x,100", "6758", 1, 3650, 100},
    {"tab separated", "6758\tq\tvmvs\tsony\tSony\tSONY\t3650\tx\t100", "6758", 10, 3650, 100},
    {"index I1", "I1,i,vmvs,idx,Index,IDX,0,x,1", "1050", 6, 0, 1},
    {"index I102", "I102,i,vmvs,idx,Index,IDX,0,x,1", "1052", 6, 0, 1},
    {"index I010 alias", "I0100,i,vmvs,idx,Index,IDX,0,x,1", "1003", 6, 0, 1},
    {"alias 0101 of the main index", "0101,i,vmvs,idx,Index,IDX,0,x,1", "1001", 6, 0, 1},
    {"negative sector", "6758,j,vmvs,s,S,S,-5,x,100", "6758", 12, -5, 100},
    {"index I5", "I5,i,vmvs,idx,Index,IDX,0,x,1", nullptr, 0, 0, 0},
    {"long number after I", "I123456789012345678901234567890,i,vmvs,a,A,A,0,x,1", nullptr, 0, 0, 0},
    {"unknown market", "6758,tx,vmvs,sony,Sony,SONY,3650,x,100", nullptr, 0, 0, 0},
    {"other kind", "6758,tp,etf,sony,Sony,SONY,3650,x,100", nullptr, 0, 0, 0},
    {"sector beyond 16 bits", "6758,tp,vmvs,sony,Sony,SONY,40000,x,100", nullptr, 0, 0, 0},
    {"unit beyond 16 bits", "6758,tp,vmvs,sony,Sony,SONY,3650,x,99999999999999999999", nullptr, 0, 0, 0},
    {"unit not a number", "6758,tp,vmvs,sony,Sony,SONY,3650,x,abc", nullptr, 0, 0, 0},
    {"unit missing", "6758,tp,vmvs,sony,Sony,SONY,3650,x", nullptr, 0, 0, 0},
    {"only code and market", "6758,tp", nullptr, 0, 0, 0},
    {"code of three characters", "675,tp,vmvs,sony,Sony,SONY,3650,x,100", nullptr, 0, 0, 0},
};

TEST_F(InfoTextTest, MasterRowsMakeRecordsOnlyWhenEveryFieldIsSound)
{
    for (const MasterCase& c : kMasterCases) {
        SCOPED_TRACE(c.id);
        std::vector<std::string> rows = FiveRows();
        rows.push_back(c.row);
        ASSERT_EQ(Master(InfoText(rows), true), 1u);
        // For a refused row the code "0000" is looked up only to load the file into image_, so
        // that its count can be checked.
        const StockInfoRecord* record = MasterRecord(c.code ? c.code : "0000");
        EXPECT_EQ(image_.count, c.code ? 6 : 5);
        if (!c.code) continue;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->market, c.market);
        EXPECT_EQ(record->listedMarkets, GetMarketFlag(c.market));
        EXPECT_EQ(record->sector, c.sector);
        EXPECT_EQ(record->tradingUnit, c.unit);
    }
}

TEST_F(InfoTextTest, MasterTextsAreCutAtWholeCharacters)
{
    // 62 ASCII bytes and a double-byte character: the character does not fit
    // the 63 bytes kept and is dropped whole; so is a lead byte without its
    // second byte.
    std::string name(62, 'n');
    name += "\x83\x41";
    // Fourteen letters and a double-byte character make 16 bytes. One byte has to stay free for
    // the terminator, so the character is dropped whole and 14 letters remain.
    std::string shortName = "abcdefghijklmn\x83\x41";
    std::string halfCharacter = "kana\x83";
    std::vector<std::string> rows = FiveRows();
    // The single lead byte stands directly before a comma. If it took the comma as its second
    // byte, all columns after it would shift by one.
    rows.push_back("6758,tp,vmvs," + halfCharacter + "," + name + "," + shortName + ",1,x,100");
    ASSERT_EQ(Master(InfoText(rows)), 1u);
    const StockInfoRecord* record = MasterRecord("6758");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->name), std::string(62, 'n'));
    EXPECT_EQ(std::string(record->reading), "kana") << "half a character at the end is dropped";
    EXPECT_EQ(std::string(record->shortName), "abcdefghijklmn");
}

TEST_F(InfoTextTest, EveryRowOfAKnownMarketAddsItsListedBit)
{
    std::vector<std::string> rows = FiveRows();
    // The bits are collected by code over the whole text, whatever the kind of the row or its
    // place. The record made from the t1 row therefore also carries the bit of the ts row after
    // it.
    rows.push_back("7203,n,etf,x,x,x,1,x,1");       // another kind: a bit, no record
    rows.push_back("7203,zz,vmvs,x,x,x,1,x,1");     // unknown market: nothing
    rows.push_back("6758,t1,vmvs,s,Sony,S,1,x,100");
    rows.push_back("6758,ts,vmvs,s,Sony2,S,1,x,100");   // the same code twice: both records
    ASSERT_EQ(Master(InfoText(rows)), 1u);
    const StockInfoRecord* toyota = MasterRecord("7203");
    ASSERT_NE(toyota, nullptr);
    EXPECT_EQ(toyota->listedMarkets, 0x100 | 0x40);
    EXPECT_EQ(image_.count, 7);
    EXPECT_EQ(image_.records[5].listedMarkets, 0x01 | 0x200);
    EXPECT_EQ(image_.records[6].listedMarkets, 0x01 | 0x200);
    // Only the listed bits are shared between the two records; each keeps the market of its own
    // row.
    EXPECT_EQ(image_.records[6].market, 2);
}

TEST_F(InfoTextTest, MasterIsMergedDatedMarkedAndKept)
{
    g_settings.stockInfoDate = PackDate(2024, 5, 1);
    g_settings.lastPriceDate = PackDate(2024, 6, 10);
    ASSERT_EQ(Master(InfoText(FiveRows())), 1u);
    EXPECT_EQ(g_stockTable->count, 5);
    EXPECT_GE(FindStockIndex(kToyota), 0);
    EXPECT_EQ(g_settings.stockInfoDate, kToday);
    // The last price date falls back from 10 June to 1 May, the date of the previous master. That
    // date has to be read before stockInfoDate is overwritten with the current day.
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2024, 5, 1));
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    EXPECT_EQ(g_settings.scenarioStale, 1);
    EXPECT_TRUE(Exists(kProcessedStockMaster));
    EXPECT_EQ(Master(InfoText(FiveRows())), 0u);
}

struct LastDateCase {
    const char* id;
    PackedDate lastPriceDate;
    PackedDate previousMaster;
    PackedDate expected;
};

TEST_F(InfoTextTest, LastPriceDateFallsBackToThePreviousMaster)
{
    // The last price date may not lie after the previous master's date. Where that date is missing
    // or as old as 1999, 1 June 2002 takes its place. A last price date that is already earlier,
    // such as 10 April against 1 May, stays.
    const LastDateCase cases[] = {
        {"later than the previous master", PackDate(2024, 6, 10), PackDate(2024, 5, 1), PackDate(2024, 5, 1)},
        {"previous master before 2002", PackDate(2024, 6, 10), PackDate(1999, 3, 3), PackDate(2002, 6, 1)},
        {"no previous master", PackDate(2024, 6, 10), 0, PackDate(2002, 6, 1)},
        {"not later", PackDate(2024, 4, 10), PackDate(2024, 5, 1), PackDate(2024, 4, 10)},
    };
    for (const LastDateCase& c : cases) {
        SCOPED_TRACE(c.id);
        g_settings.lastPriceDate = c.lastPriceDate;
        g_settings.stockInfoDate = c.previousMaster;
        // Force is needed because the text is the same in each round and would be skipped from the
        // second one on.
        ASSERT_EQ(Master(InfoText(FiveRows()), true), 1u);
        EXPECT_EQ(g_settings.lastPriceDate, c.expected);
    }
}

TEST_F(InfoTextTest, MasterOfFewerThanFiveRecordsChangesNothing)
{
    std::vector<std::string> rows = FiveRows();
    rows.pop_back();
    // A later date than any fallback: had the refused master been processed, this value would have
    // been pulled back.
    g_settings.lastPriceDate = PackDate(2024, 6, 10);
    EXPECT_EQ(Master(InfoText(rows)), 0u);
    ExpectNothingChanged("BASEDATA\\stockinf.dat", kProcessedStockMaster);
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2024, 6, 10));
    EXPECT_EQ(g_stockTable->count, 0);
}

TEST_F(InfoTextTest, FailedWriteOfStockinfDatIsReportedAndNothingMerged)
{
    SettingsFaultPlan plan = {"BASEDATA\\stockinf.dat", FileOperation::Replace, kErrorAccessDenied};
    StartFileFault(&plan);
    EXPECT_EQ(Master(InfoText(FiveRows())), 0u);
    StopFileFault();
    ExpectNothingChanged("BASEDATA\\stockinf.dat", kProcessedStockMaster);
    // The merge into the stock table may come only after the file is written, so a failed write
    // leaves the table empty.
    EXPECT_EQ(g_stockTable->count, 0);
    if (kUiEventsRecorded) {
        EXPECT_EQ(g_uiEventLog.lastErrorCode, kErrorAccessDenied);
    }
    EXPECT_EQ(Master(InfoText(FiveRows())), 1u);
}

TEST_F(InfoTextTest, MarketWordsAreTakenExactly)
{
    // The position gives the market number: "tp" is 1, "i" is 6 and "j" is 12.
    const char* words[] = {"tp", "ts", "tg", "t", "n", "i", "t1", "t2", "m", "q", "o", "j"};
    for (int market = 1; market <= 12; ++market)
        EXPECT_EQ(MarketOfWord(words[market - 1], static_cast<int64_t>(strlen(words[market - 1]))), market);
    // The whole word must match, in lower case: "tpx" only begins like a market, and "T" is not
    // "t".
    for (const char* word : {"", "tpx", "nx", "T", "t3", "x"})
        EXPECT_EQ(MarketOfWord(word, static_cast<int64_t>(strlen(word))), 0) << word;
}

TEST_F(InfoTextTest, DownloadedTextsAreProcessedWhenPresent)
{
    // Both start as true, so the first call must clear them itself when there are no texts.
    bool splitDone = true, masterDone = true;
    ProcessDownloadedStockInfoFiles(&splitDone, &masterDone, false);
    EXPECT_FALSE(splitDone);
    EXPECT_FALSE(masterDone);

    ASSERT_EQ(PlatformCreateFolder(kNewDataFolder), 0);
    const std::string split = InfoText({"20240401,7203,2"});
    const std::string master = InfoText(FiveRows());
    WriteBytes(kSplitListText, split.data(), split.size());
    WriteBytes(kStockMasterText, master.data(), master.size());
    ProcessDownloadedStockInfoFiles(&splitDone, &masterDone, false);
    EXPECT_TRUE(splitDone);
    EXPECT_TRUE(masterDone);
    // The texts are still in the folder but equal the processed copies. Without force nothing is
    // done, and both flags report it.
    ProcessDownloadedStockInfoFiles(&splitDone, &masterDone, false);
    EXPECT_FALSE(splitDone);
    EXPECT_FALSE(masterDone);
}

TEST_F(InfoTextTest, FileEqualsBufferComparesSizeAndBytes)
{
    WriteBytes("a.txt", "abc", 3);
    EXPECT_EQ(FileEqualsBuffer("a.txt", "abc", 3), 1);
    EXPECT_EQ(FileEqualsBuffer("a.txt", "abd", 3), 0);
    // The first three bytes agree with the file, so only the size tells the two apart.
    EXPECT_EQ(FileEqualsBuffer("a.txt", "abcd", 4), 0);
    // A missing file does not equal an empty buffer. A text without a processed copy therefore
    // counts as new.
    EXPECT_EQ(FileEqualsBuffer("missing.txt", "", 0), 0);
}

}  // namespace

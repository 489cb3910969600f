/*
 * Tests the way of daily prices from a downloaded list or zip archive into the DAY files, from
 * single field readers up to the whole import run over the folder TMPDOWN. A price text is parsed
 * into month slots, one per stock of the table, and a merge then carries the slots into the
 * series, the stock records and the last price date. A merge may leave its result in the daily
 * cache, so tests that merge directly flush the cache before they read files back. Refused rows
 * gather in a shared tally that TakeRefusedRows hands out, and messages gather in the UI event
 * log. Both are global, as are the settings, so a test that counts them has to mind what ran
 * before it.
 */
#include "DailyPriceFixture.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/RefreshAllStocks.h"
#include "observers/PlatformTestHooks.h"
#include "observers/RefreshTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/ProgressWindow.h"
#include "stockdb/PriceImport.h"
#include "stockdb/PriceImportTexts.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"
#include "stockdb/ZipArchive.h"

#include "app/PriceImportRun.h"
#include "fixtures/ZipWriter.h"
#include "stockdb/DailyFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The arguments run in the order of a price row's last five columns, so a literal bar in a test
// can be read against the text line it came from.
DailyBar Bar(PackedDate date, int32_t open, int32_t high, int32_t low, int32_t close, int32_t volume)
{
    return DailyBar{date, open, high, low, close, volume};
}

// January 2026 begins right after the written history, which ends on 2025-12-30, so a bar of a Jan
// day is newer than every history bar.
PackedDate Jan(int day) { return PackDate(2026, 1, day); }

// The bars are copied without a bound, so a caller must pass at most kMaxDailyBars of them, in the
// date order the test wants.
SeriesBuffer SeriesOf(PackedStockCode code, const std::vector<DailyBar>& bars)
{
    SeriesBuffer series = NewSeriesBuffer();
    series->code = code;
    series->count = static_cast<int32_t>(bars.size());
    std::copy(bars.begin(), bars.end(), series->bars);
    return series;
}

// The clamp lets a test look at a series whose count is damaged: -1 gives an empty list, and a
// count above kMaxDailyBars gives the full array instead of a read past it.
std::vector<DailyBar> BarsOf(const PriceSeries& series)
{
    return std::vector<DailyBar>(series.bars, series.bars + std::clamp(series.count, 0, kMaxDailyBars));
}

::testing::AssertionResult SameBarList(const std::vector<DailyBar>& actual, const std::vector<DailyBar>& expected)
{
    // Both lists are wrapped under the same code 0, so only the bars and their number can make the
    // two series differ.
    SeriesBuffer a = SeriesOf(0, actual), e = SeriesOf(0, expected);
    return SameBars(*a, *e);
}

// The DAY file of a series exactly as the program must write it.
Bytes DayFileImage(PackedStockCode code, const std::vector<DailyBar>& bars)
{
    // The expected file is the front of the series as it lies in memory, cut to SeriesFileBytes of
    // the count. A byte comparison with it therefore also covers the header fields and the file's
    // length.
    SeriesBuffer series = SeriesOf(code, bars);
    const uint8_t* start = reinterpret_cast<const uint8_t*>(series.get());
    return Bytes(start, start + SeriesFileBytes(series->count));
}

std::string DateText(PackedDate date)
{
    char text[16];
    // The zero padding matters: the date reader takes exactly eight digits, so 5 January has to
    // become "20260105" and not "202615".
    snprintf(text, sizeof text, "%04d%02d%02d", DateYear(date), DateMonth(date), DateDay(date));
    return text;
}

// One line of a price list, CR LF ended.
std::string PriceLine(const DailyBar& bar, const char* code, const char* market, const std::string& volume = "")
{
    char text[160];
    // A volume text that is not empty takes the place of bar.volume. Tests use it for what the
    // bar's 32-bit number cannot say, such as "1234567890.75", or for an index volume in shares.
    // The temporary strings live until the whole call ends, so their c_str() pointers stay valid
    // inside snprintf.
    snprintf(text, sizeof text, "%s,%s,%s,%d,%d,%d,%d,%s\r\n", DateText(bar.date).c_str(), code, market, bar.open,
             bar.high, bar.low, bar.close, volume.empty() ? std::to_string(bar.volume).c_str() : volume.c_str());
    return text;
}

// Method 0 stores the members unpacked, so their text can be found again in the archive.
// ASSERT_TRUE returns from this helper alone: on a failure the calling test is marked as failed
// but runs on.
void WriteZipFile(const std::string& fullPath, const std::vector<ZipWriterMember>& members, int method = Z_DEFLATED)
{
    ASSERT_TRUE(WriteZipArchive(fullPath, members, method)) << fullPath;
}

// The stocks of every test: the four indices, three stocks with history
// and two without. "7203" has no main market yet.
class PriceImportTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        ResetProgressState();   // a cancel of an earlier test stays set until the next open
        FillStockTable({"1001", "1002", "1003", "1004", "1301", "7203", "8303", "9984"});
        StockRecord& toyota = RecordOf("7203");
        // With both market fields cleared the parse has to supply them from a row. The other
        // stocks keep a main market; the tests count on 1, the number of "tp", for "1301".
        toyota.info.market = 0;
        toyota.info.listedMarkets = 0;
        std::filesystem::create_directory(FullPath("TMPDOWN"));
        slots_.reset(new MonthSlots());
        // Read as a 32-bit number the filling is 1515870810, far above the 31 days of a slot, so a
        // count that the parse forgot to reset stands out at once.
        memset(slots_.get(), 0x5a, sizeof(MonthSlots));   // the parse must reset every slot it uses
    }
    // The advance/decline state goes first, while everything the base fixture set up still stands.
    // This also runs after tests that never called InitAdvanceDecline.
    void TearDown() override
    {
        FreeAdvanceDecline();
        DailyPriceTest::TearDown();
    }

    // History up to 2025-12-30 for the index and the stocks "1301" and "7203".
    void WriteHistory()
    {
        // "8303" and "9984" get no file, which leaves two stocks for the tests of a first price
        // day.
        for (const char* code : {"1001", "1301", "7203"}) WriteDayFile(*SeriesOf(Code(code), History(code)));
        // The date is set to the last day of the files, as though an import had brought them.
        // Tests can then tell whether a run moved it.
        g_settings.lastPriceDate = PackDate(2025, 12, 30);
    }
    // The prices follow from the code and the day, so expected lists can be rebuilt instead of
    // stored. For "1301" on day 30 the base 3100 gives open 3130, high 3150, low 3110, close 3135
    // and volume 10030.
    static std::vector<DailyBar> History(const char* code)
    {
        int32_t base = !strcmp(code, "1001") ? 2500 : (!strcmp(code, "1301") ? 3100 : 2700);
        std::vector<DailyBar> bars;
        for (int day : {24, 25, 26, 29, 30})
            bars.push_back(Bar(PackDate(2025, 12, day), base + day, base + day + 20, base + day - 20, base + day + 5,
                               10000 + day));
        return bars;
    }

    // Slots run parallel to the stock table, so the code must be one of the table: its index there
    // is the index of its slot.
    MonthSlot& SlotOf(const char* code) { return slots_->slots[FindStockIndex(Code(code))]; }
    std::vector<DailyBar> SlotBars(const char* code)
    {
        // The clamp keeps a count that was not reset, or was set out of range on purpose, from
        // reading beyond the slot's days.
        MonthSlot& slot = SlotOf(code);
        return std::vector<DailyBar>(slot.bars, slot.bars + std::clamp(slot.count, 0, kMonthSlotDays));
    }

    // Each call begins with fresh slots, so the bars of an earlier Parse are gone unless they were
    // merged in between. The argument for the latest allowed day is left to its default here; the
    // test of that rule calls ParsePriceListText itself.
    PriceListCounts Parse(const std::string& text)
    {
        PriceListCounts counts = {};
        EXPECT_EQ(ParsePriceListText(text.data(), static_cast<int64_t>(text.size()), slots_.get(), &counts), 0);
        return counts;
    }

    // Reads the file and not the cache, so a merge that is still waiting in the cache does not
    // show here until FlushDailyCache has run.
    std::vector<DailyBar> DayBars(const char* code) const { return BarsOf(*ReadDayFileBytes(Code(code))); }

    // Every DAY file, to show that a refused import changed none.
    std::vector<Bytes> AllDayFiles() const
    {
        // The entries stand in table order, so two snapshots can be compared with == and show a
        // change in any stock's file, byte for byte.
        std::vector<Bytes> files;
        for (int i = 0; i < g_stockTable->count; ++i) files.push_back(ReadBytes(DayPath(CodeAt(i))));
        return files;
    }

    // Shared between Parse and MergeMonthSlots: the parse fills it and the merge consumes it, so a
    // test must parse first or fill the slots by hand.
    std::unique_ptr<MonthSlots> slots_;
};

// ------------------------------------------------------------ field readers

TEST(PriceListFieldTest, MarketLettersGiveTheirMarketNumbers)
{
    const struct {
        const char* field;
        // 0 means that the field names no market.
        int market;
    } cases[] = {
        {"tp", 1}, {"ts", 2}, {"tg", 3}, {"t", 4}, {"n", 5}, {"i", 6}, {"t1", 7}, {"t2", 8}, {"m", 9}, {"q", 10},
        {"o", 11}, {"j", 12},
        // one-letter forms read the same whatever follows; "t" does not
        {"nx", 5}, {"i9", 6}, {"mq", 9}, {"jj", 12}, {"tx", 0}, {"t3", 0},
        {"", 0}, {"tpx", 0}, {"x", 0}, {"T1", 0}, {"p", 0},
    };
    for (const auto& c : cases) {
        // The comma gives the reader an end to stop at. It has to be passed even when the field is
        // refused: "tpx" yields market 0, yet the position must be 4, so that the next field is
        // read from its own start.
        std::string text = std::string(c.field) + ",next";
        int64_t pos = 0;
        EXPECT_EQ(ParseMarketCode(text.data(), static_cast<int64_t>(text.size()), &pos), c.market) << c.field;
        EXPECT_EQ(pos, static_cast<int64_t>(strlen(c.field)) + 1) << c.field;
    }
}

TEST(PriceListFieldTest, CodeFieldsOfStocksAndIndices)
{
    // From I101 to I148 the index number plus 950 is the code: 101 gives "1051" and 148 gives
    // "1098". "I1" is a case of its own. Only when the number is outside that range do the
    // beginnings I010 and I011 decide, so "I0100", read as 100, becomes "1003", while "I0105",
    // read as 105, becomes "1055".
    const struct {
        const char* field;
        const char* code;   // null: the invalid code
    } cases[] = {
        {"7203", "7203"}, {"130A", "130A"}, {"I1", "1050"}, {"I101", "1051"}, {"I148", "1098"}, {"I010", "1003"},
        {"I0100", "1003"}, {"I011", "1004"}, {"I0112345", "1004"},
        {"I0105", "1055"}, {"I0115", "1065"},   // the number comes first: 105 and 115 lie in 101..148
        {"I149", nullptr}, {"I5", nullptr}, {"I", nullptr}, {"IX", nullptr}, {"I1a", nullptr},
        {"I0100000000000", nullptr}, {"72035", nullptr}, {"720", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        // A CR ends the field as a comma would, but it must not be passed. The position stays on
        // it, so that the end of the line can still be seen by whoever reads on.
        std::string text = std::string(c.field) + "\r";
        int64_t pos = 0;
        PackedStockCode code = ParseStockCodeField(text.data(), static_cast<int64_t>(text.size()), &pos);
        EXPECT_EQ(code, c.code ? Code(c.code) : kInvalidStockCode) << c.field;
        EXPECT_EQ(pos, static_cast<int64_t>(strlen(c.field))) << c.field;   // on the CR
    }
}

TEST(PriceListFieldTest, DatesNeedEightDigitsOfACalendarDate)
{
    // 0 stands for a refused date. 29 February passes for the leap year 2024 and fails for 2025.
    // "2026-1-5" has the right length of eight and fails on its dashes, so length and digits are
    // both needed.
    const struct {
        const char* field;
        PackedDate date;
    } cases[] = {
        {"20260105", Jan(5)}, {"20240229", PackDate(2024, 2, 29)}, {"19991231", PackDate(1999, 12, 31)},
        {"2026015", 0}, {"202601050", 0}, {"20250229", 0}, {"20261305", 0}, {"20260100", 0}, {"00000105", 0},
        {"2026-1-5", 0}, {"2026010a", 0}, {" 2026010", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        // TAB is the separator here, where the market test uses a comma; both must be passed in
        // the same way.
        std::string text = std::string(c.field) + "\t7203";
        int64_t pos = 0;
        EXPECT_EQ(ParseDateField(text.data(), static_cast<int64_t>(text.size()), &pos), c.date) << c.field;
        EXPECT_EQ(pos, static_cast<int64_t>(strlen(c.field)) + 1) << c.field;
    }
    // A field that runs to the end leaves the position where it was.
    int64_t pos = 0;
    // The date counts although no separator follows it, so an unmoved position is no sign of a bad
    // field.
    EXPECT_EQ(ParseDateField("20260105", 8, &pos), Jan(5));
    EXPECT_EQ(pos, 0);
}

// ------------------------------------------------------------------- parse

TEST_F(PriceImportTest, LineOfMarketT1FillsTheSlotAndGivesTheStockItsMainMarket)
{
    // "t1" is market number 7. The stock had main market 0, so the parse writes 7 and its flag
    // straight into the stock record, before any merge takes place.
    PriceListCounts counts = Parse("20260105,7203,t1,2800,2850,2790,2830,12345600\r\n");
    EXPECT_TRUE(SameBarList(SlotBars("7203"), {Bar(Jan(5), 2800, 2850, 2790, 2830, 12345600)}));
    EXPECT_EQ(RecordOf("7203").info.market, 7);
    EXPECT_EQ(RecordOf("7203").info.listedMarkets, GetMarketFlag(7));
    EXPECT_EQ(counts.priceLines, 1);
    EXPECT_EQ(counts.slotBars, 1);
    // A stock that has its market keeps it and its listed markets.
    Parse("20260105,1301,n,300,310,290,305,1000\r\n");
    // The row came from market "n", number 5, but a main market that is already set is not
    // overwritten, and no listed market is added either.
    EXPECT_EQ(RecordOf("1301").info.market, 1);
    EXPECT_EQ(RecordOf("1301").info.listedMarkets, 0);
    // Every slot of the table was reset, whatever it held.
    for (int i = 0; i < g_stockTable->count; ++i)
        EXPECT_EQ(slots_->slots[i].count, CodeAt(i) == Code("1301") ? 1 : 0) << i;
}

TEST_F(PriceImportTest, ASlotKeepsTheFirst31DaysOfAStock)
{
    std::string text;
    // 32 days in a row from 1 January run to 1 February, one more than a slot holds. The open
    // rises to 131 at most and stays between low 90 and high 140, so no row fails for its prices.
    for (int d = 0; d < 32; ++d) text += PriceLine(Bar(DateAfter(Jan(1), d), 100 + d, 140, 90, 100, 5), "1301", "tp");
    PriceListCounts counts = Parse(text);
    std::vector<DailyBar> bars = SlotBars("1301");
    ASSERT_EQ(bars.size(), 31u);
    EXPECT_EQ(bars.back().date, DateAfter(Jan(1), 30));
    // The day that found no room still counts as a price line and not as a refused one: its text
    // was in order, only the slot was full.
    EXPECT_EQ(counts.priceLines, 32);
    EXPECT_EQ(counts.refusedLines, 0);
}

TEST_F(PriceImportTest, ADayTwiceIsReplacedByTheMainMarketOrByMoreVolume)
{
    // Traced through: the first row has volume 100, the "n" row with 50 loses, and the "ts" row
    // with 200 wins. The "tp" row wins last with a volume of only 10, because market 1 is the main
    // market of "1301". Rows of different markets compete like this; two rows of the same market
    // are a dispute instead.
    std::string text = PriceLine(Bar(Jan(5), 100, 110, 90, 105, 100), "1301", "t1") +
                       PriceLine(Bar(Jan(5), 200, 210, 190, 205, 50), "1301", "n") +     // less volume: dropped
                       PriceLine(Bar(Jan(5), 300, 310, 290, 305, 200), "1301", "ts") +   // more volume
                       PriceLine(Bar(Jan(5), 400, 410, 390, 405, 10), "1301", "tp") +    // the main market
                       PriceLine(Bar(Jan(6), 500, 510, 490, 505, 10), "1301", "t1");
    Parse(text);
    EXPECT_TRUE(SameBarList(SlotBars("1301"), {Bar(Jan(5), 400, 410, 390, 405, 10), Bar(Jan(6), 500, 510, 490, 505, 10)}));
}

TEST_F(PriceImportTest, HeadersLineEndsAndSeparatorsOfTheLayout)
{
    // The header and the empty line count neither as price lines nor as refused ones, which is why
    // the six lines of text give a count of four and no refusal.
    std::string text = "date,code,market,open,high,low,close,volume\r\n"
                       "\r\n"
                       "20260105,1301,tp,300,310,290,305,1000\r"          // CR alone
                       "20260106\t1301\ttp\t301\t311\t291\t306\t1001\r\n" // TABs
                       "20260107,1301,tp,302,312,292,307,1002,extra\r\n"  // fields after the eighth are ignored
                       "20260108,1301,tp, 303 ,313,293,308,1003";          // last line without CR, blanks around a number
    PriceListCounts counts = Parse(text);
    EXPECT_TRUE(SameBarList(SlotBars("1301"), {Bar(Jan(5), 300, 310, 290, 305, 1000), Bar(Jan(6), 301, 311, 291, 306, 1001),
                                               Bar(Jan(7), 302, 312, 292, 307, 1002), Bar(Jan(8), 303, 313, 293, 308, 1003)}));
    EXPECT_EQ(counts.priceLines, 4);
    EXPECT_EQ(counts.refusedLines, 0);
}

TEST_F(PriceImportTest, AByteOrderMarkAndLineFeedsAloneLoseNoRow)
{
    // The index volume of 7000 shares is kept as 7 thousands, the number in the bar.
    const std::string rows[] = {PriceLine(Bar(Jan(5), 2500, 2520, 2490, 2510, 7), "1001", "i", "7000"),
                                PriceLine(Bar(Jan(5), 300, 310, 290, 305, 1000), "1301", "tp"),
                                PriceLine(Bar(Jan(6), 301, 311, 291, 306, 1001), "1301", "tp")};
    const struct {
        const char* name;
        const char* start;
        const char* end;
    } forms[] = {{"CR LF", "", "\r\n"}, {"LF", "", "\n"}, {"BOM and CR LF", "\xEF\xBB\xBF", "\r\n"},
                 {"BOM and LF", "\xEF\xBB\xBF", "\n"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // The first row stands directly behind the byte order mark. If those three bytes were read
        // as part of its date, the "1001" row would be lost and only two price lines would remain.
        std::string text = form.start;
        // Cuts off the two characters CR LF that PriceLine added and puts this form's own line end
        // in their place.
        for (const std::string& row : rows) text += row.substr(0, row.size() - 2) + form.end;
        PriceListCounts counts = Parse(text);
        EXPECT_EQ(counts.priceLines, 3);
        EXPECT_EQ(counts.refusedLines, 0);
        EXPECT_EQ(SlotBars("1001").size(), 1u);
        EXPECT_EQ(SlotBars("1301").size(), 2u);
    }
}

TEST_F(PriceImportTest, RowsThatCannotBePricesAreRefusedAndCountedByReason)
{
    // The largest 32-bit number is taken as an overflow in a price and in a volume alike, and both
    // go under PriceOutOfRange. A volume below zero has a reason of its own.
    const struct {
        const char* row;
        PriceRowFault fault;
    } cases[] = {
        {"20260105,1301,tp,300,310,290,305,-1", PriceRowFault::NegativeVolume},
        {"20260105,1301,tp,300,2147483647,290,305,10", PriceRowFault::PriceOutOfRange},
        {"20260105,1301,tp,300,310,290,305,2147483647", PriceRowFault::PriceOutOfRange},
        {"20260105,1301,tp,-300,310,290,305,10", PriceRowFault::PriceOutOfRange},
        {"20260105,1301,tp,300,280,290,285,10", PriceRowFault::HighLowOrder},   // high below low
        {"20260105,1301,tp,320,310,290,305,10", PriceRowFault::HighLowOrder},   // open above high
        {"20260105,1301,tp,300,310,290,315,10", PriceRowFault::HighLowOrder},   // close above high
        {"20260105,1301,tp,300,310,302,305,10", PriceRowFault::HighLowOrder},   // low above open
        {"20260105,1301,tp,300,310,290,285,10", PriceRowFault::HighLowOrder},   // low above close
        {"20260201,1301,tp,300,310,290,305,10", PriceRowFault::FutureDate},     // after the archive's month
        {"20991231,1301,tp,300,310,290,305,10", PriceRowFault::FutureDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // A good row follows each bad one, to show that a refusal costs only its own row and that
        // the parse carries on with the next line.
        const std::string text = std::string(c.row) + "\r\n" + PriceLine(Bar(Jan(6), 300, 310, 290, 305, 9), "1301", "tp");
        PriceListCounts counts = {};
        // The last argument is the latest day the text may hold. With 2026-01-31 the row of 1
        // February already falls under FutureDate, just like the one of 2099.
        ParsePriceListText(text.data(), static_cast<int64_t>(text.size()), slots_.get(), &counts, PackDate(2026, 1, 31));
        // Impossible rows are well formed but contradict themselves or the calendar. They are
        // counted apart from refusedLines, which stands for lines that break the layout.
        EXPECT_EQ(counts.impossibleRows, 1);
        EXPECT_EQ(counts.byFault[static_cast<int>(c.fault)], 1);
        EXPECT_EQ(counts.refusedLines, 0);
        EXPECT_TRUE(SameBarList(SlotBars("1301"), {Bar(Jan(6), 300, 310, 290, 305, 9)}));
    }
    // Prices of 0 stand for none: a day without trades is no contradiction.
    EXPECT_EQ(Parse("20260105,1301,tp,0,0,0,305,0\r\n").impossibleRows, 0);
}

TEST_F(PriceImportTest, ArchiveRowsAfterTheArchivesDateAreToldOnceAndNeverStored)
{
    WriteHistory();
    const Bytes before = ReadBytes(DayPath(Code("1301")));
    // The name 202601 allows days up to 2026-01-31. Of the four rows only the first index row can
    // stay: two lie after that day, and the last has its high 3150 below its low 3250.
    WriteZipFile(FullPath("TMPDOWN/202601.php.zip"),
                 {{"n2601.txt", PriceLine(Bar(Jan(5), 2520, 2540, 2500, 2530, 9000), "1001", "i") +
                                    PriceLine(Bar(PackDate(2099, 12, 31), 2530, 2550, 2510, 2540, 9000), "1001", "i") +
                                    PriceLine(Bar(PackDate(2026, 2, 2), 3200, 3250, 3150, 3210, 500), "1301", "tp") +
                                    PriceLine(Bar(Jan(5), 3200, 3150, 3250, 3210, 500), "1301", "tp")}});
    // Empties the tally, so that rows refused by earlier tests are not counted below.
    TakeRefusedRows();
    EXPECT_EQ(ReadDownloadedPriceZips(), 1);
    // The date follows the index row that was kept. Had the row of 2099-12-31 been let through,
    // later real days could no longer have raised it.
    EXPECT_EQ(g_settings.lastPriceDate, Jan(5));
    // Both rows of "1301" were refused, so its file must not change by a byte.
    EXPECT_EQ(ReadBytes(DayPath(Code("1301"))), before);
    const RefusedRowTally tally = TakeRefusedRows();
    EXPECT_EQ(tally.count, 3);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::FutureDate)], 2);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::HighLowOrder)], 1);
    EXPECT_STREQ(tally.firstSource, "202601.php.zip");
    EXPECT_EQ(g_uiEventLog.messages, 0);   // the run tells them at its end, once
}

TEST_F(PriceImportTest, RowsOfOneCodeDayAndMarketTwiceAreAllRefusedWhateverTheirOrder)
{
    // Two contradicting bars for the same day. Nothing in the text tells which one is right, so
    // neither order nor plausibility may pick a winner.
    const DailyBar first = Bar(Jan(6), 300, 310, 290, 305, 900), second = Bar(Jan(6), 1, 1, 1, 1, 1);
    const DailyBar other = Bar(Jan(7), 320, 330, 310, 325, 800);
    const struct {
        const char* id;
        std::string text;
        // Counts every row of the disputed day, the first one included, although it looked good
        // when it was read.
        int refused;
    } cases[] = {
        {"good row first", PriceLine(first, "1001", "i") + PriceLine(second, "1001", "i"), 2},
        {"bad row first", PriceLine(second, "1001", "i") + PriceLine(first, "1001", "i"), 2},
        {"three rows", PriceLine(first, "1001", "i") + PriceLine(second, "1001", "i") + PriceLine(first, "1001", "i"), 3},
        {"same row twice", PriceLine(first, "1001", "i") + PriceLine(first, "1001", "i"), 2},
        {"another market after the dispute",
         PriceLine(first, "1301", "tp") + PriceLine(second, "1301", "tp") + PriceLine(first, "1301", "n"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // An index's volume comes in shares and is kept in thousands.
        const PriceListCounts counts = Parse(c.text + PriceLine(other, "1001", "i", "800000") + PriceLine(other, "1301", "tp"));
        EXPECT_EQ(counts.byFault[static_cast<int>(PriceRowFault::Duplicate)], c.refused);
        EXPECT_EQ(counts.impossibleRows, c.refused);
        // The disputed day is in no slot; the other days stay.
        EXPECT_TRUE(SameBarList(SlotBars("1001"), {other}));
        EXPECT_TRUE(SameBarList(SlotBars("1301"), {other}));
        // One bar for each of the two codes. Slot bars are counted after disputed days were taken
        // out, not as rows come in.
        EXPECT_EQ(counts.slotBars, 2);
    }
}

TEST_F(PriceImportTest, ADayArchiveRefusesOtherDaysAndDisputedRowsAndRewritesOnlyItsOwnDay)
{
    WriteHistory();   // up to 2025-12-30
    const Bytes stock7203 = ReadBytes(DayPath(Code("7203")));
    const DailyBar own1301 = Bar(Jan(5), 3200, 3250, 3150, 3210, 500);
    const DailyBar own7203 = Bar(Jan(5), 2800, 2850, 2790, 2830, 700);
    // Carries the last day of the written history. If such a row got through a day archive, a
    // price of 1 would overwrite a good bar, so an unchanged history shows that it was stopped.
    const DailyBar ones = Bar(PackDate(2025, 12, 30), 1, 1, 1, 1, 1);
    // The name 20260105 allows that single day: earlier rows go under OtherDate and later ones
    // under FutureDate.
    WriteZipFile(FullPath("TMPDOWN/20260105.php.zip"),
                 {{"d260105.txt", PriceLine(Bar(Jan(5), 2520, 2540, 2500, 2530, 9000), "1001", "i") +
                                      PriceLine(Bar(Jan(5), 1, 1, 1, 1, 1), "1001", "i") +            // disputed
                                      PriceLine(ones, "1001", "i") + PriceLine(ones, "1301", "tp") +   // another day
                                      PriceLine(ones, "7203", "t1") +
                                      PriceLine(Bar(Jan(6), 3300, 3350, 3250, 3310, 500), "1301", "tp") +  // after it
                                      PriceLine(own1301, "1301", "tp") + PriceLine(own7203, "7203", "t1") +
                                      PriceLine(own7203, "7203", "t1")}});   // disputed even when equal
    TakeRefusedRows();
    EXPECT_EQ(ReadDownloadedPriceZips(), 1);
    // The index's day is in dispute: its series and the price date stay.
    EXPECT_TRUE(SameBarList(DayBars("1001"), History("1001")));
    // The price date follows the reference index alone. Its only row of that day was in dispute,
    // so the date stays although "1301" did get the day.
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2025, 12, 30));
    std::vector<DailyBar> expected1301 = History("1301");
    expected1301.push_back(own1301);
    EXPECT_TRUE(SameBarList(DayBars("1301"), expected1301));
    // Two equal rows are a dispute as well, so "7203" gets nothing from this archive.
    EXPECT_EQ(ReadBytes(DayPath(Code("7203"))), stock7203);
    const RefusedRowTally tally = TakeRefusedRows();
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::OtherDate)], 3);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::FutureDate)], 1);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::Duplicate)], 4);
    // The sum of three rows of another day, one later row and four disputed rows, two of them for
    // "1001" and two for "7203".
    EXPECT_EQ(tally.count, 8);
    EXPECT_STREQ(tally.firstSource, "20260105.php.zip");
}

TEST(ArchiveNameTest, AnArchivesNameGivesTheDaysItMayHold)
{
    // Eight digits name one day, so the first and the last allowed day are the same. Six digits
    // name a month, which runs from its first to its last calendar day, 28 February in 2026.
    EXPECT_EQ(ArchiveFirstDateOfName("20261211.php.zip"), PackDate(2026, 12, 11));
    EXPECT_EQ(ArchiveDateOfName("20261211.php.zip"), PackDate(2026, 12, 11));
    EXPECT_EQ(ArchiveFirstDateOfName("202602.php.zip"), PackDate(2026, 2, 1));
    EXPECT_EQ(ArchiveDateOfName("202602.php.zip"), PackDate(2026, 2, 28));
    // 0 means that the name gives no date, be it an impossible day or a name without digits.
    EXPECT_EQ(ArchiveFirstDateOfName("20260230.php.zip"), 0);
    EXPECT_EQ(ArchiveFirstDateOfName("prices.zip"), 0);
}

TEST_F(PriceImportTest, IndexAliasesAndIndexVolumesInThousands)
{
    // The four aliases lead to "1001", "1003", "1002" and "1050". Volumes are divided by 1000 and
    // the rest is dropped: 1234567890.75 gives 1234567, 999.9 gives 0 and 5500.9 gives 5.
    std::string text = PriceLine(Bar(Jan(5), 2500, 2520, 2490, 2510, 0), "0101", "i", "1234567890.75") +
                       PriceLine(Bar(Jan(5), 1800, 1810, 1790, 1805, 0), "I010", "i", "999.9") +
                       PriceLine(Bar(Jan(5), 900, 910, 890, 905, 0), "0201", "i", "5500.9") +
                       PriceLine(Bar(Jan(5), 900, 910, 890, 905, 0), "0201", "i", "-5500") +   // no volume is negative
                       PriceLine(Bar(Jan(5), 100, 110, 90, 105, 0), "I1", "i", "1000");   // "1050": not in the table
    PriceListCounts counts = Parse(text);
    EXPECT_TRUE(SameBarList(SlotBars("1001"), {Bar(Jan(5), 2500, 2520, 2490, 2510, 1234567)}));
    EXPECT_TRUE(SameBarList(SlotBars("1003"), {Bar(Jan(5), 1800, 1810, 1790, 1805, 0)}));
    // The row with -5500 repeats code, day and market of the row before it. It is refused for its
    // volume before it can put that day in dispute, so the good row stays.
    EXPECT_TRUE(SameBarList(SlotBars("1002"), {Bar(Jan(5), 900, 910, 890, 905, 5)}));
    // A valid code that is not in the stock table has its own count and does not make the line a
    // refused one.
    EXPECT_EQ(counts.unknownStocks, 1);
    EXPECT_EQ(counts.refusedLines, 0);
    EXPECT_EQ(counts.impossibleRows, 1);
    EXPECT_EQ(counts.byFault[static_cast<int>(PriceRowFault::NegativeVolume)], 1);
    // The parse leaves LastPriceDate alone: only a merge moves it.
    EXPECT_EQ(g_settings.lastPriceDate, 0u);
}

TEST_F(PriceImportTest, LinesBreakingAFieldRuleAreRefusedOneByOne)
{
    // Every line here is near enough to a price row to be counted as one, and breaks the rule
    // named beside it. In the last line the volume is only 1 in value; the length of the field
    // alone refuses it.
    const char* lines[] = {
        "2026010,1301,tp,300,310,290,305,1000",            // date of 7 characters
        "202601051,1301,tp,300,310,290,305,1000",          // date of 9 characters
        "20261332,1301,tp,300,310,290,305,1000",           // no such date
        "20260105,13011,tp,300,310,290,305,1000",          // code of 5 characters
        "20260105,abcd,tp,300,310,290,305,1000",           // code above "ZZZZ"
        "20260105,I5,i,300,310,290,305,1000",              // no such index
        "20260105,1301,x,300,310,290,305,1000",            // no such market
        "20260105,1301,,300,310,290,305,1000",             // no market
        "20260105,1301,tpp,300,310,290,305,1000",          // market of 3 letters
        "20260105,1301,tp,3O0,310,290,305,1000",           // a letter in a price
        "20260105,1301,tp,300,310,,305,1000",              // empty price
        "20260105,1301,tp,300,310,290,305,1000.5",         // a fraction in a stock's volume
        "20260105,1301,tp,300,310,290,305,99999999999",    // a volume beyond 32 bits
        "20260105,1301,tp,300,310,290,2147483648,1000",    // a price beyond 32 bits
        "20260105,1301,tp,300,310,290,305",                // seven fields
        "20260105,1001,i,300,310,290,305,12e9",            // an exponent in an index volume
        "20260105,1301,tp,300,310,290,305,00000000000000000000000000000000001",   // over-long
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // Each line is parsed by itself, so the counts below belong to that line and one refusal
        // cannot hide another.
        PriceListCounts counts = Parse(std::string(line) + "\r\n");
        EXPECT_EQ(counts.priceLines, 1);
        EXPECT_EQ(counts.refusedLines, 1);
        EXPECT_EQ(counts.slotBars, 0);
    }
}

// ------------------------------------------------------------------- merge

struct MergeCase {
    // Shown through SCOPED_TRACE when a case fails, so it states the rule that the case stands
    // for.
    const char* name;
    std::vector<DailyBar> before;
    DailyBar bar;
    // 1 passes the bar as a live quote, whose prices may come in thousands; 0 passes it as an
    // archive bar, whose prices are taken as they stand.
    int live;
    // 1 lets a bar with volume 0 replace the bar of the same day, which is otherwise left alone.
    int replaceWithoutVolume;
    std::vector<DailyBar> after;
    DailyBar barAfter;   // what the caller holds afterwards
    // The return value expected from the merge: true when the series was altered, false when the
    // bar was ignored or refused.
    bool changed;
};

TEST(MergePriceRecordTest, EveryRuleOfTheMerge)
{
    const DailyBar d5 = Bar(Jan(5), 300, 310, 290, 300, 1000), d7 = Bar(Jan(7), 320, 330, 310, 325, 1200);
    // A last close of 95000 makes a live close of 750 look like thousands, so the live cases
    // expect 750000. After the close of 300 in d5 the same 750 is left as it is.
    const DailyBar big = Bar(Jan(5), 94000, 96000, 93000, 95000, 800);
    // Missing prices are filled in the series only, so the caller's bar keeps its zeros; the
    // multiplication of a live quote does reach the caller's bar. That is what the column barAfter
    // tells apart. Saturation in numbers: 3000000 times 1000 would be 3000000000, beyond 32 bits,
    // so 2147483647 is stored, while the low of 1 becomes 1000 as usual.
    const MergeCase cases[] = {
        {"an empty series takes a bar", {}, d7, 0, 0, {d7}, d7, true},
        {"an empty series ignores a bar without close", {}, Bar(Jan(7), 1, 1, 1, 0, 5), 0, 0, {}, Bar(Jan(7), 1, 1, 1, 0, 5), false},
        {"a later bar is appended", {d5}, d7, 0, 0, {d5, d7}, d7, true},
        {"an appended bar without close takes the last close", {d5}, Bar(Jan(6), 0, 0, 0, 0, 0), 0, 0,
         {d5, Bar(Jan(6), 300, 300, 300, 300, 0)}, Bar(Jan(6), 0, 0, 0, 0, 0), true},
        {"an appended bar with a price below one takes its close", {d5}, Bar(Jan(6), 0, 320, 0, 315, 9), 0, 0,
         {d5, Bar(Jan(6), 315, 315, 315, 315, 9)}, Bar(Jan(6), 0, 320, 0, 315, 9), true},
        {"the same day with volume replaces", {d5, d7}, Bar(Jan(7), 400, 410, 390, 405, 1), 0, 0,
         {d5, Bar(Jan(7), 400, 410, 390, 405, 1)}, Bar(Jan(7), 400, 410, 390, 405, 1), true},
        {"the same day without volume is ignored", {d5, d7}, Bar(Jan(7), 400, 410, 390, 405, 0), 0, 0, {d5, d7},
         Bar(Jan(7), 400, 410, 390, 405, 0), false},
        {"the same day without volume replaces when asked", {d5, d7}, Bar(Jan(7), 0, 0, 0, 405, 0), 0, 1,
         {d5, Bar(Jan(7), 405, 405, 405, 405, 0)}, Bar(Jan(7), 0, 0, 0, 405, 0), true},
        {"the same first day without close is filled only from itself", {d5}, Bar(Jan(5), 0, 0, 0, 0, 7), 0, 0,
         {Bar(Jan(5), 0, 0, 0, 0, 7)}, Bar(Jan(5), 0, 0, 0, 0, 7), true},
        {"a missing day is inserted", {d5, d7}, Bar(Jan(6), 310, 320, 300, 315, 3), 0, 0,
         {d5, Bar(Jan(6), 310, 320, 300, 315, 3), d7}, Bar(Jan(6), 310, 320, 300, 315, 3), true},
        {"an inserted day without close takes the close before it", {d5, d7}, Bar(Jan(6), 0, 0, 0, 0, 3), 0, 0,
         {d5, Bar(Jan(6), 300, 300, 300, 300, 3), d7}, Bar(Jan(6), 0, 0, 0, 0, 3), true},
        {"a day before the first is inserted", {d5, d7}, Bar(Jan(2), 280, 290, 270, 285, 3), 0, 0,
         {Bar(Jan(2), 280, 290, 270, 285, 3), d5, d7}, Bar(Jan(2), 280, 290, 270, 285, 3), true},
        {"a day before the first without close is ignored", {d5, d7}, Bar(Jan(2), 280, 290, 270, 0, 3), 0, 0,
         {d5, d7}, Bar(Jan(2), 280, 290, 270, 0, 3), false},
        {"a live quote in thousands is multiplied back", {big}, Bar(Jan(6), 740, 760, 730, 750, 90), 1, 0,
         {big, Bar(Jan(6), 740000, 760000, 730000, 750000, 90)}, Bar(Jan(6), 740000, 760000, 730000, 750000, 90), true},
        {"an archive bar is never multiplied", {big}, Bar(Jan(6), 740, 760, 730, 750, 90), 0, 0,
         {big, Bar(Jan(6), 740, 760, 730, 750, 90)}, Bar(Jan(6), 740, 760, 730, 750, 90), true},
        {"a live quote of a cheap stock stays", {d5}, Bar(Jan(6), 740, 760, 730, 750, 90), 1, 0,
         {d5, Bar(Jan(6), 740, 760, 730, 750, 90)}, Bar(Jan(6), 740, 760, 730, 750, 90), true},
        {"a live quote of the same day replaces whatever its volume", {big, Bar(Jan(6), 94000, 95000, 94000, 95000, 500)},
         Bar(Jan(6), 749, 751, 748, 750, 100), 1, 0, {big, Bar(Jan(6), 749000, 751000, 748000, 750000, 100)},
         Bar(Jan(6), 749000, 751000, 748000, 750000, 100), true},
        {"a live quote in thousands saturates instead of overflowing", {big}, Bar(Jan(6), 3000000, 3000000, 1, 750, 1), 1, 0,
         {big, Bar(Jan(6), 2147483647, 2147483647, 1000, 750000, 1)}, Bar(Jan(6), 2147483647, 2147483647, 1000, 750000, 1), true},
        {"a negative price is no price", {d5}, Bar(Jan(6), 0, 320, -1, 315, 9), 0, 0, {d5},
         Bar(Jan(6), 0, 320, -1, 315, 9), false},
        {"an overflowed price is no price", {d5}, Bar(Jan(6), 300, 2147483647, 290, 305, 9), 1, 0, {d5},
         Bar(Jan(6), 300, 2147483647, 290, 305, 9), false},
        {"a high below the low is no bar", {d5}, Bar(Jan(6), 300, 290, 310, 305, 9), 0, 0, {d5},
         Bar(Jan(6), 300, 290, 310, 305, 9), false},
        {"a negative volume is no bar", {d5}, Bar(Jan(6), 300, 310, 290, 305, -1), 1, 1, {d5},
         Bar(Jan(6), 300, 310, 290, 305, -1), false},
        {"a bar of a day after today is no bar", {d5}, Bar(PackDate(2099, 12, 31), 300, 310, 290, 305, 9), 0, 0, {d5},
         Bar(PackDate(2099, 12, 31), 300, 310, 290, 305, 9), false},
    };
    // Earlier tests may have left refused rows behind, and the count below holds for this table
    // alone.
    TakeRefusedRows();
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesBuffer series = SeriesOf(Code("1301"), c.before);
        // The merge may write into the bar it is given, so it works on a copy and the table stays
        // as it was.
        DailyBar bar = c.bar;
        EXPECT_EQ(MergePriceRecord(&bar, series.get(), c.live, c.replaceWithoutVolume), c.changed);
        EXPECT_TRUE(SameBarList(BarsOf(*series), c.after));
        EXPECT_TRUE(SameBar(bar, c.barAfter));
    }
    const RefusedRowTally tally = TakeRefusedRows();
    // Only the five cases at the end of the table are refused bars. Bars that are merely ignored,
    // for a missing close or a missing volume, also return false but do not enter the tally.
    EXPECT_EQ(tally.count, 5);
    // A merge knows no archive, so the tally names the DAY file of the series as the source.
    EXPECT_STREQ(tally.firstSource, "DAY\\1301");
}

TEST(MergePriceRecordTest, Stock8303TakesNoBarBeforeItsFirstDay)
{
    SeriesBuffer series = SeriesOf(Code("8303"), {});
    DailyBar early = Bar(PackDate(2004, 2, 18), 100, 100, 100, 100, 1);
    DailyBar first = Bar(kFirst8303Date, 100, 100, 100, 100, 1);
    // The early bar is tried twice, on the empty series and again once the first allowed day is
    // in, because one would be an append and the other an insertion.
    EXPECT_FALSE(MergePriceRecord(&early, series.get(), 0, 0));
    EXPECT_TRUE(MergePriceRecord(&first, series.get(), 0, 0));
    EXPECT_FALSE(MergePriceRecord(&early, series.get(), 0, 0));
    EXPECT_EQ(series->count, 1);
    // Other stocks take it.
    series->code = Code("8304");
    // Nothing but the code in the buffer has changed, so the bound hangs on the series' own code.
    // The bar now goes in before the one already there.
    EXPECT_TRUE(MergePriceRecord(&early, series.get(), 0, 0));
    EXPECT_EQ(series->count, 2);
}

TEST(MergePriceRecordTest, ASeriesWithACountOutOfRangeIsLeftAlone)
{
    // The values just outside 0 to kMaxDailyBars, the range that the bar array can hold.
    for (int32_t count : {-1, kMaxDailyBars + 1}) {
        SeriesBuffer series = MakeSeries(Code("1301"), 3, Jan(5), 100);
        series->count = count;
        DailyBar bar = Bar(PackDate(2027, 1, 5), 1, 1, 1, 1, 1);
        EXPECT_FALSE(MergePriceRecord(&bar, series.get(), 0, 0)) << count;
        EXPECT_EQ(series->count, count);
    }
}

// A series at the bar limit: every new bar costs the oldest one.
class FullSeriesTest : public ::testing::Test {
protected:
    // A copy of the bars is kept because the merges alter the series in place, and the tests
    // compare against what it was.
    void SetUp() override
    {
        full_ = MakeSeries(Code("1301"), kMergedSeriesBarLimit, PackDate(2010, 1, 1), 100);
        original_ = BarsOf(*full_);
    }
    // The bar is taken by value, so whatever the merge writes back ends in this copy and not in
    // the test's own bar.
    bool Merge(DailyBar bar) { return MergePriceRecord(&bar, full_.get(), 0, 0); }
    std::vector<DailyBar> Now() const { return BarsOf(*full_); }

    SeriesBuffer full_;
    std::vector<DailyBar> original_;
};

TEST_F(FullSeriesTest, AnAppendedBarDropsTheOldest)
{
    DailyBar next = Bar(DateAfter(original_.back().date, 1), 50, 60, 40, 55, 9);
    EXPECT_TRUE(Merge(next));
    // Everything but the first bar, with the new one behind it: the count stays at the limit and
    // the window moves on by one day.
    std::vector<DailyBar> expected(original_.begin() + 1, original_.end());
    expected.push_back(next);
    EXPECT_TRUE(SameBarList(Now(), expected));
}

TEST_F(FullSeriesTest, ABarOlderThanTheFirstIsIgnored)
{
    // In a full series the oldest bar has to give way, and here the new bar itself would be the
    // oldest, so nothing may change.
    EXPECT_FALSE(Merge(Bar(DateAfter(original_.front().date, -1), 50, 60, 40, 55, 9)));
    EXPECT_TRUE(SameBarList(Now(), original_));
}

TEST_F(FullSeriesTest, AnInsertedBarDropsTheOldestAndKeepsTheCount)
{
    // Remove day 100 so that it can come back.
    DailyBar missing = original_[100];
    std::vector<DailyBar> gap = original_;
    gap.erase(gap.begin() + 100);
    // The extra day brings the series back to the limit after the erase. It is also the oldest, so
    // putting the missing day back must push out exactly this bar and give the original list
    // again.
    gap.insert(gap.begin(), Bar(DateAfter(original_.front().date, -1), 7, 7, 7, 7, 7));
    full_ = SeriesOf(Code("1301"), gap);
    ASSERT_EQ(full_->count, kMergedSeriesBarLimit);
    EXPECT_TRUE(Merge(missing));
    EXPECT_TRUE(SameBarList(Now(), original_));
}

TEST_F(FullSeriesTest, ANewBarThatIsNotKeptDropsNothing)
{
    // Only a series whose last bar lacks a close can leave an appended bar
    // without one; an inserted bar that lands first has no close before it.
    full_->bars[kMergedSeriesBarLimit - 1].close = 0;
    // Moving the first bar back one day frees its old date. A bar of that date would come second,
    // and once the oldest was dropped it would stand first, without a close before it to be filled
    // from.
    full_->bars[0].date = DateAfter(original_.front().date, -1);
    std::vector<DailyBar> before = Now();
    // The append finds a last bar whose close is 0, so it cannot be filled. The oldest bar may be
    // given up only once it is certain that the new one stays; otherwise the series would lose a
    // day for nothing.
    EXPECT_FALSE(Merge(Bar(DateAfter(original_.back().date, 1), 0, 0, 0, 0, 9)));
    EXPECT_FALSE(Merge(Bar(original_.front().date, 0, 0, 0, 0, 9)));
    EXPECT_TRUE(SameBarList(Now(), before));
}

TEST_F(FullSeriesTest, ASeriesAboveTheLimitStaysAtItsCount)
{
    // The array is filled to its very end, above the limit for merged series. The append must give
    // up one bar for one, neither cutting the series down to the limit nor writing past the array.
    full_ = MakeSeries(Code("1301"), kMaxDailyBars, PackDate(2005, 1, 1), 100);
    EXPECT_TRUE(Merge(Bar(DateAfter(full_->bars[kMaxDailyBars - 1].date, 3), 50, 60, 40, 55, 9)));
    EXPECT_EQ(full_->count, kMaxDailyBars);
}

// ------------------------------------------------------------ month slots

TEST_F(PriceImportTest, MergedSlotsUpdateTheFilesAndTheRecords)
{
    // Only the files are written, not the stock records, so whatever the records hold below beyond
    // the fixture's values came from the merge.
    WriteHistory();
    std::string text = PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp") +
                       PriceLine(Bar(Jan(6), 3210, 3260, 3160, 3220, 600), "1301", "tp") +
                       PriceLine(Bar(PackDate(2025, 12, 26), 1, 2, 1, 2, 3), "7203", "t1") +   // an older day only
                       PriceLine(Bar(Jan(5), 700, 710, 690, 705, 50), "9984", "t1");          // no file yet
    Parse(text);
    MergeMonthSlots(slots_.get());
    // Without the flush the new bars might still be only in memory, and the files read below would
    // be the old ones.
    FlushDailyCache();   // the merge saved into the cache

    std::vector<DailyBar> expected = History("1301");
    expected.push_back(Bar(Jan(5), 3200, 3250, 3150, 3210, 500));
    expected.push_back(Bar(Jan(6), 3210, 3260, 3160, 3220, 600));
    EXPECT_EQ(ReadBytes(DayPath(Code("1301"))), DayFileImage(Code("1301"), expected));
    const StockRecord& stock = RecordOf("1301");
    // Five days of history and the two new ones.
    EXPECT_EQ(stock.dailyBarCount, 7);
    EXPECT_EQ(stock.lastBarDate, Jan(6));
    EXPECT_EQ(stock.staleMark, kLastBarFinished);
    EXPECT_TRUE(SameBar(stock.lastBar, expected.back()));

    // Only an older day: the last bar is copied, its date and mark stay.
    const StockRecord& older = RecordOf("7203");
    EXPECT_EQ(older.dailyBarCount, 5);
    // 0 is still the fixture's value. The row of 26 December changed a bar inside the series, and
    // only a day that becomes the newest may move the date and the mark.
    EXPECT_EQ(older.lastBarDate, 0u);
    EXPECT_EQ(older.staleMark, 0);
    EXPECT_TRUE(SameBar(older.lastBar, History("7203").back()));

    // Nothing existed for this stock, so the file is created with the single bar that came.
    EXPECT_EQ(ReadBytes("DAY/9984"), DayFileImage(Code("9984"), {Bar(Jan(5), 700, 710, 690, 705, 50)}));
    // Nothing of the reference index came: LastPriceDate stays.
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2025, 12, 30));
}

TEST_F(PriceImportTest, LastPriceDateRisesOnlyWithDaysTheReferenceIndexKept)
{
    // An index without bars ignores a first day without close.
    std::string text = PriceLine(Bar(Jan(5), 0, 0, 0, 0, 0), "1001", "i") + PriceLine(Bar(Jan(9), 1, 1, 1, 1, 1), "1301", "tp");
    Parse(text);
    MergeMonthSlots(slots_.get());
    FlushDailyCache();
    EXPECT_EQ(g_settings.lastPriceDate, 0u);
    EXPECT_FALSE(Exists("DAY/1001"));   // nothing changed, nothing written

    // Volume 0 is no obstacle for new days: only a bar for a day that is already there needs a
    // volume to replace it.
    Parse(PriceLine(Bar(Jan(6), 2500, 2510, 2490, 2505, 0), "1001", "i") + PriceLine(Bar(Jan(7), 2505, 2515, 2495, 2510, 0), "1001", "i"));
    EXPECT_EQ(g_settings.lastPriceDate, 0u);   // parsed, not yet merged
    MergeMonthSlots(slots_.get());
    EXPECT_EQ(g_settings.lastPriceDate, Jan(7));
    // An older day does not lower it.
    Parse(PriceLine(Bar(Jan(2), 2400, 2410, 2390, 2405, 0), "1001", "i"));
    MergeMonthSlots(slots_.get());
    // The bar of 2 January is older than those the index already has, and the date can only rise.
    EXPECT_EQ(g_settings.lastPriceDate, Jan(7));
}

TEST_F(PriceImportTest, WhileTheCacheHoldsStocksOnlyTheyAreMerged)
{
    WriteHistory();
    // A low memory load, so that the series loaded next does stay in the cache.
    SetMemoryLoad(10);
    SeriesBuffer scratch = NewSeriesBuffer();
    LoadDailySeries(Code("1301"), scratch.get());   // the only cached series
    Bytes toyota = ReadBytes("DAY/7203"), stock = ReadBytes(DayPath(Code("1301")));

    Parse(PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp") + PriceLine(Bar(Jan(5), 2800, 2850, 2790, 2830, 9), "7203", "t1"));
    MergeMonthSlots(slots_.get());
    // "7203" has a bar in its slot but no place in the cache, so this merge passes it over. An
    // import that works in batches relies on that: each pass merges the stocks loaded for it.
    EXPECT_EQ(ReadBytes("DAY/7203"), toyota);
    EXPECT_EQ(ReadBytes(DayPath(Code("1301"))), stock);   // merged into the cache, written later
    // The one changed series waits in the cache as dirty; the flush below is what brings it to its
    // file.
    EXPECT_EQ(CountDirtyDailySeries(), 1);
    FlushDailyCache();
    EXPECT_EQ(DayBars("1301").back().date, Jan(5));
}

// A file that cannot be read must not be replaced by the new days alone.
TEST_F(PriceImportTest, AStockWhoseFileCannotBeReadKeepsItsFile)
{
    WriteHistory();
    const Bytes history = ReadBytes(DayPath(Code("1301")));
    const int32_t barCount = RecordOf("1301").dailyBarCount;
    Parse(PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp") +
          PriceLine(Bar(Jan(5), 700, 710, 690, 705, 50), "9984", "t1"));
    FileFaultPlan unreadable;
    unreadable.operation = FileOperation::Read;
    // The fault is armed around the merge alone, so the reads by which the test itself checks the
    // files still work. The plan must live until it is disarmed.
    ArmFileFault(&unreadable);
    MergeMonthSlots(slots_.get());
    DisarmFileFault();
    FlushDailyCache();

    // Proves that the merge did try to read under the fault; without it the unchanged file would
    // say nothing.
    EXPECT_GE(unreadable.matchingCalls.load(), 1);
    EXPECT_EQ(ReadBytes(DayPath(Code("1301"))), history);
    EXPECT_EQ(RecordOf("1301").dailyBarCount, barCount);
    // A stock without a file still gets its first days.
    EXPECT_EQ(ReadBytes("DAY/9984"), DayFileImage(Code("9984"), {Bar(Jan(5), 700, 710, 690, 705, 50)}));
}

// In time-back mode the series come cut at the time-back day: saving
// them after a merge would cut their files.
TEST_F(PriceImportTest, InTimeBackModeNothingIsMerged)
{
    WriteHistory();
    const std::vector<Bytes> before = AllDayFiles();
    Parse(PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp"));
    // The setting is global and stays on only for the merge, so the flush that follows runs in
    // normal mode and would write whatever the merge had left in the cache.
    g_settings.timeBackMode = 1;
    MergeMonthSlots(slots_.get());
    g_settings.timeBackMode = 0;
    FlushDailyCache();
    EXPECT_EQ(AllDayFiles(), before);
    // The beep is the sign to the user that the merge was turned down.
    EXPECT_EQ(g_uiEventLog.beeps, 1);
}

TEST_F(PriceImportTest, SlotCountsOutOfRangeAreBounded)
{
    WriteHistory();
    // The slots are filled by hand here, so the garbage from SetUp has to be cleared first; no
    // parse does it.
    memset(slots_.get(), 0, sizeof(MonthSlots));
    MonthSlot& slot = SlotOf("1301");
    slot.count = 1000;   // a slot of 31 bars at most
    for (int k = 0; k < kMonthSlotDays; ++k) slot.bars[k] = Bar(DateAfter(Jan(1), k), 10, 10, 10, 10, 1);
    // A negative count is taken as no bars at all, and the stock keeps its five days.
    SlotOf("7203").count = -4;
    MergeMonthSlots(slots_.get());
    FlushDailyCache();
    // The count of 1000 is cut to the 31 days a slot has, so 5 bars become 36.
    EXPECT_EQ(RecordOf("1301").dailyBarCount, 5 + kMonthSlotDays);
    EXPECT_EQ(DayBars("7203").size(), 5u);
}

// ---------------------------------------------------------------- archives

TEST_F(PriceImportTest, AnArchiveHeldInMemoryIsReadThroughCdtmpZip)
{
    WriteZipFile(FullPath("source.zip"), {{"d260105.txt", "20260105,1301,tp,1,2,3,4,5\r\n"}});
    Bytes archive = ReadBytes("source.zip");
    // Starts at a value that no size can have, so that a size left unset would show.
    int64_t size = -1;
    char* block = ReadZipFromMemory(archive.data(), static_cast<int64_t>(archive.size()), &size, kMaxPriceListBytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, static_cast<size_t>(size)), "20260105,1301,tp,1,2,3,4,5\r\n");
    // The unpacked block belongs to the caller and goes back through FreeZipEntry, the counterpart
    // of the reader.
    FreeZipEntry(block);
    EXPECT_FALSE(Exists(kMemoryZipFile));

    // A zip keeps its directory at the end, so half an archive has lost it and yields no text. The
    // temporary file must disappear on this path as well.
    Bytes cut(archive.begin(), archive.begin() + archive.size() / 2);
    EXPECT_EQ(ReadZipFromMemory(cut.data(), static_cast<int64_t>(cut.size()), &size, kMaxPriceListBytes), nullptr);
    EXPECT_FALSE(Exists(kMemoryZipFile));
    EXPECT_EQ(ReadZipFromMemory(nullptr, 10, &size, kMaxPriceListBytes), nullptr);
}

// A day archive of some kilobytes that unpacks beyond any price list (a
// zip bomb) is refused with its own message, unpacked no further, and
// nothing of it reaches the price files; the file held in memory is gone.
TEST_F(PriceImportTest, AnArchiveThatUnpacksBeyondAPriceListIsRefusedAndTold)
{
    WriteHistory();
    // One byte above the limit is enough to be refused. Equal characters pack so well that the
    // archive itself stays small, which the check on its size confirms.
    const std::string zeros(static_cast<size_t>(kMaxPriceListBytes) + 1, '0');
    WriteZipFile(FullPath("TMPDOWN/20260105.php.zip"), {{"d260105.txt", zeros}});
    const Bytes archive = ReadBytes("TMPDOWN/20260105.php.zip");
    EXPECT_LT(archive.size(), 100000u);
    int64_t size = -1;
    ZipEntryFault fault = ZipEntryFault::None;
    EXPECT_EQ(ReadZipFromMemory(archive.data(), static_cast<int64_t>(archive.size()), &size, kMaxPriceListBytes, &fault),
              nullptr);
    EXPECT_EQ(fault, ZipEntryFault::TooLarge);
    EXPECT_FALSE(Exists(kMemoryZipFile));

    const auto before = AllDayFiles();
    // A refused archive does not count as read, so the run returns 0.
    EXPECT_EQ(ReadDownloadedPriceZips(), 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    char expected[512];
    snprintf(expected, sizeof expected, kTextPriceFileTooLarge, "20260105.php.zip", 41);
    EXPECT_STREQ(g_uiEventLog.lastMessage, expected);
    EXPECT_EQ(AllDayFiles(), before);
}

// The import run over a month archive and a day archive.
class PriceImportRunTest : public PriceImportTest, public ::testing::WithParamInterface<int> {
protected:
    // The month file restates 2025-12-30 of "1301" (replaced) and sends
    // 2025-12-29 of "7203" without volume (ignored). The day file sorts
    // first, so the month's days are inserted before it.
    void WriteArchives()
    {
        std::string month = "date,code,market,open,high,low,close,volume\r\n";
        month += PriceLine(Bar(PackDate(2025, 12, 30), 3111, 3141, 3101, 3121, 77777), "1301", "tp");
        month += PriceLine(Bar(PackDate(2025, 12, 29), 1, 1, 1, 1, 0), "7203", "t1");
        for (int day : {5, 6}) {
            month += PriceLine(Bar(Jan(day), 2540 + day, 2560, 2530, 2550 + day, 0), "0101", "i", "1234567890.5");
            month += PriceLine(Bar(Jan(day), 3140 + day, 3170, 3120, 3150 + day, 20000 + day), "1301", "tp");
            month += PriceLine(Bar(Jan(day), 2740 + day, 2770, 2720, 2750 + day, 30000 + day), "7203", "t1");
            month += PriceLine(Bar(Jan(day), 900 + day, 950, 880, 920 + day, 40000 + day), "9984", "t1");
        }
        std::string day = PriceLine(Bar(PackDate(2026, 2, 2), 2600, 2620, 2590, 2610, 0), "0101", "i", "2000000") +
                          PriceLine(Bar(PackDate(2026, 2, 2), 3200, 3220, 3190, 3210, 21000), "1301", "tp") +
                          PriceLine(Bar(PackDate(2026, 2, 2), 2800, 2820, 2790, 2810, 31000), "7203", "t1");
        WriteZipFile(FullPath("TMPDOWN/n2601.zip"), {{"n2601.txt", month}});
        // The run takes the files by name, and "d260202.zip" comes before "n2601.zip". February is
        // thus in the series before the January days arrive.
        WriteZipFile(FullPath("TMPDOWN/d260202.zip"), {{"d260202.txt", day}});
    }

    std::vector<DailyBar> Expected(const char* code)
    {
        // "9984" starts without a history, since WriteHistory gives it no file.
        std::vector<DailyBar> bars = strcmp(code, "9984") ? History(code) : std::vector<DailyBar>{};
        // The last bar of the history is 30 December, the day that the month archive restates with
        // a volume.
        if (!strcmp(code, "1301")) bars.back() = Bar(PackDate(2025, 12, 30), 3111, 3141, 3101, 3121, 77777);
        for (int day : {5, 6}) {
            if (!strcmp(code, "1001")) bars.push_back(Bar(Jan(day), 2540 + day, 2560, 2530, 2550 + day, 1234567));
            if (!strcmp(code, "1301")) bars.push_back(Bar(Jan(day), 3140 + day, 3170, 3120, 3150 + day, 20000 + day));
            if (!strcmp(code, "7203")) bars.push_back(Bar(Jan(day), 2740 + day, 2770, 2720, 2750 + day, 30000 + day));
            if (!strcmp(code, "9984")) bars.push_back(Bar(Jan(day), 900 + day, 950, 880, 920 + day, 40000 + day));
        }
        // The day archive holds nothing for "9984", which therefore ends on 6 January with two
        // bars, while "1001" comes to 5 + 2 + 1 = 8.
        if (!strcmp(code, "1001")) bars.push_back(Bar(PackDate(2026, 2, 2), 2600, 2620, 2590, 2610, 2000));
        if (!strcmp(code, "1301")) bars.push_back(Bar(PackDate(2026, 2, 2), 3200, 3220, 3190, 3210, 21000));
        if (!strcmp(code, "7203")) bars.push_back(Bar(PackDate(2026, 2, 2), 2800, 2820, 2790, 2810, 31000));
        return bars;
    }

    // Parameter: the number of cache blocks the machine allows (0: as many
    // as there are stocks, so one batch; -1: none at all, so every stock is
    // merged straight into its file).
    void SetMachine()
    {
        if (GetParam() == 0) return SetMemoryLoad(10);
        // Memory load high: nothing is cached on the way, only the preload's
        // budget of blocks; a small machine also drops the cache at the end.
        const uint64_t blocks = static_cast<uint64_t>(std::max(GetParam(), 0));
        g_platformTestHooks.memory = MemoryStatus{95, 2 * blocks * sizeof(PriceSeries), uint64_t(1) << 40};
        g_platformTestHooks.memoryOverride = true;
    }
};

TEST_P(PriceImportRunTest, MonthAndDayArchivesReachEveryDayFileByteForByte)
{
    WriteHistory();
    WriteArchives();
    SetMachine();
    // The count has to be running before the import, because the checks at the end expect the run
    // to have finished it and written its file.
    ASSERT_EQ(InitAdvanceDecline(), 1);
    // Set beforehand so that the check for 0 below shows that the run itself cleared it.
    g_settings.recalculationNeeded = 1;

    EXPECT_EQ(ReadDownloadedPriceZips(), 2);

    for (const char* code : {"1001", "1301", "7203", "9984"}) {
        SCOPED_TRACE(code);
        // The list is in date order although the archives came the other way round, and the same
        // bytes are expected for every cache size.
        EXPECT_EQ(ReadBytes(std::string("DAY/") + code), DayFileImage(Code(code), Expected(code)));
        EXPECT_EQ(RecordOf(code).dailyBarCount, static_cast<int32_t>(Expected(code).size()));
        EXPECT_TRUE(SameBar(RecordOf(code).lastBar, Expected(code).back()));
        // The stock was computed again from its new bars.
        EXPECT_EQ(RecordOf(code).operandValues[0][0], Expected(code).back().close);
    }
    for (const char* code : {"1002", "1003", "1004", "8303"}) EXPECT_FALSE(Exists(std::string("DAY/") + code)) << code;
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 2, 2));
    EXPECT_EQ(RecordOf("7203").lastBarDate, PackDate(2026, 2, 2));
    EXPECT_EQ(RecordOf("7203").staleMark, kLastBarFinished);
    EXPECT_EQ(RecordOf("7203").info.market, 7);
    EXPECT_EQ(RecordOf("9984").lastBarDate, Jan(6));
    EXPECT_EQ(g_settings.pricesRead, 1);
    // No flush is called in this test: unlike a bare merge, the run has to write its cached series
    // to disk itself.
    EXPECT_EQ(CountDirtyDailySeries(), 0);
    EXPECT_EQ(g_uiEventLog.messages, 0) << g_uiEventLog.lastMessage;
    // The run finished the advance/decline count.
    EXPECT_FALSE(IsAdvanceDeclineCounting());
    EXPECT_TRUE(Exists(kAdvanceDeclineDailyFile));
    EXPECT_EQ(g_settings.recalculationNeeded, 0);

    // The same archives once more change no byte.
    std::vector<Bytes> before = AllDayFiles();
    EXPECT_EQ(ReadDownloadedPriceZips(), 2);
    // Every day is now replaced by an equal bar. Repeating an import must neither double a day nor
    // shift one.
    EXPECT_EQ(AllDayFiles(), before);
}

// The values stand for one batch with the whole table, batches of three blocks and of one, and no
// block at all.
INSTANTIATE_TEST_SUITE_P(CacheSizes, PriceImportRunTest, ::testing::Values(0, 3, 1, -1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the minus sign of -1 cannot be printed and gets a word
                             // instead.
                             if (info.param < 0) return std::string("NoBlock");
                             return info.param == 0 ? std::string("WholeTableCached")
                                                    : std::to_string(info.param) + "Blocks";
                         });

TEST_F(PriceImportTest, WithoutArchivesTheRunDoesNothing)
{
    WriteHistory();
    std::vector<Bytes> before = AllDayFiles();
    WriteBytes("TMPDOWN/readme.txt", Bytes{'2', '0', '2', '6'});
    // A directory whose name ends like an archive must be passed over without a message, just like
    // the text file with another ending.
    std::filesystem::create_directory(FullPath("TMPDOWN/sub.zip"));
    EXPECT_EQ(ReadDownloadedPriceZips(), 0);
    EXPECT_EQ(AllDayFiles(), before);
    EXPECT_EQ(g_settings.pricesRead, 0);
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(PriceImportTest, ACancelOfAnEarlierOperationDoesNotStopTheImport)
{
    WriteHistory();
    OpenProgressWindow(nullptr, true, 0, 1);
    OnProgressButton(kProgressCancelButton);
    CloseProgressWindow();   // the flag stays set until the next open
    // Makes sure that the old flag is really set; otherwise the import below would prove nothing.
    ASSERT_TRUE(IsProgressCancelled());
    WriteZipFile(FullPath("TMPDOWN/d260105.zip"),
                 {{"d260105.txt", PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp")}});

    // A flag left from a window that is already closed must not end the first pass, so the archive
    // is read and merged.
    EXPECT_EQ(ReadDownloadedPriceZips(), 1);
    EXPECT_EQ(DayBars("1301").back().date, Jan(5));
}

// The user presses Cancel when the import opens a given file (seen through
// the platform's file hook, which injects no fault): in the first pass, or
// only once the run's own progress window is open.
struct CancelPlan {
    // Compared letter for letter with the path that the program opens, so it must be written with
    // the program's backslash.
    std::string path;
    // Set to true, it lets the first pass go by, which opens the same file before the run has a
    // window of its own.
    bool onlyWhileWindowOpen = false;
    // Counts each opening of the path, also those at which nothing was pressed.
    int opensSeen = 0;
    int presses = 0;
};

// Returning 0 lets the operation go on unharmed, so a test sees the effect of the cancel alone.
// The plan arrives as the context pointer and must outlive the installed hook.
int32_t PressCancelOnOpen(FileOperation operation, const char* path, void* context)
{
    CancelPlan* plan = static_cast<CancelPlan*>(context);
    if (operation != FileOperation::Open || !path || plan->path != path) return 0;
    ++plan->opensSeen;
    // Pressed once at most, however often the file is opened.
    if (plan->presses == 0 && (!plan->onlyWhileWindowOpen || IsProgressWindowOpen())) {
        OnProgressButton(kProgressCancelButton);
        ++plan->presses;
    }
    return 0;
}

class CancelledImportTest : public PriceImportTest {
protected:
    void SetUp() override
    {
        PriceImportTest::SetUp();
        WriteHistory();
        SetMemoryLoad(10);
        // A count under way is needed so that a cancelled run has something to abandon.
        ASSERT_EQ(InitAdvanceDecline(), 1);
        g_settings.recalculationNeeded = 1;
        // Plain texts: an archive that is none is read whole.
        std::string text = PriceLine(Bar(Jan(5), 2545, 2560, 2530, 2555, 0), "1001", "i") +
                           PriceLine(Bar(Jan(5), 3145, 3170, 3120, 3155, 20005), "1301", "tp");
        WriteBytes("TMPDOWN/a2601.zip", text.data(), text.size());
        text = PriceLine(Bar(Jan(6), 2546, 2561, 2531, 2556, 0), "1001", "i");
        WriteBytes("TMPDOWN/b2601.zip", text.data(), text.size());
        before_ = AllDayFiles();
    }
    // Hooks and progress window are global. They are put back here so that a test which stopped
    // half way does not leave them to the next one.
    void TearDown() override
    {
        g_refreshTestHooks = RefreshTestHooks{};
        CloseProgressWindow();
        PriceImportTest::TearDown();
    }
    // All three belong together: the count has ended, no daily file was written from a partial
    // result, and the mark stays at 1 so that the recalculation is still due.
    void ExpectCountAbandoned()
    {
        EXPECT_FALSE(IsAdvanceDeclineCounting());
        EXPECT_FALSE(Exists(kAdvanceDeclineDailyFile));
        EXPECT_EQ(g_settings.recalculationNeeded, 1);
    }

    std::vector<Bytes> before_;
};

TEST_F(CancelledImportTest, CancelInTheFirstPassMergesNothingAndReadsNoFurtherFile)
{
    OpenProgressWindow(nullptr, true, 0, 3);   // the window of the download run that called the import
    CancelPlan plan{"TMPDOWN\\a2601.zip"};
    InstallFileFault(PressCancelOnOpen, &plan);
    CancelPlan later{"TMPDOWN\\b2601.zip"};

    EXPECT_EQ(ReadDownloadedPriceZips(), 0);
    RemoveFileFault();
    InstallFileFault(PressCancelOnOpen, &later);
    FlushDailyCache();
    EXPECT_EQ(plan.presses, 1);
    EXPECT_EQ(AllDayFiles(), before_);
    // The cancel came before the first archive had been merged, so even the index keeps its old
    // date.
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2025, 12, 30));
    EXPECT_EQ(g_settings.pricesRead, 0);
    ExpectCountAbandoned();
    EXPECT_EQ(later.opensSeen, 0);
}

TEST_F(CancelledImportTest, CancelInTheBatchesAbandonsTheCountAndKeepsWhatWasMerged)
{
    // With the second member true the first opening of the file passes unpressed, and the cancel
    // falls on a later one, when the run has its own window open.
    CancelPlan plan{"TMPDOWN\\a2601.zip", true};
    InstallFileFault(PressCancelOnOpen, &plan);

    // Both archives had been read in the first pass before the cancel came, so both are counted.
    EXPECT_EQ(ReadDownloadedPriceZips(), 2);
    EXPECT_EQ(plan.presses, 1);
    EXPECT_FALSE(IsProgressWindowOpen());
    FlushDailyCache();
    // The first pass merged the reference index alone; it stays merged.
    std::vector<DailyBar> index = History("1001");
    index.push_back(Bar(Jan(5), 2545, 2560, 2530, 2555, 0));
    index.push_back(Bar(Jan(6), 2546, 2561, 2531, 2556, 0));
    EXPECT_TRUE(SameBarList(DayBars("1001"), index));
    EXPECT_EQ(g_settings.lastPriceDate, Jan(6));
    // The stocks' turn comes in the batches, which were cancelled, so "1301" stays without the day
    // that the first file held for it.
    EXPECT_TRUE(SameBarList(DayBars("1301"), History("1301")));
    ExpectCountAbandoned();
}

// The prices are merged even when no worker can compute the stocks; the
// recalculation is then left to be offered.
TEST_F(CancelledImportTest, WithoutWorkersThePricesStillArriveAndTheMarkStays)
{
    g_refreshTestHooks.forcedThreadCount = 2;
    // One bit for each thread: with two threads forced and both bits set, no worker can start.
    g_refreshTestHooks.refusedThreads = 0b11;
    EXPECT_EQ(ReadDownloadedPriceZips(), 2);
    FlushDailyCache();
    EXPECT_EQ(DayBars("1301").back().date, Jan(5));
    EXPECT_EQ(DayBars("1001").back().date, Jan(6));
    ExpectCountAbandoned();
}

uint32_t ReadU32(const Bytes& bytes, size_t at)
{
    // Puts four bytes together, lowest first, as zip headers store them. The last byte is cast
    // before the shift, because 24 places on a plain int could reach the sign bit. Three more
    // bytes must follow the given position.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The uncompressed size that the local and the central header state.
Bytes WithStatedSize(Bytes bytes, uint32_t size)
{
    // Looks for the two header signatures at every position. Stopping 46 bytes before the end, the
    // fixed length of a central header, keeps the reads and the writes inside the buffer.
    for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
        // 0 means that no header starts here. It cannot be mistaken for a real place, since the
        // size field lies at least 22 bytes in.
        size_t field = ReadU32(bytes, at) == 0x04034b50 ? at + 22 : (ReadU32(bytes, at) == 0x02014b50 ? at + 24 : 0);
        // Writes the size lowest byte first: 300 becomes 2C 01 00 00. Both kinds of header get the
        // same value, so they agree with each other and only the unpacked data contradicts them.
        for (int i = 0; field && i < 4; ++i) bytes[field + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return bytes;
}

TEST_F(PriceImportTest, DamagedArchivesAndBrokenTextsAreReportedAndChangeNoDayFile)
{
    WriteHistory();
    const std::string good = PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp");
    WriteZipFile(FullPath("whole.zip"), {{"n2601.txt", good}});
    // Stored without packing, so that the text can be found in the archive's bytes and be damaged
    // there.
    WriteZipFile(FullPath("stored.zip"), {{"n2601.txt", good}}, 0);
    const Bytes whole = ReadBytes("whole.zip"), stored = ReadBytes("stored.zip");
    Remove("whole.zip");
    Remove("stored.zip");
    Bytes badCrc = stored;
    // Character 10 of the row is the 3 of "1301", and flipping its lowest bit makes it "1201". The
    // row still reads well, so only the checksum can give the damage away.
    auto at = std::search(badCrc.begin(), badCrc.end(), good.begin(), good.end());
    ASSERT_NE(at, badCrc.end());
    *(at + 10) ^= 0x01;

    // What lands in TMPDOWN: raw bytes, or an archive holding a text (no
    // member at all when the text is null).
    const struct {
        const char* file;
        Bytes bytes;
        bool archive;
        const char* text;
        bool readable;   // a text came out of it (and was parsed)
    } cases[] = {
        {"cut.zip", Bytes(whole.begin(), whole.begin() + whole.size() / 2), false, nullptr, false},
        {"crc.zip", badCrc, false, nullptr, false},
        {"size.zip", WithStatedSize(whole, static_cast<uint32_t>(good.size() + 1)), false, nullptr, false},
        {"empty.zip", {}, true, nullptr, false},
        {"zero.zip", {}, false, nullptr, false},
        {"long.zip", {}, true, "20260105,1301,tp,3200,3250,3150,3210,5000000000000000000000000000000000\r\n", true},
        {"fields.zip", {}, true, "20260105,1301,tp,3200,3250,3150\r\n2026010,1301,tp,1,1,1,1,1\r\n", true},
        {"headers.zip", {}, true, "date,code\r\nno prices\r\n", true},
    };
    std::vector<Bytes> before = AllDayFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Messages are counted per file, so the log starts empty for each case.
        ResetUiEventLog();
        std::string path = std::string("TMPDOWN/") + c.file;
        if (!c.archive) WriteBytes(path, c.bytes);
        else if (c.text) WriteZipFile(FullPath(path), {{"n2601.txt", c.text}});
        else WriteZipFile(FullPath(path), {});

        // The archives whose text could be unpacked count as read even though no row of them was
        // usable.
        EXPECT_EQ(ReadDownloadedPriceZips(), c.readable ? 1 : 0);
        // One message for a file, however many of its lines were bad: "fields.zip" has two of
        // them.
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_NE(strstr(g_uiEventLog.lastMessage, c.file), nullptr) << g_uiEventLog.lastMessage;
        EXPECT_EQ(AllDayFiles(), before);
        EXPECT_EQ(g_settings.lastPriceDate, PackDate(2025, 12, 30));
        // Taken away again, so that the next round finds only its own file in the folder.
        Remove(path);
    }
}

TEST_F(PriceImportTest, AGoodArchiveBesideBadOnesIsImportedAndOnlyTheBadOnesReported)
{
    WriteHistory();
    // Begins like a zip and then breaks off. Without the leading "PK" bytes it would be taken for
    // plain text instead of a damaged archive.
    WriteBytes("TMPDOWN/a-broken.zip", Bytes{'P', 'K', 3, 4, 1, 2, 3});
    // The ending in capitals must be found as well.
    WriteZipFile(FullPath("TMPDOWN/b-good.ZIP"),
                 {{"n2601.txt", PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp") +
                                    "20260105,7203,t1,1,4,1,3,5,\r\n" +            // a ninth field: taken
                                    "20260106,7203,t1,1,2,3\r\n"}});               // six fields: refused
    WriteBytes("TMPDOWN/c-empty.zip", Bytes{});
    EXPECT_EQ(ReadDownloadedPriceZips(), 1);
    EXPECT_EQ(g_uiEventLog.messages, 3);   // two bad files and one refused line
    EXPECT_EQ(DayBars("1301").back().date, Jan(5));
    // The comma at the end of the first "7203" row opens an empty ninth field, which does no harm;
    // the row of 6 January is refused, so the 5th stays the last day.
    EXPECT_EQ(DayBars("7203").back().date, Jan(5));
    EXPECT_EQ(g_settings.pricesRead, 1);
}

TEST_F(PriceImportTest, AFileThatIsNoArchiveIsReadAsPlainText)
{
    WriteHistory();
    std::string text = PriceLine(Bar(Jan(5), 3200, 3250, 3150, 3210, 500), "1301", "tp");
    WriteBytes("TMPDOWN/plain.zip", text.data(), text.size());
    // Called directly and not through the run, so the test flushes the cache itself before it
    // looks at the file.
    EXPECT_EQ(ReadPriceZipFile("TMPDOWN\\plain.zip"), 1);
    FlushDailyCache();
    EXPECT_EQ(DayBars("1301").back().date, Jan(5));
    EXPECT_EQ(g_settings.pricesRead, 1);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    // A missing file is skipped without a word; the run may go on.
    EXPECT_EQ(ReadPriceZipFile("TMPDOWN\\missing.zip"), 1);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

}  // namespace

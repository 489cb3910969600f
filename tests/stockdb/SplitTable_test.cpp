// The split table: ken.dat in its current and old forms, refused damaged
// files, and the split-adjusted copy of a daily series.
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/SplitTable.h"
#include "stockdb/SplitTableTexts.h"
#include "support/DataFolder.h"
#include "SettingsFileFaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the global split table from two sides. The first fixture writes ken.dat images into a
// data folder, has them loaded or saved, and checks the table, the bytes on disk and the recorded
// messages. The second puts records straight into the table and checks the copy that
// ApplySplitAdjustment makes of a price series. Both work on g_splitTable, so both free it in
// TearDown, and two tests begin by asserting that it is null. The message counters run on from the
// last ResetUiEventLog, so tests that count the messages of a second step reset the log before it.
constexpr PackedDate D(int year, int month, int day) { return PackDate(year, month, day); }
// A packed code is built from four characters and is a different value from the number 7203.
// Several tests put both forms side by side to see which one gets converted or matched.
constexpr PackedStockCode kToyota = PackCode('7', '2', '0', '3');
constexpr PackedStockCode kSoftbank = PackCode('9', '9', '8', '4');
constexpr char kKenDat[] = "BASEDATA\\ken.dat";
// The header is two 32-bit values, magic and count, and a record is three. With 20,000 records
// that makes 8 + 240,000 = 240,008 bytes.
constexpr int64_t kFullTableBytes = 8 + 12 * int64_t(kMaxSplitRecords);

// The native body of the message boxes records what the user would see; the
// Windows body shows them and records nothing.
#if defined(_WIN32)
constexpr bool kUiEventsRecorded = false;
#else
// Where this is false the helpers below skip their message checks, but the checks on the table
// itself still run.
constexpr bool kUiEventsRecorded = true;
#endif

// A record as it lies in the file; in the old form the code field holds a
// 16-bit number in its low half.
struct FileRecord {
    PackedDate exDate;
    uint32_t codeField;
    // The growth in shares, in percent: the factor applied is 100 + ratio. So 100 doubles the
    // shares, 50 turns two into three, and -50 halves them.
    int32_t ratio;
};

// Writes the low byte first, whatever the byte order of the host: 0x01020304 becomes 04 03 02 01.
void AppendU32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// The count is a parameter of its own and is not taken from the list, so a test can build a header
// that claims more or fewer records than follow it.
std::vector<uint8_t> KenFile(uint32_t magic, int32_t count, const std::vector<FileRecord>& records)
{
    std::vector<uint8_t> bytes;
    AppendU32(&bytes, magic);
    // A negative count goes out as its two's complement bits: -1 becomes four bytes of FF.
    AppendU32(&bytes, static_cast<uint32_t>(count));
    for (const FileRecord& record : records) {
        AppendU32(&bytes, record.exDate);
        AppendU32(&bytes, record.codeField);
        AppendU32(&bytes, static_cast<uint32_t>(record.ratio));
    }
    return bytes;
}

// The remainders keep the dates real: years 2000 to 2025, months 1 to 12 and days 1 to 28, which
// exist in every month. The ratios run from 0 to 399.
std::vector<FileRecord> ManyRecords(int count)
{
    std::vector<FileRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back({D(2000 + i % 26, 1 + i % 12, 1 + i % 28), PackCode('1', '0', '0', '0') + i % 9, i % 400});
    return records;
}

// Sorted neither by date nor by code, so the load and save tests would notice if the records were
// reordered on the way.
const std::vector<FileRecord> kThreeRecords = {
    {D(2024, 4, 1), kToyota, 100},
    {D(2013, 3, 27), PackCode('4', '8', '3', '0'), 9900},
    {D(2019, 6, 26), kSoftbank, 100},
};

class KenDatTest : public DataFolderTest {
protected:
    // The table is global and would outlive the test. SaveWithoutATableWritesNothing depends on
    // finding none, whatever test ran before it.
    void TearDown() override
    {
        FreeSplitTable();
        DataFolderTest::TearDown();
    }

    // The two assertions guard the array access. In a helper they leave the helper and not the
    // test, so the calling test runs on after a failure here.
    void ExpectRecord(int index, PackedDate exDate, PackedStockCode code, int32_t ratio)
    {
        ASSERT_NE(g_splitTable, nullptr);
        ASSERT_LT(index, g_splitTable->count);
        const SplitRecord& record = g_splitTable->records[index];
        EXPECT_EQ(record.exDate, exDate) << index;
        EXPECT_EQ(record.code, code) << index << ": " << std::hex << record.code;
        EXPECT_EQ(record.ratio, ratio) << index;
    }

    // Both counters must still be zero, so a test that provoked a message earlier has to reset the
    // log before calling this.
    void ExpectNoComplaint()
    {
        if (!kUiEventsRecorded) return;
        EXPECT_EQ(g_uiEventLog.messages, 0);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    }

    // One message for the one fault: the read-error message, then what was
    // wrong with the file (reason); no error box after it. The table is
    // left empty.
    void ExpectRefused(const char* why, const std::string& reason)
    {
        // A refused load does not leave a null pointer: the table exists, carries the current
        // magic and counts no records. A save after it would write a bare header.
        ASSERT_NE(g_splitTable, nullptr) << why;
        EXPECT_EQ(g_splitTable->count, 0) << why;
        EXPECT_EQ(g_splitTable->magic, kSplitTableMagic) << why;
        if (!kUiEventsRecorded) return;
        EXPECT_EQ(g_uiEventLog.messages, 1) << why;
        // The expected text is put together from the same constants, with one newline between the
        // general message and the reason, so a change of wording does not break the test.
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), std::string(kTextSplitFileUnreadable) + "\n" + reason) << why;
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0) << why;
    }
};

// The records must come back in file order with their packed codes unchanged; only a numeric first
// code would set off a conversion.
TEST_F(KenDatTest, LoadsTheCurrentForm)
{
    WriteBytes(kKenDat, KenFile(kSplitTableMagic, 3, kThreeRecords));
    LoadKenDat();
    ExpectNoComplaint();
    ASSERT_EQ(g_splitTable->count, 3);
    EXPECT_EQ(g_splitTable->magic, kSplitTableMagic);
    for (int i = 0; i < 3; ++i) ExpectRecord(i, kThreeRecords[i].exDate, kThreeRecords[i].codeField, kThreeRecords[i].ratio);
}

// The upper limit itself must be taken. The damaged cases further down show that one record more
// is refused.
TEST_F(KenDatTest, LoadsAFullTableOfTwentyThousandRecords)
{
    std::vector<FileRecord> records = ManyRecords(kMaxSplitRecords);
    std::vector<uint8_t> bytes = KenFile(kSplitTableMagic, kMaxSplitRecords, records);
    // Checks the helper before the loader: if the image were not 240,008 bytes long, the test
    // would not be about a full table.
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), kFullTableBytes);
    WriteBytes(kKenDat, bytes);
    LoadKenDat();
    ExpectNoComplaint();
    ASSERT_EQ(g_splitTable->count, kMaxSplitRecords);
    // The last record shows that the file was taken to its end. Index 19,999 gives the date
    // 2005-08-08 (19,999 leaves 5, 7 and 7 when divided by 26, 12 and 28) and the ratio 399.
    const FileRecord& last = records.back();
    ExpectRecord(kMaxSplitRecords - 1, last.exDate, last.codeField, last.ratio);
}

// For an old file the loader takes the low 16 bits of the code field as a signed number, widens
// it, and then turns it into a packed code if it can.
TEST_F(KenDatTest, OldFormWidensSixteenBitCodesWithSignAndConvertsThem)
{
    // The two bytes above the numeric code are left over and ignored.
    const std::vector<FileRecord> records = {
        {D(2004, 5, 20), 0xABCD0000u | 7203, 100},
        {D(2005, 1, 13), 0x12340000u | 7470, 0},
        {D(2006, 3, 1), 5, 50},
        {D(2007, 7, 7), 0x9C40, 25},   // 40000 as i16 is -25536: not a code, kept as it is
    };
    WriteBytes(kKenDat, KenFile(kOldSplitTableMagic, 4, records));
    LoadKenDat();
    ExpectNoComplaint();
    ASSERT_EQ(g_splitTable->count, 4);
    // The magic in memory is already the current one, so a later save writes the current form.
    EXPECT_EQ(g_splitTable->magic, kSplitTableMagic);
    ExpectRecord(0, D(2004, 5, 20), kToyota, 100);
    ExpectRecord(1, D(2005, 1, 13), PackCode('7', '4', '7', '0'), 0);
    // Short numbers are padded with zeros to four characters: 5 becomes the code 0005.
    ExpectRecord(2, D(2006, 3, 1), PackCode('0', '0', '0', '5'), 50);
    // Bit 15 of 0x9C40 is set, so the sign fills the upper half with ones. The result has no
    // four-digit form and passes through the conversion unchanged.
    ExpectRecord(3, D(2007, 7, 7), 0xFFFF9C40u, 25);
}

// The first record decides for the whole file, so the same two kinds of code are tried in both
// orders.
TEST_F(KenDatTest, NumericCodesAreConvertedOnlyWhenTheFirstRecordHasOne)
{
    WriteBytes(kKenDat, KenFile(kSplitTableMagic, 2, {{D(2010, 1, 4), 7203, 100}, {D(2011, 1, 4), kSoftbank, 100}}));
    LoadKenDat();
    // The numeric first code starts the conversion; the second record is packed already and must
    // come through it untouched.
    ExpectRecord(0, D(2010, 1, 4), kToyota, 100);
    ExpectRecord(1, D(2011, 1, 4), kSoftbank, 100);

    WriteBytes(kKenDat, KenFile(kSplitTableMagic, 2, {{D(2010, 1, 4), kSoftbank, 100}, {D(2011, 1, 4), 7203, 100}}));
    LoadKenDat();
    ExpectRecord(0, D(2010, 1, 4), kSoftbank, 100);
    // Behind a packed first code the number stays a number, and as such it matches no stock later
    // on.
    ExpectRecord(1, D(2011, 1, 4), 7203, 100);
}

TEST_F(KenDatTest, SavesTheTableByteForByte)
{
    std::vector<uint8_t> file = KenFile(kSplitTableMagic, 3, kThreeRecords);
    WriteBytes(kKenDat, file);
    LoadKenDat();
    // With the loaded file gone, the bytes read back below can only come from the save.
    Remove(kKenDat);
    EXPECT_EQ(SaveKenDat(), 0);
    EXPECT_EQ(ReadBytes(kKenDat), file);
    EXPECT_EQ(ReadBytes(kKenDat).size(), 8u + 12u * 3u);
}

// An empty table is still saved, as 8 bytes with a count of 0. That differs from having no table
// at all, where no file is written.
TEST_F(KenDatTest, SavesAnEmptyTableAsItsHeader)
{
    LoadKenDat();   // no file: the message and an empty table
    // The load has just logged its message about the missing file. Without the reset,
    // ExpectNoComplaint would count that message against the save.
    ResetUiEventLog();
    EXPECT_EQ(SaveKenDat(), 0);
    EXPECT_EQ(ReadBytes(kKenDat), KenFile(kSplitTableMagic, 0, {}));
    ExpectNoComplaint();
}

// Saving is what upgrades the file: the magic and both codes come out in the current form, while
// dates and ratios stay as they were.
TEST_F(KenDatTest, SavesAnOldFormInTheCurrentForm)
{
    WriteBytes(kKenDat, KenFile(kOldSplitTableMagic, 2, {{D(2004, 5, 20), 7203, 100}, {D(2005, 6, 1), 9984, 200}}));
    LoadKenDat();
    EXPECT_EQ(SaveKenDat(), 0);
    EXPECT_EQ(ReadBytes(kKenDat),
              KenFile(kSplitTableMagic, 2, {{D(2004, 5, 20), kToyota, 100}, {D(2005, 6, 1), kSoftbank, 200}}));
}

TEST_F(KenDatTest, SaveWithoutATableWritesNothing)
{
    ASSERT_EQ(g_splitTable, nullptr);
    // The return value 0 covers this case too, so it means that no error occurred and not that a
    // file was written.
    EXPECT_EQ(SaveKenDat(), 0);
    EXPECT_FALSE(Exists(kKenDat));
}

TEST_F(KenDatTest, MissingFileGivesTheMessageAndAnEmptyTable)
{
    // No file was written in this test, so the reason must be the one for a missing file and not
    // the one for a damaged one.
    LoadKenDat();
    ExpectRefused("missing ken.dat", kTextSplitFileMissing);
}

// Another program takes the file after its magic was read.
TEST_F(KenDatTest, AFileThatCannotBeReadIsNamedWithItsErrorInTheSameMessage)
{
    WriteBytes(kKenDat, KenFile(kSplitTableMagic, 3, kThreeRecords));
    SettingsFaultPlan plan{kKenDat, FileOperation::Open, kErrorSharingViolation, 1};
    // The plan is a local passed by address, so it has to stay in scope until StopFileFault.
    StartFileFault(&plan);
    LoadKenDat();
    StopFileFault();
    char reason[512];
    // The reason is a format with the error number in it, so the expected text is built the same
    // way before the comparison.
    snprintf(reason, sizeof reason, kTextSplitFileError, static_cast<int>(kErrorSharingViolation));
    ExpectRefused("held by another program", reason);
}

// One row of the table below: the whole content of ken.dat, and a label that names the row when a
// check fails.
struct DamagedCase {
    const char* why;
    std::vector<uint8_t> bytes;
};

// Works on its own copy of the bytes. The callers only shorten; a size beyond the end would add
// zero bytes instead.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

TEST_F(KenDatTest, DamagedFilesAreRefusedWithoutReadingPastTheirEnd)
{
    std::vector<FileRecord> oneTooMany = ManyRecords(kMaxSplitRecords + 1);
    // In the current form the length has to be exactly 8 + 12 x count, so records too many are
    // refused like records too few. "Half a record" keeps 14 bytes: the header and 6 of the 12
    // bytes of a record. The INT32_MAX rows claim more than 25 billion bytes, a length that would
    // wrap in 32 bits.
    const DamagedCase cases[] = {
        {"count above the records held", KenFile(kSplitTableMagic, 3, {kThreeRecords[0], kThreeRecords[1]})},
        {"count below the records held", KenFile(kSplitTableMagic, 2, kThreeRecords)},
        {"count 20,001 behind a bare header", KenFile(kSplitTableMagic, kMaxSplitRecords + 1, {})},
        {"20,001 records: larger than the table", KenFile(kSplitTableMagic, kMaxSplitRecords + 1, oneTooMany)},
        {"negative count", KenFile(kSplitTableMagic, -1, {})},
        {"huge count", KenFile(kSplitTableMagic, INT32_MAX, kThreeRecords)},
        {"only the magic", Truncated(KenFile(kSplitTableMagic, 0, {}), 4)},
        {"half a header", Truncated(KenFile(kSplitTableMagic, 0, {}), 6)},
        {"half a record", Truncated(KenFile(kSplitTableMagic, 1, kThreeRecords), 14)},
        {"old form claiming more records than it holds", KenFile(kOldSplitTableMagic, 3, {kThreeRecords[0]})},
        {"old form claiming 20,001 behind a bare header", KenFile(kOldSplitTableMagic, kMaxSplitRecords + 1, {})},
        {"old form holding 20,001 records", KenFile(kOldSplitTableMagic, kMaxSplitRecords + 1, oneTooMany)},
        {"old form with a huge count", KenFile(kOldSplitTableMagic, INT32_MAX, {kThreeRecords[0]})},
        {"old form with a negative count", KenFile(kOldSplitTableMagic, -7, {kThreeRecords[0]})},
        {"old form, only the magic", Truncated(KenFile(kOldSplitTableMagic, 0, {}), 4)},
        {"unknown magic", KenFile(0x03160002, 3, kThreeRecords)},
        {"empty file", {}},
    };
    for (const DamagedCase& row : cases) {
        // A good table first: nothing of it may survive the refused load.
        WriteBytes(kKenDat, KenFile(kSplitTableMagic, 3, kThreeRecords));
        LoadKenDat();
        ASSERT_EQ(g_splitTable->count, 3);

        WriteBytes(kKenDat, row.bytes);
        // Drops whatever the good load may have logged, so that the single message expected below
        // belongs to the refused load.
        ResetUiEventLog();
        LoadKenDat();
        ExpectRefused(row.why, kTextSplitFileDamaged);
    }
}

// --- The adjusted copy ---------------------------------------------------------

class SplitAdjustmentTest : public ::testing::Test {
protected:
    // The log is reset here because this fixture does not use the data folder base class.
    void SetUp() override { ResetUiEventLog(); }
    void TearDown() override { FreeSplitTable(); }

    // Installs a table without a file. Tests call it repeatedly in a loop, so it allocates only
    // the first time and later overwrites the records from the front; the new count hides what
    // remains behind them. The list must fit the table, as no limit is checked here.
    static void UseSplits(const std::vector<SplitRecord>& records)
    {
        if (!g_splitTable) g_splitTable = static_cast<SplitTable*>(calloc(1, sizeof(SplitTable)));
        ASSERT_NE(g_splitTable, nullptr);
        g_splitTable->magic = kSplitTableMagic;
        g_splitTable->count = static_cast<int32_t>(records.size());
        for (size_t i = 0; i < records.size(); ++i) g_splitTable->records[i] = records[i];
    }

    // All bytes start as zero, so bars that a test does not fill have date 0, price 0 and volume
    // 0.
    static std::unique_ptr<PriceSeries> NewSeries()
    {
        auto series = std::make_unique<PriceSeries>();
        memset(series.get(), 0, sizeof(PriceSeries));
        return series;
    }

    // Bars on the days from Monday 2026-03-02 on (at most 29), all at one price.
    static std::unique_ptr<PriceSeries> Series(PackedStockCode code, int bars, int32_t price, int32_t volume)
    {
        auto series = NewSeries();
        series->code = code;
        series->count = bars;
        // The days follow the calendar without skipping weekends. bars[3] is therefore 5 March and
        // bars[4] is 6 March, dates that the tests below rely on.
        for (int i = 0; i < bars; ++i) series->bars[i] = DailyBar{D(2026, 3, 2 + i), price, price, price, price, volume};
        return series;
    }

    // The target starts zeroed, so the code, the count and the bars found in it were put there by
    // the adjustment.
    std::unique_ptr<PriceSeries> Adjusted(const PriceSeries& src)
    {
        auto dst = NewSeries();
        ApplySplitAdjustment(&src, dst.get());
        return dst;
    }

    // The test bars have one price in all four fields, so one expected value checks that open,
    // high, low and close are treated alike. The index serves the failure text only.
    static void ExpectBar(const DailyBar& bar, int32_t price, int32_t volume, int index)
    {
        EXPECT_EQ(bar.open, price) << "bar " << index;
        EXPECT_EQ(bar.high, price) << "bar " << index;
        EXPECT_EQ(bar.low, price) << "bar " << index;
        EXPECT_EQ(bar.close, price) << "bar " << index;
        EXPECT_EQ(bar.volume, volume) << "bar " << index;
    }
};

TEST_F(SplitAdjustmentTest, HalvesPricesAndDoublesVolumesBeforeAOneToTwoSplit)
{
    auto src = Series(kToyota, 5, 1000, 300);
    // The ratio 100 gives the factor 200: prices become 1000 x 100 / 200 = 500 and volumes 300 x
    // 200 / 100 = 600. Bars before the ex-date bar change; the ex-date bar itself already trades
    // at the new price.
    UseSplits({{src->bars[3].date, kToyota, 100}});
    auto dst = Adjusted(*src);
    EXPECT_EQ(dst->code, kToyota);
    ASSERT_EQ(dst->count, 5);
    for (int i = 0; i < 3; ++i) ExpectBar(dst->bars[i], 500, 600, i);
    for (int i = 3; i < 5; ++i) ExpectBar(dst->bars[i], 1000, 300, i);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dst->bars[i].date, src->bars[i].date);
    // The source is left alone.
    for (int i = 0; i < 5; ++i) ExpectBar(src->bars[i], 1000, 300, i);
}

TEST_F(SplitAdjustmentTest, ExDatesWithoutBarsBeforeOrAfterChangeNothing)
{
    auto src = Series(kToyota, 5, 1000, 300);
    // Three ways to have nothing to adjust: an ex-date after the last bar, where no bar marks the
    // change yet; one before the first bar; and one on the first bar, which has no bar in front of
    // it.
    const PackedDate exDates[] = {D(2026, 4, 1), D(2026, 1, 5), src->bars[0].date};
    for (PackedDate exDate : exDates) {
        UseSplits({{exDate, kToyota, 100}});
        auto dst = Adjusted(*src);
        for (int i = 0; i < 5; ++i) ExpectBar(dst->bars[i], 1000, 300, i);
    }
}

TEST_F(SplitAdjustmentTest, AnExDateBetweenBarsCountsFromTheNextBar)
{
    auto src = Series(kToyota, 5, 1000, 300);
    src->bars[3].date = D(2026, 3, 9);   // no bars on the 5th to the 8th
    src->bars[4].date = D(2026, 3, 10);
    // The first bar on or after 5 March is bars[3] of 9 March, so the three bars in front of it
    // are adjusted.
    UseSplits({{D(2026, 3, 5), kToyota, 100}});
    auto dst = Adjusted(*src);
    for (int i = 0; i < 3; ++i) ExpectBar(dst->bars[i], 500, 600, i);
    ExpectBar(dst->bars[3], 1000, 300, 3);
}

// The change takes effect at the first bar on or after the ex-date that has volume. Bars 2 and 3
// have none, so bar 4 is that bar and both of them still get the halved price.
TEST_F(SplitAdjustmentTest, AZeroVolumeBarOnTheExDateIsAdjustedAndTheSearchMovesOn)
{
    auto src = Series(kToyota, 6, 1000, 300);
    src->bars[2].volume = 0;
    src->bars[3].volume = 0;
    UseSplits({{src->bars[2].date, kToyota, 100}});
    auto dst = Adjusted(*src);
    ExpectBar(dst->bars[0], 500, 600, 0);
    ExpectBar(dst->bars[1], 500, 600, 1);
    ExpectBar(dst->bars[2], 500, 0, 2);
    ExpectBar(dst->bars[3], 500, 0, 3);
    ExpectBar(dst->bars[4], 1000, 300, 4);
}

TEST_F(SplitAdjustmentTest, PricesBelowOneYenBecomeOneAndVolumesAreNotClamped)
{
    auto src = Series(kToyota, 3, 1, 0);
    // A negative volume makes no sense as data but shows that the lower limit of 1 is for prices
    // only: -7 x 300 / 100 = -21.
    src->bars[1].volume = -7;
    src->bars[2].volume = 10;
    UseSplits({{src->bars[2].date, kToyota, 200}});   // factor 300: 1 x 100 / 300 = 0
    auto dst = Adjusted(*src);
    ExpectBar(dst->bars[0], 1, 0, 0);
    ExpectBar(dst->bars[1], 1, -21, 1);
    ExpectBar(dst->bars[2], 1, 10, 2);
}

// For certain pairs of stock and ex-date the factor is fixed and the ratio in the record is
// ignored. With 7470 it is 10,000: 5 yen become 50,000 and 100,000 shares become 10. The next
// three stocks use 1,000: 7 yen become 7,000 and 50,000 shares become 50.
TEST_F(SplitAdjustmentTest, ConsolidationsWithFixedFactors)
{
    struct FixedCase {
        const char* code;
        PackedDate exDate;
        int32_t ratio;
        int32_t price, expectedPrice;
        int32_t volume, expectedVolume;
    };
    // The last two rows each change one half of the pair, the date or the stock. The ratio 100
    // then counts again and halves the price.
    const FixedCase cases[] = {
        {"7470", D(2005, 1, 13), 0, 5, 50000, 100000, 10},
        {"7470", D(2005, 1, 13), 100, 5, 50000, 100000, 10},   // the ratio field does not count
        {"4830", D(2004, 11, 8), 0, 7, 7000, 50000, 50},
        {"8308", D(2005, 8, 2), 0, 7, 7000, 50000, 50},
        {"2342", D(2006, 9, 30), 0, 7, 7000, 50000, 50},
        {"7470", D(2005, 1, 14), 100, 1000, 500, 100, 200},   // another date: the ratio again
        {"7203", D(2005, 1, 13), 100, 1000, 500, 100, 200},   // another stock on that date
    };
    for (const FixedCase& row : cases) {
        PackedStockCode code = TextToStockCode(row.code);
        auto src = NewSeries();
        src->code = code;
        src->count = 2;
        // The packed date less 1 only has to sort before the ex-date. None of these ex-dates is
        // the first of a month, so it is also the day before.
        src->bars[0] = DailyBar{row.exDate - 1, row.price, row.price, row.price, row.price, row.volume};
        src->bars[1] = DailyBar{row.exDate, row.price, row.price, row.price, row.price, row.volume};
        UseSplits({{row.exDate, code, row.ratio}});
        auto dst = Adjusted(*src);
        // The checks sit in a shared helper, so without the trace a failure would not tell which
        // row it came from.
        SCOPED_TRACE(row.code);
        ExpectBar(dst->bars[0], row.expectedPrice, row.expectedVolume, 0);
        ExpectBar(dst->bars[1], row.price, row.volume, 1);
    }
}

TEST_F(SplitAdjustmentTest, SeveralSplitsApplyInTurnEachTruncating)
{
    auto src = Series(kToyota, 5, 11, 5);
    // Two 2:3 splits. Each truncates in turn: 5 -> 7 -> 10 shares (at once it
    // would be 11), 11 -> 7 -> 4 yen.
    UseSplits({{src->bars[2].date, kToyota, 50}, {src->bars[4].date, kToyota, 50}});
    // Bars 2 and 3 lie behind the first split and take only the second: 11 x 100 / 150 gives 7 yen
    // and 5 x 150 / 100 gives 7 shares.
    auto dst = Adjusted(*src);
    ExpectBar(dst->bars[0], 4, 10, 0);
    ExpectBar(dst->bars[1], 4, 10, 1);
    ExpectBar(dst->bars[2], 7, 7, 2);
    ExpectBar(dst->bars[3], 7, 7, 3);
    ExpectBar(dst->bars[4], 11, 5, 4);
}

TEST_F(SplitAdjustmentTest, OnlyTheStocksOwnRecordsApply)
{
    auto src = Series(kToyota, 4, 1000, 300);
    // The second record has the right stock as a bare number. Codes are compared as they stand
    // when the splits are applied; the conversion belongs to loading.
    UseSplits({{src->bars[2].date, kSoftbank, 100}, {src->bars[2].date, 7203, 100}});
    auto dst = Adjusted(*src);
    for (int i = 0; i < 4; ++i) ExpectBar(dst->bars[i], 1000, 300, i);
}

TEST_F(SplitAdjustmentTest, TheExDateBarIsSearchedInTheUnadjustedSeries)
{
    // The 7470 consolidation turns a volume of 1 into 0 in the copy; a later
    // record still finds its ex-date bar by the original volume.
    constexpr PackedStockCode kCode = PackCode('7', '4', '7', '0');
    auto src = NewSeries();
    src->code = kCode;
    src->count = 4;
    src->bars[0] = DailyBar{D(2005, 1, 6), 8, 8, 8, 8, 100};
    src->bars[1] = DailyBar{D(2005, 1, 7), 8, 8, 8, 8, 1};
    src->bars[2] = DailyBar{D(2005, 1, 11), 8, 8, 8, 8, 100};
    src->bars[3] = DailyBar{D(2005, 1, 13), 8, 8, 8, 8, 100};
    // The order of the records matters. The consolidation comes first and leaves volume 0 in bars
    // 0 to 2 of the copy. Searched there, the ex-date 7 January would slide on to bar 3, and bars
    // 1 and 2 would be halved to 40,000 as well.
    UseSplits({{D(2005, 1, 13), kCode, 0}, {D(2005, 1, 7), kCode, 100}});
    auto dst = Adjusted(*src);
    ExpectBar(dst->bars[0], 40000, 0, 0);   // x 10,000, then halved; 100 x 0.01 / 100 = 0 shares
    ExpectBar(dst->bars[1], 80000, 0, 1);   // the 1:2 split's ex-date bar: volume 1 before the consolidation
    ExpectBar(dst->bars[2], 80000, 0, 2);
    ExpectBar(dst->bars[3], 8, 100, 3);
}

TEST_F(SplitAdjustmentTest, WithoutATableTheCopyIsPlain)
{
    ASSERT_EQ(g_splitTable, nullptr);
    // A price of 0 tells a plain copy from an adjusted one, since an adjustment would raise it to
    // 1.
    auto src = Series(kToyota, 3, 0, 300);
    auto dst = Adjusted(*src);
    ASSERT_EQ(dst->count, 3);
    for (int i = 0; i < 3; ++i) ExpectBar(dst->bars[i], 0, 300, i);   // no clamping either
}

TEST_F(SplitAdjustmentTest, HugeFactorsAndPricesGiveClampedResults)
{
    struct OverflowCase {
        const char* why;
        PackedStockCode code;
        PackedDate exDate;   // 0: the third bar's date
        int32_t ratio;
        int32_t price, volume;
        int32_t expectedPrice, expectedVolume;
    };
    // INT32_MAX as ratio gives the factor 2,147,483,747, which no longer fits 32 bits. The price
    // 1000 x 100 / factor falls to 0 and is raised to 1, while the volume exceeds the range and
    // stops at its limit. A factor of 0 would divide by zero, so it and negative factors leave the
    // bars unchanged. The ratio -50 gives the factor 50: price 2000, volume 150.
    const OverflowCase cases[] = {
        {"huge ratio", kToyota, 0, INT32_MAX, 1000, 1000, 1, INT32_MAX},
        {"huge ratio, negative volume", kToyota, 0, INT32_MAX, 1000, -1000, 1, INT32_MIN},
        {"huge price multiplied by 10,000", PackCode('7', '4', '7', '0'), D(2005, 1, 13), 0, INT32_MAX, 5, INT32_MAX, 0},
        {"ratio -100: factor 0 means nothing", kToyota, 0, -100, 1000, 300, 1000, 300},
        {"ratio below -100: negative factor", kToyota, 0, INT32_MIN, 1000, 300, 1000, 300},
        {"ratio -50: a 2:1 consolidation", kToyota, 0, -50, 1000, 300, 2000, 150},
    };
    for (const OverflowCase& row : cases) {
        auto src = Series(row.code, 4, row.price, row.volume);
        // The fixed factor applies on its own date only, so that row moves the four bars around
        // the date, keeping them in ascending order with the ex-date third.
        if (row.exDate) {
            src->bars[0].date = row.exDate - 2;
            src->bars[1].date = row.exDate - 1;
            src->bars[2].date = row.exDate;
            src->bars[3].date = row.exDate + 1;
        }
        // The ex-date is read back from the third bar, which holds the right date whether or not
        // the bars were moved.
        UseSplits({{src->bars[2].date, row.code, row.ratio}});
        auto dst = Adjusted(*src);
        SCOPED_TRACE(row.why);
        ExpectBar(dst->bars[0], row.expectedPrice, row.expectedVolume, 0);
        ExpectBar(dst->bars[1], row.expectedPrice, row.expectedVolume, 1);
        // The ex-date bar must keep even the extreme input values, such as a price of INT32_MAX.
        ExpectBar(dst->bars[2], row.price, row.volume, 2);
    }
}

TEST_F(SplitAdjustmentTest, ACountBeyondTheBufferIsClamped)
{
    auto src = Series(kToyota, 3, 1000, 300);
    // The buffer is filled to its end with real bars, so the only thing wrong with the series is
    // its count.
    for (int i = 3; i < kMaxDailyBars; ++i) src->bars[i] = src->bars[2];
    src->count = kMaxDailyBars + 100;
    // The second record matches no bar: its search runs over the whole series.
    UseSplits({{src->bars[2].date, kToyota, 100}, {D(2027, 1, 4), kToyota, 100}});
    auto dst = Adjusted(*src);
    // The copy gets the clamped count, so code that later walks it by its count stays inside the
    // array.
    EXPECT_EQ(dst->count, kMaxDailyBars);
    ExpectBar(dst->bars[0], 500, 600, 0);
    // The last slot repeats the ex-date bar's date and lies behind it, so it must arrive
    // unadjusted.
    ExpectBar(dst->bars[kMaxDailyBars - 1], 1000, 300, kMaxDailyBars - 1);
}

}  // namespace

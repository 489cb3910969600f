// The split-list and stock-master texts byte for byte, their imports, and
// the two small text tools of the downloads.
#include "DailyPriceFixture.h"

#include "stockdb/SplitTable.h"
#include "stockdb/TextExports.h"
#include "stockdb/TextExportsTexts.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// These tests put split records into the global g_splitTable or a stock master into BASEDATA, run
// the exports and imports, and compare the resulting texts, tables and files. The fixture loads
// the table before a test and frees it afterwards, so a test needs only to add its own records.
// Round trips empty the source before importing, which proves that the data came back from the
// text. Refused or failed imports are checked against both the table and the file, because neither
// may change. The parsers that need no data folder are tested without the fixture.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// g_splitTable is global, so the fixture owns it for the length of one test. The ASSERT in SetUp
// keeps a test body from running on a null table.
class TextExportTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        LoadKenDat();
        ASSERT_NE(g_splitTable, nullptr);
        // Whatever LoadKenDat found, each test starts with no records, so expected counts and
        // texts depend on its own AddSplit calls alone.
        g_splitTable->count = 0;
    }
    void TearDown() override
    {
        // The table goes before the base class takes down what it was loaded from, the reverse of
        // the order in SetUp.
        FreeSplitTable();
        DailyPriceTest::TearDown();
    }
    // Appends in memory only; ken.dat changes when a test calls SaveKenDat or an import. The ratio
    // is the change in hundredths of a share: 100 means one share becomes 2.00, and -50 means it
    // becomes 0.50.
    void AddSplit(PackedDate date, const char* code, int32_t ratio)
    {
        g_splitTable->records[g_splitTable->count++] = {date, Code(code), ratio};
    }
};

StockInfoRecord MasterRecord(const char* code, const char* name, int16_t market)
{
    // Zeroing first leaves the bytes behind each copied text at zero, which the comparison of
    // whole files needs.
    StockInfoRecord record = {};
    record.code = Code(code);
    snprintf(record.name, sizeof record.name, "%s", name);
    snprintf(record.reading, sizeof record.reading, "yomi%s", code);
    snprintf(record.shortName, sizeof record.shortName, "s%s", code);
    record.market = market;
    // Exported in decimal, this shows up as 256 in the expected row.
    record.listedMarkets = 0x100;
    record.sector = 3050;
    record.tradingUnit = 100;
    return record;
}

}  // namespace

TEST_F(TextExportTest, SplitListTextByteForByte)
{
    EXPECT_EQ(strlen(kSplitListTextHeader), static_cast<size_t>(kSplitListHeaderBytes));
    // The dates are deliberately out of order: the export keeps the table's order and does not
    // sort.
    AddSplit(PackDate(2026, 1, 5), "7203", 100);
    AddSplit(PackDate(2024, 12, 31), "9984", -50);
    AddSplit(PackDate(2025, 3, 1), "130A", 15);
    AddSplit(PackDate(2025, 3, 2), "1301", -67);
    ASSERT_EQ(ExportSplitListTextTo("ken.txt"), 0);
    // Months and days carry no leading zero, and the ratio is written as (100 + ratio) / 100 with
    // two decimals, so -67 gives 0.33 and 15 gives 1.15.
    EXPECT_EQ(Text(ReadBytes("ken.txt")), std::string(kSplitListTextHeader) +
                                               "\r\n2026,1,5,7203,2.00\r\n2024,12,31,9984,0.50\r\n"
                                               "2025,3,1,130A,1.15\r\n2025,3,2,1301,0.33\r\n");
}

// The stored value is the number's hundredths less 100. Digits after the second decimal are cut,
// not rounded: 1.159 becomes 115 hundredths and gives 15. A text whose hundredths come to zero is
// refused, so 0.009 fails although it is above zero, and so is anything from 10000 up.
TEST(ShareRatio, ExactDecimalText)
{
    struct Row {
        const char* text;
        bool ok;
        int32_t ratio;
    };
    const Row rows[] = {
        {"2", true, 100},        {"2.00", true, 100},   {"0.5", true, -50},     {"0.50", true, -50},
        {"1.15", true, 15},      {"0.333", true, -67},  {"1.159", true, 15},    {"9999.99", true, 999899},
        {"0.01", true, -99},     {" 3 ", true, 200},    {"1.", true, 0},        {".5", true, -50},
        {"0", false, 0},         {"0.00", false, 0},    {"-1", false, 0},       {"10000", false, 0},
        {"1e2", false, 0},       {"", false, 0},        {".", false, 0},        {"1.2.3", false, 0},
        {"abc", false, 0},       {"99999999999", false, 0}, {"0.001", false, 0},  {"0.009", false, 0},
    };
    for (const Row& row : rows) {
        int32_t ratio = 12345;
        EXPECT_EQ(ParseShareRatio(row.text, &ratio), row.ok) << row.text;
        // A refused text is tested for its return value only; what it does to the output is left
        // open.
        if (row.ok) {
            EXPECT_EQ(ratio, row.ratio) << row.text;
        }
    }
}

TEST_F(TextExportTest, SplitListRoundTripKeepsTheTable)
{
    // The values cover both sides of no change: -99 is written as 0.01, 0 as 1.00 and 900 as
    // 10.00. 15 is the delicate one, as 1.15 * 100 in binary floating point falls just below 115
    // and would be cut to 14.
    const int32_t ratios[] = {100, -50, 15, -67, 1, 900, -99, 0};
    for (int i = 0; i < 8; ++i) AddSplit(PackDate(2025, 1 + i, 10), "7203", ratios[i]);
    const SplitTable before = *g_splitTable;
    ASSERT_EQ(ExportSplitListTextTo("ken.txt"), 0);
    // With the count at zero, the records can only return through the import.
    g_splitTable->count = 0;
    const auto text = ReadBytes("ken.txt");
    ASSERT_EQ(ImportSplitListTextBytes(reinterpret_cast<const char*>(text.data()), static_cast<int64_t>(text.size())),
              TextImport::Done);
    // Read from the exact decimal text, every ratio comes back (1.15 gives 15).
    ASSERT_EQ(g_splitTable->count, before.count);
    EXPECT_EQ(memcmp(g_splitTable->records, before.records, sizeof(SplitRecord) * before.count), 0);
    EXPECT_EQ(g_splitTable->magic, kSplitTableMagic);
    // The import also saves the table: 8 bytes ahead of the records and 12 for each, so 104 bytes
    // for these eight.
    EXPECT_EQ(ReadBytes("BASEDATA/ken.dat").size(), 8u + 12u * before.count);
}

TEST_F(TextExportTest, SplitListImportChecksEveryLine)
{
    // The rows end in CR LF, LF, CR or nothing, and each form must separate them. A bad row is
    // dropped alone, so the two good ones at the end still arrive.
    const std::string text = std::string(kSplitListTextHeader) +
                             "\r\n2026,2,30,7203,2\r\n"     // no such day
                             "2026,13,1,7203,2\n"          // no such month
                             "2026,1,5,72031,2\r"          // five-character code
                             "2026,1,5,7203,0\n"           // no shares
                             "2026,1,5,72 3,2\n"           // a blank inside the code
                             "2026,1,6,7203,1.15\n"
                             "2026\t1\t7\t9984\t0.5";      // TABs, no line end
    ASSERT_EQ(ImportSplitListTextBytes(text.data(), static_cast<int64_t>(text.size())), TextImport::Done);
    ASSERT_EQ(g_splitTable->count, 2);
    EXPECT_EQ(g_splitTable->records[0].exDate, PackDate(2026, 1, 6));
    EXPECT_EQ(g_splitTable->records[0].ratio, 15);
    EXPECT_EQ(g_splitTable->records[1].code, Code("9984"));
    EXPECT_EQ(g_splitTable->records[1].ratio, -50);
}

TEST_F(TextExportTest, ASplitTextWithNothingUsableChangesNothing)
{
    AddSplit(PackDate(2026, 1, 5), "7203", 100);
    // Saving first gives a known file to compare with, so an unwanted rewrite would show.
    ASSERT_EQ(SaveKenDat(), 0);
    const auto file = ReadBytes("BASEDATA/ken.dat");
    const std::string text = std::string(kSplitListTextHeader) + "\r\nnot a split\r\n2026,2,30,7203,2\r\n";
    EXPECT_EQ(ImportSplitListTextBytes(text.data(), static_cast<int64_t>(text.size())), TextImport::NothingUsable);
    EXPECT_EQ(g_splitTable->count, 1);
    EXPECT_EQ(ReadBytes("BASEDATA/ken.dat"), file);
}

TEST_F(TextExportTest, AFailedKenDatWriteKeepsTheTableAndTheFile)
{
    AddSplit(PackDate(2026, 1, 5), "7203", 100);
    ASSERT_EQ(SaveKenDat(), 0);
    const auto file = ReadBytes("BASEDATA/ken.dat");
    FileFaultPlan plan;
    plan.operation = FileOperation::Write;
    ArmFileFault(&plan);
    // The row is valid and has no header above it, so the import gets as far as the write that
    // fails.
    const std::string text = "2026,1,6,9984,3\r\n";
    // EXPECT rather than ASSERT lets the test go on to disarm the fault, which points at the local
    // plan.
    EXPECT_EQ(ImportSplitListTextBytes(text.data(), static_cast<int64_t>(text.size())), TextImport::WriteFailed);
    DisarmFileFault();
    ASSERT_EQ(g_splitTable->count, 1);
    EXPECT_EQ(g_splitTable->records[0].code, Code("7203"));
    EXPECT_EQ(ReadBytes("BASEDATA/ken.dat"), file);
}

TEST_F(TextExportTest, StockMasterTextByteForByteAndBack)
{
    auto master = std::make_unique<StockInfoFile>();
    // The whole structure is compared as bytes at the end, so unused records must be zero as well.
    memset(master.get(), 0, sizeof(StockInfoFile));
    const char* codes[] = {"1301", "130A", "1332", "7203", "9984"};   // in code order
    for (int i = 0; i < 5; ++i) master->records[i] = MasterRecord(codes[i], "Name", 1);
    master->count = 5;
    WriteBytes("BASEDATA/stockinf.dat", master.get(), sizeof(StockInfoFile));
    ASSERT_EQ(ExportStockMasterTextTo("stockinf.txt"), 0);
    const std::string text = Text(ReadBytes("stockinf.txt"));
    const std::string header = std::string(kStockMasterTextHeader) + "\r\n";
    // ASSERT, because taking a substring beyond the end of a shorter text would throw.
    ASSERT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(text.substr(header.size(), 36), "1301,Name,yomi1301,s1301,1,256,3050,");
    // The import has to build the file anew, with no old one to lean on. Five records are just
    // enough for it to accept.
    Remove("BASEDATA/stockinf.dat");
    ASSERT_EQ(ImportStockMasterTextBytes(text.data(), static_cast<int64_t>(text.size())), TextImport::Done);
    EXPECT_EQ(ReadBytes("BASEDATA/stockinf.dat"),
              std::vector<uint8_t>(reinterpret_cast<uint8_t*>(master.get()),
                                   reinterpret_cast<uint8_t*>(master.get()) + sizeof(StockInfoFile)));
}

TEST_F(TextExportTest, StockMasterImportRefusesFewerThanFiveRecords)
{
    WriteBytes("BASEDATA/stockinf.dat", std::vector<uint8_t>{5, 0, 0, 0});
    // Only three of the five rows count: 9984 has an empty name and ZZZZZ has five characters. The
    // four marker bytes in the old file must therefore survive.
    const std::string text = "1301,A,a,a,1,256,1,100\r\n1332,B,b,b,1,256,1,100\r\n7203,C,c,c,1,256,1,100\r\n"
                             "9984,,d,d,1,256,1,100\r\nZZZZZ,E,e,e,1,256,1,100\r\n";
    EXPECT_EQ(ImportStockMasterTextBytes(text.data(), static_cast<int64_t>(text.size())), TextImport::TooFewRecords);
    EXPECT_EQ(ReadBytes("BASEDATA/stockinf.dat"), (std::vector<uint8_t>{5, 0, 0, 0}));
}

TEST(StockMasterText, RowsReplaceOrInsertInCodeOrder)
{
    auto master = std::make_unique<StockInfoFile>();
    memset(master.get(), 0, sizeof(StockInfoFile));
    // The second 7203 row replaces the first, and I102 is stored under 1052. The heading, I5, the
    // empty name and the five-character code are dropped. The last row needs its length of 23
    // given, since a string built from the bare literal would end at the zero byte.
    const std::string text = "コード,名前\r\n"
                             "7203,Toyota,t,T,1,256,3700,100\r\n"
                             "1301,Kyokuyo,k,K,1,256,50,100\r\n"
                             "7203,Toyota Motor,t,T,2,512,3700,100\r\n"
                             "I102,Index,i,I,1,256,0,1\r\n"
                             "1001,Nikkei,n,N,1,256,0,1\r\n"
                             "I5,Bad,b,B,1,256,0,1\r\n"
                             "9984,,x,x,1,256,0,1\r\n"
                             "12345,Long,l,L,1,256,0,1\r\n" +
                             std::string("1302,\0x,n,N,1,256,0,1\r\n", 23);   // a name a zero byte cuts to nothing
    ParseStockMasterText(master.get(), text.data(), static_cast<int64_t>(text.size()));
    ASSERT_EQ(master->count, 4);
    EXPECT_EQ(master->records[0].code, Code("1001"));
    // Code 1001 gets its own market values; the 1 and 256 in its row are not kept.
    EXPECT_EQ(master->records[0].market, 6);
    EXPECT_EQ(master->records[0].listedMarkets, 0x80);
    EXPECT_EQ(master->records[1].code, Code("1052"));
    EXPECT_EQ(master->records[2].code, Code("1301"));
    EXPECT_EQ(master->records[3].code, Code("7203"));
    EXPECT_STREQ(master->records[3].name, "Toyota Motor");
    EXPECT_EQ(master->records[3].market, 2);
}

TEST(TextTools, SkipPastLineEnd)
{
    struct Row {
        const char* text;
        int64_t start;
        uint32_t result;
        int64_t end;
    };
    // A line feed at the start position itself is not taken as the line's end: "\nx" finds
    // nothing, and "x\n\ny" from 1 stops after the second one. Without a line end, or with a start
    // beyond the text, the position stays put.
    const Row rows[] = {
        {"ab\r\ncd", 0, 1, 4}, {"ab\rcd", 0, 1, 3},  {"ab\ncd", 0, 1, 3}, {"\r\nx", 0, 1, 2},
        {"\nx", 0, 0, 0},      {"ab", 0, 0, 0},      {"a\r\n", 0, 1, 3},  {"x\n\ny", 1, 1, 3},
        {"abc", 5, 0, 5},
    };
    for (const Row& row : rows) {
        int64_t pos = row.start;
        EXPECT_EQ(SkipPastLineEnd(row.text, &pos, static_cast<int64_t>(strlen(row.text))), row.result) << row.text;
        EXPECT_EQ(pos, row.end) << row.text;
    }
}

TEST_F(TextExportTest, EmptyNewDataFolderDeletesOnlyItsFiles)
{
    EXPECT_TRUE(EmptyNewDataFolder());
    EXPECT_TRUE(Exists("NEWDATA2026"));
    WriteBytes("NEWDATA2026/newken.txt", std::vector<uint8_t>{1});
    WriteBytes("NEWDATA2026/pinfo.txt", std::vector<uint8_t>{2});
    // A subfolder stands for content the clean-up must leave alone.
    std::filesystem::create_directories(FullPath("NEWDATA2026/keep"));
    EXPECT_TRUE(EmptyNewDataFolder());
    EXPECT_FALSE(Exists("NEWDATA2026/newken.txt"));
    EXPECT_FALSE(Exists("NEWDATA2026/pinfo.txt"));
    EXPECT_TRUE(Exists("NEWDATA2026/keep"));
}

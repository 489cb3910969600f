// The demo market must load back through the program's own readers: the
// table, every daily file with its record's bar count, the split table.
#include "support/DataFolder.h"

#include "demodata/DemoMarket.h"
#include "platform/Platform.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The gap between the two ranges, 0xa0 to 0xdf, is not free: 0xa1 to 0xdf are the half-width
// katakana, which are single bytes.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }
// Second bytes overlap with ASCII letters and with lead bytes. A byte can therefore be judged only
// by walking the text from its start.
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xfc && c != 0x7f; }

// A zero-terminated field of code page 932 text: terminated within the
// field, not empty, no control bytes, no character cut in half.
bool IsCp932Field(const char* field, size_t size)
{
    // strnlen returns the field size when there is no zero byte, so a length equal to the size
    // means the text is not terminated.
    size_t length = strnlen(field, size);
    if (length == 0 || length == size) return false;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(field);
    for (size_t i = 0; i < length; ++i) {
        // Lead bytes are taken first, with their second byte. What remains must be a single byte
        // from 0x20 to 0x7e or from 0xa1 to 0xdf.
        if (IsLeadByte(text[i])) {
            if (i + 1 >= length || !IsTrailByte(text[i + 1])) return false;
            // Steps over the second byte, which would otherwise be judged as a character of its
            // own.
            ++i;
        } else if (text[i] < 0x20 || text[i] == 0x7f || text[i] == 0x80 || text[i] == 0xa0 || text[i] > 0xdf) {
            return false;
        }
    }
    return true;
}

// Full-width katakana (ァ..ヶ) and the long vowel mark only.
bool IsFullWidthKatakana(const char* field, size_t size)
{
    size_t length = strnlen(field, size);
    // Each accepted character takes two bytes, so an odd length already means a foreign or cut
    // character. The check also keeps text[i + 1] below within the text.
    if (length == 0 || length == size || length % 2) return false;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(field);
    for (size_t i = 0; i < length; i += 2) {
        bool katakana = text[i] == 0x83 && text[i + 1] >= 0x40 && text[i + 1] <= 0x96;
        bool longVowel = text[i] == 0x81 && text[i + 1] == 0x5b;
        if (!katakana && !longVowel) return false;
    }
    return true;
}

bool IsIndexCode(PackedStockCode code)
{
    // The range check needs packed codes to compare in the order of their characters.
    return code >= PackCode('1', '0', '0', '1') && code <= PackCode('1', '0', '0', '4');
}

std::unique_ptr<PriceSeries> NewSeries() { return std::make_unique<PriceSeries>(); }

// Every file below the folder by its relative path.
std::map<std::string, std::vector<char>> ReadFolderFiles(const std::string& folder)
{
    // The relative path as key makes two folders with different names comparable by ==. Folders
    // themselves are skipped, so an empty one would not show up in a comparison.
    std::map<std::string, std::vector<char>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps the bytes as they are on disk; a text mode could translate line ends
        // on some platforms.
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).generic_string()] =
            std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

class DemoMarketTest : public DataFolderTest {
protected:
    void TearDown() override
    {
        // The split table is a global that some tests load, so it is released here rather than
        // left standing for the next test.
        FreeSplitTable();
        DataFolderTest::TearDown();
    }

    // Writes the market into the fixture's folder and loads its table.
    void WriteAndLoad(const DemoMarketOptions& options)
    {
        // A failed ASSERT leaves only this function, not the test that called it. The tests
        // therefore make their own fatal check of the loaded table before they rely on it.
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), options, &summary_));
        ASSERT_TRUE(LoadStockTable());
        // Loading can also succeed by building the table anew, so a true result alone does not
        // prove that the written file was accepted.
        ASSERT_FALSE(g_stockTableRebuilt) << "stock.dat was not taken as it stands";
    }

    DemoMarketSummary summary_ = {};
};

TEST_F(DemoMarketTest, LeavesTheCallersTablesAndFoldersAsTheyWere)
{
    // The writer needs tables of its own while it works. The pointers, the data root and the
    // current folder are all state of the whole process, so each is noted before the call and
    // compared after it.
    StockTable* table = g_stockTable;
    PriceCache* cache = g_priceCache;
    SplitTable* splits = g_splitTable;
    std::string root = GetDataRoot();
    char before[1024], after[1024];
    ASSERT_TRUE(PlatformGetCurrentFolder(before, sizeof before));
    std::string elsewhere = MakeTemporaryFolder("velmora-demo");

    // The folder "market" does not exist yet and is created by the call. Its parent has to exist,
    // as the test of refused options shows.
    ASSERT_TRUE(WriteDemoMarket((elsewhere + "/market").c_str(), DemoMarketOptions{.stocks = 8, .years = 1}));

    EXPECT_EQ(g_stockTable, table);
    // An equal pointer would not reveal a table that was filled in place, hence the look at the
    // count.
    EXPECT_EQ(g_stockTable->count, 0);
    EXPECT_EQ(g_priceCache, cache);
    EXPECT_EQ(g_splitTable, splits);
    EXPECT_EQ(GetDataRoot(), root);
    ASSERT_TRUE(PlatformGetCurrentFolder(after, sizeof after));
    EXPECT_STREQ(after, before);
    EXPECT_FALSE(Exists("stock.dat")) << "written into the caller's data folder";
    EXPECT_TRUE(fs::exists(elsewhere + "/market/stock.dat"));
    RemoveFolderTree(elsewhere);
}

TEST_F(DemoMarketTest, TableAndDailyFilesLoadBackConsistently)
{
    WriteAndLoad(DemoMarketOptions{.stocks = 20, .years = 2});

    ASSERT_EQ(g_stockTable->count, 20);
    EXPECT_EQ(summary_.stocks, 20);
    EXPECT_EQ(summary_.lastDate, kDemoDefaultLastDate);
    LoadSettings();   // the folder is a data folder whose prices reach the last bar
    EXPECT_FALSE(g_firstStartDisplay);
    EXPECT_EQ(g_settings.lastPriceDate, kDemoDefaultLastDate);
    int64_t bars = 0;
    auto series = NewSeries();
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        const StockInfoRecord& info = record.info;
        SCOPED_TRACE(StockCodeToText(info.code));
        if (i > 0) {
            // Strictly ascending, so this covers both the sort order and the absence of duplicate
            // codes.
            EXPECT_LT(CompareStockCodes(g_stockTable->records[i - 1].info.code, info.code), 0);
        }
        // The four index codes are lower than any share code, which starts at 1301, so they take
        // the first four places of the sorted table.
        EXPECT_EQ(IsIndexCode(info.code), i < 4);
        EXPECT_TRUE(IsIndexCode(info.code) || (info.code >= PackCode('1', '3', '0', '1') && info.code <= PackCode('9', '9', '9', '9')));
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(IsDigitChar(StockCodeToText(info.code)[c]));

        EXPECT_TRUE(IsCp932Field(info.name, sizeof info.name));
        EXPECT_TRUE(IsFullWidthKatakana(info.reading, sizeof info.reading));
        EXPECT_TRUE(IsCp932Field(info.shortName, sizeof info.shortName));
        // Each demo stock is listed on one market only: the mask holds just the flag of its own
        // market.
        EXPECT_EQ(info.listedMarkets, GetMarketFlag(info.market));
        EXPECT_EQ(info.market == 6, IsIndexCode(info.code));
        EXPECT_GE(info.sector, 1);
        EXPECT_LE(info.sector, 33);
        const int32_t unit = info.tradingUnit;
        if (!IsIndexCode(info.code)) {
            EXPECT_TRUE(unit == 1 || unit == 10 || unit == 100 || unit == 1000);
        }

        LoadDailySeries(info.code, series.get());
        ASSERT_GT(series->count, 0);
        // A unit at the last price costs at most half a million yen: a
        // back-test's default million buys it.
        if (!IsIndexCode(info.code)) {
            // The product is widened to 64 bits first, because 1000 times a price of 3,000,000
            // would not fit in 32. At a unit of 100 the limit allows a last price of up to 5,000.
            EXPECT_LE(int64_t{unit} * series->bars[series->count - 1].close, 500000);
        }
        // The record repeats facts of the daily file: the number of bars, the last date and a copy
        // of the last bar. They are written to different files, so they are compared one by one,
        // the bar byte for byte.
        EXPECT_EQ(series->count, record.dailyBarCount);
        EXPECT_EQ(record.lastBarDate, series->bars[series->count - 1].date);
        EXPECT_EQ(memcmp(&record.lastBar, &series->bars[series->count - 1], sizeof(DailyBar)), 0);
        EXPECT_EQ(record.staleMark, kLastBarFinished);
        EXPECT_EQ(series->bars[series->count - 1].date, kDemoDefaultLastDate);
        // Fatal checks end the test at the first bad bar; a broken series would otherwise report a
        // failure for every one of its bars.
        for (int b = 0; b < series->count; ++b) {
            const DailyBar& bar = series->bars[b];
            if (b > 0) {
                ASSERT_GT(bar.date, series->bars[b - 1].date) << "bar " << b;
            }
            ASSERT_TRUE(IsDemoTradingDay(bar.date)) << "bar " << b;
            ASSERT_GE(bar.low, 1) << "bar " << b;
            // Low and high must enclose both open and close. With a low of at least 1, no price of
            // a bar can be zero.
            ASSERT_LE(bar.low, std::min(bar.open, bar.close)) << "bar " << b;
            ASSERT_GE(bar.high, std::max(bar.open, bar.close)) << "bar " << b;
            ASSERT_GT(bar.volume, 0) << "bar " << b;
        }
        bars += series->count;
    }
    EXPECT_EQ(bars, summary_.bars);
}

TEST_F(DemoMarketTest, SplitsLieOnTradingDaysAndAdjustmentJoinsThePrices)
{
    // Enough stocks and years for at least one split to occur; with a fixed seed the market is the
    // same in each run.
    WriteAndLoad(DemoMarketOptions{.stocks = 60, .years = 3, .seed = 7});
    // Loading the stock table does not bring the splits, which have a file of their own.
    LoadKenDat();
    ASSERT_NE(g_splitTable, nullptr);
    ASSERT_GE(g_splitTable->count, 1);
    EXPECT_EQ(g_splitTable->count, summary_.splits);

    auto raw = NewSeries();
    auto adjusted = NewSeries();
    for (int r = 0; r < g_splitTable->count; ++r) {
        const SplitRecord& split = g_splitTable->records[r];
        SCOPED_TRACE(std::string(StockCodeToText(split.code)) + " split " + std::to_string(r));
        // The ratio is the percentage of shares added: 100 doubles them, 400 makes five of one and
        // 900 makes ten of one.
        EXPECT_TRUE(split.ratio == 100 || split.ratio == 400 || split.ratio == 900);
        EXPECT_FALSE(IsIndexCode(split.code));
        LoadDailySeries(split.code, raw.get());
        const DailyBar* exBar = std::find_if(raw->bars, raw->bars + raw->count,
                                             [&](const DailyBar& bar) { return bar.date == split.exDate; });
        ASSERT_NE(exBar, raw->bars + raw->count) << "ex-date is not a bar of the stock";
        int ex = static_cast<int>(exBar - raw->bars);
        // The comparison below needs a bar before the ex-date, so a split on the very first bar is
        // not allowed.
        ASSERT_GT(ex, 0);
        ApplySplitAdjustment(raw.get(), adjusted.get());
        // Raw prices jump by about the split factor at the ex-date; adjusted
        // ones move no more than a day's gap.
        double rawJump = static_cast<double>(raw->bars[ex - 1].close) / raw->bars[ex].open;
        double adjustedJump = static_cast<double>(adjusted->bars[ex - 1].close) / adjusted->bars[ex].open;
        // The split factor is (ratio + 100) / 100. For a ratio of 400 it is 5, so the raw price
        // must fall to less than 1/3.5 of the previous close. For the smallest ratio, 100, the
        // bound is 1.4, just where the range for adjusted prices ends.
        EXPECT_GT(rawJump, 0.7 * (split.ratio + 100) / 100.0);
        EXPECT_GT(adjustedJump, 0.7);
        EXPECT_LT(adjustedJump, 1.4);
    }
}

TEST_F(DemoMarketTest, SameOptionsGiveTheSameBytesAndTheSeedChangesThem)
{
    std::string first = MakeTemporaryFolder("velmora-demo"), second = MakeTemporaryFolder("velmora-demo"),
                other = MakeTemporaryFolder("velmora-demo");
    DemoMarketOptions options{.stocks = 20, .years = 2, .seed = 3};
    ASSERT_TRUE(WriteDemoMarket(first.c_str(), options));
    // The same options go to another folder, so a path or a time of writing that found its way
    // into a file would show as a difference.
    ASSERT_TRUE(WriteDemoMarket(second.c_str(), options));
    options.seed = 4;
    ASSERT_TRUE(WriteDemoMarket(other.c_str(), options));

    auto firstFiles = ReadFolderFiles(first), secondFiles = ReadFolderFiles(second), otherFiles = ReadFolderFiles(other);
    // stock.dat, vlmra.dat, stockinf.dat, ken.dat, PLUGIN\demo.dat and the DAY files
    EXPECT_EQ(firstFiles.size(), 5u + 20u);
    EXPECT_TRUE(firstFiles == secondFiles);
    // One differing file is enough here; files that do not depend on the seed may be equal.
    EXPECT_FALSE(firstFiles == otherFiles);
    for (const auto& [name, bytes] : firstFiles) EXPECT_EQ(name.find(".~tmp"), std::string::npos) << name;
    RemoveFolderTree(first);
    RemoveFolderTree(second);
    RemoveFolderTree(other);
}

// The stock table's full capacity: every code arrives, none is dropped.
TEST_F(DemoMarketTest, FullMarketFillsTheTable)
{
    WriteAndLoad(DemoMarketOptions{.stocks = kDemoFullStocks, .years = 1});
    ASSERT_EQ(g_stockTable->count, kMaxStocks);
    std::set<PackedStockCode> codes;
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        codes.insert(record.info.code);
        EXPECT_GT(record.dailyBarCount, 0);
        // The lookup must lead back to the record's own place, which could not hold for both
        // records if two shared a code.
        EXPECT_EQ(FindStockIndex(record.info.code), i);
    }
    // A set keeps equal codes once, so any duplicate would make it smaller than the table.
    EXPECT_EQ(codes.size(), static_cast<size_t>(kMaxStocks));
}

TEST_F(DemoMarketTest, RefusesOptionsOutOfRangeAndMissingParents)
{
    struct Case {
        const char* id;
        DemoMarketOptions options;
    } cases[] = {
        {"four stocks", {.stocks = 4}},
        {"more than the table holds", {.stocks = kDemoFullStocks + 1}},
        {"no years", {.stocks = 10, .years = 0}},
        {"month 13", {.stocks = 10, .years = 1, .lastDate = PackDate(2026, 13, 1)}},
    };
    for (const Case& c : cases) EXPECT_FALSE(WriteDemoMarket(FullPath("refused").c_str(), c.options)) << c.id;
    // The options are checked before anything is created, so a refusal leaves no empty folder
    // behind.
    EXPECT_FALSE(Exists("refused"));
    EXPECT_FALSE(WriteDemoMarket(FullPath("missing/market").c_str(), DemoMarketOptions{.stocks = 10, .years = 1}));
    // The data root must also be back in place after a call that failed.
    EXPECT_EQ(GetDataRoot(), root_);
}

// The demo trades on the exchange's calendar: weekends and holidays closed.
TEST(DemoTradingDay, FollowsTheExchangeCalendar)
{
    // 2 January and 31 December fall in the exchange's year-end break, 12 January 2026 is a Monday
    // holiday and 28 November a Saturday. The open days are those on which trading resumes after
    // such a closure.
    struct Case {
        PackedDate date;
        bool open;
    } cases[] = {
        {PackDate(2026, 1, 2), false},   {PackDate(2026, 1, 5), true},   {PackDate(2026, 1, 12), false},
        {PackDate(2026, 1, 13), true},   {PackDate(2026, 11, 28), false}, {PackDate(2026, 11, 30), true},
        {PackDate(2026, 12, 31), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDemoTradingDay(c.date), c.open) << DateYear(c.date) << "-" << DateMonth(c.date) << "-" << DateDay(c.date);
}

}  // namespace

/*
 * Feeds small JSON texts built in memory through the reading, merging and applying of the broker's
 * issue and market masters, and checks the resulting stock table. MarketObject and IssueObject
 * build single objects, Wrap joins them into a reply, and Merged turns a market reply into the
 * entries that the issue and delisting steps take. The table is the global g_stockTable, shared by
 * the helpers and the functions under test, so a case that needs an empty table resets its count.
 * The last test covers saving a raw reply to a file.
 */
#include "BrokerTestSupport.h"

#include "online/BrokerMaster.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each object ends in a comma so that calls can be joined with +. The defaults give issue class 01
// and delisting day 0, which means no day is set.
std::string MarketObject(const std::string& code, const char* kind, const char* place, const char* issueClass = "01",
                         const char* delisting = "0")
{
    return "{\"sIssueCode\":\"" + code + "\",\"sZyouzyouSizyou\":\"" + place + "\",\"sZyouzyouKubun\":\"" + kind +
           "\",\"sIssueKubunC\":\"" + issueClass + "\",\"sZyouzyouHaisiDay\":\"" + delisting + "\"},";
}

std::string IssueObject(const std::string& code, const std::string& name, const char* industry = "3050",
                        const char* unit = "100")
{
    return "{\"sIssueCode\":\"" + code + "\",\"sIssueName\":\"" + name + "\",\"sIssueNameKana\":\"KANA" + code +
           "\",\"sBaibaiTani\":\"" + unit + "\",\"sGyousyuCode\":\"" + industry + "\"},";
}

// The empty object after the list takes up the last comma and keeps the JSON valid. It has no
// code, so it adds no entry.
std::string Wrap(const std::string& objects) { return "{\"p_errno\":\"0\",\"aList\":[" + objects + "{}]}"; }

class BrokerMasterTest : public BrokerTest {
protected:
    void AddStock(const char* code, int16_t market = 1)
    {
        const int index = g_stockTable->count++;
        ClearStockRecord(index);
        g_stockTable->records[index].info.code = TextToStockCode(code);
        g_stockTable->records[index].info.market = market;
        // Sorting may move the new record, so index must not be used after this.
        SortStockTable();
    }
    // Returns the number of merged entries. The vector keeps its full capacity of
    // kBrokerMarketEntries, so callers must pass this count on and not entries->size().
    int Merged(const std::string& text, std::vector<BrokerMarketEntry>* entries)
    {
        entries->assign(kBrokerMarketEntries, BrokerMarketEntry{});
        const int read = ReadBrokerMarketMaster(text.c_str(), text.size(), entries->data(), kBrokerMarketEntries);
        return MergeBrokerMarketEntries(entries->data(), read);
    }
    static bool Has(const char* code) { return FindStockIndex(TextToStockCode(code)) >= 0; }
};

// The value must lie inside the segment as well as the buffer. The key text is 5 bytes long, so a
// segment of 7 leaves only "ab" of "abcdef", and a size of 4 leaves three bytes and the
// terminator. In "pair whole" 0x83 starts a two-byte character, so the quote byte 0x22 after it
// belongs to the value and does not end it.
TEST_F(BrokerMasterTest, QuotedValuesKeepShiftJisPairsAndStayInTheirSegment)
{
    const struct {
        const char* name;
        std::string text;
        size_t segment;
        size_t size;
        std::string expected;
    } cases[] = {
        {"plain", "\"k\":\"abc\"", 100, 16, "abc"},
        {"cut by size", "\"k\":\"abcdef\"", 100, 4, "abc"},
        {"pair whole", "\"k\":\"\x83\x22X\"", 100, 16, "\x83\x22X"},
        {"pair at the end of room", "\"k\":\"a\x83\x41\"", 100, 3, "a\x83"},
        {"key after the segment", "xxxxxx\"k\":\"abc\"", 6, 16, ""},
        {"value cut by the segment", "\"k\":\"abcdef\"", 7, 16, "ab"},
        {"missing key", "\"j\":\"abc\"", 100, 16, ""},
    };
    for (const auto& c : cases) {
        // Starts filled so that the missing key shows that the buffer is emptied, not left alone.
        char out[32] = "old";
        // A segment of 100 stands for the whole text; the clamp keeps the end pointer inside the
        // string.
        const size_t segment = c.segment < c.text.size() ? c.segment : c.text.size();
        CopyQuotedValueAfter(c.text.c_str(), c.text.c_str() + segment, "\"k\":\"", out, c.size);
        EXPECT_EQ(std::string(out), c.expected) << c.name;
    }
}

TEST_F(BrokerMasterTest, MarketEntriesAreClassifiedAndMerged)
{
    const std::string text = Wrap(MarketObject("7203", "01", "00") + MarketObject("7203", "02", "02") +
                                  MarketObject("6758", "02", "00") + MarketObject("3000", "09", "01") +
                                  MarketObject("3001", "07", "00") + MarketObject("3002", "01", "00", "05") +
                                  MarketObject("101", "01", "00") + MarketObject("4000", "01", "00", "01", "20261220") +
                                  MarketObject("4000", "01", "03", "01", "0"));
    std::vector<BrokerMarketEntry> entries;
    const int count = Merged(text, &entries);
    // Nine objects give seven entries, because 7203 and 4000 come twice and are merged.
    ASSERT_EQ(count, 7);
    // Kinds 01, 02, 09 and 07 become markets 1 to 4, and the bit doubles with each market from
    // 0x100 to 0x800. 7203 keeps market 1 despite its second object, 3002 stays as an entry but is
    // unlisted because of class 05, and the code 101 is found as 1001.
    const struct {
        const char* code;
        uint16_t market, bits;
        uint8_t listed;
        uint32_t delisting;
    } expected[] = {{"7203", 1, 0x100, 1, 0}, {"6758", 2, 0x200, 1, 0}, {"3000", 3, 0x400, 1, 0},
                    {"3001", 4, 0x800, 1, 0}, {"3002", 1, 0x100, 0, 0}, {"1001", 1, 0x100, 1, 0},
                    {"4000", 1, 0x100, 1, 0}};
    for (const auto& e : expected) {
        const BrokerMarketEntry* entry = FindMasterEntryByCode(entries.data(), count, TextToStockCode(e.code));
        ASSERT_NE(entry, nullptr) << e.code;
        EXPECT_EQ(entry->market, e.market) << e.code;
        EXPECT_EQ(entry->marketBits, e.bits) << e.code;
        EXPECT_EQ(entry->listed, e.listed) << e.code;
        EXPECT_EQ(entry->delistingDay, e.delisting) << e.code << ": an entry without a day clears it";
    }
}

TEST_F(BrokerMasterTest, SectorTable)
{
    EXPECT_EQ(BrokerSectorNumber("3700"), 18);
    EXPECT_EQ(BrokerSectorNumber("9050"), 36);
    // Industry 1234 still yields a usable sector, 1, so the stock 2300 with that industry is added
    // in the next test.
    EXPECT_EQ(BrokerSectorNumber("1234"), 1);
}

// New stocks are found again by later pieces: the table never holds a
// code twice, and ends sorted.
TEST_F(BrokerMasterTest, IssuesAddedOnceInCodeOrderAndExistingOnesUpdated)
{
    AddStock("5000");
    // Only 9000, 1300 and 2300 are new. 2000 fails on industry 9999, 2100 on an empty industry,
    // 2200 on an empty name and 12345 on its five characters. The second objects of 9000 and 1300
    // update the records just added, and 5000 was there before.
    const std::string text =
        Wrap(IssueObject("9000", "Z") + IssueObject("1300", "A") + IssueObject("9000", "Z2") + IssueObject("5000", "M") +
             IssueObject("2000", "B", "9999") + IssueObject("2100", "C", "") + IssueObject("2200", "", "3050") +
             IssueObject("2300", "D", "1234") + IssueObject("12345", "E") + IssueObject("1300", "A2", "3700", "0"));
    BrokerMasterChanges changes = {};
    // Without market entries there is no listing to check against, so an issue is judged by its
    // own fields alone.
    ApplyBrokerIssueMaster(text.c_str(), text.size(), nullptr, 0, &changes);
    EXPECT_EQ(changes.added, 3);
    ASSERT_EQ(g_stockTable->count, 4);
    const char* order[] = {"1300", "2300", "5000", "9000"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_stockTable->records[i].info.code, TextToStockCode(order[i])) << i;
    const StockInfoRecord& first = g_stockTable->records[0].info;
    EXPECT_STREQ(first.name, "A2");
    EXPECT_EQ(first.sector, 18);
    EXPECT_EQ(first.tradingUnit, 100) << "a unit of 0 keeps the one before";
    EXPECT_EQ(g_stockTable->records[1].info.sector, 1);
    EXPECT_STREQ(g_stockTable->records[3].info.name, "Z2");
}

TEST_F(BrokerMasterTest, WithMarketInformationOnlyListedIssuesAreAdded)
{
    std::vector<BrokerMarketEntry> entries;
    // 1400 has an entry, but place 05 makes it unlisted; 1500 has no entry at all. Both are kept
    // out.
    const int count = Merged(Wrap(MarketObject("1300", "01", "00") + MarketObject("1400", "01", "05")), &entries);
    const std::string text = Wrap(IssueObject("1300", "A") + IssueObject("1400", "B") + IssueObject("1500", "C"));
    BrokerMasterChanges changes = {};
    ApplyBrokerIssueMaster(text.c_str(), text.size(), entries.data(), count, &changes);
    EXPECT_TRUE(Has("1300"));
    EXPECT_FALSE(Has("1400"));
    EXPECT_FALSE(Has("1500"));
}

TEST_F(BrokerMasterTest, DelistingDayTodayDeletesTomorrowKeeps)
{
    AddStock("1300");
    AddStock("1400");
    AddStock("1500");
    std::vector<BrokerMarketEntry> entries;
    const int count = Merged(Wrap(MarketObject("1300", "01", "00", "01", "20261201") +
                                  MarketObject("1400", "01", "00", "01", "20261202")),
                             &entries);
    BrokerMasterChanges changes = {};
    // The day passed in counts as today: 20261201 is reached and deletes 1300, while 20261202 is
    // still ahead and keeps 1400.
    DeleteDelistedStocks(entries.data(), count, 20261201, &changes);
    EXPECT_FALSE(Has("1300"));
    EXPECT_TRUE(Has("1400"));
    EXPECT_TRUE(Has("1500")) << "absent from a small market master";
}

// The numbers of objects to generate, and whether unlisted and absent stocks must survive. The
// listed count decides: 2999 keeps them and 3000 deletes them, however many unlisted objects come
// along.
struct ThinMarketCase {
    const char* name;
    int listed;
    int unlisted;
    bool keeps;
};

// A large market master that lists hardly anything (an unexpected reply)
// must not delete the whole table.
TEST_F(BrokerMasterTest, ThinMarketMasterDeletesNothingButDelistings)
{
    const ThinMarketCase cases[] = {
        {"nothing listed", 0, 3500, true}, {"few listed", 2999, 500, true}, {"whole market", 3000, 10, false}};
    for (const ThinMarketCase& c : cases) {
        // The three cases share one global table, so each starts from an empty one.
        g_stockTable->count = 0;
        AddStock("0001");   // listed nowhere
        AddStock("0002");   // unlisted entry
        std::string objects = MarketObject("0002", "01", "05");
        // Dropping the leading 1 of 13000 to 15999 gives the codes 3000 to 5999, which never meet
        // 0001 or 0002.
        for (int i = 0; i < c.listed; ++i) objects += MarketObject(std::to_string(13000 + i).substr(1), "01", "00");
        // The remainder keeps the codes within A100 to A999, so 3500 objects repeat codes and
        // merge into at most 900 entries.
        for (int i = 0; i < c.unlisted; ++i) objects += MarketObject("A" + std::to_string(100 + i % 900), "01", "05");
        std::vector<BrokerMarketEntry> entries;
        const int count = Merged(Wrap(objects), &entries);
        BrokerMasterChanges changes = {};
        DeleteDelistedStocks(entries.data(), count, 20261201, &changes);
        EXPECT_EQ(Has("0001"), c.keeps) << c.name;
        EXPECT_EQ(Has("0002"), c.keeps) << c.name;
    }
}

TEST_F(BrokerMasterTest, MainIndicesPresentAnd1004Removed)
{
    AddStock("1004");
    AddStock("1002", 1);
    BrokerMasterChanges changes = {};
    EnsureMainIndices(&changes);
    for (const char* code : {"1001", "1002", "1003"}) {
        const int index = FindStockIndex(TextToStockCode(code));
        ASSERT_GE(index, 0) << code;
        EXPECT_EQ(g_stockTable->records[index].info.market, kIndexMarket);
        EXPECT_EQ(g_stockTable->records[index].info.listedMarkets, kIndexMarketBits);
    }
    EXPECT_FALSE(Has("1004"));
    // 1001 and 1003 are new; 1002 existed as a market 1 stock and is converted, which does not
    // count as an addition.
    EXPECT_EQ(changes.indicesAdded, 2);
}

TEST_F(BrokerMasterTest, FullTableAddsNothingButStillUpdates)
{
    g_stockTable->count = 0;
    // Writes the records directly and sets the count afterwards, so one sort does for the whole
    // table. The lowest code is 2000, which leaves 1500 and the indices 1001 to 1003 without a
    // record.
    for (int i = 0; i < kMaxStocks; ++i) {
        ClearStockRecord(i);
        char code[8];
        snprintf(code, sizeof code, "%04d", 2000 + i);
        g_stockTable->records[i].info.code = TextToStockCode(code);
    }
    g_stockTable->count = kMaxStocks;
    SortStockTable();
    const std::string text = Wrap(IssueObject("1500", "New") + IssueObject("2000", "Old"));
    BrokerMasterChanges changes = {};
    ApplyBrokerIssueMaster(text.c_str(), text.size(), nullptr, 0, &changes);
    EnsureMainIndices(&changes);
    EXPECT_EQ(changes.added + changes.indicesAdded, 0);
    EXPECT_FALSE(Has("1500"));
    EXPECT_STREQ(g_stockTable->records[FindStockIndex(TextToStockCode("2000"))].info.name, "Old");
}

TEST_F(BrokerMasterTest, MasterRepliesSavedOnlyWhenWholeAndAFailedWriteKeepsTheOldFile)
{
    const std::string good = Wrap(IssueObject("1300", "A") + IssueObject("1400", "B"));
    // Neither text has an error number, and the second shows that length alone does not make a
    // reply acceptable.
    EXPECT_EQ(SaveBrokerMasterReply("{\"sIssueCode\":\"1\"}", kBrokerIssueFile), -7);
    EXPECT_EQ(SaveBrokerMasterReply(("{\"x\":\"" + std::string(200, 'a') + "\"}").c_str(), kBrokerIssueFile), -7);
    // substr(1) drops the opening brace, so the text holds p_errno twice, 2 and then 0. The first
    // one decides.
    EXPECT_EQ(SaveBrokerMasterReply(("{\"p_errno\":\"2\"," + good.substr(1)).c_str(), kBrokerIssueFile), -14);
    EXPECT_FALSE(Exists(kBrokerIssueFile));
    EXPECT_EQ(SaveBrokerMasterReply(good.c_str(), kBrokerIssueFile), 0);
    EXPECT_EQ(ReadBytes(kBrokerIssueFile).size(), good.size());
    // A folder of the file's name: the write cannot replace it.
    std::filesystem::create_directories(FullPath("blocked.json"));
    // The same reply was saved above, so -9 can only come from the write.
    EXPECT_EQ(SaveBrokerMasterReply(good.c_str(), "blocked.json"), -9);
}

}  // namespace

// The stock-master tools: the market words of the quote page, the merge of
// the last day's price list and stock list, and the rebuild command around
// it (the requests answered by recording stand-ins).
#include "PriceDownloadFixture.h"
#include "observers/UiEventLog.h"
#include "support/StockCodes.h"

#include "online/CommLog.h"
#include "online/FailureCauseTexts.h"
#include "online/StockMasterTools.h"
#include "online/StockMasterToolsTexts.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include "fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {


// The order of the search list decides, not the place in the page: the second case has
// kTextWordTokyo first and still gives 7, the market of kTextWordTokyo1. A page without a known
// word gives 0.
TEST(QuotePageMarket, FirstWordOfTheFixedOrderBeforeTheNotes)
{
    // The search ends at this marker. The same word behind it changes neither a page without a
    // market, which stays 0, nor one already settled as 4.
    const std::string notes = kTextQuotePageEnd;
    struct Case {
        std::string page;
        int market;
    } cases[] = {
        {std::string("<td>") + kTextWordTokyo + "</td>", 4},
        {std::string(kTextWordTokyo) + " " + kTextWordTokyo1, 7},
        {std::string(kTextWordTokyo2) + kTextWordMothers, 9},
        {"JASDAQ", 10},
        {std::string(kTextWordNagoya1), 5},
        {std::string(kTextWordOsaka2) + kTextWordTokyo, 11},
        {std::string(kTextWordGrowth), 3},
        {std::string(kTextWordIndex), 6},
        {std::string("no market") + notes + kTextWordTokyo1, 0},
        {std::string(kTextWordTokyo) + notes + kTextWordTokyo1, 4},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMarketInQuotePage(c.page.data(), static_cast<int64_t>(c.page.size())), c.market) << c.page;
}

// Runs the merge on a master in memory, with the quote page download replaced by QuotePage. What
// QuotePage reads and records is static, because it is called through a plain function pointer
// without the fixture, so SetUp must put those values back for each test.
class StockMasterMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master_ = std::make_unique<StockInfoFile>();
        // Zero bytes make an empty master, with count 0 and no leftovers in the unused records.
        memset(master_.get(), 0, sizeof *master_);
        // The call table is global: it is saved before the download is replaced, and TearDown puts
        // it back for the tests that follow.
        saved_ = g_stockMasterToolCalls;
        g_stockMasterToolCalls.downloadQuotePage = QuotePage;
        quoteRequests_.clear();
        quotePage_ = kTextWordTokyo1;
        cancelOnQuote_ = false;
        quoteError_ = 12029;
        // The cancel state is global too; a press in an earlier test would otherwise still stand
        // at the next merge.
        ClearProgressCancel();
        ResetUiEventLog();
    }
    void TearDown() override { g_stockMasterToolCalls = saved_; }

    void AddRecord(const char* code, int16_t market)
    {
        // Appends without sorting, so tests add their codes in ascending order, as the master
        // keeps them.
        StockInfoRecord& record = master_->records[master_->count++];
        record = {};
        record.code = Code(code);
        strcpy(record.name, "old");
        record.market = market;
        record.sector = 9;
        record.tradingUnit = 100;
    }
    bool Merge(const std::string& list, const std::string& prices)
    {
        return ParseLastDayPriceList(master_.get(), list.data(), static_cast<int64_t>(list.size()), prices.data(),
                                     static_cast<int64_t>(prices.size()));
    }
    // Searches from the front and does not rely on the order; null when the code is absent.
    const StockInfoRecord* Find(const char* code) const
    {
        for (int i = 0; i < master_->count; ++i)
            if (master_->records[i].code == Code(code)) return &master_->records[i];
        return nullptr;
    }

    // Answers as the real download would: a pointer and length on success, null and an error code
    // on failure. The bytes belong to quotePage_ and hold only until that string changes.
    static const uint8_t* QuotePage(const char* path, uint32_t* length, uint32_t* error)
    {
        // One string holds all paths in order, so a single comparison checks which pages were
        // asked for and how often.
        quoteRequests_ += std::string(path) + ";";
        // The press falls in the middle of the download, and a page may still be returned after
        // it.
        if (cancelOnQuote_) OnProgressButton(kProgressCancelButton);
        if (quotePage_.empty()) {
            *error = quoteError_;
            return nullptr;
        }
        *length = static_cast<uint32_t>(quotePage_.size());
        return reinterpret_cast<const uint8_t*>(quotePage_.data());
    }

    std::unique_ptr<StockInfoFile> master_;
    StockMasterToolCalls saved_{};
    static inline std::string quoteRequests_;
    static inline std::string quotePage_;
    static inline bool cancelOnQuote_ = false;
    static inline uint32_t quoteError_ = 12029;
};

// 7203 has two rows, and the 500 shares of "n" outweigh the 100 of "t1", so its market becomes 5.
// The one row of 6758 is "t1", which is market 7.
constexpr char kPrices[] = "date,code,market,open,high,low,close,volume\r\n"
                           "20261204,7203,t1,1,1,1,1,100\r\n"
                           "20261204,7203,n,1,1,1,1,500\r\n"
                           "20261204,6758,t1,1,1,1,1,900\r\n"
                           "20261204,I1,i,1,1,1,1,900\r\n";

TEST_F(StockMasterMergeTest, KnownCodesUpdateInPlaceNewOnesGoInCodeOrderWithTheirMarket)
{
    AddRecord("1001", 6);
    AddRecord("6758", 7);
    // The last three columns go to listedMarkets, sector and tradingUnit, so the row of 6758 gives
    // 128, 17 and 10. 3000 has no price row and needs the quote page; 1050 has none either but
    // gets market 6 without a request.
    const std::string list = "code,name,reading,a,b,c\r\n"
                             "7203,Toyota,toyota,64,16,100\r\n"
                             "6758,Sony,sony,128,17,10\r\n"
                             "3000,Quoted,q,1,2,3\r\n"
                             "1050,Index,i,0,0,0\r\n";
    ASSERT_TRUE(Merge(list, kPrices));
    // Two records were there and three are new. The heading line adds none, and 1001 stays
    // although the list does not name it.
    ASSERT_EQ(master_->count, 5);
    const char* order[] = {"1001", "1050", "3000", "6758", "7203"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(master_->records[i].code, Code(order[i]));
    const StockInfoRecord* sony = Find("6758");
    EXPECT_STREQ(sony->name, "Sony");
    EXPECT_EQ(sony->market, 7);
    EXPECT_EQ(sony->listedMarkets, 128);
    EXPECT_EQ(sony->sector, 17);
    EXPECT_EQ(sony->tradingUnit, 10);
    EXPECT_EQ(Find("7203")->market, 5);   // the row of greatest volume
    EXPECT_EQ(Find("3000")->market, 7);   // from the quote page
    EXPECT_EQ(Find("1050")->market, 6);
    // Only the stock whose market was still open cost a request.
    EXPECT_EQ(quoteRequests_, "/q?s=3000;");
}

TEST_F(StockMasterMergeTest, RowsThatCannotBeUsedChangeNothingAndBadNumbersKeepTheValue)
{
    AddRecord("6758", 7);
    const std::string longName(100, '\x82');   // 50 double-byte lead bytes ...
    std::string name;
    // 80 bytes in all, more than the name can hold. The cut leaves 62 bytes, 31 whole characters;
    // a 63rd byte would be half of one.
    for (int i = 0; i < 40; ++i) name += "\x83\x41";   // 40 katakana A
    // The first row has no name and the second a code of five characters, so both are passed over.
    // The third is usable, but its numbers are too large, negative and too long for 64 bits, so
    // the new record keeps its starting values.
    const std::string list = "6758,,sony,1,2,3\r\n"
                             "12345,Long,l,1,2,3\r\n"
                             "7203," + name + ",t,70000,-1,99999999999999999999999999\r\n";
    ASSERT_TRUE(Merge(list, kPrices));
    ASSERT_EQ(master_->count, 2);
    EXPECT_STREQ(Find("6758")->name, "old");
    const StockInfoRecord* toyota = Find("7203");
    // Stops the test here, because the lines below read through the pointer.
    ASSERT_NE(toyota, nullptr);
    EXPECT_EQ(strlen(toyota->name), 62u);   // whole characters only
    EXPECT_EQ(toyota->listedMarkets, 0);
    EXPECT_EQ(toyota->sector, kNewRecordSector);
    EXPECT_EQ(toyota->tradingUnit, kNewRecordTradingUnit);
}

TEST_F(StockMasterMergeTest, UnknownMarketLeavesTheStockOutAndAFullMasterTakesNoMore)
{
    // An empty page makes QuotePage report a failure. The merge goes on and succeeds, but a stock
    // without a market is not added.
    quotePage_.clear();
    ASSERT_TRUE(Merge("3000,Unknown,u,1,2,3\r\n", kPrices));
    EXPECT_EQ(master_->count, 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);   // the failed download is told

    quotePage_ = kTextWordTokyo;
    // Leaves exactly one record free.
    for (int i = 0; i < kMaxStocks - 1; ++i) {
        char code[8];
        snprintf(code, sizeof code, "%04d", 5000 + i);
        AddRecord(code, 4);
    }
    // 3000 takes the last free record and moves the others up by one. 3001 finds no room, which is
    // not a failure: the merge still returns true, and 5000 stands directly behind 3000.
    ASSERT_TRUE(Merge("3000,A,a,1,2,3\r\n3001,B,b,1,2,3\r\n", kPrices));
    EXPECT_EQ(master_->count, kMaxStocks);
    EXPECT_EQ(master_->records[0].code, Code("3000"));
    EXPECT_EQ(master_->records[1].code, Code("5000"));
}

TEST_F(StockMasterMergeTest, CancelEndsTheRunAsCancelled)
{
    // The page itself arrives and names a market, so only the press can end this run. It is
    // noticed before 3001 is asked for.
    cancelOnQuote_ = true;
    EXPECT_FALSE(Merge("3000,A,a,1,2,3\r\n3001,B,b,1,2,3\r\n", kPrices));
    EXPECT_EQ(quoteRequests_, "/q?s=3000;");
}

// A quote page that could not be had: a stop of the user ends the merge
// with no box at all; a failure is told with its cause in words.
TEST_F(StockMasterMergeTest, AStopAtTheQuotePageShowsNoBoxAFailureItsCause)
{
    quotePage_.clear();
    cancelOnQuote_ = true;
    // The download reports the stop as its error, and the merge must not tell the user about a
    // stop of their own.
    quoteError_ = kNetErrorStopped;
    EXPECT_FALSE(Merge("3000,A,a,1,2,3\r\n3001,B,b,1,2,3\r\n", kPrices));
    EXPECT_EQ(g_uiEventLog.messages, 0) << g_uiEventLog.lastMessage;

    // Both the press and its error code must go, or the second merge would not be a plain failure.
    // No message has been counted so far, so exactly one is expected after it.
    ClearProgressCancel();
    cancelOnQuote_ = false;
    quoteError_ = 12029;
    // A failed page costs only its own stock, so the merge still succeeds; the message names both
    // the cause and the code.
    EXPECT_TRUE(Merge("3000,A,a,1,2,3\r\n", kPrices));
    ASSERT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(kTextCauseUnreachable), std::string::npos)
        << g_uiEventLog.lastMessage;
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("3000"), std::string::npos);
}

// --- The command ---------------------------------------------------------------

class StockMasterRebuildTest : public PriceDownloadTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and goes last: TearDown restores the calls before it runs
        // the base's own.
        PriceDownloadTest::SetUp();
        saved_ = g_stockMasterToolCalls;
        // No quote page can be had in these tests, so a market has to come from the price list or
        // from the code itself.
        g_stockMasterToolCalls.downloadQuotePage = [](const char*, uint32_t*, uint32_t* error) -> const uint8_t* {
            *error = 12029;
            return nullptr;
        };
        // Stands for the file dialog; an empty path plays the user who closes it without a choice.
        // The lambda captures nothing so that it can become a function pointer, hence the static
        // listPath_.
        g_stockMasterToolCalls.chooseStockList = [](char* path, size_t size) {
            if (listPath_.empty()) return false;
            snprintf(path, size, "%s", listPath_.c_str());
            return true;
        };
        // This date picks the price list: 2026-12-04 leads to /data/2026/20261204.zip.
        g_settings.lastPriceDate = PackDate(2026, 12, 4);
        listPath_ = root_ + "/list.zip";
        WriteZipArchive(listPath_, {{"list.txt", "7203,Toyota,t,1,2,100\r\n"}});
        ResetUiEventLog();
    }
    void TearDown() override
    {
        g_stockMasterToolCalls = saved_;
        PriceDownloadTest::TearDown();
    }
    // Writes a master file with the first count codes, at most the six listed here, all with
    // market 4.
    void WriteMaster(int count)
    {
        auto master = std::make_unique<StockInfoFile>();
        // The whole structure goes to the file, so the unused records must have known bytes as
        // well.
        memset(master.get(), 0, sizeof *master);
        const char* codes[] = {"1001", "1002", "1301", "1332", "6758", "9984"};
        for (int i = 0; i < count; ++i) {
            master->records[i].code = Code(codes[i]);
            strcpy(master->records[i].name, codes[i]);
            master->records[i].market = 4;
        }
        master->count = count;
        WriteBytes("BASEDATA/stockinf.dat", master.get(), sizeof *master);
    }
    StockMasterToolCalls saved_{};
    static inline std::string listPath_;
};

TEST_F(StockMasterRebuildTest, WritesTheWholeMasterAndMergesItIntoTheTable)
{
    WriteMaster(6);
    Serve("classic", "/data/2026/20261204.zip", ZipOf("20261204.txt", kPrices));
    EXPECT_EQ(CreateStockMasterFromPriceList(), MasterRebuild::Done);
    ASSERT_EQ(Paths(), std::vector<std::string>{"/data/2026/20261204.zip"});
    EXPECT_EQ(requests_[0].user, "user@mail.example");
    const std::vector<uint8_t> bytes = ReadBytes("BASEDATA/stockinf.dat");
    // The size does not depend on the count: seven stocks still fill a file with room for all
    // records.
    ASSERT_EQ(bytes.size(), 780004u);
    const StockInfoFile* written = reinterpret_cast<const StockInfoFile*>(bytes.data());
    // Six records and the new 7203, which goes between 6758 and 9984 to index 5. The first record,
    // 1001, was written with market 4 and comes out as 6, though neither list names it.
    ASSERT_EQ(written->count, 7);
    EXPECT_EQ(written->records[0].market, 6);
    EXPECT_EQ(written->records[0].listedMarkets, 0x80);
    EXPECT_EQ(written->records[5].code, Code("7203"));
    EXPECT_EQ(written->records[5].market, 5);
    // The table in memory has to take the new stock over as well, not just the file.
    EXPECT_EQ(g_stockTable->count, 7);
    EXPECT_GE(FindStockIndex(Code("7203")), 0);
}

TEST_F(StockMasterRebuildTest, AMasterThatCannotBeReadStopsTheRebuild)
{
    WriteMaster(6);
    // Read before the fault is installed, which would hit this file.
    const std::vector<uint8_t> before = ReadBytes("BASEDATA/stockinf.dat");
    Serve("classic", "/data/2026/20261204.zip", ZipOf("20261204.txt", kPrices));
    InstallFileFault(
        [](FileOperation operation, const char* path, void*) -> int32_t {
            // Error 5 for opening the master alone; 0 lets every other operation through, so the
            // price list can still arrive.
            return operation == FileOperation::Open && path && strstr(path, "stockinf.dat") ? 5 : 0;
        },
        nullptr);
    EXPECT_EQ(CreateStockMasterFromPriceList(), MasterRebuild::MasterUnreadable);
    // Taken off before the master is read back for the comparison.
    RemoveFileFault();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, "stockinf.dat"), nullptr);
    EXPECT_EQ(ReadBytes("BASEDATA/stockinf.dat"), before);
}

TEST_F(StockMasterRebuildTest, NoPriceListOrNoChosenListWritesNothing)
{
    WriteMaster(6);
    const std::vector<uint8_t> before = ReadBytes("BASEDATA/stockinf.dat");
    // Nothing is served yet, so the price list is what fails here. The second run has it, and
    // fails only for want of a chosen stock list.
    EXPECT_EQ(CreateStockMasterFromPriceList(), MasterRebuild::NoPriceList);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    Serve("classic", "/data/2026/20261204.zip", ZipOf("20261204.txt", kPrices));
    listPath_.clear();
    EXPECT_EQ(CreateStockMasterFromPriceList(), MasterRebuild::Cancelled);
    EXPECT_EQ(ReadBytes("BASEDATA/stockinf.dat"), before);
}

}  // namespace

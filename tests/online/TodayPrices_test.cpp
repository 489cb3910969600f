// Today's prices of all stocks against a broker the test plays: the wanted
// day and its stamp, the batches, the retry, the stop, Cancel, and the
// series and records that take the bars.
#include "BrokerTestSupport.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerStop.h"
#include "online/TodayPrices.h"
#include "online/TodayPricesTexts.h"
#include "platform/ProgressWindow.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Plays a scripted broker to the run that fetches the day's price for the stocks of the table, and
// checks what the run leaves in the daily files, the records and the settings. The fixture points
// the run's two hooks at FakeFetch and FakeLogin, which find the current test's FakeBroker through
// s_broker. A broker test fills the table with MakeTable, sets the script, calls Run and then
// compares requests, count, files and records. The wanted day and the progress texts are checked
// apart, as plain functions that need no broker.
constexpr PackedStockCode kNikkeiApi = PackCode('1', '0', '1', 0);
constexpr PackedStockCode kTopixApi = PackCode('1', '5', '1', 0);
constexpr PackedStockCode kGrowthApi = PackCode('1', '7', '8', 0);

// The broker as the test plays it: every requested code gets a quote whose
// current price is its position in the request plus 1000 (0 for the codes
// in noTrade); results are taken from a script, then 0.
struct FakeBroker {
    // One entry per call, retries included, so a batch asked for twice stands here twice.
    std::vector<std::vector<PackedStockCode>> requests;
    // Indexed by the number of the call, not of the batch: a retry takes the next entry.
    std::vector<int32_t> results;
    std::vector<PackedStockCode> noTrade;
    std::vector<PackedStockCode> impossible;   // their quote's high lies below its low
    // Rows the reply reader refused (numbers that fit no price, a code twice).
    std::vector<std::pair<PackedStockCode, PriceRowFault>> refused;
    int logins = 0;
    // Runs once the entries are filled and just before the fetch returns, so a Cancel pressed here
    // meets a batch whose quotes have already arrived.
    std::function<void(int request)> afterRequest;
};
// FakeFetch and FakeLogin are free functions without a context argument, so this pointer is their
// only way to the test's broker. It is set from SetUp to TearDown.
FakeBroker* s_broker = nullptr;

int32_t FakeFetch(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries, int capacity)
{
    if (count > capacity) return kBrokerInvalidParameter;
    const int request = static_cast<int>(s_broker->requests.size());
    s_broker->requests.emplace_back(codes, codes + count);
    const int32_t result = request < static_cast<int>(s_broker->results.size()) ? s_broker->results[request] : 0;
    for (int i = 0; i < count; ++i) {
        entries[i] = BrokerQuoteEntry{};
        entries[i].code = codes[i];
        // A failed request leaves entries that hold their code alone, with no price the run could
        // take by mistake.
        if (result != kBrokerOk) continue;
        bool traded = true;
        for (PackedStockCode code : s_broker->noTrade) traded &= code != codes[i];
        entries[i].date = GetTodayPacked();
        entries[i].open = 990;
        entries[i].high = 1200;
        entries[i].low = 980;
        // The position counts within one request, so 1000 comes again at the start of each batch.
        // In the first batch stock 2000 stands behind four indices and gets 1004.
        entries[i].current = traded ? 1000 + i : 0;
        entries[i].volume = 7000;
        // A high of 1 under the low of 980 breaks the order of the bar while each number alone
        // could still be a price.
        for (PackedStockCode code : s_broker->impossible)
            if (code == codes[i]) entries[i].high = 1;
        // The whole quote is replaced: the entry keeps its code and the day, and its second value
        // carries the fault's number where a good quote has prices.
        for (const auto& [code, fault] : s_broker->refused)
            if (code == codes[i]) entries[i] = BrokerQuoteEntry{code, static_cast<uint32_t>(fault), 0, GetTodayPacked()};
    }
    if (s_broker->afterRequest) s_broker->afterRequest(request);
    return result;
}

int32_t FakeLogin()
{
    ++s_broker->logins;
    return kBrokerOk;
}

class TodayPricesTest : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        s_broker = &broker_;
        g_todayPriceHooks = {FakeFetch, FakeLogin};
        // Tuesday 2026-12-01 10:15:30.
        SetClock(2026, 12, 1, 10, 15, 30);
        // Monday, the day before the clock's. A run that ends early must leave this date as it is,
        // which the stop and Cancel tests check.
        g_settings.lastPriceDate = PackDate(2026, 11, 30);
    }
    void TearDown() override
    {
        // The hooks go first and the pointer last, so no hooked call can find s_broker null.
        ResetTodayPriceHooks();
        ClearProgressCancel();
        s_broker = nullptr;
        BrokerTest::TearDown();
    }
    // The indices "1001" and "1004" and count stocks from "2000" on, each
    // with a history of three bars ending on Monday.
    void MakeTable(int count)
    {
        std::vector<std::string> codes = {"1001", "1004"};
        for (int i = 0; i < count; ++i) codes.push_back(std::to_string(2000 + i));
        for (const std::string& code : codes) {
            const int index = g_stockTable->count++;
            ClearStockRecord(index);
            // The record gets its code but no bar count, though its file holds three bars. A later
            // count of 4 therefore shows that the run wrote the record, and 0 that it left it
            // alone.
            g_stockTable->records[index].info.code = Code(code.c_str());
            SeriesBuffer history = MakeSeries(Code(code.c_str()), 3, PackDate(2026, 11, 28), 500);
            ASSERT_EQ(WriteDailyFile(Code(code.c_str()), history.get()), 0);
        }
        SortStockTable();
    }
    SeriesBuffer Load(const char* code)
    {
        SeriesBuffer series = NewSeriesBuffer();
        LoadDailySeries(Code(code), series.get());
        return series;
    }
    // Looks the stock up by code each time, because MakeTable sorts the table after filling it and
    // a position from before the sort may belong to another stock.
    const StockRecord& Record(const char* code) { return g_stockTable->records[FindStockIndex(Code(code))]; }
    int32_t Run()
    {
        // No run can count -1 stocks, so a run that never sets the count fails the comparison.
        int32_t count = -1;
        FetchTodayPricesForAll(&count);
        return count;
    }

    FakeBroker broker_;
};

TEST(TodayPriceDay, WantedDayAndStamp)
{
    const struct {
        const char* name;
        // The last number is the weekday, counted from Sunday as 0. A stamp packs the time as
        // hour, minute and second, one byte each for the last two: 10:15:30 gives 655360 + 3840 +
        // 30 = 659230.
        LocalTime now;
        PackedDate day;
        int32_t stamp;
    } cases[] = {
        {"Monday before nine: the Friday before", {2026, 12, 7, 8, 30, 0, 1}, PackDate(2026, 12, 4), kLastBarFinished},
        {"trading day, mid-morning", {2026, 12, 1, 10, 15, 30, 2}, PackDate(2026, 12, 1), 10 << 16 | 15 << 8 | 30},
        {"trading day after four", {2026, 12, 1, 16, 0, 0, 2}, PackDate(2026, 12, 1), kLastBarFinished},
        {"Sunday noon", {2026, 12, 6, 12, 0, 0, 0}, PackDate(2026, 12, 4), kLastBarFinished},
        {"New Year's day", {2027, 1, 1, 12, 0, 0, 5}, PackDate(2026, 12, 30), kLastBarFinished},
    };
    for (const auto& c : cases) {
        const TodayPriceDay wanted = WantedTradingDay(c.now);
        EXPECT_EQ(wanted.day, c.day) << c.name;
        EXPECT_EQ(wanted.stamp, c.stamp) << c.name;
    }
}

TEST(TodayPriceProgress, StagesAndTimeLeft)
{
    // One stage per batch of 120, rounded up: 3900 / 120 is 32.5, so 33. No stocks still give one
    // stage, which keeps the total above zero.
    EXPECT_EQ(TodayPriceStages(3900), 33);
    EXPECT_EQ(TodayPriceStages(0), 1);
    const struct {
        uint32_t elapsedMs;
        int done, total;
        const char* expected;
    } cases[] = {
        {2000, 1, 10, "残り18秒 (1/10)"},
        {10000, 2, 40, "残り3分10秒 (2/40)"},
        {5000, 10, 10, "残り0秒 (10/10)"},
    };
    for (const auto& c : cases) {
        char text[96];
        // The time left is the average per finished stage times the stages to go. 10000 ms for 2
        // of 40 is 5000 ms each, and 38 more make 190 seconds, or 3 minutes 10.
        FormatTimeLeft(c.elapsedMs, c.done, c.total, text, sizeof text);
        char expected[96];
        // The expectations are written in UTF-8 here; the program's texts are code page 932.
        if (c.elapsedMs == 10000) snprintf(expected, sizeof expected, kTextMinutesLeft, 3, 10, 2, 40);
        else snprintf(expected, sizeof expected, kTextSecondsLeft, c.elapsedMs == 2000 ? 18 : 0, c.done, c.total);
        EXPECT_STREQ(text, expected) << c.expected;
    }
}

TEST_F(TodayPricesTest, EveryStockTakesTheBarOfTheDayInBatchesOf120)
{
    MakeTable(250);
    broker_.noTrade = {Code("2005")};
    // The table holds 252 stocks, and 2005 has a current price of 0, which counts as no trade: 251
    // are left.
    EXPECT_EQ(Run(), 2 + 250 - 1) << "every stock in the table but the one without a trade";
    ASSERT_EQ(broker_.requests.size(), 3u);
    const std::vector<PackedStockCode>& first = broker_.requests[0];
    ASSERT_EQ(first.size(), 120u);
    EXPECT_EQ(first[0], kNikkeiApi);
    EXPECT_EQ(first[1], kTopixApi);
    EXPECT_EQ(first[2], kGrowthApi);
    EXPECT_EQ(first[3], PackCode('1', '7', '9', 0)) << "1004 goes under its broker code";
    EXPECT_EQ(broker_.requests[1].size(), 120u);
    // The request list has 3 + 251 = 254 codes. Two batches of 120 take 240 of them and the last
    // gets 14.
    EXPECT_EQ(broker_.requests[2].size(), 3u + 251u - 240u) << "the three indices, then 1004 and the 250 stocks";

    const SeriesBuffer series = Load("2000");
    ASSERT_EQ(series->count, 4);
    const DailyBar& bar = series->bars[3];
    EXPECT_EQ(bar.date, PackDate(2026, 12, 1));
    EXPECT_EQ(bar.close, 1000 + 4);
    EXPECT_EQ(bar.volume, 7000);
    const StockRecord& record = Record("2000");
    EXPECT_EQ(record.dailyBarCount, 4);
    EXPECT_EQ(record.lastBarDate, PackDate(2026, 12, 1));
    EXPECT_EQ(record.staleMark, 10 << 16 | 15 << 8 | 30);
    EXPECT_TRUE(SameBar(record.lastBar, bar));
    EXPECT_EQ(Load("2005")->count, 3) << "no trade yet: untouched";
    EXPECT_EQ(Record("2005").dailyBarCount, 0);
    // 1002 and 1003 are asked for with the other indices, so quotes for them do arrive. The run
    // has to drop them rather than start files for stocks without a record.
    EXPECT_FALSE(Exists("DAY/1002")) << "an index the table does not hold gets no file";
    EXPECT_FALSE(Exists("DAY/1003"));
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 12, 1));
    EXPECT_TRUE(Exists("stock.dat"));
    EXPECT_FALSE(IsProgressWindowOpen());
}

TEST_F(TodayPricesTest, AFailedBatchIsRetriedOnceAfterALoginAndSkippedWhenItFailsAgain)
{
    MakeTable(250);
    // Five calls for three batches: the first fails and its retry succeeds, the second fails twice
    // with different errors, and the third runs past the script and gets 0.
    broker_.results = {kBrokerNetworkError, kBrokerOk, kBrokerPriceError, kBrokerJsonError};
    const int32_t count = Run();
    ASSERT_EQ(broker_.requests.size(), 5u);
    EXPECT_EQ(broker_.requests[1], broker_.requests[0]) << "the retry asks for the same batch";
    EXPECT_EQ(broker_.requests[3], broker_.requests[2]);
    EXPECT_EQ(broker_.logins, 2);
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 2u * kTodayPriceRetryMs);
    // Batch one gives 120 less the two indices without a record, 118, and batch three gives its
    // 14: together 132.
    EXPECT_EQ(count, 120 - 1 - 2 + 15) << "the second batch failed twice; 1002 and 1003 are not in the table";
    EXPECT_EQ(g_lastTodayPriceRun.failed, 1);
    // Stock 2127 stands at position 4 + 127 = 131 of the list, inside the second batch, which
    // covers 120 to 239.
    EXPECT_EQ(Load(std::to_string(2000 + 117 + 10).c_str())->count, 3) << "a stock of the skipped batch";
    EXPECT_EQ(g_uiEventLog.messages, 1) << "the failed request is told once";
}

TEST_F(TodayPricesTest, AQuoteThatCannotBeAPriceChangesNoFileAndIsCounted)
{
    MakeTable(10);
    broker_.impossible = {Code("2003"), Code("2007")};
    const std::vector<uint8_t> before = ReadBytes("DAY/2003");
    // Called for its effect: it empties the tally, so the one taken after the run counts the rows
    // of this run alone.
    TakeRefusedRows();
    EXPECT_EQ(Run(), 12 - 2);
    // Compared byte for byte, since a bar count of 3 alone would not show a bar that was
    // overwritten.
    EXPECT_EQ(ReadBytes("DAY/2003"), before);
    EXPECT_EQ(Load("2007")->count, 3);
    const RefusedRowTally tally = TakeRefusedRows();
    EXPECT_EQ(tally.count, 2);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::HighLowOrder)], 2);
}

TEST_F(TodayPricesTest, RowsTheReplyReaderRefusedAreNotedForTheRunsReport)
{
    MakeTable(10);
    broker_.refused = {{Code("2003"), PriceRowFault::PriceOutOfRange}, {Code("2007"), PriceRowFault::Duplicate}};
    const std::vector<uint8_t> before = ReadBytes("DAY/2003");
    TakeRefusedRows();
    EXPECT_EQ(Run(), 12 - 2);
    EXPECT_EQ(ReadBytes("DAY/2003"), before);
    EXPECT_EQ(Load("2007")->count, 3);
    const RefusedRowTally tally = TakeRefusedRows();
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::PriceOutOfRange)], 1);
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::Duplicate)], 2);
    // 2003 comes before 2007 in the request, so its file is the first source noted.
    EXPECT_STREQ(tally.firstSource, "DAY\\2003");
}

TEST_F(TodayPricesTest, AStopEndsTheWalkAndKeepsThePriceDate)
{
    MakeTable(250);
    // The second entry answers the second batch. A stop is no failure to be mended, so neither a
    // login nor a retry may follow it.
    broker_.results = {kBrokerOk, kBrokerStopped};
    const int32_t count = Run();
    EXPECT_EQ(broker_.requests.size(), 2u) << "no retry after a stop, no later batch";
    EXPECT_EQ(broker_.logins, 0);
    // The first batch was written before the stop came: 120 codes less 1002 and 1003.
    EXPECT_EQ(count, 118);
    EXPECT_TRUE(g_lastTodayPriceRun.stopped);
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 11, 30));
}

TEST_F(TodayPricesTest, CancelKeepsWhatWasWrittenAndThePriceDate)
{
    MakeTable(250);
    broker_.afterRequest = [](int request) {
        // Cancel is pressed while the first batch is being fetched. The run still writes the
        // quotes in hand, 118 of them, and asks for no second batch.
        if (request == 0) OnProgressButton(kProgressCancelButton);
    };
    const int32_t count = Run();
    EXPECT_EQ(broker_.requests.size(), 1u);
    EXPECT_EQ(count, 118);
    EXPECT_TRUE(g_lastTodayPriceRun.cancelled);
    EXPECT_EQ(Load("2000")->count, 4);
    EXPECT_EQ(Record("2000").lastBarDate, PackDate(2026, 12, 1));
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 11, 30));
}

// A series that loads empty while its file holds bars could not be read:
// one day's bar must never take the place of its history. A stock without
// a file yet gets its first bar.
TEST_F(TodayPricesTest, AHistoryThatCannotBeReadIsNeverShrunk)
{
    MakeTable(3);
    // Stock 2100 gets a record but no file, the one case in which an empty series is the truth.
    const int index = g_stockTable->count++;
    ClearStockRecord(index);
    g_stockTable->records[index].info.code = Code("2100");
    SortStockTable();
    // The cache must be empty, or the run could take the series from memory and never meet the
    // read fault.
    FlushAndFreeDailyCache();
    const std::vector<uint8_t> history = ReadBytes("DAY/2001");
    // The plan lives on this stack and is armed by address, so it has to be disarmed before the
    // test returns.
    FileFaultPlan unreadable;
    unreadable.operation = FileOperation::Read;
    ArmFileFault(&unreadable);
    const int32_t count = Run();
    // Disarmed before the flush and the checks, which need working files. The flush then writes
    // out whatever the run left in the cache, so a shrunken history would show in the bytes.
    DisarmFileFault();
    FlushDailyCache();
    // Proves that the run really met the fault. Without a failed read, the unchanged file would
    // say nothing.
    EXPECT_GE(unreadable.matchingCalls.load(), 1);
    EXPECT_EQ(ReadBytes("DAY/2001"), history);
    EXPECT_EQ(Record("2001").dailyBarCount, 0) << "no record write";
    EXPECT_EQ(Record("2001").lastBarDate, 0u);
    EXPECT_EQ(count, 1) << "only the stock without a file";
    EXPECT_EQ(Load("2100")->count, 1);
}

}  // namespace

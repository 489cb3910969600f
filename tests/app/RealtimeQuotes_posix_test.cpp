// Live quotes merged into today's bar on a demo market, and the list-update
// queue behind a dropped-down group combo. The spreadsheet link's price
// rows reach the same merge through ParseRssMessage.
#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "analysis/Groups.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameDisplay_posix.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameView.h"
#include "app/LayerHooks.h"
#include "app/RealtimeQuotes.h"
#include "chart/PriceScale.h"
#include "chart/TimeBack.h"
#include "demodata/DemoMarket.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/RssLink.h"
#include "online/RssMessages.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds quotes to ApplyRealtimeQuote on a freshly written demo market and checks the places a
// merged quote must reach: the stock's record, its daily series, a chart that shows it and the
// queue of pending list updates. A quote for a new day appends a bar and a later one of the same
// day replaces it, so many checks compare bar counts before and after. The clock is fixed at ten
// on the morning of this date, since the merge refuses quotes dated after today. The tables,
// settings and queue are globals, which the fixture rebuilds for each test.
constexpr PackedDate kToday = PackDate(2026, 12, 1);   // the trading day after the demo's last
// The hour sits above the low 16 bits, so ten o'clock is 655360 and adding a small number gives a
// later time within the same hour. The last test gets this same value from the text 10:00:00.
constexpr int32_t kTenAm = 10 << 16;

class RealtimeQuoteTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The market files must exist before the loads below, which fill the stock table and what
        // is built on it.
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 10, .years = 1}, &summary_));
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        InitDefaultScreenSettings(&g_settings);
        ASSERT_TRUE(InitGroups());
        ASSERT_EQ(InitAdvanceDecline(), 1);
        ASSERT_TRUE(AllocReferenceSeries());
        InstallLayerHooks();
        g_frame = FrameState{};
        ResetFrameState();
        // The client size is set after the reset so that the reset cannot overwrite it.
        g_frame.clientWidth = 1200;
        g_frame.clientHeight = 900;
        ResetFrameDisplayLog();
        ASSERT_TRUE(AllocChartSlotContexts());
        ASSERT_TRUE(AllocRealtimeQuoteSeries());
        g_listUpdateQueue = ListUpdateQueue{};
        // The override is global and would outlast the test, so TearDown switches it off.
        g_platformTestHooks.clockOverride = true;
        g_platformTestHooks.clock = LocalTime{2026, 12, 1, 10, 0, 0, 2};
        ResetUiEventLog();
    }
    void TearDown() override
    {
        g_platformTestHooks.clockOverride = false;
        // Released in the reverse order of SetUp, with the data folder last.
        FreeRealtimeQuoteSeries();
        FreeChartSlotContexts();
        FreeReferenceSeries();
        FreeAdvanceDecline();
        FreeGroupTables();
        FreeSplitTable();
        DataFolderTest::TearDown();
    }

    // Skips the first four records of the table. The tests use 0 to 5, within the ten stocks the
    // demo market is asked for.
    static PackedStockCode Stock(int n) { return g_stockTable->records[4 + n].info.code; }
    // The code must be in the table, because the index found is used as it is. The reference shows
    // later merges too, so a test that needs the old values has to copy the record.
    static StockRecord& Record(PackedStockCode code) { return g_stockTable->records[FindStockIndex(code)]; }
    static std::string DayPath(PackedStockCode code) { return std::string("DAY\\") + StockCodeToText(code); }

    // Loads the series anew at each call, so a count taken before a merge can be compared with one
    // taken after it.
    static PriceSeries Series(PackedStockCode code)
    {
        PriceSeries series = {};
        LoadDailySeries(code, &series);
        return series;
    }

    DemoMarketSummary summary_ = {};
};

// Builds a consistent bar around the price, which becomes the close: 1000 gives open 990, high
// 1020 and low 970. The bar is dated today whatever date the caller passes to the merge beside it.
DailyBar Quote(int32_t price, int32_t volume)
{
    return DailyBar{kToday, price - 10, price + 20, price - 30, price, volume};
}

TEST_F(RealtimeQuoteTest, EdgeCasesOfTheMerge)
{
    struct Case {
        const char* name;
        PackedStockCode code;
        PackedDate date;
        bool expected;
    };
    const PackedStockCode stock = Stock(0);
    // Copied before the loop, because the accepted quote moves the record's date to today.
    const PackedDate last = Record(stock).lastBarDate;
    ASSERT_EQ(last, summary_.lastDate);
    ASSERT_EQ(Record(stock).staleMark, kLastBarFinished);
    // The order matters: the accepted case comes last, since it adds a bar for today and the
    // refusals before it rely on the demo's last day still being the newest.
    const Case cases[] = {
        {"unknown stock", PackCode('9', '9', '9', '8'), kToday, false},
        {"before the last bar", stock, last - 1, false},
        {"after today", stock, PackDate(2026, 12, 2), false},
        {"the closed last day", stock, last, false},
        {"today", stock, kToday, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Series(stock).count;
        DailyBar bar = Quote(1000, 5000);
        EXPECT_EQ(ApplyRealtimeQuote(c.code, bar, c.date, kTenAm), c.expected);
        // Only the accepted quote may add a bar. For the unknown code this checks that a known
        // stock was not touched in its place.
        EXPECT_EQ(Series(stock).count, before + (c.expected ? 1 : 0));
    }
    const StockRecord& record = Record(stock);
    EXPECT_EQ(record.lastBarDate, kToday);
    EXPECT_EQ(record.staleMark, kTenAm);
    EXPECT_EQ(record.lastBar.close, 1000);
    EXPECT_EQ(record.lastBar.date, kToday);
    EXPECT_EQ(record.dailyBarCount, Series(stock).count);
    const PriceSeries series = Series(stock);
    EXPECT_EQ(series.bars[series.count - 1].close, 1000);
    EXPECT_EQ(series.bars[series.count - 1].volume, 5000);
}

TEST_F(RealtimeQuoteTest, TheSameQuoteTwiceMovesOnlyItsTimeForward)
{
    const PackedStockCode stock = Stock(1);
    ASSERT_TRUE(ApplyRealtimeQuote(stock, Quote(800, 100), kToday, kTenAm));
    const int count = Series(stock).count;
    // False here means that the bar did not change, not that the quote was ignored: the time still
    // moves on. The next call, with an earlier time, must not turn it back.
    EXPECT_FALSE(ApplyRealtimeQuote(stock, Quote(800, 100), kToday, kTenAm + 5));
    EXPECT_EQ(Record(stock).staleMark, kTenAm + 5);
    EXPECT_FALSE(ApplyRealtimeQuote(stock, Quote(800, 100), kToday, kTenAm));
    EXPECT_EQ(Record(stock).staleMark, kTenAm + 5);
    EXPECT_EQ(Series(stock).count, count);
    // A changed price on the same day counts as a change but replaces today's bar, so the count
    // stays and index count - 1 is still the last bar.
    EXPECT_TRUE(ApplyRealtimeQuote(stock, Quote(810, 200), kToday, kTenAm + 9));
    EXPECT_EQ(Series(stock).count, count);
    EXPECT_EQ(Series(stock).bars[count - 1].close, 810);
}

TEST_F(RealtimeQuoteTest, TheMainIndexKeepsItsHigherVolumeOtherStocksTakeTheQuotes)
{
    const PackedStockCode index = PackCode('1', '0', '0', '1');
    const PackedStockCode stock = Stock(2);
    for (PackedStockCode code : {index, stock}) {
        ASSERT_TRUE(ApplyRealtimeQuote(code, Quote(20000, 900), kToday, kTenAm));
        // The second quote has a higher price but a lower volume. The index takes the close of
        // 20100 and keeps the larger of 900 and 400, while the stock takes 400.
        ASSERT_TRUE(ApplyRealtimeQuote(code, Quote(20100, 400), kToday, kTenAm + 1));
    }
    EXPECT_EQ(Record(index).lastBar.volume, 900);
    EXPECT_EQ(Record(index).lastBar.close, 20100);
    EXPECT_EQ(Series(index).bars[Series(index).count - 1].volume, 900);
    EXPECT_EQ(Record(stock).lastBar.volume, 400);
}

// Every read fails: the quote's load is the only read of the merge.
int32_t FailReads(FileOperation operation, const char*, void*)
{
    // A nonzero result is the error the operation fails with and 0 lets it through, so writes
    // still work and a wrongly replaced file would show up.
    return operation == FileOperation::Read ? kErrorSharingViolation : 0;
}

TEST_F(RealtimeQuoteTest, AHistoryThatCouldNotBeReadIsNeverReplacedByAQuote)
{
    const PackedStockCode stock = Stock(3);
    // Reads the raw file and not the series, since a load could leave the history in the cache and
    // the merge might then need no read that can fail.
    const std::vector<uint8_t> before = ReadBytes(DayPath(stock));
    // A copy and not a reference, or the comparisons at the end would check the record against
    // itself.
    const StockRecord record = Record(stock);
    InstallFileFault(FailReads, nullptr);
    EXPECT_FALSE(ApplyRealtimeQuote(stock, Quote(700, 10), kToday, kTenAm));
    RemoveFileFault();
    // The fault is gone by now, so a bar wrongly left waiting in the cache would be written here
    // and change the bytes compared next.
    EXPECT_EQ(FlushDailyCache(), 0);
    EXPECT_EQ(ReadBytes(DayPath(stock)), before);
    EXPECT_EQ(Record(stock).lastBarDate, record.lastBarDate);
    EXPECT_EQ(Record(stock).dailyBarCount, record.dailyBarCount);
}

TEST_F(RealtimeQuoteTest, NoQuoteIsMergedInTimeBackMode)
{
    g_settings.timeBackMode = 1;
    // The same kind of quote is accepted for this stock in normal mode, so the refusal comes from
    // the mode alone.
    EXPECT_FALSE(ApplyRealtimeQuote(Stock(0), Quote(1000, 10), kToday, kTenAm));
    g_settings.timeBackMode = 0;
}

TEST_F(RealtimeQuoteTest, AChartOfTheQuotedStockIsReloadedWithTheNewBar)
{
    ScreenPattern& pattern = CurrentScreenPattern();
    pattern.chartCount = 1;
    pattern.slots[0].code = Stock(4);
    LoadAllChartSlots();
    // Taken after the charts are loaded, so that only invalidations caused by the quote count.
    const int invalidations = g_frameDisplayLog.invalidations;
    ASSERT_TRUE(ApplyRealtimeQuote(Stock(4), Quote(1234, 10), kToday, kTenAm));
    // Fetched after the merge so that it shows the reloaded bars.
    const PriceSeries* shown = DisplayedSeries(CurrentSlot(0), *SlotView(0));
    ASSERT_GT(shown->count, 0);
    EXPECT_EQ(shown->bars[shown->count - 1].date, kToday);
    EXPECT_EQ(shown->bars[shown->count - 1].close, 1234);
    EXPECT_GT(g_frameDisplayLog.invalidations, invalidations);
    EXPECT_EQ(g_frameDisplayLog.sheetRedraws, 1);
}

TEST_F(RealtimeQuoteTest, ADroppedComboQueuesCodesAndTheOverflowTurnsIntoOneRecalculation)
{
    g_frameDisplayLog.groupComboDropped = true;
    // Each quote in this test goes to a stock not quoted before, because a repeated one would
    // return false and end the test at the assertion.
    ASSERT_TRUE(ApplyRealtimeQuote(Stock(0), Quote(1000, 10), kToday, kTenAm));
    ASSERT_TRUE(ApplyRealtimeQuote(Stock(1), Quote(1000, 10), kToday, kTenAm));
    EXPECT_EQ(g_listUpdateQueue.count, 2);
    EXPECT_EQ(g_listUpdateQueue.codes[0], Stock(0));
    DrainListUpdateQueueIdle();
    EXPECT_EQ(g_listUpdateQueue.count, 2);   // nothing while the combo is down

    g_frameDisplayLog.groupComboDropped = false;
    // One idle call handles one code from the front, and the rest move up: Stock(1) is now at
    // index 0.
    DrainListUpdateQueueIdle();
    EXPECT_EQ(g_listUpdateQueue.count, 1);
    EXPECT_EQ(g_listUpdateQueue.codes[0], Stock(1));
    DrainListUpdateQueueIdle();
    EXPECT_EQ(g_listUpdateQueue.count, 0);

    g_frameDisplayLog.groupComboDropped = true;
    // Sets the count by hand to leave exactly one free place: the next quote fills it without
    // overflow, and the one after finds the queue full and only raises the flag.
    g_listUpdateQueue.count = kMaxStocks - 1;
    ASSERT_TRUE(ApplyRealtimeQuote(Stock(2), Quote(1000, 10), kToday, kTenAm));
    EXPECT_EQ(g_listUpdateQueue.count, kMaxStocks);
    EXPECT_EQ(g_listUpdateQueue.overflow, 0);
    ASSERT_TRUE(ApplyRealtimeQuote(Stock(3), Quote(1000, 10), kToday, kTenAm));
    EXPECT_EQ(g_listUpdateQueue.count, kMaxStocks);
    EXPECT_EQ(g_listUpdateQueue.overflow, 1);
    DrainListUpdateQueueIdle();
    EXPECT_EQ(g_listUpdateQueue.overflow, 1);
    g_frameDisplayLog.groupComboDropped = false;
    // With the overflow set, a single call clears the flag and the whole queue, unlike the one
    // code per call above.
    DrainListUpdateQueueIdle();
    EXPECT_EQ(g_listUpdateQueue.overflow, 0);
    EXPECT_EQ(g_listUpdateQueue.count, 0);

    // The lists are filled whole before the message loop: what start-up
    // queued is dropped there, an overflow too.
    g_frameDisplayLog.groupComboDropped = true;
    ASSERT_TRUE(ApplyRealtimeQuote(Stock(4), Quote(1000, 10), kToday, kTenAm));
    // Set by hand, so that the reset is seen to drop both a queued code and an overflow.
    g_listUpdateQueue.overflow = 1;
    ResetPendingSelections();
    EXPECT_EQ(g_listUpdateQueue.count, 0);
    EXPECT_EQ(g_listUpdateQueue.overflow, 0);
}

// A price row of the link, as the workbook sends it, ends in the DAY file.
TEST_F(RealtimeQuoteTest, APriceRowOfTheLinkReachesTheDayFile)
{
    const PackedStockCode stock = Stock(5);
    // The message is a leading x, then the fields, each with a zero byte before it: code, price,
    // open, high, low, volume, date and time. The zero is added as a one-character string because
    // appending the literal "\0" would add nothing, and the length is passed along since the text
    // contains zeros.
    std::string row("x");
    for (const char* field : {StockCodeToText(stock), "1500.5", "1490", "1520", "1480", "12345", "2026/12/01",
                              "10:00:00"})
        row += std::string(1, '\0') + field;
    EXPECT_EQ(ParseRssMessage(row.data(), static_cast<uint32_t>(row.size())), 0);
    EXPECT_EQ(FlushDailyCache(), 0);
    const PriceSeries series = Series(stock);
    const DailyBar& bar = series.bars[series.count - 1];
    EXPECT_EQ(bar.date, kToday);
    // The price 1500.5 is stored as the whole number 1500.
    EXPECT_EQ(bar.close, 1500);
    EXPECT_EQ(bar.open, 1490);
    EXPECT_EQ(bar.high, 1520);
    EXPECT_EQ(bar.low, 1480);
    EXPECT_EQ(bar.volume, 12345);
    EXPECT_EQ(Record(stock).staleMark, kTenAm);
    EXPECT_EQ(g_rssLink.todayCount, 1);
}

}  // namespace

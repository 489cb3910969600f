// The real-trading simulator: hand-worked runs of a few trades in three
// stocks in the margin and the cash account (every row and statistic known
// in advance), the share and interest rules, the order of a day's entries,
// shortages, the valuation that never looks ahead, exits on skipped days,
// the row and series limits, drawdowns of negative totals, and the
// parameters a file brings.
#include "simulator/RealSim.h"
#include "simulator/RealSimGrid.h"
#include "simulator/RealSimParamsForm.h"
#include "simulator/TradeGrid.h"
#include "simulator/RealSimGridTexts.h"
#include "simulator/TradeGridTexts.h"
#include "simulator/SimSheetFile.h"
#include "simulator/EngineFixture.h"
#include "stockdb/MarketCalendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <string>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Lets a unique_ptr own the buffer that AllocateRealSimBuffer returns, so it is released through
// FreeRealSimBuffer even when a test stops at a failed assertion.
struct RealSimBufferDeleter {
    void operator()(RealSimBuffer* buffer) const { FreeRealSimBuffer(buffer); }
};
using RealBuffer = std::unique_ptr<RealSimBuffer, RealSimBufferDeleter>;

// What a row must hold; day rows carry -1 as trade index.
struct ExpectedRow {
    int kind;
    int days;
    PackedDate date;
    int trade;
    // Day-end rows use these columns differently: price holds the cash, shares the valuation of
    // the open positions, interest the total of both, and profit the change of that total since
    // the previous day.
    double price, shares, interest;
    int fee;
    double profit;
    // Hundredths of a percent, cut toward zero: 2779 on 300,000 invested is 0.926 % and gives 92.
    int ratio;
    double capacity;
};

constexpr PackedDate Mar(int day) { return PackDate(2024, 3, day); }

// Gives each test five stocks, an empty sheet and a run buffer. A test adds trades, writes closes
// where it needs them, adjusts the parameters and calls Run, then reads rows and figures from the
// buffer. Run sorts the trades inside the sheet, so trade indexes in the rows refer to the sorted
// order and not to the order of the Add calls.
class RealSimTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1001", "1002", "1003", "1004", "1005"});
        // A unit of 1 lets this stock trade 150 shares, which a unit of 100 would round to 200.
        RecordOf("1003").info.tradingUnit = 1;
        sheet_ = NewSheet();
        InitSimSheet(sheet_.get(), 300000);
        // Side 1 is a buy; side 0, a sell, would force the margin account whatever the parameters
        // say.
        sheet_->scenario.side = 1;
        buffer_.reset(AllocateRealSimBuffer());
        ASSERT_TRUE(buffer_);
        RealSimParams& params = Params();
        // The hand-worked figures below rest on these values. With 30 % margin, 1,000,000 of
        // capital gives 3,333,333 of buying power, and an entry aims at 300,000.
        params.startCapital = 1000000;
        params.purchaseGuide = 300000;
        params.priorityCondition = 0;
        params.marginRatePercent = 30;
        params.buyerInterestPercent = 2.6;
        params.feePerTrade = 100;
    }
    void TearDown() override
    {
        FreeSplitTable();
        DailyPriceTest::TearDown();
    }
    // Simulator numbers start at 1 while the array starts at 0, so this is the set that Run() uses
    // by default.
    RealSimParams& Params() { return sheet_->realSim[0]; }
    // The returned reference is for setting further fields before the run. Afterwards the sort may
    // have put another trade in that place.
    TradeRecord& Add(const char* code, PackedDate entry, int32_t entryPrice, PackedDate exit, int32_t exitPrice,
                     int16_t reason = kExitCloseAfterDays)
    {
        TradeRecord& trade = sheet_->trades[sheet_->tradeCount++];
        trade = {};
        trade.code = Code(code);
        trade.side = 1;
        trade.entryDate = entry;
        trade.entryPrice = entryPrice;
        trade.exitDate = exit;
        trade.exitPrice = exitPrice;
        // The simulator works out its own share count from the purchase guide, so this 100 does
        // not appear in the rows: trade A runs with 300 shares.
        trade.shares = 100;
        trade.exitReason = reason;
        return trade;
    }
    // Bars on the given days with the given closes.
    void WriteCloses(const char* code, const std::vector<std::pair<PackedDate, int32_t>>& closes)
    {
        SeriesBuffer series = NewSeriesBuffer();
        series->code = Code(code);
        series->count = static_cast<int32_t>(closes.size());
        for (size_t i = 0; i < closes.size(); ++i) {
            DailyBar& bar = series->bars[i];
            // The four prices are all the close, so a valuation cannot differ by which price of
            // the bar it takes.
            bar = {closes[i].first, closes[i].second, closes[i].second, closes[i].second, closes[i].second, 1000};
        }
        WriteDayFile(*series);
        // The stock's record has to state the same number of bars as the file just written.
        RecordOf(code).dailyBarCount = series->count;
    }
    RealSimRun Run(int number = 1) { return RunRealSimulator(sheet_.get(), number, buffer_.get()); }
    const RealSimRow& Row(int r) const { return buffer_->rows[r]; }
    void ExpectRows(const std::vector<ExpectedRow>& expected) const
    {
        // Stops here on a different row count, since the loop would otherwise read rows the run
        // did not write. The assertion leaves only this function; the calling test goes on.
        ASSERT_EQ(buffer_->rowCount, static_cast<int>(expected.size()));
        for (size_t r = 0; r < expected.size(); ++r) {
            const ExpectedRow& e = expected[r];
            const RealSimRow& row = Row(static_cast<int>(r));
            SCOPED_TRACE(testing::Message() << "row " << r);
            EXPECT_EQ(row.kind, e.kind);
            EXPECT_EQ(row.days, e.days);
            EXPECT_EQ(row.date, e.date);
            EXPECT_EQ(row.tradeIndex, e.trade);
            // Exact comparison of doubles works because the simulator cuts its amounts to whole
            // yen.
            EXPECT_EQ(row.price, e.price);
            EXPECT_EQ(row.shares, e.shares);
            EXPECT_EQ(row.interest, e.interest);
            EXPECT_EQ(row.fee, e.fee);
            EXPECT_EQ(row.profit, e.profit);
            EXPECT_EQ(row.profitRatio, e.ratio);
            EXPECT_EQ(row.capacity, e.capacity);
        }
    }
    // Reduces a run to its sequence of row kinds, for tests where the order of events matters and
    // the amounts do not.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (int r = 0; r < buffer_->rowCount; ++r) kinds.push_back(Row(r).kind);
        return kinds;
    }
    std::vector<int> EntryTrades() const
    {
        // The indexes come in order of entry, which differs from the sorted order when held stocks
        // are put last.
        std::vector<int> trades;
        for (int r = 0; r < buffer_->rowCount; ++r)
            if (Row(r).kind == kRealRowEntry) trades.push_back(Row(r).tradeIndex);
        return trades;
    }
    // Four trades over six business days (03-07 without trades), added out
    // of order: A 1001 03-04..03-06, B 1002 03-04..03-05, C 1003 (unit 1)
    // in and out on 03-06, D 1001 03-08 held to the end of the data on 03-11.
    void AddFourTrades()
    {
        // This trade ends with the data, so it gets no exit row: it stays a held position, valued
        // at the last close.
        Add("1001", Mar(8), 1200, Mar(11), 1250, kExitEndOfData);
        Add("1003", Mar(6), 2000, Mar(6), 2000);
        Add("1002", Mar(4), 500, Mar(5), 450, kExitStopIntraday);
        Add("1001", Mar(4), 1000, Mar(6), 1100);
        // 1001 needs a close for 03-08 and 03-11 because the last trade is held there, while 1002
        // needs none after its exit on 03-05.
        WriteCloses("1001", {{Mar(4), 1010}, {Mar(5), 1050}, {Mar(6), 1100}, {Mar(7), 1150}, {Mar(8), 1210},
                             {Mar(11), 1250}});
        WriteCloses("1002", {{Mar(4), 490}, {Mar(5), 450}});
        WriteCloses("1003", {{Mar(6), 2000}});
    }
    SheetBuffer sheet_;
    RealBuffer buffer_;
};

// Short names for the tables below. A day is a start row, then entries and shortages, exits, held
// positions, the day-end row and a separator; a day without any of the middle rows gets a single
// no-trade row.
constexpr int S = kRealRowDayStart, E = kRealRowDayEnd, G = kRealRowSeparator, IN = kRealRowEntry,
              OUT = kRealRowExit, H = kRealRowHold, NO = kRealRowShortage, N = kRealRowNoTrade;

TEST_F(RealSimTest, MarginAccountReplaysTheTradesRowByRow)
{
    AddFourTrades();
    // The other checks read the buffer, so they make sense only if the run took place.
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // The sorts put A, B, C, D into simulation order.
    EXPECT_EQ(sheet_->trades[0].entryPrice, 1000);
    EXPECT_EQ(sheet_->trades[3].entryPrice, 1200);
    EXPECT_EQ(buffer_->simulatorNumber, 1);
    EXPECT_EQ(buffer_->cashAccount, 0);
    // A hold or exit deducts interest and both fees: trade A on 03-04 makes 10 * 300 - 21 - 200 =
    // 2779. Interest counts the entry day and is cut to whole yen: 300,000 * 2.6 % / 365 is 21.37
    // a day, giving 21, 42 and 64 after one, two and three days. Trade D wants 300,000 / 1200 =
    // 250 shares, which rounds up to 300.
    ExpectRows({
        {S, 1, Mar(4), -1, 0, 0, 0, 0, 0, 0, 3333333},
        {IN, 0, Mar(4), 0, 1000, 300, 0, 100, 0, 0, 3033333},
        {IN, 0, Mar(4), 1, 500, 600, 0, 100, 0, 0, 2733333},
        {H, 1, Mar(4), 0, 1010, 300, 21, 100, 2779, 92, 2733333},
        {H, 1, Mar(4), 1, 490, 600, 21, 100, -6221, -207, 2733333},
        {E, 0, Mar(4), -1, 1000000, -3442, 996558, 0, -3442, 0, 2721860},
        {G, 0, Mar(4), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 2, Mar(5), -1, 0, 0, 0, 0, 0, 0, 2721860},
        {OUT, 2, Mar(5), 1, 450, 600, 42, 100, -30242, -1008, 2721860},
        {H, 2, Mar(5), 0, 1050, 300, 42, 100, 14758, 491, 2721860},
        {E, 0, Mar(5), -1, 969758, 14758, 984516, 0, -12042, 0, 2932526},
        {G, 0, Mar(5), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 3, Mar(6), -1, 0, 0, 0, 0, 0, 0, 2932526},
        {IN, 0, Mar(6), 2, 2000, 150, 0, 100, 0, 0, 2632526},
        {OUT, 3, Mar(6), 0, 1100, 300, 64, 100, 29736, 991, 2632526},
        {OUT, 1, Mar(6), 2, 2000, 150, 21, 100, -221, -7, 2632526},
        {E, 0, Mar(6), -1, 999273, 0, 999273, 0, 14757, 0, 3330910},
        {G, 0, Mar(6), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 4, Mar(7), -1, 0, 0, 0, 0, 0, 0, 3330910},
        {N, 0, Mar(7), -1, 0, 0, 0, 0, 0, 0, 0},
        {E, 0, Mar(7), -1, 999273, 0, 999273, 0, 0, 0, 3330910},
        {G, 0, Mar(7), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 5, Mar(8), -1, 0, 0, 0, 0, 0, 0, 3330910},
        {IN, 0, Mar(8), 3, 1200, 300, 0, 100, 0, 0, 2970910},
        {H, 1, Mar(8), 3, 1210, 300, 25, 100, 2775, 77, 2970910},
        {E, 0, Mar(8), -1, 999273, 2775, 1002048, 0, 2775, 0, 2970910},
        {G, 0, Mar(8), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 8, Mar(11), -1, 0, 0, 0, 0, 0, 0, 2970910},
        {H, 4, Mar(11), 3, 1250, 300, 102, 100, 14698, 408, 2970910},
        {E, 0, Mar(11), -1, 999273, 14698, 1013971, 0, 11923, 0, 2970910},
        {G, 0, Mar(11), -1, 0, 0, 0, 0, 0, 0, 0},
    });
    // Day-end buying power comes from the lower of cash and total assets, less the entry value
    // still held. On 03-05 that is 969,758 / 0.3 - 300,000 = 2,932,526: the open gain of 14,758
    // adds nothing. On 03-04 the open loss does count, and the total of 996,558 gives 2,721,860.
    const RealSimBuffer& b = *buffer_;
    const BacktestStatistics& s = b.statistics;
    EXPECT_EQ(s.winCount, 2);
    // Trade C left at its entry price and loses 221 through interest and fees, so it counts as a
    // loss.
    EXPECT_EQ(s.lossCount, 2);
    // The exits bring 29,736, -30,242 and -221, and the position still held at the end adds its
    // open profit of 14,698.
    EXPECT_EQ(s.totalProfit, 13971);
    EXPECT_EQ(s.profitSum, 13971);
    EXPECT_EQ(s.totalInvested, 1260000);
    // Days held include the entry day: 3 for A, 2 for B, 1 for C and 4 for D, over a weekend.
    EXPECT_EQ(s.totalDaysHeld, 10);
    EXPECT_EQ(s.winProfitSum, 44434);
    EXPECT_EQ(s.lossProfitSum, -30463);
    EXPECT_EQ(s.winDaysSum, 7);
    EXPECT_EQ(s.lossDaysSum, 3);
    EXPECT_EQ(s.minWinDays, 3);
    EXPECT_EQ(s.maxWinDays, 4);
    EXPECT_EQ(s.minLossDays, 1);
    EXPECT_EQ(s.maxLossDays, 2);
    EXPECT_EQ(s.largestWin, 29736);
    EXPECT_EQ(s.largestLoss, -30242);
    EXPECT_DOUBLE_EQ(s.winRatePercent, 50);
    EXPECT_DOUBLE_EQ(s.averageDaysHeld, 2.5);
    EXPECT_DOUBLE_EQ(s.profitPercent, 13971 * 100.0 / 1260000);
    EXPECT_DOUBLE_EQ(s.averageWin, 44434 / 2.0);
    EXPECT_DOUBLE_EQ(s.averageLoss, -30463 / 2.0);
    EXPECT_DOUBLE_EQ(s.averageWinDays, 3.5);
    EXPECT_DOUBLE_EQ(s.averageLossDays, 1.5);
    EXPECT_DOUBLE_EQ(s.profitFactor, 44434.0 / 30463);
    // The divisor is the 7 calendar days between 03-04 and 03-11, neither the 6 business days nor
    // the 8 days of an inclusive count.
    EXPECT_DOUBLE_EQ(s.profitPerDay, 13971 / 7.0);
    EXPECT_DOUBLE_EQ(s.profitPerYear, 13971 / 7.0 * 365);
    EXPECT_DOUBLE_EQ(s.profitPercentPerDay, 13971 * 100.0 / 1260000 / 7);
    // Interest of the four trades at their last row: 42 + 64 + 21 + 102.
    EXPECT_EQ(b.totalInterest, 229);
    // Four trades at 100 for the entry and 100 for the exit; the position still open is charged
    // for its exit too.
    EXPECT_EQ(b.totalFees, 800);
    EXPECT_EQ(b.shortageCount, 0);
    EXPECT_EQ(b.maxWinStreak, 1);
    EXPECT_EQ(b.maxLossStreak, 1);
    EXPECT_EQ(b.heldToEndCount, 1);
    EXPECT_EQ(b.maxValuation.value, 1013971);
    EXPECT_EQ(b.maxValuation.date, Mar(11));
    // Point 0 is the starting capital, so the sixth business day is point 6.
    EXPECT_EQ(b.maxValuation.point, 6);
    EXPECT_EQ(b.minValuation.value, 984516);
    EXPECT_EQ(b.minValuation.point, 2);
    EXPECT_EQ(b.maxCash.value, 1000000);   // day 1's equal cash is no new maximum
    EXPECT_EQ(b.maxCash.date, Mar(4));
    EXPECT_EQ(b.maxCash.point, 0);
    EXPECT_EQ(b.minCash.value, 969758);
    EXPECT_EQ(b.minCash.date, Mar(5));
    // The fall from 996,558 at the end of 03-04 to 984,516 a day later. The first peak is the
    // first day's closing total and not the starting capital, which would give 15,484.
    EXPECT_EQ(b.maxDrawdownValuation, 12042);
    EXPECT_DOUBLE_EQ(b.maxDrawdownValuationPercent, 12042 * 100.0 / 996558);
    EXPECT_EQ(b.maxDrawdownCash, 30242);
    EXPECT_DOUBLE_EQ(b.maxDrawdownCashPercent, 30242 * 100.0 / 1000000);
    EXPECT_EQ(b.finalCash, 999273);
    EXPECT_EQ(b.finalValuation, 1013971);
    // Six business days and the starting point, which has no date.
    ASSERT_EQ(b.pointCount, 7);
    EXPECT_EQ(b.pointDates[0], 0u);
    EXPECT_EQ(b.valuationSeries[0], 1000000);
    EXPECT_EQ(b.pointDates[2], Mar(5));
    EXPECT_EQ(b.cashSeries[2], 969758);
    EXPECT_EQ(b.valuationSeries[6], 1013971);
    // In the margin account the graph covers cash and total assets together: the minimum is the
    // cash of 03-05, the maximum the total of 03-11.
    EXPECT_EQ(b.graphMin, 969758);
    EXPECT_EQ(b.graphMax, 1013971);
    EXPECT_EQ(b.pointsCut, 0);
    EXPECT_EQ(b.endsEarly, 0);
    // The trade held to the end keeps its open flag and its shares, while closed trades have
    // theirs cleared.
    EXPECT_EQ(b.openFlags[3], 1);
    EXPECT_EQ(b.openShares[3], 300);
    EXPECT_EQ(b.openFlags[0], 0);
}

TEST_F(RealSimTest, CashAccountPaysFullPricesFromCash)
{
    AddFourTrades();
    // The same trades as in the margin test, so a difference in the rows comes from the account
    // alone.
    Params().cashAccount = 1;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    EXPECT_EQ(buffer_->cashAccount, 1);
    // An entry takes its full price and fee from the cash: 1,000,000 - 300,000 - 100 = 699,900.
    // What an exit on 03-05 brings, 270,000 - 100, joins the cash in the day-end row, so the exit
    // row still shows 399,800 and the money buys nothing before the next day. Positions are valued
    // less the exit fee: 303,000 + 294,000 - 200 = 596,800.
    ExpectRows({
        {S, 1, Mar(4), -1, 0, 0, 0, 0, 0, 0, 1000000},
        {IN, 0, Mar(4), 0, 1000, 300, 0, 100, 0, 0, 699900},
        {IN, 0, Mar(4), 1, 500, 600, 0, 100, 0, 0, 399800},
        {H, 1, Mar(4), 0, 1010, 300, 0, 100, 2800, 93, 399800},
        {H, 1, Mar(4), 1, 490, 600, 0, 100, -6200, -206, 399800},
        {E, 0, Mar(4), -1, 399800, 596800, 996600, 0, -3400, 0, 399800},
        {G, 0, Mar(4), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 2, Mar(5), -1, 0, 0, 0, 0, 0, 0, 399800},
        {OUT, 2, Mar(5), 1, 450, 600, 0, 100, -30200, -1006, 399800},
        {H, 2, Mar(5), 0, 1050, 300, 0, 100, 14800, 493, 399800},
        {E, 0, Mar(5), -1, 669700, 314900, 984600, 0, -12000, 0, 669700},
        {G, 0, Mar(5), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 3, Mar(6), -1, 0, 0, 0, 0, 0, 0, 669700},
        {IN, 0, Mar(6), 2, 2000, 150, 0, 100, 0, 0, 369600},
        {OUT, 3, Mar(6), 0, 1100, 300, 0, 100, 29800, 993, 369600},
        {OUT, 1, Mar(6), 2, 2000, 150, 0, 100, -200, -6, 369600},
        {E, 0, Mar(6), -1, 999400, 0, 999400, 0, 14800, 0, 999400},
        {G, 0, Mar(6), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 4, Mar(7), -1, 0, 0, 0, 0, 0, 0, 999400},
        {N, 0, Mar(7), -1, 0, 0, 0, 0, 0, 0, 0},
        {E, 0, Mar(7), -1, 999400, 0, 999400, 0, 0, 0, 999400},
        {G, 0, Mar(7), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 5, Mar(8), -1, 0, 0, 0, 0, 0, 0, 999400},
        {IN, 0, Mar(8), 3, 1200, 300, 0, 100, 0, 0, 639300},
        {H, 1, Mar(8), 3, 1210, 300, 0, 100, 2800, 77, 639300},
        {E, 0, Mar(8), -1, 639300, 362900, 1002200, 0, 2800, 0, 639300},
        {G, 0, Mar(8), -1, 0, 0, 0, 0, 0, 0, 0},
        {S, 8, Mar(11), -1, 0, 0, 0, 0, 0, 0, 639300},
        {H, 4, Mar(11), 3, 1250, 300, 0, 100, 14800, 411, 639300},
        {E, 0, Mar(11), -1, 639300, 374900, 1014200, 0, 12000, 0, 639300},
        {G, 0, Mar(11), -1, 0, 0, 0, 0, 0, 0, 0},
    });
    const RealSimBuffer& b = *buffer_;
    // Exactly the 229 of interest more than in the margin account.
    EXPECT_EQ(b.statistics.totalProfit, 14200);
    EXPECT_EQ(b.statistics.lossCount, 2);
    EXPECT_EQ(b.totalInterest, 0);
    EXPECT_EQ(b.totalFees, 800);
    EXPECT_EQ(b.heldToEndCount, 1);
    // From 999,400 on 03-06 to 639,300 on 03-08. Buying stock lowers the cash, so this figure is
    // large without a loss. The fall from the capital to 399,800 on the first day does not count,
    // as the first peak is that day's close.
    EXPECT_EQ(b.maxDrawdownCash, 360100);
    EXPECT_DOUBLE_EQ(b.maxDrawdownCashPercent, 360100 * 100.0 / 999400);
    EXPECT_EQ(b.maxDrawdownValuation, 12000);
    EXPECT_EQ(b.minCash.value, 399800);
    EXPECT_EQ(b.minCash.point, 1);
    EXPECT_EQ(b.maxCash.value, 1000000);
    // The cash account's graph follows the total assets only.
    EXPECT_EQ(b.graphMin, 984600);
    EXPECT_EQ(b.graphMax, 1014200);
    EXPECT_EQ(b.finalCash, 639300);
    EXPECT_EQ(b.finalValuation, 1014200);
}

TEST_F(RealSimTest, SellScenariosAlwaysUseTheMarginAccount)
{
    AddFourTrades();
    // The request for a cash account stays in the parameters; the run overrides it, and the buffer
    // reports the account really used.
    Params().cashAccount = 1;
    sheet_->scenario.side = 0;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    EXPECT_EQ(buffer_->cashAccount, 0);
    EXPECT_EQ(Row(0).capacity, 3333333);
}

TEST_F(RealSimTest, SharesAreRoundedToUnitsAndNeverDivideByZero)
{
    struct Case {
        int32_t guide, price, unit;
        int64_t shares;
    } cases[] = {
        {1000000, 1234, 100, 800},   {1000000, 30000, 100, 100},  {1000000, 1234, 1, 810},
        {1000, 300, 0, 3},           {1000, 300, -5, 3},          {1000, 0, 100, 0},
        {1000, -5, 100, 0},          {-1000, 100, 100, 100},      {2000000000, 1, 1000, 2000000000},
        {2147483647, 1, 32767, 2147483647LL + 16383 - (2147483647LL + 16383) % 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RealSimShares(c.guide, c.price, c.unit), c.shares) << c.guide << " " << c.price << " " << c.unit;
}

TEST_F(RealSimTest, ProfitRatioIsClampedInsteadOfOverflowing)
{
    EXPECT_EQ(RealSimProfitRatio(2779, 300000), 92);
    EXPECT_EQ(RealSimProfitRatio(-2779, 300000), -92);
    // 1e12 on 1 yen would be 1e16 hundredths of a percent. Converting a double outside the range
    // of int32_t is undefined in C++, so the limits must be applied before the conversion.
    EXPECT_EQ(RealSimProfitRatio(1e12, 1), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RealSimProfitRatio(-1e12, 1), std::numeric_limits<int32_t>::min());
    // A division by zero gives infinity, which clamps to the maximum, while 0 / 0 and a NaN profit
    // give 0.
    EXPECT_EQ(RealSimProfitRatio(5, 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RealSimProfitRatio(0, 0), 0);
    EXPECT_EQ(RealSimProfitRatio(NAN, 1), 0);
}

TEST_F(RealSimTest, StartBuyingPowerAndElevenDaysOfInterest)
{
    // 1,000,000 yen at 2.6 % for 10 calendar days after the entry: 11 days held, 783 yen.
    Add("1001", Mar(4), 1000, Mar(14), 1000);
    Params().purchaseGuide = 1000000;
    // Without fees and with equal prices the whole loss is the interest, so the profit must be
    // exactly its negative.
    Params().feePerTrade = 0;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    EXPECT_EQ(Row(0).capacity, 3333333);
    int exits = 0;
    for (int r = 0; r < buffer_->rowCount; ++r) {
        if (Row(r).kind != kRealRowExit) continue;
        ++exits;
        EXPECT_EQ(Row(r).days, 11);
        EXPECT_EQ(Row(r).shares, 1000);
        // 1,000,000 * 2.6 % / 365 * 11 is 783.56, cut to 783.
        EXPECT_EQ(Row(r).interest, 783);
        EXPECT_EQ(Row(r).profit, -783);
    }
    // Without this count the loop would pass when no exit row exists.
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(buffer_->statistics.lossCount, 1);
}

TEST_F(RealSimTest, ZeroProfitCountsAsALossAndSameDayTradesHaveNoValuation)
{
    Add("1001", Mar(4), 1000, Mar(4), 1000);
    Params().feePerTrade = 0;
    Params().cashAccount = 1;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // Entry and exit on one day leave nothing to value at its end, so no hold row appears.
    EXPECT_EQ(Kinds(), (std::vector<int>{S, IN, OUT, E, G}));
    EXPECT_EQ(Row(2).days, 1);
    // No gain at all still counts as a loss, and it starts a losing streak.
    EXPECT_EQ(Row(2).profit, 0);
    EXPECT_EQ(buffer_->statistics.lossCount, 1);
    EXPECT_EQ(buffer_->statistics.winCount, 0);
    EXPECT_EQ(buffer_->maxLossStreak, 1);
    // No day passed: per-day figures are 0, and a division by no win is not finite.
    EXPECT_EQ(buffer_->statistics.profitPerDay, 0);
    EXPECT_FALSE(IsFiniteDouble(buffer_->statistics.averageWin));
    EXPECT_TRUE(IsFiniteDouble(buffer_->statistics.averageLoss));
}

TEST_F(RealSimTest, HeldStocksComeLastInTheSecondPass)
{
    // Priority column 0 ascending orders the day's trades X1, X2 (both 1001), Y (1002).
    Add("1002", Mar(4), 100, Mar(5), 100).conditionValues[0] = 3;
    Add("1001", Mar(4), 100, Mar(5), 100).conditionValues[0] = 2;
    Add("1001", Mar(4), 100, Mar(5), 100).conditionValues[0] = 1;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    EXPECT_EQ(sheet_->trades[0].conditionValues[0], 1);
    // The first pass enters X1, passes over X2 because 1001 is now held, and enters Y; the second
    // pass comes back to X2. A new sheet has this rule switched on, as the test does not set it.
    EXPECT_EQ(EntryTrades(), (std::vector<int>{0, 2, 1}));
    Params().heldStocksLast = 0;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // With the rule off, the entries follow the sorted order.
    EXPECT_EQ(EntryTrades(), (std::vector<int>{0, 1, 2}));
    Params().priorityDescending = 1;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // Descending order makes Y the first trade. The rule for held stocks is still off, so the
    // entries again run 0, 1, 2.
    EXPECT_EQ(sheet_->trades[0].conditionValues[0], 3);
    EXPECT_EQ(EntryTrades(), (std::vector<int>{0, 1, 2}));
}

TEST_F(RealSimTest, AnEntryWithoutMoneyBecomesAShortageRow)
{
    // 10,000 yen at 30 %: 33,333 of buying power, enough for one 30,000-yen entry.
    Params().startCapital = 10000;
    Params().purchaseGuide = 30000;
    Add("1001", Mar(4), 300, Mar(5), 300);
    Add("1002", Mar(4), 300, Mar(5), 300);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // The refused entry is not tried again: the second day holds just the exit of the first trade.
    ASSERT_EQ(Kinds(), (std::vector<int>{S, IN, NO, H, E, G, S, OUT, E, G}));
    EXPECT_EQ(Row(2).shares, 100);
    EXPECT_EQ(Row(2).price, 300);
    // The shortage row shows the shares that were wanted and the buying power that was left,
    // 33,333 - 30,000, which the refusal does not reduce.
    EXPECT_EQ(Row(2).capacity, 3333);
    EXPECT_EQ(buffer_->shortageCount, 1);
    EXPECT_EQ(buffer_->openShares[1], 0);
}

TEST_F(RealSimTest, UnknownStocksAndZeroPricesAreNeverEntered)
{
    Add("9999", Mar(4), 100, Mar(5), 100);
    Add("1001", Mar(4), 0, Mar(5), 100);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // Both days of the trades' span are still replayed, as days without trades. A zero price must
    // be caught before the shares are worked out, or it would be a divisor.
    EXPECT_EQ(Kinds(), (std::vector<int>{S, N, E, G, S, N, E, G}));
    EXPECT_EQ(buffer_->finalValuation, 1000000);
}

TEST_F(RealSimTest, ValuationNeverTakesALaterClose)
{
    // 1001 has no bar on 03-05 and 03-06's close is far higher; 1002 has no bars at all.
    WriteCloses("1001", {{Mar(4), 1010}, {Mar(6), 5000}});
    Add("1001", Mar(4), 1000, Mar(6), 1100);
    // Without a bar to take a close from, the position is valued at its entry price of 700.
    Add("1002", Mar(4), 700, Mar(6), 700);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    std::vector<std::pair<int, double>> holds;
    for (int r = 0; r < buffer_->rowCount; ++r)
        if (Row(r).kind == kRealRowHold) holds.push_back({Row(r).date == Mar(4) ? 4 : 5, Row(r).price});
    // On 03-05 the close of 03-04 stands in for the missing one. On 03-06 both trades have left,
    // so no hold rows follow.
    EXPECT_EQ(holds, (std::vector<std::pair<int, double>>{{4, 1010}, {4, 700}, {5, 1010}, {5, 700}}));
}

TEST_F(RealSimTest, ExitsAndEntriesOnSkippedDaysComeWithTheNextDay)
{
    // 03-09 is a Saturday.
    Add("1001", Mar(4), 1000, Mar(9), 1100);
    Add("1002", Mar(9), 500, Mar(12), 500);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // Stay at -1 when the row is missing, so the assertions below stop the test before Row gets a
    // bad index.
    int exitRow = -1, entryRow = -1;
    for (int r = 0; r < buffer_->rowCount; ++r) {
        if (Row(r).kind == kRealRowExit && Row(r).tradeIndex == 0) exitRow = r;
        if (Row(r).kind == kRealRowEntry && Row(r).tradeIndex == 1) entryRow = r;
    }
    ASSERT_GE(exitRow, 0);
    ASSERT_GE(entryRow, 0);
    EXPECT_EQ(Row(exitRow).date, Mar(11));
    // The days run to the Monday on which the exit is booked, 03-04 to 03-11 inclusive, and not to
    // the Saturday in the trade.
    EXPECT_EQ(Row(exitRow).days, 8);
    EXPECT_EQ(Row(entryRow).date, Mar(11));
    // The position must really be closed. An exit date matched for equality alone would never meet
    // Saturday 03-09, and the stock would stay held to the end.
    EXPECT_EQ(buffer_->openFlags[0], 0);
}

TEST_F(RealSimTest, PeriodsFollowTheParameters)
{
    Add("1001", Mar(4), 1000, Mar(8), 1000);
    Add("1002", PackDate(2024, 5, 7), 1000, PackDate(2024, 6, 14), 1000);
    PackedDate first, last, start, end;
    // The span runs from the earliest entry to the latest exit, which here belong to different
    // trades.
    GetTradeDateSpan(*sheet_, &first, &last);
    EXPECT_EQ(first, Mar(4));
    EXPECT_EQ(last, PackDate(2024, 6, 14));
    GetRealSimPeriod(*sheet_, 0, &start, &end);
    EXPECT_EQ(start, Mar(4));
    EXPECT_EQ(end, PackDate(2024, 6, 14));
    Params().wholePeriod = 0;
    Params().periodFrom = PackDate(2024, 4, 1);
    Params().periodTo = PackDate(2024, 5, 31);
    GetRealSimPeriod(*sheet_, 0, &start, &end);
    EXPECT_EQ(start, PackDate(2024, 4, 1));
    EXPECT_EQ(end, PackDate(2024, 5, 31));
    Params().periodFrom = PackDate(2024, 1, 1);
    Params().periodTo = PackDate(2024, 12, 31);
    GetRealSimPeriod(*sheet_, 0, &start, &end);
    // A period wider than the trades is narrowed to their span at both ends.
    EXPECT_EQ(start, Mar(4));
    EXPECT_EQ(end, PackDate(2024, 6, 14));
    Params().periodFrom = PackDate(2024, 9, 1);
    GetRealSimPeriod(*sheet_, 0, &start, &end);
    // A start after the last exit must not give a start later than the end; the period shrinks to
    // one day.
    EXPECT_EQ(start, end);
    // A period that starts after the first entry leaves the earlier trade out.
    Params().periodFrom = PackDate(2024, 4, 1);
    Params().periodTo = PackDate(2024, 5, 31);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    EXPECT_EQ(Row(0).date, PackDate(2024, 4, 1));
    // The second trade enters on 05-07 and is taken, although its exit on 06-14 lies behind the
    // end of the period.
    EXPECT_EQ(EntryTrades(), (std::vector<int>{1}));
    EXPECT_EQ(buffer_->rows[buffer_->rowCount - 1].date, PackDate(2024, 5, 31));
}

TEST_F(RealSimTest, TheRowLimitEndsTheRunEarlyAndSaysWhen)
{
    // Twenty positions held for 20 years: 23 rows a day reach 100,000 rows in the 5th thousand of days.
    Params().startCapital = 10000000;
    Params().purchaseGuide = 10000;
    for (int i = 0; i < 20; ++i) Add("1001", PackDate(2000, 1, 4), 100, PackDate(2019, 12, 30), 100);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    EXPECT_EQ(buffer_->rowCount, kRealSimMaxRows);
    EXPECT_EQ(buffer_->endsEarly, 1);
    // The reported date is that of the last row written, which tells the reader how far the replay
    // came.
    EXPECT_EQ(buffer_->endsEarlyDate, Row(kRealSimMaxRows - 1).date);
    EXPECT_LT(buffer_->endsEarlyDate, PackDate(2019, 12, 30));
    EXPECT_GT(buffer_->endsEarlyDate, PackDate(2016, 1, 1));
    // The rows run out before the points of the series do, so the two limits are reported
    // separately.
    EXPECT_EQ(buffer_->pointsCut, 0);
}

TEST_F(RealSimTest, SeriesStopAtTheirRoomWhileTheFiguresCoverEveryDay)
{
    // About 5,600 business days; the late trade makes the highest total after the series are full.
    Params().cashAccount = 1;
    Params().feePerTrade = 0;
    Add("1001", PackDate(2000, 1, 4), 100, PackDate(2000, 1, 5), 100);
    Add("1002", PackDate(2022, 6, 1), 100, PackDate(2022, 6, 2), 200);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    const RealSimBuffer& b = *buffer_;
    EXPECT_EQ(b.endsEarly, 0);
    EXPECT_EQ(b.pointCount, kRealSimMaxPoints);
    EXPECT_EQ(b.pointsCut, 1);
    EXPECT_EQ(b.lastPointDate, b.pointDates[kRealSimMaxPoints - 1]);
    EXPECT_LT(b.lastPointDate, PackDate(2022, 6, 1));
    // 300,000 / 100 gives 3000 shares, and 100 yen of gain on each makes 300,000.
    EXPECT_EQ(b.finalValuation, 1000000 + 300000);
    EXPECT_EQ(b.maxValuation.value, 1300000);
    EXPECT_EQ(b.maxValuation.date, PackDate(2022, 6, 2));
    // The maximum lies on a day the series no longer hold, so it has a date but no point; code
    // that uses the index must allow for -1.
    EXPECT_EQ(b.maxValuation.point, -1);
    EXPECT_EQ(b.statistics.winCount, 1);
    // The graph's range covers the stored points alone and so misses the late maximum.
    EXPECT_EQ(b.graphMax, 1000000);
}

TEST_F(RealSimTest, DrawdownsOfATotalThatNeverWasPositiveStayFinite)
{
    // Three 10,000-yen margin entries on 10,000 yen of capital, each closed at 1 yen the same day.
    Params().startCapital = 10000;
    Params().purchaseGuide = 10000;
    Params().feePerTrade = 0;
    for (const char* code : {"1001", "1002", "1004"}) Add(code, Mar(4), 100, Mar(4), 1);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    const RealSimBuffer& b = *buffer_;
    // Each trade loses 99 yen on 100 shares. The interest of 0.71 yen is cut to 0, so it does not
    // show.
    EXPECT_EQ(b.finalValuation, 10000 - 3 * 9900);
    // The first and only closing total is already negative, so there is no positive peak to
    // measure a fall against, and dividing by it would make no sense.
    EXPECT_EQ(b.maxDrawdownValuationPercent, 0);
    EXPECT_EQ(b.maxDrawdownValuation, 0);
    EXPECT_TRUE(std::isfinite(b.maxDrawdownCashPercent));
    EXPECT_EQ(b.minValuation.value, -19700);
}

TEST_F(RealSimTest, LargeAmountsAreComputedBeyond32Bits)
{
    // 0.1 % margin gives 10,000,000,000 of buying power; 1,000,000,000 shares at 2 yen, out at 4.
    Params().startCapital = 10000000;
    Params().marginRatePercent = 0.1;
    Params().purchaseGuide = 2000000000;
    Params().feePerTrade = 0;
    // A unit of 1 keeps the rounding out of the share count: 2,000,000,000 / 2 is taken as it is.
    RecordOf("1001").info.tradingUnit = 1;
    Add("1001", Mar(4), 2, Mar(4), 4);
    ASSERT_EQ(Run(), RealSimRun::Ran);
    ASSERT_EQ(Row(2).kind, OUT);
    EXPECT_EQ(Row(2).shares, 1000000000);
    EXPECT_EQ(Row(2).interest, 142465);
    // The sale brings 4,000,000,000, which no longer fits into 32 bits, signed or not by a safe
    // margin for sums, so the amounts are kept as doubles.
    EXPECT_EQ(Row(2).profit, 4000000000.0 - 2000000000.0 - 142465);
    // The profit of 1,999,857,535 is 99.99 % of the amount invested; the interest keeps it just
    // below 100 %.
    EXPECT_EQ(Row(2).profitRatio, 9999);
    EXPECT_EQ(buffer_->statistics.totalInvested, 2000000000.0);
}

TEST_F(RealSimTest, WithoutTradesOnlyTheRowsAreReset)
{
    // Marker values: an empty sheet clears the rows, but the buffer keeps the number of the
    // simulator it last ran.
    buffer_->simulatorNumber = 4;
    buffer_->rowCount = 12;
    EXPECT_EQ(Run(2), RealSimRun::NoTrades);
    EXPECT_EQ(buffer_->rowCount, 0);
    EXPECT_EQ(buffer_->simulatorNumber, 4);
}

TEST_F(RealSimTest, ParameterChangesMakeTheBufferStale)
{
    Add("1001", Mar(4), 1000, Mar(5), 1000);
    ASSERT_EQ(Run(3), RealSimRun::Ran);
    sheet_->shownView = 3;
    EXPECT_FALSE(IsRealSimStale(*buffer_, sheet_->shownView));
    // The buffer belongs to simulator 3, so any other view needs a run of its own.
    EXPECT_TRUE(IsRealSimStale(*buffer_, 4));
    sheet_->modified = 0;
    // Must undo both sides: the buffer forgets its simulator and the sheet its shown view, or old
    // rows would still pass for current ones. The sheet also counts as modified, since the
    // parameters are saved with it.
    MarkRealSimParamsChanged(sheet_.get(), buffer_.get());
    EXPECT_EQ(buffer_->simulatorNumber, -1);
    EXPECT_EQ(sheet_->shownView, -1);
    EXPECT_EQ(sheet_->modified, 1);
    EXPECT_TRUE(IsRealSimStale(*buffer_, 3));
}

TEST_F(RealSimTest, DaysBetweenCountsCalendarDays)
{
    EXPECT_EQ(DaysBetween(Mar(4), Mar(14)), 10);
    EXPECT_EQ(DaysBetween(Mar(14), Mar(4)), -10);
    // One day to the new year, 31 in January and 29 in February of a leap year.
    EXPECT_EQ(DaysBetween(PackDate(2023, 12, 31), PackDate(2024, 3, 1)), 61);
}

TEST_F(RealSimTest, ParametersFromAFileAreCheckedOnOpen)
{
    sheet_->settings.purchaseAmount = 200000;
    // Spoils one set with values out of range and a NaN, which passes a plain test for too small
    // or too large because comparisons with it are false.
    RealSimParams& bad = sheet_->realSim[4];
    bad.priorityCondition = 16;
    bad.marginRatePercent = 0;
    bad.buyerInterestPercent = NAN;
    bad.feePerTrade = -5;
    bad.startCapital = 5000;
    bad.cashAccount = 7;
    RealSimParams& negative = sheet_->realSim[5];
    negative.priorityCondition = -1;
    negative.marginRatePercent = -30;
    negative.startCapital = 20000000;
    const RealSimParams good = sheet_->realSim[6];
    sheet_->itemsPerTimeframe = kItemsPerTimeframe;
    auto image = std::make_unique<uint8_t[]>(static_cast<size_t>(SimSheetFileBytes(0)));
    // The image is a copy of the sheet's own bytes up to the size for no trades, so no file has to
    // be written.
    memcpy(image.get(), sheet_.get(), static_cast<size_t>(SimSheetFileBytes(0)));
    reinterpret_cast<SimSheet*>(image.get())->tradeCount = 0;
    SheetBuffer back = NewSheet();
    ASSERT_EQ(ParseSimSheetImage(image.get(), SimSheetFileBytes(0), back.get()), SimSheetRead::Loaded);
    const RealSimParams& fixed = back->realSim[4];
    // A bad priority column falls back to the index of the set: 4 here and 5 for the next one.
    EXPECT_EQ(fixed.priorityCondition, 4);
    EXPECT_EQ(fixed.marginRatePercent, 30.0);
    // Rates that cannot be used return to their defaults of 30 % and 2.6 %, while a negative fee
    // becomes 0.
    EXPECT_EQ(fixed.buyerInterestPercent, 2.6);
    EXPECT_EQ(fixed.feePerTrade, 0);
    EXPECT_EQ(fixed.startCapital, 2000000);
    EXPECT_EQ(fixed.cashAccount, 0);
    EXPECT_EQ(back->realSim[5].priorityCondition, 5);
    EXPECT_EQ(back->realSim[5].marginRatePercent, 30.0);
    EXPECT_EQ(back->realSim[5].startCapital, 2000000);
    // A valid set must come through byte for byte; the repair may not touch it.
    EXPECT_EQ(0, memcmp(&back->realSim[6], &good, sizeof good));
}

std::string Printed(const char* format, ...)
{
    char text[kRealLineTextBytes];
    va_list args;
    // The arguments must match the format by hand, as the compiler sees only a variable argument
    // list. Longer results are cut to the buffer.
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

TEST_F(RealSimTest, GridCellsShowEachKindsColumns)
{
    AddFourTrades();
    // The exit texts take their numbers from the scenario: 7 for the stop and 2 for the days.
    sheet_->scenario.stopLossPercent = 7;
    sheet_->scenario.closeDays = 2;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    // Returns the text of a cell and, on request, the alignment the formatter reports. Rows count
    // from 0 as in the margin test: row 1 is the entry of A, row 8 the exit of B and row 14 the
    // exit of A.
    auto cell = [&](int column, int row, int* align = nullptr) {
        char text[kRealCellTextBytes];
        const int shown = FormatRealSimCell(*sheet_, *buffer_, column, row, text, sizeof text);
        if (align) *align = shown;
        return std::string(text);
    };
    const std::string marginExit = kTextRealKindMarginExit;
    struct Case {
        int column, row;
        std::string text;
        int align;
    } cases[] = {
        {0, 1, kTextRealKindMarginBuy, kAlignLeft},
        {1, 1, "1001", kAlignCentre},
        {2, 1, "Stock 1001", kAlignLeft},
        {3, 1, "", kAlignCentre},             // no days on an entry
        {4, 1, "1,000", kAlignRight},
        {5, 1, "300", kAlignRight},
        {6, 1, "300,000", kAlignRight},
        {8, 1, "100", kAlignRight},
        {9, 1, "", kAlignRight},
        {11, 1, "3,033,333", kAlignRight},
        {0, 8, marginExit + Printed(kTextExitStopIntraday, 7), kAlignLeft},
        {3, 8, "2", kAlignCentre},
        {7, 8, "42", kAlignRight},
        {9, 8, "-30,242", kAlignRight},
        {10, 8, "-10.08%", kAlignRight},
        {11, 8, "", kAlignRight},              // exits show no buying power
        {0, 9, kTextRealKindHold, kAlignLeft},
        {8, 9, "", kAlignRight},               // nor valuations a fee
        {10, 9, "+4.91%", kAlignRight},
        {0, 14, marginExit + Printed(kTextExitCloseAfterDays, 2), kAlignLeft},
        {0, 0, "", kAlignLeft},                // a day row has no cells
        {4, 5, "", kAlignRight},
        {0, 999, "", kAlignLeft},
        {12, 1, "", kAlignRight},
    };
    for (const Case& c : cases) {
        // The formatter must overwrite this marker even for cells it leaves empty, including a row
        // or column outside the grid.
        int align = -1;
        EXPECT_EQ(cell(c.column, c.row, &align), c.text) << c.column << "/" << c.row;
        EXPECT_EQ(align, c.align) << c.column << "/" << c.row;
    }
    // The last column has a different title in each account, and an index past the last column
    // gives an empty title.
    EXPECT_STREQ(RealSimColumnTitle(11, false), kTextRealTitleMarginPower);
    EXPECT_STREQ(RealSimColumnTitle(11, true), kTextRealTitleCash);
    EXPECT_STREQ(RealSimColumnTitle(12, true), "");
}

// Six pixels a byte: a double-byte character twelve.
int SixPixelsPerByte(const char*, int length, void*) { return 6 * length; }

// The kind column takes the width of its longest exit text ("返済:7%で損切り"),
// the other columns theirs; a column already wide enough keeps its width.
TEST_F(RealSimTest, ColumnsWidenToTheirLongestTexts)
{
    AddFourTrades();
    sheet_->scenario.stopLossPercent = 7;
    sheet_->scenario.closeDays = 2;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    const std::string stopExit = std::string(kTextRealKindMarginExit) + Printed(kTextExitStopIntraday, 7);
    const int32_t kindWidth = RealSimColumnTextWidth(*sheet_, *buffer_, 0, SixPixelsPerByte, nullptr);
    EXPECT_GE(kindWidth, 6 * static_cast<int32_t>(stopExit.size()));
    // 20 pixels hold three bytes at six pixels each, so columns with longer texts must grow;
    // column 2 is set wide to show that fitting never narrows.
    for (int c = 0; c < kRealColumns; ++c) sheet_->realColumnWidths[c] = 20;
    sheet_->realColumnWidths[2] = 250;
    EXPECT_TRUE(FitRealSimColumns(sheet_.get(), *buffer_, SixPixelsPerByte, nullptr));
    EXPECT_EQ(sheet_->realColumnWidths[0], kindWidth);
    EXPECT_EQ(sheet_->realColumnWidths[2], 250) << "wide enough already";
    for (int c = 0; c < kRealColumns; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(sheet_->realColumnWidths[c], 6 * static_cast<int32_t>(strlen(RealSimColumnTitle(c, false))));
        for (int row = 0; row < buffer_->rowCount; ++row) {
            char text[kRealCellTextBytes];
            FormatRealSimCell(*sheet_, *buffer_, c, row, text, sizeof text);
            // Checks every cell against the new width, so a measurement that left out a row kind
            // would be noticed.
            EXPECT_LE(6 * static_cast<int32_t>(strlen(text)), sheet_->realColumnWidths[c]) << row;
        }
    }
    EXPECT_EQ(sheet_->realScrollWidth, SumRealScrollWidth(*sheet_));
    // The return value tells whether a width changed; with the same rows a second call finds
    // nothing to do.
    EXPECT_FALSE(FitRealSimColumns(sheet_.get(), *buffer_, SixPixelsPerByte, nullptr)) << "nothing left to widen";
}

TEST_F(RealSimTest, DayRowsAndTheParameterLineSpeakForTheAccount)
{
    AddFourTrades();
    Params().cashAccount = 1;
    ASSERT_EQ(Run(), RealSimRun::Ran);
    auto day = [&](int row) {
        char text[kRealCellTextBytes];
        FormatRealSimDayText(*sheet_, *buffer_, row, text, sizeof text);
        return std::string(text);
    };
    char monday[kWeekdayNameBytes], tuesday[kWeekdayNameBytes], thursday[kWeekdayNameBytes];
    GetWeekdayName(Mar(4), monday, sizeof monday);
    GetWeekdayName(Mar(5), tuesday, sizeof tuesday);
    GetWeekdayName(Mar(7), thursday, sizeof thursday);
    // The rows follow the cash account test: 0 and 7 start a day, 10 ends the second day, 19 is
    // the day without trades and 20 its end.
    EXPECT_EQ(day(0), "2024/03/04" + std::string(monday) + Printed(kTextRealDayFirst, "1,000,000"));
    EXPECT_EQ(day(7), "2024/03/05" + std::string(tuesday) + Printed(kTextRealDayNumber, 2));
    EXPECT_EQ(day(10), "2024/03/05" + std::string(tuesday) + Printed(kTextRealDayEnd, "984,600", "-12,000", "669,700") +
                           Printed(kTextRealDayEndCash, "314,900"));
    EXPECT_EQ(day(19), "2024/03/07" + std::string(thursday) + kTextRealNoTrade);
    // The text must begin at byte 16, right behind the date and weekday. A change of zero is
    // written as +0.
    EXPECT_EQ(day(20).find(Printed(kTextRealDayEnd, "999,400", "+0", "999,400")), 16u);
    // An entry row has cells and therefore no day text, the reverse of the grid test.
    EXPECT_EQ(day(1), "");

    // The parameter line names the priority column by its title in the sheet, so column 0 gets one
    // that can be recognised.
    snprintf(sheet_->conditionColumnNames[0], kValueColumnNameBytes, "RSI");
    char line[kRealLineTextBytes];
    FormatRealSimParamLine(*sheet_, buffer_.get(), 0, line, sizeof line);
    EXPECT_EQ(std::string(line), Printed(kTextRealLineCapital, "1,000,000", "300,000") + kTextRealLineCash +
                                     Printed(kTextRealLineFee, "100", "RSI", kTextRealLineDown, 2024, 3, 4, 2024, 3, 11));
    Params().cashAccount = 0;
    Params().priorityDescending = 1;
    // Set by hand, because this short run does not reach the row limit.
    buffer_->endsEarly = 1;
    buffer_->endsEarlyDate = Mar(8);
    FormatRealSimParamLine(*sheet_, buffer_.get(), 0, line, sizeof line);
    EXPECT_EQ(std::string(line), Printed(kTextRealLineCapital, "1,000,000", "300,000") +
                                     Printed(kTextRealLineMargin, 30.0, 2.6) +
                                     Printed(kTextRealLineFee, "100", "RSI", kTextRealLineUp, 2024, 3, 4, 2024, 3, 11) +
                                     Printed(kTextRealEndsEarly, 2024, 3, 8));
    // Another simulator's line says nothing of this run.
    FormatRealSimParamLine(*sheet_, buffer_.get(), 1, line, sizeof line);
    EXPECT_EQ(std::string(line).find(Printed(kTextRealEndsEarly, 2024, 3, 8)), std::string::npos);
}

TEST_F(RealSimTest, TheParameterFormRefusesWithACorrectedField)
{
    Add("1001", PackDate(2023, 5, 10), 1000, PackDate(2023, 6, 1), 1000);
    Add("1002", PackDate(2023, 7, 3), 1000, PackDate(2024, 2, 20), 1000);
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which keeps the table a
        // simple array.
        void (*edit)(RealSimParamsForm*);
        RealSimField refused;
        const char* corrected;   // the refused field's text afterwards
    } cases[] = {
        {"capital 5000", [](RealSimParamsForm* f) { snprintf(f->startCapital, sizeof f->startCapital, "5000"); },
         RealSimField::StartCapital, "10000"},
        {"capital 20000000", [](RealSimParamsForm* f) { snprintf(f->startCapital, sizeof f->startCapital, "20000000"); },
         RealSimField::StartCapital, "10000000"},
        {"capital beyond 32 bits",
         [](RealSimParamsForm* f) { snprintf(f->startCapital, sizeof f->startCapital, "99999999999"); },
         RealSimField::StartCapital, "10000000"},
        {"margin 0", [](RealSimParamsForm* f) { snprintf(f->marginRate, sizeof f->marginRate, "0"); },
         RealSimField::MarginRate, "30"},
        {"margin text", [](RealSimParamsForm* f) { snprintf(f->marginRate, sizeof f->marginRate, "abc"); },
         RealSimField::MarginRate, "30"},
        {"interest 0", [](RealSimParamsForm* f) { snprintf(f->interest, sizeof f->interest, "0"); },
         RealSimField::Interest, "0.0"},
        {"interest 0.0 again", [](RealSimParamsForm* f) { snprintf(f->interest, sizeof f->interest, "0.0"); },
         RealSimField::Interest, "0.0"},
        {"fee -1", [](RealSimParamsForm* f) { snprintf(f->fee, sizeof f->fee, "-1"); }, RealSimField::Fee, "0"},
        {"fee 40000", [](RealSimParamsForm* f) { snprintf(f->fee, sizeof f->fee, "40000"); }, RealSimField::Fee,
         "32767"},
        {"from before the trades",
         [](RealSimParamsForm* f) {
             f->wholePeriod = 0;
             snprintf(f->fromYear, sizeof f->fromYear, "2022");
         },
         RealSimField::FromYear, "2023"},
        {"to after the trades",
         [](RealSimParamsForm* f) {
             f->wholePeriod = 0;
             snprintf(f->toYear, sizeof f->toYear, "2025");
         },
         RealSimField::ToYear, "2024"},
        {"to before from",
         [](RealSimParamsForm* f) {
             f->wholePeriod = 0;
             snprintf(f->fromMonth, sizeof f->fromMonth, "9");
             snprintf(f->toYear, sizeof f->toYear, "2023");
             snprintf(f->toMonth, sizeof f->toMonth, "8");
         },
         RealSimField::ToYear, "2023"},
    };
    // A refusal changes the form and leaves the parameters alone. Low and high capital go to the
    // nearer limit, 10,000 or 10,000,000, even for a number beyond 32 bits, and a fee of 40,000
    // goes to 32,767. Years are moved into the trades' span, May 2023 to February 2024.
    for (const Case& c : cases) {
        // Parameters and form are set up again for each case, so one edit is tested at a time.
        RealSimParams params = Params();
        const RealSimParams before = params;
        RealSimParamsForm form;
        FillRealSimParamsForm(*sheet_, params, &form);
        c.edit(&form);
        EXPECT_EQ(ValidateRealSimParamsForm(*sheet_, &form, &params), c.refused) << c.name;
        // Picks the text that belongs to the refused field; a new case with another field needs a
        // branch here, or it would be compared with toYear.
        const char* field = c.refused == RealSimField::StartCapital ? form.startCapital
                            : c.refused == RealSimField::MarginRate ? form.marginRate
                            : c.refused == RealSimField::Interest   ? form.interest
                            : c.refused == RealSimField::Fee        ? form.fee
                            : c.refused == RealSimField::FromYear   ? form.fromYear
                                                                    : form.toYear;
        EXPECT_STREQ(field, c.corrected) << c.name;
        EXPECT_EQ(0, memcmp(&params, &before, sizeof params)) << c.name << ": a refusal stores nothing";
    }
}

TEST_F(RealSimTest, TheParameterFormStoresWhatPassesAndKeepsRatesOfTheCashAccount)
{
    Add("1001", PackDate(2023, 5, 10), 1000, PackDate(2023, 6, 1), 1000);
    Add("1002", PackDate(2023, 7, 3), 1000, PackDate(2024, 2, 20), 1000);
    RealSimParams params = Params();
    RealSimParamsForm form;
    FillRealSimParamsForm(*sheet_, params, &form);
    EXPECT_STREQ(form.marginRate, "30.00");
    EXPECT_STREQ(form.interest, "2.60");
    EXPECT_STREQ(form.fromYear, "2023");
    EXPECT_STREQ(form.fromMonth, "5");
    EXPECT_STREQ(form.toMonth, "2");
    // The cash account neither reads nor tests the rates; the whole period silently corrects the months.
    form.cashAccount = 1;
    // Both texts would be refused in the margin account. Here the stored 30.0 and 2.6 must
    // survive, so they are there when the user changes back.
    snprintf(form.marginRate, sizeof form.marginRate, "0");
    snprintf(form.interest, sizeof form.interest, "-1");
    snprintf(form.startCapital, sizeof form.startCapital, "2500000");
    snprintf(form.fee, sizeof form.fee, "32767");
    snprintf(form.fromYear, sizeof form.fromYear, "2020");
    form.priorityCondition = 5;
    form.priorityDescending = 1;
    ASSERT_EQ(ValidateRealSimParamsForm(*sheet_, &form, &params), RealSimField::None);
    EXPECT_EQ(params.cashAccount, 1);
    EXPECT_EQ(params.marginRatePercent, 30.0);
    EXPECT_EQ(params.buyerInterestPercent, 2.6);
    EXPECT_EQ(params.startCapital, 2500000);
    EXPECT_EQ(params.feePerTrade, 32767);
    EXPECT_EQ(params.priorityCondition, 5);
    EXPECT_EQ(params.priorityDescending, 1);
    EXPECT_STREQ(form.fromYear, "2023");
    // The whole period stores the real dates of the first entry and last exit, not the first and
    // last day of their months.
    EXPECT_EQ(params.periodFrom, PackDate(2023, 5, 10));
    EXPECT_EQ(params.periodTo, PackDate(2024, 2, 20));
    // A chosen period inside the span: day 1 and day 31 of its months.
    form.wholePeriod = 0;
    snprintf(form.fromMonth, sizeof form.fromMonth, "8");
    snprintf(form.toYear, sizeof form.toYear, "2023");
    snprintf(form.toMonth, sizeof form.toMonth, "11");
    ASSERT_EQ(ValidateRealSimParamsForm(*sheet_, &form, &params), RealSimField::None);
    EXPECT_EQ(params.wholePeriod, 0);
    EXPECT_EQ(params.periodFrom, PackDate(2023, 8, 1));
    // November has 30 days; as in the back-test's parameters, day 31 is just a bound behind the
    // last day.
    EXPECT_EQ(params.periodTo, PackDate(2023, 11, 31));
    // A sell scenario has no cash account.
    sheet_->scenario.side = 0;
    // The form still asks for a cash account and still holds the margin text 0. With side 0 the
    // rates are tested again, so that text is now refused.
    ASSERT_EQ(ValidateRealSimParamsForm(*sheet_, &form, &params), RealSimField::MarginRate);
}

}  // namespace

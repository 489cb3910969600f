// The all-trades grid's portable rules: cell texts and colours, 64-bit
// amounts, the stable sort (keys beyond 32 bits, NaN, unknown stocks), the
// selection rules, the search, the deletion and the clipboard text.
#include "simulator/TradeGrid.h"
#include "simulator/BacktestEngine.h"
#include "simulator/SimSheetFile.h"
#include "simulator/TradeGridTexts.h"
#include "simulator/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives each test a fresh sheet and a stock table of five codes. Tests add trades straight into
// the sheet's array, call one grid function and read the result back through Cell or Profits.
class TradeGridTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1301", "2001", "3001", "5001", "7203"});
        sheet_ = NewSheet();
        InitSimSheet(sheet_.get(), 1000000);
    }
    // Appends a bought trade of 100 shares from 1,000 to 1,100 yen and returns the record itself,
    // so a test can change single fields afterwards. The profit is stored as given and need not
    // agree with the prices; many tests use it merely as a number that identifies the row.
    TradeRecord& Add(const char* code, int32_t profit)
    {
        TradeRecord& trade = sheet_->trades[sheet_->tradeCount++];
        // Clears the slot before the fields are set, so no selection mark or condition value
        // carries over.
        trade = {};
        trade.code = Code(code);
        trade.side = 1;
        trade.entryDate = PackDate(2024, 1, 5);
        trade.exitDate = PackDate(2024, 2, 9);
        trade.entryPrice = 1000;
        trade.exitPrice = 1100;
        trade.shares = 100;
        trade.daysHeld = 25;
        trade.profit = profit;
        trade.exitReason = kExitCloseAfterDays;
        return trade;
    }
    std::string Cell(int column, int row, int* align = nullptr)
    {
        char text[kTradeCellTextBytes];
        int shown;
        FormatTradeCell(*sheet_, column, row, text, sizeof text, &shown);
        if (align) *align = shown;
        return text;
    }
    // The profits in row order. As each test picks them to tell its trades apart, the list shows
    // how a sort or a deletion arranged the rows.
    std::vector<int32_t> Profits() const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < sheet_->tradeCount; ++i) out.push_back(sheet_->trades[i].profit);
        return out;
    }
    SheetBuffer sheet_;
};

TEST_F(TradeGridTest, CellsShowTheTradeWithTheirAlignment)
{
    TradeRecord& trade = Add("7203", 10000);
    // Condition value i appears in column 13 + i, so the indexes 0, 2, 3 and 11 are read below in
    // the columns 13, 15, 16 and 24.
    trade.conditionValues[0] = 1234567.0;
    trade.conditionValues[3] = 250000000.0;
    trade.conditionValues[11] = 1.5;
    trade.conditionValues[2] = -3.456;
    sheet_->scenario.closeDays = 5;
    // The amounts follow from the record: column 8 is 100 shares at 1,000 yen, column 9 the same
    // shares at 1,100, and column 11 is the profit over the entry amount, 10,000 / 100,000 = 10%.
    struct Case {
        int column;
        const char* text;
        int align;
    } cases[] = {
        {0, "7203", kAlignLeft},        {1, "Stock 7203", kAlignLeft}, {2, "2024/01/05", kAlignCentre},
        {4, "25", kAlignRight},         {5, "1,000", kAlignRight},      {8, "100,000", kAlignRight},
        {9, "110,000", kAlignRight},    {10, "+10,000", kAlignRight},   {11, "+10%", kAlignRight},
        {13, "1,234,567", kAlignRight}, {15, "-3.46%", kAlignRight},    {16, "2億", kAlignRight},
        {24, "1.50", kAlignRight},      {29, "", kAlignRight},
    };
    for (const Case& c : cases) {
        int align;
        std::string text = Cell(c.column, 0, &align);
        std::string expected = c.text;
        // Column 16 is compared with the program's own text constant, so the check does not depend
        // on how this source encodes the character in the table.
        if (c.column == 16) expected = std::string("2") + kTextHundredMillion;
        EXPECT_EQ(text, expected) << c.column;
        EXPECT_EQ(align, c.align) << c.column;
    }
    char reason[64];
    FormatExitReason(*sheet_, kExitCloseAfterDays, reason, sizeof reason);
    char expected[64];
    snprintf(expected, sizeof expected, kTextExitCloseAfterDays, 5);
    EXPECT_STREQ(reason, expected);
    // A reason code without a text gives "?", so an unexpected number in a sheet still shows
    // something.
    FormatExitReason(*sheet_, 99, reason, sizeof reason);
    EXPECT_STREQ(reason, "?");
    EXPECT_EQ(Cell(0, 1), "") << "a row past the trades is empty";
}

// Amounts beyond 32 bits, a zero entry amount and non-numbers.
TEST_F(TradeGridTest, AmountsAreSixtyFourBitAndZeroAmountShowsADash)
{
    // 1,000,000 shares at 50,000 yen are 50,000,000,000 yen, far past the 32-bit limit. The
    // percentage uses the stored profit: 2,000,000,000 / 50,000,000,000 is 4%, although the prices
    // alone would give 20%.
    TradeRecord& big = Add("1301", 2000000000);
    big.shares = 1000000;
    big.entryPrice = 50000;
    big.exitPrice = 60000;
    EXPECT_EQ(Cell(8, 0), "50,000,000,000");
    EXPECT_EQ(Cell(9, 0), "60,000,000,000");
    EXPECT_EQ(Cell(11, 0), "+4%");
    TradeRecord& zero = Add("2001", 5);
    // Without shares the entry amount is 0 and the profit has nothing to be divided by. The cell
    // then shows a dash, and the value used as a number is NaN.
    zero.shares = 0;
    EXPECT_EQ(Cell(11, 1), "-");
    EXPECT_TRUE(std::isnan(TradeColumnValue(*sheet_, 11, 1)));
    zero.conditionValues[4] = NAN;
    // Written out, this number has 301 digits. A cut text would read as a different, smaller
    // number, so the whole cell becomes a dash.
    zero.conditionValues[5] = 1e300;
    EXPECT_EQ(Cell(17, 1), "-");
    EXPECT_EQ(Cell(18, 1), "-") << "a value too wide for its cell is not cut";
}

TEST_F(TradeGridTest, ColoursFollowTheSignOfTheText)
{
    // In right-aligned cells a plus sign gives entry 6 and a minus sign 7. "+0" gets 5, like a
    // number without a sign, so a zero result is not coloured as a gain. The left-aligned text
    // gets back the -1 that was passed in.
    EXPECT_EQ(TradeCellColorEntry(5, "+5", kAlignRight), 6);
    EXPECT_EQ(TradeCellColorEntry(5, "5", kAlignRight), 5);
    EXPECT_EQ(TradeCellColorEntry(0, "+0", kAlignRight), 5);
    EXPECT_EQ(TradeCellColorEntry(-1, "-1", kAlignRight), 7);
    EXPECT_EQ(TradeCellColorEntry(-1, "x", kAlignLeft), -1);
}

// Six pixels a byte: a double-byte character twelve.
int SixPixelsPerByte(const char*, int length, void*) { return 6 * length; }

// Every column takes the width of its title and its longest text with the
// cell's margins; a column wide enough already keeps its width.
TEST_F(TradeGridTest, ColumnsWidenToTheirTitlesAndLongestTexts)
{
    Add("7203", 10000).exitReason = kExitStopIntraday;
    Add("1301", -2500000).exitReason = kExitCloseAfterDays;
    sheet_->scenario.stopLossPercent = 7;
    // Starts every column at 20 pixels, which is only three bytes of text at six pixels each, so
    // that fitting has something to widen.
    for (int32_t& width : sheet_->tradeColumnWidths) width = 20;
    sheet_->tradeColumnWidths[2] = 250;
    EXPECT_TRUE(FitTradeColumns(sheet_.get(), SixPixelsPerByte, nullptr));
    EXPECT_EQ(sheet_->tradeColumnWidths[2], 250) << "wide enough already";
    for (int c = 0; c < kTradeColumns; ++c) {
        SCOPED_TRACE(c);
        char title[kTradeCellTextBytes];
        FormatTradeColumnTitle(*sheet_, c, title, sizeof title);
        int32_t widest = 6 * static_cast<int32_t>(strlen(title));
        for (int row = 0; row < sheet_->tradeCount; ++row)
            widest = std::max(widest, 6 * static_cast<int32_t>(Cell(c, row).size()));
        // The measured width is the widest of the title and all cells plus 6 pixels of margin.
        EXPECT_EQ(TradeColumnTextWidth(*sheet_, c, SixPixelsPerByte, nullptr), widest + 6);
        EXPECT_GE(sheet_->tradeColumnWidths[c], widest + 4) << "the text fits two pixels inside the cell";
    }
    // The total scroll width depends on the column widths, so widening must bring it up to date in
    // the same call.
    EXPECT_EQ(sheet_->tradeScrollWidth, SumTradeScrollWidth(*sheet_));
    EXPECT_FALSE(FitTradeColumns(sheet_.get(), SixPixelsPerByte, nullptr)) << "nothing left to widen";
}

TEST_F(TradeGridTest, SortIsStableInBothDirectionsAndClearsTheSelection)
{
    for (int32_t profit : {5, 3, 5, 1, 3}) Add("7203", profit);
    // Numbers the trades through daysHeld, because equal profits alone could not show which of two
    // trades came first.
    for (int i = 0; i < 5; ++i) sheet_->trades[i].daysHeld = i;   // the original order
    sheet_->trades[2].selected = 1;
    ASSERT_TRUE(SortTradesBy(sheet_.get(), 10, true));
    EXPECT_EQ(Profits(), (std::vector<int32_t>{1, 3, 3, 5, 5}));
    // The two trades with profit 3 began at positions 1 and 4 and must keep that order, now in the
    // rows 1 and 2.
    EXPECT_EQ(sheet_->trades[1].daysHeld, 1);
    EXPECT_EQ(sheet_->trades[2].daysHeld, 4);
    EXPECT_EQ(CountSelectedTrades(*sheet_), 0);
    std::vector<int32_t> days;
    ASSERT_TRUE(SortTradesBy(sheet_.get(), 10, true));
    for (int i = 0; i < 5; ++i) days.push_back(sheet_->trades[i].daysHeld);
    EXPECT_EQ(days, (std::vector<int32_t>{3, 1, 4, 0, 2})) << "sorting again changes nothing";
    // Descending is more than the ascending list reversed: that would put day 2 before day 0 among
    // the profits of 5, and the next line but one expects day 0 first.
    ASSERT_TRUE(SortTradesBy(sheet_.get(), 10, false));
    EXPECT_EQ(Profits(), (std::vector<int32_t>{5, 5, 3, 3, 1}));
    EXPECT_EQ(sheet_->trades[0].daysHeld, 0) << "equal keys keep their order descending too";
}

// Keys above 2,147,483,647 (the trading-value column) and NaN.
TEST_F(TradeGridTest, SortOrdersLargeKeysAndNaN)
{
    // The profits 0 to 4 name these values in order. Keys such as 5e12 do not fit in 32 bits, and
    // NaN needs a fixed place because every "less than" with it is false, which would leave the
    // order undefined. Ascending gives NaN, -4e9, 1, 3e9, 5e12.
    const double values[] = {3e9, NAN, 5e12, -4e9, 1.0};
    for (int i = 0; i < 5; ++i) Add("7203", i).conditionValues[3] = values[i];
    ASSERT_TRUE(SortTradesBy(sheet_.get(), 16, true));
    EXPECT_EQ(Profits(), (std::vector<int32_t>{1, 3, 4, 0, 2})) << "NaN lowest, then by value";
    ASSERT_TRUE(SortTradesBy(sheet_.get(), 16, false));
    EXPECT_EQ(Profits(), (std::vector<int32_t>{2, 0, 4, 3, 1}));
}

TEST_F(TradeGridTest, UnknownStocksSortAsZero)
{
    Add("7203", 1);
    Add("9999", 2);   // not in the stock table
    Add("1301", 3);
    ASSERT_TRUE(SortTradesBy(sheet_.get(), 0, true));
    EXPECT_EQ(Profits(), (std::vector<int32_t>{2, 3, 1}));
    // Sorted by its real profit of 2, the unknown stock would stand between 3 and 1. With key 0 it
    // comes last.
    ASSERT_TRUE(SortTradesBy(sheet_.get(), 10, false));
    EXPECT_EQ(Profits(), (std::vector<int32_t>{3, 1, 2})) << "key 0 in every column";
}

TEST_F(TradeGridTest, ClicksSelectAsCtrlAndShiftSay)
{
    for (int i = 0; i < 6; ++i) Add("7203", i);
    EXPECT_EQ(ClickTradeRow(sheet_.get(), 1, false, false), TradeClick::Single);
    EXPECT_EQ(sheet_->anchorRow, 1);
    // A shift click selects from the anchor to the clicked row, 1 to 4, and leaves the anchor in
    // place so that the range can be changed by another shift click.
    EXPECT_EQ(ClickTradeRow(sheet_.get(), 4, false, true), TradeClick::Range);
    EXPECT_EQ(CountSelectedTrades(*sheet_), 4);
    EXPECT_EQ(sheet_->anchorRow, 1);
    EXPECT_EQ(ClickTradeRow(sheet_.get(), 2, true, false), TradeClick::Toggled);
    EXPECT_EQ(sheet_->trades[2].selected, 0);
    // Row 50 is past the end, so the range is limited to row 5. The rows 1 to 5 are then selected,
    // including row 2, which the ctrl click had switched off.
    EXPECT_EQ(ClickTradeRow(sheet_.get(), 50, false, true), TradeClick::Range);
    EXPECT_EQ(CountSelectedTrades(*sheet_), 5) << "the range stops at the last trade";
    // Below the last trade a ctrl click changes nothing, while a plain click clears the whole
    // selection.
    ClickTradeRow(sheet_.get(), 70, true, false);
    EXPECT_EQ(CountSelectedTrades(*sheet_), 5);
    ClickTradeRow(sheet_.get(), 70, false, false);
    EXPECT_EQ(CountSelectedTrades(*sheet_), 0);
}

TEST_F(TradeGridTest, SearchFindsTheFirstTradeOfTheCode)
{
    Add("1301", 0);
    Add("7203", 1);
    Add("7203", 2);
    // Selecting everything first makes the later count of 1 prove that SelectOnlyTrade also clears
    // the other rows.
    SelectAllTrades(sheet_.get());
    const int found = FindTradeIndexByCode(*sheet_, Code("7203"));
    ASSERT_EQ(found, 1);
    SelectOnlyTrade(sheet_.get(), found);
    EXPECT_EQ(CountSelectedTrades(*sheet_), 1);
    EXPECT_EQ(sheet_->anchorRow, 1);
    // The stock table has 5001 but no trade uses it: the search looks through the trades and gives
    // -1.
    EXPECT_EQ(FindTradeIndexByCode(*sheet_, Code("5001")), -1);
}

// Adjacent selected trades all go, in one pass.
TEST_F(TradeGridTest, DeleteRemovesEverySelectedTradeAdjacentOnesToo)
{
    for (int i = 0; i < 7; ++i) Add("7203", i);
    EXPECT_EQ(DeleteSelectedTrades(sheet_.get()), 0);
    EXPECT_EQ(sheet_->modified, 0) << "nothing selected changes nothing";
    // The rows 1 to 3 are neighbours and row 6 is the last one. A loop that moved on after closing
    // a gap would skip the trade that had just slid into it.
    for (int i : {1, 2, 3, 6}) sheet_->trades[i].selected = 1;
    EXPECT_EQ(DeleteSelectedTrades(sheet_.get()), 4);
    EXPECT_EQ(Profits(), (std::vector<int32_t>{0, 4, 5}));
    EXPECT_EQ(sheet_->modified, 1);
    EXPECT_EQ(sheet_->trades[3].code, 0u) << "the freed slots are clean";
}

// Every figure of the statistics after a deletion is the one a run over the
// remaining trades gives: counts, sums, extremes and averages.
TEST_F(TradeGridTest, DeletingAWinALossAndABreakEvenLeavesTheStatisticsOfTheRest)
{
    // Price moves per share; with 100 shares the profits are 5,000, 12,000, -3,000, 0, -20,000 and
    // 7,000 yen.
    const int32_t moves[] = {50, 120, -30, 0, -200, 70};
    const int32_t days[] = {5, 9, 3, 4, 12, 6};
    for (int i = 0; i < 6; ++i) {
        TradeRecord& trade = Add("7203", moves[i] * 100);
        // Price, days and exit date are made to agree with the profit, so the statistics see
        // consistent trades whichever field they read.
        trade.exitPrice = trade.entryPrice + moves[i];
        trade.daysHeld = days[i];
        trade.exitDate = AddBusinessDays(trade.entryDate, days[i]);
    }
    RecomputeSheetStatistics(sheet_.get());
    // A reference into the sheet, so the checks after each deletion see the new figures without
    // another call to recompute; DeleteSelectedTrades has to refresh them itself.
    const BacktestStatistics& st = sheet_->statistics;
    ASSERT_EQ(st.winCount, 3);
    ASSERT_EQ(st.lossCount, 3) << "a break-even trade counts with the losses";

    struct Step {
        const char* why;
        int row;   // in the trades that remain
        int wins, losses;
        double total, largestWin, largestLoss, winSum, lossSum;
        int maxLossDays;
    };
    // The steps build on each other, so a row counts within the trades still left. After the
    // first, the rows are 50, -30, 0, -200 and 70, which puts the largest loss in row 3. The
    // longest loss then falls from 12 days to 4, held by the break-even trade, and to 3 once that
    // is gone.
    const Step steps[] = {
        {"the largest win", 1, 2, 3, -11000, 7000, -20000, 12000, -23000, 12},
        {"the largest loss", 3, 2, 2, 9000, 7000, -3000, 12000, -3000, 4},
        {"the break-even trade", 2, 2, 1, 9000, 7000, -3000, 12000, -3000, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        ClearTradeSelection(sheet_.get());
        sheet_->trades[step.row].selected = 1;
        ASSERT_EQ(DeleteSelectedTrades(sheet_.get()), 1);
        EXPECT_EQ(st.winCount, step.wins);
        EXPECT_EQ(st.lossCount, step.losses);
        EXPECT_EQ(st.winCount + st.lossCount, sheet_->tradeCount);
        EXPECT_DOUBLE_EQ(st.totalProfit, step.total);
        EXPECT_DOUBLE_EQ(st.largestWin, step.largestWin);
        EXPECT_DOUBLE_EQ(st.largestLoss, step.largestLoss);
        EXPECT_DOUBLE_EQ(st.winProfitSum, step.winSum);
        EXPECT_DOUBLE_EQ(st.lossProfitSum, step.lossSum);
        EXPECT_DOUBLE_EQ(st.averageWin, step.winSum / step.wins);
        EXPECT_DOUBLE_EQ(st.averageLoss, step.lossSum / step.losses);
        EXPECT_EQ(st.maxLossDays, step.maxLossDays);
        EXPECT_DOUBLE_EQ(st.winRatePercent, step.wins * 100.0 / sheet_->tradeCount);
        // The loss sum is negative, so its sign is turned to give a positive factor: 12,000 /
        // 3,000 = 4 in the second step.
        EXPECT_DOUBLE_EQ(st.profitFactor, step.winSum / -step.lossSum);
    }
}

// 1,000 yen to 1,000,000 yen on 10,000 shares: 9,990,000,000 yen, which the
// record's field holds only saturated.
TEST_F(TradeGridTest, AProfitBeyondThirtyTwoBitsShowsExactlyAsTheStatisticsCountIt)
{
    TradeRecord& trade = Add("7203", INT32_MAX);
    trade.exitPrice = 1000000;
    trade.shares = 10000;
    TradeRecord& lost = Add("1301", INT32_MIN);
    // Side 0 is a sale, for which the same rise in price is a loss of the same size.
    lost.side = 0;
    lost.exitPrice = 1000000;
    lost.shares = 10000;
    // Here the prices give only 1 yen on 100 shares. The exact amount replaces a stored limit only
    // when the prices really lead beyond it, so this one stays 2,147,483,647.
    Add("2001", INT32_MAX).exitPrice = 1001;   // a stored maximum the prices do not reach stays
    EXPECT_EQ(ExactTradeProfit(sheet_->trades[0]), 9990000000LL);
    EXPECT_EQ(Cell(10, 0), "+9,990,000,000");
    EXPECT_EQ(Cell(10, 1), "-9,990,000,000");
    EXPECT_EQ(Cell(10, 2), "+2,147,483,647");
    // 9,990,000,000 over an entry amount of 10,000,000 is 999 times, or 99,900%.
    EXPECT_EQ(Cell(11, 0), "+99,900%");
    EXPECT_EQ(TradeColumnValue(*sheet_, 10, 0), 9990000000.0);
    RecomputeSheetStatistics(sheet_.get());
    EXPECT_EQ(sheet_->statistics.largestWin, 9990000000.0);
    EXPECT_EQ(sheet_->statistics.largestLoss, -9990000000.0);
}

TEST_F(TradeGridTest, CopyTextHasTitlesAndTheSelectedRows)
{
    Add("7203", 100);
    Add("1301", -200);
    sheet_->trades[1].selected = 1;
    // The first call, without a buffer, gives the size including the terminating zero; the second
    // fills a buffer of exactly that size.
    const size_t needed = FormatSelectedTradesText(*sheet_, nullptr, 0);
    std::vector<char> text(needed);
    ASSERT_EQ(FormatSelectedTradesText(*sheet_, text.data(), text.size()), needed);
    ASSERT_EQ(text.back(), 0);
    const std::string all(text.data());
    EXPECT_EQ(all.size() + 1, needed);
    size_t lines = 0, tabs = 0;
    for (char c : all) {
        lines += c == '\n';
        tabs += c == '\t';
    }
    EXPECT_EQ(lines, 2u) << "one selected trade: exactly two lines";
    // 28 tabs in the title line and as many in the row, so that pasted values stay under their
    // titles.
    EXPECT_EQ(tabs, 2u * 28);
    EXPECT_EQ(all.substr(0, strlen(kTextTradeTitleCode)), kTextTradeTitleCode);
    EXPECT_NE(all.find("\r\n1301\t"), std::string::npos);
    EXPECT_NE(all.find("-200"), std::string::npos);
    char small[10];
    EXPECT_EQ(FormatSelectedTradesText(*sheet_, small, sizeof small), needed) << "too small: only the size";
}

TEST_F(TradeGridTest, HighlightRunsFromEntryOfABuyAndFromExitOfASell)
{
    // A copy of the record, so the changes below do not touch the sheet.
    TradeRecord trade = Add("7203", 1);
    TradeHighlight buy = TradeHighlightOf(trade);
    EXPECT_EQ(buy.on, 1u);
    EXPECT_EQ(buy.firstDate, trade.entryDate);
    EXPECT_EQ(buy.firstPrice, 1000u);
    EXPECT_EQ(buy.secondPrice, 1100u);
    trade.exitReason = kExitEndOfData;
    // A trade closed only by the end of the data has no real exit, so its exit price is marked as
    // absent with all bits set.
    EXPECT_EQ(TradeHighlightOf(trade).secondPrice, 0xFFFFFFFFu) << "still held: no exit price";
    trade.side = 0;
    const TradeHighlight sell = TradeHighlightOf(trade);
    // For a sale the two ends change places: the exit comes first, and its price is still absent
    // because the reason set above stays; the entry price of 1,000 moves to the second place.
    EXPECT_EQ(sell.firstDate, trade.exitDate);
    EXPECT_EQ(sell.firstPrice, 0xFFFFFFFFu);
    EXPECT_EQ(sell.secondPrice, 1000u);
}

}  // namespace

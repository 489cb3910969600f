// The engine on hand-worked markets: every trade of each case is known in
// advance. Signal days come from the volume alone (volume >= 1,000,000),
// so the prices are free for the exits; every other bar is flat at 1,000
// yen with a volume of 1,000. Then the same sheet whatever the number of
// workers, an abort, and the parts of the engine one by one.
#include "EngineFixture.h"

#include "analysis/OperandValues.h"
#include "demodata/DemoMarket.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A round price lets the percentages be read straight off the cases: on a position opened at
// 1,000, the stop of 5 percent lies at 950 and the take of 10 percent at 1,100.
constexpr int32_t kFlat = 1000;

// An edit replaces the whole bar, volume included. Two edits of the same bar do not combine: the
// later one in the list wins.
struct BarEdit {
    int stock;
    int bar;
    int32_t open, high, low, close, volume;
};
// The volume is twice the 1,000,000 a signal needs, and the prices stay flat, so the signal bar
// itself touches no stop or take of a position already open.
BarEdit Signal(int bar, int stock = 0) { return {stock, bar, kFlat, kFlat, kFlat, kFlat, 2000000}; }
// The volume stays at 1,000, so a price edit gives no entry signal. It also stays above the 400
// that the signal-exit cases use to raise an exit.
BarEdit Prices(int bar, int32_t open, int32_t high, int32_t low, int32_t close, int stock = 0)
{
    return {stock, bar, open, high, low, close, 1000};
}

// Bars stand for dates and are turned into them by WeekdayDate when compared. The days count the
// stock's own bars after the entry: in at bar 51 and out at bar 53 is 2, and an exit on the entry
// bar is 0. The cases fill the fields by position, so their order here matters.
struct ExpectedTrade {
    int stock;
    int entryBar;
    int32_t entryPrice, shares;
    int exitBar;
    int32_t exitPrice, days, profit;
    int16_t reason;
};

// The cases name the fields they set and leave the rest at these defaults. Designated initializers
// must follow the declaration order, so a new field has to be placed where the cases can still
// list it in sequence. The two function pointers take lambdas without captures and change the base
// scenario and settings; null leaves the base as it is.
struct EngineCase {
    const char* name;
    void (*scenario)(Scenario&) = nullptr;
    void (*settings)(BacktestSettings&) = nullptr;
    std::vector<BarEdit> edits = {};
    std::vector<ExpectedTrade> trades = {};
    int stocks = 1;
    int bars = 100;
    bool weekly = false;           // the entry reads this week's volume: the weekly/monthly loop
    // Edits and expected trades go on counting bars as if this one existed, so bar 57 keeps its
    // date whether or not bar 55 is dropped.
    int droppedBar = -1;           // a bar stock 0 does not have
    bool signalEveryBar = false;
    BacktestOutcome outcome = kBacktestFinished;
    int expectedCount = -1;        // -1: the number of trades listed
    double totalProfit = 0;        // checked when not 0
};

// The stock table lists all five codes in each case, while WriteMarket writes day files for the
// first c.stocks of them. The position in this array is the stock number used by edits and
// expected trades.
const char* const kCodes[] = {"1301", "1302", "1303", "1304", "1305"};

class EngineCaseTest : public EngineTest {
protected:
    // Builds the stock table, one day file per stock and the reference calendar. The edits go in
    // after the flat bars, because they overwrite bars that must already be there.
    void WriteMarket(const EngineCase& c)
    {
        FillStockTable({kCodes[0], kCodes[1], kCodes[2], kCodes[3], kCodes[4]});
        for (int s = 0; s < c.stocks; ++s) {
            SeriesBuffer series = NewSeriesBuffer();
            series->code = Code(kCodes[s]);
            for (int i = 0; i < c.bars; ++i) {
                // The bar is left out rather than zeroed, so the later bars of stock 0 sit one
                // index lower but keep their own dates.
                if (s == 0 && i == c.droppedBar) continue;
                const int32_t volume = c.signalEveryBar ? 2000000 : 1000;
                series->bars[series->count++] = {WeekdayDate(i), kFlat, kFlat, kFlat, kFlat, volume};
            }
            for (const BarEdit& e : c.edits) {
                if (e.stock != s) continue;
                // Turns a calendar bar into an index of the shortened series. With bar 55 dropped,
                // an edit of bar 57 goes to index 56 and is still dated as bar 57. An edit must
                // not name the dropped bar, since that index now holds the bar after it.
                const int at = s == 0 && c.droppedBar >= 0 && e.bar > c.droppedBar ? e.bar - 1 : e.bar;
                series->bars[at] = {WeekdayDate(e.bar), e.open, e.high, e.low, e.close, e.volume};
            }
            WriteDayFile(*series);
        }
        // The reference holds each date, also the one stock 0 lacks. This lets the weekly loop
        // step over a day on which the stock has no bar.
        reference_ = NewSeriesBuffer();
        for (int i = 0; i < c.bars; ++i) reference_->bars[reference_->count++] = {WeekdayDate(i), kFlat, kFlat, kFlat, kFlat, 1};
    }

    SeriesBuffer reference_;
};

// Operands are numbered in blocks of kOperandItems, one block per period, and the weekly block
// starts at twice that size. An entry condition on such an operand sends the run through the
// weekly loop.
constexpr int kThisWeekVolume = 2 * kOperandItems + kVolumeItem;

// A percentage of 0 turns the level off instead of placing it at the entry price. Otherwise a flat
// bar at 1,000 would close the position at once, and the exits after a number of days could not be
// seen alone.
void NoStopNoTake(Scenario& s) { s.stopLoss = s.takeProfit = 0; }

// Unless a case says otherwise, a signal on bar 50 buys at the open of bar 51: 1,000,000 yen at
// 1,000 gives 1,000 shares. A low of 940 on bar 53 then reaches the stop at 950, so the trade is
// held 2 days and loses 50 x 1,000 = 50,000 yen. Where the open is already past the stop, as at
// 930, the exit takes the open and the loss is 70,000. A position still open at the end closes at
// the last bar's close.
const EngineCase kCases[] = {
    {.name = "a stop within the day",
     .edits = {Signal(50), Prices(53, 1000, 1000, 940, 960)},
     .trades = {{0, 51, 1000, 1000, 53, 950, 2, -50000, kExitStopIntraday}}},
    {.name = "a gap through the stop closes at the open",
     .edits = {Signal(50), Prices(53, 930, 935, 920, 925)},
     .trades = {{0, 51, 1000, 1000, 53, 930, 2, -70000, kExitStopIntraday}}},
    {.name = "stop and take on one bar: the stop",
     .edits = {Signal(50), Prices(53, 1000, 1120, 940, 1000)},
     .trades = {{0, 51, 1000, 1000, 53, 950, 2, -50000, kExitStopIntraday}}},
    {.name = "a next-open stop touched on the entry bar waits for days held 2",
     .scenario = [](Scenario& s) { s.stopLossNextOpen = 1; },
     .edits = {Signal(50), Prices(51, 1000, 1000, 940, 1000), Prices(53, 1000, 1000, 940, 1000),
               Prices(54, 990, 990, 990, 990)},
     .trades = {{0, 51, 1000, 1000, 54, 990, 3, -10000, kExitStopNextOpen}}},
    {.name = "a within-the-day stop fires on the entry bar",
     .edits = {Signal(50), Prices(51, 1000, 1000, 940, 1000)},
     .trades = {{0, 51, 1000, 1000, 51, 950, 0, -50000, kExitStopIntraday}}},
    {.name = "days at the open (-1)",
     .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtOpen = 1; s.openDays = 3; },
     .edits = {Signal(50), Prices(54, 1010, 1010, 1010, 1010)},
     .trades = {{0, 51, 1000, 1000, 54, 1010, 3, 10000, kExitOpenAfterDays}}},
    {.name = "days at the close (-2)",
     .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtClose = 1; s.closeDays = 2; },
     .edits = {Signal(50), Prices(53, 1000, 1020, 1000, 1020)},
     .trades = {{0, 51, 1000, 1000, 53, 1020, 2, 20000, kExitCloseAfterDays}}},
    {.name = "CloseDays 0 closes at the entry bar's close",
     .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtClose = 1; s.closeDays = 0; },
     .edits = {Signal(50), Prices(51, 1000, 1005, 1000, 1005)},
     .trades = {{0, 51, 1000, 1000, 51, 1005, 0, 5000, kExitCloseAfterDays}}},
    {.name = "a take within the day (-5)",
     .edits = {Signal(50), Prices(52, 1000, 1150, 1000, 1100)},
     .trades = {{0, 51, 1000, 1000, 52, 1100, 1, 100000, kExitTakeIntraday}}},
    {.name = "a take at the next open (-6)",
     .scenario = [](Scenario& s) { s.takeProfitNextOpen = 1; },
     .edits = {Signal(50), Prices(52, 1000, 1150, 1000, 1100), Prices(53, 1130, 1130, 1130, 1130)},
     .trades = {{0, 51, 1000, 1000, 53, 1130, 2, 130000, kExitTakeNextOpen}}},
    {.name = "a take-profit signal (-7) closes at the next open",
     .scenario = [](Scenario& s) { s.takeProfitSignalExit = 1; },
     .edits = {Signal(50), {0, 53, kFlat, kFlat, kFlat, kFlat, 400}, Prices(54, 1040, 1040, 1040, 1040)},
     .trades = {{0, 51, 1000, 1000, 54, 1040, 3, 40000, kExitTakeSignal}}},
    {.name = "a loss-cut signal (-8) closes at the next open",
     .scenario = [](Scenario& s) { s.lossCutSignalExit = 1; },
     .edits = {Signal(50), {0, 53, kFlat, kFlat, kFlat, kFlat, 400}, Prices(54, 970, 970, 970, 970)},
     .trades = {{0, 51, 1000, 1000, 54, 970, 3, -30000, kExitLossSignal}}},
    {.name = "the end of data (-50) with a zero profit",
     .edits = {Signal(50)},
     .trades = {{0, 51, 1000, 1000, 99, 1000, 48, 0, kExitEndOfData}}},
    {.name = "a signal on the second-to-last bar closes on the last bar",
     .edits = {Signal(98)},
     .trades = {{0, 99, 1000, 1000, 99, 1000, 0, 0, kExitEndOfData}}},
    {.name = "a signal exit found on the last bar still ends with -50",
     .scenario = [](Scenario& s) { s.takeProfitSignalExit = 1; },
     .edits = {Signal(97), {0, 99, kFlat, kFlat, kFlat, kFlat, 400}},
     .trades = {{0, 98, 1000, 1000, 99, 1000, 1, 0, kExitEndOfData}}},
    {.name = "overlapping trades of one stock",
     .edits = {Signal(50), Signal(51), Prices(53, 1000, 1000, 940, 960)},
     .trades = {{0, 51, 1000, 1000, 53, 950, 2, -50000, kExitStopIntraday},
                {0, 52, 1000, 1000, 53, 950, 1, -50000, kExitStopIntraday}}},
    {.name = "the gap rule skips a buy that opens below the signal's close",
     .settings = [](BacktestSettings& b) { b.skipGapEntries = 1; },
     .edits = {Signal(50), Prices(51, 990, 1000, 990, 1000), Signal(60), Prices(61, 1000, 1000, 940, 1000)},
     .trades = {{0, 61, 1000, 1000, 61, 950, 0, -50000, kExitStopIntraday}}},
    {.name = "800 shares at 1,234 yen, unit 100",
     .edits = {Signal(50), Prices(51, 1234, 1234, 1234, 1234)},
     .trades = {{0, 51, 1234, 800, 52, 1000, 1, -187200, kExitStopIntraday}}},
    {.name = "a sell: stop above, profit from a fall",
     .scenario = [](Scenario& s) { s.entryGroup = kSellEntryGroup; },
     .edits = {Signal(50), Prices(52, 1000, 1000, 880, 900)},
     .trades = {{0, 51, 1000, 1000, 52, 900, 1, 100000, kExitTakeIntraday}}},
    {.name = "the last months only (RecentMonths 2: from bar 56)",
     .settings = [](BacktestSettings& b) { b.periodMode = kPeriodRecentMonths; b.recentMonths = 2; },
     .edits = {Signal(50), Signal(60), Prices(62, 1000, 1000, 940, 1000)},
     .trades = {{0, 61, 1000, 1000, 62, 950, 1, -50000, kExitStopIntraday}}},
    {.name = "from-to: the range ends before the to-date's bar",
     .settings =
         [](BacktestSettings& b) {
             b.periodMode = kPeriodFromTo;
             // The range starts after the signal on bar 50, so that signal opens nothing, and the
             // one on bar 60 gives the case's single trade.
             b.fromDate = WeekdayDate(55);
             // Bar 70 itself is outside the range. The last bar tested is 69, where the position
             // entered on bar 61 is closed after 8 days as at the end of data.
             b.toDate = WeekdayDate(70);
         },
     .edits = {Signal(50), Signal(60)},
     .trades = {{0, 61, 1000, 1000, 69, 1000, 8, 0, kExitEndOfData}}},
    {.name = "market code 6 is skipped",
     .edits = {Signal(50), Signal(50, 1)},
     .trades = {{1, 51, 1000, 1000, 99, 1000, 48, 0, kExitEndOfData}},
     .stocks = 2},
    {.name = "stock code = constant tests that stock alone",
     .scenario = [](Scenario& s) { s.entryGroup = kTakeGroup + 10; },
     .edits = {Signal(50), Signal(52, 1)},
     .trades = {{1, 53, 1000, 1000, 99, 1000, 46, 0, kExitEndOfData}},
     .stocks = 2},
    {.name = "a membership condition decides on the named group's members",
     .scenario = [](Scenario& s) { s.entryGroup = kTakeGroup + 11; },
     .edits = {Signal(50), Signal(52, 1)},
     .trades = {{1, 53, 1000, 1000, 99, 1000, 46, 0, kExitEndOfData}},
     .stocks = 2},
    {.name = "a profit beyond 32 bits saturates; the statistics keep it",
     .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtClose = 1; s.closeDays = 0; },
     .settings = [](BacktestSettings& b) { b.purchaseAmount = 10000000; },
     .edits = {Signal(50), Prices(51, 1, 301, 1, 301)},
     .trades = {{0, 51, 1, 10000000, 51, 301, 0, INT32_MAX, kExitCloseAfterDays}},
     .totalProfit = 3000000000.0},
    {.name = "a weekly scenario tests week ends and enters the next week",
     .edits = {Signal(52), Prices(57, 1000, 1000, 940, 1000)},
     .trades = {{0, 55, 1000, 1000, 57, 950, 2, -50000, kExitStopIntraday}},
     .weekly = true},
    {.name = "weekly: the entry is the stock's first bar after the signal; a step without a bar counts nothing",
     .edits = {Signal(52), Prices(57, 1000, 1000, 940, 1000)},
     .trades = {{0, 56, 1000, 1000, 57, 950, 1, -50000, kExitStopIntraday}},
     .weekly = true,
     .droppedBar = 55},
    {.name = "10,000 trades: the 10,000th is recorded, then the run stops",
     .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtClose = 1; s.closeDays = 0; },
     .trades = {{0, 46, 1000, 1000, 46, 1000, 0, 0, kExitCloseAfterDays}},
     .stocks = 3,
     .bars = 5000,
     .signalEveryBar = true,
     .outcome = kBacktestTradeLimit,
     .expectedCount = kMaxSheetTrades},
};

// Runs each case on a market of its own and compares the sheet field by field. The groups, the
// stock table and the files are shared state, so they are rebuilt for each case before the
// scenario runs.
TEST_F(EngineCaseTest, EveryTradeOfEachHandWorkedMarket)
{
    for (const EngineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once before the body, so each pass first takes
        // down the previous state. The framework's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        WriteMarket(c);
        // This has to follow WriteMarket, which fills the table. The case is recognised by the
        // start of its name, so renaming it would drop the market code and let stock 0 trade.
        if (std::string(c.name).find("market code 6") == 0) g_stockTable->records[0].info.market = 6;
        // The stock filter's group: stock 1302 alone.
        SetGroup(kTakeGroup + 10, kSignalShortBuy,
                 {VolumeAtLeast(kSignalVolume),
                  {kOperandStockCode, kCompareEqual, kOperandConstant, 0, static_cast<double>(Code(kCodes[1]))}});
        // The membership group's: members of group 40, which holds 1302 alone.
        SetGroup(kTakeGroup + 11, kSignalShortBuy,
                 {VolumeAtLeast(kSignalVolume), {kOperandFirstGroup + 40, kCompareMember, kOperandConstant, 0, 0}});
        // The index 40 is the one added to kOperandFirstGroup in the condition above. Both stocks
        // have a signal, so a trade of stock 0 would show that the membership was not tested.
        g_groupTable->groups[40].memberCount = 1;
        g_groupTable->groups[40].members[0] = Code(kCodes[1]);
        // The weekly entry replaces the daily one in the same group. With a signal on bar 52, the
        // week's volume passes the threshold at the week's end on bar 54, and the buy follows on
        // bar 55.
        if (c.weekly)
            SetGroup(kBuyEntryGroup, kSignalShortBuy,
                     {{kThisWeekVolume, kCompareGreaterEqual, kOperandConstant, 0, kSignalVolume}});
        Scenario scenario = BaseScenario();
        if (c.scenario) c.scenario(scenario);
        BacktestSettings settings = BaseSettings();
        if (c.settings) c.settings(settings);

        // Starts at a value no case expects, so a run that leaves the outcome unwritten fails the
        // check below.
        BacktestOutcome outcome = kBacktestInvalid;
        // Two workers, so the cases with several stocks also cover the merge back into stock
        // order. The reference goes to daily cases as well, which do not depend on it.
        SheetBuffer sheet = Run(scenario, settings, 2, reference_.get(), &outcome);
        // An assertion that ends the test is needed here and for the count, because the loop below
        // reads as many trades as the case lists.
        ASSERT_EQ(outcome, c.outcome);
        const int expectedCount = c.expectedCount >= 0 ? c.expectedCount : static_cast<int>(c.trades.size());
        ASSERT_EQ(sheet->tradeCount, expectedCount);
        if (outcome == kBacktestTradeLimit) {
            EXPECT_EQ(sheet->partialReason, kSheetPartialTradeLimit);
            // The last code names the stock in which the limit fell, and the last recorded trade
            // belongs to that stock.
            EXPECT_EQ(sheet->partialLastCode, sheet->trades[expectedCount - 1].code) << "the stock the limit cut";
        } else {
            EXPECT_EQ(sheet->partialReason, kSheetWhole);
            EXPECT_EQ(sheet->partialLastCode, 0u);
        }
        // Goes by the trades listed, not by the sheet's count: the case with 10,000 trades lists
        // its first one, and its last is checked separately below.
        for (size_t i = 0; i < c.trades.size(); ++i) {
            const ExpectedTrade& e = c.trades[i];
            const TradeRecord& t = sheet->trades[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(t.code, Code(kCodes[e.stock]));
            EXPECT_EQ(t.side, scenario.entryGroup == kSellEntryGroup ? 0 : 1);
            EXPECT_EQ(t.entryDate, WeekdayDate(e.entryBar));
            EXPECT_EQ(t.entryPrice, e.entryPrice);
            EXPECT_EQ(t.shares, e.shares);
            EXPECT_EQ(t.exitDate, WeekdayDate(e.exitBar));
            EXPECT_EQ(t.exitPrice, e.exitPrice);
            EXPECT_EQ(t.daysHeld, e.days);
            EXPECT_EQ(t.profit, e.profit);
            EXPECT_EQ(t.exitReason, e.reason);
        }
        if (c.totalProfit != 0) {
            // 10,000,000 shares gaining 300 yen make 3,000,000,000, beyond the 2,147,483,647 a
            // trade record can hold. The record saturates, while the total is a double that holds
            // the exact figure.
            EXPECT_EQ(sheet->statistics.totalProfit, c.totalProfit);
        }
        if (c.expectedCount == kMaxSheetTrades) {
            const TradeRecord& last = sheet->trades[kMaxSheetTrades - 1];
            // Signals count from bar 45 to the last bar but one, since an entry needs a following
            // bar. That is bars 45 to 4,998, or 4,954 trades for each stock.
            const int perStock = 5000 - 1 - 45;
            EXPECT_EQ(last.code, Code(kCodes[2]));
            // Two full stocks give 9,908 trades, so the third supplies the remaining 92. Its
            // entries begin at bar 46, which puts the last recorded one on bar 137.
            EXPECT_EQ(last.entryDate, WeekdayDate(46 + (kMaxSheetTrades - 2 * perStock) - 1));
        }
    }
}

// ------------------------------------------------------------ conditions at past bars

TEST_F(EngineCaseTest, AnAverageNotYetDefinedNeverMeetsACondition)
{
    EngineCase c = {.name = "average", .edits = {Signal(50), Signal(80)}};
    WriteMarket(c);
    // At bar 50 the stock has 51 bars, too few for an average over 70; at bar 80 it has 81. The
    // second signal is therefore the first that can pass.
    g_settings.indicatorParams[kPeriodDaily].entries[kParamPriceAverage] = 70;
    // A defined average of these prices is above 0, so the condition fails only where there is no
    // average. If a missing one were read as 0, the signal on bar 50 would trade as well.
    SetGroup(kBuyEntryGroup, kSignalShortBuy,
             {VolumeAtLeast(kSignalVolume), {kItemPriceAverage, kCompareGreaterEqual, kOperandConstant, 0, 0.0}});
    SheetBuffer sheet = Run(BaseScenario(), BaseSettings(), 1);
    ASSERT_EQ(sheet->tradeCount, 1);
    EXPECT_EQ(sheet->trades[0].entryDate, WeekdayDate(81));
}

TEST_F(EngineCaseTest, MarkOperandsNeverMatchAtAPastBar)
{
    EngineCase c = {.name = "marks", .edits = {Signal(50)}};
    WriteMarket(c);
    for (int left : {kOperandScenarioMatch, kOperandAnySignal, kOperandAnyMonitorLine}) {
        // The volume condition holds on bar 50, and the comparison is with 0, so an operand
        // quietly read as 0 would match and open a trade. An empty sheet shows that it is refused.
        SetGroup(kBuyEntryGroup, kSignalShortBuy,
                 {VolumeAtLeast(kSignalVolume), {static_cast<int16_t>(left), kCompareEqual, kOperandConstant, 0, 0}});
        SheetBuffer sheet = Run(BaseScenario(), BaseSettings(), 1);
        EXPECT_EQ(sheet->tradeCount, 0) << left;
    }
}

TEST_F(EngineCaseTest, AWeeklyScenarioWithoutReferenceDatesIsRefused)
{
    EngineCase c = {.name = "no reference", .edits = {Signal(52)}};
    WriteMarket(c);
    SetGroup(kBuyEntryGroup, kSignalShortBuy, {{kThisWeekVolume, kCompareGreaterEqual, kOperandConstant, 0, 1}});
    // Starts as finished, the opposite of what is expected, so the refusal has to be written by
    // the run.
    BacktestOutcome outcome = kBacktestFinished;
    Run(BaseScenario(), BaseSettings(), 1, nullptr, &outcome);
    EXPECT_EQ(outcome, kBacktestNoReference);
    // A reference with no bars gives no weeks to step through and must be refused like a null one.
    auto empty = NewSeriesBuffer();
    Run(BaseScenario(), BaseSettings(), 1, empty.get(), &outcome);
    EXPECT_EQ(outcome, kBacktestNoReference);
}

TEST_F(EngineCaseTest, AnInvalidScenarioWritesNothing)
{
    EngineCase c = {.name = "invalid", .edits = {Signal(50)}};
    WriteMarket(c);
    Scenario scenario = BaseScenario();
    // A group number outside the valid range makes the whole scenario invalid, although the market
    // does hold a signal.
    scenario.entryGroup = 500;
    BacktestOutcome outcome = kBacktestFinished;
    SheetBuffer sheet = Run(scenario, BaseSettings(), 1, nullptr, &outcome);
    EXPECT_EQ(outcome, kBacktestInvalid);
    // A sheet that was written carries a magic number, so 0 shows that the run stopped before
    // touching it.
    EXPECT_EQ(sheet->magic, 0u);
}

// ------------------------------------------------------------ statistics

TEST(BacktestStatistics, RunningFiguresAfterAWinAndABreakEven)
{
    BacktestStatistics st;
    StartStatistics(&st);
    // The minimums start far above the days held here, so the first win or loss replaces them. A
    // start at 0 would stay the minimum for good.
    EXPECT_EQ(st.minWinDays, 5120);
    EXPECT_EQ(st.minLossDays, 5120);
    TradeRecord win = {};
    win.shares = 100;
    win.entryPrice = 1000;
    win.daysHeld = 4;
    AddTradeToStatistics(&st, win, 20000, 1);
    TradeRecord even = win;
    even.daysHeld = 2;
    // A profit of exactly 0 is counted on the losing side. It raises the loss count and sets the
    // shortest loss to 2 days, yet leaves the largest loss at 0.
    AddTradeToStatistics(&st, even, 0, 2);
    EXPECT_EQ(st.winCount, 1);
    EXPECT_EQ(st.lossCount, 1);
    EXPECT_EQ(st.largestLoss, 0.0);
    EXPECT_EQ(st.minLossDays, 2);
    EXPECT_EQ(st.winRatePercent, 50.0);
    // Both trades put in 100 x 1,000 = 100,000 yen. The profit of 20,000 on 200,000 is the 10
    // percent below, and the days held average (4 + 2) / 2 = 3.
    EXPECT_EQ(st.totalInvested, 200000.0);
    EXPECT_EQ(st.profitPercent, 10.0);
    EXPECT_EQ(st.averageDaysHeld, 3.0);
    // There is a profit but a loss sum of 0, so the quotient is infinite. Code that shows or
    // stores this figure must be ready for that.
    EXPECT_TRUE(std::isinf(st.profitFactor));
}

// ------------------------------------------------------------ parts

TEST(BacktestParts, PositionSharesRoundToUnitsAndNeverDivideByZero)
{
    // 1,000,000 / 1,234 is 810 shares, cut to 800 by the unit of 100. A unit of 0 works like 1.
    // When the amount does not reach one unit, as at 5,000,000 yen a share, one unit of 100 is
    // still bought. A price of 0 gives no shares.
    struct Row {
        int64_t amount;
        int32_t price, unit, shares;
    } rows[] = {
        {1000000, 1234, 100, 800}, {1000000, 1000, 1, 1000}, {1000000, 1000, 0, 1000},
        {1000000, 5000000, 100, 100}, {1000000, 0, 100, 0}, {10000000, 1, 1000, 10000000},
    };
    for (const Row& r : rows) EXPECT_EQ(PositionShares(r.amount, r.price, r.unit), r.shares) << r.price << " " << r.unit;
}

// A level's distance is the whole part of percent x price / 100 + 0.5 as
// the double sum gives it, for every pair of a sweep, the halves, both
// sides of the products near 2^40, negative numbers and the 32-bit ends.
TEST(BacktestParts, ExitDistanceIsTheWholePartOfTheDoubleSum)
{
    // The reference formula for ExitDistance. The cast drops the fraction toward zero, also for
    // negative sums: -5 percent of 1,234 is -61.7, plus 0.5 is -61.2, which gives -61. The clamp
    // comes before the narrowing, since the product of two large values exceeds 32 bits.
    auto byDoubles = [](int32_t percent, int32_t price) {
        // The percentage becomes a double before the multiplication, because a product of two
        // 32-bit integers could overflow.
        const double sum = static_cast<double>(percent) * price / 100.0 + 0.5;
        return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(sum), INT32_MIN, INT32_MAX));
    };
    // Steps through each price up to 2,000, where rounding changes the result most visibly, then
    // by 37 to keep the sweep short.
    for (int32_t percent = 0; percent <= 120; ++percent)
        for (int32_t price = 1; price <= 20000; price += price < 2000 ? 1 : 37)
            ASSERT_EQ(ExitDistance(percent, price), byDoubles(percent, price)) << percent << " " << price;
    // 1 percent of 50 is 0.5 and rounds up to 1; 5 percent of 1,090 is 54.5 and gives 55. The pair
    // 1,024 x 1,073,741,824 is exactly 2^40, and the one before it lies 1,024 below. 100 percent
    // of INT32_MAX just fits, while INT32_MAX squared has to be clamped.
    const int32_t edges[][2] = {
        {1, 50},       {1, 150},        {3, 50},         {5, 1090},       {1024, 1073741823}, {1024, 1073741824},
        {1023, 1074790399}, {1025, 1072693248}, {100, INT32_MAX}, {INT32_MAX, INT32_MAX}, {-5, 1234}, {5, -1234},
        {-1, 50},      {INT32_MIN, 7},  {7, INT32_MIN},  {0, INT32_MAX},
    };
    for (const auto& edge : edges)
        EXPECT_EQ(ExitDistance(edge[0], edge[1]), byDoubles(edge[0], edge[1])) << edge[0] << " " << edge[1];
}

TEST(BacktestParts, RecentMonthsFarBeyondTheBarsStartsAtBar45)
{
    auto series = std::make_unique<PriceSeries>();
    series->count = 300;
    BacktestSettings settings = {};
    settings.periodMode = kPeriodRecentMonths;
    // Months times 22 does not fit in 32 bits here. A product that wrapped around could turn
    // negative or small and move the start to a wrong bar.
    settings.recentMonths = INT_MAX;
    const TestedRange range = TestedRangeOf(settings, *series);
    EXPECT_EQ(range.start, 45);
    EXPECT_EQ(range.end, 300);
}

// The exchange's trading days up to the last day, oldest first.
std::unique_ptr<PriceSeries> TradingDaysUpTo(PackedDate last, int count)
{
    // Filled from the back: the day goes down on each pass, but k moves only when a trading day
    // has been stored. Holidays thus leave no gaps, and if the last day is a holiday the newest
    // bar is the trading day before it. The count must not exceed the series' capacity.
    auto series = std::make_unique<PriceSeries>();
    int64_t day = DayNumberOfDate(last);
    for (int k = count - 1; k >= 0; --day) {
        const PackedDate date = DateOfDayNumber(day);
        if (!IsMarketHoliday(date)) series->bars[k--].date = date;
    }
    series->count = count;
    return series;
}

// "The last N months" are 22 bars a month counted back from the last bar,
// not calendar months: the exchange trades about 245 days a year, so twelve
// of them reach back into the thirteenth calendar month. The first bar
// tested for each N, around the twelfth month and where the count runs
// into bar 45.
TEST(BacktestParts, RecentMonthsCountTwentyTwoBarsAMonthBackFromTheLastBar)
{
    // The start is bars - 22 x months, but not below 45; the date is that of the bar at this
    // index.
    struct Case {
        int bars, months;
        int start;
        PackedDate firstDate;
    };
    // 600 bars less 12 x 22 = 264 start at 336. With 310 bars the start is 46, with 309 exactly
    // 45, both still 264 bars back. With 308 it would be 44 and is held at 45, one trading day
    // later than the others, hence 2025/11/04.
    const Case cases[] = {
        {600, 1, 578, PackDate(2026, 10, 28)},
        {600, 11, 358, PackDate(2025, 12, 4)},
        // Twelve months: 264 bars reach 2025/10/31, so that the first entry,
        // on the next bar, falls on 2025/11/04 (11/03 is a holiday).
        {600, 12, 336, PackDate(2025, 10, 31)},
        {600, 13, 314, PackDate(2025, 9, 30)},
        {310, 12, 46, PackDate(2025, 10, 31)},
        {309, 12, 45, PackDate(2025, 10, 31)},
        {308, 12, 45, PackDate(2025, 11, 4)},   // the count runs into bar 45
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bars << " bars, " << c.months << " months");
        // The series ends on the same day in each case, so a different number of bars moves the
        // oldest bar and not the newest.
        const auto series = TradingDaysUpTo(PackDate(2026, 11, 30), c.bars);
        BacktestSettings settings = {};
        settings.periodMode = kPeriodRecentMonths;
        settings.recentMonths = c.months;
        const TestedRange range = TestedRangeOf(settings, *series);
        EXPECT_EQ(range.start, c.start);
        EXPECT_EQ(range.end, c.bars);
        EXPECT_EQ(series->bars[range.start].date, c.firstDate);
    }
}

// Null removes the variable, which differs from setting it to an empty text and is needed to
// restore an environment that had none.
void SetTimeZone(const char* zone)
{
#ifdef _WIN32
    // In this runtime an empty value deletes the variable, so it serves for null.
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
#else
    if (zone) setenv("TZ", zone, 1);
    else unsetenv("TZ");
    // The C library keeps the zone it has read; without this call local time could go on using the
    // former one.
    tzset();
#endif
}

TEST(BacktestParts, DaysBetweenCountsCalendarDaysWhateverTheZone)
{
    const char* saved = getenv("TZ");
    // The text is copied because changing the variable may invalidate the pointer from getenv.
    // After the loop, the pointer is tested for null and not read.
    const std::string before = saved ? saved : "";
    for (const char* zone : {"Europe/London", "America/New_York", "Asia/Tokyo", "GMT0BST,M3.5.0/1,M10.5.0"}) {
        SetTimeZone(zone);
        // London moves its clocks on 28 March 2021, so the two local midnights are 47 hours apart.
        // Dividing seconds by 86,400 would give 1 day there instead of 2.
        EXPECT_EQ(DaysBetween(PackDate(2021, 3, 27), PackDate(2021, 3, 29)), 2) << zone;
        // This span holds the autumn change of both London, on 31 October, and New York, on 7
        // November, so an extra hour must not add a day.
        EXPECT_EQ(DaysBetween(PackDate(2021, 10, 30), PackDate(2021, 11, 8)), 9) << zone;
        // 2020 is a leap year.
        EXPECT_EQ(DaysBetween(PackDate(2020, 1, 1), PackDate(2021, 1, 1)), 366) << zone;
    }
    // The zone belongs to the whole process, so later tests would inherit the last one set here.
    SetTimeZone(saved ? before.c_str() : nullptr);
}

// ------------------------------------------------------------ workers

// A demo market: the sheet must be byte for byte the same with 1, 2, 4
// and 8 workers, daily and weekly.
class BacktestThreadsTest : public EngineTest {
protected:
    // Writes a demo market to a folder of its own, copies it over the fixture's data folder and
    // then loads it. The loading must follow the copies, or the table in memory would not match
    // the day files.
    void SetUp() override
    {
        EngineTest::SetUp();
        market_ = MakeTemporaryFolder("velmora-engine") + "/market";
        // The fixed seed gives the same prices on each run, which keeps the trade counts that the
        // tests rely on stable.
        ASSERT_TRUE(WriteDemoMarket(market_.c_str(), DemoMarketOptions{.stocks = 24, .years = 3, .seed = 5}));
        for (const char* folder : {"DAY", "BASEDATA"})
            for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(market_) / folder))
                fs::copy_file(entry.path(), FullPath(folder) + "/" + entry.path().filename().string(),
                              fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(market_) / "stock.dat", FullPath("stock.dat"), fs::copy_options::overwrite_existing);
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        reference_ = NewSeriesBuffer();
        // This series supplies the dates of the weekly loop; the daily runs pass null instead.
        LoadDailySeries(Code("1001"), reference_.get());
        // Buy below RSI 35, sell the position above RSI 60.
        const int16_t rsi = kItemRsi;
        SetGroup(kBuyEntryGroup, kSignalShortBuy, {{rsi, kCompareLess, kOperandConstant, 0, 35}});
        SetGroup(kTakeGroup, kSignalBuyExit, {{rsi, kCompareGreater, kOperandConstant, 0, 60}});
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        // The market is a subfolder of the temporary folder, so the parent is removed to leave
        // nothing behind.
        RemoveFolderTree(fs::path(market_).parent_path().string());
    }
    // The exit at the open after 15 days limits how long a position waits for its RSI signal, so
    // exits of several kinds mix in one sheet.
    static Scenario RsiScenario()
    {
        Scenario s = BaseScenario();
        s.takeProfitSignalExit = 1;
        s.exitAtOpen = 1;
        s.openDays = 15;
        return s;
    }

    // Overwrites the entry group made in SetUp and so must be called before Run. The exit group
    // stays on daily figures.
    void UseWeeklyEntry()
    {
        const int16_t weeklyRsi = 2 * kOperandItems + kItemRsi;
        SetGroup(kBuyEntryGroup, kSignalShortBuy, {{weeklyRsi, kCompareLess, kOperandConstant, 0, 45}});
    }
    // The last 12 months are 264 bars, about a third of the three years in the market.
    static BacktestSettings WeeklySettings()
    {
        BacktestSettings settings = BaseSettings();
        settings.periodMode = kPeriodRecentMonths;
        settings.recentMonths = 12;
        return settings;
    }

    std::string market_;
    SeriesBuffer reference_;
};

::testing::AssertionResult SameSheet(const SimSheet& a, const SimSheet& b)
{
    // The counts are compared first so that a failure shows the two numbers rather than just that
    // the bytes differ.
    if (a.tradeCount != b.tradeCount) return ::testing::AssertionFailure() << a.tradeCount << " vs " << b.tradeCount;
    // Compares the whole structure, also the trade slots beyond the count and any padding. The
    // engine must therefore leave those bytes the same from run to run.
    if (memcmp(&a, &b, sizeof a) != 0) return ::testing::AssertionFailure() << "the sheets differ";
    return ::testing::AssertionSuccess();
}

TEST_F(BacktestThreadsTest, SameSheetWithOneTwoFourAndEightWorkers)
{
    BacktestOutcome outcome = kBacktestInvalid;
    SheetBuffer serial = Run(RsiScenario(), BaseSettings(), 1, nullptr, &outcome);
    ASSERT_EQ(outcome, kBacktestFinished);
    // Without enough trades the sheets could match while showing nothing about the merge.
    ASSERT_GT(serial->tradeCount, 50);
    for (int threads : {2, 4, 8}) {
        SheetBuffer sheet = Run(RsiScenario(), BaseSettings(), threads, nullptr, &outcome);
        EXPECT_EQ(outcome, kBacktestFinished);
        EXPECT_TRUE(SameSheet(*serial, *sheet)) << threads << " workers";
    }
}

TEST_F(BacktestThreadsTest, WeeklyLoopSameSheetWithOneAndFourWorkers)
{
    UseWeeklyEntry();
    const BacktestSettings settings = WeeklySettings();
    BacktestOutcome outcome = kBacktestInvalid;
    SheetBuffer serial = Run(RsiScenario(), settings, 1, reference_.get(), &outcome);
    ASSERT_EQ(outcome, kBacktestFinished);
    // Guards against two empty sheets being equal.
    ASSERT_GT(serial->tradeCount, 0);
    SheetBuffer parallel = Run(RsiScenario(), settings, 4, reference_.get(), &outcome);
    EXPECT_TRUE(SameSheet(*serial, *parallel));
}

// The worker of stock 12 waits until the abort, which is asked for once
// stocks 0..11 are merged: the sheet then holds the serial run's trades of
// those stocks and no other, however far the other workers got.
constexpr int kHeldStock = 12;
// Atomic because the progress callback sets it while a worker thread polls it. It is global
// because the observer is a lambda without captures and has nowhere else to find it.
std::atomic<bool> s_abortAsked{false};
// Set when the abort is asked for again, after the first time.
std::atomic<bool> s_askedAfterAbort{false};

// Passed as the user pointer to both callbacks: stocksDone stores the count and abortRequested
// reads it.
struct AbortWatch {
    int32_t merged = 0;
};

// A caller that follows the merge and asks for the abort once the stocks
// before the held one are merged.
BacktestProgress AbortOnceMerged(AbortWatch* watch)
{
    // The flags outlive a test, so a value left over from the one before would release the held
    // worker at once.
    s_abortAsked = false;
    s_askedAfterAbort = false;
    BacktestProgress progress = {};
    progress.user = watch;
    progress.stocksDone = [](int32_t done, int32_t, void* user) { static_cast<AbortWatch*>(user)->merged = done; };
    progress.abortRequested = [](void* user) {
        if (static_cast<AbortWatch*>(user)->merged < kHeldStock) return false;
        // The order matters: the earlier request is looked at before this one is recorded. The
        // other way round, the first request would already count as a repeated one.
        if (s_abortAsked) s_askedAfterAbort = true;
        s_abortAsked = true;
        // Once the count is reached, the answer stays true on each later call, so the abort is not
        // withdrawn.
        return true;
    };
    return progress;
}

TEST_F(BacktestThreadsTest, AnAbortKeepsTheStocksBeforeTheFirstUnfinishedOne)
{
    SheetBuffer serial = Run(RsiScenario(), BaseSettings(), 1);
    // Counts the leading trades that belong to stocks 0 to 11. This works because the sheet lists
    // its trades in stock order.
    int expected = 0;
    while (expected < serial->tradeCount && FindStockIndex(serial->trades[expected].code) < kHeldStock) ++expected;
    // Both checks are needed: with no trades before stock 12, or none from it onward, a wrong cut
    // could go unnoticed.
    ASSERT_GT(expected, 0);
    ASSERT_LT(expected, serial->tradeCount);

    AbortWatch watch;
    const BacktestProgress progress = AbortOnceMerged(&watch);
    // Stock 12 cannot finish before the abort, while the abort needs just stocks 0 to 11. The
    // three other workers can complete those, so the wait ends.
    g_backtestObservers.beforeStock = [](int index) {
        while (index == kHeldStock && !s_abortAsked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    BacktestOutcome outcome = kBacktestInvalid;
    SheetBuffer aborted = Run(RsiScenario(), BaseSettings(), 4, nullptr, &outcome, progress);
    // The observers are global, so they are removed before any later run could wait in them.
    g_backtestObservers = BacktestObservers{};
    EXPECT_EQ(outcome, kBacktestAborted);
    EXPECT_EQ(aborted->partialReason, kSheetPartialCancelled);
    // Names stock 11, the last one merged, even if workers had already finished stocks after the
    // held one.
    EXPECT_EQ(aborted->partialLastCode, g_stockTable->records[kHeldStock - 1].info.code) << "the last stock merged";
    EXPECT_EQ(serial->partialReason, kSheetWhole);
    ASSERT_EQ(aborted->tradeCount, expected);
    // The trades kept must equal the start of the serial sheet byte for byte, not just in number.
    EXPECT_EQ(memcmp(aborted->trades, serial->trades, sizeof(TradeRecord) * expected), 0);
}

// The caller keeps its window answering where it is asked: after an abort
// it is asked on while the workers finish their stocks.
TEST_F(BacktestThreadsTest, TheCallerIsAskedOnWhileTheWorkersFinishAfterAnAbort)
{
    AbortWatch watch;
    const BacktestProgress progress = AbortOnceMerged(&watch);
    // Holds stock 12 past the first request until a second one arrives, which shows that the
    // engine goes on asking while a worker is busy. The limit is 2,000 waits of 5 ms, about 10
    // seconds.
    g_backtestObservers.beforeStock = [](int index) {
        // Bounded: an engine that stops asking fails below instead of hanging.
        for (int waited = 0; index == kHeldStock && !s_askedAfterAbort && waited < 2000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    BacktestOutcome outcome = kBacktestInvalid;
    Run(RsiScenario(), BaseSettings(), 4, nullptr, &outcome, progress);
    g_backtestObservers = BacktestObservers{};
    EXPECT_EQ(outcome, kBacktestAborted);
    EXPECT_TRUE(s_askedAfterAbort.load()) << "asked again while the held stock's worker had not finished";
}

}  // namespace

namespace {

// The day bar's figures: the first stock not merged yet reports its signal
// day within its tested range, never beyond it.
struct DayWatch {
    // Shows that the callback ran at all; without it, the range check would also pass on a run
    // that reported nothing.
    int calls = 0;
    bool withinRange = true;
    int32_t largestDays = 0;
};

TEST_F(BacktestThreadsTest, TheDayProgressStaysWithinTheTestedRange)
{
    // Delays stock 3 by 50 ms, so the merge has an unfinished stock to report on while the other
    // worker moves ahead.
    g_backtestObservers.beforeStock = [](int index) {
        if (index == 3) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    DayWatch watch;
    BacktestProgress progress = {};
    progress.user = &watch;
    progress.dayReached = [](int32_t day, int32_t days, void* user) {
        DayWatch& w = *static_cast<DayWatch*>(user);
        ++w.calls;
        // Once false, the flag stays false, so one bad report among many is enough to fail. A
        // total of 0 days is accepted with any day from 0 up; otherwise the day must be below the
        // total.
        w.withinRange = w.withinRange && day >= 0 && days >= 0 && (days == 0 || day < days);
        w.largestDays = std::max(w.largestDays, days);
    };
    BacktestOutcome outcome = kBacktestInvalid;
    Run(RsiScenario(), BaseSettings(), 2, nullptr, &outcome, progress);
    g_backtestObservers = BacktestObservers{};
    EXPECT_EQ(outcome, kBacktestFinished);
    EXPECT_GT(watch.calls, 0);
    EXPECT_TRUE(watch.withinRange);
}

}  // namespace

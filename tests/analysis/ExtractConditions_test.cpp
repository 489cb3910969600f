// Extraction conditions: a table of conditions against fixture stocks on
// their latest values (numbers, the stock code, the parabolic position,
// group membership, monitor lines, signals, the scenario mark, codes and
// comparisons the program does not know), the availability of operands by
// bar count, the comparisons, and the evaluation at a bar of a chart
// context with the context's periods and with a signal file's.
#include "analysis/ExtractConditions.h"

#include "ContextBuffer.h"
#include "GroupTestSupport.h"

#include "analysis/ComputeIndicators.h"
#include "analysis/ConditionsAtBar.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/MonitorConditions.h"
#include "analysis/SignalFile.h"
#include "analysis/TrendLineTable.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kGroup = 40;   // a numbered group made automatic by each case
constexpr int kClose = Item(0, kItemClose);
constexpr int kChange = Item(0, kItemCloseChange);
constexpr int kAverage1 = Item(0, kItemPriceAverage);
constexpr int kRsi1 = Item(0, kItemRsi);
constexpr int kParabolic = Item(0, kItemParabolicPosition);
// Bit 7 is the one left out. In the cases below this drops 1001, the stock of market 6, while the
// stocks of market 1 answer to bit 8 (0x0100).
constexpr uint16_t kAllButIndices = 0xFF7F;

// The fixture market's latest values.
struct FixtureStock {
    // The five numbers are stored under the operands kClose, kChange, kAverage1, kRsi1 and
    // kParabolic, all of category 0. The other categories get no value from here.
    const char* code;
    int market;
    double close, change, average1, rsi1, parabolic;
};
// 3001 has 10 daily bars only: RSI (14 days) is not available there;
// 7203's RSI and parabolic position could not be computed.
const FixtureStock kStocks[] = {
    {"1001", 6, 20000, 0.5, 19000, 40, 0},
    {"1301", 1, 500, 5.0, 480, 25, 0},
    {"2001", 2, 1500, -3.0, 1600, 70, 1},
    {"3001", 3, 80, 12.0, 75, 20, 0},
    {"5001", 1, 3000, 0.0, 3000, 50, 1},
    {"7203", 1, 2500, 1.0, 2400, kOperandUnavailable, kOperandUnavailable},
};

// Each test starts from the six fixture stocks and asks which of them a condition lets into group
// kGroup. Expected members are written as codes in ascending order with a space between.
class ConditionTest : public GroupTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the stocks are added to the tables it prepares.
        GroupTest::SetUp();
        for (const FixtureStock& stock : kStocks) {
            AddStock(stock.code, stock.market);
            SetValue(stock.code, kClose, stock.close);
            SetValue(stock.code, kChange, stock.change);
            SetValue(stock.code, kAverage1, stock.average1);
            SetValue(stock.code, kRsi1, stock.rsi1);
            SetValue(stock.code, kParabolic, stock.parabolic);
        }
        // The RSI of 20 stored for this stock would pass a test for less than 30. Its absence from
        // that result shows that the bar count is looked at before the value.
        Record("3001").dailyBarCount = 10;
    }

    // Runs one extraction from start to end: replaces the group's conditions, extracts again and
    // returns the members. It also checks at every call that the membership bits and the member
    // list still agree, so a test using it need not do so.
    std::string Extract(uint16_t mask, std::initializer_list<ExtractCondition> conditions)
    {
        SetConditions(kGroup, mask, conditions);
        ReextractGroup(g_groupTable, kGroup);
        EXPECT_TRUE(MembershipAgrees());
        return Members(kGroup);
    }
};

// The conditions are a vector because the cases hold none, one or two of them; id names the case
// in a failure message.
struct ConditionCase {
    const char* id;
    uint16_t mask;
    std::vector<ExtractCondition> conditions;
    const char* members;
};

// Several cases turn on equality: 5001 has a close and an average of 3000 and fails "close >
// average", and its change of 0 is no rise. The unknown codes are compared with -1, which any
// ordinary value would exceed, so an empty result can only come from the code itself being
// refused.
TEST_F(ConditionTest, ATableOfConditionsOnTheLatestValues)
{
    // Packed codes compare as numbers, so a limit on the stock code is an ordinary constant.
    const double code5000 = Code("5000");
    const ConditionCase cases[] = {
        {"no condition: the prime market", 0x0100, {}, "1301 5001 7203"},
        {"no condition: every market", 0xFFFF, {}, "1001 1301 2001 3001 5001 7203"},
        {"close > 1000", kAllButIndices, {Condition(kClose, kCompareGreater, kOperandConstant, 1000)}, "2001 5001 7203"},
        {"close >= 1500", kAllButIndices, {Condition(kClose, kCompareGreaterEqual, kOperandConstant, 1500)}, "2001 5001 7203"},
        {"close = 1500", kAllButIndices, {Condition(kClose, kCompareEqual, kOperandConstant, 1500)}, "2001"},
        {"close <= 500", kAllButIndices, {Condition(kClose, kCompareLessEqual, kOperandConstant, 500)}, "1301 3001"},
        {"close < 500", kAllButIndices, {Condition(kClose, kCompareLess, kOperandConstant, 500)}, "3001"},
        {"close > average", kAllButIndices, {Condition(kClose, kCompareGreater, kAverage1)}, "1301 3001 7203"},
        {"RSI < 30: too few bars and no value do not count", kAllButIndices,
         {Condition(kRsi1, kCompareLess, kOperandConstant, 30)}, "1301"},
        {"two conditions: close > 100 and a rise", kAllButIndices,
         {Condition(kClose, kCompareGreater, kOperandConstant, 100), Condition(kChange, kCompareGreater, kOperandConstant, 0)},
         "1301 7203"},
        {"a monitor comparison on a number holds", kAllButIndices, {Condition(kClose, kCompareLineExists)},
         "1301 2001 3001 5001 7203"},
        {"comparison 12 is unknown", kAllButIndices, {Condition(kClose, 12, kOperandConstant, 0)}, ""},
        {"comparison -5 is unknown", kAllButIndices, {Condition(kClose, -5, kOperandConstant, 0)}, ""},
        {"stock code >= 5000", 0xFFFF, {Condition(kOperandStockCode, kCompareGreaterEqual, kOperandConstant, code5000)},
         "5001 7203"},
        {"parabolic buy", kAllButIndices, {Condition(kParabolic, kCompareBuy)}, "1301 3001"},
        {"parabolic sell", kAllButIndices, {Condition(kParabolic, kCompareSell)}, "2001 5001"},
        {"parabolic with comparison 40", kAllButIndices, {Condition(kParabolic, 40)}, ""},
        {"left code beyond the items", kAllButIndices, {Condition(kItemOperandCodes, kCompareGreater, kOperandConstant, -1)}, ""},
        {"left code between the special ones", kAllButIndices, {Condition(-50, kCompareGreater, kOperandConstant, -1)}, ""},
        {"right code of a monitor line", kAllButIndices, {Condition(kClose, kCompareGreater, kOperandAnyMonitorLine)}, ""},
        {"right code beyond the items", kAllButIndices, {Condition(kClose, kCompareGreater, 9999)}, ""},
    };
    for (const ConditionCase& c : cases) {
        // The empty list resets the group and sets the mask. The conditions follow by hand because
        // SetConditions takes an initializer list, which cannot be made from a vector.
        SetConditions(kGroup, c.mask, {});
        // The count and the array have to be set together: the extraction goes by the count, and
        // the copy does not check the room in the array, so a case must stay within it.
        Group(kGroup).conditionCount = static_cast<int16_t>(c.conditions.size());
        std::copy(c.conditions.begin(), c.conditions.end(), Group(kGroup).conditions);
        ReextractGroup(g_groupTable, kGroup);
        EXPECT_EQ(Members(kGroup), c.members) << c.id;
        EXPECT_TRUE(MembershipAgrees()) << c.id;
    }
}

TEST_F(ConditionTest, ThePreviousBarCategoriesNeedOneBarMore)
{
    // With no weekly bar 2001 has neither this week nor last week; with a single one 5001 has this
    // week only. Hence 5001 is in the first result and missing from the second.
    Record("2001").weeklyBarCount = 0;
    Record("5001").weeklyBarCount = 1;
    // The limit of -1 lets even a close of 0 pass, so the bar counts alone decide.
    EXPECT_EQ(Extract(kAllButIndices, {Condition(Item(2, kItemClose), kCompareGreater, kOperandConstant, -1)}),
              "1301 3001 5001 7203");
    EXPECT_EQ(Extract(kAllButIndices, {Condition(Item(3, kItemClose), kCompareGreater, kOperandConstant, -1)}),
              "1301 3001 7203");
}

TEST_F(ConditionTest, GroupOperandsReadTheLiveMembers)
{
    // The members are put in directly, without an extraction, so the bits that mark them in the
    // stock records have to be brought in line before a condition asks for them.
    SetMembers(30, {"2001", "7203"});
    SyncMembershipBits(30);
    const int group30 = kOperandFirstGroup + 30;
    EXPECT_EQ(Extract(kAllButIndices, {Condition(group30, kCompareMember)}), "2001 7203");
    EXPECT_EQ(Extract(kAllButIndices, {Condition(group30, kCompareNotMember)}), "1301 3001 5001");
    // A comparison that is neither of the two membership ones holds for no stock; it does not fall
    // back to "not a member".
    EXPECT_EQ(Extract(kAllButIndices, {Condition(group30, 99)}), "");
}

TEST_F(ConditionTest, MonitorLinesOfTheStockInRangeOfTheAskedKind)
{
    // The test owns the table and only lends its address to the extraction, so it has to live
    // until the last extraction here. It is built empty because the helper below appends at count.
    auto lines = std::make_unique<TrendLineTable>();
    // Appends one line. As the cases show, alertKind 1 is a lower line, 2 an upper one and 3 a
    // date line; inRange decides whether the line counts at all, and hit whether it has been
    // reached.
    auto line = [&](const char* code, int32_t alertKind, int32_t inRange, int32_t hit) {
        TrendLineRecord& record = lines->records[lines->count++];
        record.code = Code(code);
        record.alertKind = alertKind;
        record.inRange = inRange;
        record.hit = hit;
    };
    line("1301", 2, 1, 1);
    line("2001", 3, 1, 0);
    line("3001", 1, 0, 1);   // out of range
    line("5001", 2, 1, 0);
    line("5001", 2, 1, 1);   // the second line of the stock is the reached one
    // The lines are filled in by now but not yet handed over, so this also shows that the
    // extraction works without a table and finds nothing.
    EXPECT_EQ(Extract(0xFFFF, {Condition(kOperandAnyMonitorLine, kCompareLineExists)}), "") << "no table yet";
    SetMonitorLineTable(lines.get());

    // One fitting line is enough for a stock. 5001 has an upper line that is reached and another
    // that is not, so it appears under both "reached" and "not reached", while 1301 with its
    // single reached line appears only under the first.
    const ConditionCase cases[] = {
        {"any line exists", 0xFFFF, {Condition(kOperandAnyMonitorLine, kCompareLineExists)}, "1301 2001 5001"},
        {"an upper line exists", 0xFFFF, {Condition(kOperandUpperLimitLine, kCompareLineExists)}, "1301 5001"},
        {"an upper line reached", 0xFFFF, {Condition(kOperandUpperLimitLine, kCompareLineReached)}, "1301 5001"},
        {"an upper line not reached", 0xFFFF, {Condition(kOperandUpperLimitLine, kCompareLineNotReached)}, "5001"},
        {"a date line not reached", 0xFFFF, {Condition(kOperandDateMonitorLine, kCompareLineNotReached)}, "2001"},
        {"a lower line out of range", 0xFFFF, {Condition(kOperandLowerLimitLine, kCompareLineExists)}, ""},
        {"a number comparison on a line", 0xFFFF, {Condition(kOperandAnyMonitorLine, kCompareEqual)}, ""},
    };
    for (const ConditionCase& c : cases) {
        // Every case here has exactly one condition, so the first is taken without a look at the
        // size.
        SetConditions(kGroup, c.mask, {c.conditions[0]});
        ReextractGroup(g_groupTable, kGroup);
        EXPECT_EQ(Members(kGroup), c.members) << c.id;
    }
}

TEST_F(ConditionTest, TheScenarioMarkCountsOnlyWhileTheMarksAreCurrent)
{
    // The mark itself stays set for the whole test. The later empty results therefore come from
    // the two settings and not from the record.
    Record("1301").stateFlags = kScenarioMarkFlag;
    const ExtractCondition scenario = Condition(kOperandScenarioMatch, 0);
    EXPECT_EQ(Extract(kAllButIndices, {scenario}), "1301");
    g_settings.recalculationNeeded = 1;
    EXPECT_EQ(Extract(kAllButIndices, {scenario}), "");
    // Cleared again before the other setting is raised, so that each is shown to be enough on its
    // own.
    g_settings.recalculationNeeded = 0;
    g_settings.scenarioStale = 1;
    EXPECT_EQ(Extract(kAllButIndices, {scenario}), "");
}

TEST_F(ConditionTest, SignalOperandsFollowTheSignalGroupsThatHoldTheStock)
{
    // Group 50 plays the signal group. Of the stocks the mask admits, the closes above 1000 are
    // those of 2001, 5001 and 7203, and these are the members that the signal operands should
    // find.
    SetConditions(50, kAllButIndices, {Condition(kClose, kCompareGreater, kOperandConstant, 1000)});
    Group(50).signalKind = 3;   // short-term sell
    // Group 50 has to be extracted before kGroup asks about it, because a signal operand looks at
    // the members the signal group already has.
    ReextractGroup(g_groupTable, 50);
    // The operand codes run downwards from the first kind: kind k is kOperandFirstSignalKind - (k
    // - 1), so kind 3 is 2 below the first and kind 5 is 4 below it.
    EXPECT_EQ(Extract(kAllButIndices, {Condition(kOperandFirstSignalKind - 2, 0)}), "2001 5001 7203");
    EXPECT_EQ(Extract(kAllButIndices, {Condition(kOperandAnySignal, 0)}), "2001 5001 7203");
    EXPECT_EQ(Extract(kAllButIndices, {Condition(kOperandFirstSignalKind, 0)}), "");
    // Changing the kind needs no new extraction of group 50: its members stay, and the kind is
    // read when the operand is evaluated.
    Group(50).signalKind = 5;
    EXPECT_EQ(Extract(kAllButIndices, {Condition(kOperandAnySignal, 0)}), "") << "-300 asks for kinds 1..4";
    EXPECT_EQ(Extract(kAllButIndices, {Condition(kOperandFirstSignalKind - 4, 0)}), "2001 5001 7203");
}

// ------------------------------------------------------------ availability and comparisons

TEST_F(ConditionTest, OperandsAreAvailableFromTheirLookbackOn)
{
    // Ten daily bars make today bar 9 and yesterday bar 8; three weekly bars make this week bar 2
    // and last week bar 1. An operand is available when its bar number is at least the item's
    // lookback, so the ten-day average with a lookback of 9 works today and not yesterday.
    StockRecord& stock = AddStock("9001", 1);
    stock.dailyBarCount = 10;
    stock.weeklyBarCount = 3;
    stock.monthlyBarCount = 0;
    const int index = FindStockIndex(Code("9001"));
    struct Case {
        int code;
        int unavailable;
        const char* why;
    } cases[] = {
        {Item(0, kItemTradingValueAverage10), 0, "bar 9 reaches a lookback of 9"},
        {Item(1, kItemTradingValueAverage10), 1, "yesterday is bar 8"},
        {Item(0, kItemPriceAverage + 1), 1, "the 25-day average"},
        {Item(2, kItemClose), 0, "this week is bar 2"},
        {Item(3, kItemCloseChange), 0, "last week is bar 1, the change's lookback"},
        {Item(4, kItemClose), 1, "no monthly bar"},
        {kOperandStockCode, 0, "the stock code"},
        {kOperandConstant, 0, "the constant"},
        {kOperandAnyMonitorLine, 1, "decided on marks"},
        {kItemOperandCodes, 1, "no such item"},
    };
    // Operands decided on marks count as unavailable here although an extraction can evaluate
    // them. This function speaks only for operands that have a value.
    for (const Case& c : cases) EXPECT_EQ(IsOperandUnavailable(index, c.code), c.unavailable) << c.why;
    EXPECT_EQ(IsOperandUnavailable(-1, kClose), 1) << "no stock";
}

// A lookback counts the bars before the one asked about, so an average over n bars has n - 1: 4
// for five bars, 199 for two hundred. An item that reads one older bar has that distance itself, 1
// for the change and 52 for the cloud 52 bars ago.
TEST(ItemLookback, ThePeriodsTheItemNeeds)
{
    IndicatorParams records[kChartPeriods];
    ResetIndicatorParamRecords(records);
    // A copy of the daily record with its default periods; the expected lookbacks hold for these
    // defaults and move with them.
    IndicatorParams params = records[kPeriodDaily];
    struct Case {
        int item, lookback;
    } cases[] = {
        {kItemClose, 0},          {kItemCloseChange, 1},    {kItemTradingValueAverage5, 4},
        {kItemDailySwingAverage, 19}, {kItemPriceAverage, 4}, {kItemPriceAverage + 5, 199},
        {kItemVolumeAverage + 1, 12}, {kItemRsi + 2, 26},    {kItemDeviation, 5},
        {kItemStochastics + 2, 4}, {kItemMacd, 25},          {kItemDmi + 2, 13},
        {kItemSroc, 20},          {kItemPsychological + 1, 11}, {kItemObv, 11},
        {kItemCloudTop, 25},      {kItemCloudTop52BarsAgo, 52}, {kItemBollinger + 3, 25},
        {kItemVolatility, 25},    {kItemParabolicPosition, 4}, {kItemVolumeRatio, 24},
        {kItemAdvanceDecline, 24}, {kItemPriceAverageChange, 0}, {kItemRangeBars, 0},
        {kItemDeviationRange + 4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemLookback(c.item, params), c.lookback) << "item " << c.item;
    // The longer of the two averages decides: 30 bars give 29, where the first average alone gave
    // 5.
    params.entries[kParamDeviationSecond] = 30;
    EXPECT_EQ(ItemLookback(kItemDeviation, params), 29) << "a second average counts when it is set";
    // The second argument is a bar number, not a count. The 14-bar RSI has a lookback of 13, so
    // bar 12 is the last one that is short and bar 13 the first that will do.
    EXPECT_EQ(IsItemShortOfBars(kItemRsi, 12, params), 1);
    EXPECT_EQ(IsItemShortOfBars(kItemRsi, 13, params), 0);
}

// Buy and sell look at the left value only: 0 is a buy whatever stands on the right, and anything
// else is a sell, even a NaN. The membership and line comparisons hold for any numbers, which is
// why a monitor comparison on a close lets every stock through in the table above. Numbers outside
// the known comparisons never hold.
TEST(CompareOperandValues, EveryComparison)
{
    // NaN equals nothing, itself included, so the equality case must fail with NaN on both sides.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double left;
        int comparison;
        double right;
        bool met;
    } cases[] = {
        {2, kCompareGreater, 1, true},      {1, kCompareGreater, 1, false},   {1, kCompareLess, 2, true},
        {2, kCompareLess, 2, false},        {2, kCompareGreaterEqual, 2, true}, {1, kCompareGreaterEqual, 2, false},
        {2, kCompareLessEqual, 2, true},    {3, kCompareLessEqual, 2, false}, {3, kCompareEqual, 3, true},
        {nan, kCompareEqual, nan, false},   {0, kCompareBuy, 7, true},        {1, kCompareBuy, 0, false},
        {nan, kCompareSell, 0, true},       {0, kCompareSell, 0, false},      {0, kCompareMember, 1, true},
        {0, kCompareLineNotReached, 1, true}, {0, 12, 0, false},              {0, -1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareOperandValues(c.left, c.comparison, c.right), c.met)
            << c.left << " " << c.comparison << " " << c.right;
}

// ------------------------------------------------------------ at a bar

constexpr int kBars = 120;
// The same code as the "6758" that SetUp adds, packed at compile time; the lookups by kStock rely
// on the two matching.
constexpr PackedStockCode kStock = PackCode('6', '7', '5', '8');

// The settings come from calloc in SetUp, so they have to go back through free and not delete.
struct SignalFileDeleter {
    void operator()(SignalSettings* file) const { free(file); }
};
using SignalFileBuffer = std::unique_ptr<SignalSettings, SignalFileDeleter>;

// Closes 1000 + 10 x bar on the exchange's days from 2024-01-04: a five-bar
// average is 20 below the close, a ten-bar one 45 below.
class BarConditionTest : public GroupTest {
protected:
    // Builds everything a question at a bar needs, in order of dependence: the stock, a signal
    // file with periods of its own, the daily bars, the weekly and monthly bars made from them,
    // and last the indicators for both sets of periods. A failed ASSERT in here keeps the test
    // body from running.
    void SetUp() override
    {
        GroupTest::SetUp();
        AddStock("6758", 1);
        // Zeroed memory means no entries and no conditions until SetEntry adds them.
        file_.reset(static_cast<SignalSettings*>(calloc(1, sizeof(SignalSettings))));
        file_->magic = kSignalSettingsMagic;
        ResetIndicatorParamRecords(file_->params);
        // The settings keep a first average of five bars while the file asks for ten. At bar 50
        // that is 1480 against 1455, so a result tells which of the two sets of periods was used.
        for (IndicatorParams& params : file_->params) params.entries[kParamPriceAverage] = 10;
        // Every flag is raised, so that a test may use any item with the file's periods without
        // first working out which ones are needed.
        for (auto& period : file_->needMask.flags)
            for (uint32_t& flag : period) flag = 1;

        ctx_.reset(new ChartContext{});
        // The series below are reached through pointers in the context, so the buffers have to be
        // there before any bar is written.
        ASSERT_TRUE(AllocChartContextBuffers(ctx_.get()));
        PriceSeries* daily = ctx_->periods[kPeriodDaily].adjusted;
        daily->code = kStock;
        daily->count = kBars;
        PackedDate date = PackDate(2024, 1, 4);
        // The date moves on by one business day per bar, so weekends and holidays leave no gap in
        // the bar numbers. The last bar, 119, closes at 2190.
        for (int i = 0; i < kBars; ++i, date = AddBusinessDays(date, 1))
            daily->bars[i] = DailyBar{date, 1000 + 10 * i, 1005 + 10 * i, 995 + 10 * i, 1000 + 10 * i, 1000};
        DailyToWeekly(daily, ctx_->periods[kPeriodWeekly].adjusted);
        DailyToMonthly(daily, ctx_->periods[kPeriodMonthly].adjusted);
        // Both series hold the same prices, so no test depends on which of them a calculation
        // reads.
        for (ChartPeriodBlock& block : ctx_->periods) *block.raw = *block.adjusted;
        const IndicatorInputs inputs = {g_settings.indicatorParams, nullptr, file_->params, &file_->needMask};
        // This has to follow the last change to the bars. A test that rewrites the prices must
        // make the weekly and monthly bars and the indicators again.
        ASSERT_TRUE(ComputeIndicatorsWith(kStock, ctx_.get(), inputs));
    }

    // Read from the series at each call, because one test shortens the weekly and monthly series
    // and expects the new counts.
    int Weeks() const { return ctx_->periods[kPeriodWeekly].adjusted->count; }
    int Months() const { return ctx_->periods[kPeriodMonthly].adjusted->count; }
    const DailyBar& WeekBar(int bar) const { return ctx_->periods[kPeriodWeekly].adjusted->bars[bar]; }

    // Signal entry e of the file with one condition.
    void SetEntry(int e, ExtractCondition condition, uint16_t mask = 0xFFFF)
    {
        // Starts from an empty entry, so nothing of an earlier entry with this number survives.
        SignalEntry entry = {};
        entry.marketMask = mask;
        entry.conditionCount = 1;
        entry.conditions[0] = condition;
        entry.signalKind = 1;
        file_->entries[e] = entry;
        // The count only grows, so entries can be set in any order. Numbers skipped on the way
        // count as entries too, but have no market and no condition.
        file_->entryCount = std::max(file_->entryCount, e + 1);
    }

    // Week and month are always the latest ones, whatever the day. That suits the daily operands
    // used with it; a weekly operand would not follow the day.
    bool EntryMet(int e, int day) const
    {
        return StockMeetsSignalEntryOf(file_.get(), e, kStock, ctx_.get(), day, Weeks() - 1, Months() - 1);
    }

    ContextBuffer ctx_;
    SignalFileBuffer file_;
};

// Each category reads its own bar number: the daily ones use day, the weekly ones week and the
// monthly ones month, with one bar less for the previous-bar categories. The close of this week is
// therefore the same for any day passed in.
TEST_F(BarConditionTest, ValuesAtTheBarsOfEachCategory)
{
    const int index = FindStockIndex(kStock);
    const int week = Weeks() - 1, month = Months() - 1;
    // The constant matters only when the operand is kOperandConstant; the other calls leave it at
    // 0.
    auto value = [&](int code, int day, double constant = 0.0) {
        return GetOperandValueAtBar(kOperandModeContext, ctx_.get(), index, day, week, month, code, constant);
    };
    EXPECT_EQ(value(kClose, 50), 1500.0);
    EXPECT_EQ(value(Item(1, kItemClose), 50), 1490.0);
    EXPECT_EQ(value(Item(2, kItemClose), 50), static_cast<double>(WeekBar(week).close));
    EXPECT_EQ(value(Item(3, kItemClose), 50), static_cast<double>(WeekBar(week - 1).close));
    EXPECT_EQ(value(kChange, 0), 0.0) << "no previous close at the first bar";
    // The indicators are floating point, so the average is compared within a tolerance, whereas
    // closes are whole numbers and match exactly.
    EXPECT_NEAR(value(kAverage1, 50), 1480.0, 1e-9) << "the context's five bars";
    EXPECT_EQ(value(kOperandConstant, 50, 12.5), 12.5);
    EXPECT_EQ(value(kOperandStockCode, 50), static_cast<double>(kStock));
    EXPECT_EQ(value(kOperandAnyMonitorLine, 50), 0.0);
    // Five bars need a lookback of 4, so bar 3 is the last without an average and bar 4 the first
    // with one.
    EXPECT_EQ(IsOperandUnavailableAtBar(kOperandModeContext, ctx_.get(), index, 3, week, month, kAverage1), 1);
    EXPECT_EQ(IsOperandUnavailableAtBar(kOperandModeContext, ctx_.get(), index, 4, week, month, kAverage1), 0);
    // FindWeekAndMonthBars can return this month number for a day after the last monthly bar, so
    // the question has to be answered here without reading past the series.
    EXPECT_EQ(IsOperandUnavailableAtBar(kOperandModeContext, ctx_.get(), index, 4, week, Months(), Item(4, 0)), 1)
        << "one past the last monthly bar";
    EXPECT_EQ(IsOperandUnavailableAtBar(kOperandModeContext, nullptr, index, 4, week, month, kClose), 1);
}

// Every refusal must come back as false: a market that does not fit, a mark operand on either
// side, an unknown comparison, or an entry number past the count.
TEST_F(BarConditionTest, SignalEntriesUseTheFilesPeriodsAndMarket)
{
    // Together with entry 1 this closes in on the ten-bar average of 1455 at bar 50. The context's
    // five-bar average of 1480 would fail the second limit.
    SetEntry(0, Condition(kAverage1, kCompareGreater, kOperandConstant, 1452));
    SetEntry(1, Condition(kAverage1, kCompareLess, kOperandConstant, 1458));
    SetEntry(2, Condition(kClose, kCompareGreater, kOperandConstant, 0), 0x0200);   // another market
    SetEntry(3, Condition(kOperandAnyMonitorLine, kCompareLineExists));
    SetEntry(4, Condition(kClose, 12, kOperandConstant, 0));
    SetEntry(5, Condition(kParabolic, kCompareBuy, kOperandAnyMonitorLine));
    struct Case {
        int entry, day;
        bool met;
        const char* why;
    } cases[] = {
        {0, 50, true, "the file's ten-bar average is 1455"},
        {1, 50, true, "and below 1458"},
        {0, 8, false, "ten bars are not there before bar 9"},
        {0, 9, false, "1045 at bar 9"},
        {2, 50, false, "the stock's market is not the entry's"},
        {3, 50, false, "marks are not evaluated at a bar"},
        {4, 50, false, "an unknown comparison"},
        {5, 50, false, "its right operand is never available"},
        {12, 50, false, "no such entry"},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryMet(c.entry, c.day), c.met) << c.why;

    // The raised count no longer rules out entry 12, which was past the six entries before, yet it
    // must still not hold.
    file_->entryCount = 40;   // a count beyond the room of the file
    EXPECT_EQ(SignalEntryCount(file_.get()), kMaxSignalEntries);
    EXPECT_FALSE(EntryMet(12, 50));
}

TEST_F(BarConditionTest, GroupSignalsUseTheContextsPeriods)
{
    // The five-bar average is 1480 at bar 50 and 1460 at bar 48, so the limit of 1478 falls
    // between them. With the file's ten bars it would be 1455 at bar 50, and the first check would
    // fail.
    SetConditions(60, 0xFFFF, {Condition(kAverage1, kCompareGreater, kOperandConstant, 1478)});
    EXPECT_TRUE(StockMeetsGroupSignal(60, kStock, ctx_.get(), 50, Weeks() - 1, Months() - 1));
    EXPECT_FALSE(StockMeetsGroupSignal(60, kStock, ctx_.get(), 48, Weeks() - 1, Months() - 1));
    // The numeric condition still holds at bar 50. The flag alone makes the whole group fail,
    // since marks have no history to look up at a bar.
    Group(60).markOperandFlags[1] = 1;
    EXPECT_FALSE(StockMeetsGroupSignal(60, kStock, ctx_.get(), 50, Weeks() - 1, Months() - 1))
        << "a group that watches monitor lines";
    Group(60).markOperandFlags[1] = 0;
    // With the flag back at 0 the operand has to be found in the conditions themselves. The second
    // condition counts only once conditionCount covers it.
    Group(60).conditions[1] = Condition(kOperandAnySignal, 0);
    Group(60).conditionCount = 2;
    EXPECT_TRUE(GroupUsesMarkOperands(Group(60)));
    EXPECT_FALSE(StockMeetsGroupSignal(60, kStock, ctx_.get(), 50, Weeks() - 1, Months() - 1));
    Group(60).automatic = 0;
    Group(60).conditionCount = 0;
    EXPECT_FALSE(StockMeetsGroupSignal(60, kStock, ctx_.get(), 50, Weeks() - 1, Months() - 1)) << "manual";
}

// Bit e stands for entry e, so 0b1001 means entries 0 and 3. At the last bar the ten-bar average
// is 2145, between the limits of entries 0 and 1. The five-bar one would be 2170 and would set bit
// 1 as well.
TEST_F(BarConditionTest, SignalEntryBitsOfTheLastBars)
{
    SetEntry(0, Condition(kAverage1, kCompareGreater, kOperandConstant, 2140));   // 2145 at the last bar
    SetEntry(1, Condition(kAverage1, kCompareGreater, kOperandConstant, 2150));
    SetEntry(2, Condition(kClose, kCompareGreater, kOperandConstant, 0), 0x0200);
    SetEntry(3, Condition(kClose, kCompareEqual, kOperandConstant, 2190));
    const int index = FindStockIndex(kStock);
    // All bits are set beforehand to show that the evaluation replaces the old bits and does not
    // merely add to them.
    g_stockTable->records[index].signalEntryBits = 0xFFFFFFFF;
    EvaluateSignalEntriesWith(file_.get(), index, ctx_.get());
    EXPECT_EQ(g_stockTable->records[index].signalEntryBits, 0b1001u);
    EvaluateSignalEntriesWith(file_.get(), index, nullptr);
    EXPECT_EQ(g_stockTable->records[index].signalEntryBits, 0u) << "no bars, no signal";
    // One bit is raised again, as the call before left 0 and a clearing would not be seen.
    g_stockTable->records[index].signalEntryBits = 1;
    EvaluateSignalEntriesForStock(kStock, ctx_.get());
    EXPECT_EQ(g_stockTable->records[index].signalEntryBits, 0u) << "no signal file is loaded";
}

TEST_F(BarConditionTest, TheWeekAndMonthOfADay)
{
    const PriceSeries* daily = ctx_->periods[kPeriodDaily].adjusted;
    const PriceSeries* weekly = ctx_->periods[kPeriodWeekly].adjusted;
    const PriceSeries* monthly = ctx_->periods[kPeriodMonthly].adjusted;
    // The days cover the first bar, the two around the end of the first five bars, one in the
    // middle and the last two.
    for (int day : {0, 4, 5, 50, 118, 119}) {
        // Neither -2 is a possible answer, so an output that is never written shows up in the
        // checks.
        int week = -2, month = -2;
        FindWeekAndMonthBars(ctx_.get(), day, &week, &month);
        const PackedDate date = daily->bars[day].date;
        ASSERT_GE(week, 0);
        // With the next check this says that the week is the first weekly bar dated on or after
        // the day.
        EXPECT_GE(weekly->bars[week].date, date) << day;
        EXPECT_TRUE(week == 0 || weekly->bars[week - 1].date < date) << day;
        ASSERT_GE(month, 0);
        // Unlike the week, the month may be one past the last bar when no monthly bar reaches the
        // day; callers have to allow for that number.
        EXPECT_TRUE(month == monthly->count || monthly->bars[month].date >= date) << day;
        EXPECT_TRUE(month == 0 || monthly->bars[month - 1].date < date) << day;
    }
    // A day after every weekly and monthly bar: the last week, one past the last month.
    ctx_->periods[kPeriodWeekly].adjusted->count -= 2;
    // Only the counts shrink, the bars stay in place. The last day now lies after every bar that
    // still counts.
    ctx_->periods[kPeriodMonthly].adjusted->count -= 1;
    int week = -2, month = -2;
    FindWeekAndMonthBars(ctx_.get(), kBars - 1, &week, &month);
    EXPECT_EQ(week, Weeks() - 1);
    EXPECT_EQ(month, Months());
    // The number kBars is one past the last daily bar, which has no date to look up.
    FindWeekAndMonthBars(ctx_.get(), kBars, &week, &month);
    EXPECT_EQ(week, -1);
}

// A walk over every bar answers as the questions at one bar do, also for
// the range positions it works out for all bars at once (more of them than
// it keeps, which it then asks bar by bar), for the file's and the groups'.
TEST_F(BarConditionTest, AWalkOverEveryBarAnswersAsEachBarAlone)
{
    PriceSeries* daily = ctx_->periods[kPeriodDaily].adjusted;
    for (int i = 0; i < kBars; ++i) {
        // Rising prices would keep the range positions near the top. This zigzag with a slow fall
        // spreads them: bars 1, 2 and 3 close at 1139, 1048 and 1187.
        const int32_t close = 1000 + (i * 37) % 23 * 10 - i;
        // The date already in the bar is kept; low and high always enclose the close by at least 3
        // and 5.
        daily->bars[i] = DailyBar{daily->bars[i].date, close, close + 5 + i % 7, close - 3 - i % 5, close, 1000};
    }
    // The weekly and monthly bars still hold the old prices, so they are made anew, before the
    // indicators that read them.
    DailyToWeekly(daily, ctx_->periods[kPeriodWeekly].adjusted);
    DailyToMonthly(daily, ctx_->periods[kPeriodMonthly].adjusted);
    for (ChartPeriodBlock& block : ctx_->periods) *block.raw = *block.adjusted;
    const IndicatorInputs inputs = {g_settings.indicatorParams, nullptr, file_->params, &file_->needMask};
    ASSERT_TRUE(ComputeIndicatorsWith(kStock, ctx_.get(), inputs));
    const int ranges[] = {
        Item(0, kItemRange1Month),      Item(1, kItemRange3Months),     Item(0, kItemRangeBars + 2),
        Item(0, kItemDeviationRange),   Item(2, kItemRange1Month + 1),  Item(3, kItemRange3Months + 1),
        Item(4, kItemRange36Months),    Item(0, kItemRangeBars),        Item(1, kItemDeviationRange + 1),
    };
    constexpr int kRanges = static_cast<int>(std::size(ranges));
    int numbers[kRanges];
    for (int k = 0; k < kRanges; ++k) {
        numbers[k] = k;
        // Limits from 30 to 70 and alternating directions make the entries differ from each other,
        // so an answer given for the wrong number is likely to be noticed.
        SetEntry(k, Condition(ranges[k], k % 2 ? kCompareLess : kCompareGreater, kOperandConstant, 30 + 5 * k));
        SetConditions(kGroup + k, 0xFFFF, {Condition(ranges[k], kCompareGreater, kOperandConstant, 50)});
        Group(kGroup + k).signalKind = 1;
    }
    int groups[kRanges];
    for (int k = 0; k < kRanges; ++k) groups[k] = kGroup + k;
    // The two walks take turns inside the loop below, so each has a slot of its own, 0 and 1. A
    // null file means that the numbers are groups.
    SignalBarTests* fileWalk = BeginSignalBarTests(0, file_.get(), kStock, ctx_.get());
    SignalBarTests* groupWalk = BeginSignalBarTests(1, nullptr, kStock, ctx_.get());
    int held = 0;
    for (int day = 0; day < kBars; ++day) {
        int week = -1, month = -1;
        // The week and month move with the day, as they would along a chart.
        FindWeekAndMonthBars(ctx_.get(), day, &week, &month);
        bool walked[kRanges], alone[kRanges];
        TestSignalsAtBar(fileWalk, numbers, kRanges, day, week, month, walked);
        StockMeetsSignalsAtBar(file_.get(), numbers, kRanges, kStock, ctx_.get(), day, week, month, alone);
        for (int k = 0; k < kRanges; ++k) EXPECT_EQ(walked[k], alone[k]) << "entry " << k << " day " << day;
        TestSignalsAtBar(groupWalk, groups, kRanges, day, week, month, walked);
        StockMeetsSignalsAtBar(nullptr, groups, kRanges, kStock, ctx_.get(), day, week, month, alone);
        for (int k = 0; k < kRanges; ++k) {
            EXPECT_EQ(walked[k], alone[k]) << "group " << k << " day " << day;
            held += walked[k];
        }
    }
    // Agreement alone would prove little if all answers were the same. Of the 1080 group answers
    // more than 120 and fewer than all must be true.
    EXPECT_GT(held, kBars) << "the conditions hold at some bars and not at others";
    EXPECT_LT(held, kBars * kRanges);
}

// The test of every bar at once answers as the questions at one bar do,
// for random conditions of every category, item, comparison and operand
// kind, volumes in shares and in thousands, more items than a walk keeps (the rest go bar by bar), signals
// that cannot hold and numbers that are no signal, of the file and the
// groups alike.
TEST_F(BarConditionTest, ATestOfEveryBarAtOnceAnswersAsEachBarAlone)
{
    PriceSeries* daily = ctx_->periods[kPeriodDaily].adjusted;
    for (int i = 0; i < kBars; ++i) {
        const int32_t close = 1000 + (i * 37) % 23 * 10 - i;
        // Volumes run from 1000 to 4000 in steps of 300, so volume items differ from bar to bar.
        daily->bars[i] = DailyBar{daily->bars[i].date, close - 2, close + 5 + i % 7, close - 3 - i % 5, close,
                                  1000 + i % 11 * 300};
    }
    DailyToWeekly(daily, ctx_->periods[kPeriodWeekly].adjusted);
    DailyToMonthly(daily, ctx_->periods[kPeriodMonthly].adjusted);
    for (ChartPeriodBlock& block : ctx_->periods) *block.raw = *block.adjusted;
    const IndicatorInputs inputs = {g_settings.indicatorParams, nullptr, file_->params, &file_->needMask};
    ASSERT_TRUE(ComputeIndicatorsWith(kStock, ctx_.get(), inputs));
    // Worked out once for all rounds, since they depend only on the dates, and passed as arrays
    // because the test of every bar takes them whole.
    int weekBars[kBars], monthBars[kBars];
    for (int day = 0; day < kBars; ++day) FindWeekAndMonthBars(ctx_.get(), day, &weekBars[day], &monthBars[day]);
    const int stockIndex = FindStockIndex(kStock);

    // A fixed seed, so that a failing round comes up again when the same build is run once more.
    std::mt19937 random(54);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int oddCodes[] = {kOperandStockCode, kOperandConstant, -5, kOperandAnyMonitorLine, kItemOperandCodes};
    // Items counted in shares come up more often than by chance.
    const int shareItems[] = {kItemVolume, kItemTradingValueAverage5, kItemVolumeAverage + 1, kItemObv};
    // One item in four comes from the share list, the others from the whole range of items.
    auto anyItem = [&] { return pick(4) == 0 ? shareItems[pick(4)] : pick(kOperandItems); };
    // One operand in eight is a code that is no item: the stock code, the constant, a monitor line
    // or a number that means nothing.
    auto anyOperand = [&] { return pick(8) == 0 ? oddCodes[pick(5)] : Item(pick(kOperandCategories), anyItem()); };
    // A constant that the left operand reaches at some bar, so that most
    // comparisons hold at some bars and fail at others.
    auto randomCondition = [&](int mode) {
        const int left = anyOperand();
        // The draw reaches one number past the known comparisons, so an unknown one turns up now
        // and then.
        const int comparison = pick(kComparisonCount + 1);
        const int right = pick(3) == 0 ? anyOperand() : kOperandConstant;
        const int day = pick(kBars);
        // The left operand's own value at a random bar, read with the same periods the condition
        // will be tested with. At that bar "greater or equal" holds and "greater" does not, which
        // puts the limit right at the edge.
        const double constant =
            GetOperandValueAtBar(mode, ctx_.get(), stockIndex, day, weekBars[day], monthBars[day], left, 0.0);
        return Condition(left, comparison, right, constant);
    };
    constexpr int kGroups = 30;
    for (int round = 0; round < 6; ++round) {
        // Every other round the volumes count in thousands of shares.
        for (ChartPeriodBlock& block : ctx_->periods) block.volumeUnit = round % 2 ? 1000 : 1;
        for (int e = 0; e < kMaxSignalEntries; ++e) {
            SignalEntry& entry = file_->entries[e];
            entry = {};
            // One entry in ten has no market and can hold at no bar.
            entry.marketMask = pick(10) == 0 ? 0 : 0xFFFF;
            entry.conditionCount = static_cast<int16_t>(pick(4));
            for (int k = 0; k < entry.conditionCount; ++k) entry.conditions[k] = randomCondition(kOperandModeSignalFile);
        }
        file_->entryCount = kMaxSignalEntries;
        for (int g = 0; g < kGroups; ++g) {
            const int conditions = pick(4);
            SetConditions(kGroup + g, pick(10) == 0 ? 0 : 0xFFFF, {});
            // One group in ten is manual and must hold nowhere, whatever its conditions say.
            Group(kGroup + g).automatic = pick(10) != 0;
            Group(kGroup + g).conditionCount = static_cast<int16_t>(conditions);
            for (int k = 0; k < conditions; ++k) Group(kGroup + g).conditions[k] = randomCondition(kOperandModeContext);
        }
        // The two extra places take numbers that are no signal, -1 and the first one past the end,
        // which must answer false at every bar.
        int entries[kMaxSignalEntries + 2], groups[kGroups + 2];
        for (int e = 0; e < kMaxSignalEntries; ++e) entries[e] = e;
        for (int g = 0; g < kGroups; ++g) groups[g] = kGroup + g;
        entries[kMaxSignalEntries] = groups[kGroups] = -1;
        entries[kMaxSignalEntries + 1] = kMaxSignalEntries;
        groups[kGroups + 1] = kGroupCount;

        // Compares the two ways for one list of signals and returns how many answers were true, so
        // that the caller can tell the agreement is not an empty one.
        const auto agrees = [&](const SignalSettings* file, const int* numbers, int count, int slot) {
            // 120 bars need two words of 64 bits per signal. They start with all bits set, so a
            // bit the function fails to clear counts as a wrong "holds".
            std::vector<std::vector<uint64_t>> words(count, std::vector<uint64_t>((kBars + 63) / 64, ~uint64_t{0}));
            std::vector<uint64_t*> holds;
            for (auto& w : words) holds.push_back(w.data());
            SignalBarTests* tests = BeginSignalBarTests(slot, file, kStock, ctx_.get());
            TestSignalsAtEveryBar(tests, numbers, count, kBars, weekBars, monthBars, holds.data());
            int held = 0;
            for (int day = 0; day < kBars; ++day) {
                // One size serves both calls, so the longer list, that of the groups, sets it; a
                // longer one would need more room here.
                bool alone[kGroups + 2];
                StockMeetsSignalsAtBar(file, numbers, count, kStock, ctx_.get(), day, weekBars[day], monthBars[day], alone);
                for (int k = 0; k < count; ++k) {
                    // Day 70, for example, is bit 6 of word 1.
                    const bool atOnce = (holds[k][day / 64] >> (day % 64) & 1u) != 0;
                    EXPECT_EQ(atOnce, alone[k]) << "round " << round << " signal " << numbers[k] << " day " << day;
                    held += atOnce;
                }
            }
            // The last word holds days 64 to 119 in its lower 56 bits; the shift leaves the 8 bits
            // beyond them, which must have been cleared. This works because kBars is no multiple
            // of 64.
            for (int k = 0; k < count; ++k) EXPECT_EQ(holds[k][(kBars - 1) / 64] >> (kBars % 64), 0u) << "past the bars";
            return held;
        };
        const int held = agrees(file_.get(), entries, kMaxSignalEntries + 2, 0) + agrees(nullptr, groups, kGroups + 2, 1);
        EXPECT_GT(held, kBars) << "round " << round;
    }
}

// The strip's one pass over the groups answers as the four counts do, at
// bars where different kinds hold; kinds past 4 are left out.
TEST_F(BarConditionTest, TheStripsOnePassAgreesWithTheCountsOfEachKind)
{
    // The five-bar average passes 1478 between bar 49 (1470) and bar 50 (1480), so group 60 holds
    // from bar 50 on and group 62 up to bar 49.
    SetConditions(60, 0xFFFF, {Condition(kAverage1, kCompareGreater, kOperandConstant, 1478)});
    SetConditions(61, 0xFFFF, {Condition(kClose, kCompareGreater, kOperandConstant, 0)});
    SetConditions(62, 0xFFFF, {Condition(kAverage1, kCompareLess, kOperandConstant, 1478)});
    SetConditions(63, 0xFFFF, {Condition(kClose, kCompareGreater, kOperandConstant, 0)});
    SetConditions(64, 0x0000, {Condition(kClose, kCompareGreater, kOperandConstant, 0)});   // no market
    Group(60).signalKind = 4;
    Group(61).signalKind = 1;
    Group(62).signalKind = 3;
    Group(63).signalKind = 6;
    Group(64).signalKind = 2;
    for (int day = 0; day < kBars; ++day) {
        uint32_t counted = 0;
        // The bit number is the kind itself, so bits 1 to 4 are used and bit 0 stays clear. Kind 6
        // of group 63 is never counted here and must not appear in the strip's answer either.
        for (int kind = 1; kind <= 4; ++kind)
            if (CountGroupSignalsForStock(kStock, ctx_.get(), day, kind) > 0) counted |= 1u << kind;
        EXPECT_EQ(StripSignalKindsAtBar(kStock, ctx_.get(), day), counted) << day;
    }
    // These two guard against an agreement on nothing: kind 4 must show at bar 50 and kind 3 at
    // bar 48.
    EXPECT_NE(StripSignalKindsAtBar(kStock, ctx_.get(), 50) & 1u << 4, 0u);
    EXPECT_NE(StripSignalKindsAtBar(kStock, ctx_.get(), 48) & 1u << 3, 0u);
}

TEST_F(BarConditionTest, CountingAndFindingTheSignalsOfAKind)
{
    SetConditions(60, 0xFFFF, {Condition(kAverage1, kCompareGreater, kOperandConstant, 1478)});
    SetConditions(61, 0xFFFF, {Condition(kClose, kCompareGreater, kOperandConstant, 0)});
    SetConditions(62, 0xFFFF, {Condition(kClose, kCompareGreater, kOperandConstant, 0)});
    Group(60).signalKind = Group(61).signalKind = 1;
    Group(62).signalKind = 2;
    // At bar 50 both groups of kind 1 hold; at bar 48 the average is 1460 and only group 61 is
    // left.
    EXPECT_EQ(CountGroupSignalsForStock(kStock, ctx_.get(), 50, 1), 2);
    EXPECT_EQ(CountGroupSignalsForStock(kStock, ctx_.get(), 48, 1), 1);
    EXPECT_EQ(CountGroupSignalsForStock(kStock, ctx_.get(), 48, 3), 0);
    int group = -2, entry = -2;
    // The number of the match counts from 0, so 1 asks for the second, group 61 after group 60.
    // The entry becomes -1 because the match is a group and not an entry of a signal file.
    EXPECT_EQ(FindNthSignalForStock(kStock, ctx_.get(), 50, 1, 1, &group, &entry), 1);
    EXPECT_EQ(group, 61);
    EXPECT_EQ(entry, -1);
    // Both outputs must be set to -1 when nothing is found, so that the group 61 of the previous
    // call does not linger.
    EXPECT_EQ(FindNthSignalForStock(kStock, ctx_.get(), 48, 1, 1, &group, &entry), 0) << "one match only";
    EXPECT_EQ(group, -1);
    EXPECT_EQ(entry, -1);
    EXPECT_EQ(FindNthSignalForStock(kStock, ctx_.get(), 48, 2, 0, &group, &entry), 1);
    EXPECT_EQ(group, 62);
}

}  // namespace

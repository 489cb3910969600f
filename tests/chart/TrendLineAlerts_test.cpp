// Watch lines against the latest stored values of their stock: the
// interpolated value by trading days, lower, upper and date lines, the
// sub-lines of the indicator panes, values that could not be computed, the
// edge that opens a notice once, the order of an armed rung on each road,
// and the exact condition and notice texts.
#include "chart/TrendLineAlerts.h"

#include "analysis/OperandValues.h"
#include "chart/AlertTestTexts.h"
#include "chart/TrendLines.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr PackedStockCode kAlertStock = PackCode('7', '2', '0', '3');
// Each watch line starts here and the stock's last bar lies five trading days later, which fixes
// the interpolation in the tests below.
constexpr PackedDate kStart = PackDate(2024, 1, 4);

// One opened notice. The outcome is kept by value, so a test can read it and build the texts from
// it after the check has returned.
struct NoticeCall {
    int32_t lineIndex;
    LineOrderOutcome outcome;
};
// The hooks are free functions and can reach nothing in the fixture, so what they record lives at
// file scope and is reset for each test.
std::vector<NoticeCall> s_notices;
int s_orders = 0;
// What the order hook will answer. Zero stands for an order that failed, any other number for the
// one it was placed under.
int32_t s_orderNumber = 0;

bool Visible() { return true; }
bool RecordNotice(int32_t lineIndex, const LineOrderOutcome& outcome)
{
    s_notices.push_back({lineIndex, outcome});
    return true;
}
// Counts the calls besides answering, so that a test can show no order was sent at all.
int32_t RecordOrder(int32_t)
{
    ++s_orders;
    return s_orderNumber;
}

class TrendLineAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitStockTable());
        ASSERT_TRUE(AllocTrendLineTables());
        g_stockTable->count = 1;
        StockRecord& stock = Stock();
        memset(&stock, 0, sizeof stock);
        stock.info.code = kAlertStock;
        strcpy(stock.info.name, "TEST");
        stock.monthlyBarCount = 3;
        // Lines from AddWatch run over ten trading days from the same start, so on this date each
        // is exactly half way.
        stock.lastBar.date = AddBusinessDays(kStart, 5);
        // The record was filled in directly, so nothing remembered from lookups in an earlier test
        // may be used for it.
        ResetStockLookupCache();
        // The hooks are global, so the previous ones are kept for TearDown to put back. Starting
        // from an empty set then leaves just the three below in place.
        savedHooks_ = g_trendLineHooks;
        g_trendLineHooks = TrendLineHooks{};
        g_trendLineHooks.mainWindowVisible = Visible;
        g_trendLineHooks.openNotice = RecordNotice;
        g_trendLineHooks.placeLineOrder = RecordOrder;
        s_notices.clear();
        s_orders = 0;
        s_orderNumber = 0;
    }
    void TearDown() override
    {
        g_trendLineHooks = savedHooks_;
        FreeTrendLineTables();
        FreeStockTable();
    }

    static StockRecord& Stock() { return g_stockTable->records[0]; }
    // Returns a reference into the stock's record, so a test writes the stored value that the
    // check will read. Without a slot it is today's value.
    static double& Value(int item, int slot = kOperandToday) { return Stock().operandValues[slot][item]; }

    // A line from kStart to ten trading days later.
    static TrendLineRecord& AddWatch(int alertKind, int32_t from, int32_t to, int paneKind = kPaneCandles)
    {
        // The record is cleared and reused when a test sets the count back to 0, so hits do not
        // carry over between rows. Adding a line does not move earlier ones, and tests rely on
        // that by holding several references at once.
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
        memset(&line, 0, sizeof line);
        line.code = kAlertStock;
        line.date1 = kStart;
        line.value1 = from;
        line.date2 = AddBusinessDays(kStart, 10);
        line.value2 = to;
        line.paneKind = static_cast<int16_t>(paneKind);
        line.alertKind = alertKind;
        // Notices are on by default; the test for silent lines turns this off again.
        line.notify = 1;
        line.penWidth = 2;
        return line;
    }

    TrendLineHooks savedHooks_ = {};
};

TEST_F(TrendLineAlertTest, ALowerLineIsReachedAtOrBelowItsInterpolatedValue)
{
    // From 1000 to 1100 over ten trading days, five of them gone: 1050.
    const struct {
        // Being exactly on the line counts for both kinds, so 1050 is a hit for lower and upper
        // alike. One yen to the wrong side, 1051 or 1049, is not.
        double close;
        int alertKind;
        bool hit;
    } cases[] = {{1050, kAlertLower, true}, {1049, kAlertLower, true}, {1051, kAlertLower, false},
                 {1050, kAlertUpper, true}, {1051, kAlertUpper, true}, {1049, kAlertUpper, false}};
    for (const auto& c : cases) {
        g_trendLines->count = 0;
        AddWatch(c.alertKind, 1000, 1100);
        Value(kItemClose) = c.close;
        CheckTrendLineAlert(0, false, false);
        EXPECT_EQ(g_trendLines->records[0].inRange, 1);
        EXPECT_EQ(g_trendLines->records[0].hit, c.hit ? 1 : 0) << c.close << " kind " << c.alertKind;
    }
}

TEST_F(TrendLineAlertTest, TheLineRunsTheSameWayWhicheverEndComesFirst)
{
    TrendLineRecord& line = AddWatch(kAlertLower, 1000, 1100);
    // Dates and values are swapped together, so this is the same line stored from its later end,
    // and it still passes through 1050 half way.
    std::swap(line.date1, line.date2);
    std::swap(line.value1, line.value2);
    Value(kItemClose) = 1050;
    CheckTrendLineAlert(0, false, false);
    EXPECT_EQ(line.hit, 1);
    // The hit follows the present value and is taken back once the close leaves the line.
    Value(kItemClose) = 1051;
    CheckTrendLineAlert(0, false, false);
    EXPECT_EQ(line.hit, 0);
}

TEST_F(TrendLineAlertTest, DateLinesAndRanges)
{
    TrendLineRecord& date = AddWatch(kAlertDate, 1000, 1000);
    // Both ends on one day make the line vertical. Its value of 1000 plays no part, only its date.
    date.date1 = date.date2 = Stock().lastBar.date;
    TrendLineRecord& slanted = AddWatch(kAlertDate, 1000, 1000);
    TrendLineRecord& past = AddWatch(kAlertUpper, 1000, 1000);
    // At a close of 5000 this upper line at 1000 would be reached if it were extended to today. It
    // ended in February 2023, so it is out of range and stays silent.
    past.date1 = PackDate(2023, 1, 4);
    past.date2 = PackDate(2023, 2, 1);
    Value(kItemClose) = 5000;
    for (int i = 0; i < 3; ++i) CheckTrendLineAlert(i, false, false);
    EXPECT_EQ(date.inRange, 1);
    EXPECT_EQ(date.hit, 1) << "a date line dated the last date is reached";
    EXPECT_EQ(slanted.inRange, 0) << "a date line that is not vertical is never in range";
    EXPECT_EQ(slanted.hit, 0);
    EXPECT_EQ(past.inRange, 0);
    EXPECT_EQ(past.hit, 0);
}

TEST_F(TrendLineAlertTest, EndsNoTradingDayApartDivideByNothing)
{
    // A Saturday and the Monday after it.
    TrendLineRecord& line = AddWatch(kAlertLower, 1000, 1100);
    line.date1 = PackDate(2024, 1, 6);
    line.date2 = PackDate(2024, 1, 8);
    Stock().lastBar.date = PackDate(2024, 1, 8);
    // With no trading day between the ends there is no fraction of the way to work out, as it
    // would divide by zero. The value of the end being asked for, 1100, is used.
    EXPECT_EQ(InterpolateWatchValue(line.date1, 1000, line.date2, 1100, line.date2), 1100.0);
    Value(kItemClose) = 1100;
    CheckTrendLineAlert(0, false, false);
    EXPECT_EQ(line.hit, 1);
    Value(kItemClose) = 1101;
    CheckTrendLineAlert(0, false, false);
    EXPECT_EQ(line.hit, 0);
}

TEST_F(TrendLineAlertTest, IndicatorPanesCompareHundredthsOfTheTestedSubLines)
{
    const struct {
        int paneKind;
        // Each bit selects one sub-line for testing: mask 1 the first, mask 2 the second. Bit 0
        // need not mean the pane's first item, as Stochastics reads the one after it.
        uint32_t mask;
        int item;
        double value;
        bool hit;
    } cases[] = {
        {kPaneRsi, 1, kItemRsi, 49.0, true},                       // line at 50.00
        {kPaneRsi, 1, kItemRsi, 51.0, false},
        {kPaneRsi, 2, kItemRsi, 10.0, false},                      // the first sub-line is not tested
        {kPaneRsi, 2, kItemRsi + 1, 10.0, true},
        {kPaneStochastics, 1, kItemStochastics + 1, 10.0, true},   // %D
        {kPaneSroc, 0, kItemSroc, 10.0, true},                     // tested whatever the mask
        {kPaneVolumeRatio, 0, kItemVolumeRatio, 10.0, false},       // bit 0 clear: nothing
        {kPaneAdvanceDecline, 1, kItemAdvanceDecline, 10.0, true},
        {kPaneRsi, 1, kItemRsi, kOperandUnavailable, false},      // not computed: never reached
    };
    for (const auto& c : cases) {
        g_trendLines->count = 0;
        memset(Stock().operandValues, 0, sizeof Stock().operandValues);
        // All other values are put far above 50.00, so a hit can come from the row's own item
        // alone. Left at zero they would themselves lie below a lower line.
        for (auto& slot : Stock().operandValues)
            for (double& value : slot) value = 1000.0;
        // Indicator lines keep hundredths, so 5000 stands for 50.00 and is compared with values
        // such as 49.0.
        TrendLineRecord& line = AddWatch(kAlertLower, 5000, 5000, c.paneKind);
        line.subLineMask = c.mask;
        Value(c.item) = c.value;
        CheckTrendLineAlert(0, false, false);
        EXPECT_EQ(line.hit, c.hit ? 1 : 0) << "pane " << c.paneKind << " item " << c.item;
    }
}

TEST_F(TrendLineAlertTest, WeeklyAndMonthlyLinesReadTheirPeriodsValues)
{
    TrendLineRecord& line = AddWatch(kAlertLower, 1000, 1000);
    line.period = kPeriodMonthly;
    // Below the line on purpose: a check that read today's value for a monthly line would report a
    // hit here.
    Value(kItemClose, kOperandToday) = 900;
    Value(kItemClose, kOperandThisMonth) = 1100;
    CheckTrendLineAlert(0, false, false);
    EXPECT_EQ(line.hit, 0);
    Value(kItemClose, kOperandThisMonth) = 999;
    CheckTrendLineAlert(0, false, false);
    EXPECT_EQ(line.hit, 1);
}

// A busy stock's monthly volume pane counts thousands of shares: its line
// at 600,000 stands for 600 million shares, which the volume items count.
TEST_F(TrendLineAlertTest, AVolumeLineComparesSharesInTheUnitItWasDrawnIn)
{
    // The line's value is multiplied by its unit before comparing: 600000 * 1000 is 600,000,000,
    // so 599,999,000 shares fall short of an upper line. With a unit of a million the product is 6
    // * 10^11, too large for 32 bits. Units that no pane uses, such as 0 and 7, count as 1.
    const struct {
        int32_t unit;          // as the record keeps it
        int alertKind;
        double shares;         // this month's volume
        bool hit;
    } cases[] = {
        {1000, kAlertUpper, 599999000.0, false}, {1000, kAlertUpper, 600000000.0, true},
        {1000, kAlertLower, 600001000.0, false}, {1000, kAlertLower, 600000000.0, true},
        {1000000, kAlertUpper, 599999999999.0, false}, {1000000, kAlertUpper, 600000000000.0, true},
        {0, kAlertUpper, 599999.0, false},       {0, kAlertUpper, 600000.0, true},   // older files: shares
        {7, kAlertUpper, 599999.0, false},       // no unit of a pane: shares
    };
    for (const auto& c : cases) {
        g_trendLines->count = 0;
        TrendLineRecord& line = AddWatch(c.alertKind, 600000, 600000, kPaneVolume);
        line.period = kPeriodMonthly;
        line.subLineMask = 1;
        line.volumeUnit = c.unit;
        Value(kItemVolume, kOperandThisMonth) = c.shares;
        CheckTrendLineAlert(0, false, false);
        EXPECT_EQ(line.hit, c.hit ? 1 : 0) << c.unit << " " << c.shares;
    }
}

TEST_F(TrendLineAlertTest, ANoticeOpensOnceOnTheEdgeAndARetestWithoutNoticeConsumesIt)
{
    AddWatch(kAlertLower, 1000, 1100);
    Value(kItemClose) = 900;
    // The line stands at 1050 today, so 900 turns the hit from 0 to 1. That change opens the
    // notice, not the state of being hit.
    CheckAllTrendLineAlerts();
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_EQ(s_notices[0].lineIndex, 0);
    EXPECT_FALSE(s_notices[0].outcome.attempted);
    CheckAllTrendLineAlerts();
    EXPECT_EQ(s_notices.size(), 1u) << "still hit: no second notice";

    // Un-hit, hit again, but re-tested without notice first.
    Value(kItemClose) = 2000;
    // 2000 is above the line, so the hit is cleared and the next one would count as new.
    CheckTrendLineAlert(0, true, false);
    Value(kItemClose) = 900;
    // The false second argument means no notice. The line becomes hit here without being marked as
    // new, so the full check that follows sees no change and stays quiet.
    CheckTrendLineAlert(0, false, false);
    EXPECT_EQ(g_trendLines->records[0].newHit, 0);
    CheckAllTrendLineAlerts();
    EXPECT_EQ(s_notices.size(), 1u);
}

TEST_F(TrendLineAlertTest, ALineWithoutNotifyOrOfAnUnknownStockOpensNothing)
{
    AddWatch(kAlertLower, 1000, 1100).notify = 0;
    TrendLineRecord& unknown = AddWatch(kAlertLower, 1000, 1100);
    unknown.code = PackCode('9', '9', '9', '9');
    // A value the check would not write, as in range is 0 or 1. If it is still 7 afterwards, the
    // record was left alone.
    unknown.inRange = 7;
    Value(kItemClose) = 900;
    CheckAllTrendLineAlerts();
    EXPECT_TRUE(s_notices.empty());
    // Turning notices off silences the line but does not stop the check: the hit is still
    // recorded.
    EXPECT_EQ(g_trendLines->records[0].hit, 1);
    EXPECT_EQ(unknown.inRange, 7) << "a stock not in the table leaves the line as it is";
    for (int32_t index : {-1, 2, 10000, 123456}) CheckTrendLineAlert(index, true, true);
}

TEST_F(TrendLineAlertTest, AnArmedRungReachedWithoutQuotesEndsUnorderedAndSaysSo)
{
    TrendLineRecord& line = AddWatch(kAlertLower, 1000, 1000);
    line.buyRung = 1;
    // A rung number together with order state 1 makes the line an armed rung, one that is due to
    // order when its price is reached.
    line.orderState = 1;
    Value(kItemClose) = 900;
    CheckAllTrendLineAlerts();
    EXPECT_EQ(s_orders, 0) << "never orders after a price import";
    // State 3 is the one the rung dialog shows as ended without an order. Left at 1, the rung
    // would stay armed after its price had been reached.
    EXPECT_EQ(line.orderState, 3);
    ASSERT_EQ(s_notices.size(), 1u);
    // Attempted is set although the order hook was not called: the rung was due, and this is what
    // makes the notice carry an order text.
    EXPECT_TRUE(s_notices[0].outcome.attempted);
    EXPECT_FALSE(s_notices[0].outcome.succeeded);
    NoticeTexts texts;
    BuildNoticeTexts(line, s_notices[0].outcome, &texts);
    EXPECT_STREQ(texts.order, kExpectOrderStopped);
    EXPECT_STREQ(texts.kind, kExpectKindLower);
    EXPECT_STREQ(texts.condition, kExpectPriceLower);
    EXPECT_STREQ(texts.stock, (std::string("7203") + "\x81\x46" + "TEST").c_str());
}

TEST_F(TrendLineAlertTest, OnTheQuoteRoadAnArmedRungOrdersAndANumberMeansSuccess)
{
    const struct {
        int32_t number;
        const char* text;
    } cases[] = {{0, kExpectOrderFailed}, {4321, kExpectOrderPlaced}};
    // An armed rung orders only with this switch on, so it has to be set before the checks run.
    g_privateSettings.autoOrderSwitch = 1;
    for (const auto& c : cases) {
        g_trendLines->count = 0;
        s_notices.clear();
        s_orderNumber = c.number;
        TrendLineRecord& line = AddWatch(kAlertLower, 1000, 1000);
        line.buyRung = 2;
        line.orderState = 1;
        Value(kItemClose) = 900;
        // Checks the lines of one stock, as when a quote for it arrives. Unlike the check over all
        // lines used above, this one lets an armed rung order.
        CheckStockTrendLineAlerts(kAlertStock);
        ASSERT_EQ(s_notices.size(), 1u);
        NoticeTexts texts;
        BuildNoticeTexts(line, s_notices[0].outcome, &texts);
        EXPECT_STREQ(texts.order, c.text);
    }
    // TearDown restores the hooks but not this global setting, so it is put back here for the
    // tests that follow.
    g_privateSettings.autoOrderSwitch = 0;
}

TEST(TrendLineConditionText, EveryKindReadsExactly)
{
    // Indicator and volume lines name their period, while price and date lines do not: the weekly
    // Ichimoku row expects the same text as the daily candle row. No watch, an unknown pane such
    // as 14 and an unknown kind such as 9 all give an empty text.
    const struct {
        int alertKind, paneKind, period;
        const char* expected;
    } cases[] = {
        {kAlertLower, kPaneCandles, kPeriodDaily, kExpectPriceLower},
        {kAlertLower, kPaneIchimoku, kPeriodWeekly, kExpectPriceLower},
        {kAlertUpper, kPaneRsi, kPeriodWeekly, kExpectRsiUpperWeekly},
        {kAlertLower, kPaneAdvanceDecline, kPeriodMonthly, kExpectAdvanceDeclineMonthly},
        {kAlertUpper, kPaneVolume, kPeriodDaily, kExpectVolumeDaily},
        {kAlertDate, kPaneRsi, kPeriodDaily, kExpectDateReached},
        {kAlertNone, kPaneRsi, kPeriodDaily, ""},
        {kAlertLower, 14, kPeriodDaily, ""},
        {9, kPaneCandles, kPeriodDaily, ""},
    };
    for (const auto& c : cases) {
        TrendLineRecord line = {};
        line.alertKind = c.alertKind;
        line.paneKind = static_cast<int16_t>(c.paneKind);
        line.period = c.period;
        line.date1 = PackDate(2024, 3, 8);
        char text[kConditionTextBytes];
        FormatTrendLineCondition(line, text);
        EXPECT_STREQ(text, c.expected) << c.alertKind << " " << c.paneKind;
    }
    char title[64];
    FormatNoticeTitle(1, title, sizeof title);
    EXPECT_STREQ(title, kExpectNoticeTitle);
    TrendLineRecord odd = {};
    odd.alertKind = 77;   // the kind indexes the notice's texts
    NoticeTexts texts;
    BuildNoticeTexts(odd, LineOrderOutcome{}, &texts);
    // 77 lies beyond the known kinds, so it has to be caught before it is used as an index, and
    // the text for no watch stands in for it.
    EXPECT_STREQ(texts.kind, kExpectKindNone);
}

}  // namespace

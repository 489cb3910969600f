// The texts and geometry of the trend-line drawing that need no device:
// value labels with the ladder texts, profits and averages in 64 bits, the
// measuring label, the role colours and the clipping of far ends.
#include "chart/TrendLineLabels.h"

#include "chart/TrendLineDrawingTexts.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/ScreenPattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Compares the label texts, colours and clipped segments of trend lines with fixed results,
// without a window or a file. Each test fills records and, where needed, a ladder of its own,
// calls the helpers and checks the returned text or numbers. The tests share no state, so their
// order does not matter. Horizontal supplies zeroed records with one value at both ends, and Cat
// joins the expected bytes.
TrendLineRecord Horizontal(int32_t value)
{
    TrendLineRecord line = {};
    line.value1 = line.value2 = value;
    return line;
}

// Keeps the pieces apart until run time, because a hex escape takes in every hex digit that
// follows it: \x83 and the rung number 2 in one literal would be read as a single escape too large
// for a char.
std::string Cat(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts) text += part;
    return text;
}

TEST(TrendLineLabels, ValueLabelsByPaneKindAndLadderRole)
{
    // Rungs show their own shares, 1,200 and 100 below, while exit and stop lines show the sum of
    // their side, 1,500 for buying and 2,500 for selling. The numbers differ, so a mix-up shows.
    TessaroLadder ladder = {};
    ladder.buy.shares = 1500;
    ladder.sell.shares = 2500;
    TrendLineRecord plain = Horizontal(1234567);
    TrendLineRecord rung = Horizontal(1000);
    rung.buyRung = 2;
    rung.buyShares = 1200;
    TrendLineRecord exit = Horizontal(1100);
    exit.buyRung = -1;
    TrendLineRecord shortStop = Horizontal(1300);
    shortStop.shortRung = -2;
    TrendLineRecord shortRung = Horizontal(1250);
    shortRung.shortRung = 3;
    shortRung.shortShares = 100;
    TrendLineRecord macd = Horizontal(-50);
    TrendLineRecord volume = Horizontal(-1234567);
    // A busy stock's monthly volumes counted in thousands: 2,500,000 of them
    // are 2,500,000,000 shares, which no 32-bit value holds.
    TrendLineRecord monthlyVolume = Horizontal(2500000);
    // A prefix is dropped when the line has no ladder role, as for plain. The unit multiplies on
    // the volume pane, 2,500,000 x 1000 = 2,500,000,000, and 0 counts there as 1; the candle and
    // MACD panes ignore it, and MACD reads -50 as hundredths.
    const struct {
        const TrendLineRecord* line;
        int paneKind;
        int32_t volumeUnit;
        const char* prefix;
        std::string expected;
    } cases[] = {
        {&plain, kPaneCandles, 1, kTextArmedPrefix, "1,234,567"},
        {&rung, kPaneCandles, 1, kTextArmedPrefix,
         Cat({"1,000 ", kTextArmedPrefix, "\x94\x83", "2(1,200", "\x8a\x94", ")"})},
        {&exit, kPaneIchimoku, 1, "", Cat({"1,100 ", "\x94\x84", "(1,500", "\x8a\x94", ")"})},
        {&shortStop, kPaneCandles, 1000, kTextHaltedPrefix,
         Cat({"1,300 ", kTextHaltedPrefix, "\x91\xb9\x90\xd8", "(2,500", "\x8a\x94", ")"})},
        {&shortRung, kPaneCandles, 1, "", Cat({"1,250 ", "\x8b\xf3\x94\x84", "3(100", "\x8a\x94", ")"})},
        {&macd, kPaneMacd, 1000, "", "-0.50"},
        {&volume, kPaneVolume, 1, "", "-1,234,567"},
        {&volume, kPaneVolume, 0, "", "-1,234,567"},
        {&monthlyVolume, kPaneVolume, 1000, "", "2,500,000,000"},
        {&monthlyVolume, kPaneVolume, 1000000, "", "2,500,000,000,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        char text[kLineLabelBytes];
        FormatLineValueLabel(*c.line, c.paneKind, c.volumeUnit, ladder, c.prefix, text);
        EXPECT_EQ(std::string(text), c.expected);
    }
}

TEST(TrendLineLabels, ProfitsAndAveragesDoNotOverflowNorDivideByZero)
{
    TessaroLadder ladder = {};
    ladder.buy.shares = 10000000;                      // ten million shares
    // The braces make the product 64 bits wide. The profit below is value times shares less this
    // cost: 10,000,000,000,000,000 - 9,000,000,000,000,000 = 1,000,000,000,000,000.
    ladder.buy.cost = int64_t{900000000} * 10000000;   // bought at 900 million yen
    TrendLineRecord exit = Horizontal(1000000000);
    exit.buyRung = -1;
    int64_t profit = 0;
    ASSERT_TRUE(LadderProfitAt(exit, ladder, &profit));
    EXPECT_EQ(profit, int64_t{100000000} * 10000000);
    char text[kLineLabelBytes];
    FormatProfitLabel(profit, text);
    EXPECT_EQ(std::string(text), Cat({"\x91\xb9\x89\x76 +1,000,000,000,000,000", "\x89\x7e"}));
    FormatProfitLabel(-5, text);
    EXPECT_EQ(std::string(text), Cat({"\x91\xb9\x89\x76 -5", "\x89\x7e"}));
    FormatProfitLabel(0, text);
    EXPECT_EQ(std::string(text), Cat({"\x91\xb9\x89\x76 +0", "\x89\x7e"}));
    TrendLineRecord stop = Horizontal(1000);
    stop.shortRung = -2;
    // A stop line without shares still gives a true result with profit 0. The false further down
    // is for a line with no ladder role, so the result has to be tested, not the amount.
    ladder.sell.shares = 0;
    ladder.sell.cost = 0;
    ASSERT_TRUE(LadderProfitAt(stop, ladder, &profit));
    EXPECT_EQ(profit, 0);
    EXPECT_FALSE(LadderProfitAt(Horizontal(1), ladder, &profit));
    int32_t price = 0;
    EXPECT_FALSE(LadderAveragePrice(ladder.sell, &price)) << "no shares: no average";
    ASSERT_TRUE(LadderAveragePrice(ladder.buy, &price));
    EXPECT_EQ(price, 900000000);
}

TEST(TrendLineLabels, MeasuringLabelJoinsLengthChangeAndPercent)
{
    TrendLineRecord line = {};
    line.value1 = 2000000000;
    line.value2 = -2000000000;   // the change does not fit 32 bits
    char text[kLineLabelBytes];
    FormatMeasuringLabel(line, kPaneCandles, 1000, kPeriodWeekly, 12, text);
    EXPECT_EQ(std::string(text), Cat({"12", kTextMeasureWeeks, " / -4,000,000,000", kTextMeasureYen, " / -200.00%"}));
    line.value1 = 0;
    line.value2 = 150;
    // A length of 0 drops the first part and a start of 0 drops the percent, so the change alone
    // is left: 150 hundredths, written as 1.50.
    FormatMeasuringLabel(line, kPaneRsi, 1000, kPeriodDaily, 0, text);
    EXPECT_EQ(std::string(text), Cat({"1.50", kTextMeasurePoints})) << "no percent of a zero start";
    line.value1 = 2000000;
    line.value2 = 2500000;   // thousands of shares on a busy stock's monthly volume pane
    FormatMeasuringLabel(line, kPaneVolume, 1000, kPeriodMonthly, 3, text);
    EXPECT_EQ(std::string(text), Cat({"3", kTextMeasureMonths, " / 500,000,000", kTextMeasureShares, " / 25.00%"}));
    line.value1 = line.value2 = 5;
    FormatMeasuringLabel(line, kPaneVolume, 1, kPeriodDaily, 0, text);
    EXPECT_STREQ(text, "");
}

TEST(TrendLineLabels, RoleColoursTakeTheFirstRuleThatApplies)
{
    TrendLineRecord line = {};
    // The conditions pile up so that each new colour shows which rule wins: the first flag beats
    // the selection, the selection beats the second flag, that beats the ladder role, and 10 is
    // left for a line with none of them.
    EXPECT_EQ(TrendLineColours(line, false, false).pen, 10);
    line.buyRung = -2;
    EXPECT_EQ(TrendLineColours(line, false, false).pen, 5);
    line.buyRung = -1;
    EXPECT_EQ(TrendLineColours(line, false, false).pen, 54);
    EXPECT_EQ(TrendLineColours(line, false, false).label, 54);
    line.buyRung = 3;
    EXPECT_EQ(TrendLineColours(line, false, false).pen, 55);
    EXPECT_EQ(TrendLineColours(line, false, true).pen, 11);
    EXPECT_EQ(TrendLineColours(line, false, true).label, 5);
    line.selected = 1;
    EXPECT_EQ(TrendLineColours(line, false, true).pen, 8);
    EXPECT_EQ(TrendLineColours(line, true, true).pen, 9);
}

TEST(TrendLineLabels, FarEndsAreClippedInDoublesWithTheirSlope)
{
    const ChartRect plot = {100, 50, 500, 350};
    PixelSegment segment;
    // Inside: unchanged, truncated toward zero.
    ASSERT_TRUE(ClipSegment(120.7, 60.2, 480.9, 340.5, plot, 0, &segment));
    EXPECT_EQ(segment.x1, 120);
    EXPECT_EQ(segment.y2, 340);
    // A far end a trillion pixels away keeps the slope: y = 200 - (x - 100).
    ASSERT_TRUE(ClipSegment(100, 200, 100 + 1e12, 200 - 1e12, plot, 0, &segment));
    EXPECT_EQ(segment.x1, 100);
    EXPECT_EQ(segment.y1, 200);
    // The slope is -1, so the top edge y = 50 is reached after 150 pixels, at x = 100 + 150 = 250,
    // long before the right edge at 500.
    EXPECT_EQ(segment.x2, 250);
    EXPECT_EQ(segment.y2, 50);
    // Entirely left of the pane, or not a number: nothing.
    EXPECT_FALSE(ClipSegment(-1e15, 100, 50, 100, plot, 4, &segment));
    EXPECT_FALSE(ClipSegment(0, 0, std::numeric_limits<double>::infinity(), 0, plot, 4, &segment));
    // Spanning the whole range from off-screen ends.
    ASSERT_TRUE(ClipSegment(-1e9, 100, 1e9, 100, plot, 4, &segment));
    // The margin of 4 widens the plot on both sides: 100 - 4 = 96 and 500 + 4 = 504.
    EXPECT_EQ(segment.x1, 96);
    EXPECT_EQ(segment.x2, 504);
}

TEST(TrendLineLabels, ThousandsAndHundredthsOfSixtyFourBits)
{
    char text[40];
    FormatThousands64(INT64_MIN, text, sizeof text);
    EXPECT_STREQ(text, "-9,223,372,036,854,775,808");
    FormatThousands64(999, text, sizeof text);
    EXPECT_STREQ(text, "999");
    // -5 / 100 is 0 in integers and loses the sign, so the minus has to be written apart from the
    // whole part.
    FormatHundredths64(-5, text, sizeof text);
    EXPECT_STREQ(text, "-0.05");
    FormatHundredths64(12345, text, sizeof text);
    EXPECT_STREQ(text, "123.45");
}

}  // namespace

/*
 * Checks the formatting of summary lines, the two summaries built from them, the clipboard text
 * and the placement of a floating panel. The line tests start from an empty SummaryLines, add to
 * it through the line functions or a Fill function, and compare the stored label and value texts.
 * Expected texts with a unit are built from the program's own format constants. The summary tests
 * set figures by hand in zero-filled structures, so no simulation runs and unset figures read as
 * 0. The placement test uses plain integer arrays and shares nothing with the rest.
 */
#include "simulator/SummaryLines.h"
#include "simulator/SimSheetFile.h"

#include "simulator/RealSim.h"
#include "simulator/SummaryLinesTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr double kSummaryNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSummaryInf = std::numeric_limits<double>::infinity();

// Memory from calloc has to go back through free, so the default deleter of unique_ptr would not
// fit.
template <typename T> struct Freed {
    void operator()(T* p) const { free(p); }
};
// Gives an all-zero T without running a constructor, so it suits plain data only. The result is
// null when the allocation fails; callers assert on it before use.
template <typename T> std::unique_ptr<T, Freed<T>> Zeroed()
{
    return std::unique_ptr<T, Freed<T>>(static_cast<T*>(calloc(1, sizeof(T))));
}

// The format must hold exactly one %s, since the figure arrives as finished text. Results longer
// than 511 bytes are cut.
std::string With(const char* format, const char* part)
{
    char text[512];
    snprintf(text, sizeof text, format, part);
    return text;
}

// The value of the first line with the label.
std::string ValueOf(const SummaryLines& lines, const char* label)
{
    for (int i = 0; i < lines.count; ++i)
        if (strcmp(lines.lines[i].label, label) == 0) return lines.lines[i].value;
    // No exception and no empty text: a summary may hold lines with an empty value, and those must
    // stay distinct from a label that is absent.
    return "(missing)";
}

TEST(SummaryLinesTest, EachLineFunctionFormatsItsFigureAndNonFiniteReadsADash)
{
    using Add = void (*)(SummaryLines*, const char*, double);
    // Each row passes one value to one line function. NaN, infinity and, for days, a number too
    // large to show all give the same " - ".
    struct Case {
        const char* id;
        Add add;
        double value;
        std::string expected;
    } cases[] = {
        {"count", AddSummaryCount, 1234.6, "1,235"},
        {"count NaN", AddSummaryCount, kSummaryNaN, " - "},
        {"yen", AddSummaryYen, -1234567, With(kTextSummaryYen, "-1,234,567")},
        {"yen NaN", AddSummaryYen, kSummaryNaN, " - "},
        {"yen infinite", AddSummaryYen, kSummaryInf, " - "},
        {"signed yen", AddSummarySignedYen, 0, With(kTextSummaryYen, "+0")},
        {"signed yen negative", AddSummarySignedYen, -52, With(kTextSummaryYen, "-52")},
        {"signed yen NaN", AddSummarySignedYen, kSummaryNaN, " - "},
        {"percent", AddSummaryPercent, 12.345, "12.35%"},   // 12.345 is held as 12.3450000000000006
        {"percent NaN", AddSummaryPercent, kSummaryNaN, " - "},
        {"percent4", AddSummaryPercent4, -0.5, "-0.5000%"},
        {"percent4 infinite", AddSummaryPercent4, -kSummaryInf, " - "},
        {"days", AddSummaryDays, 5120, With(kTextSummaryDays, "5120.00")},
        {"days NaN", AddSummaryDays, kSummaryNaN, " - "},
        {"days huge", AddSummaryDays, 1e300, " - "},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so the new line is at index 0 and the count must be 1.
        SummaryLines lines = {};
        c.add(&lines, "L", c.value);
        ASSERT_EQ(1, lines.count) << c.id;
        EXPECT_EQ(c.expected, lines.lines[0].value) << c.id;
        EXPECT_STREQ("L", lines.lines[0].label) << c.id;
        EXPECT_EQ(nullptr, strstr(lines.lines[0].value, "nan")) << c.id;
    }
    SummaryLines lines = {};
    AddSummaryDate(&lines, "D", PackDate(2025, 3, 4));
    EXPECT_STREQ("2025/03/04", lines.lines[0].value);
}

TEST(SummaryLinesTest, LinesBeyondSixtyFourAreDroppedAndLongTextsCutAtACharacter)
{
    SummaryLines lines = {};
    // Seventy lines with the values 0 to 69: the first 64 stay, so index 63 reads "63" and the
    // last six are dropped without moving the count.
    for (int i = 0; i < 70; ++i) AddSummaryCount(&lines, "n", i);
    EXPECT_EQ(kSummaryMaxLines, lines.count);
    EXPECT_STREQ("63", lines.lines[63].value);
    BeginSummaryLines(&lines);
    EXPECT_EQ(0, lines.count);
    std::string longLabel;
    // 200 characters of two bytes make 400 bytes. The cut leaves 254, which is 127 whole
    // characters; an odd length such as 255 would end in half a character.
    for (int i = 0; i < 200; ++i) longLabel += "\x82\xa0";   // a double-byte character
    // A null value is allowed and is stored as an empty text.
    AddSummaryLine(&lines, longLabel.c_str(), nullptr);
    EXPECT_EQ(254u, strlen(lines.lines[0].label));
    EXPECT_STREQ("", lines.lines[0].value);
}

TEST(SummaryLinesTest, TheClipboardTextIsLabelTabValueCrLfPerLine)
{
    SummaryLines lines = {};
    AddSummaryLine(&lines, "A", "1");
    AddSummaryBlank(&lines);
    AddSummaryLine(&lines, "B", "x y");
    // A call without a buffer only measures. The three lines take 5, 3 and 7 bytes, so with the
    // terminating zero the result is 16.
    const size_t needed = FormatSummaryClipboardText(lines, nullptr, 0);
    const std::string expected = "A\t1\r\n\t\r\nB\tx y\r\n";
    EXPECT_EQ(expected.size() + 1, needed);
    // A buffer that is too small is left untouched, and the call still returns the full size; "zz"
    // shows that no partial text was written.
    char small[4] = "zz";
    EXPECT_EQ(needed, FormatSummaryClipboardText(lines, small, sizeof small));
    EXPECT_STREQ("zz", small);
    char text[64];
    FormatSummaryClipboardText(lines, text, sizeof text);
    EXPECT_EQ(expected, text);
}

TEST(SummaryLinesTest, AllTradesSummaryListsTheStatisticsAndNeverANaN)
{
    auto sheet = Zeroed<SimSheet>();
    ASSERT_TRUE(sheet);
    snprintf(sheet->scenario.name, sizeof sheet->scenario.name, "S1");
    sheet->scenario.entryGroup = -1;
    sheet->tradeCount = 0;
    BacktestStatistics& s = sheet->statistics;
    // The averages and ratios have no value when there are no trades, and each must show as a
    // dash.
    s.winRatePercent = s.averageDaysHeld = s.averageWin = s.averageLoss = kSummaryNaN;
    s.averageWinDays = s.averageLossDays = s.profitFactor = kSummaryNaN;
    s.profitSum = 1234.9;
    // Set although there are no wins: the line shows the stored number as it is and does not turn
    // it into a dash.
    s.minWinDays = 5120;
    SummaryLines lines = {};
    char title[kSummaryTitleBytes];
    FillAllTradesSummary(&lines, *sheet, title, sizeof title);
    EXPECT_STREQ(kTextSummaryAllTrades, title);
    EXPECT_EQ(32, lines.count);
    EXPECT_EQ("S1", ValueOf(lines, kTextSumScenarioName));
    EXPECT_EQ("0", ValueOf(lines, kTextSumTradeCount));
    EXPECT_EQ(" - ", ValueOf(lines, kTextSumWinRate));
    // The profit drops its fraction, 1234.9 to 1,234, whereas AddSummaryCount rounds 1234.6 up to
    // 1,235.
    EXPECT_EQ(With(kTextSummaryYen, "+1,234"), ValueOf(lines, kTextSumProfit));   // whole yen, cut
    EXPECT_EQ(" - ", ValueOf(lines, kTextSumWinAverage));
    EXPECT_EQ(With(kTextSummaryDays, "5120.00"), ValueOf(lines, kTextSumWinShortest));
    EXPECT_EQ(" - ", ValueOf(lines, kTextSumProfitFactor));
    for (int i = 0; i < lines.count; ++i) {
        EXPECT_EQ(nullptr, strstr(lines.lines[i].value, "nan")) << i;
        // These are the digits that commonly appear when a NaN is converted to a 32-bit integer,
        // so finding them would mean a figure skipped the finite check.
        EXPECT_EQ(nullptr, strstr(lines.lines[i].value, "2147483648")) << i;
    }
    EXPECT_EQ("(missing)", ValueOf(lines, kTextSumPartial)) << "a whole run has no partial line";

    // A run stopped by the trade limit says so below the signal.
    sheet->partialReason = kSheetPartialTradeLimit;
    sheet->partialLastCode = PackCode('1', '3', '0', '1');
    // The same list is filled again. A count of 33, the 32 lines plus the partial one, shows that
    // filling starts from an empty list.
    FillAllTradesSummary(&lines, *sheet, title, sizeof title);
    EXPECT_EQ(33, lines.count);
    char reason[128];
    FormatSheetPartialReason(*sheet, reason, sizeof reason);
    EXPECT_EQ(reason, ValueOf(lines, kTextSumPartial));
    EXPECT_NE(nullptr, strstr(reason, "1301"));
}

TEST(SummaryLinesTest, RealSimulatorSummaryFollowsTheAccount)
{
    auto sheet = Zeroed<SimSheet>();
    auto buffer = Zeroed<RealSimBuffer>();
    ASSERT_TRUE(sheet && buffer);
    // The account is passed as number 3 below, while its settings are at index 2: numbers count
    // from 1, the array from 0.
    sheet->realSim[2].startCapital = 1000000;
    buffer->finalValuation = 1500000;
    buffer->finalCash = 1234567;
    buffer->maxDrawdownValuation = 25000;
    buffer->maxDrawdownValuationPercent = 2.5;
    buffer->maxValuation = {1600000, PackDate(2025, 5, 7), 3};
    buffer->statistics.winCount = 3;
    buffer->statistics.lossCount = 1;
    buffer->statistics.minWinDays = 5120;
    buffer->statistics.averageWin = kSummaryNaN;
    SummaryLines lines = {};
    char title[kSummaryTitleBytes];
    FillRealSimSummary(&lines, *sheet, *buffer, 3, title, sizeof title);
    char expectedTitle[kSummaryTitleBytes];
    snprintf(expectedTitle, sizeof expectedTitle, kTextSummaryRealSim, 3);
    EXPECT_STREQ(expectedTitle, title);
    EXPECT_EQ(49, lines.count);
    // The trade count is not stored here but is the sum of wins and losses, 3 + 1.
    EXPECT_EQ("4", ValueOf(lines, kTextSumTradeCount));
    // Growth is the final amount over the start capital: 1,500,000 / 1,000,000 is 1.50, and the
    // cash, 1,234,567, gives 1.23.
    EXPECT_EQ(With(kTextSummaryTimes, "1.50"), ValueOf(lines, kTextSumGrowthValuation));
    EXPECT_EQ(With(kTextSummaryTimes, "1.23"), ValueOf(lines, kTextSumGrowthCash));
    EXPECT_NE("(missing)", ValueOf(lines, kTextSumMarginShortage));
    EXPECT_EQ("25,000\x89\x7e(2.50%)", ValueOf(lines, kTextSumDrawdownValuation));
    EXPECT_EQ(With(kTextSummaryYen, "1,600,000"), ValueOf(lines, kTextSumMaxValuation));
    EXPECT_EQ("2025/05/07", ValueOf(lines, kTextSumThatDate));
    EXPECT_EQ(" - ", ValueOf(lines, kTextSumWinAverage));
    EXPECT_EQ(With(kTextSummaryDays, "5120.00"), ValueOf(lines, kTextSumWinShortest));
    // The longest win was never set, so it shows the zero from the allocation as an ordinary
    // figure.
    EXPECT_EQ(With(kTextSummaryDays, "0.00"), ValueOf(lines, kTextSumWinLongest));

    // A cash account: its shortage label, drawdowns as "-"; a start
    // capital of 0 gives no growth figure.
    buffer->cashAccount = 1;
    sheet->realSim[2].startCapital = 0;
    FillRealSimSummary(&lines, *sheet, *buffer, 3, title, sizeof title);
    EXPECT_NE("(missing)", ValueOf(lines, kTextSumCashShortage));
    // Two different dashes: "-" is the text for a drawdown that a cash account does not show,
    // while " - " is a figure without a finite value, here the growth over a capital of 0.
    EXPECT_EQ("-", ValueOf(lines, kTextSumDrawdownValuation));
    EXPECT_EQ("-", ValueOf(lines, kTextSumDrawdownCash));
    EXPECT_EQ(" - ", ValueOf(lines, kTextSumGrowthValuation));
    EXPECT_EQ(" - ", ValueOf(lines, kTextSumGrowthCash));
}

TEST(SummaryLinesTest, FloatingPlacementStaysInsideTheSheet)
{
    // A rect is left, top, width and height; dock holds the right and the bottom flag. The sheet
    // is 800 by 600, the left edge starts at 0 and the top at 1, so the greatest height is 599. A
    // docked panel moves to its edge, 800 - 300 = 500, except during a drag. The last case has
    // numbers whose sums would overflow 32 bits.
    struct Case {
        const char* id;
        int32_t rect[4];
        int32_t dock[2];
        bool drag;
        int32_t expected[4];
        bool changed;
    } cases[] = {
        {"inside", {10, 10, 100, 100}, {0, 0}, false, {10, 10, 100, 100}, false},
        {"left and top", {-20, 0, 100, 100}, {0, 0}, true, {0, 1, 100, 100}, true},
        {"right and bottom", {950, 700, 100, 100}, {0, 0}, true, {700, 500, 100, 100}, true},
        {"docked right", {100, 100, 300, 200}, {1, 0}, false, {500, 100, 300, 200}, true},
        {"docked bottom", {100, 100, 300, 200}, {0, 1}, false, {100, 400, 300, 200}, true},
        {"docked, but a drag", {100, 100, 300, 200}, {1, 1}, true, {100, 100, 300, 200}, false},
        {"wider than the sheet", {10, 10, 900, 100}, {0, 0}, false, {0, 10, 800, 100}, true},
        {"higher than the sheet", {10, 10, 100, 700}, {0, 0}, false, {10, 1, 100, 599}, true},
        {"numbers from a damaged file", {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}, {0, 0}, false,
         {0, 1, 1, 599}, true},
    };
    for (const Case& c : cases) {
        // The clamp writes through the pointers it gets, so each case works on copies and its
        // table row stays as the input.
        int32_t rect[4] = {c.rect[0], c.rect[1], c.rect[2], c.rect[3]};
        int32_t dock[2] = {c.dock[0], c.dock[1]};
        EXPECT_EQ(c.changed, ClampFloatingPlacement({rect, dock}, 800, 600, c.drag)) << c.id;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.expected[i], rect[i]) << c.id << " " << i;
    }
    // 500 + 300 = 800 and 400 + 200 = 600: the panel touches both edges, so both flags are set.
    // With the left at 499 it ends one pixel short, and the right flag is cleared again.
    int32_t rect[4] = {500, 400, 300, 200}, dock[2] = {0, 0};
    UpdateFloatingDock({rect, dock}, 800, 600);
    EXPECT_EQ(1, dock[0]);
    EXPECT_EQ(1, dock[1]);
    rect[0] = 499;
    UpdateFloatingDock({rect, dock}, 800, 600);
    EXPECT_EQ(0, dock[0]);
}

}  // namespace

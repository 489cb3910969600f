/*
 * Checks the texts shown for a back-test: progress lines, the review of a sheet and the two
 * summary columns. Most tests fill a zeroed sheet or a statistics record by hand, call one
 * formatter with a buffer and its size, and look for parts of the text instead of whole wordings.
 * Figures that are not finite must read as a dash, and codes or group numbers outside their tables
 * must give a placeholder or an empty name. Tests that need group names allocate the global group
 * table first and free it at the end, as no fixture does it for them.
 */
#include "simulator/SimResultTexts.h"

#include "analysis/ExtractConditionText.h"
#include "analysis/Groups.h"
#include "simulator/BacktestEngine.h"
#include "stockdb/NumberFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sheet comes from calloc, so it has to go back through free; the default deleter would call
// delete on it.
struct SheetDeleter {
    void operator()(SimSheet* sheet) const { free(sheet); }
};
// A sheet has room for all its trades and is too large for the stack. Because calloc zeroes it,
// fields a test does not set read as 0, which leaves the rules and settings switched off.
std::unique_ptr<SimSheet, SheetDeleter> NewSheet()
{
    return std::unique_ptr<SimSheet, SheetDeleter>(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet))));
}

bool Contains(const char* text, const char* part) { return strstr(text, part) != nullptr; }

TEST(SimResultTextsTest, FiguresThatAreNotFiniteReadAsADash)
{
    struct Case {
        const char* id;
        double value;
        const char* fixed;
        const char* yen;
    } cases[] = {
        {"positive", 1234567.456, "1234567.46", "+1,234,567"},
        {"zero", 0.0, "0.00", "+0"},
        {"negative", -2500.4, "-2500.40", "-2,500"},
        {"infinite", kInf, " - ", " - "},
        {"minus infinite", -kInf, " - ", " - "},
        {"not a number", kNaN, " - ", " - "},
        {"beyond 32 bits", 5e12, "5000000000000.00", "+5,000,000,000,000"},
    };
    // The fixed form keeps two decimals, while the yen form has a sign, even for zero, and no
    // decimals. 5e12 does not fit in 32 bits, so neither form may pass the value through an int.
    for (const Case& c : cases) {
        char text[kDoubleThousandsTextBytes + 2];
        FormatFixed2(c.value, text, sizeof text);
        EXPECT_STREQ(c.fixed, text) << c.id;
        FormatSignedYen(c.value, text, sizeof text);
        EXPECT_STREQ(c.yen, text) << c.id;
    }
}

TEST(SimResultTextsTest, TheProgressLinesShowTheMergedFigures)
{
    BacktestStatistics st;
    StartStatistics(&st);
    ProgressLines lines;
    FormatProgressLines(st, 0, &lines);
    // Without trades the rate must read as zero rather than as the result of dividing by zero.
    EXPECT_TRUE(Contains(lines.count, "0.00%")) << lines.count;
    EXPECT_TRUE(Contains(lines.total, "+0")) << lines.total;
    st.winCount = 3;
    st.lossCount = 1;
    st.winRatePercent = 75;
    st.profitPercent = kNaN;   // a damaged file
    st.profitSum = -1234;
    FormatProgressLines(st, 4, &lines);
    // The trade count comes from the argument and the wins from the statistics, so 4 and 3 here
    // have two sources.
    EXPECT_TRUE(Contains(lines.count, "= 4 ( 3 ")) << lines.count;
    EXPECT_TRUE(Contains(lines.count, "75.00%")) << lines.count;
    EXPECT_TRUE(Contains(lines.rate, " - ")) << lines.rate;
    EXPECT_FALSE(Contains(lines.rate, "nan")) << lines.rate;
    EXPECT_TRUE(Contains(lines.total, "-1,234")) << lines.total;

    char done[kResultLineBytes];
    FormatStocksDone(50, 200, done, sizeof done);
    EXPECT_TRUE(Contains(done, "50 / 200")) << done;
    // 50 of 200 is 50 * 100 / 200 = 25. The call with 0 of 0 below must avoid that division.
    EXPECT_TRUE(Contains(done, "(25%)")) << done;
    FormatStocksDone(0, 0, done, sizeof done);
    EXPECT_TRUE(Contains(done, "(0%)")) << done;
}

TEST(SimResultTextsTest, KindNamesAndGroupNamesStayWithinTheirTables)
{
    // Kinds run from 1 to 9. The numbers on both sides give null, so a caller must test the result
    // before using it as text.
    EXPECT_EQ(nullptr, SignalKindName(0));
    EXPECT_EQ(nullptr, SignalKindName(10));
    EXPECT_NE(nullptr, SignalKindName(1));
    EXPECT_NE(nullptr, SignalKindName(9));
    ASSERT_TRUE(AllocateGroupTables());
    snprintf(g_groupTable->groups[123].name, kGroupNameBytes, "last");
    EXPECT_STREQ("last", SummaryGroupName(123));
    EXPECT_STREQ("", SummaryGroupName(124));
    EXPECT_STREQ("", SummaryGroupName(-1));
    EXPECT_STREQ("", SummaryGroupName(0x7FFFFFFF));
    // With no terminator inside its field, the name would be read on into the bytes that follow;
    // the answer is an empty name.
    memset(g_groupTable->groups[5].name, 'x', kGroupNameBytes);   // no terminator
    EXPECT_STREQ("", SummaryGroupName(5));
    FreeGroupTables();
    // After the free there is no table at all, and even a valid index must give an empty name.
    EXPECT_STREQ("", SummaryGroupName(0)) << "no table";
}

TEST(SimResultTextsTest, ConditionsWithCodesOutsideTheOperandTableReadAsAQuestionMark)
{
    ASSERT_TRUE(AllocateGroupTables());
    char text[kConditionTextBytes];
    const ExtractCondition good = {3, kCompareGreaterEqual, kOperandConstant, 0, 1000.0};
    // A good condition goes first, to show that the question mark is not simply the answer to
    // everything.
    FormatReviewCondition(good, text, sizeof text);
    EXPECT_STRNE("?", text);
    // Each row breaks one code and keeps the others valid: the left operand, the comparison or the
    // right operand.
    const ExtractCondition bad[] = {
        {32000, kCompareGreater, kOperandConstant, 0, 1.0},
        {-32000, kCompareGreater, kOperandConstant, 0, 1.0},
        {3, 99, kOperandConstant, 0, 1.0},
        {3, -1, kOperandConstant, 0, 1.0},
        {3, kCompareGreater, 9999, 0, 1.0},
    };
    for (const ExtractCondition& c : bad) {
        FormatReviewCondition(c, text, sizeof text);
        EXPECT_STREQ("?", text) << c.left << " " << c.comparison << " " << c.right;
    }
    FreeGroupTables();
}

TEST(SimResultTextsTest, TheReviewListsTheRulesSettingsAndResult)
{
    auto sheet = NewSheet();
    Scenario& s = sheet->scenario;
    s.exitAtOpen = 1;
    s.openDays = 5;
    s.stopLoss = 1;
    s.stopLossPercent = 7;
    s.stopLossNextOpen = 1;
    s.side = 0;
    char text[kResultBlockBytes];
    FormatReviewRules(s, text, sizeof text);
    EXPECT_TRUE(Contains(text, "5")) << text;
    EXPECT_TRUE(Contains(text, "7%")) << text;
    // Two rules are switched on, the exit at the open and the stop loss, and two line breaks are
    // expected. Rules that are off must add no line.
    EXPECT_EQ(2, std::count(text, text + strlen(text), '\r'));

    sheet->settings.purchaseAmount = 1000000;
    sheet->settings.skipGapEntries = 1;
    sheet->settings.periodMode = kPeriodFromTo;
    sheet->settings.fromYear = 2020;
    sheet->settings.fromMonth = 1;
    sheet->settings.toYear = 2023;
    sheet->settings.toMonth = 12;
    FormatReviewSettings(*sheet, text, sizeof text);
    EXPECT_TRUE(Contains(text, "1,000,000")) << text;
    EXPECT_TRUE(Contains(text, "2020")) << text;
    EXPECT_TRUE(Contains(text, "2023")) << text;

    sheet->tradeCount = 3;
    sheet->statistics.winCount = 2;
    sheet->statistics.lossCount = 1;
    // About 66.667, so the text 66.67% also shows that the rate is rounded and not cut off.
    sheet->statistics.winRatePercent = 200.0 / 3;
    sheet->statistics.profitSum = 150000;
    FormatReviewResult(*sheet, text, sizeof text);
    EXPECT_TRUE(Contains(text, "66.67%")) << text;
    EXPECT_TRUE(Contains(text, "+150,000")) << text;
}

TEST(SimResultTextsTest, ASummaryWithoutTradesShowsZerosAndTheStartDays)
{
    auto sheet = NewSheet();
    StartStatistics(&sheet->statistics);
    char left[kResultBlockBytes], right[kResultBlockBytes * 2];
    FormatSummaryColumns(*sheet, left, sizeof left, right, sizeof right);
    EXPECT_TRUE(Contains(right, "5120")) << right;
    EXPECT_FALSE(Contains(right, "inf")) << right;
    EXPECT_FALSE(Contains(right, "nan")) << right;
    // The lines stand beside the dialog's labels: 11 in the left column
    // (each ends in a break), 17 in the right (the last without).
    EXPECT_EQ(11, std::count(left, left + strlen(left), '\r'));
    EXPECT_EQ(16, std::count(right, right + strlen(right), '\r'));
}

TEST(SimResultTextsTest, AProfitFactorWithoutLossesReadsAsADash)
{
    auto sheet = NewSheet();
    StartStatistics(&sheet->statistics);
    TradeRecord trade = {};
    trade.shares = 100;
    trade.entryPrice = 1000;
    trade.daysHeld = 3;
    sheet->tradeCount = 1;
    // One winning trade leaves the sum of losses at zero, which makes the profit factor infinite.
    // The ASSERT below confirms this before the text is judged.
    AddTradeToStatistics(&sheet->statistics, trade, 5000, 1);
    ASSERT_FALSE(std::isfinite(sheet->statistics.profitFactor));
    char left[kResultBlockBytes], right[kResultBlockBytes * 2];
    FormatSummaryColumns(*sheet, left, sizeof left, right, sizeof right);
    const std::string column(right);
    // The profit factor is the last line of the right column and ends without a break, so the dash
    // is its last three characters.
    EXPECT_EQ(" - ", column.substr(column.size() - 3)) << right;
    EXPECT_FALSE(Contains(right, "inf")) << right;
}

}  // namespace

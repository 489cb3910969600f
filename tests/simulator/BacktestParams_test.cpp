/*
 * Checks how the text fields of a back-test's parameters become settings: the parsing of one
 * number, the check of a whole entry and the first proposal of a period. The fixture resets the
 * global settings before a test and copies them into a working copy, which Check hands to
 * CheckBacktestParams together with the span of the data. An accepted entry shows in the working
 * copy, a refused one in the returned field, the value to put there and the too-large flag.
 */
#include "simulator/BacktestParams.h"

#include "simulator/SimSheetFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Year, month and day go from the high bits to the low ones, so packed dates compare as plain
// integers in calendar order: 2019-04-01 becomes 0x07E30401. The day is not checked against the
// month.
constexpr PackedDate Date(int y, int m, int d) { return static_cast<PackedDate>(y << 16 | m << 8 | d); }
// Both ends fall in the middle of a year, so month limits can be tested apart from year limits:
// March 2019 and October 2024 lie in permitted years but outside the data.
constexpr DataSpan kSpan = {true, Date(2019, 4, 1), Date(2024, 9, 30)};

struct NumberCase {
    const char* id;
    const char* text;
    FieldNumber kind;
    int32_t value;
};

TEST(BacktestParamsTest, FieldNumbersBeyond32BitsAreRefusedNotWrapped)
{
    const NumberCase cases[] = {
        {"plain", "1000000", FieldNumber::Number, 1000000},
        {"blanks and sign", "  -12", FieldNumber::Number, -12},
        {"largest", "2147483647", FieldNumber::Number, 2147483647},
        {"most negative", "-2147483648", FieldNumber::Number, INT32_MIN},
        {"one beyond", "2147483648", FieldNumber::TooLarge, 0},
        {"wraps to a small number in 32 bits", "4294967296", FieldNumber::TooLarge, 0},
        {"far beyond", "99999999999999999999999", FieldNumber::TooLarge, 0},
        {"below the most negative", "-2147483649", FieldNumber::TooLarge, 0},
        {"empty", "", FieldNumber::Empty, 0},
        {"letters", "abc", FieldNumber::Empty, 0},
        {"trailing text ignored", "12yen", FieldNumber::Number, 12},
    };
    for (const NumberCase& c : cases) {
        // No case expects 77. The refused and empty texts expect 0, so they pass only when the
        // parser writes its output in those cases too.
        int32_t value = 77;
        EXPECT_EQ(c.kind, ParseFieldNumber(c.text, &value)) << c.id;
        EXPECT_EQ(c.value, value) << c.id;
    }
}

class ParamsCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetBacktestSettings();
        work = g_backtestSettings;
    }
    ParamsCheck Check(int mode, const char* amount = "1000000", const char* months = "12", const char* fy = "2020",
                      const char* fm = "1", const char* ty = "2023", const char* tm = "12", const DataSpan& span = kSpan)
    {
        // The 3, true and false are the scenario index and two switches, which the test of
        // accepted parameters finds again in the working copy as 3, 1 and 0.
        const ParamsEntry entry = {3, amount, true, false, mode, months, fy, fm, ty, tm};
        return CheckBacktestParams(entry, span, &work);
    }
    BacktestSettings work;
};

TEST_F(ParamsCheckTest, AcceptedParametersFillTheWorkingCopy)
{
    const ParamsCheck check = Check(kPeriodFromTo);
    ASSERT_EQ(ParamsField::None, check.field);
    EXPECT_EQ(3, work.scenarioIndex);
    EXPECT_EQ(1000000, work.purchaseAmount);
    EXPECT_EQ(1, work.skipGapEntries);
    EXPECT_EQ(0, work.considerSlippage);
    EXPECT_EQ(kPeriodFromTo, work.periodMode);
    EXPECT_EQ(Date(2020, 1, 1), work.fromDate);
    EXPECT_EQ(Date(2023, 12, 31), work.toDate);
}

struct RefusalCase {
    const char* id;
    int mode;
    const char* amount;
    const char* months;
    const char* fromYear;
    const char* fromMonth;
    const char* toYear;
    const char* toMonth;
    ParamsField field;
    int32_t value;
    bool tooLarge;
};

TEST_F(ParamsCheckTest, EachRefusalNamesItsFieldAndTheValueToPutThere)
{
    // The amount 4294977296 is 2^32 + 10000, so cut to 32 bits it would pass for the 10000
    // proposed in the first case. Numbers that are too large carry the value 0 and no proposal.
    // Month 13 gets 4, the first month of the data, although the typed year is 2020.
    const RefusalCase cases[] = {
        {"amount 9,999", kPeriodAllData, "9999", "12", "2020", "1", "2023", "12", ParamsField::Amount, 10000, false},
        {"amount 10,000,001", kPeriodAllData, "10000001", "12", "2020", "1", "2023", "12", ParamsField::Amount,
         10000000, false},
        {"amount beyond 32 bits", kPeriodAllData, "4294977296", "12", "2020", "1", "2023", "12", ParamsField::Amount, 0,
         true},
        {"no months", kPeriodRecentMonths, "50000", "0", "2020", "1", "2023", "12", ParamsField::Months, 1, false},
        {"months beyond 32 bits", kPeriodRecentMonths, "50000", "99999999999", "2020", "1", "2023", "12",
         ParamsField::Months, 0, true},
        {"from year before the data", kPeriodFromTo, "50000", "12", "2018", "1", "2023", "12", ParamsField::FromYear,
         2019, false},
        {"from month before the data", kPeriodFromTo, "50000", "12", "2019", "3", "2023", "12", ParamsField::FromMonth, 4,
         false},
        {"to year after the data", kPeriodFromTo, "50000", "12", "2020", "1", "2025", "1", ParamsField::ToYear, 2024,
         false},
        {"to month after the data", kPeriodFromTo, "50000", "12", "2020", "1", "2024", "10", ParamsField::ToMonth, 9,
         false},
        {"month 13", kPeriodFromTo, "50000", "12", "2020", "13", "2023", "12", ParamsField::FromMonth, 4, false},
        {"year beyond 32 bits", kPeriodFromTo, "50000", "12", "8589934592", "1", "2023", "12", ParamsField::FromYear, 0,
         true},
    };
    for (const RefusalCase& c : cases) {
        // A fresh copy for each case keeps anything an earlier check wrote out of the next one.
        work = g_backtestSettings;
        const ParamsCheck check = Check(c.mode, c.amount, c.months, c.fromYear, c.fromMonth, c.toYear, c.toMonth);
        EXPECT_EQ(c.field, check.field) << c.id;
        EXPECT_EQ(c.value, check.value) << c.id;
        EXPECT_EQ(c.tooLarge, check.tooLarge) << c.id;
    }
}

TEST_F(ParamsCheckTest, AFromDateAfterTheToDateResetsTheToFieldsToTheLastBar)
{
    // Both months lie inside the data and only their order is wrong. The answer is September 2024,
    // the end of the span, and not a month derived from the typed ones.
    const ParamsCheck check = Check(kPeriodFromTo, "50000", "12", "2023", "5", "2023", "4");
    EXPECT_EQ(ParamsField::ToYear, check.field);
    EXPECT_EQ(2024, check.value);
    EXPECT_TRUE(check.resetToMonth);
    EXPECT_EQ(9, check.toMonth);
}

TEST_F(ParamsCheckTest, OneMonthIsAcceptedFromDayOneToDay31)
{
    ASSERT_EQ(ParamsField::None, Check(kPeriodFromTo, "50000", "12", "2022", "6", "2022", "6").field);
    EXPECT_EQ(Date(2022, 6, 1), work.fromDate);
    // June has no day 31; the packed value serves as an upper bound that no day of the month
    // exceeds.
    EXPECT_EQ(Date(2022, 6, 31), work.toDate);
}

TEST_F(ParamsCheckTest, WithoutReferenceSeriesAFromToPeriodIsRefusedAndTheOthersRun)
{
    const DataSpan none = {false, 0, 0};
    EXPECT_NE(ParamsField::None, Check(kPeriodFromTo, "50000", "12", "2020", "1", "2023", "12", none).field);
    // Zero years and months pass here because these two modes do not test the from and to fields.
    EXPECT_EQ(ParamsField::None, Check(kPeriodRecentMonths, "50000", "12", "0", "0", "0", "0", none).field);
    EXPECT_EQ(ParamsField::None, Check(kPeriodAllData, "50000", "12", "0", "0", "0", "0", none).field);
}

TEST(BacktestParamsTest, TheFirstOpeningProposesTheWholeSpanAndShowsIt)
{
    ResetBacktestSettings();
    BacktestSettings settings = g_backtestSettings;
    ProposeFromToPeriod(&settings, kSpan);
    EXPECT_EQ(2019, settings.fromYear);
    EXPECT_EQ(4, settings.fromMonth);
    EXPECT_EQ(2024, settings.toYear);
    EXPECT_EQ(9, settings.toMonth);
    // A year other than the proposed 2019 shows whether the second call overwrites the period.
    settings.fromYear = 2021;
    ProposeFromToPeriod(&settings, kSpan);
    EXPECT_EQ(2021, settings.fromYear) << "a chosen period stays";

    char text[160];
    FormatDataSpan(kSpan, text, sizeof text);
    EXPECT_NE(nullptr, strstr(text, "19/04/01"));
    EXPECT_NE(nullptr, strstr(text, "24/09/30"));
    BacktestSettings fresh = g_backtestSettings;
    ProposeFromToPeriod(&fresh, {false, 0, 0});
    EXPECT_EQ(0, fresh.fromYear) << "no dates of an empty series";
    FormatDataSpan({false, 0, 0}, text, sizeof text);
    EXPECT_EQ(nullptr, strstr(text, "00/00/00"));
}

}  // namespace

// The trading calendar: which days the exchange is closed, and the date
// steps of charts and downloads that rest on it.
#include "observers/PlatformTestHooks.h"
#include "platform/Platform.h"
#include "stockdb/MarketCalendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

namespace {

// Checks the market calendar against tables worked out by hand and against calendars it does not
// share code with, std::chrono and the C library. Holiday and weekday rules come first, then the
// steps by business days, weeks and months that walk over closed days, then the last trading day
// and the conversion of a time in seconds to a local date. Dates travel as PackedDate values, and
// the loops over years need those values to compare in calendar order. Two pieces of process-wide
// state are touched, the platform's clock override and the TZ variable, and the tests that set
// them put them back.
constexpr PackedDate D(int year, int month, int day) { return PackDate(year, month, day); }

// Step tests compare this text instead of the packed numbers, so a failure shows two readable
// dates. Fields are printed as stored, without normalising: February 30 stays 2026-02-30, and the
// date 0 reads 0-00-00. The longest case, 65535-255-255, fits the buffer easily.
std::string Text(PackedDate date)
{
    char text[32];
    snprintf(text, sizeof text, "%d-%02d-%02d", DateYear(date), DateMonth(date), DateDay(date));
    return text;
}

// An independent weekday, from the standard library's calendar.
int LibraryWeekday(PackedDate date)
{
    using namespace std::chrono;
    // The conversion needs a real month and day, so callers pass calendar dates here and keep
    // month 13 or day 0 for the functions under test.
    year_month_day ymd{year{DateYear(date)}, month{static_cast<unsigned>(DateMonth(date))},
                       day{static_cast<unsigned>(DateDay(date))}};
    // c_encoding gives 0 for Sunday up to 6 for Saturday, the same numbering as tm_wday, so the
    // results can be compared directly.
    return static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
}

// Steps through a day count rather than the fields, so month ends, year ends and leap days carry
// by themselves: 2026-12-31 gives 2027-01-01. The calendar code under test has no part in it, so a
// mistake there cannot make a loop skip days.
PackedDate NextCalendarDay(PackedDate date)
{
    using namespace std::chrono;
    year_month_day ymd{year{DateYear(date)}, month{static_cast<unsigned>(DateMonth(date))},
                       day{static_cast<unsigned>(DateDay(date))}};
    year_month_day next{sys_days{ymd} + days{1}};
    return D(static_cast<int>(next.year()), static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
}

// One expected answer of IsMarketHoliday; why is printed when the row fails.
struct DateCase {
    PackedDate date;
    bool closed;
    const char* why;
};

TEST(MarketCalendar, ClosesOnEveryRuleAndOpensBesideIt)
{
    // Closed days stand beside open neighbours, so a rule that closes too much fails as surely as
    // one that closes too little. January 2026 shows the pattern: the 12th, the second Monday, is
    // closed, while the 5th and the 13th are open. Rules that changed over the years have rows on
    // both sides of the change.
    const DateCase cases[] = {
        {D(2026, 3, 7), true, "Saturday"},
        {D(2026, 3, 8), true, "Sunday"},
        {D(2026, 3, 9), false, "plain Monday"},
        {D(2025, 1, 2), true, "new year, Thursday"},
        {D(2025, 1, 3), true, "new year, Friday"},
        {D(2025, 1, 6), false, "first Monday after new year"},
        {D(2026, 1, 12), true, "second Monday of January"},
        {D(2026, 1, 13), false, "the Tuesday after it"},
        {D(2026, 1, 5), false, "first Monday of January"},
        {D(1999, 1, 15), true, "January 15 before 2000"},
        {D(1999, 1, 11), false, "second Monday of January before 2000"},
        {D(2025, 2, 11), true, "February 11"},
        {D(2024, 2, 12), true, "February 12 as Monday substitute"},
        {D(2025, 2, 12), false, "February 12, Wednesday"},
        {D(2024, 4, 29), true, "April 29"},
        {D(2018, 4, 30), true, "April 30 as Monday substitute"},
        {D(2024, 4, 30), false, "April 30, Tuesday"},
        {D(2024, 5, 3), true, "May 3"},
        {D(2023, 5, 4), true, "May 4"},
        {D(2023, 5, 5), true, "May 5"},
        {D(2024, 5, 6), true, "May 6 as Monday substitute"},
        {D(2025, 5, 6), false, "May 6, Tuesday: only a Monday substitutes"},
        {D(2001, 7, 20), true, "July 20 before 2003"},
        {D(2003, 7, 21), true, "third Monday of July"},
        {D(2026, 7, 20), true, "third Monday of July 2026"},
        {D(2026, 7, 13), false, "second Monday of July"},
        {D(2020, 7, 23), true, "July 23, 2020"},
        {D(2020, 7, 24), true, "July 24, 2020"},
        {D(2020, 7, 20), false, "third Monday of July 2020 is open"},
        {D(2021, 7, 22), true, "July 22, 2021"},
        {D(2021, 7, 23), true, "July 23, 2021"},
        {D(2021, 7, 19), false, "third Monday of July 2021 is open"},
        {D(2019, 8, 12), true, "August 12 as Monday substitute"},
        {D(2015, 8, 11), true, "August 11 in every other year, also before 2016"},
        {D(2020, 8, 10), true, "August 10, 2020"},
        {D(2020, 8, 11), false, "August 11, 2020 is open"},
        {D(2021, 8, 9), true, "August 9, 2021"},
        {D(2021, 8, 10), false, "August 10, 2021"},
        {D(2021, 8, 11), false, "August 11, 2021 is open"},
        {D(1999, 9, 15), true, "September 15 before 2003"},
        {D(2003, 9, 15), true, "third Monday of September"},
        {D(2004, 9, 20), true, "third Monday of September 2004"},
        {D(2004, 9, 15), false, "September 15 from 2003 on"},
        {D(1997, 10, 10), true, "October 10 before 2000"},
        {D(2019, 10, 14), true, "second Monday of October"},
        {D(2022, 10, 10), true, "second Monday of October 2022"},
        {D(2020, 10, 12), false, "no October holiday in 2020"},
        {D(2021, 10, 11), false, "no October holiday in 2021"},
        {D(2024, 11, 4), true, "November 4 as Monday substitute"},
        {D(2025, 11, 3), true, "November 3"},
        {D(2025, 11, 24), true, "November 24 as Monday substitute"},
        {D(2026, 11, 23), true, "November 23"},
        {D(2026, 11, 24), false, "November 24, Tuesday"},
        {D(2025, 12, 31), true, "December 31"},
        {D(2025, 12, 30), false, "December 30"},
        {D(2018, 12, 24), false, "no other day is closed"},
        {D(2026, 9, 22), false, "a weekday between two holidays stays open"},
    };
    // EXPECT lets the loop go on after a failure, so one run lists all the rows that are wrong.
    for (const DateCase& row : cases)
        EXPECT_EQ(IsMarketHoliday(row.date), row.closed) << Text(row.date) << ": " << row.why;
}

TEST(MarketCalendar, EquinoxesFollowTheFormulaWithTruncatingDivision)
{
    // The Monday rows pin the computed day where the weekend would hide it. For September 2012,
    // 23.2488 + 0.242194 x 32 - 8 is about 22.999 and truncates to 22, a Saturday. Rounding would
    // give Sunday the 23rd and close Monday the 24th, which must be open; the row for the 22nd
    // itself would pass either way.
    const DateCase cases[] = {
        {D(2024, 3, 20), true, "E = trunc(20.8431 + 0.242194 x 44 - 11) = 20"},
        {D(2024, 3, 21), false, "the day after a Wednesday equinox"},
        {D(2022, 3, 21), true, "E = 21"},
        {D(2016, 3, 20), true, "E = 20 on a Sunday"},
        {D(2016, 3, 21), true, "the Monday after it"},
        {D(2010, 3, 22), false, "E = 21 on a Sunday: the rule looks at days 19..21 only"},
        // Before 1980 (y - 1980) / 4 truncates toward zero: a floor would give 21.
        {D(1979, 3, 20), true, "1979: E = trunc(20.8431 - 0.242194 - 0) = 20"},
        {D(1979, 3, 21), false, "1979: not 21"},
        {D(1975, 3, 20), true, "1975: E = trunc(20.8431 - 1.21097 + 1) = 20"},
        {D(1975, 3, 21), false, "1975: not 21"},
        {D(2026, 9, 23), true, "E = trunc(23.2488 + 0.242194 x 46 - 11) = 23"},
        {D(2019, 9, 23), true, "E = 23 on a Monday"},
        {D(2018, 9, 24), true, "E = 23 on a Sunday, then the Monday"},
        {D(2012, 9, 22), true, "E = 22, Saturday"},
        {D(2012, 9, 24), false, "the Monday two days after a Saturday equinox"},
    };
    for (const DateCase& row : cases)
        EXPECT_EQ(IsMarketHoliday(row.date), row.closed) << Text(row.date) << ": " << row.why;
}

// The set holds weekdays only. A holiday that falls on a weekend, such as Sunday 2026-05-03, must
// be left out, because the closing count skips weekends and would come out one short.
struct YearCase {
    int year;
    std::set<PackedDate> closedWeekdays;
};

// Every day of a whole year against the closed weekdays worked out by hand.
TEST(MarketCalendar, WholeYearsCloseExactlyTheHolidaysAndWeekends)
{
    // One year under the ordinary rules and one with moved holidays: 2021 lists July 22 and 23 and
    // August 9, and has no entry in October.
    const YearCase years[] = {
        {2026, {D(2026, 1, 1), D(2026, 1, 2), D(2026, 1, 12), D(2026, 2, 11), D(2026, 3, 20), D(2026, 4, 29),
                D(2026, 5, 4), D(2026, 5, 5), D(2026, 7, 20), D(2026, 8, 11), D(2026, 9, 21), D(2026, 9, 23),
                D(2026, 10, 12), D(2026, 11, 3), D(2026, 11, 23), D(2026, 12, 31)}},
        {2021, {D(2021, 1, 1), D(2021, 1, 11), D(2021, 2, 11), D(2021, 4, 29), D(2021, 5, 3), D(2021, 5, 4),
                D(2021, 5, 5), D(2021, 7, 22), D(2021, 7, 23), D(2021, 8, 9), D(2021, 9, 20), D(2021, 9, 23),
                D(2021, 11, 3), D(2021, 11, 23), D(2021, 12, 31)}},
    };
    for (const YearCase& year : years) {
        int closedWeekdays = 0;
        for (PackedDate date = D(year.year, 1, 1); date <= D(year.year, 12, 31); date = NextCalendarDay(date)) {
            // Taken from the library rather than GetWeekday, so an error in the tested weekday
            // cannot shift the expected answer along with the actual one.
            int weekday = LibraryWeekday(date);
            bool weekend = weekday == 0 || weekday == 6;
            bool expected = weekend || year.closedWeekdays.count(date) != 0;
            EXPECT_EQ(IsMarketHoliday(date), expected) << Text(date);
            // The bool adds 0 or 1. Closed days are counted from the tested function, not from the
            // list.
            closedWeekdays += !weekend && IsMarketHoliday(date);
        }
        // Guards the list itself: an entry that is on a weekend, in another year or not a real
        // date is never counted in the loop, so the sizes would differ.
        EXPECT_EQ(closedWeekdays, static_cast<int>(year.closedWeekdays.size())) << year.year;
    }
}

TEST(MarketCalendar, WeekdayAgreesWithTheSystemCalendar)
{
    // The C library's own conversion, at local noon so that no zone moves the day.
    for (PackedDate date = D(1971, 1, 1); date <= D(2037, 12, 31); date = NextCalendarDay(date)) {
        struct tm parts = {};
        // struct tm counts years from 1900 and months from 0, hence the two offsets.
        parts.tm_year = DateYear(date) - 1900;
        parts.tm_mon = DateMonth(date) - 1;
        parts.tm_mday = DateDay(date);
        parts.tm_hour = 12;
        // A negative value leaves it to the C library to decide whether summer time applies on
        // that date.
        parts.tm_isdst = -1;
        // mktime returns -1 on failure. The range starts in 1971, clear of the moment one second
        // before 1970 that has the same value, and ends in 2037, before a 32-bit time_t runs out.
        // ASSERT stops at the first bad day instead of printing thousands.
        ASSERT_NE(mktime(&parts), static_cast<time_t>(-1)) << Text(date);
        // mktime fills in tm_wday itself from the year, month and day; the zero set above is not
        // what is compared.
        ASSERT_EQ(GetWeekday(date), parts.tm_wday) << Text(date);
    }
    // Four centuries either side, with the Gregorian century rules.
    for (PackedDate date = D(1600, 1, 1); date <= D(2400, 12, 31); date = NextCalendarDay(date))
        ASSERT_EQ(GetWeekday(date), LibraryWeekday(date)) << Text(date);
}

TEST(MarketCalendar, DatesOutOfTheCalendarAreReadAsTheirNormalisedDate)
{
    // Day 0 is the day before the 1st, so it gives the last day of the month before; for January
    // that also goes back a year.
    EXPECT_EQ(GetWeekday(D(2026, 3, 0)), GetWeekday(D(2026, 2, 28)));
    EXPECT_EQ(GetWeekday(D(2026, 1, 0)), GetWeekday(D(2025, 12, 31)));
    EXPECT_EQ(GetWeekday(D(2026, 13, 1)), GetWeekday(D(2027, 1, 1)));
    EXPECT_EQ(GetWeekday(D(2026, 0, 15)), GetWeekday(D(2025, 12, 15)));
    // The excess days run on into the next month: February 2026 has 28 days, and 31 - 28 = 3 gives
    // March 3.
    EXPECT_EQ(GetWeekday(D(2026, 2, 31)), GetWeekday(D(2026, 3, 3)));
    // The holiday rules see the normalised date too.
    const DateCase cases[] = {
        {D(2026, 1, 0), true, "December 31"},
        {D(2025, 12, 32), true, "January 1"},
        {D(2026, 3, 0), true, "February 28, a Saturday"},
        {D(2026, 2, 30), false, "March 2, a Monday"},
        {D(2026, 0, 12), false, "December 12, 2025, a Friday"},
        {D(2025, 13, 12), true, "January 12, 2026, the second Monday"},
    };
    for (const DateCase& row : cases)
        EXPECT_EQ(IsMarketHoliday(row.date), row.closed) << Text(row.date) << ": " << row.why;
    // No particular weekday is expected of these values, only one from 0 to 6. The lower bound
    // would catch a negative remainder. The holiday call has no expected answer either; it just
    // has to return.
    for (PackedDate date : {PackedDate(0), PackedDate(0xFFFFFFFF), D(0, 0, 0), D(65535, 255, 255)}) {
        int weekday = GetWeekday(date);
        EXPECT_GE(weekday, 0);
        EXPECT_LE(weekday, 6);
        (void)IsMarketHoliday(date);
    }
}

TEST(MarketCalendar, WeekdayNamesAreCodePage932)
{
    // "（" 81 69, "）" 81 6A around the day's kanji.
    const char* expected[7] = {
        "\x81\x69\x93\xFA\x81\x6A", "\x81\x69\x8C\x8E\x81\x6A", "\x81\x69\x89\xCE\x81\x6A", "\x81\x69\x90\x85\x81\x6A",
        "\x81\x69\x96\xD8\x81\x6A", "\x81\x69\x8B\xE0\x81\x6A", "\x81\x69\x93\x79\x81\x6A",
    };
    // 2026-03-01 is a Sunday.
    for (int weekday = 0; weekday < 7; ++weekday) {
        // Each name is six bytes and a terminator, so the constant has to be at least 7.
        char name[kWeekdayNameBytes];
        // Filling the buffer first means that the text and its terminator must both come from the
        // call.
        memset(name, 'x', sizeof name);
        // March 1 is a Sunday, so day 1 + weekday walks the table in order, from index 0 on the
        // 1st to index 6 on the 7th.
        GetWeekdayName(D(2026, 3, 1 + weekday), name, sizeof name);
        EXPECT_STREQ(name, expected[weekday]) << weekday;
    }
}

TEST(MarketCalendar, WeekdayNameEmptiesATooSmallBuffer)
{
    // Four bytes cannot hold the six-byte name. The result must be an empty string, not a part of
    // the name, which could end inside a two-byte character.
    char name[4] = {'x', 'x', 'x', 'x'};
    GetWeekdayName(D(2026, 3, 1), name, sizeof name);
    EXPECT_STREQ(name, "");
    // A null buffer with a nonzero size must be tolerated; the check is that the call returns.
    GetWeekdayName(D(2026, 3, 1), nullptr, 8);
}

// The unit of n depends on the test that uses the row: business days, weeks or months. The test of
// PreviousBusinessDay does not read it.
struct StepCase {
    PackedDate date;
    int n;
    PackedDate expected;
    const char* why;
};

TEST(MarketCalendar, PreviousBusinessDayStepsBackOverClosedDays)
{
    // An open day is its own answer, so this is "on or before", not "strictly before". From Sunday
    // 2026-01-04 the walk passes January 3, 2 and 1 and December 31, all closed, and stops at
    // December 30.
    const StepCase cases[] = {
        {D(2026, 3, 9), 0, D(2026, 3, 9), "open day: itself"},
        {D(2026, 3, 8), 0, D(2026, 3, 6), "Sunday: the Friday"},
        {D(2026, 1, 12), 0, D(2026, 1, 9), "holiday Monday: the Friday"},
        {D(2026, 1, 4), 0, D(2025, 12, 30), "over the year end"},
        {D(2026, 3, 1), 0, D(2026, 2, 27), "over a month end"},
        {D(2024, 3, 2), 0, D(2024, 3, 1), "Saturday: Friday"},
        {D(2024, 3, 3), 0, D(2024, 3, 1), "Sunday: Friday"},
        // Out-of-calendar dates are read as the system normalises them.
        {D(2026, 3, 0), 0, D(2026, 2, 27), "day 0 is February 28, a Saturday"},
        {D(2026, 1, 0), 0, D(2025, 12, 30), "day 0 of January is December 31"},
        {D(2026, 13, 1), 0, D(2026, 12, 30), "month 13 is January of the next year"},
        {D(2026, 0, 15), 0, D(2025, 12, 15), "month 0 is December of the year before"},
        {0, 0, 0, "no date stays no date"},
    };
    for (const StepCase& row : cases)
        EXPECT_EQ(Text(PreviousBusinessDay(row.date)), Text(row.expected)) << Text(row.date) << ": " << row.why;
}

TEST(MarketCalendar, AddBusinessDaysCountsOpenDaysForward)
{
    // Counting starts after the given date, whether that date is open or closed. From 2025-12-30,
    // one step passes December 31 and January 1 to 4 and lands on Monday January 5. A count below
    // 1 hands the date back untouched, so February 30 stays as it is with 0, but with 1 it is
    // first read as March 2 and then moved to March 3.
    const StepCase cases[] = {
        {D(2026, 3, 6), 1, D(2026, 3, 9), "Friday + 1: the next Monday"},
        {D(2026, 3, 2), 5, D(2026, 3, 9), "a whole week"},
        {D(2026, 1, 9), 1, D(2026, 1, 13), "over a holiday Monday"},
        {D(2025, 12, 30), 1, D(2026, 1, 5), "over the year end"},
        {D(2026, 3, 8), 1, D(2026, 3, 9), "from a Sunday"},
        {D(2024, 2, 28), 1, D(2024, 2, 29), "into a leap day"},
        {D(2024, 2, 29), 1, D(2024, 3, 1), "out of a leap day"},
        {D(2026, 3, 6), 0, D(2026, 3, 6), "0: unchanged"},
        {D(2026, 3, 8), -3, D(2026, 3, 8), "below 1: unchanged, even a closed day"},
        {D(2026, 2, 30), 0, D(2026, 2, 30), "below 1: unchanged, even out of the calendar"},
        {D(2026, 2, 30), 1, D(2026, 3, 3), "February 30 is March 2"},
        {D(2026, 0, 0), 1, D(2025, 12, 1), "month 0 day 0 is November 30, 2025"},
        {0, 1, 0, "no date stays no date"},
    };
    for (const StepCase& row : cases)
        EXPECT_EQ(Text(AddBusinessDays(row.date, row.n)), Text(row.expected))
            << Text(row.date) << " + " << row.n << ": " << row.why;
}

TEST(MarketCalendar, AddBusinessDaysClampsTheCount)
{
    // The largest int must give the same date as the cap; without a cap the walk would go on for
    // two thousand million open days.
    PackedDate full = AddBusinessDays(D(2006, 1, 4), kMaxCalendarSteps);
    EXPECT_EQ(AddBusinessDays(D(2006, 1, 4), INT_MAX), full);
    // About 245 open days a year: 5120 of them reach some twenty years on.
    EXPECT_GE(DateYear(full), 2026);
    // 5120 / 245 is nearly 21 years, which from January 2006 reaches about the end of 2026. The
    // bounds leave room on both sides, since the number of open days varies from year to year.
    EXPECT_LE(DateYear(full), 2028);
    EXPECT_FALSE(IsMarketHoliday(full));
}

TEST(MarketCalendar, AddWeeksToBarDateLandsOnTheWeeksLastOpenDay)
{
    // The date moves by 7 x n days, keeping its weekday, and then back to the nearest open day if
    // it landed on a closed one. Monday 2026-01-05 + 7 is the holiday January 12, so the answer is
    // Friday January 9, only four days on. With n = 0 the step back still happens: a Sunday
    // becomes the Friday.
    const StepCase cases[] = {
        {D(2026, 1, 9), 1, D(2026, 1, 16), "Friday + 1 week"},
        {D(2026, 1, 16), -1, D(2026, 1, 9), "Friday - 1 week"},
        {D(2026, 1, 5), 1, D(2026, 1, 9), "lands on a holiday Monday: the Friday before"},
        {D(2025, 12, 26), 1, D(2025, 12, 30), "lands on January 2: back to December 30"},
        {D(2024, 2, 22), 1, D(2024, 2, 29), "onto a leap day"},
        {D(2026, 2, 4), 1, D(2026, 2, 10), "lands on a midweek holiday: the day before"},
        {D(2026, 3, 9), 0, D(2026, 3, 9), "0 weeks on an open day"},
        {D(2026, 3, 8), 0, D(2026, 3, 6), "0 weeks on a Sunday"},
        {D(2026, 3, 6), 52, D(2027, 3, 5), "a year of weeks"},
        {D(2026, 3, 6), -52, D(2025, 3, 7), "a year of weeks back"},
        {0, 3, 0, "no date stays no date"},
    };
    for (const StepCase& row : cases)
        EXPECT_EQ(Text(AddWeeksToBarDate(row.date, row.n)), Text(row.expected))
            << Text(row.date) << " + " << row.n << " weeks: " << row.why;
    EXPECT_EQ(AddWeeksToBarDate(D(2026, 3, 6), INT_MAX), AddWeeksToBarDate(D(2026, 3, 6), kMaxCalendarSteps));
    // Both ends are tried because INT_MIN is the int that cannot be negated without overflow.
    EXPECT_EQ(AddWeeksToBarDate(D(2026, 3, 6), INT_MIN), AddWeeksToBarDate(D(2026, 3, 6), -kMaxCalendarSteps));
}

TEST(MarketCalendar, AddMonthsToBarDateCarriesMonthsBothWaysAndKnowsLeapYears)
{
    // The answer is the last open day of the target month, so the day in the input does not
    // matter: January 15 and 0 months give January 30. The month sum has to carry below 1 as well
    // as above 12. From June 2026, 6 - 18 = -12; month 0 is December 2025, so month -12 is
    // December 2024. The century years check that February gets its right length.
    const StepCase cases[] = {
        {D(2026, 1, 15), -1, D(2025, 12, 30), "December 31 is closed"},
        {D(2026, 1, 15), 0, D(2026, 1, 30), "January 31, 2026 is a Saturday"},
        {D(2025, 12, 15), 1, D(2026, 1, 30), "month 13 is January of the next year"},
        {D(2025, 11, 10), 2, D(2026, 1, 30), "month 13 again"},
        {D(2026, 1, 15), -13, D(2024, 12, 30), "back over a year and a month"},
        {D(2026, 6, 10), -6, D(2025, 12, 30), "month 0 is December of the year before"},
        {D(2026, 6, 10), -18, D(2024, 12, 30), "month -12"},
        {D(2026, 1, 15), 24, D(2028, 1, 31), "two years on"},
        {D(2026, 1, 15), -24, D(2024, 1, 31), "two years back"},
        {D(2026, 1, 15), 12, D(2027, 1, 29), "month 13 exactly; January 31, 2027 is a Sunday"},
        {D(2026, 12, 15), -12, D(2025, 12, 30), "month 0 exactly"},
        {D(2024, 1, 31), 1, D(2024, 2, 29), "leap year: February 29"},
        {D(2023, 1, 31), 1, D(2023, 2, 28), "common year: February 28"},
        {D(2000, 1, 15), 1, D(2000, 2, 29), "divisible by 400: leap"},
        {D(1900, 1, 15), 1, D(1900, 2, 28), "divisible by 100: common"},
        {D(2100, 3, 15), -1, D(2100, 2, 26), "2100 is common; February 28 is a Sunday"},
        {D(2026, 3, 31), -1, D(2026, 2, 27), "from a 31st into a short month"},
        {D(2026, 4, 10), 0, D(2026, 4, 30), "30-day month"},
        {D(2026, 0, 15), 0, D(2025, 12, 30), "month 0 in the date itself"},
        {0, 1, 0, "no date stays no date"},
    };
    for (const StepCase& row : cases)
        EXPECT_EQ(Text(AddMonthsToBarDate(row.date, row.n)), Text(row.expected))
            << Text(row.date) << " + " << row.n << " months: " << row.why;
    // The count is capped in both directions, as for weeks, so the extreme ints must agree with
    // the largest allowed step.
    EXPECT_EQ(AddMonthsToBarDate(D(2026, 3, 6), INT_MAX), AddMonthsToBarDate(D(2026, 3, 6), kMaxCalendarSteps));
    EXPECT_EQ(AddMonthsToBarDate(D(2026, 3, 6), INT_MIN), AddMonthsToBarDate(D(2026, 3, 6), -kMaxCalendarSteps));
}

TEST(MarketCalendar, StepsEndOnBrokenAndExtremeDates)
{
    // These sit at the edges of the year field or have months and days outside the calendar, so a
    // step can lead before year 0 or past 65535, where a PackedDate has no room.
    const PackedDate dates[] = {0xFFFFFFFF, D(65535, 12, 31), D(65535, 0, 0), D(1, 1, 1), D(0, 1, 1), D(0, 0, 1),
                                D(2026, 255, 255), D(1, 0, 0)};
    for (PackedDate date : dates) {
        // Each returns; the results are dates a PackedDate can hold.
        for (PackedDate result : {PreviousBusinessDay(date), AddBusinessDays(date, kMaxCalendarSteps),
                                  AddWeeksToBarDate(date, kMaxCalendarSteps), AddWeeksToBarDate(date, -kMaxCalendarSteps),
                                  AddMonthsToBarDate(date, kMaxCalendarSteps),
                                  AddMonthsToBarDate(date, -kMaxCalendarSteps)}) {
            // Only the ranges are checked, not a particular date. A day that wrapped round or was
            // left unnormalised would show up as a month or day out of bounds.
            EXPECT_GE(DateMonth(result), 1) << Text(date) << " -> " << Text(result);
            EXPECT_LE(DateMonth(result), 12) << Text(date) << " -> " << Text(result);
            EXPECT_GE(DateDay(result), 1) << Text(date) << " -> " << Text(result);
            EXPECT_LE(DateDay(result), 31) << Text(date) << " -> " << Text(result);
        }
    }
}

TEST(MarketCalendar, NoRunOfClosedDaysIsLongerThanAYearEndFromSaturday)
{
    // The stepping walks rely on open days coming soon. The longest run is
    // a year end from a Saturday: 2018-12-29 to 2019-01-03.
    int run = 0, longest = 0;
    PackedDate longestEnd = 0;
    for (PackedDate date = D(1950, 1, 1); date <= D(2150, 12, 31); date = NextCalendarDay(date)) {
        // An open day sets the run back to 0, so run is the number of closed days ending at date.
        run = IsMarketHoliday(date) ? run + 1 : 0;
        // The strict comparison keeps the end of the first run of the greatest length; later ones
        // of equal length do not replace it. The date serves only the failure message.
        if (run > longest) {
            longest = run;
            longestEnd = date;
        }
    }
    // Saturday and Sunday, December 31 and January 1 to 3 make six. A new rule that lengthens a
    // run fails here and warns that the walks have further to go.
    EXPECT_EQ(longest, 6) << Text(longestEnd);
    for (int day = 29; day <= 31; ++day) EXPECT_TRUE(IsMarketHoliday(D(2018, 12, day)));
    for (int day = 1; day <= 3; ++day) EXPECT_TRUE(IsMarketHoliday(D(2019, 1, day)));
    // The same run crossed by a real step: from Friday December 28 to Friday January 4.
    EXPECT_EQ(AddBusinessDays(D(2018, 12, 28), 1), D(2019, 1, 4));
}

// Runs GetLastTradingDay under a clock set by the test.
class LastTradingDayTest : public ::testing::Test {
protected:
    // The override is global and would leak into later tests. Clearing it here also covers a test
    // that fails half way.
    void TearDown() override { g_platformTestHooks.clockOverride = false; }

    // Sets the clock first and then asks, so each call stands alone and a table can run through
    // many moments. The weekday is filled in to match the date, as a real clock would have it.
    PackedDate At(PackedDate date, int hour, int minute, int second)
    {
        g_platformTestHooks.clockOverride = true;
        g_platformTestHooks.clock = LocalTime{DateYear(date), DateMonth(date), DateDay(date), hour, minute, second,
                                              LibraryWeekday(date)};
        return GetLastTradingDay();
    }
};

TEST_F(LastTradingDayTest, BeforeNineItIsYesterdaysSessionSteppedBackOverClosedDays)
{
    struct ClockCase {
        PackedDate today;
        int hour, minute, second;
        PackedDate expected;
        const char* why;
    };
    // Before nine the day before is taken, from nine on the day itself, and either is then stepped
    // back to an open day. At 8:00 on Tuesday 2026-01-13 the start is the holiday Monday, and the
    // weekend before it leads to Friday January 9. The first two rows are one second apart and fix
    // the change at 9:00:00 exactly.
    const ClockCase cases[] = {
        {D(2026, 3, 2), 8, 59, 59, D(2026, 2, 27), "Monday before nine: the Friday"},
        {D(2026, 3, 2), 9, 0, 0, D(2026, 3, 2), "Monday at nine: the Monday"},
        {D(2026, 3, 3), 0, 0, 0, D(2026, 3, 2), "Tuesday at midnight: Monday"},
        {D(2026, 3, 3), 23, 59, 59, D(2026, 3, 3), "Tuesday evening: Tuesday"},
        {D(2026, 1, 13), 8, 0, 0, D(2026, 1, 9), "yesterday was a holiday Monday"},
        {D(2026, 3, 7), 10, 0, 0, D(2026, 3, 6), "Saturday: Friday"},
        {D(2026, 3, 8), 10, 0, 0, D(2026, 3, 6), "Sunday: Friday"},
        {D(2026, 1, 5), 8, 30, 0, D(2025, 12, 30), "first Monday of the year before nine"},
        {D(2026, 1, 5), 9, 30, 0, D(2026, 1, 5), "first Monday of the year after nine"},
        {D(2024, 3, 1), 8, 0, 0, D(2024, 2, 29), "back into a leap day"},
    };
    for (const ClockCase& row : cases)
        EXPECT_EQ(Text(At(row.today, row.hour, row.minute, row.second)), Text(row.expected)) << row.why;
}

// --- Times: the local date by the system's time zone --------------------------

constexpr int64_t kSecondsPerDay = 86400;

// Gives the seconds since 1970-01-01 00:00 UTC without going through the C library, so the result
// does not depend on the machine's zone.
int64_t UtcSeconds(PackedDate date, int hour, int minute)
{
    using namespace std::chrono;
    year_month_day ymd{year{DateYear(date)}, month{static_cast<unsigned>(DateMonth(date))},
                       day{static_cast<unsigned>(DateDay(date))}};
    // The 64-bit constant makes the product 64 bits wide; days times 86400 would outgrow a 32-bit
    // int in 2038.
    return sys_days{ymd}.time_since_epoch().count() * kSecondsPerDay + hour * 3600 + minute * 60;
}

TEST(MarketCalendarTime, HolidayTimeUsesTheLocalDate)
{
    // Whatever the machine's zone: the same answer as the date the C library gives.
    for (int64_t t = UtcSeconds(D(2025, 12, 25), 0, 0); t < UtcSeconds(D(2026, 1, 20), 0, 0); t += 3 * 3600 + 17) {
        // The step is three hours and 17 seconds, so the samples drift against the clock instead
        // of hitting the same times each day. The range takes in the year-end closure and the
        // holiday of January 12.
        time_t moment = static_cast<time_t>(t);
        struct tm* parts = localtime(&moment);
        ASSERT_NE(parts, nullptr);
        // The fields are copied out before the function under test runs, because localtime returns
        // a shared buffer that a later conversion may overwrite.
        PackedDate local = D(parts->tm_year + 1900, parts->tm_mon + 1, parts->tm_mday);
        EXPECT_EQ(IsMarketHolidayTime(t), IsMarketHoliday(local)) << t << " " << Text(local);
    }
}

TEST(MarketCalendarTime, TimesTheSystemCannotConvertCountAsClosed)
{
    // This many seconds is some 292 thousand million years, more than the int year of struct tm
    // can hold, so the conversion has no answer. Closed is the required result then, at both ends.
    EXPECT_TRUE(IsMarketHolidayTime(INT64_MAX));
    EXPECT_TRUE(IsMarketHolidayTime(INT64_MIN));
}

TEST(MarketCalendarTime, LocalTimeOfIgnoresTheTestClock)
{
    // The moment is converted before and during the override. Converting a given time must not be
    // affected by the replaced clock, which stands for the present only.
    int64_t t = UtcSeconds(D(2026, 3, 4), 12, 0);
    LocalTime before = PlatformLocalTimeOf(t);
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.clock = LocalTime{1999, 1, 1, 0, 0, 0, 5};
    LocalTime during = PlatformLocalTimeOf(t);
    // Switched off before the checks, since this test has no fixture to do it.
    g_platformTestHooks.clockOverride = false;
    EXPECT_EQ(during.year, before.year);
    EXPECT_EQ(during.month, before.month);
    EXPECT_EQ(during.day, before.day);
    EXPECT_EQ(during.hour, before.hour);
}

#if !defined(_WIN32)
// The native build's zone comes from TZ; set a zone for one test and put
// the old one back.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv has run. Whether TZ existed is kept apart, as an unset variable and an empty
        // one are different settings.
        const char* zone = getenv("TZ");
        hadZone_ = zone != nullptr;
        if (zone) savedZone_ = zone;
    }
    void TearDown() override
    {
        if (hadZone_) setenv("TZ", savedZone_.c_str(), 1);
        else unsetenv("TZ");
        // The C library has to read TZ again, or it could go on using the test's zone.
        tzset();
    }
    // Changes the zone of the whole process, so it relies on TearDown to undo it.
    static void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    bool hadZone_ = false;
    std::string savedZone_;
};

TEST_F(TimeZoneTest, TheSameMomentIsOpenInTokyoAndClosedInLondon)
{
    // 2026-01-12 15:30 UTC: Tuesday 00:30 in Tokyo, still the holiday Monday in UTC.
    int64_t moment = UtcSeconds(D(2026, 1, 12), 15, 30);
    // POSIX counts the offset westward, so -9 means nine hours ahead of UTC: 15:30 + 9:00 = 24:30,
    // which is 00:30 the next day.
    UseZone("JST-9");
    LocalTime tokyo = PlatformLocalTimeOf(moment);
    EXPECT_EQ(Text(D(tokyo.year, tokyo.month, tokyo.day)), "2026-01-13");
    EXPECT_EQ(tokyo.hour, 0);
    EXPECT_EQ(tokyo.minute, 30);
    EXPECT_EQ(tokyo.weekday, 2);
    EXPECT_FALSE(IsMarketHolidayTime(moment));
    UseZone("UTC0");
    // The same number of seconds now falls on Monday January 12, so the answer must follow a
    // change of zone while the program runs.
    EXPECT_TRUE(IsMarketHolidayTime(moment));
    // Zero is an ordinary moment here, not a missing time: the start of 1970, a Thursday.
    LocalTime epoch = PlatformLocalTimeOf(0);
    EXPECT_EQ(Text(D(epoch.year, epoch.month, epoch.day)), "1970-01-01");
    EXPECT_EQ(epoch.weekday, 4);
}
#endif

}  // namespace

#include "stockdb/MarketCalendar.h"

#include "platform/Platform.h"
#include "stockdb/MarketCalendarTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Days are counted from 1970-01-01 (a Thursday) in the proleptic Gregorian
// calendar, so that stepping over month and year ends is plain arithmetic.
using DayNumber = int64_t;
constexpr int kThursday = 4;

// The rules never close more than six days in a row (a year end that starts
// on a Saturday); a walk over closed days stops here whatever the date.
constexpr int kMaxClosedRun = 31;

constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Month and day outside the calendar carry the way the system's calendar
// normalises them: month 13 is January of the next year, day 0 the last day
// of the month before.
constexpr DayNumber DayNumberOf(int64_t year, int64_t month, int64_t day)
{
    int64_t months = year * 12 + (month - 1);
    year = FloorDiv(months, 12);
    month = months - year * 12 + 1;
    // Years starting in March put the leap day last (H. Hinnant's days_from_civil).
    if (month <= 2) --year;
    int64_t era = FloorDiv(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}


constexpr DayNumber kFirstDayNumber = DayNumberOf(1, 1, 1);
constexpr DayNumber kLastDayNumber = DayNumberOf(65535, 12, 31);   // the packed year has 16 bits


int WeekdayOf(DayNumber number) { return static_cast<int>(FloorMod(number + kThursday, 7)); }

// --- The holiday rules -------------------------------------------------------
// These are the whole calendar: a weekday no rule names is a trading day.

// A fixed holiday, and the day after it when that is a Monday (the
// substitute for a holiday that fell on Sunday).
bool IsDayOrMondayAfter(int day, bool monday, int holiday) { return day == holiday || (monday && day == holiday + 1); }

// Holidays that move to a Monday of a given week of the month.
bool IsMondayBetween(int day, bool monday, int first, int last) { return monday && day >= first && day <= last; }

// The equinox day by the astronomical approximation, in double precision
// with the leap-year correction as an integer division.
int EquinoxDay(int year, double base)
{
    int years = year - 1980;
    return static_cast<int>(std::trunc(base + 0.242194 * years - years / 4));
}

bool IsOlympicYear(int year) { return year == 2020 || year == 2021; }

bool IsClosedInJanuary(int year, int day, bool monday)
{
    if (day >= 1 && day <= 3) return true;
    return year >= 2000 ? IsMondayBetween(day, monday, 8, 14) : day == 15;
}

bool IsClosedInMarch(int year, int day, bool monday)
{
    if (day < 19 || day > 21) return false;
    return IsDayOrMondayAfter(day, monday, EquinoxDay(year, 20.8431));
}

bool IsClosedInJuly(int year, int day, bool monday)
{
    if (year == 2020) return day == 23 || day == 24;
    if (year == 2021) return day == 22 || day == 23;
    return year >= 2003 ? IsMondayBetween(day, monday, 15, 21) : day == 20;
}

bool IsClosedInAugust(int year, int day, bool monday)
{
    if (year == 2020) return day == 10;
    if (year == 2021) return day == 8 || day == 9;
    return IsDayOrMondayAfter(day, monday, 11);
}

bool IsClosedInSeptember(int year, int day, bool monday)
{
    bool agedDay = year >= 2003 ? IsMondayBetween(day, monday, 15, 21) : day == 15;
    if (agedDay) return true;
    if (day < 22 || day > 24) return false;
    return IsDayOrMondayAfter(day, monday, EquinoxDay(year, 23.2488));
}

bool IsClosedInOctober(int year, int day, bool monday)
{
    if (year < 2000) return day == 10;
    return !IsOlympicYear(year) && IsMondayBetween(day, monday, 8, 14);
}

bool IsClosedOnWeekday(int year, int month, int day, bool monday)
{
    switch (month) {
    case 1: return IsClosedInJanuary(year, day, monday);
    case 2: return IsDayOrMondayAfter(day, monday, 11);
    case 3: return IsClosedInMarch(year, day, monday);
    case 4: return IsDayOrMondayAfter(day, monday, 29);
    case 5: return day == 3 || day == 4 || IsDayOrMondayAfter(day, monday, 5);
    case 7: return IsClosedInJuly(year, day, monday);
    case 8: return IsClosedInAugust(year, day, monday);
    case 9: return IsClosedInSeptember(year, day, monday);
    case 10: return IsClosedInOctober(year, day, monday);
    case 11: return IsDayOrMondayAfter(day, monday, 3) || IsDayOrMondayAfter(day, monday, 23);
    case 12: return day == 31;
    default: return false;
    }
}

// --- Walking over days ------------------------------------------------------

bool IsClosedOnDay(DayNumber number)
{
    number = std::clamp(number, kFirstDayNumber, kLastDayNumber);
    int weekday = WeekdayOf(number);
    if (weekday == kSunday || weekday == kSaturday) return true;
    PackedDate date = DateOfDayNumber(number);
    return IsClosedOnWeekday(DateYear(date), DateMonth(date), DateDay(date), weekday == kMonday);
}

bool IsOpenDay(DayNumber number) { return !IsClosedOnDay(number); }

DayNumber StepBackToOpenDay(DayNumber number)
{
    for (int step = 0; step < kMaxClosedRun && !IsOpenDay(number); ++step) --number;
    return number;
}

DayNumber NextOpenDay(DayNumber number)
{
    for (int step = 0; step <= kMaxClosedRun; ++step)
        if (IsOpenDay(++number)) break;
    return number;
}

const char* const kWeekdayNames[7] = {
    kTextWeekdaySunday,   kTextWeekdayMonday, kTextWeekdayTuesday,  kTextWeekdayWednesday,
    kTextWeekdayThursday, kTextWeekdayFriday, kTextWeekdaySaturday,
};

}  // namespace

int64_t DayNumberOfDate(PackedDate date) { return DayNumberOf(DateYear(date), DateMonth(date), DateDay(date)); }

PackedDate DateOfDayNumber(int64_t number)
{
    number = std::clamp(number, kFirstDayNumber, kLastDayNumber) + 719468;
    int64_t era = FloorDiv(number, 146097);
    int64_t dayOfEra = number - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2);
    return PackDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

bool IsMarketHoliday(PackedDate date) { return IsClosedOnDay(DayNumberOfDate(date)); }

bool IsMarketHolidayTime(int64_t time64)
{
    LocalTime local = PlatformLocalTimeOf(time64);
    if (local.year < 1 || local.year > 65535) return true;
    return IsMarketHoliday(PackDate(local.year, local.month, local.day));
}

int GetWeekday(PackedDate date) { return WeekdayOf(DayNumberOfDate(date)); }

void GetWeekdayName(PackedDate date, char* out, size_t outSize)
{
    if (!out || outSize == 0) return;
    out[0] = 0;
    if (outSize < kWeekdayNameBytes) return;
    const char* name = kWeekdayNames[GetWeekday(date)];
    memcpy(out, name, strlen(name) + 1);
}

PackedDate GetLastTradingDay()
{
    LocalTime now = PlatformGetLocalTime();
    DayNumber today = DayNumberOf(now.year, now.month, now.day);
    // The day's prices exist only once the session has opened.
    if (now.hour < 9) --today;
    return DateOfDayNumber(StepBackToOpenDay(today));
}

PackedDate PreviousBusinessDay(PackedDate date)
{
    if (date == 0) return 0;
    return DateOfDayNumber(StepBackToOpenDay(DayNumberOfDate(date)));
}

PackedDate AddBusinessDays(PackedDate date, int n)
{
    if (n < 1 || date == 0) return date;
    n = std::min(n, kMaxCalendarSteps);
    DayNumber number = DayNumberOfDate(date);
    for (int counted = 0; counted < n; ++counted) number = NextOpenDay(number);
    return DateOfDayNumber(number);
}

PackedDate AddWeeksToBarDate(PackedDate date, int n)
{
    if (date == 0) return 0;
    n = std::clamp(n, -kMaxCalendarSteps, kMaxCalendarSteps);
    return DateOfDayNumber(StepBackToOpenDay(DayNumberOfDate(date) + 7 * static_cast<int64_t>(n)));
}

PackedDate AddMonthsToBarDate(PackedDate date, int n)
{
    if (date == 0) return 0;
    n = std::clamp(n, -kMaxCalendarSteps, kMaxCalendarSteps);
    int64_t months = static_cast<int64_t>(DateYear(date)) * 12 + (DateMonth(date) - 1) + n;
    int64_t year = FloorDiv(months, 12);
    int month = static_cast<int>(months - year * 12) + 1;
    DayNumber monthEnd = DayNumberOf(year, month, DaysInMonth(static_cast<int>(year), month));
    return DateOfDayNumber(StepBackToOpenDay(monthEnd));
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return month >= 1 && month <= 12 ? 31 : 0;
    }
}

// The exchange's trading calendar, with every rule in code (no holiday
// file), and the date arithmetic of charts and downloads built on it.
//
// Dates are PackedDates. A date whose month or day lies outside the
// calendar (month 0, day 0, day 32, ...) is read the way the system's
// calendar normalises it: day 0 is the last day of the month before, month
// 13 is January of the next year. The stepping functions return a valid date
// for such input; the no-date value 0 stays 0.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// Weekdays as the calendar numbers them.
constexpr int kSunday = 0, kMonday = 1, kSaturday = 6;

// Room for a weekday name such as "（月）" and its terminating zero.
constexpr size_t kWeekdayNameBytes = 8;

// Bars projected beyond a series never move further than a full daily
// series; larger counts are clamped to this.
constexpr int kMaxCalendarSteps = 5120;

// True when the exchange is closed on the date: weekends and the holidays
// of the rules in MarketCalendar.cpp.
bool IsMarketHoliday(PackedDate date);
// The same for a time in seconds since 1970-01-01 UTC, taken as the local
// date of the system's time zone. A time the system cannot convert counts
// as closed.
bool IsMarketHolidayTime(int64_t time64);

// 0 = Sunday .. 6 = Saturday, by the proleptic Gregorian calendar.
int GetWeekday(PackedDate date);
// Writes "（日）" .. "（土）" (code page 932) into out; out is emptied first
// and left empty when outSize is below kWeekdayNameBytes.
void GetWeekdayName(PackedDate date, char* out, size_t outSize);

// Today's local date, or yesterday's before 09:00:00, stepped back over
// closed days: the latest day whose prices a download can have.
PackedDate GetLastTradingDay();
// The date itself when the exchange is open, else the latest open day before it.
PackedDate PreviousBusinessDay(PackedDate date);
// The n-th open day after the date; the date itself when n is below 1.
// n is clamped to kMaxCalendarSteps.
PackedDate AddBusinessDays(PackedDate date, int n);
// The date of the weekly bar n weeks away: date + 7n days, then
// PreviousBusinessDay. n is clamped to +-kMaxCalendarSteps.
PackedDate AddWeeksToBarDate(PackedDate date, int n);
// The date of the monthly bar n months away: the last day of the month n
// months from the date's, then PreviousBusinessDay. n is clamped to
// +-kMaxCalendarSteps.
PackedDate AddMonthsToBarDate(PackedDate date, int n);

// Days counted from 1970-01-01 in the proleptic Gregorian calendar (a date
// outside the calendar is normalised first), and back, kept within what a
// PackedDate can hold.
int64_t DayNumberOfDate(PackedDate date);
PackedDate DateOfDayNumber(int64_t number);

// 29 in Gregorian leap years (divisible by 4 and not by 100, or by 400).
int DaysInMonth(int year, int month);

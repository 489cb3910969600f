// Weekly and monthly bars built from daily ones.
#include "analysis/AverageKernels.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>

namespace {

// Short form for the date lists below. The tests also pass it days and months that no calendar
// has.
constexpr PackedDate D(int year, int month, int day) { return PackDate(year, month, day); }

std::unique_ptr<PriceSeries> NewSeries()
{
    auto series = std::make_unique<PriceSeries>();
    // The whole block is zeroed, unused bars included, because the comparison with the former
    // builder runs memcmp over complete series. Stray bytes past the count would make equal
    // results differ.
    memset(series.get(), 0, sizeof(PriceSeries));
    series->code = PackCode('7', '2', '0', '3');
    return series;
}

// One bar per date; prices and volumes follow the bar's position so that
// every merged field shows where it came from.
std::unique_ptr<PriceSeries> SeriesOfDates(std::initializer_list<PackedDate> dates)
{
    auto series = NewSeries();
    for (PackedDate date : dates) {
        int i = series->count++;
        // The values run date, open, high, low, close, volume: the bar at position 3 has open 103,
        // high 230, low 47, close 153 and volume 4000. Highs rise and lows fall with the position,
        // so a period's extremes lie in its last bar unless a test moves them.
        series->bars[i] = DailyBar{date, 100 + i, 200 + 10 * i, 50 - i, 150 + i, 1000 * (i + 1)};
    }
    return series;
}

std::unique_ptr<PriceSeries> TradingDaysOf(int year)
{
    auto series = NewSeries();
    // The loop condition relies on packed dates comparing in calendar order.
    for (PackedDate date = D(year, 1, 1); date <= D(year, 12, 31); date = AddBusinessDays(date, 1)) {
        // A holiday is skipped before it takes a position, so the bars stay contiguous.
        if (IsMarketHoliday(date)) continue;
        int i = series->count++;
        series->bars[i] = DailyBar{date, 1000 + i, 1010 + i, 990 + i, 1005 + i, 100};
    }
    return series;
}

// The builder as it was before it asked the calendar once a month and wrote a
// period's volume once: the weekday of every bar from the calendar, the
// volume rewritten at every bar. Kept as the measure the builder must equal.
int FormerPosition(int period, PackedDate date) { return period == kPeriodWeekly ? GetWeekday(date) : DateDay(date); }

// Rounds to the nearest unit, with halves going away from zero: in thousands 4,500,000,499 gives
// 4,500,000, and -1,500 gives -2. With unit 1 the half is 0 and only the clamp acts.
int32_t FormerVolumeInUnit(int64_t sum, int32_t unit)
{
    const int64_t half = unit / 2;
    // Integer division cuts towards zero, so the half has to be subtracted from a negative sum;
    // adding it would pull the result towards zero.
    const int64_t rounded = sum >= 0 ? (sum + half) / unit : (sum - half) / unit;
    // The clamp comes before the narrowing: a sum too large for its unit stops at the 32-bit limit
    // instead of wrapping round to the other sign.
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
}

// Makes one pass over the days and starts a new period when the position (weekday or day of month)
// is smaller than that of the day before. An equal or larger position joins the current period,
// however many days lie between. The number of periods is both stored and returned.
int FormerDailyToPeriod(int period, const PriceSeries* daily, PriceSeries* out, int32_t unit)
{
    // Zero or a negative unit counts as 1, which also keeps the division away from zero.
    unit = std::max(unit, 1);
    // A negative count reads as empty, and one above the buffer reads only the bars that exist.
    const int dailyCount = std::clamp(daily->count, 0, kMaxDailyBars);
    out->code = daily->code;
    int periods = 0, previousPosition = 0;
    int64_t volumeSum = 0;
    for (int i = 0; i < dailyCount; ++i) {
        // The day is copied out because out may be the same series as daily. The period index
        // never runs ahead of the day index, so a write lands on a bar that has already been read.
        const DailyBar day = daily->bars[i];
        const int position = FormerPosition(period, day.date);
        // The first day opens a period whatever its position. Without the first test it would be
        // compared with the initial 0, which no ordinary position is below, and the other branch
        // would write to the bar before the first.
        if (periods == 0 || position < previousPosition) {
            out->bars[periods] = day;
            volumeSum = day.volume;
            // The copied bar still carries its volume in shares, so it is rewritten in the unit
            // here, and the period count goes up with the same statement.
            out->bars[periods++].volume = FormerVolumeInUnit(volumeSum, unit);
        } else {
            DailyBar& bar = out->bars[periods - 1];
            // Date and close are overwritten day by day, so the last day's values remain; the open
            // is left as the first day set it.
            bar.date = day.date;
            bar.close = day.close;
            bar.high = std::max(bar.high, day.high);
            bar.low = std::min(bar.low, day.low);
            // The sum stays in shares and 64 bits, and the bar is rounded anew from it. Adding
            // rounded days would lose small ones: two days of 400 shares are 1 thousand together,
            // but 0 each.
            volumeSum += day.volume;
            bar.volume = FormerVolumeInUnit(volumeSum, unit);
        }
        previousPosition = position;
    }
    out->count = periods;
    return periods;
}

// Finds the largest period sum by magnitude, then the smallest of the units 1, 1,000 and 1,000,000
// that brings it into 32 bits. A sum of 4,500,000,506 is too large in unit 1 and becomes 4,500,001
// in thousands. Periods other than weekly and monthly get 1.
int32_t FormerPeriodVolumeUnit(int period, const PriceSeries* daily)
{
    if (period != kPeriodWeekly && period != kPeriodMonthly) return 1;
    const int dailyCount = std::clamp(daily->count, 0, kMaxDailyBars);
    int64_t sum = 0, largest = 0;
    int previousPosition = 0;
    for (int i = 0; i < dailyCount; ++i) {
        const int position = FormerPosition(period, daily->bars[i].date);
        if (i == 0 || position < previousPosition) sum = 0;
        sum += daily->bars[i].volume;
        // Each running sum is compared, not just the finished one, so a peak within the period
        // counts even when a later negative volume lowers the total.
        largest = std::max(largest, sum < 0 ? -sum : sum);
        previousPosition = position;
    }
    int32_t unit = 1;
    while (unit < 1000000 && (largest + unit / 2) / unit > INT32_MAX) unit *= 1000;
    return unit;
}

// One list of dates and the number of periods it must make; the text is printed when the count
// differs.
struct SplitCase {
    const char* why;
    std::initializer_list<PackedDate> dates;
    int expectedBars;
};

TEST(PeriodBars, MonthlyBarsStartWhenTheDayOfMonthDecreases)
{
    // For the three months, the step from 30 to 2 splits, 2 to 27 joins and 27 to 2 splits again.
    // January 5 to February 6 joins because only the day numbers are compared, not the months.
    const SplitCase cases[] = {
        {"January 30 and February 2", {D(2026, 1, 30), D(2026, 2, 2)}, 2},
        {"a gap over the month end with the day not decreasing", {D(2026, 1, 5), D(2026, 2, 6)}, 1},
        {"the same day of the next month", {D(2026, 1, 6), D(2026, 2, 6)}, 1},
        {"three months", {D(2026, 1, 30), D(2026, 2, 2), D(2026, 2, 27), D(2026, 3, 2)}, 3},
        {"a single bar", {D(2026, 3, 4)}, 1},
    };
    for (const SplitCase& row : cases) {
        auto daily = SeriesOfDates(row.dates);
        auto monthly = NewSeries();
        EXPECT_EQ(DailyToMonthly(daily.get(), monthly.get()), row.expectedBars) << row.why;
        EXPECT_EQ(monthly->count, row.expectedBars) << row.why;
    }
}

TEST(PeriodBars, WeeklyBarsStartWhenTheWeekdayDecreases)
{
    // March 4, 2026 is a Wednesday, so March 12, a Thursday, is a larger weekday and joins, and
    // March 11, an equal one, joins too. From Friday, January 9 to Tuesday, January 13 the weekday
    // falls, so the week opens without a Monday.
    const SplitCase cases[] = {
        {"Monday to Friday", {D(2026, 3, 2), D(2026, 3, 3), D(2026, 3, 4), D(2026, 3, 5), D(2026, 3, 6)}, 1},
        {"Friday then Monday: two single-bar weeks", {D(2026, 3, 6), D(2026, 3, 9)}, 2},
        {"Wednesday, then Thursday of the next week", {D(2026, 3, 4), D(2026, 3, 12)}, 1},
        {"a week starting on Tuesday after a holiday", {D(2026, 1, 9), D(2026, 1, 13), D(2026, 1, 14)}, 2},
        {"the same weekday a week later", {D(2026, 3, 4), D(2026, 3, 11)}, 1},
    };
    for (const SplitCase& row : cases) {
        auto daily = SeriesOfDates(row.dates);
        auto weekly = NewSeries();
        EXPECT_EQ(DailyToWeekly(daily.get(), weekly.get()), row.expectedBars) << row.why;
        EXPECT_EQ(weekly->count, row.expectedBars) << row.why;
    }
}

TEST(PeriodBars, PeriodBarTakesFirstOpenExtremesLastCloseAndDateAndSummedVolume)
{
    auto daily = SeriesOfDates({D(2026, 3, 2), D(2026, 3, 3), D(2026, 3, 4), D(2026, 3, 9), D(2026, 3, 10)});
    // Left alone, the highest high would be the last day's 220, and a builder that simply kept the
    // last day's high would pass.
    daily->bars[1].high = 999;   // the week's high in the middle
    daily->bars[2].low = 7;      // and its low
    auto weekly = NewSeries();
    // Both series get the same code from NewSeries, so it is cleared here to prove that the
    // builder copies it.
    weekly->code = 0;
    ASSERT_EQ(DailyToWeekly(daily.get(), weekly.get()), 2);
    EXPECT_EQ(weekly->code, daily->code);

    const DailyBar& first = weekly->bars[0];
    EXPECT_EQ(first.date, D(2026, 3, 4));
    EXPECT_EQ(first.open, 100);
    EXPECT_EQ(first.high, 999);
    EXPECT_EQ(first.low, 7);
    EXPECT_EQ(first.close, 152);
    EXPECT_EQ(first.volume, 1000 + 2000 + 3000);

    // The next week starts as a copy of its first daily bar.
    const DailyBar& second = weekly->bars[1];
    EXPECT_EQ(second.date, D(2026, 3, 10));
    EXPECT_EQ(second.open, 103);
    EXPECT_EQ(second.high, 240);
    EXPECT_EQ(second.low, 46);
    EXPECT_EQ(second.close, 154);
    EXPECT_EQ(second.volume, 4000 + 5000);
}

TEST(PeriodBars, SingleBarPeriodsAreCopiesOfTheirDailyBar)
{
    auto daily = SeriesOfDates({D(2026, 3, 6), D(2026, 3, 9)});
    auto weekly = NewSeries();
    ASSERT_EQ(DailyToWeekly(daily.get(), weekly.get()), 2);
    EXPECT_EQ(memcmp(weekly->bars, daily->bars, 2 * sizeof(DailyBar)), 0);
}

TEST(PeriodBars, VolumeBeyondThirtyTwoBitsIsCarriedInThousands)
{
    auto daily = SeriesOfDates({D(2026, 3, 2), D(2026, 3, 3), D(2026, 3, 4), D(2026, 3, 9)});
    // The first three days make 4,500,000,499 shares, just under a half thousand. The 7 shares of
    // the following Monday bring the month to 4,500,000,506, just over it. Week and month thus
    // round in opposite directions.
    daily->bars[0].volume = 2000000000;
    daily->bars[1].volume = 2000000000;
    daily->bars[2].volume = 500000499;
    daily->bars[3].volume = 7;
    ASSERT_EQ(PeriodVolumeUnit(kPeriodWeekly, daily.get()), 1000);
    ASSERT_EQ(PeriodVolumeUnit(kPeriodMonthly, daily.get()), 1000);
    EXPECT_EQ(PeriodVolumeUnit(kPeriodDaily, daily.get()), 1) << "the daily series keeps its own volumes";
    auto weekly = NewSeries();
    ASSERT_EQ(DailyToWeekly(daily.get(), weekly.get(), 1000), 2);
    EXPECT_EQ(weekly->bars[0].volume, 4500000) << "4,500,000,499 shares, rounded to thousands";
    // Seven shares are less than half a thousand, so the bar shows 0 although the stock did trade.
    EXPECT_EQ(weekly->bars[1].volume, 0) << "the next period starts its own sum";
    auto monthly = NewSeries();
    ASSERT_EQ(DailyToMonthly(daily.get(), monthly.get(), 1000), 1);
    EXPECT_EQ(monthly->bars[0].volume, 4500001) << "4,500,000,506 shares, rounded up";
}

TEST(PeriodBars, TheUnitIsTheSmallestThatHoldsEverySum)
{
    struct Case {
        int32_t dailyVolume;
        int32_t weeklyUnit;
        int32_t monthlyUnit;
    };
    // Five days a week and up to 23 a month.
    const Case cases[] = {
        {1000, 1, 1},
        {90000000, 1, 1},          // 2.07 thousand million a month at most
        {100000000, 1, 1000},      // a month passes 2^31
        {500000000, 1000, 1000},   // so does a week
    };
    auto daily = TradingDaysOf(2026);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dailyVolume);
        // Only the volumes change between cases; the dates, and so the lengths of the weeks and
        // months, stay the same.
        for (int i = 0; i < daily->count; ++i) daily->bars[i].volume = c.dailyVolume;
        EXPECT_EQ(PeriodVolumeUnit(kPeriodWeekly, daily.get()), c.weeklyUnit);
        EXPECT_EQ(PeriodVolumeUnit(kPeriodMonthly, daily.get()), c.monthlyUnit);
    }
}

// A stock trading 400 million shares a day: a week holds 2.0 billion, a
// month more than 32 bits can. In thousands every month keeps its true sum,
// the months compare as they trade, and the averages stay positive.
TEST(PeriodBars, HeavilyTradedStockKeepsTrueWeeklyAndMonthlyVolumesAndAverages)
{
    auto daily = TradingDaysOf(2026);
    for (int i = 0; i < daily->count; ++i) daily->bars[i].volume = 400000000;
    auto weekly = NewSeries();
    auto monthly = NewSeries();
    // The weekly unit stays 1, since five days of 400,000,000 make 2,000,000,000, still below
    // 2,147,483,647.
    ASSERT_GT(DailyToWeekly(daily.get(), weekly.get(), PeriodVolumeUnit(kPeriodWeekly, daily.get())), 50);
    const int32_t unit = PeriodVolumeUnit(kPeriodMonthly, daily.get());
    ASSERT_EQ(unit, 1000);
    ASSERT_EQ(DailyToMonthly(daily.get(), monthly.get(), unit), 12);
    for (int week = 0; week < weekly->count; ++week) EXPECT_GT(weekly->bars[week].volume, 0) << "week " << week;
    // This position runs on from month to month and is not reset: the daily bars are in date
    // order, so each month begins where the one before stopped.
    int day = 0;
    for (int month = 0; month < 12; ++month) {
        int64_t sum = 0;
        for (; day < daily->count && DateMonth(daily->bars[day].date) == month + 1; ++day) sum += daily->bars[day].volume;
        // Multiplying back is exact because every daily volume is a multiple of 1000. The volume
        // is widened first, as the product would overflow 32 bits.
        EXPECT_EQ(int64_t{monthly->bars[month].volume} * unit, sum) << "month " << month + 1;
    }
    auto average = std::make_unique<IntSeries>();
    for (const PriceSeries* period : {weekly.get(), monthly.get()}) {
        // The first four bars have fewer than five periods behind them, yet they too must come out
        // positive.
        ComputeVolumeAverage(period, average.get(), 5);
        ASSERT_EQ(average->count, period->count);
        for (int i = 0; i < average->count; ++i) EXPECT_GT(average->values[i], 0) << "bar " << i;
    }
}

TEST(PeriodBars, APairOfSeriesSharesTheUnitEitherNeeds)
{
    auto raw = TradingDaysOf(2026);
    auto adjusted = TradingDaysOf(2026);
    for (int i = 0; i < adjusted->count; ++i) adjusted->bars[i].volume = 200000000;   // after a split
    auto rawOut = NewSeries();
    auto adjustedOut = NewSeries();
    // The raw series alone would need only unit 1. The adjusted one passes 32 bits in a month, and
    // both outputs take its unit so that their volumes stay comparable.
    EXPECT_EQ(BuildPeriodSeriesPair(kPeriodMonthly, raw.get(), adjusted.get(), rawOut.get(), adjustedOut.get()), 1000);
    EXPECT_EQ(rawOut->count, 12);
    // January 2026 has 19 trading days, so 1,900 shares round to 2.
    EXPECT_EQ(rawOut->bars[0].volume, 2) << "January's days of 100 shares, in thousands";
    // Five days of 200,000,000 make 1,000,000,000, which fits, so the same pair needs no larger
    // unit by the week.
    EXPECT_EQ(BuildPeriodSeriesPair(kPeriodWeekly, raw.get(), adjusted.get(), rawOut.get(), adjustedOut.get()), 1);
}

TEST(PeriodBars, AYearOfTradingDaysMakesItsMonthsAndWeeks)
{
    auto daily = TradingDaysOf(2026);
    auto monthly = NewSeries();
    ASSERT_EQ(DailyToMonthly(daily.get(), monthly.get()), 12);
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(monthly->bars[month - 1].date, AddMonthsToBarDate(D(2026, month, 1), 0)) << month;
    EXPECT_EQ(monthly->bars[0].open, daily->bars[0].open);
    EXPECT_EQ(monthly->bars[11].close, daily->bars[daily->count - 1].close);

    // Trading starts on Monday, January 5 and ends on Wednesday, December 30: 52 weeks.
    auto weekly = NewSeries();
    ASSERT_EQ(DailyToWeekly(daily.get(), weekly.get()), 52);
    // Each day trades 100 shares, so a week's volume divided by 100 is its number of days. The
    // total matches the daily count only if no day was lost or counted twice.
    int volumeBars = 0;
    for (int week = 0; week < 52; ++week) {
        volumeBars += weekly->bars[week].volume / 100;
        // Each weekly bar is dated the last open day of its week (Friday January 9 is the first).
        EXPECT_EQ(weekly->bars[week].date, AddWeeksToBarDate(D(2026, 1, 9), week)) << week;
    }
    EXPECT_EQ(volumeBars, daily->count);
}

TEST(PeriodBars, WorksInPlace)
{
    auto daily = TradingDaysOf(2025);
    auto expected = NewSeries();
    // The expected bars are built first, because the call in place overwrites its own input.
    DailyToMonthly(daily.get(), expected.get());
    int bars = DailyToMonthly(daily.get(), daily.get());
    EXPECT_EQ(bars, 12);
    EXPECT_EQ(daily->count, 12);
    // Only the finished bars are compared; behind them the series may still hold old daily bars.
    EXPECT_EQ(memcmp(daily->bars, expected->bars, 12 * sizeof(DailyBar)), 0);

    // The daily series has to be made again, as the call above left months in it.
    daily = TradingDaysOf(2025);
    DailyToWeekly(daily.get(), expected.get());
    bars = DailyToWeekly(daily.get(), daily.get());
    EXPECT_EQ(bars, expected->count);
    EXPECT_EQ(memcmp(daily->bars, expected->bars, sizeof(DailyBar) * bars), 0);
}

TEST(PeriodBars, EmptyAndOutOfRangeCounts)
{
    auto daily = NewSeries();
    auto out = NewSeries();
    // A stale count shows that an empty input resets the output instead of leaving it untouched.
    out->count = 77;
    EXPECT_EQ(DailyToMonthly(daily.get(), out.get()), 0);
    EXPECT_EQ(out->count, 0);
    EXPECT_EQ(out->code, daily->code);

    daily->count = -5;
    EXPECT_EQ(DailyToWeekly(daily.get(), out.get()), 0);
    EXPECT_EQ(out->count, 0);

    // A count beyond the buffer reads only the 5120 bars there are (ASan
    // would see anything more).
    for (int i = 0; i < kMaxDailyBars; ++i) daily->bars[i] = DailyBar{D(2026, 3, 4), 1, 1, 1, 1, 1};
    daily->count = 6000;
    EXPECT_EQ(DailyToWeekly(daily.get(), out.get()), 1);
    EXPECT_EQ(out->bars[0].volume, kMaxDailyBars);
    EXPECT_EQ(DailyToMonthly(daily.get(), out.get()), 1);
}

TEST(PeriodBars, DatesOutOfTheCalendarNeverStartOutsideTheSeries)
{
    // A first bar whose day (200) or weekday would never "decrease" still
    // opens the first period.
    auto daily = SeriesOfDates({D(2026, 3, 200), D(2026, 0, 0), 0, D(2026, 3, 4)});
    auto out = NewSeries();
    int monthly = DailyToMonthly(daily.get(), out.get());
    // How many periods such dates make is left open. What matters is that there is at least one
    // and that the first bar opens it.
    EXPECT_GE(monthly, 1);
    EXPECT_EQ(out->bars[0].open, daily->bars[0].open);
    int weekly = DailyToWeekly(daily.get(), out.get());
    EXPECT_GE(weekly, 1);
    EXPECT_EQ(out->bars[0].open, daily->bars[0].open);
}

// Twenty years of trading days with small volumes, then with heavy ones,
// then with every tenth date damaged (any 32-bit value, day 0, days and months beyond the calendar) and
// some dates going back, with volumes from nothing to heavy and negative:
// every period bar, count and unit as the former builder made them, also
// when the series is built in place or in the unit found while building.
TEST(PeriodBars, EqualTheFormerBuilderBarForBar)
{
    // The fixed seed repeats the same sequence in every run, so a failure can be reproduced.
    std::mt19937 random(11);
    auto daily = NewSeries();
    // Fills the series to its capacity, which also tests the last index. Holidays are not left out
    // here, and the volumes are set afresh in each round below.
    for (PackedDate date = D(2005, 1, 4); daily->count < kMaxDailyBars; date = AddBusinessDays(date, 1)) {
        const int32_t close = 1000 + static_cast<int32_t>(random() % 500);
        daily->bars[daily->count++] = DailyBar{date, close, close + 9, close - 9, close + 1, 0};
    }
    // All rounds work on the same bars, and damaged dates are not restored, so the damaging round
    // has to be the last.
    for (int round = 0; round < 3; ++round) {
        const bool damaged = round == 2;
        for (int i = 0; i < daily->count; ++i) {
            DailyBar& bar = daily->bars[i];
            const uint32_t roll = random() % 100;
            // One draw in twenty gives a volume from -999 to 0. The others are shifted right by 0
            // to 15 bits, and by 16 more in the first round, which keeps them below 65,536.
            // Without a shift, as for a roll of 16, all 32 bits remain and the conversion can also
            // give large negative volumes.
            bar.volume = roll < 5 ? -static_cast<int32_t>(random() % 1000) : static_cast<int32_t>(random() >> (roll % 16 + (round == 0 ? 16 : 0)));
            if (!damaged || roll % 10 != 0) continue;
            // In order: any value, day 0, day 255, month 0, a month from 13 to 255, and the date
            // of 30 bars earlier. For the first 30 bars that last one is the date of bar 0.
            const PackedDate odd[] = {static_cast<PackedDate>(random()), bar.date & ~PackedDate{0xff},
                                      bar.date | 0xff, PackDate(DateYear(bar.date), 0, 5),
                                      PackDate(DateYear(bar.date), 13 + static_cast<int>(random() % 243), 9),
                                      daily->bars[std::max(0, i - 30)].date};
            bar.date = odd[random() % std::size(odd)];
        }
        // For kPeriodDaily the former functions group by day of month, as for the monthly period,
        // but with unit 1, so heavy sums stop at the 32-bit limit. The builder has to match that
        // as well.
        for (int period : {kPeriodDaily, kPeriodWeekly, kPeriodMonthly}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", period " << period);
            const int32_t unit = FormerPeriodVolumeUnit(period, daily.get());
            ASSERT_EQ(PeriodVolumeUnit(period, daily.get()), unit);
            auto expected = NewSeries(), actual = NewSeries();
            FormerDailyToPeriod(period, daily.get(), expected.get(), unit);
            ASSERT_EQ(DailyToPeriod(period, daily.get(), actual.get(), unit), expected->count);
            // Comparing the complete structures covers code, count and bars, and also shows that
            // nothing was written past the last period.
            ASSERT_EQ(memcmp(actual.get(), expected.get(), sizeof(PriceSeries)), 0);
            auto inTheirUnit = NewSeries();
            // This call returns the unit it found, not the number of periods; the count is checked
            // by the comparison that follows.
            ASSERT_EQ(BuildPeriodBarsInTheirUnit(period, daily.get(), inTheirUnit.get()), unit);
            ASSERT_EQ(memcmp(inTheirUnit.get(), expected.get(), sizeof(PriceSeries)), 0);
            auto inPlace = NewSeries();
            // Works on a copy, because the daily series is still needed for the other periods and
            // rounds.
            memcpy(inPlace.get(), daily.get(), sizeof(PriceSeries));
            DailyToPeriod(period, inPlace.get(), inPlace.get(), unit);
            ASSERT_EQ(memcmp(inPlace->bars, expected->bars, sizeof(DailyBar) * expected->count), 0);
        }
    }
}

}  // namespace

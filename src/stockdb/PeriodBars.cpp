#include "stockdb/PeriodBars.h"

#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBarsTexts.h"

#include <algorithm>
#include <climits>
#include <cstdint>

const char* const kPeriodUnitWords[kChartPeriods] = {kTextUnitDay, kTextUnitWeek, kTextUnitMonth};

namespace {

// The number within a period that grows from one daily bar to the next until
// a new period begins: the day of the month, or the weekday. A weekday is the
// first of its month's plus the days since, so the calendar is asked once a
// month rather than once a bar (the bars of a month follow one another).
struct PeriodPosition {
    bool weekly;
    PackedDate month;     // the date's year and month; kNoMonth before the first
    int firstWeekday;     // of day 1 of that month
};
constexpr PackedDate kNoMonth = 0xffu;   // no date's year and month (their day bits are 0)

PeriodPosition StartPositions(int period) { return {period == kPeriodWeekly, kNoMonth, 0}; }

int PositionOf(PeriodPosition* position, PackedDate date)
{
    if (!position->weekly) return DateDay(date);
    const PackedDate month = date & ~PackedDate{0xff};
    if (month != position->month) {
        position->month = month;
        position->firstWeekday = GetWeekday(month | 1);
    }
    // Day 0 of a damaged date lies one before day 1; + 6 keeps the sum positive.
    return (position->firstWeekday + DateDay(date) + 6) % 7;
}

// Sums beyond the field after the unit's division saturate: a wrapped sum
// would turn the volume, its averages and every volume condition negative.
int32_t VolumeInUnit(int64_t sum, int32_t unit)
{
    // Nearly every series is in the daily unit: no 64-bit division a period.
    if (unit == 1) return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    const int64_t half = unit / 2;
    const int64_t rounded = sum >= 0 ? (sum + half) / unit : (sum - half) / unit;
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
}

void AddToPeriodBar(DailyBar* period, const DailyBar& day)
{
    period->date = day.date;
    period->close = day.close;
    period->high = std::max(period->high, day.high);
    period->low = std::min(period->low, day.low);
}

// A period's bar is built in a local and written once the period is whole,
// its volume the sum in the unit. largest (when given) receives
// LargestPeriodSum of the daily series.
int BuildPeriodBars(const PriceSeries* daily, PriceSeries* out, int period, int32_t unit, int64_t* largest = nullptr)
{
    unit = std::max(unit, 1);
    int dailyCount = std::clamp(daily->count, 0, kMaxDailyBars);
    out->code = daily->code;
    PeriodPosition positions = StartPositions(period);
    int periods = 0;
    int previousPosition = 0;
    int64_t volumeSum = 0, largestSum = 0;
    DailyBar current = {};
    for (int i = 0; i < dailyCount; ++i) {
        // A copy: out may be the daily series, whose bar i is not yet read
        // (a period's bar goes to an index below i, whose bar was read).
        const DailyBar day = daily->bars[i];
        const int position = PositionOf(&positions, day.date);
        if (periods == 0 || position < previousPosition) {
            if (periods > 0) {
                current.volume = VolumeInUnit(volumeSum, unit);
                out->bars[periods - 1] = current;
            }
            ++periods;
            current = day;
            volumeSum = day.volume;
        } else {
            AddToPeriodBar(&current, day);
            volumeSum += day.volume;
        }
        largestSum = std::max(largestSum, volumeSum < 0 ? -volumeSum : volumeSum);
        previousPosition = position;
    }
    if (periods > 0) {
        current.volume = VolumeInUnit(volumeSum, unit);
        out->bars[periods - 1] = current;
    }
    out->count = periods;
    if (largest) *largest = largestSum;
    return periods;
}

// The largest magnitude of a period's volume sum.
int64_t LargestPeriodSum(const PriceSeries* daily, int period)
{
    const int dailyCount = std::clamp(daily->count, 0, kMaxDailyBars);
    PeriodPosition positions = StartPositions(period);
    int64_t sum = 0, largest = 0;
    int previousPosition = 0;
    for (int i = 0; i < dailyCount; ++i) {
        const int position = PositionOf(&positions, daily->bars[i].date);
        if (i == 0 || position < previousPosition) sum = 0;
        sum += daily->bars[i].volume;
        largest = std::max(largest, sum < 0 ? -sum : sum);
        previousPosition = position;
    }
    return largest;
}

// The smallest of 1, 1,000 and 1,000,000 that brings the sum into 32 bits.
int32_t UnitForLargestSum(int64_t largest)
{
    int32_t unit = 1;
    while (unit < 1000000 && (largest + unit / 2) / unit > INT32_MAX) unit *= 1000;
    return unit;
}

bool HasPeriodBars(int period) { return period == kPeriodWeekly || period == kPeriodMonthly; }

}  // namespace

int DailyToWeekly(const PriceSeries* daily, PriceSeries* out, int32_t volumeUnit)
{
    return BuildPeriodBars(daily, out, kPeriodWeekly, volumeUnit);
}

int DailyToMonthly(const PriceSeries* daily, PriceSeries* out, int32_t volumeUnit)
{
    return BuildPeriodBars(daily, out, kPeriodMonthly, volumeUnit);
}

int DailyToPeriod(int period, const PriceSeries* daily, PriceSeries* out, int32_t volumeUnit)
{
    return BuildPeriodBars(daily, out, period, volumeUnit);
}

int32_t PeriodVolumeUnit(int period, const PriceSeries* daily)
{
    return HasPeriodBars(period) ? UnitForLargestSum(LargestPeriodSum(daily, period)) : 1;
}

int32_t BuildPeriodBarsInTheirUnit(int period, const PriceSeries* daily, PriceSeries* out)
{
    int64_t largest = 0;
    BuildPeriodBars(daily, out, period, 1, &largest);
    const int32_t unit = HasPeriodBars(period) ? UnitForLargestSum(largest) : 1;
    if (unit != 1) BuildPeriodBars(daily, out, period, unit);
    return unit;
}

int32_t BuildPeriodSeriesPair(int period, const PriceSeries* rawDaily, const PriceSeries* adjustedDaily,
                              PriceSeries* rawOut, PriceSeries* adjustedOut)
{
    const int32_t unit = std::max(PeriodVolumeUnit(period, rawDaily), PeriodVolumeUnit(period, adjustedDaily));
    DailyToPeriod(period, rawDaily, rawOut, unit);
    DailyToPeriod(period, adjustedDaily, adjustedOut, unit);
    return unit;
}

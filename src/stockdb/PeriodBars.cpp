#include "stockdb/PeriodBars.h"

#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBarsTexts.h"

#include <algorithm>
#include <climits>
#include <cstdint>

const char* const kPeriodUnitWords[kChartPeriods] = {kTextUnitDay, kTextUnitWeek, kTextUnitMonth};

namespace {

// The number within a period that grows from one daily bar to the next until
// a new period begins.
using PositionInPeriod = int (*)(PackedDate date);

int DayOfMonth(PackedDate date) { return DateDay(date); }

// The days' volumes of a period are summed in 64 bits: a busy month passes
// 2^31 shares, and a wrapped sum would turn its volume, its averages and
// every volume condition negative. The bar keeps the sum saturated at what
// its 32-bit field holds.
int32_t SaturatedVolume(int64_t sum)
{
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void AddToPeriodBar(DailyBar* period, const DailyBar& day, int64_t* volumeSum)
{
    period->date = day.date;
    period->close = day.close;
    period->high = std::max(period->high, day.high);
    period->low = std::min(period->low, day.low);
    *volumeSum += day.volume;
    period->volume = SaturatedVolume(*volumeSum);
}

int BuildPeriodBars(const PriceSeries* daily, PriceSeries* out, PositionInPeriod positionOf)
{
    int dailyCount = std::clamp(daily->count, 0, kMaxDailyBars);
    out->code = daily->code;
    int periods = 0;
    int previousPosition = 0;
    int64_t volumeSum = 0;
    for (int i = 0; i < dailyCount; ++i) {
        // A copy: out may be the daily series, whose bar i is not yet read.
        DailyBar day = daily->bars[i];
        int position = positionOf(day.date);
        if (periods == 0 || position < previousPosition) {
            out->bars[periods++] = day;
            volumeSum = day.volume;
        } else {
            AddToPeriodBar(&out->bars[periods - 1], day, &volumeSum);
        }
        previousPosition = position;
    }
    out->count = periods;
    return periods;
}

}  // namespace

int DailyToWeekly(const PriceSeries* daily, PriceSeries* out) { return BuildPeriodBars(daily, out, GetWeekday); }

int DailyToMonthly(const PriceSeries* daily, PriceSeries* out) { return BuildPeriodBars(daily, out, DayOfMonth); }

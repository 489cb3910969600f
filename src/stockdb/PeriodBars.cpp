#include "stockdb/PeriodBars.h"

#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBarsTexts.h"

#include <algorithm>

const char* const kPeriodUnitWords[kChartPeriods] = {kTextUnitDay, kTextUnitWeek, kTextUnitMonth};

namespace {

// The number within a period that grows from one daily bar to the next until
// a new period begins.
using PositionInPeriod = int (*)(PackedDate date);

int DayOfMonth(PackedDate date) { return DateDay(date); }

void AddToPeriodBar(DailyBar* period, const DailyBar& day)
{
    period->date = day.date;
    period->close = day.close;
    period->high = std::max(period->high, day.high);
    period->low = std::min(period->low, day.low);
    // Volumes of a long month can pass 2^31; they wrap as the files always had them.
    period->volume = static_cast<int32_t>(static_cast<uint32_t>(period->volume) + static_cast<uint32_t>(day.volume));
}

int BuildPeriodBars(const PriceSeries* daily, PriceSeries* out, PositionInPeriod positionOf)
{
    int dailyCount = std::clamp(daily->count, 0, kMaxDailyBars);
    out->code = daily->code;
    int periods = 0;
    int previousPosition = 0;
    for (int i = 0; i < dailyCount; ++i) {
        // A copy: out may be the daily series, whose bar i is not yet read.
        DailyBar day = daily->bars[i];
        int position = positionOf(day.date);
        if (periods == 0 || position < previousPosition) out->bars[periods++] = day;
        else AddToPeriodBar(&out->bars[periods - 1], day);
        previousPosition = position;
    }
    out->count = periods;
    return periods;
}

}  // namespace

int DailyToWeekly(const PriceSeries* daily, PriceSeries* out) { return BuildPeriodBars(daily, out, GetWeekday); }

int DailyToMonthly(const PriceSeries* daily, PriceSeries* out) { return BuildPeriodBars(daily, out, DayOfMonth); }

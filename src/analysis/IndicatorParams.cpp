#include "analysis/IndicatorParams.h"

#include "stockdb/SettingsImage.h"

namespace {

// Entries 0..44 of the daily record; 36 has no reader and stays 0.
constexpr uint16_t kDailyDefaults[kParamSpare] = {
    5, 25, 75, 100, 150, 200,      // price averages
    6, 13,                         // volume averages
    14, 21, 27,                    // RSI
    5, 9, 27,                      // RCI
    6, 26, 75,                     // deviation rate: first average
    0, 0, 0,                       // deviation rate: no second average
    5, 3, 3,                       // stochastics %K, %D, %SD
    12, 26, 9,                     // MACD short, long, signal
    14, 14, 14,                    // DMI +DI, -DI, ADX
    13, 21,                        // S-ROC average, comparison span
    6, 12, 24,                     // psychological lines
    12,                            // OBV average
    25,                            // Bollinger span
    0,                             // entry 36
    25,                            // volume ratio
    25,                            // advance/decline ratio
    3, 6, 9, 12, 15, 24,           // price-range position spans
};

// Only the price averages differ by period; the sixth weekly one is 13 weeks.
constexpr uint16_t kWeeklyPriceAverages[kPriceAverages] = {9, 13, 26, 52, 104, 13};
constexpr uint16_t kMonthlyPriceAverages[kPriceAverages] = {6, 12, 24, 48, 60, 120};

void WritePriceAverages(IndicatorParams* record, const uint16_t (&periods)[kPriceAverages])
{
    for (int k = 0; k < kPriceAverages; ++k) record->entries[kParamPriceAverage + k] = periods[k];
}

}  // namespace

void ResetIndicatorParamRecords(IndicatorParams records[kChartPeriods])
{
    IndicatorParams& daily = records[kPeriodDaily];
    for (int entry = 0; entry < kParamSpare; ++entry) daily.entries[entry] = kDailyDefaults[entry];
    // Whole records, spare entries included: the monthly copy first, then the weekly.
    records[kPeriodMonthly] = daily;
    records[kPeriodWeekly] = daily;
    WritePriceAverages(&records[kPeriodWeekly], kWeeklyPriceAverages);
    WritePriceAverages(&records[kPeriodMonthly], kMonthlyPriceAverages);
}

void ResetIndicatorParams()
{
    ResetIndicatorParamRecords(g_settings.indicatorParams);
}

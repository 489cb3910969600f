// The back-tester's restriction of the indicator computation: while a run
// is active, every computation (the chart slots' included) computes only the
// flagged periods and, within them, only the flagged indicators.
#pragma once

#include "analysis/IndicatorNeedMask.h"

#include <cstdint>

struct IndicatorRestriction {
    int32_t on;                              // non-zero while a back-test run is active
    int32_t periodFlags[kChartPeriods];      // daily, weekly, monthly: non-zero = computed
    IndicatorNeedMask mask;                  // the indicators computed in each flagged period
};

// Written by the back-tester only, and never while indicators are computed
// on other threads.
extern IndicatorRestriction g_indicatorRestriction;

// Start-up: restriction off, no flags.
void ClearIndicatorRestriction();
bool IsIndicatorRestrictionOn();

// Rules shared by every reader of a restriction (null = none).
// True when the period is computed: no restriction, or its period flag.
bool IsRestrictedPeriodWanted(const IndicatorRestriction* restriction, int period);
// True when the indicator of that flag is computed in the period: no
// restriction, or its period flag and its mask flag.
bool IsRestrictedFlagWanted(const IndicatorRestriction* restriction, int period, int flag);
// The same for the global restriction.
inline bool IsIndicatorPeriodWanted(int period)
{
    return IsRestrictedPeriodWanted(&g_indicatorRestriction, period);
}

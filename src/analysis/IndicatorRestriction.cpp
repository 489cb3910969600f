/*
 * Holds the one global restriction and answers whether a period or an indicator is to be computed;
 * without an active restriction everything is wanted.
 */
#include "analysis/IndicatorRestriction.h"

#include <cstring>

IndicatorRestriction g_indicatorRestriction = {};

void ClearIndicatorRestriction()
{
    memset(&g_indicatorRestriction, 0, sizeof g_indicatorRestriction);
}

bool IsIndicatorRestrictionOn()
{
    return g_indicatorRestriction.on != 0;
}

bool IsRestrictedPeriodWanted(const IndicatorRestriction* restriction, int period)
{
    if (!restriction || !restriction->on) return true;
    if (period < 0 || period >= kChartPeriods) return false;
    return restriction->periodFlags[period] != 0;
}

bool IsRestrictedFlagWanted(const IndicatorRestriction* restriction, int period, int flag)
{
    if (!IsRestrictedPeriodWanted(restriction, period)) return false;
    // The period test also passes when nothing is restricted, so this case must leave before the
    // mask is read.
    if (!restriction || !restriction->on) return true;
    if (flag < 0 || flag >= kIndicatorNeedFlags) return false;
    return restriction->mask.flags[period][flag] != 0;
}

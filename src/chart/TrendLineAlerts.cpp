#include "chart/TrendLineAlerts.h"

// There are no trend lines yet, so no line can have been crossed.
void CheckAllTrendLineAlerts() {}

#include "chart/ForecastBars.h"

// The main window keeps no chart slots yet, so no chart shows forecast bars.
bool SlotShowsForecastBars(const ChartContext&) { return false; }

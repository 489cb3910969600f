// Rank correlation index (RCI): the rank correlation of the last n closes
// with their age, in hundredths (-10000..10000). The rules of
// AverageKernels.h apply.
#pragma once

#include "analysis/ChartContext.h"

// Equal closes rank by age (the older lower). A period above 320 is taken as
// 320; below 2 there is no correlation and every bar is 5000. The first value
// is at bar n + 1 and the bars before take it (5000 when the series has
// n + 1 bars or fewer).
void ComputeRci(const PriceSeries* prices, IntSeries* out, int n, int from = 0);

// The lines of several periods over one series, each as ComputeRci gives it;
// long periods share one ranking of the series. A null output is skipped.
void ComputeRciLines(const PriceSeries* prices, IntSeries* const* outs, const int* periods, int lines, int from = 0);

// The rank correlation kernel as it was before its sliding order statistics:
// one ranked window moved by linear search and shift, the squared
// differences summed anew at every bar. Frozen here, with the small helpers
// it used, as the measure every faster form must equal bit for bit.
#pragma once

#include "analysis/ChartContext.h"

void ReferenceComputeRci(const PriceSeries* prices, IntSeries* out, int n);

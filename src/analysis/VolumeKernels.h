// Volume indicators: on-balance volume and the volume ratio. The rules of
// AverageKernels.h apply; the volume averages are in AverageKernels.h.
#pragma once

#include "analysis/ChartContext.h"

// On-balance volume in blocks of the stock's trading unit (1000 when the
// unit is below 1), or 10 or 100 units when the first 20 volumes add up to
// 200,000 or 2,000,000 shares or more. Each volume of the series stands for
// volumeUnit shares (a weekly or monthly series of a busy stock keeps
// larger units): the block is chosen and counted in shares, so the OBV is
// the same whatever unit the series is kept in. Looks the series' code up
// in the stock table and uses the thread's kernel scratch series. False
// (nothing written) when the stock is not in the table or the scratch
// cannot be had.
bool ComputeObv(const PriceSeries* prices, IntSeries* out, int32_t volumeUnit = 1);
// The block size ComputeObv uses for a trading unit and the sum of the
// first 20 volumes.
int32_t ObvBlockShares(int32_t tradingUnit, int64_t firstVolumes);

// Volume on rising closes against volume on falling closes over the n bars
// ending at each bar from n + 1 on, unchanged closes counting half to each;
// 10000 = 100 %, 50000 with no falling volume at all. Lead 10000.
void ComputeVolumeRatio(const PriceSeries* prices, IntSeries* out, int n, int from = 0);

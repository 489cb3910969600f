// Trend indicators: the pieces of the DMI and the parabolic SAR. The rules
// of AverageKernels.h apply.
#pragma once

#include "analysis/ChartContext.h"

// +DM and -DM per bar (yen): the larger of the high's rise and the low's
// fall goes to its own series, the other is 0; bar 0 is 0 in both.
// Per-bar kernels: with `from`, bars before it keep what they held.
void ComputeDirectionalMovement(const PriceSeries* prices, IntSeries* plus, IntSeries* minus, int from = 0);
// The largest of |high - low|, |high - previous close|, |low - previous
// close|; bar 0 takes |high - low|.
void ComputeTrueRange(const PriceSeries* prices, IntSeries* out, int from = 0);
// (a x 10000) / b in integers, 0 where b is 0; the count of a.
void RatioSeries(const IntSeries* a, const IntSeries* b, IntSeries* out, int from = 0);
// (|a - b| x 10000) / (a + b) in integers, 0 where a + b is 0; the count of a.
void DirectionalIndexSeries(const IntSeries* a, const IntSeries* b, IntSeries* out, int from = 0);

// The acceleration factor: from 0.02 by 0.02 while it is below 0.2.
constexpr double kSarStep = 0.02;
constexpr double kSarStepLimit = 0.2;
// SAR per bar and the position (0 rising with the SAR below, 1 falling with
// it above). Fewer than 3 bars: the SAR is the close and the position is
// not written.
void ComputeParabolicSar(const PriceSeries* prices, RealSeries* sar, IntSeries* position);

// The indicator kernels in their plain form: every window added up or
// scanned afresh at every bar, in the order the results depend on, and
// every quotient of integers an integer division. The kernels keep running
// sums and rolling extremes and divide in doubles instead; the comparison
// test holds them to these, bit for bit. Same arguments and rules as the
// kernels (AverageKernels.h); the scratch series are the reference's own.
#pragma once

#include "analysis/BandKernels.h"
#include "analysis/ChartContext.h"

void ReferenceAverageIntSeries(const IntSeries* in, IntSeries* out, int n);
void ReferenceAverageCloseInt(const PriceSeries* prices, IntSeries* out, int n);
void ReferenceComputeVolumeAverage(const PriceSeries* prices, IntSeries* out, int n);
void ReferenceAverageCloseReal(const PriceSeries* prices, RealSeries* out, int n);
void ReferenceAverageRealSeries(const RealSeries* in, RealSeries* out, int n);
void ReferenceEmaOfCloses(const PriceSeries* prices, IntSeries* out, int n);
void ReferenceEmaOfIntSeries(const IntSeries* in, IntSeries* out, int n);
void ReferenceScaledEmaOfCloses(const PriceSeries* prices, IntSeries* out, int n);
void ReferenceDeviationFromAverage(const PriceSeries* prices, const IntSeries* average, IntSeries* out);
void ReferenceComputeDeviationRate(const PriceSeries* prices, IntSeries* out, int n, int m);

void ReferenceComputeBollingerBands(const PriceSeries* prices, IntSeries* typical, const BollingerLines& lines, int n);
void ReferenceIchimokuConversionLine(const PriceSeries* prices, RealSeries* out);
void ReferenceIchimokuBaseLine(const PriceSeries* prices, RealSeries* out);
void ReferenceIchimokuLeadingSpan2(const PriceSeries* prices, RealSeries* out);

void ReferenceComputeRsi(const PriceSeries* prices, IntSeries* out, int n);
void ReferenceComputeStochastics(const PriceSeries* prices, IntSeries* k, int n, IntSeries* d, int m);
void ReferenceComputePsychological(const PriceSeries* prices, IntSeries* out, int n);
void ReferenceRatioToLagged(const IntSeries* in, IntSeries* out, int n);

void ReferenceComputeVolumeRatio(const PriceSeries* prices, IntSeries* out, int n);

void ReferenceRatioSeries(const IntSeries* a, const IntSeries* b, IntSeries* out);
void ReferenceDirectionalIndexSeries(const IntSeries* a, const IntSeries* b, IntSeries* out);

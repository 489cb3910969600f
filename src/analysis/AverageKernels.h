// Simple and exponential averages of prices, volumes and indicator series,
// the scaled average of the MACD, and the deviation rate of the close from
// an average.
//
// Shared rules of all kernels:
// - The output's count is the input's count (clamped to 0..5120); only
//   values below it are written, except the lead values named per kernel.
// - Integer results are doubles truncated toward zero (saturated beyond the
//   32-bit range); integer sums are 64-bit, so no sum wraps.
// - A window that is not yet full takes the first computed value (lead fill).
// - A period below 1 is taken as 1; a period longer than the series makes
//   the averages copy their input.
// - Window kernels must not write into their own input; the exponential
//   averages and DeviationFromAverage may.
// - Every series argument points at a full-size buffer.
// - The window kernels that take `from` compute only the bars from there on
//   when it lies beyond their first window (each of those values depends on
//   its window's bars alone, so it has the bits a whole computation gives);
//   the bars before it keep what they held. 0: every bar.
#pragma once

#include "analysis/ChartContext.h"

// trunc(sum / n), the same for the first window and later ones.
void AverageIntSeries(const IntSeries* in, IntSeries* out, int n, int from = 0);
// The first window trunc(sum / n), every later one trunc(sum / n + 0.5).
void AverageCloseInt(const PriceSeries* prices, IntSeries* out, int n, int from = 0);
// As AverageCloseInt on the volumes (shares, not scaled).
void ComputeVolumeAverage(const PriceSeries* prices, IntSeries* out, int n, int from = 0);
// ComputeVolumeAverage's value at a bar in shares, for a series whose
// volumes stand for volumeUnit shares each: the sums and the rounding are
// taken in shares, so a series kept in thousands gives what its volumes in
// shares give (beyond the 32-bit range too). 0 outside the series.
double VolumeAverageInSharesAt(const PriceSeries* prices, int32_t volumeUnit, int n, int bar);
void AverageCloseReal(const PriceSeries* prices, RealSeries* out, int n, int from = 0);
void AverageRealSeries(const RealSeries* in, RealSeries* out, int n, int from = 0);

// a = 2 / (n + 1); seeded with the truncated simple average of the first n
// values.
void EmaOfCloses(const PriceSeries* prices, IntSeries* out, int n);
void EmaOfIntSeries(const IntSeries* in, IntSeries* out, int n);
// EmaOfCloses of the prices and EmaOfIntSeries of in at once (the S-ROC's
// and the OBV's average), each with the bits it gets alone.
void EmasOfClosesAndIntSeries(const PriceSeries* prices, IntSeries* closesOut, int closesN, const IntSeries* in,
                              IntSeries* out, int n);
// The MACD's average: closes scaled by a power of two that lifts the highest
// close of bars 1..count-1 to at least 1,000,000 (factor 1 when no close
// there is positive).
void ScaledEmaOfCloses(const PriceSeries* prices, IntSeries* out, int n);
// Two of them at once (the MACD's short and long average), each with the
// bits it gets alone.
void ScaledEmasOfCloses(const PriceSeries* prices, IntSeries* outA, int nA, IntSeries* outB, int nB);
// One exponential average's output and period.
struct ChainAverage {
    IntSeries* out;
    int n;
};
// ScaledEmasOfCloses of the MACD's two and EmasOfClosesAndIntSeries of the
// S-ROC's and the OBV's averages at once, each with the bits it gets alone.
void MacdSrocAndObvAverages(const PriceSeries* prices, const ChainAverage& macdShort, const ChainAverage& macdLong,
                            const ChainAverage& sroc, const IntSeries* obv, const ChainAverage& obvAverage);
// The scale factor ScaledEmaOfCloses uses for this highest close.
int32_t MacdScaleFactor(int32_t highestClose);

// Per bar: (close x 10000) / average - 10000 in integers; from a close of
// 100,000 on ((close x 100) / average - 100) x 100; 0 where the average is
// below 1. The count is the average's.
void DeviationFromAverage(const PriceSeries* prices, const IntSeries* average, IntSeries* out, int from = 0);
// The deviation from the n-bar average of closes, plus the deviation from
// the m-bar average when m is 4 or more. Uses the thread's kernel scratch
// series; false (out unchanged) when they cannot be had.
bool ComputeDeviationRate(const PriceSeries* prices, IntSeries* out, int n, int m, int from = 0);

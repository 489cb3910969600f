// Oscillators: RSI, RCI (in its own file, included here), stochastics,
// psychological line and the ratio to a lagged value of S-ROC. Values are
// hundredths (10000 = 100 %). The rules of AverageKernels.h apply; the
// neutral lead values below are written even where the series is shorter
// than the window.
#pragma once

#include "analysis/ChartContext.h"
#include "analysis/RciKernel.h"

// Over the n close-to-close changes ending at each bar from n + 1 on:
// 100 - 100 / (1 + RS), clamped to 0..10000; bars before take the first
// value (5000 when the series has n + 1 bars or fewer).
void ComputeRsi(const PriceSeries* prices, IntSeries* out, int n, int from = 0);
// The RSI of a window of n changes from the sums of its rises and falls
// (whole yen, 0 or more), with the bits of the definition's steps.
int32_t RsiOfSums(int64_t up, int64_t down, int n);
// %K over n bars (lead 5000) and %D summing its numerators and ranges over m
// bars (lead 50). Uses the thread's kernel scratch series; false (nothing
// written) when they cannot be had.
bool ComputeStochastics(const PriceSeries* prices, IntSeries* k, int n, IntSeries* d, int m, int from = 0);
// Share of the last n close-to-close changes that did not fall (lead 5000).
void ComputePsychological(const PriceSeries* prices, IntSeries* out, int n, int from = 0);
// in[i] x 10000 / in[i - n] (lead 5000; 0 where the lagged value is 0).
void RatioToLagged(const IntSeries* in, IntSeries* out, int n);

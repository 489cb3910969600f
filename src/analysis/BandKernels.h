// Bollinger bands and the Ichimoku midpoint lines. The rules of
// AverageKernels.h apply.
#pragma once

#include "analysis/ChartContext.h"

// The seven lines of one Bollinger computation.
struct BollingerLines {
    RealSeries* centre;
    RealSeries* up1;
    RealSeries* down1;
    RealSeries* up2;
    RealSeries* down2;
    RealSeries* up3;
    RealSeries* down3;
};

// typical = (high + low + close) / 3 in integers for every bar; the centre
// is its n-bar average in doubles and the bands lie 1, 2 and 3 standard
// deviations (the n-bar average of the squared deviations) around it. The
// bands are written from bar n on; with fewer than n bars only the centre is
// written, as the typical price. Every output gets the bar count. Uses the
// thread's kernel scratch series; false (nothing written) when they cannot
// be had.
bool ComputeBollingerBands(const PriceSeries* prices, IntSeries* typical, const BollingerLines& lines, int n,
                           int from = 0);

// The Ichimoku lines before their shift: (highest high + lowest low) / 2
// over 9, 26 and 52 bars, computed from bar 30, 30 and 52 on and led back
// from there; 0.0 everywhere for series too short to reach that bar.
void IchimokuConversionLine(const PriceSeries* prices, RealSeries* out, int from = 0);
void IchimokuBaseLine(const PriceSeries* prices, RealSeries* out, int from = 0);
void IchimokuLeadingSpan2(const PriceSeries* prices, RealSeries* out, int from = 0);

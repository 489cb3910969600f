#include "chart/TrendLineDrawing_win.h"

// The trend-line table is not kept by this build yet (TrendLines.cpp reads
// no tline.dat): there are no lines to draw.
void DrawPaneTrendLines(HDC, const ChartSlot&, const ChartView&, int, int32_t, int32_t) {}

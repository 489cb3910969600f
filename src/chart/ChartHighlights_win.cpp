#include "chart/ChartHighlights_win.h"

// Signals, scenario marks, forecast bars and the back-tester's trades are
// not kept by this build yet: there is nothing to mark, and these draw
// nothing.
void DrawSignalStrip(HDC, const ChartSlot&, const ChartView&, int, int32_t, int32_t) {}
void DrawVolumeByPriceShading(HDC, const ChartSlot&, const ChartView&, int, int32_t, int32_t) {}
void DrawForecastBarBackground(HDC, const ChartSlot&, const ChartView&, int32_t, const ChartRect&) {}
void DrawTradeHighlightBar(HDC, const ChartSlot&, const ChartView&, int32_t, const ChartRect&) {}
void DrawTradeHighlightLines(HDC, const ChartSlot&, const ChartView&, int, int32_t) {}

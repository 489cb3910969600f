// The text measurer of the Windows build: extents of code page 932 text in
// the shared chart fonts, measured on a device context.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/TextMeasure.h"

#include <windows.h>

// The device context and the font of each ChartFont. A null font measures
// with whatever font the DC has selected.
struct GdiTextMeasure {
    HDC dc;
    HFONT fonts[2];   // indexed by ChartFont
};

// The shared UI font and UI fixed font on a DC.
GdiTextMeasure SharedChartFontsOn(HDC dc);
// A measurer reading the state, which must outlive it.
TextMeasurer GdiTextMeasurer(GdiTextMeasure* state);

// A RECT from a chart rectangle and back; the two have the same layout.
inline RECT ToRect(const ChartRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }
inline ChartRect ToChartRect(const RECT& rect)
{
    return ChartRect{static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top), static_cast<int32_t>(rect.right),
                     static_cast<int32_t>(rect.bottom)};
}

// PrepareChartLayout with captions measured in the shared fonts on the
// window's device context (the main window's, as the frame passes it).
int32_t PrepareChartLayoutOnWindow(HWND window, const ChartRect& chartRect, const ChartSlot& slot, ChartView* ctx,
                                   ChartLayoutSettings settings);

// Small helpers of the chart drawing files: palette colours, pens and
// brushes that live for one drawing call, a DC whose state is restored
// when a drawing call ends, and polylines from computed points.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/PanePlot.h"
#include "chart/TextMeasure_win.h"

#include <cstdint>

#include <windows.h>

static_assert(sizeof(POINT) == sizeof(ChartPoint) && offsetof(POINT, y) == offsetof(ChartPoint, y));

// Palette entry n of the live settings.
COLORREF PaletteColor(int entry);
// Indicator and average lines asked for one pixel are two pixels wide while
// the thick chart lines are on.
int ChartLineWidth(int requested);

// A pen or brush made for one drawing call and deleted when it ends.
struct OwnedPen {
    HPEN pen;
    OwnedPen(int style, int width, COLORREF color) : pen(CreatePen(style, width, color)) {}
    explicit OwnedPen(HPEN made) : pen(made) {}
    ~OwnedPen()
    {
        if (pen) DeleteObject(pen);
    }
    OwnedPen(const OwnedPen&) = delete;
    OwnedPen& operator=(const OwnedPen&) = delete;
};

struct OwnedBrush {
    HBRUSH brush;
    explicit OwnedBrush(COLORREF color) : brush(CreateSolidBrush(color)) {}
    ~OwnedBrush()
    {
        if (brush) DeleteObject(brush);
    }
    OwnedBrush(const OwnedBrush&) = delete;
    OwnedBrush& operator=(const OwnedBrush&) = delete;
};

// Saves the DC's whole state (objects, colours, modes, clip region) and
// restores it when the drawing call ends. Declared after the pens and
// brushes of the call, so that it ends first and they are no longer
// selected when they are deleted.
struct SavedDc {
    HDC dc;
    int saved;
    explicit SavedDc(HDC target) : dc(target), saved(SaveDC(target)) {}
    ~SavedDc() { RestoreDC(dc, saved); }
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;
};

// A geometric solid pen; styleFlags add its end caps, joins, inside frame.
HPEN CreateGeometricPen(int width, COLORREF color, DWORD styleFlags);
// Narrows the clip region to the rectangle (the SavedDc of the call
// restores the one before).
void ClipTo(HDC dc, const ChartRect& rect);
void SelectFont(HDC dc, HFONT font);
// The points joined by line segments: the first is a move, no pixel is set
// for a single point.
void DrawPolyline(HDC dc, const ChartPoint* points, int count);
void FillChartRect(HDC dc, const ChartRect& rect, HBRUSH brush);
// The pane of a chart, or null for a pane number outside the layout.
const PaneGeometry* PaneOf(const ChartView& ctx, int pane);

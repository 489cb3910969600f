// Small helpers of the chart drawing files: palette colours, pens and
// brushes that live for one drawing call, a DC whose state is restored
// when a drawing call ends, polylines from computed points, and batches
// that hand the segments or rectangles of one colour to GDI together.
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
// The points joined by line segments with the selected pen, penWidth
// pixels wide: the first is a move, no pixel is set for a single point.
// One-pixel segments with both ends inside the DC's clip rectangle set
// only pixels inside it, and are drawn with the clip lifted: GDI (under
// Wine) otherwise looks the clip region up again for every segment, a
// tenth of the time of a chart's paint. The pieces of a line meet as its
// segments do, each drawn from its first pixel and without its last.
void DrawPolyline(HDC dc, const ChartPoint* points, int count, int penWidth);
void FillChartRect(HDC dc, const ChartRect& rect, HBRUSH brush);

// A pen for lines along a row or a column of the given width: a one-pixel
// pen is cosmetic, since a one-pixel geometric pen sets the same pixels on
// such lines (not always on slanted ones) but makes GDI (under Wine) gather
// a batch of segments into a region before drawing it, which takes time
// growing with the square of the segments; wider pens are geometric with
// the given end caps and joins.
HPEN CreateLinePen(int width, COLORREF color, DWORD geometricStyleFlags);

// The things of one colour a chart draws for every bar (wicks, bodies,
// ticks, volume bars, marks) go to GDI in batches: every GDI call costs
// more than the few pixels of a bar, under Wine above all. A batch draws
// itself when it is full and when flushed, with its own pen or brush.
constexpr int kBatchCapacity = 512;

// Segments, each from its first point to its second with the last pixel
// left out as LineTo leaves it, drawn with one PolyPolyline per batch.
struct SegmentBatch {
    HDC dc;
    HPEN pen;
    int count;
    ChartPoint ends[2 * kBatchCapacity];
};
void StartSegmentBatch(SegmentBatch* batch, HDC dc, HPEN pen);
void AddSegment(SegmentBatch* batch, ChartPoint from, ChartPoint to);
void FlushSegments(SegmentBatch* batch);

// Rectangles, each filled as FillRect fills it (right and bottom edges
// left out), with one brush selection per batch.
struct RectBatch {
    HDC dc;
    HBRUSH brush;
    int count;
    ChartRect rects[kBatchCapacity];
};
void StartRectBatch(RectBatch* batch, HDC dc, HBRUSH brush);
void AddRect(RectBatch* batch, const ChartRect& rect);
void FlushRects(RectBatch* batch);

// Dotted lines along a row or a column with the pixels a one-pixel PS_DOT
// pen sets over an opaque background: three pixels of the dots' colour and
// three of the gaps' colour in turn, counted from the line's first pixel,
// the last pixel left out as LineTo leaves it. They are filled from a
// pattern brush in one call, as GDI draws a dotted line dash by dash, which
// (under Wine) takes ten times as long. A colour that is not a plain RGB
// value (a palette index and the like, from a damaged settings file) is
// left to a dotted pen, which resolves it as GDI does.
enum class DottedLineAxis { kRow, kColumn };
struct DottedLine {
    HBRUSH pattern;   // null: drawn with a dotted pen
    COLORREF dots;
    COLORREF gaps;

    DottedLine(COLORREF dotColor, COLORREF gapColor, DottedLineAxis axis);
    ~DottedLine()
    {
        if (pattern) DeleteObject(pattern);
    }
    DottedLine(const DottedLine&) = delete;
    DottedLine& operator=(const DottedLine&) = delete;
};
// The line from (fromX, y) towards (toX, y), either way; the line must be
// made for rows.
void DrawDottedRow(HDC dc, const DottedLine& line, int32_t fromX, int32_t toX, int32_t y);
// The line from (x, fromY) towards (x, toY), either way; the line must be
// made for columns.
void DrawDottedColumn(HDC dc, const DottedLine& line, int32_t x, int32_t fromY, int32_t toY);

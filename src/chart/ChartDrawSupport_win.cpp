#include "chart/ChartDrawSupport_win.h"

#include "analysis/ChartContext.h"
#include "stockdb/SettingsImage.h"

#include <array>

namespace {

// The point counts of a PolyPolyline of separate segments.
constexpr std::array<DWORD, kBatchCapacity> kTwoPointsEach = [] {
    std::array<DWORD, kBatchCapacity> counts = {};
    counts.fill(2);
    return counts;
}();

// A dotted pen's dash and gap, in pixels.
constexpr int kDotLength = 3;
constexpr int kDotPeriod = 2 * kDotLength;

DWORD DibPixel(COLORREF color) { return static_cast<DWORD>(GetRValue(color)) << 16 | GetGValue(color) << 8 | GetBValue(color); }

// The pixels of a line along one axis from `from` towards `to`, the last
// left out: the span [start, end) it covers and the pattern origin that
// puts the first dot on its first pixel (a line drawn backwards counts its
// dots from its upper end).
struct DottedSpan {
    int32_t start;
    int32_t end;
    int32_t origin;
};

DottedSpan DottedSpanOf(int32_t from, int32_t to)
{
    if (to >= from) return DottedSpan{from, to, from};
    return DottedSpan{to + 1, from + 1, from + 1 - kDotLength};
}

// An origin within the pattern's period that starts it on the same pixels.
int32_t PatternPhase(int32_t origin) { return (origin % kDotPeriod + kDotPeriod) % kDotPeriod; }

// Fills a span with the brush's pattern started at the origin, leaving the
// DC's brush and brush origin as they were.
void FillDotted(HDC dc, HBRUSH brush, int32_t left, int32_t top, int32_t width, int32_t height, int32_t originX,
                int32_t originY)
{
    if (width <= 0 || height <= 0) return;
    POINT previousOrigin;
    SetBrushOrgEx(dc, PatternPhase(originX), PatternPhase(originY), &previousOrigin);
    HGDIOBJ previous = SelectObject(dc, brush);
    PatBlt(dc, left, top, width, height, PATCOPY);
    SelectObject(dc, previous);
    SetBrushOrgEx(dc, previousOrigin.x, previousOrigin.y, nullptr);
}

// The runs of a polyline's segments that lie inside the rectangle, or
// those that do not; true when it has runs of the other kind.
bool DrawPolylineRuns(HDC dc, const ChartPoint* points, int count, const ChartRect& rect, bool inside)
{
    bool others = false;
    for (int from = 0; from < count - 1;) {
        bool runInside = false;
        const int end = PolylineRunEnd(points, count, from, rect, &runInside);
        if (runInside == inside) Polyline(dc, reinterpret_cast<const POINT*>(points + from), end - from + 1);
        else others = true;
        from = end;
    }
    return others;
}

}  // namespace

COLORREF PaletteColor(int entry)
{
    return entry >= 0 && entry < kPaletteEntries ? g_settings.palette[entry] : 0;
}

int ChartLineWidth(int requested) { return requested == 1 && g_settings.thickChartLines ? 2 : requested; }

HPEN CreateGeometricPen(int width, COLORREF color, DWORD styleFlags)
{
    LOGBRUSH brush = {BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | styleFlags, static_cast<DWORD>(width), &brush, 0, nullptr);
}

HPEN CreateLinePen(int width, COLORREF color, DWORD geometricStyleFlags)
{
    return width <= 1 ? CreatePen(PS_SOLID, 1, color) : CreateGeometricPen(width, color, geometricStyleFlags);
}

void ClipTo(HDC dc, const ChartRect& rect) { IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom); }

void SelectFont(HDC dc, HFONT font)
{
    if (font) SelectObject(dc, font);
}

void DrawPolyline(HDC dc, const ChartPoint* points, int count, int penWidth)
{
    if (count < 2) return;
    RECT clip;
    if (penWidth > 1 || GetClipBox(dc, &clip) != SIMPLEREGION) {
        Polyline(dc, reinterpret_cast<const POINT*>(points), count);
        return;
    }
    const ChartRect inside = ToChartRect(clip);
    if (!DrawPolylineRuns(dc, points, count, inside, false)) return;
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    DrawPolylineRuns(dc, points, count, inside, true);
    RestoreDC(dc, saved);
}

void FillChartRect(HDC dc, const ChartRect& rect, HBRUSH brush)
{
    const RECT area = ToRect(rect);
    FillRect(dc, &area, brush);
}

void StartSegmentBatch(SegmentBatch* batch, HDC dc, HPEN pen)
{
    batch->dc = dc;
    batch->pen = pen;
    batch->count = 0;
}

void AddSegment(SegmentBatch* batch, ChartPoint from, ChartPoint to)
{
    if (batch->count == kBatchCapacity) FlushSegments(batch);
    batch->ends[2 * batch->count] = from;
    batch->ends[2 * batch->count + 1] = to;
    ++batch->count;
}

void FlushSegments(SegmentBatch* batch)
{
    if (batch->count == 0) return;
    HGDIOBJ previous = SelectObject(batch->dc, batch->pen);
    PolyPolyline(batch->dc, reinterpret_cast<const POINT*>(batch->ends), kTwoPointsEach.data(),
                 static_cast<DWORD>(batch->count));
    SelectObject(batch->dc, previous);
    batch->count = 0;
}

void StartRectBatch(RectBatch* batch, HDC dc, HBRUSH brush)
{
    batch->dc = dc;
    batch->brush = brush;
    batch->count = 0;
}

void AddRect(RectBatch* batch, const ChartRect& rect)
{
    if (batch->count == kBatchCapacity) FlushRects(batch);
    batch->rects[batch->count++] = rect;
}

// PatBlt with the brush selected once: what FillRect does for each
// rectangle, without selecting the brush twice around every one.
void FlushRects(RectBatch* batch)
{
    if (batch->count == 0) return;
    HGDIOBJ previous = SelectObject(batch->dc, batch->brush);
    for (int k = 0; k < batch->count; ++k) {
        const ChartRect& rect = batch->rects[k];
        PatBlt(batch->dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
    }
    SelectObject(batch->dc, previous);
    batch->count = 0;
}

namespace {

bool IsPlainRgb(COLORREF color) { return (color >> 24) == 0; }

HBRUSH CreateDottedLinePattern(COLORREF dots, COLORREF gaps, DottedLineAxis axis)
{
    struct {
        BITMAPINFOHEADER header;
        DWORD pixels[kDotPeriod];
    } pattern = {};
    const bool alongRow = axis == DottedLineAxis::kRow;
    pattern.header.biSize = sizeof pattern.header;
    pattern.header.biWidth = alongRow ? kDotPeriod : 1;
    pattern.header.biHeight = alongRow ? -1 : -kDotPeriod;   // top-down
    pattern.header.biPlanes = 1;
    pattern.header.biBitCount = 32;
    pattern.header.biCompression = BI_RGB;
    for (int k = 0; k < kDotPeriod; ++k) pattern.pixels[k] = DibPixel(k < kDotLength ? dots : gaps);
    return CreateDIBPatternBrushPt(&pattern, DIB_RGB_COLORS);
}

// What the chart drew before the pattern fills, for colours only a pen resolves.
void DrawWithDottedPen(HDC dc, const DottedLine& line, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    OwnedPen pen(PS_DOT, 1, line.dots);
    HGDIOBJ previous = SelectObject(dc, pen.pen);
    const int mode = SetBkMode(dc, OPAQUE);
    const COLORREF background = SetBkColor(dc, line.gaps);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SetBkColor(dc, background);
    SetBkMode(dc, mode);
    SelectObject(dc, previous);
}

}  // namespace

DottedLine::DottedLine(COLORREF dotColor, COLORREF gapColor, DottedLineAxis axis)
    : pattern(IsPlainRgb(dotColor) && IsPlainRgb(gapColor) ? CreateDottedLinePattern(dotColor, gapColor, axis) : nullptr),
      dots(dotColor),
      gaps(gapColor)
{
}

void DrawDottedRow(HDC dc, const DottedLine& line, int32_t fromX, int32_t toX, int32_t y)
{
    if (!line.pattern) {
        DrawWithDottedPen(dc, line, fromX, y, toX, y);
        return;
    }
    const DottedSpan span = DottedSpanOf(fromX, toX);
    FillDotted(dc, line.pattern, span.start, y, span.end - span.start, 1, span.origin, 0);
}

void DrawDottedColumn(HDC dc, const DottedLine& line, int32_t x, int32_t fromY, int32_t toY)
{
    if (!line.pattern) {
        DrawWithDottedPen(dc, line, x, fromY, x, toY);
        return;
    }
    const DottedSpan span = DottedSpanOf(fromY, toY);
    FillDotted(dc, line.pattern, x, span.start, 1, span.end - span.start, 0, span.origin);
}

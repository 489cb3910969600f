#include "chart/PricePane_win.h"

#include "analysis/ChartContext.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartMarks_win.h"
#include "chart/ChartHighlights_win.h"
#include "chart/PaneScale_win.h"
#include "chart/PriceScale.h"
#include "chart/Scales.h"
#include "chart/SharedGdi_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

namespace {

// Palette entries of the price panes.
enum : int {
    kBackgroundColor = 0,
    kStripRuleColor = 1,
    kRisingColor = 2,
    kFallingColor = 3,
    kBaseLineColor = 12,
    kConversionLineColor = 13,
    kSpan1Color = 14,
    kSpan2Color = 15,
    kLaggingColor = 16,
    kPaneCloudUp = 17,
    kCandleCloudUp = 18,
    kFirstAverageColor = 19,
    kBollingerCentreColor = 58,
    kFirstBandColor = 59,
    kParabolicSellColor = 62,
    kParabolicBuyColor = 63,
    kPaneCloudDown = 66,
    kCandleCloudDown = 67,
};

constexpr uint32_t kOptionCloudInCandles = 1u << 7;
constexpr uint32_t kOptionVolumeShading = 1u << 8;
// The signal strip's five rules, 5 pixels apart from one below its top.
constexpr int kStripRules = 5;
constexpr int kStripRuleSpacing = 5;

void DrawSignalStripRules(HDC dc, const PaneGeometry& geometry)
{
    const ChartRect& frame = geometry.plotFrameRect;
    OwnedPen pen(PS_SOLID, 1, PaletteColor(kStripRuleColor));
    HGDIOBJ previous = SelectObject(dc, pen.pen);
    for (int rule = 0; rule < kStripRules; ++rule) {
        const int y = frame.top + 1 + rule * kStripRuleSpacing;
        MoveToEx(dc, frame.left + 1, y, nullptr);
        LineTo(dc, frame.right - 2, y);
    }
    SelectObject(dc, previous);
}

// The candles of up to kBatchCapacity bars, each kind of stroke of a colour
// gathered for one GDI call. Candles of different bars never overlap (the
// bar pitch leaves a gap beside every body), so only the order of each
// candle's own strokes counts: its wick first, then its body over it. A
// hollow body is filled in the rising colour and its inside then in the
// background, which leaves the frame a FrameRect around a background fill
// leaves.
struct CandleBatch {
    SegmentBatch risingWicks;
    SegmentBatch fallingWicks;
    RectBatch risingBodies;
    RectBatch hollowInsides;
    RectBatch fallingBodies;
};

struct CandleColors {
    OwnedPen risingPen;
    OwnedPen fallingPen;
    OwnedBrush risingBrush;
    OwnedBrush fallingBrush;
    OwnedBrush hollowBrush;

    explicit CandleColors(int wickWidth)
        : risingPen(CreateLinePen(wickWidth, PaletteColor(kRisingColor), PS_ENDCAP_FLAT | PS_INSIDEFRAME)),
          fallingPen(CreateLinePen(wickWidth, PaletteColor(kFallingColor), PS_ENDCAP_FLAT | PS_INSIDEFRAME)),
          risingBrush(PaletteColor(kRisingColor)),
          fallingBrush(PaletteColor(kFallingColor)),
          hollowBrush(PaletteColor(kBackgroundColor))
    {
    }
};

void StartCandleBatch(CandleBatch* batch, HDC dc, const CandleColors& colors)
{
    StartSegmentBatch(&batch->risingWicks, dc, colors.risingPen.pen);
    StartSegmentBatch(&batch->fallingWicks, dc, colors.fallingPen.pen);
    StartRectBatch(&batch->risingBodies, dc, colors.risingBrush.brush);
    StartRectBatch(&batch->hollowInsides, dc, colors.hollowBrush.brush);
    StartRectBatch(&batch->fallingBodies, dc, colors.fallingBrush.brush);
}

void AddCandle(CandleBatch* batch, const CandleShape& candle)
{
    const ChartPoint top = {candle.x, candle.wickTop}, bottom = {candle.x, candle.wickBottom};
    if (candle.rising) {
        AddSegment(&batch->risingWicks, top, bottom);
        AddRect(&batch->risingBodies, candle.body);
        const ChartRect inside = HollowBodyInside(candle.body);
        if (RectWidth(inside) > 0 && RectHeight(inside) > 0) AddRect(&batch->hollowInsides, inside);
    } else {
        AddSegment(&batch->fallingWicks, top, bottom);
        AddRect(&batch->fallingBodies, candle.body);
    }
}

void FlushCandleBatch(CandleBatch* batch)
{
    FlushSegments(&batch->risingWicks);
    FlushSegments(&batch->fallingWicks);
    FlushRects(&batch->risingBodies);
    FlushRects(&batch->hollowInsides);
    FlushRects(&batch->fallingBodies);
}

// Averages, Bollinger lines and the parabolic SAR that the candle pane's
// options ask for.
void DrawCandleOverlays(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const uint32_t options = slot.paneOptions[pane];
    const ChartPeriodBlock& block = ctx.periods[SlotPeriod(slot)];
    const uint16_t* params = block.params.entries;
    for (int average = 0; average < kPriceAverages; ++average) {
        if (!(options & (1u << average))) continue;
        DrawRealSeriesLine(dc, slot, ctx, pane, first, last, block.realSeries[kRealPriceAverage + average],
                           kFirstAverageColor + average, 1, params[kParamPriceAverage + average]);
    }
    const int32_t bandWarmUp = params[kParamBollinger];
    if (options & kOptionBollingerCentre) {
        DrawRealSeriesLine(dc, slot, ctx, pane, first, last, block.realSeries[kRealBollingerCentre],
                           kBollingerCentreColor, 1, bandWarmUp);
    }
    const uint32_t bandBits[3] = {kOptionBand1, kOptionBand2, kOptionBand3};
    for (int band = 0; band < 3; ++band) {
        if (!(options & bandBits[band])) continue;
        for (int side = 0; side < 2; ++side) {   // the upper band, then the lower one
            DrawRealSeriesLine(dc, slot, ctx, pane, first, last, block.realSeries[kRealBollingerUp1 + 2 * band + side],
                               kFirstBandColor + band, 1, bandWarmUp);
        }
    }
    if (options & kOptionParabolic) DrawParabolic(dc, slot, ctx, pane, first, last);
}

void PolylineInPlot(HDC dc, const ChartView& ctx, int pane, int paletteIndex, int width, const ChartPoint* points,
                    int count)
{
    const int penWidth = ChartLineWidth(width);
    OwnedPen pen(PS_SOLID, penWidth, PaletteColor(paletteIndex));
    SavedDc saved(dc);
    SelectObject(dc, pen.pen);
    ClipTo(dc, ctx.layout.panes[pane].plotRect);
    DrawPolyline(dc, points, count, penWidth);
}

// One colour of the cloud: a brush and a pen of it, so that neighbouring
// pieces meet without gaps.
struct CloudColor {
    OwnedBrush brush;
    OwnedPen pen;
    explicit CloudColor(COLORREF color) : brush(color), pen(PS_SOLID, 1, color) {}
};

struct CloudPainter {
    HDC dc;
    CloudColor up;
    CloudColor down;
};

// A run of pieces of one colour as one polygon: its fill covers what the
// pieces' fills cover between their shared sides, and its outline runs
// along their outer edges in their own directions; each later run (to the
// left) is drawn over the one before, as each later piece was.
void PaintCloudRun(const CloudRun& run, void* context)
{
    CloudPainter& painter = *static_cast<CloudPainter*>(context);
    const CloudColor& color = run.span1Above ? painter.up : painter.down;
    SelectObject(painter.dc, color.brush.brush);
    SelectObject(painter.dc, color.pen.pen);
    Polygon(painter.dc, reinterpret_cast<const POINT*>(run.corners), run.count);
}

// The pixels Arc sets for one parabolic mark, as runs along the rows of
// its box from the box's top-left corner. Every mark of a chart has a box
// of the same size and Arc sets the same pixels wherever the box lies, so
// one ellipse drawn into a small bitmap gives the pixels of all of them,
// and the marks of a colour become one batch of segments.
constexpr int kStampMargin = 2;   // room around the box, should an arc reach past it
constexpr int kMaxStampColumns = kMaxBarWidth + 2 * kStampMargin;
constexpr int kMaxStampRows = 4 + 2 * kStampMargin;   // marks are 2 or 4 pixels high
constexpr int kMaxStampRuns = (kMaxStampColumns + 1) / 2 * kMaxStampRows;

struct MarkStamp {
    int32_t width;
    int32_t height;
    int count;
    ChartPoint ends[2 * kMaxStampRuns];   // each run from its first pixel to the one past its last
};

// An arc that ends where it starts: the whole ellipse, unfilled.
void DrawMarkEllipse(HDC dc, const ChartRect& box)
{
    const int middle = box.top + (box.bottom - box.top) / 2;
    Arc(dc, box.left, box.top, box.right, box.bottom, box.right, middle, box.right, middle);
}

void AddStampRuns(const uint32_t* pixels, int columns, int rows, MarkStamp* stamp)
{
    for (int y = 0; y < rows; ++y) {
        const uint32_t* row = pixels + y * columns;
        for (int x = 0; x < columns; ++x) {
            if (!row[x]) continue;
            const int start = x;
            while (x < columns && row[x]) ++x;
            stamp->ends[2 * stamp->count] = ChartPoint{start - kStampMargin, y - kStampMargin};
            stamp->ends[2 * stamp->count + 1] = ChartPoint{x - kStampMargin, y - kStampMargin};
            ++stamp->count;
        }
    }
}

// False when the box is larger than any mark's or the bitmap could not be made.
bool MakeMarkStamp(HDC dc, int32_t width, int32_t height, MarkStamp* stamp)
{
    stamp->width = width;
    stamp->height = height;
    stamp->count = 0;
    const int columns = width + 2 * kStampMargin, rows = height + 2 * kStampMargin;
    if (width < 0 || height < 0 || columns > kMaxStampColumns || rows > kMaxStampRows) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = columns;
    info.bmiHeader.biHeight = -rows;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memory = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bitmap = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    const bool made = bitmap && bits;
    if (made) {
        OwnedPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
        HGDIOBJ previousPen = SelectObject(memory, pen.pen);
        DrawMarkEllipse(memory, ChartRect{kStampMargin, kStampMargin, kStampMargin + width, kStampMargin + height});
        GdiFlush();
        AddStampRuns(static_cast<const uint32_t*>(bits), columns, rows, stamp);
        SelectObject(memory, previousPen);
        SelectObject(memory, previousBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    return made;
}

struct ParabolicPainter {
    HDC dc;
    OwnedPen sell;
    OwnedPen buy;
    bool stamped;
    MarkStamp stamp;
    SegmentBatch sellMarks;
    SegmentBatch buyMarks;

    explicit ParabolicPainter(HDC target)
        : dc(target),
          sell(PS_SOLID, 1, PaletteColor(kParabolicSellColor)),
          buy(PS_SOLID, 1, PaletteColor(kParabolicBuyColor)),
          stamped(false)
    {
        stamp.width = -1;   // no stamp made yet
        stamp.height = -1;
        stamp.count = 0;
        StartSegmentBatch(&sellMarks, dc, sell.pen);
        StartSegmentBatch(&buyMarks, dc, buy.pen);
    }
};

void PaintParabolicMark(const ParabolicMark& mark, void* context)
{
    ParabolicPainter& painter = *static_cast<ParabolicPainter*>(context);
    const ChartRect& box = mark.box;
    const int32_t width = box.right - box.left, height = box.bottom - box.top;
    if (width != painter.stamp.width || height != painter.stamp.height)
        painter.stamped = MakeMarkStamp(painter.dc, width, height, &painter.stamp);
    if (!painter.stamped) {
        SelectObject(painter.dc, mark.sellSide ? painter.sell.pen : painter.buy.pen);
        DrawMarkEllipse(painter.dc, box);
        return;
    }
    SegmentBatch* marks = mark.sellSide ? &painter.sellMarks : &painter.buyMarks;
    const MarkStamp& stamp = painter.stamp;
    for (int k = 0; k < stamp.count; ++k) {
        const ChartPoint& from = stamp.ends[2 * k];
        const ChartPoint& to = stamp.ends[2 * k + 1];
        AddSegment(marks, ChartPoint{box.left + from.x, box.top + from.y}, ChartPoint{box.left + to.x, box.top + to.y});
    }
}

}  // namespace

void DrawRealSeriesLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                        int32_t last, const RealSeries* series, int paletteIndex, int width, int32_t warmUp)
{
    if (!PaneOf(ctx, pane)) return;
    ChartPoint points[kMaxPlotPoints];
    const int count = RealSeriesLinePoints(slot, ctx, pane, last, UnshiftedLineLowest(first, warmUp), 0, series, points);
    PolylineInPlot(dc, ctx, pane, paletteIndex, width, points, count);
}

void DrawShiftedSeriesLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first,
                           int32_t last, const RealSeries* series, int paletteIndex, int width, int32_t shift,
                           int32_t minBar)
{
    if (!PaneOf(ctx, pane)) return;
    ChartPoint points[kMaxPlotPoints];
    const int32_t lowest = ShiftedLineLowest(first, shift, minBar);
    const int count = RealSeriesLinePoints(slot, ctx, pane, last, lowest, shift, series, points);
    PolylineInPlot(dc, ctx, pane, paletteIndex, width, points, count);
}

void DrawIchimokuCloud(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                       int upPalette, int downPalette)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    CloudPainter painter = {dc, CloudColor(PaletteColor(upPalette)), CloudColor(PaletteColor(downPalette))};
    SavedDc saved(dc);
    ClipTo(dc, geometry->plotRect);
    SetPolyFillMode(dc, ALTERNATE);
    ComputeCloudRuns(slot, ctx, pane, first, last, CloudRunSink{PaintCloudRun, &painter});
}

void DrawIchimokuPane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                      bool cloudOnly)
{
    DrawIchimokuCloud(dc, slot, ctx, pane, first, last, cloudOnly ? kCandleCloudUp : kPaneCloudUp,
                      cloudOnly ? kCandleCloudDown : kPaneCloudDown);
    if (cloudOnly) return;
    RealSeries* const* series = ctx.periods[SlotPeriod(slot)].realSeries;
    DrawShiftedSeriesLine(dc, slot, ctx, pane, first, last, series[kRealIchimokuSpan1], kSpan1Color, 1, kIchimokuShift,
                          kIchimokuSpan1From);
    DrawShiftedSeriesLine(dc, slot, ctx, pane, first, last, series[kRealIchimokuSpan2], kSpan2Color, 1, kIchimokuShift,
                          kIchimokuSpan2From);
    DrawShiftedSeriesLine(dc, slot, ctx, pane, first, last, series[kRealIchimokuBase], kBaseLineColor, 1, 0,
                          kIchimokuLineFrom);
    DrawShiftedSeriesLine(dc, slot, ctx, pane, first, last, series[kRealIchimokuConversion], kConversionLineColor, 1, 0,
                          kIchimokuLineFrom);
    DrawShiftedSeriesLine(dc, slot, ctx, pane, first, last, series[kRealIchimokuLagging], kLaggingColor, 1,
                          -kIchimokuShift, kIchimokuShift);
}

void DrawParabolic(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    ParabolicPainter painter(dc);
    SavedDc saved(dc);
    ClipTo(dc, geometry->plotRect);
    ComputeParabolicMarks(slot, ctx, pane, first, last, ParabolicMarkSink{PaintParabolicMark, &painter});
    // Marks of different bars never overlap: the order of the colours is free.
    FlushSegments(&painter.sellMarks);
    FlushSegments(&painter.buyMarks);
}

void DrawCandles(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    const CandleColors colors(ctx.layout.lineWidth);
    SavedDc saved(dc);
    const BarWalk walk = WalkBars(first, last, DisplayedBarCount(slot, ctx));
    // The highlights lie behind the candles of their bars.
    for (int32_t bar = walk.from; bar >= walk.to; --bar) DrawTradeHighlightBar(dc, slot, ctx, bar, geometry->plotRect);
    CandleBatch batch;
    StartCandleBatch(&batch, dc, colors);
    int inBatch = 0;
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        AddCandle(&batch, CandleAt(slot, ctx, pane, last, bar));
        // Every batch holds at most one stroke per candle: flushed together
        // before any of them fills up, they keep each candle's order.
        if (++inBatch == kBatchCapacity) {
            FlushCandleBatch(&batch);
            inBatch = 0;
        }
    }
    FlushCandleBatch(&batch);
}

void DrawPricePane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    const int stockIndex = FindStockIndex(slot.code);
    if (!geometry || stockIndex < 0) return;
    SavedDc saved(dc);
    SelectFont(dc, g_sharedGdi.uiFixedFont);
    ClipTo(dc, geometry->paneRect);
    if (g_settings.gridAtEveryTick && HasTickGrid(stockIndex, slot.code)) DrawTickGrid(dc, slot, ctx, pane);
    else DrawPriceGrid(dc, slot, ctx, pane);
    if (geometry->plotRect.top != geometry->plotFrameRect.top) DrawSignalStripRules(dc, *geometry);
    ClipTo(dc, geometry->plotRect);
    const BarWalk walk = WalkBars(first, last, DisplayedBarCount(slot, ctx));
    for (int32_t bar = walk.from; bar >= walk.to; --bar) DrawForecastBarBackground(dc, slot, ctx, bar, geometry->plotRect);
    const bool candles = slot.paneKinds[pane] == kPaneCandles;
    const uint32_t options = slot.paneOptions[pane];
    if (candles) {
        if (options & kOptionCloudInCandles) DrawIchimokuCloud(dc, slot, ctx, pane, first, last, kCandleCloudUp, kCandleCloudDown);
        if (options & kOptionVolumeShading) DrawVolumeByPriceShading(dc, slot, ctx, pane, first, last);
    } else {
        DrawIchimokuPane(dc, slot, ctx, pane, first, last, false);
    }
    DrawCandles(dc, slot, ctx, pane, first, last);
    if (candles) DrawCandleOverlays(dc, slot, ctx, pane, first, last);
    DrawTradeHighlightLines(dc, slot, ctx, pane, last);
}

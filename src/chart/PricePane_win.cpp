#include "chart/PricePane_win.h"

#include "analysis/ChartContext.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartDraw_win.h"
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

// Wicks in the colour of their candle, lines of the layout's width; the
// brushes of the candle bodies beside them.
struct WickPainter {
    HDC dc;
    OwnedPen risingPen;
    OwnedPen fallingPen;
    OwnedBrush risingBrush;
    OwnedBrush fallingBrush;

    WickPainter(HDC target, int width)
        : dc(target),
          risingPen(CreateGeometricPen(width, PaletteColor(kRisingColor), PS_ENDCAP_FLAT | PS_INSIDEFRAME)),
          fallingPen(CreateGeometricPen(width, PaletteColor(kFallingColor), PS_ENDCAP_FLAT | PS_INSIDEFRAME)),
          risingBrush(PaletteColor(kRisingColor)),
          fallingBrush(PaletteColor(kFallingColor))
    {
    }

    void Draw(const CandleShape& candle)
    {
        SelectObject(dc, candle.rising ? risingPen.pen : fallingPen.pen);
        MoveToEx(dc, candle.x, candle.wickTop, nullptr);
        LineTo(dc, candle.x, candle.wickBottom);
    }
};

void DrawCandles(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                 const ChartRect& plot)
{
    WickPainter wicks(dc, ctx.layout.lineWidth);
    OwnedBrush hollow(PaletteColor(kBackgroundColor));
    SavedDc saved(dc);
    const BarWalk walk = WalkBars(first, last, DisplayedBarCount(slot, ctx));
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        DrawTradeHighlightBar(dc, slot, ctx, bar, plot);
        const CandleShape candle = CandleAt(slot, ctx, pane, last, bar);
        wicks.Draw(candle);
        if (candle.rising) {
            FillChartRect(dc, candle.body, hollow.brush);
            const RECT body = ToRect(candle.body);
            FrameRect(dc, &body, wicks.risingBrush.brush);
        } else {
            FillChartRect(dc, candle.body, wicks.fallingBrush.brush);
        }
    }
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
    OwnedPen pen(PS_SOLID, ChartLineWidth(width), PaletteColor(paletteIndex));
    SavedDc saved(dc);
    SelectObject(dc, pen.pen);
    ClipTo(dc, ctx.layout.panes[pane].plotRect);
    DrawPolyline(dc, points, count);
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

void PaintCloudQuad(const CloudQuad& quad, void* context)
{
    CloudPainter& painter = *static_cast<CloudPainter*>(context);
    const CloudColor& color = quad.span1Above ? painter.up : painter.down;
    SelectObject(painter.dc, color.brush.brush);
    SelectObject(painter.dc, color.pen.pen);
    Polygon(painter.dc, reinterpret_cast<const POINT*>(quad.corners), 4);
}

struct ParabolicPainter {
    HDC dc;
    OwnedPen sell;
    OwnedPen buy;
};

void PaintParabolicMark(const ParabolicMark& mark, void* context)
{
    ParabolicPainter& painter = *static_cast<ParabolicPainter*>(context);
    SelectObject(painter.dc, mark.sellSide ? painter.sell.pen : painter.buy.pen);
    const ChartRect& box = mark.box;
    const int middle = box.top + (box.bottom - box.top) / 2;
    // An arc that ends where it starts: the whole ellipse, unfilled.
    Arc(painter.dc, box.left, box.top, box.right, box.bottom, box.right, middle, box.right, middle);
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
    ComputeCloudQuads(slot, ctx, pane, first, last, CloudQuadSink{PaintCloudQuad, &painter});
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
    ParabolicPainter painter = {dc, OwnedPen(PS_SOLID, 1, PaletteColor(kParabolicSellColor)),
                                OwnedPen(PS_SOLID, 1, PaletteColor(kParabolicBuyColor))};
    SavedDc saved(dc);
    ClipTo(dc, geometry->plotRect);
    ComputeParabolicMarks(slot, ctx, pane, first, last, ParabolicMarkSink{PaintParabolicMark, &painter});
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
    DrawCandles(dc, slot, ctx, pane, first, last, geometry->plotRect);
    if (candles) DrawCandleOverlays(dc, slot, ctx, pane, first, last);
    DrawTradeHighlightLines(dc, slot, ctx, pane, last);
}

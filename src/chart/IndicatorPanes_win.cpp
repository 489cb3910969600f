/*
 * Draws the volume pane and the indicator panes from back to front: the scale with its level
 * lines, the bar backgrounds, then the volume bars and lines. Both pane functions look up the
 * pane's geometry, draw nothing without it, and pass their spec to DrawPaneLines, which calls
 * DrawIndicatorLine for each line shown. The bar backgrounds must be drawn once per pane, before
 * its data, or they would cover what is already there.
 */
#include "chart/IndicatorPanes_win.h"

#include "analysis/ChartContext.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartHighlights_win.h"
#include "chart/IndicatorPanes.h"
#include "chart/PaneScale_win.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"

#include <algorithm>

namespace {

constexpr int kVolumeBarColor = 4;

// The lines of a pane that its options show; the first one drawn brings
// the bar backgrounds when asked to.
void DrawPaneLines(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                   const IndicatorPaneSpec& spec, bool backgroundsWithFirstLine)
{
    const ChartPeriodBlock& block = ctx.periods[SlotPeriod(slot)];
    bool backgrounds = backgroundsWithFirstLine;
    for (int k = 0; k < spec.lineCount; ++k) {
        const PaneLineSpec& line = spec.lines[k];
        // A hidden line is skipped before the flag is cleared, so with options of 6 the second
        // line brings the backgrounds. If no line is shown, there are none.
        if (!IsPaneLineShown(line, slot.paneOptions[pane])) continue;
        DrawIndicatorLine(dc, slot, ctx, pane, first, last, block.intSeries[line.seriesSlot], line.paletteEntry, 1,
                          PaneLineWarmUp(line, block.params), 0, backgrounds);
        // Backgrounds drawn with a later line would cover the lines before it.
        backgrounds = false;
    }
}

}  // namespace

void DrawIndicatorLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last,
                       const IntSeries* series, int paletteIndex, int width, int32_t warmUp, int, bool withBarBackgrounds)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    const int penWidth = ChartLineWidth(width);
    // Declared before the saved state so that it outlives it; a pen still selected cannot be
    // deleted.
    OwnedPen pen(PS_SOLID, penWidth, PaletteColor(paletteIndex));
    SavedDc saved(dc);
    ClipTo(dc, geometry->plotRect);
    if (withBarBackgrounds) {
        // Backgrounds start where the line starts: with first at 10 and a warm-up of 25, bars 10
        // to 24 get none.
        const BarWalk walk = WalkBars(std::max(first, warmUp), last, ShownSeriesCount(series, slot, ctx));
        for (int32_t bar = walk.from; bar >= walk.to; --bar) {
            DrawForecastBarBackground(dc, slot, ctx, bar, geometry->plotRect);
            DrawTradeHighlightBar(dc, slot, ctx, bar, geometry->plotRect);
        }
    }
    ChartPoint points[kMaxPlotPoints];
    const int count = IndicatorLinePoints(slot, ctx, pane, first, last, warmUp, series, points);
    // Selected after the backgrounds, so the line does not depend on what their drawing left in
    // the device context.
    SelectObject(dc, pen.pen);
    DrawPolyline(dc, points, count, penWidth);
}

void DrawVolumePane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    SavedDc saved(dc);
    SelectFont(dc, g_sharedGdi.uiFixedFont);
    // The scale may use the whole pane, while the bars and averages below are held to the plot.
    ClipTo(dc, geometry->paneRect);
    DrawVolumeScale(dc, slot, ctx, pane);
    ClipTo(dc, geometry->plotRect);
    DrawVolumeBars(dc, slot, ctx, pane, first, last);
    // No backgrounds here: DrawVolumeBars has drawn them already, and a second round would cover
    // the volume bars.
    DrawPaneLines(dc, slot, ctx, pane, first, last, VolumePaneSpec(), false);
}

void DrawVolumeBars(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry) return;
    OwnedBrush bars(PaletteColor(kVolumeBarColor));
    const BarWalk walk = WalkBars(first, last, DisplayedBarCount(slot, ctx));
    // A bar's backgrounds stay in its own column, so drawing them ahead of
    // the batch of volume bars leaves each behind its bar.
    RectBatch volumes;
    StartRectBatch(&volumes, dc, bars.brush);
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        DrawForecastBarBackground(dc, slot, ctx, bar, geometry->plotRect);
        DrawTradeHighlightBar(dc, slot, ctx, bar, geometry->plotRect);
        // Bars are only gathered in this loop; the column of each is counted back from last.
        AddRect(&volumes, VolumeBarAt(slot, ctx, pane, last, bar));
    }
    // Has to run while the brush is alive.
    FlushRects(&volumes);
}

void DrawIndicatorPane(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    // The pane's kind is read only after its geometry is found, so a pane without one ends at the
    // same null check as an unknown kind.
    const IndicatorPaneSpec* spec = geometry ? FindIndicatorPaneSpec(slot.paneKinds[pane]) : nullptr;
    if (!spec) return;
    SavedDc saved(dc);
    SelectFont(dc, g_sharedGdi.uiFixedFont);
    ClipTo(dc, geometry->paneRect);
    // One place more than the spec's levels, for the level at the maximum.
    int32_t levels[kMaxLevelLines + 1];
    int levelCount = 0;
    for (int k = 0; k < std::min(spec->levelCount, kMaxLevelLines); ++k) levels[levelCount++] = spec->levels[k];
    // The volume ratio pane gets five levels this way. The maximum goes through the same divisor
    // as the others, so it is in hundredths too.
    if (spec->levelAtMaxValue) levels[levelCount++] = geometry->maxValue;
    DrawIndicatorScale(dc, slot, ctx, pane, spec->scaleLabels, levels, levelCount, kIndicatorScaleDivisor);
    DrawPaneLines(dc, slot, ctx, pane, first, last, *spec, true);
}

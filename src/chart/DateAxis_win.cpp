/*
 * Paints the date axis in one pass over a device context whose font and clip region are set first.
 * ComputeDateAxis calls PaintSeparator back for each separator as it finds it, and the labels it
 * fills in are drawn last, over the separators and ticks. Separators and ticks share SeparatorX,
 * which keeps them on the same pixel column for a bar.
 */
#include "chart/DateAxis_win.h"

#include "analysis/ChartContext.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/DateAxis.h"
#include "chart/Palette.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "chart/UiWords.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kAxisColor = 1;
constexpr int kBackgroundColor = 0;
constexpr int kMinorLightening = 32;   // minor separators: each of red, green and blue this much lighter

COLORREF Lighter(COLORREF color)
{
    // Each channel stops at 255 instead of running over: 240, 100, 0 becomes 255, 132, 32.
    return Rgb(std::min(RedOf(color) + kMinorLightening, 255), std::min(GreenOf(color) + kMinorLightening, 255),
               std::min(BlueOf(color) + kMinorLightening, 255));
}

// Separators are dotted over the background; a major one goes on through
// the date axis in the shadow colour.
struct SeparatorPainter {
    HDC dc;
    const ChartLayout& layout;
    DottedLine major;
    DottedLine minor;
};

void PaintSeparator(const DateSeparator& separator, void* context)
{
    // The context is the painter on DrawDateAxis's stack, valid for as long as ComputeDateAxis
    // runs.
    SeparatorPainter& painter = *static_cast<SeparatorPainter*>(context);
    const ChartRect& column = painter.layout.plotColumnRect;
    const bool major = separator.kind == kMajorDateSeparator;
    DrawDottedColumn(painter.dc, major ? painter.major : painter.minor, separator.x, column.top + 1, column.bottom - 2);
    if (!major) return;
    SelectObject(painter.dc, g_sharedGdi.shadowPen);
    MoveToEx(painter.dc, separator.x, column.bottom - 2, nullptr);
    // LineTo leaves out its end point, so the last pixel drawn is at dateAxisRect.bottom - 3.
    LineTo(painter.dc, separator.x, painter.layout.dateAxisRect.bottom - 2);
}

void DrawTicks(HDC dc, HPEN pen, const ChartSlot& slot, const ChartView& ctx, int32_t first, int32_t last)
{
    const ChartRect& column = ctx.layout.plotColumnRect;
    const bool top = !DateAxisSkipsTopTicks(slot);
    // No previous bar is read here, so the walk needs no lower limit of 1 as the separators do.
    const BarWalk walk = WalkBars(first, last, DisplayedBarCount(slot, ctx));
    SegmentBatch ticks;
    StartSegmentBatch(&ticks, dc, pen);
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        const int32_t x = SeparatorX(ctx.layout, last, bar);
        if (top) AddSegment(&ticks, ChartPoint{x, column.top + 1}, ChartPoint{x, column.top + 1 + kTopTickLength});
        AddSegment(&ticks, ChartPoint{x, column.bottom - kBottomTickLength}, ChartPoint{x, column.bottom});
    }
    // The segments are gathered under one pen, which has to live until this call.
    FlushSegments(&ticks);
}

void DrawLabels(HDC dc, const DateLabels& labels)
{
    // Keeps the separators and ticks visible between the letters.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int k = 0; k < labels.count; ++k) {
        const DateLabel& label = labels.labels[k];
        const std::wstring text = WideFromCp932(label.text);
        RECT area = ToRect(label.rect);
        // DT_NOCLIP lets a glyph reach past its measured rectangle, and DT_NOPREFIX keeps an
        // ampersand as a plain character.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    }
}

}  // namespace

void DrawDateAxis(HDC dc, const ChartSlot& slot, const ChartView& ctx, int32_t first, int32_t last)
{
    const ChartLayout& layout = ctx.layout;
    const COLORREF axis = PaletteColor(kAxisColor);
    const COLORREF background = PaletteColor(kBackgroundColor);
    SeparatorPainter painter = {dc, layout, DottedLine(axis, background, DottedLineAxis::kColumn),
                                DottedLine(Lighter(axis), background, DottedLineAxis::kColumn)};
    // Declared before the saved state, so it is destroyed after it: GDI cannot delete a pen that
    // is still selected into a device context.
    OwnedPen ticks(PS_SOLID, 1, axis);
    SavedDc saved(dc);
    SelectFont(dc, g_sharedGdi.uiFixedFont);
    // A label aligned right in a narrow period can start left of the axis; the clip keeps it out
    // of the scale column.
    ClipTo(dc, ChartRect{layout.scaleColumnRect.right, layout.chartRect.top, layout.chartRect.right, layout.chartRect.bottom});
    GdiTextMeasure measure = SharedChartFontsOn(dc);
    // Left uninitialised, as ComputeDateAxis sets the count before anything else.
    DateLabels labels;
    ComputeDateAxis(slot, ctx, first, last, g_settings.weekSeparators != 0, DateAxisWords{g_uiWords.year},
                    GdiTextMeasurer(&measure), DateSeparatorSink{PaintSeparator, &painter}, &labels);
    DrawTicks(dc, ticks.pen, slot, ctx, first, last);
    DrawLabels(dc, labels);
}

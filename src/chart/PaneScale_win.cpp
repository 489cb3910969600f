/*
 * Draws the labels and dotted grid lines of a pane's value scale with GDI. Each entry point builds
 * a ScaleDrawing on the stack, which saves the DC and sets it up, then has a Compute function work
 * out the marks. These come back one at a time through DrawMark, or as a return value for a single
 * level line, and are painted by ScaleDrawing::Draw. The DC gets its earlier state back when the
 * ScaleDrawing goes out of scope.
 */
#include "chart/PaneScale_win.h"

#include "analysis/ChartContext.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/Scales.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <string>

namespace {

constexpr int kGridPaletteEntry = 1;
constexpr int kBackgroundPaletteEntry = 0;

// The DC set up for scale marks: the fixed chart font selected, dotted grid
// lines over the background; everything is restored when it ends.
struct ScaleDrawing {
    DottedLine grid;
    HDC dc;
    // Must stay declared before measure: members are initialised in this order, so the DC is saved
    // before SharedChartFontsOn receives it.
    int savedState;
    GdiTextMeasure measure;

    explicit ScaleDrawing(HDC target)
        : grid(g_settings.palette[kGridPaletteEntry], g_settings.palette[kBackgroundPaletteEntry], DottedLineAxis::kRow),
          dc(target),
          savedState(SaveDC(target)),
          measure(SharedChartFontsOn(target))
    {
        if (g_sharedGdi.uiFixedFont) SelectObject(dc, g_sharedGdi.uiFixedFont);
        SetBkMode(dc, OPAQUE);
    }
    // Runs before the members are destroyed, so the DC has its earlier objects selected again by
    // the time grid goes.
    ~ScaleDrawing() { RestoreDC(dc, savedState); }

    // Built on the address of measure, so use the result only while this object lives.
    TextMeasurer Measurer() { return GdiTextMeasurer(&measure); }

    void Draw(const ScaleMark& mark)
    {
        if (mark.hasLabel) {
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            RECT rect = ToRect(mark.labelRect);
            const std::wstring text = WideFromCp932(mark.label);
            // DT_VCENTER works only together with DT_SINGLELINE. The opaque mode set in the
            // constructor fills the cells behind the text with the button face.
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        if (mark.hasLine) DrawDottedRow(dc, grid, mark.lineLeft, mark.lineRight, mark.y);
    }
};

// The context must be the ScaleDrawing passed beside this function in the ScaleMarkSink.
void DrawMark(const ScaleMark& mark, void* context) { static_cast<ScaleDrawing*>(context)->Draw(mark); }

}  // namespace

void DrawPriceGrid(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane)
{
    ScaleDrawing drawing(dc);
    ComputePriceGridMarks(slot, ctx, pane, drawing.Measurer(), ScaleMarkSink{DrawMark, &drawing});
}

void DrawTickGrid(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane)
{
    ScaleDrawing drawing(dc);
    ComputeTickGridMarks(slot, FindStockIndex(slot.code), ctx, pane, drawing.Measurer(),
                         ScaleMarkSink{DrawMark, &drawing});
}

void DrawPaneScale(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount, int divisor)
{
    ScaleDrawing drawing(dc);
    ComputePaneScaleMarks(slot, ctx, pane, labelCount, divisor, ProgramFontSize(), drawing.Measurer(),
                          ScaleMarkSink{DrawMark, &drawing});
}

void DrawLevelLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t value, int divisor)
{
    // The pane indexes layout.panes directly below, so -1 or kMaxPanesPerChart returns before the
    // DC is touched.
    if (pane < 0 || pane >= kMaxPanesPerChart) return;
    ScaleDrawing drawing(dc);
    HRGN saved = PushClipRect(dc, ToRect(ctx.layout.panes[pane].paneRect));
    drawing.Draw(ComputeLevelLineMark(slot, ctx, pane, value, divisor, drawing.Measurer()));
    PopClipRect(dc, saved);
}

void DrawIndicatorScale(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount,
                        const int32_t* levels, int levelCount, int divisor)
{
    if (pane < 0 || pane >= kMaxPanesPerChart) return;
    ScaleDrawing drawing(dc);
    HRGN saved = PushClipRect(dc, ToRect(ctx.layout.panes[pane].paneRect));
    ComputeIndicatorScaleMarks(slot, ctx, pane, labelCount, levels, levelCount, divisor, ProgramFontSize(),
                               drawing.Measurer(), ScaleMarkSink{DrawMark, &drawing});
    // The clip is undone while drawing still lives, so its RestoreDC comes last.
    PopClipRect(dc, saved);
}

void DrawVolumeScale(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane)
{
    ScaleDrawing drawing(dc);
    ComputeVolumeScaleMarks(slot, ctx, pane, drawing.Measurer(), ScaleMarkSink{DrawMark, &drawing});
}

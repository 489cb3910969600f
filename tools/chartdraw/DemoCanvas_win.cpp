/*
 * Wraps the program's start-up and shared GDI objects, and takes a demo chart from making through
 * layout to freeing. StartChartDrawing must succeed before a layout, because LayOutDemoChart
 * measures text with the shared fonts.
 */
#include "chartdraw/DemoCanvas_win.h"

#include "app/Startup_win.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "demodata/DemoChart.h"

#include "stockdb/SettingsImage.h"

#include <cstring>

bool StartChartDrawing()
{
    LoadStartupResources(GetModuleHandleW(nullptr));
    return CreateSharedGdiObjects();
}

void EndChartDrawing() { DeleteSharedGdiObjects(); }

bool MakeDemoChartView(PackedStockCode code, int period, int barWidth, std::initializer_list<DemoPane> panes,
                       const ChartRect& rect, DemoChartView* view)
{
    view->slot = DemoChartSlot(code, period, barWidth, panes);
    view->rect = rect;
    view->ctx = std::make_unique<ChartView>();
    memset(view->ctx.get(), 0, sizeof(ChartView));
    // On failure the context stays in the view, so the caller still has to free it.
    if (!AllocChartContextBuffers(view->ctx.get()) || !LoadDemoChart(code, view->ctx.get())) return false;
    view->ctx->newestLoadedDate = NewestBarDate(view->ctx->periods[kPeriodDaily].raw);
    return true;
}

void FreeDemoChartView(DemoChartView* view)
{
    // A view that was never made has no context and is skipped, so callers can free a whole array
    // after a partial failure.
    if (view->ctx) FreeChartContextBuffers(view->ctx.get());
    view->ctx.reset();
}

bool LayOutDemoChart(const PixelCanvas& canvas, DemoChartView* view)
{
    GdiTextMeasure measure = SharedChartFontsOn(canvas.dc);
    return PrepareChartLayout(view->rect, view->slot, view->ctx.get(),
                              DefaultChartLayoutSettings(GdiTextMeasurer(&measure))) >= 0;
}

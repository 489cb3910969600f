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

bool CreateChartCanvas(int width, int height, ChartCanvas* canvas)
{
    *canvas = ChartCanvas{};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    canvas->dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    canvas->bitmap = canvas->dc ? CreateDIBSection(canvas->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!canvas->bitmap) {
        FreeChartCanvas(canvas);
        return false;
    }
    canvas->previous = SelectObject(canvas->dc, canvas->bitmap);
    canvas->pixels = static_cast<uint32_t*>(bits);
    canvas->width = width;
    canvas->height = height;
    RECT all = {0, 0, width, height};
    FillRect(canvas->dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    return true;
}

void FreeChartCanvas(ChartCanvas* canvas)
{
    if (canvas->previous) SelectObject(canvas->dc, canvas->previous);
    if (canvas->bitmap) DeleteObject(canvas->bitmap);
    if (canvas->dc) DeleteDC(canvas->dc);
    *canvas = ChartCanvas{};
}

bool MakeDemoChartView(PackedStockCode code, int period, int barWidth, std::initializer_list<DemoPane> panes,
                       const ChartRect& rect, DemoChartView* view)
{
    view->slot = DemoChartSlot(code, period, barWidth, panes);
    view->rect = rect;
    view->ctx = std::make_unique<ChartContext>();
    memset(view->ctx.get(), 0, sizeof(ChartContext));
    return AllocChartContextBuffers(view->ctx.get()) && LoadDemoChart(code, view->ctx.get());
}

void FreeDemoChartView(DemoChartView* view)
{
    if (view->ctx) FreeChartContextBuffers(view->ctx.get());
    view->ctx.reset();
}

bool LayOutDemoChart(const ChartCanvas& canvas, DemoChartView* view)
{
    GdiTextMeasure measure = SharedChartFontsOn(canvas.dc);
    return PrepareChartLayout(view->rect, view->slot, view->ctx.get(),
                              DefaultChartLayoutSettings(GdiTextMeasurer(&measure))) >= 0;
}

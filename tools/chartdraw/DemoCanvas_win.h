// Charts of the demo market drawn into a memory bitmap as the main window
// paints them: the program's resources and shared drawing objects, and a
// chart slot laid out and drawn in a pixel canvas.
#pragma once

#include "chart/ChartLayout.h"
#include "demodata/DemoChart.h"
#include "fixtures/PixelCanvas_win.h"
#include "stockdb/ScreenPattern.h"

#include <initializer_list>
#include <memory>

#include <windows.h>

// The program's strings (for the chart words) and the shared drawing
// objects; false when they could not be made.
bool StartChartDrawing();
void EndChartDrawing();

// One chart: its slot, its context (with buffers) and where it is drawn.
struct DemoChartView {
    ChartSlot slot;
    std::unique_ptr<ChartView> ctx;
    ChartRect rect;
};

// A chart of the stock with the given panes, its series loaded; false when
// the context could not be made or the stock is unknown.
bool MakeDemoChartView(PackedStockCode code, int period, int barWidth, std::initializer_list<DemoPane> panes,
                       const ChartRect& rect, DemoChartView* view);
void FreeDemoChartView(DemoChartView* view);
// Lays the chart out with its captions measured on the canvas.
bool LayOutDemoChart(const PixelCanvas& canvas, DemoChartView* view);

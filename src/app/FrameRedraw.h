// What the chart state asks of the frame's view when a chart changed: the
// frame placed again and charts laid out and invalidated. The view
// (FrameView.cpp) does it; the slots, links and drags below it only ask.
#pragma once

// Places every chart and child from the current settings.
void LayoutFrame();
// Lays the chart out again and invalidates it (and the detail list).
void RedrawChart(int slot);
void RedrawAllCharts();

// The value panel: the column beside the charts with one box per pane of
// every chart, listing the values of the chart's chosen bar (its last bar
// by default), and the chart's date over its first box.
#pragma once

#include "chart/ValueRows.h"

#include <windows.h>

// Draws every chart's boxes into the column the main window laid out
// (each pane's valuePanelBox and the chart's dateBox). A chart's
// value-panel bar below 0 stands for its last bar.
void DrawValuePanel(HDC dc, const ValueSources& sources);

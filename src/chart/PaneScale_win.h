// The value scales of the panes drawn with GDI: labels on the button face in
// the shared fixed-pitch chart font, dotted grid lines in Palette entry 1 on
// the chart background (entry 0). What goes where is computed by Scales.h.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

// Price panes: the round-value grid, or the every-tick grid (the caller
// chooses: the every-tick option and HasTickGrid).
void DrawPriceGrid(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane);
void DrawTickGrid(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane);
// Indicator panes: labelCount evenly spaced labels with grid lines between.
void DrawPaneScale(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount, int divisor);
// A labelled dotted level line, clipped to the pane.
void DrawLevelLine(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t value, int divisor);
// An indicator pane's scale and level lines with labels kept apart
// (ComputeIndicatorScaleMarks), clipped to the pane.
void DrawIndicatorScale(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int labelCount,
                        const int32_t* levels, int levelCount, int divisor);
// The volume pane's scale.
void DrawVolumeScale(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane);

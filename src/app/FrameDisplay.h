// What the frame's portable code asks of the windows that show it: the
// heights of the toolbar and status bar, the text measurer of the chart
// fonts, the scroll bars, group combos and stock lists of the chart slots,
// invalidation and the title. The Windows body drives the frame's windows;
// the native body keeps a record, so that tests see what would be shown.
#pragma once

#include "app/FrameState.h"
#include "chart/ChartLayout.h"
#include "stockdb/Codes.h"

#include <cstdint>

struct FrameMetrics {
    int32_t toolbarHeight;
    int32_t statusHeight;
    int32_t listFontHeight;     // text height of the UI font: the list item height
    int32_t searchFontHeight;   // text height of the double-size UI font of the search box
};
FrameMetrics FrameDisplayMetrics();
// Chart layout with captions measured in the shared chart fonts.
ChartLayoutSettings FrameDisplayLayoutSettings();

// Scroll bar of a chart, set to info, placed below the chart and shown.
void FrameDisplaySetScrollBar(int slot, const ChartScrollInfo& info);
// The scroll bar, group combo and stock list of a chart hidden.
void FrameDisplayHideSlotControls(int slot);
// The chart's group combo and stock list placed at its comboRect and
// listRect and shown.
void FrameDisplayPlaceGroupControls(int slot);
// The chart's combo set to its group and its list refilled from the
// group with its stock selected.
void FrameDisplayRefillGroupControls(int slot);
// The row selected in a chart's stock list, -1 none; selecting one.
int FrameDisplayListSelection(int slot);
void FrameDisplaySelectListRow(int slot, int row);

// Invalidation without erasing, and the paint at once.
void FrameDisplayInvalidate(const ChartRect& rect);
void FrameDisplayInvalidateAll();
void FrameDisplayPaintNow();
void FrameDisplaySetTitle();
// The cursor marks drawn on the screen erased, and the cross-hair and
// the mouse tracking run again at the pointer.
void FrameDisplayEraseCursorMarks();
void FrameDisplayRefreshCrosshair();
// The cursor marks of the cursor bar drawn on the screen (XOR: a second
// drawing erases them); cursorMarksShown set.
void FrameDisplayDrawCursorMarks();
// The value window, while its option is on, filled again for the hover bar.
void FrameDisplayRefreshValueWindow();

// True while the group combo of a chart of the current pattern is dropped
// down (its list cannot be refilled then).
bool FrameDisplayAnyGroupComboDropped();
// The stock sheets that show the stock repainted.
void FrameDisplayRedrawSheetsForStock(PackedStockCode code);

// The memos placed on one pane: framed text boxes with an optional arrow to
// the date and value they point at.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/Palette.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

#include <windows.h>

struct ChartView;

// The measures of a memo as drawn.
constexpr int32_t kMemoFrameGap = 3;         // the frame stands this far outside the text box
constexpr int32_t kMemoArrowHead = 8;        // length of the head's sides
constexpr int32_t kFadedMemoSize = 6;        // custom sizes below this draw faded
constexpr double kMemoFadeShare = 0.6;       // share of the way toward the background

// firstRaw may lie before the data (memos anchored off the chart's left edge).
// Every drawn memo's box is stored into its record for the hit tests.
void DrawMemos(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstRaw, int32_t last);

// The text without its trailing CR and LF, one line per LF, each at
// (left + margin, top + k * lineAdvance + margin); measured only, or drawn.
// rect's right and bottom become the widest line's end and top + lines *
// lineAdvance.
void DrawMemoText(HDC dc, const char* text, RECT* rect, bool measureOnly, int32_t lineAdvance, int32_t margin);
// A colour moved 60 % of the way toward the background, each channel
// truncated.
COLORREF FadeTowardBackground(COLORREF color, COLORREF background);

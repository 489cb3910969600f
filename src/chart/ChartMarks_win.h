// The small drawing operations that the chart drawing, the price pane and
// the trend lines share: solid fills, outlined text, cross-dotted lines and
// the marks of traded prices.
#pragma once

#include "chart/ChartView.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>
#include <string>

#include <windows.h>

struct TrendLineRecord;

// Wide text into a rectangle with DrawTextW.
void DrawWideText(HDC dc, const std::wstring& text, RECT area, UINT format);
// A solid fill with a brush made for the call.
void FillSolidRect(HDC dc, const RECT& rect, COLORREF color);
// Code page 932 text drawn four times in the chart background colour, one
// pixel left, right, up and down, and then in the DC's text colour: an
// outline that keeps it legible over lines. length < 0: up to the zero.
void DrawOutlinedText(HDC dc, const char* text, int length, const RECT& rect, UINT format);
// Three-pixel crosses with the current pen at both ends and every 32
// pixels or so along a line of 64 pixels or more.
void DrawCrossDottedLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A traded price: a line at the price's row from xStart to xEnd, as wide as
// the trend line's pen, and unless the ladder values are hidden the label
// "price text(shares株)" beside one or both ends as the line's label side
// says.
void DrawTradeMark(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t price, int32_t shares,
                   const char* text, const TrendLineRecord& line, int32_t xEnd, int32_t xStart);

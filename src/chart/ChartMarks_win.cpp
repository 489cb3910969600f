/*
 * Draws text, fills, crosses and traded-price marks straight onto the caller's device context.
 * Code page 932 text is widened before it reaches GDI, and the trade mark builds its label here
 * and passes it to the outlined text. Text and crosses rely on the colour, font or pen already
 * selected, so callers set those first.
 */
#include "chart/ChartMarks_win.h"

#include "analysis/TrendLineTable.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartDrawTexts.h"
#include "chart/PanePlot.h"
#include "chart/PriceScale.h"
#include "platform/Cp932_win.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTradeLabelGap = 4;     // between a traded price's line and its label
constexpr int kMaxTradePenWidth = 16;

}  // namespace

void DrawWideText(HDC dc, const std::wstring& text, RECT area, UINT format)
{
    // The rectangle is a by-value copy, so a format that makes DrawTextW change it does not reach
    // the caller.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
}

void FillSolidRect(HDC dc, const RECT& rect, COLORREF color)
{
    OwnedBrush brush(color);
    if (brush.brush) FillRect(dc, &rect, brush.brush);
}

void DrawOutlinedText(HDC dc, const char* text, int length, const RECT& rect, UINT format)
{
    if (!text) return;
    const std::wstring wide = WideFromCp932Bytes(text, length < 0 ? static_cast<int>(strlen(text)) : length);
    const int mode = SetBkMode(dc, TRANSPARENT);
    // The returned colour is the caller's text colour, needed again for the final pass on top of
    // the four background copies.
    const COLORREF color = SetTextColor(dc, PaletteColor(0));
    constexpr int kOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& offset : kOffsets) {
        RECT area = rect;
        OffsetRect(&area, offset[0], offset[1]);
        DrawWideText(dc, wide, area, format);
    }
    SetTextColor(dc, color);
    DrawWideText(dc, wide, rect, format);
    SetBkMode(dc, mode);
}

void DrawCrossDottedLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    ChartPoint points[kMaxCrossPoints];
    const int count = CrossDottedLinePoints(x1, y1, x2, y2, points);
    for (int k = 0; k < count; ++k) {
        const ChartPoint& p = points[k];
        MoveToEx(dc, p.x - 1, p.y, nullptr);
        // LineTo leaves out its end point, so ending at x + 2 paints x - 1, x and x + 1.
        LineTo(dc, p.x + 2, p.y);
        MoveToEx(dc, p.x, p.y - 1, nullptr);
        LineTo(dc, p.x, p.y + 2);
    }
}

void DrawTradeMark(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t price, int32_t shares,
                   const char* text, const TrendLineRecord& line, int32_t xEnd, int32_t xStart)
{
    // Width 0 stands for 2 pixels; other widths are held within 1 to 16.
    const int width = line.penWidth == 0 ? 2 : std::clamp(line.penWidth, 1, kMaxTradePenWidth);
    const COLORREF color = PaletteColor(28);
    OwnedPen pen(CreateGeometricPen(width, color, PS_ENDCAP_SQUARE | PS_JOIN_MITER));
    // Declared after the pen, so its destructor runs first, while the pen still exists.
    SavedDc saved(dc);
    if (pen.pen) SelectObject(dc, pen.pen);
    const int32_t y = NearPixel(ValueToY(slot, ctx, pane, price));
    MoveToEx(dc, xStart, y, nullptr);
    LineTo(dc, xEnd, y);
    // The byte is set while the ladder's values are hidden.
    if (g_settings.ladderValuesShown) return;
    char priceText[kThousandsTextBytes], sharesText[kThousandsTextBytes], label[128];
    FormatThousands(price, priceText);
    FormatThousands(shares, sharesText);
    snprintf(label, sizeof label, kTextTradeMarkFormat, priceText, text ? text : "", sharesText);
    const std::wstring wide = WideFromCp932(label);
    SIZE size = {};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SetTextColor(dc, color);
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    // Centres the label on the line: a text 15 high at row 200 spans 193 to 208.
    const LONG top = y - size.cy / 2;
    // Side 0 labels both ends, 1 only xEnd and 2 only xStart; another value draws the line without
    // a label. The pen width is added here because the square cap reaches past xEnd.
    if (line.labelSide == 0 || line.labelSide == 1) {
        const LONG left = xEnd + kTradeLabelGap + width;
        DrawOutlinedText(dc, label, -1, RECT{left, top, left + size.cx, top + size.cy}, format);
    }
    if (line.labelSide == 0 || line.labelSide == 2) {
        const LONG right = xStart - kTradeLabelGap;
        DrawOutlinedText(dc, label, -1, RECT{right - size.cx, top, right, top + size.cy}, format);
    }
}

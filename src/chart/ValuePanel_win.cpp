#include "chart/ValuePanel_win.h"

#include "chart/ChartDrawSupport_win.h"
#include "chart/Palette.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kRowInset = 4;
constexpr int kDateInsetX = 4, kDateInsetY = 2;
constexpr int kLabelGap = 4;

void DrawText932(HDC dc, const char* text, RECT box, UINT align)
{
    const std::wstring wide = WideFromCp932(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, align | DT_SINGLELINE | DT_NOPREFIX);
}

// Outlined in the current pen and framed inverted, one pixel lower.
void FrameBox(HDC dc, RECT box)
{
    ++box.bottom;
    DrawRectOutline(dc, box);
    InvertFrame(dc, box);
}

void DrawDateBox(HDC dc, const RECT& box, const char* text)
{
    FillBackground(dc, box);
    RECT inside = box;
    InflateRect(&inside, -kDateInsetX, -kDateInsetY);
    SetTextColor(dc, PaletteColor(kPaletteText));
    DrawText932(dc, text, inside, DT_LEFT | DT_TOP);
}

int TextWidth(HDC dc, const char* text) { return MeasureWithDc(text, static_cast<int>(strlen(text)), dc); }

// How far the text's last glyph reaches past its advance in the DC's font
// ("%" does in some fonts), at least a pixel: a right-aligned value ends
// that far inside its line, or its last glyph is clipped.
int TrailingOverhang(HDC dc, const char* text)
{
    const std::wstring wide = WideFromCp932(text);
    ABC abc = {};
    if (wide.empty() || !GetCharABCWidthsW(dc, wide.back(), wide.back(), &abc)) return 1;
    return std::max(-abc.abcC, 0) + 1;
}

// The rows one text line apart, as many as the box holds whole. A label
// that would run into its value is left out: a value is never covered, and
// a cut label reads as another word ("25日平").
void DrawRows(HDC dc, const RECT& box, int lineHeight)
{
    RECT area = box;
    InflateRect(&area, -kRowInset, -kRowInset);
    if (IsRectEmpty(&area)) return;
    HRGN saved = PushClipRect(dc, area);
    for (int i = 0; i < std::clamp(g_valueRows.count, 0, kValueRowCapacity); ++i) {
        const ValueRow& row = g_valueRows.rows[i];
        const RECT line = {area.left, area.top + i * lineHeight, area.right, area.top + (i + 1) * lineHeight};
        // A row the box has no whole line for is left out, not shown cut in half.
        if (line.bottom > area.bottom) break;
        SetTextColor(dc, row.color);
        RECT valueLine = line;
        valueLine.right -= TrailingOverhang(dc, row.value);
        const int room = valueLine.right - valueLine.left;
        const int valueWidth = TextWidth(dc, row.value);
        if (TextWidth(dc, row.label) + kLabelGap + valueWidth <= room) DrawText932(dc, row.label, line, DT_LEFT | DT_TOP);
        // A value wider than the line is marked, never shown with digits cut.
        DrawText932(dc, valueWidth > room ? "#" : row.value, valueLine, DT_RIGHT | DT_TOP);
    }
    PopClipRect(dc, saved);
}

void DrawChartBoxes(HDC dc, const ValueSources& sources, int slot, int lineHeight)
{
    const ValueChart& chart = sources.charts[slot];
    if (!chart.slot || !chart.view || !HasChartContextBuffers(chart.view)) return;
    const ChartView& view = *chart.view;
    const int32_t bar = view.valuePanelBar >= 0 ? view.valuePanelBar : DisplayedBarCount(*chart.slot, view) - 1;
    for (int pane = 0; pane < LayoutPaneCount(*chart.slot); ++pane) {
        const RECT box = ToRect(view.layout.panes[pane].valuePanelBox);
        FillBackground(dc, box);
        FillValueRows(sources, slot, pane, bar, false, &g_valueRows);
        SetBkColor(dc, PaletteColor(kPaletteBackground));
        const RECT dateBox = ToRect(view.dateBox);
        if (pane == 0) DrawDateBox(dc, dateBox, g_valueRows.dateText);
        DrawRows(dc, box, lineHeight);
        if (pane == 0) FrameBox(dc, dateBox);
        FrameBox(dc, box);
    }
}

}  // namespace

void DrawValuePanel(HDC dc, const ValueSources& sources)
{
    const int saved = SaveDC(dc);
    SelectObject(dc, g_sharedGdi.uiFont);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    HPEN pen = CreatePen(PS_SOLID, 1, PaletteColor(kPaletteBackground));
    if (pen) SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, OPAQUE);
    const int charts = std::clamp(sources.chartCount, 0, kMaxChartsPerPattern);
    for (int slot = 0; slot < charts; ++slot) DrawChartBoxes(dc, sources, slot, std::max<int>(metrics.tmHeight, 1));
    RestoreDC(dc, saved);
    if (pen) DeleteObject(pen);
}

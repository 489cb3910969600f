/*
 * Measures chart text through GDI with two callbacks that get their device context and fonts back
 * from the measurer's untyped context pointer. Each callback selects its font, measures, and lets
 * SelectedFont put the previous font back on return. The window variant sets all this up for the
 * length of one layout call.
 */
#include "chart/TextMeasure_win.h"

#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"

#include <string>

namespace {

HFONT FontOf(const GdiTextMeasure& state, ChartFont font)
{
    return font == kChartFixedFont ? state.fonts[kChartFixedFont] : state.fonts[kChartCaptionFont];
}

// Selects the font for the length of a measurement.
struct SelectedFont {
    HDC dc;
    HGDIOBJ previous;

    // A null font selects nothing and leaves previous null, so the destructor has nothing to
    // restore.
    SelectedFont(HDC dc, HFONT font) : dc(dc), previous(font ? SelectObject(dc, font) : nullptr) {}
    ~SelectedFont()
    {
        if (previous) SelectObject(dc, previous);
    }
};

TextExtent MeasureOnDc(ChartFont font, const char* text, int32_t length, void* context)
{
    const GdiTextMeasure& state = *static_cast<const GdiTextMeasure*>(context);
    const SelectedFont selected(state.dc, FontOf(state, font));
    const std::wstring wide = WideFromCp932Bytes(text, length);
    SIZE size = {};
    // GDI gets the length of the converted text, as a character of code page 932 can take two
    // bytes.
    GetTextExtentPoint32W(state.dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return TextExtent{static_cast<int32_t>(size.cx), static_cast<int32_t>(size.cy)};
}

int32_t LineHeightOnDc(ChartFont font, void* context)
{
    const GdiTextMeasure& state = *static_cast<const GdiTextMeasure*>(context);
    const SelectedFont selected(state.dc, FontOf(state, font));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(state.dc, &metrics);
    return static_cast<int32_t>(metrics.tmHeight);
}

}  // namespace

GdiTextMeasure SharedChartFontsOn(HDC dc)
{
    GdiTextMeasure state = {};
    state.dc = dc;
    state.fonts[kChartCaptionFont] = g_sharedGdi.uiFont;
    state.fonts[kChartFixedFont] = g_sharedGdi.uiFixedFont;
    return state;
}

TextMeasurer GdiTextMeasurer(GdiTextMeasure* state) { return TextMeasurer{MeasureOnDc, LineHeightOnDc, state}; }

int32_t PrepareChartLayoutOnWindow(HWND window, const ChartRect& chartRect, const ChartSlot& slot, ChartView* ctx,
                                   ChartLayoutSettings settings)
{
    HDC dc = GetDC(window);
    GdiTextMeasure state = SharedChartFontsOn(dc);
    // The measurer keeps the address of the local state. As settings is this function's own copy,
    // the caller's settings never receive that short-lived pointer.
    settings.measurer = GdiTextMeasurer(&state);
    const int32_t result = PrepareChartLayout(chartRect, slot, ctx, settings);
    ReleaseDC(window, dc);
    return result;
}

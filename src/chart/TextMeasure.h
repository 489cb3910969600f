// The one thing chart layout and scales need from the drawing system: the
// size of a line of text in one of the two chart fonts. Windows measures
// with the shared fonts on a device context (TextMeasure_win.h); tests pass
// a fixed-width fake.
#pragma once

#include <cstdint>
#include <cstring>

enum ChartFont : int {
    kChartCaptionFont = 0,   // the UI-size font: pane captions
    kChartFixedFont = 1,     // the UI-size fixed-pitch font: scale labels
};

struct TextExtent {
    int32_t width;
    int32_t height;
};

struct TextMeasurer {
    // Extent of one line of code page 932 text of the given length (> 0).
    TextExtent (*measure)(ChartFont font, const char* text, int32_t length, void* context);
    // Height of a line of text in the font (its TEXTMETRIC height).
    int32_t (*lineHeight)(ChartFont font, void* context);
    void* context;
};

// A measurer without functions measures everything as 0.
inline int32_t ChartLineHeight(const TextMeasurer& measurer, ChartFont font)
{
    return measurer.lineHeight ? measurer.lineHeight(font, measurer.context) : 0;
}

// An empty text is 0 wide and one line high.
inline TextExtent MeasureChartText(const TextMeasurer& measurer, ChartFont font, const char* text)
{
    const int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
    if (!measurer.measure || length == 0) return TextExtent{0, ChartLineHeight(measurer, font)};
    return measurer.measure(font, text, length, measurer.context);
}

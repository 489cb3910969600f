// The frame's font sizes, applied to every child, the layout and the bars.
#pragma once

// New UI, chart-text and line-spacing sizes (-1 keeps one); nothing when
// none changes unless forced. Fonts, layout, search box and list heights
// follow, and the frame is painted at once.
void ApplyFontSizes(int uiSize, int chartTextSize, int lineSpacing, int force);

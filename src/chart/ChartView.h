// What a laid-out chart is: its fixed rectangles, the bar pitch and per
// pane a band, a caption and a value range with its pixel scale, beside the
// analysis of its stock. The layout (ChartLayout.h) writes it; the scales,
// the drawing and the hit tests read it.
#pragma once

#include "analysis/ChartContext.h"
#include "chart/ChartLimits.h"
#include "stockdb/ScreenPattern.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

constexpr int32_t kSignalStripHeight = 22;  // room above a daily price plot for the signal strip

// PaneOptions bits the layout reads.
constexpr uint32_t kOptionAverageBits = 0x3f;      // candles: moving averages 1..6
constexpr uint32_t kOptionBollingerCentre = 1u << 10;
constexpr uint32_t kOptionBand1 = 1u << 11;        // candles: +-1 sigma .. +-3 sigma bands
constexpr uint32_t kOptionBand2 = 1u << 12;
constexpr uint32_t kOptionBand3 = 1u << 13;
constexpr uint32_t kOptionLogScale = 1u << 15;
constexpr uint32_t kOptionParabolic = 1u << 17;

// Client pixels with exclusive right and bottom edges; the layout of a
// Win32 RECT.
struct ChartRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(ChartRect) == 16);

inline bool IsEmptyRect(const ChartRect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

struct PaneGeometry {
    ChartRect paneRect;        // the band across the whole chart width
    ChartRect scaleRect;       // its left scale part
    ChartRect plotRect;        // the plotting area; the base of every value-to-pixel mapping
    ChartRect plotFrameRect;   // plotRect before the signal-strip shift of a daily price pane
    int32_t minValue;          // the pane's unit: yen, shares or hundredths
    int32_t maxValue;
    double valuePerPixel;
    double logMin;             // log10 of the range, 0 for values <= 0
    double logMax;
    double logPerPixel;
    ChartRect captionRect;
    char caption[kPaneCaptionBytes];
    ChartRect valuePanelBox;   // laid out by the frame window; the layout never writes it
};

struct ChartLayout {
    ChartRect chartRect;
    ChartRect titleLeftRect;
    ChartRect scaleHeadRect;
    ChartRect scaleFootRect;
    ChartRect cornerHeadRect;
    ChartRect cornerFootRect;
    ChartRect scaleColumnRect;
    ChartRect plotColumnRect;
    ChartRect bottomStripRect;
    ChartRect dateAxisRect;
    ChartRect titleRect;
    ChartRect marginMarkRect;
    int32_t lineWidth;          // pen width of candle wicks
    int32_t barGap;
    int32_t barPitch;
    int32_t visibleBarCount;    // bars that fit the plot, less 3; from -3 for a plot narrower than a bar
    PaneGeometry panes[kMaxPanesPerChart];
};

// One chart on screen: the analysis of its stock (the context it extends)
// and the geometry laid out for it. Each chart slot owns one; the drawing,
// the scales and the hit tests read both.
struct ChartView : ChartContext {
    ChartLayout layout;        // geometry of the chart
    ChartRect dateBox;         // its date box in the value-panel column (set by the frame window)
    int32_t valuePanelBar;     // the value panel's bar, -1 = the last bar (set by the frame window)
    bool forecastBarsShown;    // the slot appends forecast candles (set by the frame window before drawing)
    int32_t forecastBarCount;  // how many bars at the end are forecast candles (set with forecastBarsShown)
    PackedDate newestLoadedDate;   // the newest real bar the chart loaded, 0 = none (set when the slot loads)
};

// The pane's geometry; null for a pane number outside the chart's panes.
inline const PaneGeometry* PaneOf(const ChartView& view, int pane)
{
    return pane >= 0 && pane < kMaxPanesPerChart ? &view.layout.panes[pane] : nullptr;
}

// Height of a rectangle, 0 for an inverted one.
inline int32_t RectHeight(const ChartRect& rect) { return rect.bottom > rect.top ? rect.bottom - rect.top : 0; }
inline int32_t RectWidth(const ChartRect& rect) { return rect.right > rect.left ? rect.right - rect.left : 0; }
// The height per-pixel values are divided by: never below one pixel.
inline int32_t ScaleHeight(const ChartRect& plotRect) { return RectHeight(plotRect) > 0 ? RectHeight(plotRect) : 1; }
// The slot's bar width within 1..19.
inline int32_t LayoutBarWidth(const ChartSlot& slot) { return std::clamp(slot.barWidth, kMinBarWidth, kMaxBarWidth); }
// The slot's pane count within 1..12.
inline int LayoutPaneCount(const ChartSlot& slot) { return std::clamp(slot.paneCount, 1, kMaxPanesPerChart); }

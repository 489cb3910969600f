// What the trend-line drawing writes and where its lines fall, apart from
// the drawing itself: the value labels with the ladder texts, the profit at
// the exit and stop lines, the measuring label of a dragged line, the role
// colours, and the clipping of a line whose ends lie far off the pane.
// Sums of money and shares are 64-bit: a billion yen times ten million
// shares does not fit 32 bits.
#pragma once

#include "analysis/TrendLineTable.h"
#include "chart/ChartLayout.h"
#include "chart/TessaroLadder.h"
#include "stockdb/NumberFormat.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kLineLabelBytes = 96;

// The value label of a horizontal line on a pane of the given kind; prefix
// ("[自]", "[停]" or "") goes before the ladder texts of a price pane. A
// volume pane's line counts volumeUnit shares a value (the unit it noted)
// and is labelled in shares as the pane's scale is.
void FormatLineValueLabel(const TrendLineRecord& line, int paneKind, int32_t volumeUnit, const TessaroLadder& ladder,
                          const char* prefix, char (&out)[kLineLabelBytes]);

// The profit of the ladder at an exit or stop line of either side; false
// when the line has no such role.
bool LadderProfitAt(const TrendLineRecord& line, const TessaroLadder& ladder, int64_t* profit);
// "損益 %s円" with "+" before values that are not negative.
void FormatProfitLabel(int64_t profit, char (&out)[kLineLabelBytes]);
// The average price of a side's rungs; false without shares.
bool LadderAveragePrice(const LadderSide& side, int32_t* price);

// The measuring label of a dragged line: its length in bars (when bars is
// not 0), its value change (in shares on a volume pane, as above) and its
// change in per cent, joined by " / ".
void FormatMeasuringLabel(const TrendLineRecord& line, int paneKind, int32_t volumeUnit, int period, int32_t bars,
                          char (&out)[kLineLabelBytes]);

// The palette entry of a line's pen, first rule that applies.
struct LineColours {
    int pen;
    int label;
};
LineColours TrendLineColours(const TrendLineRecord& line, bool measuring, bool activeWatch);

// The part of the segment (in exact pixels) inside the rectangle widened by
// margin, truncated to pixels; false when none of it is.
struct PixelSegment {
    int32_t x1, y1, x2, y2;
};
bool ClipSegment(double x1, double y1, double x2, double y2, const ChartRect& rect, int32_t margin,
                 PixelSegment* out);

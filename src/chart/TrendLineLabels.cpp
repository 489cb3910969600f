/*
 * Turns a line record into the label text, palette entries and clipped pixel segment that the pane
 * drawing needs. Stored values are 32-bit integers read by pane kind: whole units on the candle
 * and Ichimoku panes, volume units on the volume pane, hundredths elsewhere. Labels are built in
 * the caller's buffer of kLineLabelBytes, and text that does not fit is cut. A rung above 0 is a
 * numbered ladder step, a negative one an exit or stop line, and 0 no role; labels, profits and
 * colours all rest on that rule.
 */
#include "chart/TrendLineLabels.h"

#include "chart/Palette.h"
#include "chart/TrendLineDrawingTexts.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/ScreenPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kThousandsBytes = 32;

// A volume pane's value in shares: volumeUnit shares each (below 2 as 1).
int64_t InShares(int64_t value, int32_t volumeUnit) { return volumeUnit > 1 ? value * volumeUnit : value; }

// Writes only into the bytes left after the existing text, so repeated appends cannot run past the
// array. out must already be terminated.
void Append(char (&out)[kLineLabelBytes], const char* text)
{
    const size_t used = strlen(out);
    snprintf(out + used, sizeof out - used, "%s", text);
}

// The separator depends on earlier text, so a label whose first parts were left out does not begin
// with a join.
void AppendPart(char (&out)[kLineLabelBytes], const char* part)
{
    if (out[0]) Append(out, kTextMeasureJoin);
    Append(out, part);
}

// A ladder role's label: the side's role of the line, taking the buy side
// first and the short side only when the buy role is 0.
void FormatLadderLabel(const TrendLineRecord& line, const TessaroLadder& ladder, const char* price,
                       const char* prefix, char (&out)[kLineLabelBytes])
{
    const bool buy = line.buyRung != 0;
    const int32_t rung = buy ? line.buyRung : line.shortRung;
    char shares[kThousandsBytes];
    // A numbered rung shows its own shares, while the exit and stop labels below show the total of
    // the whole side.
    if (rung > 0) {
        FormatThousands64(buy ? line.buyShares : line.shortShares, shares, sizeof shares);
        snprintf(out, sizeof out, buy ? kTextBuyRungLabel : kTextShortRungLabel, price, prefix, rung, shares);
        return;
    }
    FormatThousands64(buy ? ladder.buy.shares : ladder.sell.shares, shares, sizeof shares);
    // The caller sends no line with both rungs 0, so a rung here is negative, and whatever is not
    // the exit is labelled as the stop.
    const char* format = rung == kExitRung ? (buy ? kTextBuyExitLabel : kTextShortExitLabel)
                                           : (buy ? kTextBuyStopLabel : kTextShortStopLabel);
    snprintf(out, sizeof out, format, price, prefix, shares);
}

}  // namespace

void FormatLineValueLabel(const TrendLineRecord& line, int paneKind, int32_t volumeUnit, const TessaroLadder& ladder,
                          const char* prefix, char (&out)[kLineLabelBytes])
{
    out[0] = '\0';
    char value[kThousandsBytes];
    if (paneKind == kPaneCandles || paneKind == kPaneIchimoku) {
        FormatThousands64(line.value2, value, sizeof value);
        if (line.buyRung == 0 && line.shortRung == 0) snprintf(out, sizeof out, "%s", value);
        else FormatLadderLabel(line, ladder, value, prefix ? prefix : "", out);
    } else if (paneKind == kPaneVolume) {
        FormatThousands64(InShares(line.value2, volumeUnit), out, sizeof out);
    } else {
        FormatHundredths64(line.value2, out, sizeof out);
    }
}

bool LadderProfitAt(const TrendLineRecord& line, const TessaroLadder& ladder, int64_t* profit)
{
    // Shares times the line's price, less what they cost: 300 shares bought for 290,000 with the
    // line at 1,000 give 300,000 - 290,000 = 10,000.
    if (line.buyRung < 0) {
        *profit = static_cast<int64_t>(line.value2) * ladder.buy.shares - ladder.buy.cost;
        return true;
    }
    // The short side runs the other way: 300 shares sold for 310,000 and bought back at 1,000
    // leave 10,000.
    if (line.shortRung < 0) {
        *profit = ladder.sell.cost - static_cast<int64_t>(line.value2) * ladder.sell.shares;
        return true;
    }
    return false;
}

void FormatProfitLabel(int64_t profit, char (&out)[kLineLabelBytes])
{
    char amount[kThousandsBytes + 1] = "+";
    // A profit of 0 or more is written behind the "+", a loss from index 0 over it. The extra byte
    // in amount lets the same size serve both.
    FormatThousands64(profit, amount + (profit >= 0 ? 1 : 0), sizeof amount - 1);
    snprintf(out, sizeof out, kTextProfitLabel, amount);
}

bool LadderAveragePrice(const LadderSide& side, int32_t* price)
{
    // Guards the division below, which drops the fraction: a cost of 1,000 over 300 shares gives
    // 3. The clamp there keeps the 64-bit quotient within the 32-bit price.
    if (side.shares <= 0) return false;
    *price = static_cast<int32_t>(std::clamp<int64_t>(side.cost / side.shares, INT32_MIN, INT32_MAX));
    return true;
}

void FormatMeasuringLabel(const TrendLineRecord& line, int paneKind, int32_t volumeUnit, int period, int32_t bars,
                          char (&out)[kLineLabelBytes])
{
    out[0] = '\0';
    char part[kLineLabelBytes];
    if (bars != 0) {
        const char* word = period == kPeriodWeekly ? kTextMeasureWeeks
                           : period == kPeriodMonthly ? kTextMeasureMonths
                                                      : kTextMeasureDays;
        snprintf(part, sizeof part, "%d%s", bars, word);
        AppendPart(out, part);
    }
    // Widened before subtracting, because two 32-bit ends can lie further apart than 32 bits hold.
    const int64_t change = static_cast<int64_t>(line.value2) - line.value1;
    if (change != 0) {
        char amount[kThousandsBytes];
        if (paneKind == kPaneCandles || paneKind == kPaneIchimoku || paneKind == kPaneVolume) {
            FormatThousands64(paneKind == kPaneVolume ? InShares(change, volumeUnit) : change, amount, sizeof amount);
            snprintf(part, sizeof part, "%s%s", amount, paneKind == kPaneVolume ? kTextMeasureShares : kTextMeasureYen);
        } else {
            FormatHundredths64(change, amount, sizeof amount);
            snprintf(part, sizeof part, "%s%s", amount, kTextMeasurePoints);
        }
        AppendPart(out, part);
    }
    // A line that starts at 0 has no percentage.
    if (line.value1 != 0) {
        // Counted in hundredths of a per cent: from 800 to 900 it is 100 * 10000 / 800 = 1250, or
        // 12.5 per cent. A change below one hundredth truncates to 0 and is left out.
        const int64_t percent = change * 10000 / line.value1;
        if (percent != 0) {
            char amount[kThousandsBytes];
            FormatHundredths64(percent, amount, sizeof amount);
            snprintf(part, sizeof part, "%s%%", amount);
            AppendPart(out, part);
        }
    }
}

LineColours TrendLineColours(const TrendLineRecord& line, bool measuring, bool activeWatch)
{
    // The order decides: the passing states of measuring, selection and active watch hide the
    // colour of a ladder role.
    if (measuring) return {kPaletteMeasuring, kPaletteText};
    if (line.selected) return {kPaletteSelection, kPaletteText};
    if (activeWatch) return {kPaletteAlertLine, kPaletteText};
    // Leaving a short position means buying, so the short exit shares the buy colour; the next
    // rule is its mirror image.
    if (line.buyRung >= 1 || line.shortRung == kExitRung) return {kPaletteBuy, kPaletteBuy};
    if (line.shortRung >= 1 || line.buyRung == kExitRung) return {kPaletteSell, kPaletteSell};
    if (line.buyRung == kStopRung || line.shortRung == kStopRung) return {kPaletteText, kPaletteText};
    return {kPaletteTrendLine, kPaletteText};
}

bool ClipSegment(double x1, double y1, double x2, double y2, const ChartRect& rect, int32_t margin, PixelSegment* out)
{
    // NaN would slip through the comparisons below, and neither NaN nor infinity can be converted
    // to a pixel.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
    const double left = static_cast<double>(rect.left) - margin, right = static_cast<double>(rect.right) + margin;
    const double top = static_cast<double>(rect.top) - margin, bottom = static_cast<double>(rect.bottom) + margin;
    const double dx = x2 - x1, dy = y2 - y1;
    // The kept part as fractions of the segment. With x from -100 to 300 and a left edge at 0, p
    // is -400 and q is -100, so from becomes 0.25 and the new start is -100 + 0.25 * 400 = 0.
    double from = 0.0, to = 1.0;
    // Each edge as p * t <= q (Liang and Barsky).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int edge = 0; edge < 4; ++edge) {
        // The segment runs parallel to this edge, so it is either wholly outside or not limited by
        // it. A single point takes this branch at all four edges.
        if (p[edge] == 0.0) {
            if (q[edge] < 0.0) return false;
            continue;
        }
        const double t = q[edge] / p[edge];
        // A negative p means the segment enters across this edge and can only raise the start; a
        // positive one means it leaves and can only lower the end.
        if (p[edge] < 0.0) from = std::max(from, t);
        else to = std::min(to, t);
        if (from > to) return false;
    }
    // Ends that were not clipped keep their given coordinates, free of the rounding in x1 + t *
    // dx.
    const auto pixel = [](double value) { return static_cast<int32_t>(value); };   // toward zero, as the scales do
    *out = PixelSegment{pixel(from == 0.0 ? x1 : x1 + from * dx), pixel(from == 0.0 ? y1 : y1 + from * dy),
                        pixel(to == 1.0 ? x2 : x1 + to * dx), pixel(to == 1.0 ? y2 : y1 + to * dy)};
    return true;
}

/*
 * Paints the trend lines of one chart pane, then the average price lines of the buy and sell
 * ladders. DrawPaneTrendLines sets up the device context, computes the ladder and gathers what the
 * lines share in a PaneDrawing, and DrawOneLine takes each record from visibility test through
 * clipping to handles and labels. While drawing value labels, the pass notes where each side's
 * first rung lies, and the average lines need that afterwards. Each line makes its own pens and
 * brush, which must be out of the device context before they are deleted.
 */
#include "chart/TrendLineDrawing_win.h"

#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartMarks_win.h"
#include "chart/Palette.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "chart/TessaroLadder.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineDrawingTexts.h"
#include "chart/TrendLineLabels.h"
#include "chart/TrendLines.h"
#include "platform/Cp932_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kLabelGap = 4;
constexpr int kProfitGapAbove = 3;
constexpr int kProfitGapBelow = 4;
constexpr int kDateGap = 2;
constexpr int kMeasureOffset = 8;
constexpr int kMeasureWatchGap = 6;
// The orderState value that makes a rung count as armed.
constexpr uint8_t kOrderArmed = 1;
// DT_NOPREFIX keeps an ampersand in a label from being taken as an underline mark.
constexpr UINT kLabelFormat = DT_LEFT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;

// made only grows, while alive falls with each successful deletion; the two together show whether
// objects are left over.
TrendLineGdiCount s_gdi = {};

// A pen or brush of one line, counted so that a test can see each is deleted.
struct CountedObject {
    HGDIOBJ object;
    explicit CountedObject(HGDIOBJ made) : object(made)
    {
        // A failed creation gives a null handle, which is neither counted nor deleted.
        if (object) {
            ++s_gdi.made;
            ++s_gdi.alive;
        }
    }
    ~CountedObject()
    {
        // alive drops only when the deletion succeeds, so a handle that could not be deleted stays
        // visible in the count.
        if (object && DeleteObject(object)) --s_gdi.alive;
    }
    // A copy would delete the same handle twice.
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;
};

// What every line of one pane shares.
struct PaneDrawing {
    // Filled by position in DrawPaneTrendLines, so the order of these members must match the
    // initializer there. The references limit its life to that call.
    HDC dc;
    const ChartSlot& slot;
    const ChartView& ctx;
    int pane;
    int paneKind;
    int32_t last;
    ChartRect plot;
    PackedDate shownFrom, shownTo;
    PackedDate stockLastDate;
    int32_t count;            // records looked at: one more while a new line is drawn
    int32_t dragged;          // -1 none
    bool measuring;           // the dragged line is a new one
    HBRUSH selectionBrush;
    bool autoOrderOn;
    // The x ranges of each side's first rung, for the average lines.
    int32_t buyRungOne, sellRungOne;
    int32_t buyFrom, buyTo, sellFrom, sellTo;
};

// A line's ends on the pane: A is the end with the earlier date.
struct LineEnds {
    // The exact ends go to the clipper so that a far end does not bend the slope; the rounded ones
    // are limited to kFarPixel.
    double xa, ya, xb, yb;                // exact
    int32_t x1, y1, x2, y2;               // near the pane, for handles and labels
};

// Limited before the cast, because converting a double outside the int32_t range is undefined. It
// serves x as well as y.
int32_t NearRow(double y) { return static_cast<int32_t>(std::clamp(y, -double(kFarPixel), double(kFarPixel))); }

// A stored width outside 1 to 3 is drawn as 2, since records are not checked before this point.
int CleanPenWidth(int32_t width) { return width >= 1 && width <= 3 ? width : 2; }

bool IsPricePane(int kind) { return kind == kPaneCandles || kind == kPaneIchimoku; }

// Candle and Ichimoku panes share their lines; any other pane shows just lines of its own kind.
bool PaneShowsLine(int paneKind, const TrendLineRecord& line)
{
    if (IsPricePane(paneKind)) return IsPricePane(line.paneKind);
    return line.paneKind == paneKind;
}

bool IsShown(const PaneDrawing& p, const TrendLineRecord& line)
{
    if (line.code != p.slot.code || !PaneShowsLine(p.paneKind, line) || line.period != p.slot.period) return false;
    // The ends may be stored in either order, so they are sorted first. The overlap test also
    // keeps a line that starts before the shown bars and ends after them.
    const PackedDate from = std::min(line.date1, line.date2), to = std::max(line.date1, line.date2);
    return from <= p.shownTo && to >= p.shownFrom;
}

LineEnds EndsOf(const PaneDrawing& p, const TrendLineRecord& line)
{
    const bool firstIsA = line.date1 < line.date2;
    const PackedDate dateA = firstIsA ? line.date1 : line.date2, dateB = firstIsA ? line.date2 : line.date1;
    // Both values are converted to the unit this pane shows before they become rows; the
    // unconverted value would land at the wrong height.
    const int32_t unit = PaneVolumeUnit(p.slot, p.ctx);
    const int32_t valueA = LineValueOnPane(line, firstIsA ? line.value1 : line.value2, unit);
    const int32_t valueB = LineValueOnPane(line, firstIsA ? line.value2 : line.value1, unit);
    LineEnds ends;
    ends.xa = DateToChartX(p.slot, p.ctx, dateA, p.last);
    ends.xb = DateToChartX(p.slot, p.ctx, dateB, p.last);
    ends.ya = ValueToExactY(p.slot, p.ctx, p.pane, valueA);
    ends.yb = ValueToExactY(p.slot, p.ctx, p.pane, valueB);
    ends.x1 = NearRow(ends.xa);
    ends.x2 = NearRow(ends.xb);
    ends.y1 = NearRow(ends.ya);
    ends.y2 = NearRow(ends.yb);
    return ends;
}

// A date watch counts as active only when the line is vertical on screen. A lower or upper watch
// needs some width and a later end that reaches the stock's last bar: with the last bar on the
// 10th, a line ending on the 9th is drawn as an ordinary one.
bool IsActiveWatch(const PaneDrawing& p, const TrendLineRecord& line, const LineEnds& ends)
{
    if (line.alertKind == kAlertDate) return ends.x1 == ends.x2;
    if (line.alertKind != kAlertLower && line.alertKind != kAlertUpper) return false;
    return ends.x1 != ends.x2 && std::max(line.date1, line.date2) >= p.stockLastDate;
}

bool IsArmedRung(const TrendLineRecord& line)
{
    return (line.buyRung != 0 || line.shortRung != 0) && line.orderState == kOrderArmed;
}

SIZE MeasureText(HDC dc, const std::wstring& wide)
{
    SIZE size = {};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size;
}

void DrawTextAt(HDC dc, const char* text, const RECT& rect)
{
    DrawOutlinedText(dc, text, -1, rect, kLabelFormat);
}

// The two dotted companions of an active watch line: below a lower line,
// above an upper one, right of a date line.
void DrawWatchCompanions(HDC dc, const TrendLineRecord& line, const PixelSegment& segment, int width)
{
    // Rows grow downward, so a positive dy lies below the line. For width 3 the offsets are 4 and
    // 8 pixels, for width 1 they are 3 and 7.
    for (int offset : {3 + width / 2, 7 + width / 2}) {
        const int dx = line.alertKind == kAlertDate ? offset : 0;
        const int dy = line.alertKind == kAlertLower ? offset : line.alertKind == kAlertUpper ? -offset : 0;
        DrawCrossDottedLine(dc, segment.x1 + dx, segment.y1 + dy, segment.x2 + dx, segment.y2 + dy);
    }
}

void DrawHandles(const PaneDrawing& p, const TrendLineRecord& line, const LineEnds& ends, int width,
                 HBRUSH lineBrush)
{
    if (!line.locked && !line.selected) return;
    // Width 2 gives a half size of 4, an 8 pixel handle. Squares mark a selected line and circles
    // a locked one, and the selection colour wins when both apply.
    const int half = width + 2;
    HBRUSH fill = line.selected ? p.selectionBrush : lineBrush;
    for (const POINT end : {POINT{ends.x1, ends.y1}, POINT{ends.x2, ends.y2}}) {
        const RECT square = {end.x - half, end.y - half, end.x + half, end.y + half};
        if (!line.locked) {
            FillRect(p.dc, &square, fill);
            continue;
        }
        // Ellipse fills with the selected brush, unlike FillRect. The previous brush goes back at
        // once so that the line's own brush can be deleted later.
        HGDIOBJ brush = SelectObject(p.dc, fill);
        Ellipse(p.dc, square.left, square.top, square.right, square.bottom);
        SelectObject(p.dc, brush);
    }
}

// Called for horizontal lines only, so either end's row serves for both labels. The prefix tells
// an armed rung whose orders may go out from one held back by the automatic order switch.
void DrawValueLabels(PaneDrawing& p, int32_t index, const TrendLineRecord& line, const LineEnds& ends, int width,
                     COLORREF colour, bool active)
{
    const char* prefix = "";
    if (IsPricePane(p.paneKind) && active && IsArmedRung(line))
        prefix = p.autoOrderOn ? kTextArmedPrefix : kTextHaltedPrefix;
    char text[kLineLabelBytes];
    FormatLineValueLabel(line, p.paneKind, LineVolumeUnit(line), g_tessaroLadder, prefix, text);
    // Noted before the return for side 3, so hiding a label does not remove the average line. If
    // several lines hold rung 1, the last one drawn counts.
    if (IsPricePane(p.paneKind)) {
        if (line.buyRung == 1) p.buyRungOne = index, p.buyFrom = ends.x1, p.buyTo = ends.x2;
        if (line.shortRung == 1) p.sellRungOne = index, p.sellFrom = ends.x1, p.sellTo = ends.x2;
    }
    if (line.labelSide == 3) return;
    const SIZE size = MeasureText(p.dc, WideFromCp932(text));
    const LONG top = ends.y2 - size.cy / 2;
    SetTextColor(p.dc, colour);
    if (line.labelSide == 0 || line.labelSide == 1) {
        const LONG left = ends.x2 + width + kLabelGap;
        DrawTextAt(p.dc, text, RECT{left, top, left + size.cx, top + size.cy});
    }
    if (line.labelSide == 0 || line.labelSide == 2) {
        const LONG right = ends.x1 - kLabelGap;
        DrawTextAt(p.dc, text, RECT{right - size.cx, top, right, top + size.cy});
    }
}

void DrawProfitLabel(const PaneDrawing& p, const TrendLineRecord& line, const LineEnds& ends, COLORREF colour)
{
    int64_t profit = 0;
    // A nonzero exitProfitShown suppresses the label; it appears while the setting is 0 and a
    // profit can be worked out.
    if (g_settings.exitProfitShown || !LadderProfitAt(line, g_tessaroLadder, &profit)) return;
    char text[kLineLabelBytes];
    FormatProfitLabel(profit, text);
    const SIZE size = MeasureText(p.dc, WideFromCp932(text));
    const LONG centre = (ends.x1 + ends.x2) / 2, middle = (ends.y1 + ends.y2) / 2;
    // The exit of the buy side and the stop of the short side get the label above the line, other
    // rungs below it.
    const bool above = line.buyRung == kExitRung || line.shortRung == kStopRung;
    const LONG top = above ? middle - kProfitGapAbove - size.cy : middle + kProfitGapBelow;
    SetTextColor(p.dc, colour);
    DrawTextAt(p.dc, text, RECT{centre - size.cx / 2, top, centre - size.cx / 2 + size.cx, top + size.cy});
}

void DrawDateLabel(const PaneDrawing& p, const TrendLineRecord& line, const LineEnds& ends)
{
    char text[32];
    snprintf(text, sizeof text, "%d/%d/%d", DateYear(line.date1), DateMonth(line.date1), DateDay(line.date1));
    const SIZE size = MeasureText(p.dc, WideFromCp932(text));
    // The label goes beyond the end that carries value1: below the line when value1 is the smaller
    // value, above it otherwise.
    const LONG top = line.value1 < line.value2 ? std::max(ends.y1, ends.y2) + kDateGap
                                               : std::min(ends.y1, ends.y2) - kDateGap - size.cy;
    SetTextColor(p.dc, PaletteColor(kPaletteText));
    DrawTextAt(p.dc, text, RECT{ends.x1 - size.cx / 2, top, ends.x1 - size.cx / 2 + size.cx, top + size.cy});
}

// Beside the middle of the dragged line: its length, rise and change.
void DrawMeasuringLabel(const PaneDrawing& p, const TrendLineRecord& line, const LineEnds& ends)
{
    // At least 1, so the division below cannot fail. With a pitch of 6, ends 48 pixels apart count
    // as 8 bars.
    const int32_t pitch = std::max(p.ctx.layout.barPitch, 1);
    const int32_t bars = ends.x1 != ends.x2 ? (ends.x2 - ends.x1) / pitch : 0;
    char text[kLineLabelBytes];
    FormatMeasuringLabel(line, p.paneKind, LineVolumeUnit(line), SlotPeriod(p.slot), bars, text);
    if (!text[0]) return;
    const std::wstring wide = WideFromCp932(text);
    const SIZE size = MeasureText(p.dc, wide);
    const LONG midX = (ends.x1 + ends.x2) / 2, midY = (ends.y1 + ends.y2) / 2;
    LONG left = midX + kMeasureOffset, top = midY;
    // A vertical line has the label centred beside it. A horizontal one puts it clear of the watch
    // companions: above for an upper watch, below for a lower watch or a rung.
    if (ends.x1 == ends.x2) top = midY - size.cy / 2;
    else if (line.value1 == line.value2)
        top = line.alertKind == kAlertUpper                                   ? midY - kMeasureWatchGap - size.cy
              : line.alertKind == kAlertLower || line.buyRung || line.shortRung ? midY + kMeasureWatchGap
                                                                              : midY - size.cy;
    else if (ends.y2 > ends.y1) top = midY - size.cy;   // falling: the label sits above the middle
    // Mirrored about the middle when it would stick out; then kept inside.
    if (left + size.cx > p.plot.right) left = 2 * midX - left - size.cx;
    // Mirroring keeps the gap: with the middle at 100, an offset of 8 and a width of 50, the left
    // edge moves from 108 to 42, so the label ends 8 pixels before the middle.
    if (top + size.cy > p.plot.bottom) top = 2 * midY - top - size.cy;
    // The upper limit is raised to the lower one when the label is wider than the plot, because
    // std::clamp needs ordered limits. Such a label starts 4 pixels from the left edge.
    left = std::clamp<LONG>(left, p.plot.left + 4, std::max<LONG>(p.plot.left + 4, p.plot.right - 4 - size.cx));
    top = std::clamp<LONG>(top, p.plot.top + 4, std::max<LONG>(p.plot.top + 4, p.plot.bottom - 2 - size.cy));
    RECT area = {left, top, left + size.cx, top + size.cy};
    // The opaque background keeps the text readable over the bars. The old mode is put back
    // because other labels are drawn transparently.
    const int mode = SetBkMode(p.dc, OPAQUE);
    SetBkColor(p.dc, PaletteColor(kPaletteBackground));
    SetTextColor(p.dc, PaletteColor(kPaletteText));
    DrawTextW(p.dc, wide.c_str(), static_cast<int>(wide.size()), &area, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(p.dc, mode);
}

void DrawOneLine(PaneDrawing& p, int32_t index)
{
    const TrendLineRecord& line = g_trendLines->records[index];
    if (!IsShown(p, line)) return;
    const LineEnds ends = EndsOf(p, line);
    const bool active = IsActiveWatch(p, line, ends);
    // An armed rung blinks with the frame's timers while orders may be placed.
    if (active && IsPricePane(p.paneKind) && IsArmedRung(line) && p.autoOrderOn && g_trendLineDrag.blinkPhase == 0)
        return;
    const bool isNew = p.measuring && index == p.dragged;
    const LineColours colours = TrendLineColours(line, isNew, active);
    const COLORREF colour = PaletteColor(colours.pen);
    const int width = CleanPenWidth(line.penWidth);
    CountedObject pen(CreateGeometricPen(width, colour, PS_ENDCAP_SQUARE | PS_JOIN_MITER));
    CountedObject thin(CreatePen(PS_SOLID, 1, colour));
    CountedObject brush(CreateSolidBrush(colour));
    PixelSegment segment;
    // The margin of width plus 16 exceeds the largest companion offset of 8. When the line misses
    // the plot, handles and labels are still attempted and the clip region cuts them.
    if (ClipSegment(ends.xa, ends.ya, ends.xb, ends.yb, p.plot, width + 16, &segment)) {
        SelectObject(p.dc, pen.object);
        MoveToEx(p.dc, segment.x1, segment.y1, nullptr);
        LineTo(p.dc, segment.x2, segment.y2);
        if (active) {
            SelectObject(p.dc, thin.object);
            DrawWatchCompanions(p.dc, line, segment, width);
        }
    }
    SelectObject(p.dc, thin.object);
    // A line still being drawn gets no handles, only its measuring label.
    if (!(p.measuring && index == p.dragged)) DrawHandles(p, line, ends, width, static_cast<HBRUSH>(brush.object));
    // Nothing of the line may stay selected when its pens are deleted.
    SelectObject(p.dc, GetStockObject(BLACK_PEN));
    const COLORREF labelColour = PaletteColor(colours.label);
    if (line.value1 == line.value2) {
        DrawValueLabels(p, index, line, ends, width, labelColour, active);
        if (IsPricePane(p.paneKind)) DrawProfitLabel(p, line, ends, labelColour);
    }
    if (ends.x1 == ends.x2) DrawDateLabel(p, line, ends);
    if (index == p.dragged) DrawMeasuringLabel(p, line, ends);
}

// Draws nothing for fewer than two rungs, since the average would just repeat the single line, or
// when the first rung was not met on this pane.
void DrawAverageLine(const PaneDrawing& p, const LadderSide& side, int32_t rungOne, int32_t from, int32_t to,
                     const char* text)
{
    int32_t price = 0;
    if (side.count < 2 || rungOne < 0 || !LadderAveragePrice(side, &price)) return;
    // The mark takes a 32-bit share count, so a larger total is capped instead of wrapping.
    const int64_t shares = std::min<int64_t>(side.shares, INT32_MAX);
    DrawTradeMark(p.dc, p.slot, p.ctx, p.pane, price, static_cast<int32_t>(shares), text,
                  g_trendLines->records[rungOne], to, from);
}

}  // namespace

TrendLineGdiCount TrendLineGdiObjects() { return s_gdi; }

void DrawPaneTrendLines(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstRaw,
                        int32_t last)
{
    const TrendLineTable* table = g_trendLines;
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    // The pane is checked before its kind is read from the slot, and fewer than two displayed bars
    // draw nothing.
    if (!table || !geometry || pane >= LayoutPaneCount(slot) || DisplayedBarCount(slot, ctx) < 2) return;
    const int stockIndex = FindStockIndex(slot.code);
    if (stockIndex < 0) return;
    // Declared before saved, so it is destroyed after saved has gone out of scope.
    CountedObject selection(CreateSolidBrush(PaletteColor(kPaletteSelection)));
    SavedDc saved(dc);
    ClipTo(dc, geometry->plotRect);
    SelectFont(dc, g_sharedGdi.uiFixedFont);
    SetBkMode(dc, TRANSPARENT);
    // Must precede the loop, because the value and profit labels read the ladder for this stock.
    ComputeTessaroLadder(*table, slot.code, &g_tessaroLadder);

    const int32_t liveCount = std::clamp(table->count, 0, kMaxTrendLines);
    const int32_t mode = g_trendLineDrag.dragMode;
    // The new line lives in the record just past the live ones, so it can be drawn only while the
    // table has a free place. With 5 live lines it is record 5, and 6 records are looked at.
    const bool drawingNew = (mode == 1 || mode == 2) && liveCount < kMaxTrendLines;
    PaneDrawing p = {dc, slot, ctx, pane, slot.paneKinds[pane], last, geometry->plotRect,
                     GetBarDate(slot, ctx, firstRaw), GetBarDate(slot, ctx, last),
                     g_stockTable->records[stockIndex].lastBar.date, liveCount + (drawingNew ? 1 : 0),
                     drawingNew ? liveCount : (mode >= 3 && mode <= 6 ? g_trendLineDrag.dragLine : -1), drawingNew,
                     static_cast<HBRUSH>(selection.object), g_privateSettings.autoOrderSwitch != 0,
                     -1, -1, 0, 0, 0, 0};
    // Index order puts later lines over earlier ones, with the new line on top.
    for (int32_t i = 0; i < p.count; ++i) DrawOneLine(p, i);
    // Follows the loop because the loop fills in the first rungs' positions. As with the profit
    // label, a nonzero setting turns these lines off.
    if (!g_settings.ladderAverageShown && IsPricePane(p.paneKind)) {
        DrawAverageLine(p, g_tessaroLadder.buy, p.buyRungOne, p.buyFrom, p.buyTo, kTextBuyAverage);
        DrawAverageLine(p, g_tessaroLadder.sell, p.sellRungOne, p.sellFrom, p.sellTo, kTextSellAverage);
    }
}

/*
 * Translates memos between dates and values on one side and pixels on the other, for drawing,
 * mouse hits, range fitting and placement. Drawing, hit testing and range widening pick memos by
 * the same rule: same stock, anchor date within a widened span, and matching period and pane kind.
 * A memo's place comes from its anchor plus an offset, while its size comes from the box stored by
 * the last drawing, so geometry asked for earlier uses the previous or provisional size.
 * Coordinates are mostly added in 64 bits and clamped back to 32.
 */
#include "chart/MemoGeometry.h"

#include "chart/PriceScale.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kArrowRectMinimum = 4;   // RectFromPoints' minimum width and height for the arrow

int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsPriceKind(int kind) { return kind == kPaneCandles || kind == kPaneIchimoku; }

// Sharing works both ways between the two price kinds, so a memo made on candles also shows on
// Ichimoku and the reverse; other kinds must be equal.
bool SharesMemos(int paneKind, int memoKind)
{
    if (IsPriceKind(paneKind)) return IsPriceKind(memoKind);
    return paneKind == memoKind;
}

bool InSpan(const MemoRecord& memo, const MemoDateSpan& span)
{
    // Both ends belong to the span.
    return memo.anchorDate >= span.from && memo.anchorDate <= span.to;
}

// The row of the straight line from a to b at column x (a.x != b.x).
int32_t RowOnLine(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t x)
{
    // The division cuts toward zero. From (0,0) to (100,50), column 10 gives 50 * 10 / 100 = row
    // 5.
    const int64_t rise = int64_t{by} - ay, run = int64_t{bx} - ax;
    return Clamp32(ay + rise * (int64_t{x} - ax) / run);
}

// A slanted arrow is hit when the point lies both in the arrow's bounding rectangle and in a band
// around the line near the point's column.
bool IsOnArrow(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t x, int32_t y)
{
    const int32_t reach = kAnchorHitRadius;
    // Besides giving a plain distance test, this keeps a zero run out of RowOnLine's division.
    if (fromX == toX)
        return std::abs(int64_t{x} - toX) <= reach && y >= std::min(fromY, toY) && y <= std::max(fromY, toY);
    if (fromY == toY)
        return std::abs(int64_t{y} - toY) <= reach && x >= std::min(fromX, toX) && x <= std::max(fromX, toX);
    ChartRect bounds, band;
    RectFromPoints(&bounds, fromX, toX, fromY, toY, kArrowRectMinimum, kArrowRectMinimum);
    const int32_t left = Clamp32(int64_t{x} - reach), right = Clamp32(int64_t{x} + reach);
    // The band spans the line's rows from 8 columns left to 8 right: on (0,0) to (100,50) at x =
    // 40, columns 32 and 48 give rows 16 to 24. RowOnLine continues past the arrow's ends, so
    // bounds is what stops hits beyond them.
    RectFromPoints(&band, left, right, RowOnLine(fromX, fromY, toX, toY, left),
                   RowOnLine(fromX, fromY, toX, toY, right), kArrowRectMinimum, kArrowRectMinimum);
    return IsPointInRect(bounds, x, y) && IsPointInRect(band, x, y);
}

int HitTestOneMemo(const MemoRecord& memo, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last,
                   int32_t x, int32_t y)
{
    int32_t ax, ay;
    MemoAnchorPoint(memo, slot, ctx, pane, last, &ax, &ay);
    const bool arrowShown = memo.arrowHidden == 0;
    const ChartRect anchorSquare = {Clamp32(int64_t{ax} - kAnchorHitRadius), Clamp32(int64_t{ay} - kAnchorHitRadius),
                                    Clamp32(int64_t{ax} + kAnchorHitRadius), Clamp32(int64_t{ay} + kAnchorHitRadius)};
    // The anchor is tested before the box, so it can still be grabbed where the two overlap; a
    // hidden arrow offers no anchor.
    if (arrowShown && IsPointInRect(anchorSquare, x, y)) return kMemoPartAnchor;
    const ChartRect box = MemoBoxAt(memo, ax, ay);
    // A box whose arrow is hidden reports the same part as the arrow itself, so callers cannot
    // tell those two apart by the part alone.
    if (IsPointInRect(box, x, y)) return arrowShown ? kMemoPartBox : kMemoPartArrowOrHiddenBox;
    if (!arrowShown) return -1;
    // The arrow is tested from the box edge nearest the anchor, whereas drawing starts it at the
    // frame, slightly further out.
    const int32_t fromX = std::clamp(ax, box.left, std::max(box.left, box.right));
    const int32_t fromY = std::clamp(ay, box.top, std::max(box.top, box.bottom));
    return IsOnArrow(fromX, fromY, ax, ay, x, y) ? kMemoPartArrowOrHiddenBox : -1;
}

// Returns the first hit in index order; partOut is written on a hit and otherwise left as it was.
int32_t HitTestPass(const MemoTable* table, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t x,
                    int32_t y, bool selectedOnly, int* partOut)
{
    const int32_t last = LastShownBar(slot, ctx);
    const MemoDateSpan span = MemoSpanOfBars(slot, ctx, FirstRawShownBar(slot, ctx), last);
    const MemoRecord* records = MemoRecords(table);
    for (int32_t i = 0; i < table->count; ++i) {
        const MemoRecord& memo = records[i];
        if (memo.code != slot.code || (selectedOnly && !memo.selected)) continue;
        if (!InSpan(memo, span) || !MemoMatchesPane(memo, slot, ctx, pane)) continue;
        const int part = HitTestOneMemo(memo, slot, ctx, pane, last, x, y);
        if (part < 0) continue;
        *partOut = part;
        return i;
    }
    return -1;
}

// The value at a row: a price on the price panes, the pane's unit elsewhere.
int32_t ValueAtRow(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane, int32_t row)
{
    if (IsPriceKind(slot.paneKinds[pane])) return YToPrice(slot, ctx, pane, row);
    int32_t value = 0;
    // row is this function's own copy, so a change made through its address does not reach the
    // caller.
    ChartYToValue(slot, stockIndex, ctx, pane, &row, &value);
    return value;
}

}  // namespace

MemoDateSpan MemoSpanOfBars(const ChartSlot& slot, const ChartView& ctx, int32_t firstBar, int32_t lastBar)
{
    // Each side grows by lastBar - firstBar: bars 100 to 159 become 41 to 218. The lower end can
    // be negative, as 10 to 99 gives -79.
    const int32_t from = Clamp32(2 * int64_t{firstBar} - lastBar);
    const int32_t to = Clamp32(2 * int64_t{lastBar} - firstBar);
    return MemoDateSpan{GetBarDate(slot, ctx, from), GetBarDate(slot, ctx, to)};
}

bool MemoMatchesPane(const MemoRecord& memo, const ChartSlot& slot, const ChartView& ctx, int pane)
{
    // Must come first, because pane indexes paneKinds below.
    if (pane < 0 || pane >= LayoutPaneCount(slot)) return false;
    return memo.code == slot.code && memo.period == SlotPeriod(slot) &&
           SharesMemos(slot.paneKinds[pane], memo.paneKind) && DisplayedBarCount(slot, ctx) >= 2;
}

void MemoAnchorPoint(const MemoRecord& memo, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last,
                     int32_t* x, int32_t* y)
{
    *x = DateToChartX(slot, ctx, memo.anchorDate, last);
    *y = ValueToY(slot, ctx, pane, memo.anchorValue);
}

// Only the stored box's size counts, not its old position: {10,20,138,40} with anchor (300,200)
// and offsets of 16 becomes {316,216,444,236}.
ChartRect MemoBoxAt(const MemoRecord& memo, int32_t anchorX, int32_t anchorY)
{
    const int64_t left = int64_t{anchorX} + memo.boxOffsetX, top = int64_t{anchorY} + memo.boxOffsetY;
    const int64_t width = int64_t{memo.box.right} - memo.box.left, height = int64_t{memo.box.bottom} - memo.box.top;
    return ChartRect{Clamp32(left), Clamp32(top), Clamp32(left + width), Clamp32(top + height)};
}

int32_t HitTestMemo(const MemoTable* table, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t x,
                    int32_t y, int* partOut)
{
    if (!table || pane < 0 || pane >= LayoutPaneCount(slot)) return -1;
    // The first pass sees selected memos alone, so a selected one wins over an unselected one with
    // a lower index at the same point.
    const int32_t index = HitTestPass(table, slot, ctx, pane, x, y, true, partOut);
    return index >= 0 ? index : HitTestPass(table, slot, ctx, pane, x, y, false, partOut);
}

void ExtendPaneRangeForMemos(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane, int32_t firstBar,
                             int32_t lastBar, int32_t* minValue, int32_t* maxValue)
{
    ExtendPaneRangeForMemosIn(g_memoTable, slot, stockIndex, ctx, pane, firstBar, lastBar, minValue, maxValue);
}

namespace {

// Carries the growing range through the visitor's context; 64 bits leave room for the step of one
// beyond a value at the 32-bit limit.
struct RangeWidening {
    const MemoTable* table;
    const ChartSlot* slot;
    const ChartView* ctx;
    int stockIndex;
    int pane;
    int64_t low;
    int64_t high;
};

void WidenByMemo(int32_t index, void* context)
{
    RangeWidening& w = *static_cast<RangeWidening*>(context);
    const MemoRecord& memo = MemoRecords(w.table)[index];
    // Rows come from the pane's scale as it stands at the call; the range gathered so far does not
    // feed back into it.
    const int64_t top = int64_t{ValueToY(*w.slot, *w.ctx, w.pane, memo.anchorValue)} + memo.boxOffsetY;
    const int64_t bottom = top + (int64_t{memo.box.bottom} - memo.box.top);
    const int32_t valueTop = ValueAtRow(*w.slot, w.stockIndex, *w.ctx, w.pane, Clamp32(top));
    const int32_t valueBottom = ValueAtRow(*w.slot, w.stockIndex, *w.ctx, w.pane, Clamp32(bottom));
    // The top row gives the high value and the bottom row the low one. Anchor 1000 with a box from
    // 1040 down to 980 turns a range of 990 to 1030 into 979 to 1041.
    w.low = std::min(w.low, int64_t{std::min(memo.anchorValue, valueBottom)} - 1);
    w.high = std::max(w.high, int64_t{std::max(memo.anchorValue, valueTop)} + 1);
}

}  // namespace

void ExtendPaneRangeForMemosIn(const MemoTable* table, const ChartSlot& slot, int stockIndex, const ChartView& ctx,
                               int pane, int32_t firstBar, int32_t lastBar, int32_t* minValue, int32_t* maxValue)
{
    if (stockIndex < 0) return;
    // Starting from the caller's range means memos can widen it but not narrow it, and with no
    // matching memo it comes back unchanged.
    RangeWidening widening = {table, &slot, &ctx, stockIndex, pane, *minValue, *maxValue};
    VisitPaneMemos(table, slot, ctx, pane, firstBar, lastBar, WidenByMemo, &widening);
    *minValue = Clamp32(widening.low);
    *maxValue = Clamp32(widening.high);
}

// The visitor may change a record's contents but must not append or delete memos: AppendMemo frees
// the live block that records points into, and a deletion shifts the indexes.
void VisitPaneMemos(const MemoTable* table, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstBar,
                    int32_t lastBar, MemoVisitor visit, void* context)
{
    if (!table || pane < 0 || pane >= LayoutPaneCount(slot)) return;
    const MemoDateSpan span = MemoSpanOfBars(slot, ctx, firstBar, lastBar);
    const MemoRecord* records = MemoRecords(table);
    for (int32_t i = 0; i < table->count; ++i) {
        const MemoRecord& memo = records[i];
        if (memo.code != slot.code || !InSpan(memo, span) || !MemoMatchesPane(memo, slot, ctx, pane)) continue;
        visit(i, context);
    }
}

void PlaceNewMemo(const ChartSlot& slot, const ChartView& ctx, int pane, const MemoCrosshair& crosshair,
                  const MemoTable& table, int32_t textHeight, int32_t blackColour, const char* text,
                  MemoRecord* out)
{
    *out = MemoRecord{};
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    const int32_t last = LastShownBar(slot, ctx);
    const int32_t inView = ctx.layout.visibleBarCount;
    // A pane without geometry counts as the range 0 to 0, which puts the fallback value at 0.
    const int32_t minValue = geometry ? geometry->minValue : 0, maxValue = geometry ? geometry->maxValue : 0;
    const bool atCrosshair = crosshair.shown && crosshair.bar >= int64_t{last} - inView && crosshair.bar <= last &&
                             crosshair.value >= minValue && crosshair.value <= maxValue;
    // With last bar 199 and 100 bars in view the fallback is bar 149; a range of 900 to 1100 then
    // gives value 1000.
    const int32_t bar = atCrosshair ? crosshair.bar : Clamp32(int64_t{last} - inView / 2);
    out->code = slot.code;
    out->paneKind = static_cast<int16_t>(pane >= 0 && pane < kMaxPanesPerChart ? slot.paneKinds[pane] : 0);
    out->period = SlotPeriod(slot);
    out->anchorDate = GetBarDate(slot, ctx, bar);
    out->anchorValue = atCrosshair ? crosshair.value : Clamp32((int64_t{minValue} + maxValue) / 2);
    out->boxOffsetX = kNewMemoOffset;
    out->boxOffsetY = kNewMemoOffset;
    // A provisional size that lets hit tests and range widening work until the first drawing
    // stores the measured box.
    out->box = MemoBox{0, 0, kNewMemoWidth, Clamp32(int64_t{textHeight} + 4)};
    out->colour = blackColour;
    out->arrowHidden = 1;
    // text must not be null. snprintf cuts by bytes and may leave half a two-byte character, which
    // CutCp932Text then removes while applying the limit.
    snprintf(out->text, sizeof out->text, "%s", text);
    CutCp932Text(out->text, kMemoTextLimit);
    // The memo takes its own copy of the presets; they stay unused while customSize is 0, as the
    // cleared record leaves it.
    for (int p = 0; p < kMemoPresets; ++p) {
        out->size[p] = table.presetSize[p];
        out->spacing[p] = table.presetSpacing[p];
    }
}

bool ReanchorMemo(MemoRecord* memo, const ChartSlot& slot, const ChartView& ctx, int pane)
{
    if (!MemoMatchesPane(*memo, slot, ctx, pane)) return false;
    const int64_t width = int64_t{memo->box.right} - memo->box.left;
    int32_t centre = Clamp32(int64_t{memo->box.left} + width / 2);
    const int32_t row = Clamp32(int64_t{memo->box.top} - kReanchorGap);
    int32_t bar = 0, pickedValue = 0;
    // The last step that can fail; the memo is written to only after it, so a false result leaves
    // it untouched.
    if (!BarAtPoint(slot, ctx, pane, &centre, row, &bar, &pickedValue)) return false;
    const int stockIndex = FindStockIndex(slot.code);
    // A bar before the data is raised to the first one.
    memo->anchorDate = GetBarDate(slot, ctx, std::max(bar, 0));
    memo->anchorValue = ValueAtRow(slot, stockIndex, ctx, pane, row);
    // The same halved width is used for the centre and the offset, so rounding cancels: a box from
    // 100 to 229 has half width 64 and centre 164, and 164 - 64 is 100 again. Likewise, the row 12
    // above the top plus the gap returns the top.
    memo->boxOffsetX = Clamp32(-(width / 2));
    memo->boxOffsetY = kReanchorGap;
    return true;
}

/*
 * Does the calculations behind mouse drags on the charts: pointer positions and press values go
 * in, and bars, values, widths and rectangles that are already within their limits come out. A
 * moved line passes through ShiftedValue for the raw 64-bit value, then MoveLineValues or
 * RoundAndLimitValue, which round by pane kind before clamping. Forecast prices go through
 * PriceLimitRangeAfter, which widens the daily limit after a three-day run without trading. Sums
 * are made in 64 bits where a far pointer could overflow 32. The state held here is
 * g_mirroredBoxes, which ClearMirroredBoxes empties.
 */
#include "app/MouseDrag.h"

#include "app/ChartSlots.h"
#include "chart/PriceScale.h"
#include "chart/TessaroLadder.h"
#include "chart/TimeBack.h"
#include "stockdb/StockTable.h"
#include "stockdb/Limits.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/ScreenPattern.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

MirroredBoxes g_mirroredBoxes;

namespace {

// One step of the table: prices under below, and not under the row before, take limit. Rows must
// stay in ascending order because DailyPriceLimit stops at the first match.
struct LimitRow {
    int64_t below;
    int32_t limit;
};
// The exchange's table; a price at or above the last bound takes 10,000,000.
constexpr LimitRow kLimitRows[] = {
    {100, 30},           {200, 50},           {500, 80},           {700, 100},          {1000, 150},
    {1500, 300},         {2000, 400},         {3000, 500},         {5000, 700},         {7000, 1000},
    {10000, 1500},       {15000, 3000},       {20000, 4000},       {30000, 5000},       {50000, 7000},
    {70000, 10000},      {100000, 15000},     {150000, 30000},     {200000, 40000},     {300000, 50000},
    {500000, 70000},     {700000, 100000},    {1000000, 150000},   {1500000, 300000},   {2000000, 400000},
    {3000000, 500000},   {5000000, 700000},   {7000000, 1000000},  {10000000, 1500000}, {15000000, 3000000},
    {20000000, 4000000}, {30000000, 5000000}, {50000000, 7000000},
};
constexpr int32_t kTopLimit = 10000000;

// Markets 6 (indices) and 10 have no daily limit.
constexpr int kFreeMarkets[] = {6, 10};
constexpr int kLowestMarket = 1, kHighestMarket = 12;

// Three days without trading, each closing exactly one limit from the day before.
constexpr int kLimitRunDays = 3;

// A double outside the 64-bit range has no defined conversion, so the value is held to 9.0e18,
// just under 2^63. NaN passes through std::clamp unchanged and is therefore caught first.
int64_t ClampTo64(double value)
{
    if (std::isnan(value)) return 0;
    constexpr double kHigh = 9.0e18;
    return static_cast<int64_t>(std::clamp(value, -kHigh, kHigh));
}

// Exact halves go toward positive infinity on both sides of zero: with step 100, 150 becomes 200
// and -150 becomes -100, since (150 + 50 - 1) / 100 is 1. A step of 1 or less leaves the value
// alone.
int64_t RoundHalfUpTo(int64_t value, int64_t step)
{
    if (step <= 1) return value;
    const int64_t half = step / 2;
    return value >= 0 ? (value + half) / step * step : -((-value + half - 1) / step * step);
}

// Keeps coordinates within 1,048,576 pixels of zero, so the narrowing cast holds and later sums on
// the rectangle have room.
int32_t ToFarPixel(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, -(1 << 20), 1 << 20)); }

// +1 when each of the three days closed one limit above the day before, -1
// when each closed one limit below, 0 otherwise.
int LimitRunDirection(const PriceSeries& series, int32_t k)
{
    // The comparison for the first of the three days reads bar k - 3, so k must be at least 3.
    if (k < kLimitRunDays) return 0;
    for (int32_t day = k - kLimitRunDays + 1; day <= k; ++day)
        if (series.bars[day].volume != 0) return 0;
    bool allUp = true, allDown = true;
    for (int32_t day = k - kLimitRunDays + 1; day <= k; ++day) {
        const int64_t before = series.bars[day - 1].close;
        // The limit is looked up again from each day's previous close, as the row can change
        // during a run: 95, 125, 175, 225 is a run up with limits of 30, 50 and 50.
        const int64_t limit = DailyPriceLimit(before);
        allUp = allUp && before + limit == series.bars[day].close;
        allDown = allDown && before - limit == series.bars[day].close;
    }
    return allUp ? 1 : allDown ? -1 : 0;
}

}  // namespace

// --- Drag modes -----------------------------------------------------------------

bool IsPaneDragMode(int32_t mode) { return mode == kDragWholeLine || mode == kDragLockedLine || mode == kDragMemo; }

bool IsBlockingDrag(int32_t mode)
{
    // Written as exclusions, so a mode number outside the enum counts as blocking too.
    return mode != kDragNone && mode != kDragGroupSplitter && mode != kDragDetailSplitter && mode != kDragForecast &&
           mode != kDragRightMargin;
}

// Relies on the order of the DragMode values: a new mode placed between 1 and 7 would count as a
// line or memo drag.
bool IsLineOrMemoDrag(int32_t mode) { return mode >= kDragNewLine && mode <= kDragMemo; }

// --- Daily price limit and forecast candles -------------------------------------

int32_t DailyPriceLimit(int64_t price)
{
    // The bound itself belongs to the next row: 99 gives 30, while 100 gives 50.
    for (const LimitRow& row : kLimitRows)
        if (price < row.below) return row.limit;
    return kTopLimit;
}

bool IsLimitedMarket(int market)
{
    if (market < kLowestMarket || market > kHighestMarket) return false;
    return std::find(std::begin(kFreeMarkets), std::end(kFreeMarkets), market) == std::end(kFreeMarkets);
}

// Only the side of the run is doubled. After the closes 95, 125, 175, 225 without trading, the
// limit of 225 is 80, so the range is 145 to 385.
PriceLimitRange PriceLimitRangeAfter(const PriceSeries& series, int32_t k, int market)
{
    PriceLimitRange range = {false, 1, kMaxForecastPrice};
    const int32_t count = std::clamp(series.count, 0, kMaxDailyBars);
    if (!IsLimitedMarket(market) || k < 0 || k >= count) return range;
    const int64_t close = series.bars[k].close;
    const int64_t limit = DailyPriceLimit(close);
    const int direction = LimitRunDirection(series, k);
    range.limited = true;
    // A cheap stock would otherwise reach zero or below: a close of 20 with its limit of 30 gives
    // -10, which becomes 1.
    range.low = std::max<int64_t>(close - (direction < 0 ? 2 : 1) * limit, 1);
    range.high = close + (direction > 0 ? 2 : 1) * limit;
    return range;
}

int32_t ClampToPriceLimitIn(const PriceSeries& series, int32_t k, int64_t price, int market)
{
    const PriceLimitRange range = PriceLimitRangeAfter(series, k, market);
    // std::clamp needs its low bound not above its high one, so the high bound is raised to low if
    // a bad close put it underneath.
    const int64_t bounded = std::clamp(price, range.low, std::max(range.low, range.high));
    // The daily range can pass the chart's highest price: a close of 20,000,000 allows 25,000,000,
    // which is cut to kMaxForecastPrice here.
    return static_cast<int32_t>(std::clamp<int64_t>(bounded, 1, kMaxForecastPrice));
}

PackedDate NextTradingDateIn(const PriceSeries* reference, PackedDate d)
{
    const int32_t count = reference ? std::clamp(reference->count, 0, kMaxDailyBars) : 0;
    // The last bar's own date already goes to the calendar, since no bar follows it. Dates before
    // the first bar do too.
    if (count == 0 || d < reference->bars[0].date || d >= reference->bars[count - 1].date) return AddBusinessDays(d, 1);
    const DailyBar* end = reference->bars + count;
    // The binary search needs the bars in ascending date order. It finds the first bar dated after
    // d, so d itself need not be a trading day.
    const DailyBar* after =
        std::upper_bound(reference->bars, end, d, [](PackedDate date, const DailyBar& bar) { return date < bar.date; });
    return after == end ? AddBusinessDays(d, 1) : after->date;
}

int32_t ClampToPriceLimit(int slot, int32_t k, int64_t price)
{
    const ChartView* ctx = SlotView(slot);
    // Worked out before the checks, so that a slot that isn't shown or has no buffers still gives
    // a price within 1..kMaxForecastPrice.
    const int32_t free = static_cast<int32_t>(std::clamp<int64_t>(price, 1, kMaxForecastPrice));
    if (!IsShownSlot(slot) || !HasChartContextBuffers(ctx)) return free;
    const int stockIndex = FindStockIndex(CurrentSlot(slot).code);
    const int market = stockIndex >= 0 ? g_stockTable->records[stockIndex].info.market : -1;
    return ClampToPriceLimitIn(*ctx->periods[kPeriodDaily].adjusted, k, price, market);
}

PackedDate NextTradingDate(PackedDate d) { return NextTradingDateIn(g_referenceSeries, d); }

// Without reset the candle only widens: high 520 and low 490 with a new close of 530 become 530
// and 490, and a later close of 500 leaves both as they are. A low of 0 or less counts as not set
// yet and takes the close.
void SetForecastClose(DailyBar* bar, int32_t close, bool reset, int32_t volume)
{
    bar->close = close;
    if (reset) {
        bar->open = bar->high = bar->low = close;
        bar->volume = std::max(volume, 0);
    }
    bar->high = std::max(bar->high, close);
    bar->low = bar->low > 0 ? std::min(bar->low, close) : close;
}

// --- Moving lines and memos -------------------------------------------------------

int32_t BarDistance(int32_t x, int32_t pressX, int32_t barPitch)
{
    if (barPitch <= 0) return 0;
    // Truncation makes both directions alike: at a pitch of 8, moving 7 pixels left or right is 0
    // bars and 15 pixels is 1.
    return static_cast<int32_t>((static_cast<int64_t>(x) - pressX) / barPitch);
}

int32_t MovedBar(int32_t pressBar, int32_t distance, int32_t barCount)
{
    // An empty series is treated as having one bar, so the upper bound never falls below
    // kMaxDailyBars.
    const int64_t highest = std::max<int64_t>(barCount, 1) - 1 + kMaxDailyBars;
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(pressBar) + distance, 0, highest));
}

// Forcing wins over the pointer's direction, with or without Shift. With Shift alone the longer
// distance decides, and a tie such as 5 across and 5 down is horizontal.
AxisLock DecideAxisLock(bool shiftHeld, bool forceHorizontal, int32_t dx, int32_t dy)
{
    if (!shiftHeld && !forceHorizontal) return AxisLock::Free;
    if (forceHorizontal) return AxisLock::Horizontal;
    const int64_t across = std::llabs(dx), down = std::llabs(dy);
    return down <= across ? AxisLock::Horizontal : AxisLock::Vertical;
}

// The result feeds ShiftedValue: going from 1000 to 1100 gives 1.1, which moves every value by the
// same proportion and so by the same height on a logarithmic scale.
double LogMoveFactor(int32_t pressValue, int32_t pointerValue)
{
    if (pressValue <= 0 || pointerValue <= 0) return 1.0;
    return static_cast<double>(pointerValue) / pressValue;
}

void DraggedValueLimits(int paneKind, int64_t* low, int64_t* high)
{
    *low = std::numeric_limits<int32_t>::min();
    *high = std::numeric_limits<int32_t>::max();
    // Both outputs already hold the 32-bit range, so a case sets only what differs; volume keeps
    // the upper bound.
    switch (paneKind) {
    case kPaneCandles:
    case kPaneIchimoku: *low = 1, *high = kMaxForecastPrice; break;
    case kPaneVolume: *low = 0; break;
    case kPaneRsi:
    case kPaneStochastics:
    case kPaneDmi:
    case kPanePsychological: *low = 0, *high = 10000; break;
    case kPaneRci: *low = -10000, *high = 10000; break;
    case kPaneDeviation: *low = -100000, *high = 100000; break;
    default: break;
    }
}

namespace {

int64_t RoundByRule(const ValueRule& rule, int64_t value)
{
    if (rule.paneKind == kPaneCandles || rule.paneKind == kPaneIchimoku) {
        // Clamped before rounding because the price rounding functions are given a 32-bit value,
        // and the 64-bit one may not fit.
        const int32_t price = static_cast<int32_t>(std::clamp<int64_t>(value, 1, kMaxForecastPrice));
        return rule.snapRound ? RoundIndexValue(rule.stockIndex, price) : RoundPriceToTick(rule.stockIndex, price);
    }
    if (rule.paneKind == kPaneVolume) return RoundHalfUpTo(value, rule.tradingUnit);
    return value;
}

}  // namespace

int32_t RoundAndLimitValue(const ValueRule& rule, int64_t value)
{
    int64_t low, high;
    DraggedValueLimits(rule.paneKind, &low, &high);
    // The limits come after the rounding, which can step past them: a volume of 2147483647 with a
    // unit of 1000 rounds to 2147484000, too large for the cast.
    return static_cast<int32_t>(std::clamp(RoundByRule(rule, value), low, high));
}

// With keepSlope, RSI ends moved to 9000 and 10500 become 8500 and 10000, both corrected by -500.
// When the ends pass opposite limits one correction can't serve both, and the final limiting of
// each end then changes the slope.
void MoveLineValues(const ValueRule& rule, int64_t value1, int64_t value2, bool keepSlope, int32_t* out1,
                    int32_t* out2)
{
    int64_t low, high;
    DraggedValueLimits(rule.paneKind, &low, &high);
    if (keepSlope) {
        // The larger correction of the two ends moves both.
        const int64_t c1 = std::clamp(value1, low, high) - value1;
        const int64_t c2 = std::clamp(value2, low, high) - value2;
        const int64_t correction = std::llabs(c1) >= std::llabs(c2) ? c1 : c2;
        value1 += correction;
        value2 += correction;
    }
    *out1 = RoundAndLimitValue(rule, value1);
    *out2 = RoundAndLimitValue(rule, value2);
}

// Only one of the two movements is used: the factor on a logarithmic scale, the distance
// otherwise. The result isn't yet rounded to a tick or limited to the pane; the rule functions do
// that.
int64_t ShiftedValue(int32_t value, int64_t distance, bool logScale, double logFactor)
{
    if (logScale) return ClampTo64(std::round(static_cast<double>(value) * logFactor));
    constexpr int64_t kFar = int64_t{1} << 40;   // far beyond every limit, never overflowing
    return static_cast<int64_t>(value) + std::clamp(distance, -kFar, kFar);
}

// Lines are told apart by index alone, so a second add of the same line keeps the press position
// recorded first.
bool AddMovedLine(MovedLines* list, const MovedLine& line)
{
    if (list->count < 0 || list->count >= kMaxMovedLines) return false;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->lines[i].index == line.index) return false;
    list->lines[list->count++] = line;
    return true;
}

// Accepts any nonzero role, whereas IsNumberedRung wants a positive number and a line that
// IsLadderLine accepts.
bool IsLadderRung(const TrendLineRecord& line) { return line.buyRung != 0 || line.shortRung != 0; }

bool IsNumberedRung(const TrendLineRecord& line)
{
    return IsLadderLine(line) && (line.buyRung > 0 || line.shortRung > 0);
}

int32_t CollectSameSideRungs(const TrendLineTable& table, int32_t line, int32_t* out, int32_t room)
{
    const int32_t count = std::clamp(table.count, 0, kMaxTrendLines);
    if (line < 0 || line >= count || room <= 0 || !IsNumberedRung(table.records[line])) return 0;
    const TrendLineRecord& pressed = table.records[line];
    // The ladder as its labels count it: live level price lines, ten rungs
    // a side at most, so the group is exactly the rungs the chart numbers.
    TessaroLadder ladder;
    ComputeTessaroLadder(table, pressed.code, &ladder);
    const LadderSide& side = pressed.buyRung > 0 ? ladder.buy : ladder.sell;
    int32_t written = 0;
    // The pressed line is skipped without using up room, so room counts only the lines written.
    for (int32_t i = 0; i < side.count && written < room; ++i)
        if (side.lines[i] != line) out[written++] = side.lines[i];
    return written;
}

// Pressed end at bar 50 with its other end at 20 is the later one; a rung from bar 10 to bar 40
// then gives false, so its second end moves.
bool MovesFirstEnd(const MovedLine& rung, bool pressedFirstEnd, int32_t pressedBar, int32_t otherBar)
{
    if (pressedBar == otherBar || rung.bar1 == rung.bar2) return pressedFirstEnd;
    const bool laterSide = pressedBar > otherBar;
    return laterSide == (rung.bar1 > rung.bar2);
}

// --- Splitters and the right margin -------------------------------------------------

int32_t GroupListWidthAt(int32_t x, int32_t clientWidth)
{
    // The minimum is applied last and wins in a narrow window: a client of 150 gives 100, not 75.
    return std::max(std::min(x, clientWidth / 2), kMinListWidth);
}

int32_t DetailListWidthAt(int32_t x, int32_t clientWidth)
{
    // Half the client wins over the right-hand bound. In a client of 1000, x = 950 is held to 900
    // and gives a width of 98, and x = 300 is held to 500 and gives 498.
    const int32_t bounded = std::max(std::min(x, clientWidth - kMinListWidth), clientWidth / 2);
    return std::max(clientWidth - bounded - 2, 0);
}

int16_t RightMarginAt(int32_t marginAtPress, int32_t pressX, int32_t x, int32_t clientWidth)
{
    // Dragging left widens the margin: pressed at 700 with a margin of 20, the pointer at 690 asks
    // for 30.
    const int64_t wanted = static_cast<int64_t>(marginAtPress) + pressX - x;
    const int64_t highest = std::clamp<int64_t>(clientWidth / 2, 1, std::numeric_limits<int16_t>::max());
    return static_cast<int16_t>(std::clamp<int64_t>(wanted, 1, highest));
}

ChartRect RightMarginHandle(const ChartLayout& layout, int32_t rightMargin)
{
    constexpr int32_t kHandleReach = 12;
    const ChartRect& plot = layout.plotColumnRect;
    const int64_t line = static_cast<int64_t>(plot.right) - rightMargin;
    const ChartRect row = {plot.left, layout.titleRect.top, plot.right, layout.titleRect.bottom};
    ChartRect handle = {ToFarPixel(line - kHandleReach), row.top, ToFarPixel(line + kHandleReach), row.bottom};
    return IntersectRects(handle, row);
}

// --- Cursor marks -----------------------------------------------------------------

ChartRect DeflatedPlotColumn(const ChartLayout& layout)
{
    const ChartRect& plot = layout.plotColumnRect;
    return {plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1};
}

ChartRect BarBoxRect(const ChartLayout& layout, int paneCount, int32_t scrollPos, int32_t bar)
{
    const ChartRect plot = DeflatedPlotColumn(layout);
    // With the deflated right edge at 799, a pitch of 8 and scrollPos 100, bar 98 ends at 799 - 16
    // - 1 = 782 and starts at 774. Bars beyond scrollPos land further right.
    const int64_t right = static_cast<int64_t>(plot.right) - (static_cast<int64_t>(scrollPos) - bar) * layout.barPitch - 1;
    // Keeps the index inside the panes array even for a pane count of 0 or one that is too large.
    const int last = std::clamp(paneCount, 1, kMaxPanesPerChart) - 1;
    return {ToFarPixel(right - layout.barPitch), layout.panes[0].plotRect.top, ToFarPixel(right),
            layout.panes[last].plotRect.bottom};
}

ChartRect IntersectRects(const ChartRect& a, const ChartRect& b)
{
    ChartRect out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    // Rectangles that don't meet would give crossed edges; all empty results become zeros instead.
    if (IsEmptyRect(out)) out = ChartRect{};
    return out;
}

// Only the count is reset; old rectangles stay in the array until they are overwritten, so readers
// must go by count.
void ClearMirroredBoxes() { g_mirroredBoxes.count = 0; }

bool PushMirroredBox(MirroredBoxes* queue, const ChartRect& box)
{
    if (IsEmptyRect(box) || queue->count < 0 || queue->count >= kMaxMirroredBoxes) return false;
    queue->boxes[queue->count++] = box;
    return true;
}

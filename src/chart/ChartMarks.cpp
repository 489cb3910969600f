/*
 * Turns scenario marks, forecast counts and trade dates into palette numbers, rectangles and line
 * positions, drawing nothing itself. For the signal strip, a row gives a signal kind, the kind and
 * a bar give an exit state, and the state and row give the cell's colour. The state is folded over
 * the plug-in scenarios first and the own scenarios second, so the order of the two loops matters.
 * The forecast and highlight functions stand apart from that path and read the view, so the layout
 * must already have been computed for the pixel results.
 */
#include "chart/ChartMarks.h"

#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "chart/PriceScale.h"

#include <algorithm>

namespace {

// Row 3 covers 17 to 20 below the frame's top, so the four rows end inside the 22 pixels of
// kSignalStripHeight; change these numbers together with it.
constexpr int kStripRowStep = 5;     // rows start 2 + 5r below the frame's top
constexpr int kStripRowTop = 2;
constexpr int kStripRowHeight = 4;
constexpr int kStripRowKinds[kStripRows] = {4, 3, 1, 2};

// Mark codes of one scenario at a bar: 0 when the buffer lacks or does
// not reach the bar.
int MarkAt(const ScenarioCodeBuffer* codes, int32_t bar)
{
    // The stored count is clamped to the capacity before the comparison, so a damaged count cannot
    // let the bar index run past the codes.
    if (!codes || bar < 0 || bar >= std::clamp(codes->count, 0, kSeriesCapacity)) return kMarkNone;
    return static_cast<int8_t>(codes->codes[bar]);
}

// The kind of a signal entry in use, or 0 for a number outside them.
uint32_t EntryKind(const SignalSettings* file, int32_t entry)
{
    // A null file gives a count of 0, which makes every entry number fail the range test.
    const int count = file ? std::clamp(file->entryCount, 0, kMaxSignalEntries) : 0;
    return entry >= 0 && entry < count ? file->entries[entry].signalKind : 0;
}

uint32_t GroupKind(const GroupTable* groups, int32_t group)
{
    return groups && group >= 0 && group < kGroupCount ? groups->groups[group].signalKind : 0;
}

// An exit by a signal of that kind answers at once; 0 for other kinds.
int32_t SignalExitOfKind(uint32_t kind)
{
    if (kind == 5 || kind == 6) return kExitBySettleSignal;
    if (kind == 7 || kind == 8) return kExitByStopLossSignal;
    return 0;
}

// Folds one mark into the state; true when the answer is final.
bool FoldMark(int mark, uint32_t exitKind, int32_t* state)
{
    // A positive mark is the number of the entry or group that caused the exit. When its kind is
    // none of 5 to 8, the state stays as it was and the fold goes on.
    if (mark > 0) {
        const int32_t exit = SignalExitOfKind(exitKind);
        if (exit == 0) return false;
        *state = exit;
        return true;
    }
    // Held only fills an empty state, while a later exit code replaces an earlier one: the marks
    // -99, -3, -99 leave -3.
    if (mark == kMarkHeld) {
        if (*state == 0) *state = kMarkHeld;
    } else if (mark >= kExitByStopLossSignal && mark <= kMarkExitOpenAfterDays) {
        *state = mark;
    }
    return false;
}

}  // namespace

// The pointers are borrowed and read afresh at each call, so a result should not be kept across a
// reload of the tables.
ScenarioExitSources CurrentScenarioExitSources()
{
    return {GetLoadedSignalSettings(), g_ownScenarioTable, g_groupTable};
}

int32_t GetSignalExitAtBarWith(const ChartContext& ctx, int32_t bar, int kind, const ScenarioExitSources& sources)
{
    int32_t state = 0;
    const SignalSettings* file = sources.file;
    const int pluginScenarios = file ? std::clamp(file->scenarioCount, 0, kMaxSignalScenarios) : 0;
    for (int s = 0; s < pluginScenarios; ++s) {
        const Scenario& scenario = file->scenarioTable.scenarios[s];
        if (!scenario.valid || EntryKind(file, scenario.entryGroup) != static_cast<uint32_t>(kind)) continue;
        const int mark = MarkAt(ctx.marks.pluginCodes[s], bar);
        // The mark is looked up in the entries here but in the groups in the second loop; mixing
        // the tables would read the wrong kind. A final answer here skips the own scenarios.
        if (FoldMark(mark, mark > 0 ? EntryKind(file, mark) : 0, &state)) return state;
    }
    if (sources.own)
        for (int s = 0; s < kScenarioSlots; ++s) {
            const Scenario& scenario = sources.own->scenarios[s];
            if (!scenario.valid || GroupKind(sources.groups, scenario.entryGroup) != static_cast<uint32_t>(kind)) continue;
            const int mark = MarkAt(ctx.marks.ownCodes[s], bar);
            if (FoldMark(mark, mark > 0 ? GroupKind(sources.groups, mark) : 0, &state)) return state;
        }
    return state;
}

int32_t GetSignalExitAtBar(const ChartContext& ctx, int32_t bar, int kind)
{
    return GetSignalExitAtBarWith(ctx, bar, kind, CurrentScenarioExitSources());
}

int StripRowKind(int row) { return row >= 0 && row < kStripRows ? kStripRowKinds[row] : 0; }

int StripExitPalette(int row, int32_t exitState)
{
    const bool sell = IsSellStripRow(row);
    // Held and the exit codes in this range share one colour per side; the two signal exits have
    // their own, and state 0 falls through to -1.
    if (exitState == kMarkHeld || (exitState >= kMarkTakeProfitNextOpen && exitState <= kMarkExitOpenAfterDays))
        return sell ? 68 : 69;
    if (exitState == kExitBySettleSignal) return sell ? 71 : 70;
    if (exitState == kExitByStopLossSignal) return sell ? 73 : 72;
    return -1;
}

ChartRect StripRowRect(const PaneGeometry& pane, int row)
{
    const ChartRect& frame = pane.plotFrameRect;
    const int32_t top = frame.top + kStripRowTop + kStripRowStep * row;
    return {frame.left, top, frame.right, top + kStripRowHeight};
}

ChartRect StripCellRect(const ChartView& ctx, const PaneGeometry& pane, int32_t lastShown, int row, int32_t bar)
{
    const int32_t pitch = ctx.layout.barPitch;
    // With a pitch of 8 and a centre at 100 the cell runs from 97 to 104 exclusive, 7 pixels wide.
    const int32_t left = BarCentreX(ctx.layout, lastShown, bar) - pitch / 2 + 1;
    const int32_t top = StripRowRect(pane, row).top;
    return {left, top, left + pitch - 1, top + kStripRowHeight};
}

bool IsForecastBar(const ChartView& ctx, int32_t bar)
{
    if (!ctx.forecastBarsShown || ctx.forecastBarCount <= 0) return false;
    // Forecast bars count from the end of the adjusted daily series: with 250 bars and 3
    // forecasts, bars 247 to 249 qualify. Without a series the count is 0.
    const int32_t count = std::clamp(ctx.periods[kPeriodDaily].adjusted ? ctx.periods[kPeriodDaily].adjusted->count : 0,
                                     0, kSeriesCapacity);
    return bar < count && bar >= count - ctx.forecastBarCount;
}

int TradeHighlightBarPalette(const ChartSlot& slot, const ChartView& ctx, int32_t bar, const TradeHighlight& highlight)
{
    if (!IsHighlightOn(slot, highlight) || bar < 0 || bar >= DisplayedBarCount(slot, ctx)) return -1;
    // The first date decides alone when it matches, so a trade opened and closed on one bar gets
    // 51 and the second date is not consulted.
    if (IsDateAtBar(slot, ctx, bar, highlight.firstDate)) return HasHighlightPrice(highlight.firstPrice) ? 51 : -1;
    if (IsDateAtBar(slot, ctx, bar, highlight.secondDate) && HasHighlightPrice(highlight.secondPrice)) return 50;
    return -1;
}

TradeHighlightLines ComputeTradeHighlightLines(const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last,
                                               const TradeHighlight& highlight)
{
    TradeHighlightLines lines = {};
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!geometry || !IsHighlightOn(slot, highlight)) return lines;
    const PackedDate earlier = std::min(highlight.firstDate, highlight.secondDate);
    const PackedDate later = std::max(highlight.firstDate, highlight.secondDate);
    lines.xb = DateToChartX(slot, ctx, later, last);
    // Two equal dates would leave no length to draw, so the left end moves one pitch back: with xb
    // at 200 and a pitch of 8, xa is 192.
    lines.xa = earlier == later ? lines.xb - ctx.layout.barPitch : DateToChartX(slot, ctx, earlier, last);
    const int32_t bottom = geometry->plotRect.bottom;
    lines.hasFirst = HasHighlightPrice(highlight.firstPrice);
    lines.hasSecond = HasHighlightPrice(highlight.secondPrice);
    // Each height is measured up from the plot's bottom, hence the subtraction. The rows stay tied
    // to the first and second price even when the dates were swapped for xa and xb.
    if (lines.hasFirst) lines.firstY = bottom - ValueToHeight(slot, ctx, pane, static_cast<int32_t>(highlight.firstPrice));
    if (lines.hasSecond) lines.secondY = bottom - ValueToHeight(slot, ctx, pane, static_cast<int32_t>(highlight.secondPrice));
    lines.shown = lines.hasFirst || lines.hasSecond;
    return lines;
}

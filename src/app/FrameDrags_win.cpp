/*
 * Turns button presses, mouse moves and releases into drags of trend lines, memos, the forecast
 * candle, the list splitters and a chart's right margin. A press stores its point and the pressed
 * object in g_mouseDrag and may set a mode at once; a new line or a forecast drag begins only with
 * a later move. ContinueDrag picks the step by g_frame.dragMode, and EndDrag finishes the work and
 * clears the state. Steps for existing lines, memos and margins start from the values at the
 * press, not from the previous step, so rounding does not add up.
 */
#include "app/FrameDrags_win.h"

#include "app/FrameDragState_win.h"
#include "app/FrameHover_win.h"
#include "app/FramePointer_win.h"

#include "../../resources/ResourceIds.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/CursorMarks_win.h"
#include "app/FrameCommands_win.h"
#include "app/FrameDisplay.h"
#include "app/FrameLayout.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameValues.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/ForecastDrag.h"
#include "app/MemoCommands_win.h"
#include "app/MenuState_win.h"
#include "app/MouseDrag.h"
#include "app/MouseDragTexts.h"
#include "app/SmallDialogs_win.h"
#include "app/StartupState_win.h"
#include "app/TessaroCommands_win.h"
#include "app/TimeBackBar_win.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/PriceScale.h"
#include "chart/TextMeasure_win.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "chart/ValueWindow_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstring>

namespace {

HWND Frame() { return g_frameWindows.frame; }
// The high bit of GetKeyState tells that the key is down; the low bit is only the toggle state.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// --- Starting drags ----------------------------------------------------------------

void RememberPress()
{
    // Both come from the hover state, which must already belong to the press point.
    // MoveLinesOrMemo measures its value distance from pressValue.
    g_mouseDrag.pressBar = g_frame.hoverBar;
    g_mouseDrag.pressValue = g_frame.cursorValue;
}

void BeginCapturedDrag(int32_t mode, HCURSOR cursor)
{
    EraseCursorMarksForDrag();
    SetMouseDragMode(mode);
    if (cursor) SetChartCursors(cursor, nullptr);
    // A locked line gets a mode but no capture, since nothing of it will move; the mode lets
    // EndDrag put the arrow cursor back.
    if (mode != kDragLockedLine) SetCapture(Frame());
    OnFrameMouseMove(g_mouseDrag.pressX, g_mouseDrag.pressY);
}

void ShowTooManyLines()
{
    ShowMessageText(GetMainWindowRef(), kTextTooManyTrendLines, kProgramTitle, kMsgOk | kMsgIconExclamation);
    RunTrendLineTidyDialog();
}

void BeginMemoDrag(int32_t memo, int part, int slot, int pane)
{
    if (!IsLiveMemo(memo)) return;
    g_mouseDrag.dragMemo = memo;
    g_mouseDrag.memoPart = part;
    // A copy, not a pointer: MoveMemo adds the whole distance since the press to these values
    // while the live record changes.
    g_mouseDrag.memoAtPress = MemoRecords(g_memoTable)[memo];
    g_mouseDrag.dragSlot = slot;
    g_mouseDrag.dragPane = pane;
    RememberPress();
    // The anchor is stored as a date but moves by bars, so its bar at the press is kept as the
    // starting point.
    g_mouseDrag.memoAnchorBar = DateToBarIndex(CurrentSlot(slot), *SlotView(slot), g_mouseDrag.memoAtPress.anchorDate);
    BeginCapturedDrag(kDragMemo, ChartProgramCursor(part == kMemoPartBox ? kChartCursorEndPoint : IDC_CURSOR_HAND_GRAB));
}

// The pressed memo (copied first with Ctrl); false when there is none.
bool PressMemo(int slot, int pane, int x, int y, WPARAM keys, bool rightButton)
{
    int part = 0;
    int32_t memo = HitTestMemo(g_memoTable, CurrentSlot(slot), *SlotView(slot), pane, x, y, &part);
    if (memo < 0) return false;
    SelectTrendLine(-1, false);
    SelectMemo(memo);
    // A right press only selects the memo. True still tells the caller that the press is used up,
    // so no line under the memo is tried.
    if (rightButton) return true;
    if (keys & MK_CONTROL) {
        const int32_t copy = AppendMemo(nullptr, memo);
        // No copy could be made: the original is not dragged in its place, and the press counts as
        // handled.
        if (copy < 0) {
            BeepRefusal();
            return true;
        }
        memo = copy;
        part = kMemoPartAnchor;   // the copy is moved whole
    }
    BeginMemoDrag(memo, part, slot, pane);
    return true;
}

void TrackLine(int slot, int32_t index, MovedLines* list)
{
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView& view = *SlotView(slot);
    // Convert first, then copy: the values put in the list are later shifted by distances in the
    // pane's unit, so they must be in that unit themselves.
    ExpressLineInPaneUnit(&g_trendLines->records[index], PaneVolumeUnit(chart, view));
    const TrendLineRecord& other = g_trendLines->records[index];
    AddMovedLine(list, MovedLine{index, DateToBarIndex(chart, view, other.date1), DateToBarIndex(chart, view, other.date2),
                                 other.value1, other.value2});
}

// The other selected lines of the chart's stock and period, and with Alt
// the other rungs of the pressed rung's side (of any period: the ladder is
// one for the stock), with their press positions.
void TrackMovedLines(int slot, int32_t line)
{
    g_mouseDrag.moved.count = 0;
    g_mouseDrag.rungs.count = 0;
    const ChartSlot& chart = CurrentSlot(slot);
    // A line that ends up in both lists is moved twice in a step, but both moves start from its
    // press position and so give the same result.
    for (int32_t i = 0; i < g_trendLines->count; ++i) {
        const TrendLineRecord& other = g_trendLines->records[i];
        if (i != line && other.selected && other.code == chart.code && other.period == chart.period)
            TrackLine(slot, i, &g_mouseDrag.moved);
    }
    if (!g_mouseDrag.altGroupMove) return;
    int32_t rungs[kMaxMovedLines];
    const int32_t found = CollectSameSideRungs(*g_trendLines, line, rungs, kMaxMovedLines);
    for (int32_t i = 0; i < found; ++i) TrackLine(slot, rungs[i], &g_mouseDrag.rungs);
}

// Ctrl on a body: the line copied (lock, ladder and default mark cleared)
// and the copy dragged. -1 when the table is full.
int32_t CopyPressedLine(int32_t line)
{
    TrendLineTable* table = g_trendLines;
    // The copy goes to records[count], so there must be room for one more before anything is
    // written.
    if (table->count >= kMaxTrendLines) return -1;
    TrendLineRecord copy = table->records[line];
    copy.locked = 0;
    copy.buyRung = copy.buyShares = copy.shortRung = copy.shortShares = 0;
    copy.orderState = 0;
    copy.orderId = 0;
    copy.fromDefault = 0;
    copy.selected = 0;
    table->records[table->count++] = copy;
    // The source must lose its selection, or TrackMovedLines would find it as another selected
    // line of the same stock and period and move it along with the copy.
    table->records[line].selected = 0;
    // The flag was changed directly in the record, so the count of selected lines has to be worked
    // out again before SelectTrendLine runs.
    table->selectedCount = CountSelectedTrendLines(*table);
    const int32_t index = table->count - 1;
    SelectTrendLine(index, true);
    return index;
}

void PressTrendLine(int slot, int pane, int x, int y, WPARAM keys, bool rightButton)
{
    int32_t line = -1;
    const bool ctrl = (keys & MK_CONTROL) != 0;
    const int hit = g_trendLines ? HitTestTrendLine(*g_trendLines, CurrentSlot(slot), *SlotView(slot), pane, x, y,
                                                    ctrl && !rightButton, &line)
                                 : kTrendLineMissed;
    // After a miss with the left button the mode stays at none while pressedInFrame is set, so the
    // next move can start a new line from here.
    if (hit == kTrendLineMissed || !IsLiveTrendLine(line)) {
        SelectTrendLine(-1, false);
        if (rightButton) EraseCursorMarksForDrag();
        return;
    }
    SelectTrendLine(line, (keys & MK_SHIFT) != 0);
    g_selectedTrendLine = line;
    // Alt is not among the key flags of a mouse message, so it is asked for directly. It counts
    // only on a numbered rung.
    g_mouseDrag.altGroupMove = (GetAsyncKeyState(VK_MENU) & 0x8000) && IsNumberedRung(g_trendLines->records[line]);
    if (g_mouseDrag.altGroupMove) g_altHeldForDrag = true;
    if (rightButton) {
        EraseCursorMarksForDrag();
        return;
    }
    // Ctrl copies only when the body is hit; on an end it drags that end of the line itself.
    if (hit == kTrendLineBody && ctrl) {
        line = CopyPressedLine(line);
        if (line < 0) {
            // The tidy dialog may delete lines: no drag begins after it.
            ShowTooManyLines();
            return;
        }
        g_selectedTrendLine = line;
    }
    const ChartSlot& chart = CurrentSlot(slot);
    // The drag moves in the pane's values.
    ExpressLineInPaneUnit(&g_trendLines->records[line], PaneVolumeUnit(chart, *SlotView(slot)));
    const TrendLineRecord& record = g_trendLines->records[line];
    g_mouseDrag.dragLine = line;
    // Taken after the change of unit above, so the press values and the cursor's distances are in
    // the same unit.
    g_mouseDrag.lineAtPress = record;
    g_mouseDrag.lineBar1 = DateToBarIndex(chart, *SlotView(slot), record.date1);
    g_mouseDrag.lineBar2 = DateToBarIndex(chart, *SlotView(slot), record.date2);
    g_mouseDrag.dragSlot = slot;
    g_mouseDrag.dragPane = pane;
    TrackMovedLines(slot, line);
    RememberPress();
    int32_t mode = hit == kTrendLineBody ? kDragWholeLine : hit == kTrendLineFirstEnd ? kDragFirstEnd : kDragSecondEnd;
    // The lock wins over whichever part was hit. MoveLinesOrMemo has no step that changes a line
    // in this mode; it only redraws.
    if (record.locked) mode = kDragLockedLine;
    BeginCapturedDrag(mode, mode == kDragLockedLine ? nullptr : ChartProgramCursor(IDC_CURSOR_HAND_GRAB));
}

// A new line in the record past the count (mode 1, or 2 in the new-line mode).
void StartNewLine()
{
    if (!g_trendLines) return;
    // No room for the draft record. pressedInFrame is cleared before the message opens, so further
    // moves of the same press do not bring it up again.
    if (g_trendLines->count >= kMaxTrendLines) {
        g_mouseDrag.pressedInFrame = false;
        ShowTooManyLines();
        return;
    }
    // The mouse has already left the press point when this runs. Handling a move at that point
    // first puts the hover slot, bar and value back there, so the line begins where the button
    // went down.
    OnFrameMouseMove(g_mouseDrag.pressX, g_mouseDrag.pressY);
    const int slot = g_frame.hoverSlot, pane = g_frame.hoverPane;
    if (!IsPaneOf(slot, pane) || g_frame.hoverBar < 0) return;
    const ChartSlot& chart = CurrentSlot(slot);
    if (DisplayedBarCount(chart, *SlotView(slot)) < 1) return;
    const int kind = MousePaneKindAt(slot, pane);
    TrendLineRecord record = {};
    record.code = chart.code;
    // Both ends start at the same date and value. EndNewLine drops the line if they are still
    // equal at the release.
    record.date1 = record.date2 = GetFrameChartBarDate(slot, g_frame.hoverBar);
    int64_t low, high;
    DraggedValueLimits(kind, &low, &high);
    // Clamped in 64 bits against the limits for this kind of pane, and narrowed only afterwards.
    record.value1 = record.value2 = static_cast<int32_t>(std::clamp<int64_t>(g_frame.cursorValue, low, high));
    record.paneKind = static_cast<int16_t>(kind);
    NoteLineVolumeUnit(chart, *SlotView(slot), &record);
    record.period = std::clamp(chart.period, 0, 2);
    // Widths 1 to 3 are taken from the settings; anything else gives 2.
    record.penWidth = g_settings.newTrendLineWidth >= 1 && g_settings.newTrendLineWidth <= 3 ? g_settings.newTrendLineWidth : 2;
    record.selected = 1;
    record.notify = 1;
    const uint32_t options = chart.paneOptions[pane];
    record.subLineMask = 1;
    // Bit 0 is always on in the volume pane and the pane's options move up by one bit: options 2
    // give 1 | 4 = 5.
    if (kind == kPaneVolume) record.subLineMask = 1 | (options << 1);
    if (kind == kPaneRsi || kind == kPaneRci || kind == kPaneDeviation || kind == kPanePsychological)
        record.subLineMask = options;
    static_assert(sizeof g_settings.buyLadderOptions == kLineOrderOptionBytes);
    TakeLineOrderOptions(&record, g_settings.buyLadderOptions);
    SelectTrendLine(-1, false);
    // The draft sits at records[count] without being counted. IsLiveTrendLine and the loops over
    // the table pass it by until EndNewLine raises the count.
    g_trendLines->records[g_trendLines->count] = record;
    // The draft is not a live line, so it has no index here; MoveNewLineEnd finds it through the
    // table's count.
    g_mouseDrag.dragLine = -1;
    g_mouseDrag.dragSlot = slot;
    g_mouseDrag.dragPane = pane;
    RememberPress();
    EraseCursorMarksForDrag();
    SetMouseDragMode(IsNewTrendLineMode() ? kDragNewLineMode : kDragNewLine);
    SetCapture(Frame());
}

void StartForecast(bool atEnd)
{
    const int slot = g_frame.hoverSlot, pane = g_frame.hoverPane;
    if (!IsPaneOf(slot, pane)) return;
    // When refused, pressedInFrame is cleared as well, or each further move with the button down
    // would try again and beep.
    if (!BeginForecastDrag(slot, g_frame.hoverBar, atEnd, &g_mouseDrag.forecast)) {
        BeepRefusal();
        g_mouseDrag.pressedInFrame = false;
        return;
    }
    g_mouseDrag.dragSlot = slot;
    g_mouseDrag.dragPane = pane;
    EraseCursorMarksForDrag();
    SetMouseDragMode(kDragForecast);
    SetCapture(Frame());
    MoveForecastCandle(g_mouseDrag.forecast, g_frame.cursorValue);
}

// --- Drag steps ------------------------------------------------------------------------

ValueRule RuleOf(int slot, int pane)
{
    const int stockIndex = FindStockIndex(CurrentSlot(slot).code);
    // The key reverses the setting while it is held: setting on and key down gives true != true,
    // so no snapping; setting off and key down gives snapping.
    const bool snap = (g_settings.snapLinesToTicks != 0) != KeyDown(VK_NONCONVERT);
    // For a stock that is not in the table the trading unit is passed as 0.
    const int32_t tradingUnit = stockIndex >= 0 ? g_stockTable->records[stockIndex].info.tradingUnit : 0;
    const int32_t unit = VolumeRoundingStep(tradingUnit, PaneVolumeUnit(CurrentSlot(slot), *SlotView(slot)));
    return ValueRule{MousePaneKindAt(slot, pane), stockIndex, snap, unit};
}

void MoveNewLineEnd(int x, int y, WPARAM keys)
{
    TrendLineTable* table = g_trendLines;
    // The draft stands just past the count, so a full table has no draft to move.
    if (!table || table->count >= kMaxTrendLines || g_frame.hoverBar < 0) return;
    TrendLineRecord& line = table->records[table->count];
    PackedDate date = GetFrameChartBarDate(g_mouseDrag.dragSlot, g_frame.hoverBar);
    int64_t value = g_frame.cursorValue;
    const AxisLock lock = DecideAxisLock((keys & MK_SHIFT) != 0, false, x - g_mouseDrag.pressX, y - g_mouseDrag.pressY);
    // A horizontal lock takes the value of the first end and a vertical one its date, so the line
    // becomes exactly level or upright.
    if (lock == AxisLock::Horizontal) value = line.value1;
    if (lock == AxisLock::Vertical) date = line.date1;
    int64_t low, high;
    DraggedValueLimits(MousePaneKindAt(g_mouseDrag.dragSlot, g_mouseDrag.dragPane), &low, &high);
    const int32_t limited = static_cast<int32_t>(std::clamp(value, low, high));
    // Several mouse positions can fall on the same bar and value; the charts are redrawn only when
    // the end really changes.
    if (date == line.date2 && limited == line.value2) return;
    line.date2 = date;
    line.value2 = limited;
    RedrawAllCharts();
}

// Where a move of the press point took the values and bars.
struct MoveStep {
    AxisLock lock;
    int32_t barDistance;
    // 64 bits, because the distance between two 32-bit values may not fit in 32: from -2000000000
    // to 2000000000 it is 4000000000.
    int64_t valueDistance;
    bool logScale;
    // Used with logScale; 1.0 under a horizontal lock, where the values must not move.
    double logFactor;
    ValueRule rule;
    int32_t barCount;
};

void MoveOneLine(const MoveStep& step, int32_t index, int32_t bar1, int32_t bar2, int32_t value1, int32_t value2)
{
    // The index was stored at the press and lines may have been deleted since, so it is checked at
    // every step.
    if (!IsLiveTrendLine(index)) return;
    TrendLineRecord& line = g_trendLines->records[index];
    // The distance is applied to the bars of the press and only the result is turned back into a
    // date.
    line.date1 = GetFrameChartBarDate(g_mouseDrag.dragSlot, MovedBar(bar1, step.barDistance, step.barCount));
    line.date2 = GetFrameChartBarDate(g_mouseDrag.dragSlot, MovedBar(bar2, step.barDistance, step.barCount));
    // Both values go through one call with the press values shifted by the same step, whereas
    // MoveLineEnd rounds a single end by itself.
    MoveLineValues(step.rule, ShiftedValue(value1, step.valueDistance, step.logScale, step.logFactor),
                   ShiftedValue(value2, step.valueDistance, step.logScale, step.logFactor), true, &line.value1,
                   &line.value2);
    // The values just written are in the pane's unit, so the record's note of its unit is renewed
    // with them.
    NoteLineVolumeUnit(CurrentSlot(g_mouseDrag.dragSlot), *SlotView(g_mouseDrag.dragSlot), &line);
}

void MoveLineEnd(const MoveStep& step, bool firstEnd)
{
    if (!IsLiveTrendLine(g_mouseDrag.dragLine)) return;
    TrendLineRecord& line = g_trendLines->records[g_mouseDrag.dragLine];
    const TrendLineRecord& press = g_mouseDrag.lineAtPress;
    // Only the dragged end starts from its press position; the other end is left alone and serves
    // as the reference for a lock.
    const int32_t pressBar = firstEnd ? g_mouseDrag.lineBar1 : g_mouseDrag.lineBar2;
    PackedDate date = GetFrameChartBarDate(g_mouseDrag.dragSlot, MovedBar(pressBar, step.barDistance, step.barCount));
    int32_t value = RoundAndLimitValue(
        step.rule, ShiftedValue(firstEnd ? press.value1 : press.value2, step.valueDistance, step.logScale, step.logFactor));
    // The other end as it stands: a level line stays level, an upright one upright.
    if (step.lock == AxisLock::Horizontal) value = firstEnd ? line.value2 : line.value1;
    if (step.lock == AxisLock::Vertical) date = firstEnd ? line.date2 : line.date1;
    (firstEnd ? line.date1 : line.date2) = date;
    (firstEnd ? line.value1 : line.value2) = value;
    NoteLineVolumeUnit(CurrentSlot(g_mouseDrag.dragSlot), *SlotView(g_mouseDrag.dragSlot), &line);
}

// Alt on a rung's end: the same side's end of every other rung of its side
// moves by the same bars. Values stay, so each rung stays level and keeps
// its place and number in the ladder.
void MoveRungEnds(const MoveStep& step, bool firstEnd)
{
    const int32_t pressedBar = firstEnd ? g_mouseDrag.lineBar1 : g_mouseDrag.lineBar2;
    const int32_t otherBar = firstEnd ? g_mouseDrag.lineBar2 : g_mouseDrag.lineBar1;
    for (int32_t i = 0; i < g_mouseDrag.rungs.count; ++i) {
        const MovedLine& rung = g_mouseDrag.rungs.lines[i];
        if (!IsLiveTrendLine(rung.index)) continue;
        TrendLineRecord& line = g_trendLines->records[rung.index];
        // Dragging can carry one end past the other, so date1 is not necessarily the left one. The
        // pressed line's two bars are passed along to find the matching end of each rung.
        const bool first = MovesFirstEnd(rung, firstEnd, pressedBar, otherBar);
        const PackedDate date =
            GetFrameChartBarDate(g_mouseDrag.dragSlot, MovedBar(first ? rung.bar1 : rung.bar2, step.barDistance, step.barCount));
        (first ? line.date1 : line.date2) = date;
    }
}

void MoveMemo(const MoveStep& step, int x, int y)
{
    if (!IsLiveMemo(g_mouseDrag.dragMemo)) return;
    MemoRecord& memo = MemoRecords(g_memoTable)[g_mouseDrag.dragMemo];
    const MemoRecord& press = g_mouseDrag.memoAtPress;
    if (g_mouseDrag.memoPart == kMemoPartBox) {
        // The box moves in pixels from its offset at the press: offset 12, pressed at x 100 and
        // now at 130 gives 42. A vertical lock drops the sideways part and a horizontal one the
        // part up or down.
        const int64_t dx = step.lock == AxisLock::Vertical ? 0 : int64_t{x} - g_mouseDrag.pressX;
        const int64_t dy = step.lock == AxisLock::Horizontal ? 0 : int64_t{y} - g_mouseDrag.pressY;
        memo.boxOffsetX = static_cast<int32_t>(std::clamp<int64_t>(press.boxOffsetX + dx, INT32_MIN, INT32_MAX));
        memo.boxOffsetY = static_cast<int32_t>(std::clamp<int64_t>(press.boxOffsetY + dy, INT32_MIN, INT32_MAX));
        return;
    }
    // Any part but the box moves the anchor, by bars and values instead of pixels. The box offsets
    // are not touched here.
    memo.anchorDate = GetFrameChartBarDate(g_mouseDrag.dragSlot, MovedBar(g_mouseDrag.memoAnchorBar, step.barDistance, step.barCount));
    memo.anchorValue = RoundAndLimitValue(step.rule, ShiftedValue(press.anchorValue, step.valueDistance, step.logScale,
                                                                  step.logFactor));
}

void MoveLinesOrMemo(int x, int y, WPARAM keys)
{
    const int slot = g_mouseDrag.dragSlot, pane = g_mouseDrag.dragPane;
    if (!IsPaneOf(slot, pane)) return;
    const int32_t mode = g_frame.dragMode;
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView& view = *SlotView(slot);
    const bool endDrag = mode == kDragFirstEnd || mode == kDragSecondEnd;
    // Asks for an axis lock even without Shift: for an end of a ladder rung, which has to stay
    // level, and whenever other lines are tracked along with the pressed one.
    const bool forced = (endDrag && IsLadderRung(g_mouseDrag.lineAtPress)) || g_mouseDrag.moved.count > 0 || g_mouseDrag.rungs.count > 0;
    int32_t fromX = g_mouseDrag.pressX, fromY = g_mouseDrag.pressY;
    // For an end, the direction is judged from the line's other end, not from the press point.
    // With that end at 300,200 and the mouse at 120,210 the lock is decided on -180 and 10, the
    // slope the line would have.
    if (endDrag && IsLiveTrendLine(g_mouseDrag.dragLine)) {
        const TrendLineRecord& line = g_trendLines->records[g_mouseDrag.dragLine];
        const bool first = mode == kDragFirstEnd;
        fromX = DateToChartX(chart, view, first ? line.date2 : line.date1, LastShownBar(chart, view));
        fromY = ValueToY(chart, view, pane, first ? line.value2 : line.value1);
    }
    MoveStep step;
    step.lock = DecideAxisLock((keys & MK_SHIFT) != 0, forced, x - fromX, y - fromY);
    // A locked axis gets distance 0: upright moves keep the bars and level ones keep the values.
    // Pressed at value 1000 with the cursor now at 1030, a free move has a value distance of 30.
    step.barDistance = step.lock == AxisLock::Vertical ? 0 : BarDistance(x, g_mouseDrag.pressX, view.layout.barPitch);
    step.valueDistance = step.lock == AxisLock::Horizontal ? 0 : int64_t{g_frame.cursorValue} - g_mouseDrag.pressValue;
    step.logScale = IsLogScalePane(chart, pane);
    step.logFactor = step.lock == AxisLock::Horizontal ? 1.0 : LogMoveFactor(g_mouseDrag.pressValue, g_frame.cursorValue);
    step.rule = RuleOf(slot, pane);
    step.barCount = DisplayedBarCount(chart, view);
    // Nothing to do at the press point unless a lock is on: even with both distances 0, a lock can
    // still pull an end level or upright with the other.
    if (step.barDistance == 0 && step.valueDistance == 0 && step.lock == AxisLock::Free && mode != kDragLockedLine)
        return;
    if (endDrag) {
        MoveLineEnd(step, mode == kDragFirstEnd);
        MoveRungEnds(step, mode == kDragFirstEnd);
    }
    if (mode == kDragWholeLine) {
        const TrendLineRecord& press = g_mouseDrag.lineAtPress;
        MoveOneLine(step, g_mouseDrag.dragLine, g_mouseDrag.lineBar1, g_mouseDrag.lineBar2, press.value1, press.value2);
        // The other selected lines follow only when the whole line moves. The rungs are in both
        // kinds of drag, moved whole here and by one end in MoveRungEnds.
        for (const MovedLines* list : {&g_mouseDrag.moved, &g_mouseDrag.rungs})
            for (int32_t i = 0; i < list->count; ++i) {
                const MovedLine& other = list->lines[i];
                MoveOneLine(step, other.index, other.bar1, other.bar2, other.value1, other.value2);
            }
    }
    if (mode == kDragMemo) MoveMemo(step, x, y);
    RedrawAllCharts();
}

void MoveSplitter(int32_t mode, int x)
{
    const int32_t width =
        mode == kDragGroupSplitter ? GroupListWidthAt(x, g_frame.clientWidth) : DetailListWidthAt(x, g_frame.clientWidth);
    // A reference into the settings, so the new width is stored there directly and LayoutFrame
    // must run after the assignment.
    int32_t& field = mode == kDragGroupSplitter ? g_settings.groupListWidth : g_settings.detailListWidth;
    if (field == width) return;
    field = width;
    LayoutFrame();
    FrameDisplayInvalidateAll();
}

void SetMarginOf(int slot, int16_t margin)
{
    if (!UsableView(slot)) return;
    CurrentSlot(slot).rightMargin = margin;
    // The range is read after the new margin is stored, and the chart is then placed at the end of
    // that range.
    CurrentSlot(slot).scrollPos = GetChartScrollRange(slot);
    UpdateChartScrollBar(slot);
    RedrawChart(slot);
}

void MoveRightMargin(int x)
{
    const int slot = g_mouseDrag.marginSlot;
    if (!UsableView(slot)) return;
    const int16_t margin = RightMarginAt(g_mouseDrag.marginAtPress, g_mouseDrag.marginPressX, x, g_frame.clientWidth);
    if (margin == CurrentSlot(slot).rightMargin) return;
    SetMarginOf(slot, margin);
    // scrollLinkNext ties a chart to the one after it, so going down asks the chart before and
    // going up asks the chart itself. With the link set on 0 and 1 but not on 2, dragging the
    // margin of 1 also sets 2 and 0 and stops before 3.
    for (int below = slot + 1; below < CurrentChartCount() && CurrentSlot(below - 1).scrollLinkNext; ++below)
        SetMarginOf(below, margin);
    for (int above = slot - 1; above >= 0 && CurrentSlot(above).scrollLinkNext; --above) SetMarginOf(above, margin);
}

// --- Ending --------------------------------------------------------------------------------

void CheckAndKeep(int32_t index)
{
    if (IsLiveTrendLine(index)) CheckTrendLineAlert(index, true, true);
}

void EndNewLine(int32_t mode, bool cancelled, bool ctrl)
{
    TrendLineTable* table = g_trendLines;
    if (!table || table->count >= kMaxTrendLines) return;
    TrendLineRecord& line = table->records[table->count];
    // In the new-line mode the release is enough; otherwise Ctrl must be held when the button
    // comes up. An unwanted draft is dropped simply by not raising the count.
    const bool wanted = !cancelled && (mode == kDragNewLineMode || ctrl);
    const bool apart = line.date1 != line.date2 || line.value1 != line.value2;
    if (!wanted || !apart) {
        RedrawAllCharts();
        return;
    }
    line.buyRung = line.buyShares = line.shortRung = line.shortShares = 0;
    line.fromDefault = 0;
    // The draft was flagged as selected while it was drawn. The flag is cleared before the line is
    // counted, and SelectTrendLine makes the selection.
    line.selected = 0;
    // Counting makes the line live. This has to come before CheckAndKeep, which ignores an index
    // at or past the count.
    const int32_t index = table->count++;
    CheckAndKeep(index);
    SelectTrendLine(index, false);
    g_selectedTrendLine = index;
    RedrawAllCharts();
    SaveTrendLines();
}

void EndLineMove(int32_t mode)
{
    CheckAndKeep(g_mouseDrag.dragLine);
    // Only lines that the drag could have moved are checked: the other selected ones after a whole
    // move, the rungs after an end drag too.
    if (mode == kDragWholeLine)
        for (int32_t i = 0; i < g_mouseDrag.moved.count; ++i) CheckAndKeep(g_mouseDrag.moved.lines[i].index);
    if (mode != kDragLockedLine)
        for (int32_t i = 0; i < g_mouseDrag.rungs.count; ++i) CheckAndKeep(g_mouseDrag.rungs.lines[i].index);
    RedrawAllCharts();
    SaveTrendLines();
}

}  // namespace

// Tries the list splitters first and then the margin handles, and starts a captured drag on the
// first hit. False means that none was hit and no mode was set, but the press point has been
// stored all the same.
bool PressSplitterOrMargin(int x, int y)
{
    g_mouseDrag.pressX = x;
    g_mouseDrag.pressY = y;
    int32_t mode = kDragNone;
    if (g_settings.groupListShown && IsPointInRect(g_frame.groupListSplitter, x, y)) mode = kDragGroupSplitter;
    else if (g_settings.detailListShown && IsPointInRect(g_frame.detailListSplitter, x, y)) mode = kDragDetailSplitter;
    for (int slot = 0; mode == kDragNone && slot < CurrentChartCount(); ++slot) {
        if (!IsPointInRect(RightMarginHandleOf(slot), x, y)) continue;
        mode = kDragRightMargin;
        g_mouseDrag.marginSlot = slot;
        g_mouseDrag.marginPressX = x;
        // RightMarginAt works from this margin and the press x at each step, so the margin stored
        // at the press must not change during the drag.
        g_mouseDrag.marginAtPress = CurrentSlot(slot).rightMargin;
    }
    if (mode == kDragNone) return false;
    g_mouseDrag.pressedInFrame = true;
    SetMouseDragMode(mode);
    SetChartCursors(ChartProgramCursor(kChartCursorSplitter), nullptr);
    SetCapture(Frame());
    return true;
}

// Serves both buttons. It clears what the last drag left, selects the chart, pane, memo or line
// under the point and, for the left button, may begin a drag. A right press selects but begins
// none and does not set pressedInFrame.
void OnFrameLButtonDown(int x, int y, WPARAM keys, bool rightButton)
{
    const int oldSlot = g_frame.selectedSlot, oldPane = g_frame.selectedPane, oldBar = g_frame.cursorBar;
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = -1;
    g_mouseDrag.pressX = x;
    g_mouseDrag.pressY = y;
    g_mouseDrag.dragLine = -1;
    g_mouseDrag.dragMemo = -1;
    g_mouseDrag.altGroupMove = false;
    g_mouseDrag.moved.count = 0;
    g_mouseDrag.rungs.count = 0;
    g_mouseDrag.lastShift = (keys & MK_SHIFT) != 0;
    if (!rightButton) g_mouseDrag.pressedInFrame = true;
    SetMouseDragMode(kDragNone);
    int slot = -1, pane = -1;
    FindChartAtPoint(x, y, &slot, &pane);
    if (slot >= 0) g_frame.selectedSlot = slot;
    if (slot >= 0 && pane >= 0 && IsPaneOf(slot, pane)) {
        g_frame.selectedPane = pane;
        // The forecast spot comes before memos and lines. The press only selects its chart and
        // pane; the drag itself starts in ContinueDrag.
        if (IsForecastCandleSpot(nullptr)) {
            g_frame.selectedSlot = g_frame.hoverSlot;
            g_frame.selectedPane = g_frame.hoverPane;
            SelectTrendLine(-1, false);
            SelectMemo(-1);
        } else {
            if (rightButton) g_frame.cursorBar = g_frame.hoverBar;
            const bool newLineMode = IsNewTrendLineMode();
            // In the new-line mode a left press passes over memos and lines, so a line can be
            // drawn starting on top of them. A right press still selects a line there.
            if (newLineMode || !PressMemo(slot, pane, x, y, keys, rightButton)) {
                SelectMemo(-1);
                if (rightButton || !newLineMode) PressTrendLine(slot, pane, x, y, keys, rightButton);
            }
        }
    }
    // Repainting is skipped only when the selection and cursor bar are unchanged and the point is
    // in no pane. Inside a pane a line or memo may have changed its selection.
    if (g_frame.selectedSlot == oldSlot && g_frame.selectedPane == oldPane && g_frame.cursorBar == oldBar && pane < 0)
        return;
    FrameDisplayInvalidateAll();
    FrameDisplayPaintNow();
}

void ContinueDrag(int x, int y, WPARAM keys)
{
    const int32_t mode = g_frame.dragMode;
    g_mouseDrag.lastShift = (keys & MK_SHIFT) != 0;
    switch (mode) {
    case kDragNone: {
        // A drag can start late only from a left press that is still held and that selected a
        // pane.
        if (!g_mouseDrag.pressedInFrame || !(keys & MK_LBUTTON) || g_frame.selectedPane < 0) return;
        int atEnd = 0;
        if (IsForecastCandleSpot(&atEnd)) {
            // The forecast starts at the first move handled here, even at the press point; a new
            // line needs the mouse to have left it.
            StartForecast(atEnd != 0);
        } else if (x != g_mouseDrag.pressX || y != g_mouseDrag.pressY) {
            StartNewLine();
        }
        return;
    }
    case kDragNewLine:
    case kDragNewLineMode: MoveNewLineEnd(x, y, keys); return;
    case kDragFirstEnd:
    case kDragSecondEnd:
    case kDragWholeLine:
    case kDragLockedLine:
    case kDragMemo: MoveLinesOrMemo(x, y, keys); return;
    case kDragGroupSplitter:
    case kDragDetailSplitter: MoveSplitter(mode, x); return;
    case kDragForecast: MoveForecastCandle(g_mouseDrag.forecast, g_frame.cursorValue); return;
    case kDragRightMargin: MoveRightMargin(x); return;
    default: return;
    }
}

void EndDrag(bool cancelled, WPARAM keys)
{
    const int32_t mode = g_frame.dragMode;
    if (!g_mouseDrag.ending) g_mouseDrag.pressedInFrame = false;
    // Ending a drag can call back into this function, as ReleaseCapture sends WM_CAPTURECHANGED.
    // The ending flag and the mode already set to none make such a second call return at once.
    if (g_mouseDrag.ending || mode == kDragNone || mode > kDragRightMargin) return;
    g_mouseDrag.ending = true;
    // The old mode stays in the local for the switch below. dragLine is kept until the end,
    // because EndLineMove still needs it.
    SetMouseDragMode(kDragNone);
    if (GetCapture() == Frame()) ReleaseCapture();
    switch (mode) {
    case kDragNewLine:
    // Only a new line looks at the cancelled flag; the other kinds end the same way in both cases.
    // Ctrl is read as it stands at the release, not at the press.
    case kDragNewLineMode: EndNewLine(mode, cancelled, (keys & MK_CONTROL) != 0); break;
    case kDragFirstEnd:
    case kDragSecondEnd:
    case kDragWholeLine: EndLineMove(mode); break;
    case kDragLockedLine:
        SetChartCursors(ChartArrowCursor(), nullptr);
        RedrawAllCharts();
        break;
    case kDragMemo: RedrawAllCharts(); break;
    case kDragForecast: FinishForecastDrag(g_mouseDrag.forecast); break;
    default: break;
    }
    // Cleared only after the switch, whose steps still use the indexes and the list of moved
    // lines.
    g_mouseDrag.dragLine = -1;
    g_mouseDrag.dragMemo = -1;
    g_mouseDrag.moved.count = 0;
    g_mouseDrag.ending = false;
    UpdateMenus();
    RefreshCrosshair();
}

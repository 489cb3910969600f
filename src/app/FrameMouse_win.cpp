#include "app/FrameMouse_win.h"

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

constexpr int kCursorPen = 238, kCursorEndPoint = 239, kCursorCopy = 240, kCursorSplitter = 269,
              kCursorForecast = 271;

// Everything a drag remembers of its press. Lines and memos are held by
// index: a dialog run inside the press may delete lines, and the memo
// block may move when it grows.
struct DragMemory {
    int32_t pressX, pressY;
    int32_t pressBar, pressValue;       // under the press point
    int32_t dragSlot, dragPane;         // where the drag runs
    int32_t dragLine;                   // -1 none
    TrendLineRecord lineAtPress;
    int32_t lineBar1, lineBar2;
    MovedLines moved;                   // the other selected lines that move with it
    bool altGroupMove;
    MovedLines rungs;                   // with Alt, the other rungs of its side
    int32_t dragMemo;                   // -1 none
    int32_t memoPart;
    MemoRecord memoAtPress;
    int32_t memoAnchorBar;
    int32_t marginSlot, marginPressX, marginAtPress;
    ForecastDrag forecast;
    bool pressedInFrame;                // a left press in the frame that is not released yet
    bool lastShift;
    bool painted;
    bool ending;
};
DragMemory s_drag = {};

HCURSOR s_normalCursor = nullptr, s_ctrlCursor = nullptr, s_setCursor = nullptr;
// Alt held a ladder's rungs together for a press: its release must not open
// the menu bar. Cleared when the menu key is swallowed, or at idle once Alt
// is up without it.
bool s_altHeldForDrag = false;

HWND Frame() { return g_frameWindows.frame; }

HCURSOR ArrowCursor() { return LoadCursorW(nullptr, IDC_ARROW); }
HCURSOR CrossCursor() { return LoadCursorW(nullptr, IDC_CROSS); }
HCURSOR ProgramCursor(int id)
{
    HCURSOR cursor = GetProgramCursor(id);
    return cursor ? cursor : ArrowCursor();
}

bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

int PaneKindAt(int slot, int pane)
{
    const int kind = CurrentSlot(slot).paneKinds[std::clamp(pane, 0, kMaxPanesPerChart - 1)];
    return kind >= 0 && kind < kPaneKindCount ? kind : kPaneCandles;
}

void SetDragMode(int32_t mode)
{
    g_frame.dragMode = mode;
    g_trendLineDrag.dragMode = mode;
    g_trendLineDrag.dragLine = mode >= kDragFirstEnd && mode <= kDragLockedLine ? s_drag.dragLine : -1;
}

bool LiveLine(int32_t index) { return g_trendLines && index >= 0 && index < g_trendLines->count; }
bool LiveMemo(int32_t index) { return g_memoTable && index >= 0 && index < g_memoTable->count; }

// A visible window's area in the frame's client coordinates.
bool WindowAreaInFrame(HWND window, bool clientOnly, ChartRect* out)
{
    if (!window || !IsWindowVisible(window) || !Frame()) return false;
    RECT rect;
    if (clientOnly) {
        GetClientRect(window, &rect);
        MapWindowPoints(window, Frame(), reinterpret_cast<POINT*>(&rect), 2);
    } else {
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, Frame(), reinterpret_cast<POINT*>(&rect), 2);
    }
    *out = {rect.left, rect.top, rect.right, rect.bottom};
    return true;
}

bool IsOverWindow(HWND window, int x, int y)
{
    ChartRect area;
    return WindowAreaInFrame(window, false, &area) && IsPointInRect(area, x, y);
}

void ClearCursor()
{
    g_frame.hoverSlot = g_frame.hoverPane = g_frame.hoverBar = -1;
    SetCursorBar(-1, -1, -1, 0, 0, 0, true);
}

void EraseCursorMarksForDrag()
{
    if (g_frame.cursorMarksShown) DrawCursorMarks(nullptr, true, true);
    g_frame.cursorMarksShown = 0;
}

// The point kept inside the selected pane's plot (modes 5..7).
void ClampIntoSelectedPane(int* x, int* y)
{
    if (!IsPaneOf(s_drag.dragSlot, s_drag.dragPane)) return;
    const ChartRect& plot = SlotView(s_drag.dragSlot)->layout.panes[s_drag.dragPane].plotRect;
    *x = std::clamp(*x, plot.left, std::max(plot.left, plot.right - 1));
    *y = std::clamp(*y, plot.top, std::max(plot.top, plot.bottom - 1));
}

// Picks the cursor bar under a point (Part of the chart links): outside a
// drag the bar in the pointed pane's plot, during one the bar in the pane
// where the drag runs.
void TrackCursorBar(int slot, int pane, int x, int y)
{
    if (IsArrowKeyHeld()) return;
    const int32_t mode = g_frame.dragMode;
    if (!IsBlockingDrag(mode) && mode != kDragForecast) {
        ChartView* view = IsPaneOf(slot, pane) ? SlotView(slot) : nullptr;
        ChartRect valueWindow;
        const bool windowShown = WindowAreaInFrame(ValueWindowHandle(), true, &valueWindow);
        int32_t px = x, py = y, bar = -1, value = 0;
        if (view && BarAtPointInPlot(&CurrentSlot(slot), view, pane, &px, &py, &bar, &value,
                                     windowShown ? &valueWindow : nullptr)) {
            g_frame.hoverSlot = slot;
            g_frame.hoverPane = pane;
            g_frame.hoverBar = bar;
            SetCursorBar(slot, pane, bar, px, py, value, true);
        } else {
            ClearCursor();
        }
        return;
    }
    slot = s_drag.dragSlot;
    pane = s_drag.dragPane;
    if (!IsPaneOf(slot, pane)) return;
    int32_t px = x, bar = -1, value = 0;
    if (!BarAtPoint(CurrentSlot(slot), *SlotView(slot), pane, &px, y, &bar, &value)) return;
    g_frame.hoverSlot = slot;
    g_frame.hoverPane = pane;
    g_frame.hoverBar = bar;
    SetCursorBar(slot, pane, bar, px, y, value, true);
}

// Step 6 of the hover: the cursor bar, then the pointer by what lies under it.
void HoverPane(int slot, int pane, int x, int y)
{
    TrackCursorBar(slot, pane, x, y);
    if (IsNewTrendLineMode()) {
        SetChartCursors(ProgramCursor(kCursorPen), nullptr);
        return;
    }
    if (IsForecastCandleSpot(nullptr)) {
        SetChartCursors(ProgramCursor(kCursorForecast), nullptr);
        return;
    }
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView& view = *SlotView(slot);
    int part = 0;
    if (HitTestMemo(g_memoTable, chart, view, pane, x, y, &part) >= 0) {
        const int normal = part == kMemoPartBox ? kCursorEndPoint : IDC_CURSOR_HAND_OPEN;
        SetChartCursors(ProgramCursor(normal), ProgramCursor(kCursorCopy));
        return;
    }
    int32_t line = -1;
    const int hit = g_trendLines ? HitTestTrendLine(*g_trendLines, chart, view, pane, x, y, false, &line) : 0;
    if (hit == kTrendLineMissed || !LiveLine(line)) {
        SetChartCursors(CrossCursor(), ProgramCursor(kCursorPen));
    } else if (g_trendLines->records[line].locked) {
        SetChartCursors(ArrowCursor(), nullptr);
    } else if (hit == kTrendLineBody) {
        SetChartCursors(ProgramCursor(IDC_CURSOR_HAND_OPEN), ProgramCursor(kCursorCopy));
    } else {
        SetChartCursors(ProgramCursor(kCursorEndPoint), ProgramCursor(kCursorCopy));
    }
}

ChartRect MarginHandleOf(int slot)
{
    const ChartView* view = UsableView(slot);
    return view ? RightMarginHandle(view->layout, CurrentSlot(slot).rightMargin) : ChartRect{};
}

// --- Starting drags ----------------------------------------------------------------

void RememberPress()
{
    s_drag.pressBar = g_frame.hoverBar;
    s_drag.pressValue = g_frame.cursorValue;
}

void BeginCapturedDrag(int32_t mode, HCURSOR cursor)
{
    EraseCursorMarksForDrag();
    SetDragMode(mode);
    if (cursor) SetChartCursors(cursor, nullptr);
    if (mode != kDragLockedLine) SetCapture(Frame());
    OnFrameMouseMove(s_drag.pressX, s_drag.pressY);
}

void ShowTooManyLines()
{
    ShowMessageText(GetMainWindowRef(), kTextTooManyTrendLines, kProgramTitle, kMsgOk | kMsgIconExclamation);
    RunTrendLineTidyDialog();
}

void BeginMemoDrag(int32_t memo, int part, int slot, int pane)
{
    if (!LiveMemo(memo)) return;
    s_drag.dragMemo = memo;
    s_drag.memoPart = part;
    s_drag.memoAtPress = MemoRecords(g_memoTable)[memo];
    s_drag.dragSlot = slot;
    s_drag.dragPane = pane;
    RememberPress();
    s_drag.memoAnchorBar = DateToBarIndex(CurrentSlot(slot), *SlotView(slot), s_drag.memoAtPress.anchorDate);
    BeginCapturedDrag(kDragMemo, ProgramCursor(part == kMemoPartBox ? kCursorEndPoint : IDC_CURSOR_HAND_GRAB));
}

// The pressed memo (copied first with Ctrl); false when there is none.
bool PressMemo(int slot, int pane, int x, int y, WPARAM keys, bool rightButton)
{
    int part = 0;
    int32_t memo = HitTestMemo(g_memoTable, CurrentSlot(slot), *SlotView(slot), pane, x, y, &part);
    if (memo < 0) return false;
    SelectTrendLine(-1, false);
    SelectMemo(memo);
    if (rightButton) return true;
    if (keys & MK_CONTROL) {
        const int32_t copy = AppendMemo(nullptr, memo);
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
    s_drag.moved.count = 0;
    s_drag.rungs.count = 0;
    const ChartSlot& chart = CurrentSlot(slot);
    for (int32_t i = 0; i < g_trendLines->count; ++i) {
        const TrendLineRecord& other = g_trendLines->records[i];
        if (i != line && other.selected && other.code == chart.code && other.period == chart.period)
            TrackLine(slot, i, &s_drag.moved);
    }
    if (!s_drag.altGroupMove) return;
    int32_t rungs[kMaxMovedLines];
    const int32_t found = CollectSameSideRungs(*g_trendLines, line, rungs, kMaxMovedLines);
    for (int32_t i = 0; i < found; ++i) TrackLine(slot, rungs[i], &s_drag.rungs);
}

// Ctrl on a body: the line copied (lock, ladder and default mark cleared)
// and the copy dragged. -1 when the table is full.
int32_t CopyPressedLine(int32_t line)
{
    TrendLineTable* table = g_trendLines;
    if (table->count >= kMaxTrendLines) return -1;
    TrendLineRecord copy = table->records[line];
    copy.locked = 0;
    copy.buyRung = copy.buyShares = copy.shortRung = copy.shortShares = 0;
    copy.orderState = 0;
    copy.orderId = 0;
    copy.fromDefault = 0;
    copy.selected = 0;
    table->records[table->count++] = copy;
    table->records[line].selected = 0;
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
    if (hit == kTrendLineMissed || !LiveLine(line)) {
        SelectTrendLine(-1, false);
        if (rightButton) EraseCursorMarksForDrag();
        return;
    }
    SelectTrendLine(line, (keys & MK_SHIFT) != 0);
    g_selectedTrendLine = line;
    s_drag.altGroupMove = (GetAsyncKeyState(VK_MENU) & 0x8000) && IsNumberedRung(g_trendLines->records[line]);
    if (s_drag.altGroupMove) s_altHeldForDrag = true;
    if (rightButton) {
        EraseCursorMarksForDrag();
        return;
    }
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
    s_drag.dragLine = line;
    s_drag.lineAtPress = record;
    s_drag.lineBar1 = DateToBarIndex(chart, *SlotView(slot), record.date1);
    s_drag.lineBar2 = DateToBarIndex(chart, *SlotView(slot), record.date2);
    s_drag.dragSlot = slot;
    s_drag.dragPane = pane;
    TrackMovedLines(slot, line);
    RememberPress();
    int32_t mode = hit == kTrendLineBody ? kDragWholeLine : hit == kTrendLineFirstEnd ? kDragFirstEnd : kDragSecondEnd;
    if (record.locked) mode = kDragLockedLine;
    BeginCapturedDrag(mode, mode == kDragLockedLine ? nullptr : ProgramCursor(IDC_CURSOR_HAND_GRAB));
}

// A new line in the record past the count (mode 1, or 2 in the new-line mode).
void StartNewLine()
{
    if (!g_trendLines) return;
    if (g_trendLines->count >= kMaxTrendLines) {
        s_drag.pressedInFrame = false;
        ShowTooManyLines();
        return;
    }
    OnFrameMouseMove(s_drag.pressX, s_drag.pressY);
    const int slot = g_frame.hoverSlot, pane = g_frame.hoverPane;
    if (!IsPaneOf(slot, pane) || g_frame.hoverBar < 0) return;
    const ChartSlot& chart = CurrentSlot(slot);
    if (DisplayedBarCount(chart, *SlotView(slot)) < 1) return;
    const int kind = PaneKindAt(slot, pane);
    TrendLineRecord record = {};
    record.code = chart.code;
    record.date1 = record.date2 = GetFrameChartBarDate(slot, g_frame.hoverBar);
    int64_t low, high;
    DraggedValueLimits(kind, &low, &high);
    record.value1 = record.value2 = static_cast<int32_t>(std::clamp<int64_t>(g_frame.cursorValue, low, high));
    record.paneKind = static_cast<int16_t>(kind);
    NoteLineVolumeUnit(chart, *SlotView(slot), &record);
    record.period = std::clamp(chart.period, 0, 2);
    record.penWidth = g_settings.newTrendLineWidth >= 1 && g_settings.newTrendLineWidth <= 3 ? g_settings.newTrendLineWidth : 2;
    record.selected = 1;
    record.notify = 1;
    const uint32_t options = chart.paneOptions[pane];
    record.subLineMask = 1;
    if (kind == kPaneVolume) record.subLineMask = 1 | (options << 1);
    if (kind == kPaneRsi || kind == kPaneRci || kind == kPaneDeviation || kind == kPanePsychological)
        record.subLineMask = options;
    static_assert(sizeof g_settings.buyLadderOptions == kLineOrderOptionBytes);
    TakeLineOrderOptions(&record, g_settings.buyLadderOptions);
    SelectTrendLine(-1, false);
    g_trendLines->records[g_trendLines->count] = record;
    s_drag.dragLine = -1;
    s_drag.dragSlot = slot;
    s_drag.dragPane = pane;
    RememberPress();
    EraseCursorMarksForDrag();
    SetDragMode(IsNewTrendLineMode() ? kDragNewLineMode : kDragNewLine);
    SetCapture(Frame());
}

void StartForecast(bool atEnd)
{
    const int slot = g_frame.hoverSlot, pane = g_frame.hoverPane;
    if (!IsPaneOf(slot, pane)) return;
    if (!BeginForecastDrag(slot, g_frame.hoverBar, atEnd, &s_drag.forecast)) {
        BeepRefusal();
        s_drag.pressedInFrame = false;
        return;
    }
    s_drag.dragSlot = slot;
    s_drag.dragPane = pane;
    EraseCursorMarksForDrag();
    SetDragMode(kDragForecast);
    SetCapture(Frame());
    MoveForecastCandle(s_drag.forecast, g_frame.cursorValue);
}

// --- Drag steps ------------------------------------------------------------------------

ValueRule RuleOf(int slot, int pane)
{
    const int stockIndex = FindStockIndex(CurrentSlot(slot).code);
    const bool snap = (g_settings.snapLinesToTicks != 0) != KeyDown(VK_NONCONVERT);
    const int32_t tradingUnit = stockIndex >= 0 ? g_stockTable->records[stockIndex].info.tradingUnit : 0;
    const int32_t unit = VolumeRoundingStep(tradingUnit, PaneVolumeUnit(CurrentSlot(slot), *SlotView(slot)));
    return ValueRule{PaneKindAt(slot, pane), stockIndex, snap, unit};
}

void MoveNewLineEnd(int x, int y, WPARAM keys)
{
    TrendLineTable* table = g_trendLines;
    if (!table || table->count >= kMaxTrendLines || g_frame.hoverBar < 0) return;
    TrendLineRecord& line = table->records[table->count];
    PackedDate date = GetFrameChartBarDate(s_drag.dragSlot, g_frame.hoverBar);
    int64_t value = g_frame.cursorValue;
    const AxisLock lock = DecideAxisLock((keys & MK_SHIFT) != 0, false, x - s_drag.pressX, y - s_drag.pressY);
    if (lock == AxisLock::Horizontal) value = line.value1;
    if (lock == AxisLock::Vertical) date = line.date1;
    int64_t low, high;
    DraggedValueLimits(PaneKindAt(s_drag.dragSlot, s_drag.dragPane), &low, &high);
    const int32_t limited = static_cast<int32_t>(std::clamp(value, low, high));
    if (date == line.date2 && limited == line.value2) return;
    line.date2 = date;
    line.value2 = limited;
    RedrawAllCharts();
}

// Where a move of the press point took the values and bars.
struct MoveStep {
    AxisLock lock;
    int32_t barDistance;
    int64_t valueDistance;
    bool logScale;
    double logFactor;
    ValueRule rule;
    int32_t barCount;
};

void MoveOneLine(const MoveStep& step, int32_t index, int32_t bar1, int32_t bar2, int32_t value1, int32_t value2)
{
    if (!LiveLine(index)) return;
    TrendLineRecord& line = g_trendLines->records[index];
    line.date1 = GetFrameChartBarDate(s_drag.dragSlot, MovedBar(bar1, step.barDistance, step.barCount));
    line.date2 = GetFrameChartBarDate(s_drag.dragSlot, MovedBar(bar2, step.barDistance, step.barCount));
    MoveLineValues(step.rule, ShiftedValue(value1, step.valueDistance, step.logScale, step.logFactor),
                   ShiftedValue(value2, step.valueDistance, step.logScale, step.logFactor), true, &line.value1,
                   &line.value2);
    NoteLineVolumeUnit(CurrentSlot(s_drag.dragSlot), *SlotView(s_drag.dragSlot), &line);
}

void MoveLineEnd(const MoveStep& step, bool firstEnd)
{
    if (!LiveLine(s_drag.dragLine)) return;
    TrendLineRecord& line = g_trendLines->records[s_drag.dragLine];
    const TrendLineRecord& press = s_drag.lineAtPress;
    const int32_t pressBar = firstEnd ? s_drag.lineBar1 : s_drag.lineBar2;
    PackedDate date = GetFrameChartBarDate(s_drag.dragSlot, MovedBar(pressBar, step.barDistance, step.barCount));
    int32_t value = RoundAndLimitValue(
        step.rule, ShiftedValue(firstEnd ? press.value1 : press.value2, step.valueDistance, step.logScale, step.logFactor));
    // The other end as it stands: a level line stays level, an upright one upright.
    if (step.lock == AxisLock::Horizontal) value = firstEnd ? line.value2 : line.value1;
    if (step.lock == AxisLock::Vertical) date = firstEnd ? line.date2 : line.date1;
    (firstEnd ? line.date1 : line.date2) = date;
    (firstEnd ? line.value1 : line.value2) = value;
    NoteLineVolumeUnit(CurrentSlot(s_drag.dragSlot), *SlotView(s_drag.dragSlot), &line);
}

// Alt on a rung's end: the same side's end of every other rung of its side
// moves by the same bars. Values stay, so each rung stays level and keeps
// its place and number in the ladder.
void MoveRungEnds(const MoveStep& step, bool firstEnd)
{
    const int32_t pressedBar = firstEnd ? s_drag.lineBar1 : s_drag.lineBar2;
    const int32_t otherBar = firstEnd ? s_drag.lineBar2 : s_drag.lineBar1;
    for (int32_t i = 0; i < s_drag.rungs.count; ++i) {
        const MovedLine& rung = s_drag.rungs.lines[i];
        if (!LiveLine(rung.index)) continue;
        TrendLineRecord& line = g_trendLines->records[rung.index];
        const bool first = MovesFirstEnd(rung, firstEnd, pressedBar, otherBar);
        const PackedDate date =
            GetFrameChartBarDate(s_drag.dragSlot, MovedBar(first ? rung.bar1 : rung.bar2, step.barDistance, step.barCount));
        (first ? line.date1 : line.date2) = date;
    }
}

void MoveMemo(const MoveStep& step, int x, int y)
{
    if (!LiveMemo(s_drag.dragMemo)) return;
    MemoRecord& memo = MemoRecords(g_memoTable)[s_drag.dragMemo];
    const MemoRecord& press = s_drag.memoAtPress;
    if (s_drag.memoPart == kMemoPartBox) {
        const int64_t dx = step.lock == AxisLock::Vertical ? 0 : int64_t{x} - s_drag.pressX;
        const int64_t dy = step.lock == AxisLock::Horizontal ? 0 : int64_t{y} - s_drag.pressY;
        memo.boxOffsetX = static_cast<int32_t>(std::clamp<int64_t>(press.boxOffsetX + dx, INT32_MIN, INT32_MAX));
        memo.boxOffsetY = static_cast<int32_t>(std::clamp<int64_t>(press.boxOffsetY + dy, INT32_MIN, INT32_MAX));
        return;
    }
    memo.anchorDate = GetFrameChartBarDate(s_drag.dragSlot, MovedBar(s_drag.memoAnchorBar, step.barDistance, step.barCount));
    memo.anchorValue = RoundAndLimitValue(step.rule, ShiftedValue(press.anchorValue, step.valueDistance, step.logScale,
                                                                  step.logFactor));
}

void MoveLinesOrMemo(int x, int y, WPARAM keys)
{
    const int slot = s_drag.dragSlot, pane = s_drag.dragPane;
    if (!IsPaneOf(slot, pane)) return;
    const int32_t mode = g_frame.dragMode;
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView& view = *SlotView(slot);
    const bool endDrag = mode == kDragFirstEnd || mode == kDragSecondEnd;
    const bool forced = (endDrag && IsLadderRung(s_drag.lineAtPress)) || s_drag.moved.count > 0 || s_drag.rungs.count > 0;
    int32_t fromX = s_drag.pressX, fromY = s_drag.pressY;
    if (endDrag && LiveLine(s_drag.dragLine)) {
        const TrendLineRecord& line = g_trendLines->records[s_drag.dragLine];
        const bool first = mode == kDragFirstEnd;
        fromX = DateToChartX(chart, view, first ? line.date2 : line.date1, LastShownBar(chart, view));
        fromY = ValueToY(chart, view, pane, first ? line.value2 : line.value1);
    }
    MoveStep step;
    step.lock = DecideAxisLock((keys & MK_SHIFT) != 0, forced, x - fromX, y - fromY);
    step.barDistance = step.lock == AxisLock::Vertical ? 0 : BarDistance(x, s_drag.pressX, view.layout.barPitch);
    step.valueDistance = step.lock == AxisLock::Horizontal ? 0 : int64_t{g_frame.cursorValue} - s_drag.pressValue;
    step.logScale = IsLogScalePane(chart, pane);
    step.logFactor = step.lock == AxisLock::Horizontal ? 1.0 : LogMoveFactor(s_drag.pressValue, g_frame.cursorValue);
    step.rule = RuleOf(slot, pane);
    step.barCount = DisplayedBarCount(chart, view);
    if (step.barDistance == 0 && step.valueDistance == 0 && step.lock == AxisLock::Free && mode != kDragLockedLine)
        return;
    if (endDrag) {
        MoveLineEnd(step, mode == kDragFirstEnd);
        MoveRungEnds(step, mode == kDragFirstEnd);
    }
    if (mode == kDragWholeLine) {
        const TrendLineRecord& press = s_drag.lineAtPress;
        MoveOneLine(step, s_drag.dragLine, s_drag.lineBar1, s_drag.lineBar2, press.value1, press.value2);
        for (const MovedLines* list : {&s_drag.moved, &s_drag.rungs})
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
    CurrentSlot(slot).scrollPos = GetChartScrollRange(slot);
    UpdateChartScrollBar(slot);
    RedrawChart(slot);
}

void MoveRightMargin(int x)
{
    const int slot = s_drag.marginSlot;
    if (!UsableView(slot)) return;
    const int16_t margin = RightMarginAt(s_drag.marginAtPress, s_drag.marginPressX, x, g_frame.clientWidth);
    if (margin == CurrentSlot(slot).rightMargin) return;
    SetMarginOf(slot, margin);
    for (int below = slot + 1; below < CurrentChartCount() && CurrentSlot(below - 1).scrollLinkNext; ++below)
        SetMarginOf(below, margin);
    for (int above = slot - 1; above >= 0 && CurrentSlot(above).scrollLinkNext; --above) SetMarginOf(above, margin);
}

// --- Ending --------------------------------------------------------------------------------

void CheckAndKeep(int32_t index)
{
    if (LiveLine(index)) CheckTrendLineAlert(index, true, true);
}

void EndNewLine(int32_t mode, bool cancelled, bool ctrl)
{
    TrendLineTable* table = g_trendLines;
    if (!table || table->count >= kMaxTrendLines) return;
    TrendLineRecord& line = table->records[table->count];
    const bool wanted = !cancelled && (mode == kDragNewLineMode || ctrl);
    const bool apart = line.date1 != line.date2 || line.value1 != line.value2;
    if (!wanted || !apart) {
        RedrawAllCharts();
        return;
    }
    line.buyRung = line.buyShares = line.shortRung = line.shortShares = 0;
    line.fromDefault = 0;
    line.selected = 0;
    const int32_t index = table->count++;
    CheckAndKeep(index);
    SelectTrendLine(index, false);
    g_selectedTrendLine = index;
    RedrawAllCharts();
    SaveTrendLines();
}

void EndLineMove(int32_t mode)
{
    CheckAndKeep(s_drag.dragLine);
    if (mode == kDragWholeLine)
        for (int32_t i = 0; i < s_drag.moved.count; ++i) CheckAndKeep(s_drag.moved.lines[i].index);
    if (mode != kDragLockedLine)
        for (int32_t i = 0; i < s_drag.rungs.count; ++i) CheckAndKeep(s_drag.rungs.lines[i].index);
    RedrawAllCharts();
    SaveTrendLines();
}

}  // namespace

// --- Hover -------------------------------------------------------------------------------

void OnFrameMouseMove(int x, int y)
{
    if (g_frame.dragMode) {
        TrackCursorBar(g_frame.hoverSlot, g_frame.hoverPane, x, y);
        return;
    }
    if (IsOverWindow(TimeBackBarWindow(), x, y)) {
        ClearCursor();
        if (!g_frame.dragMode) SetChartCursors(ArrowCursor(), nullptr);
        return;
    }
    if ((g_settings.groupListShown && IsPointInRect(g_frame.groupListSplitter, x, y)) ||
        (g_settings.detailListShown && IsPointInRect(g_frame.detailListSplitter, x, y))) {
        SetChartCursors(ProgramCursor(kCursorSplitter), nullptr);
        return;
    }
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        if (IsPointInRect(MarginHandleOf(slot), x, y)) {
            SetChartCursors(ProgramCursor(kCursorSplitter), nullptr);
            return;
        }
        const ChartView* view = UsableView(slot);
        if (!view || !IsPointInRect(g_frame.slots[slot].chartRect, x, y)) continue;
        for (int pane = 0; pane < LayoutPaneCount(CurrentSlot(slot)); ++pane) {
            const PaneGeometry& geometry = view->layout.panes[pane];
            if (IsPointInRect(PaneMenuButton(geometry), x, y)) break;
            const ChartRect& plot = geometry.plotRect;
            if (x >= plot.left && x <= plot.right && y >= plot.top && y <= plot.bottom) {
                HoverPane(slot, pane, x, y);
                return;
            }
        }
        break;
    }
    ClearCursor();
    if (!g_frame.dragMode) SetChartCursors(ArrowCursor(), nullptr);
}

void OnFrameMouseMoveMessage(WPARAM keys, int x, int y)
{
    const int32_t mode = g_frame.dragMode;
    if (mode > kDragRightMargin) return;   // a stock sheet's drag
    if (mode != kDragNone && !(keys & MK_LBUTTON)) {
        // The release happened where the frame could not see it (mode 6
        // takes no capture): the drag ends here.
        EndDrag(true);
        s_drag.pressedInFrame = false;
    }
    if (IsPaneDragMode(g_frame.dragMode)) ClampIntoSelectedPane(&x, &y);
    const int32_t now = g_frame.dragMode;
    if (now != kDragGroupSplitter && now != kDragDetailSplitter && now != kDragRightMargin) OnFrameMouseMove(x, y);
    if (keys & MK_LBUTTON) ContinueDrag(x, y, keys);
}

// --- Press ------------------------------------------------------------------------------

bool PressSplitterOrMargin(int x, int y)
{
    s_drag.pressX = x;
    s_drag.pressY = y;
    int32_t mode = kDragNone;
    if (g_settings.groupListShown && IsPointInRect(g_frame.groupListSplitter, x, y)) mode = kDragGroupSplitter;
    else if (g_settings.detailListShown && IsPointInRect(g_frame.detailListSplitter, x, y)) mode = kDragDetailSplitter;
    for (int slot = 0; mode == kDragNone && slot < CurrentChartCount(); ++slot) {
        if (!IsPointInRect(MarginHandleOf(slot), x, y)) continue;
        mode = kDragRightMargin;
        s_drag.marginSlot = slot;
        s_drag.marginPressX = x;
        s_drag.marginAtPress = CurrentSlot(slot).rightMargin;
    }
    if (mode == kDragNone) return false;
    s_drag.pressedInFrame = true;
    SetDragMode(mode);
    SetChartCursors(ProgramCursor(kCursorSplitter), nullptr);
    SetCapture(Frame());
    return true;
}

void OnFrameLButtonDown(int x, int y, WPARAM keys, bool rightButton)
{
    const int oldSlot = g_frame.selectedSlot, oldPane = g_frame.selectedPane, oldBar = g_frame.cursorBar;
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = -1;
    s_drag.pressX = x;
    s_drag.pressY = y;
    s_drag.dragLine = -1;
    s_drag.dragMemo = -1;
    s_drag.altGroupMove = false;
    s_drag.moved.count = 0;
    s_drag.rungs.count = 0;
    s_drag.lastShift = (keys & MK_SHIFT) != 0;
    if (!rightButton) s_drag.pressedInFrame = true;
    SetDragMode(kDragNone);
    int slot = -1, pane = -1;
    FindChartAtPoint(x, y, &slot, &pane);
    if (slot >= 0) g_frame.selectedSlot = slot;
    if (slot >= 0 && pane >= 0 && IsPaneOf(slot, pane)) {
        g_frame.selectedPane = pane;
        if (IsForecastCandleSpot(nullptr)) {
            g_frame.selectedSlot = g_frame.hoverSlot;
            g_frame.selectedPane = g_frame.hoverPane;
            SelectTrendLine(-1, false);
            SelectMemo(-1);
        } else {
            if (rightButton) g_frame.cursorBar = g_frame.hoverBar;
            const bool newLineMode = IsNewTrendLineMode();
            if (newLineMode || !PressMemo(slot, pane, x, y, keys, rightButton)) {
                SelectMemo(-1);
                if (rightButton || !newLineMode) PressTrendLine(slot, pane, x, y, keys, rightButton);
            }
        }
    }
    if (g_frame.selectedSlot == oldSlot && g_frame.selectedPane == oldPane && g_frame.cursorBar == oldBar && pane < 0)
        return;
    FrameDisplayInvalidateAll();
    FrameDisplayPaintNow();
}

bool EditLineAtPoint(int x, int y)
{
    int slot = -1, pane = -1;
    FindChartAtPoint(x, y, &slot, &pane);
    if (!IsPaneOf(slot, pane) || !g_trendLines || !Frame()) return false;
    int32_t line = -1;
    const int hit = HitTestTrendLine(*g_trendLines, CurrentSlot(slot), *SlotView(slot), pane, x, y, false, &line);
    if (hit == kTrendLineMissed || !LiveLine(line)) return false;
    const TrendLineRecord& record = g_trendLines->records[line];
    if (record.value1 != record.value2) return false;
    g_selectedTrendLine = line;
    g_frame.selectedSlot = slot;
    g_frame.selectedPane = pane;
    // A rung opens its own dialog; any other horizontal line its value.
    if (record.buyRung > 0 || record.shortRung > 0) {
        OpenTessaroDialogOfLine(line);
        UpdateMenus();
    } else {
        OnFrameCommand(Frame(), ID_LINE_EDIT_VALUE);
    }
    return true;
}

bool ShowMemoContextMenu(int x, int y) { return Frame() && TrackMemoPopupAt(Frame(), x, y); }

bool TrackPressPopup(int x, int y)
{
    const int slot = g_frame.selectedSlot, pane = g_frame.selectedPane;
    const ChartView* view = UsableView(slot);
    if (!Frame() || !view) return false;
    HMENU popup = nullptr;
    if (IsPaneOf(slot, pane)) {
        if (IsPointInRect(PaneMenuButton(view->layout.panes[pane]), x, y)) popup = g_frameWindows.movePopup;
    } else if (pane < 0 && IsPointInRect(view->layout.titleRect, x, y) && !IsPointInRect(MarginHandleOf(slot), x, y)) {
        UpdateStockPopup();
        popup = g_frameWindows.stockPopup;
    }
    if (!popup) return false;
    POINT screen = {x, y};
    ClientToScreen(Frame(), &screen);
    TrackPopupMenu(popup, TPM_LEFTALIGN, screen.x, screen.y, 0, Frame(), nullptr);
    return true;
}

// --- Drag steps and the end ----------------------------------------------------------------

void ContinueDrag(int x, int y, WPARAM keys)
{
    const int32_t mode = g_frame.dragMode;
    s_drag.lastShift = (keys & MK_SHIFT) != 0;
    switch (mode) {
    case kDragNone: {
        if (!s_drag.pressedInFrame || !(keys & MK_LBUTTON) || g_frame.selectedPane < 0) return;
        int atEnd = 0;
        if (IsForecastCandleSpot(&atEnd)) {
            StartForecast(atEnd != 0);
        } else if (x != s_drag.pressX || y != s_drag.pressY) {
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
    case kDragForecast: MoveForecastCandle(s_drag.forecast, g_frame.cursorValue); return;
    case kDragRightMargin: MoveRightMargin(x); return;
    default: return;
    }
}

void EndDrag(bool cancelled, WPARAM keys)
{
    const int32_t mode = g_frame.dragMode;
    if (!s_drag.ending) s_drag.pressedInFrame = false;
    if (s_drag.ending || mode == kDragNone || mode > kDragRightMargin) return;
    s_drag.ending = true;
    SetDragMode(kDragNone);
    if (GetCapture() == Frame()) ReleaseCapture();
    switch (mode) {
    case kDragNewLine:
    case kDragNewLineMode: EndNewLine(mode, cancelled, (keys & MK_CONTROL) != 0); break;
    case kDragFirstEnd:
    case kDragSecondEnd:
    case kDragWholeLine: EndLineMove(mode); break;
    case kDragLockedLine:
        SetChartCursors(ArrowCursor(), nullptr);
        RedrawAllCharts();
        break;
    case kDragMemo: RedrawAllCharts(); break;
    case kDragForecast: FinishForecastDrag(s_drag.forecast); break;
    default: break;
    }
    s_drag.dragLine = -1;
    s_drag.dragMemo = -1;
    s_drag.moved.count = 0;
    s_drag.ending = false;
    UpdateMenus();
    RefreshCrosshair();
}

// --- Idle, cross-hair and marks ----------------------------------------------------------

void NoteFramePainted() { s_drag.painted = true; }

void RefreshCrosshair()
{
    HWND frame = Frame();
    if (!s_drag.painted || !frame || !IsWindowVisible(frame)) return;
    POINT point;
    if (!GetCursorPos(&point)) return;
    ScreenToClient(frame, &point);
    int x = point.x, y = point.y;
    if (IsPaneDragMode(g_frame.dragMode)) ClampIntoSelectedPane(&x, &y);
    OnFrameMouseMove(x, y);
}

bool TakeAltHeldForDrag()
{
    const bool held = s_altHeldForDrag;
    s_altHeldForDrag = false;
    return held;
}

void TrackMouseIdle()
{
    if (s_altHeldForDrag && !KeyDown(VK_MENU)) s_altHeldForDrag = false;
    HWND frame = Frame();
    if (!frame || !s_drag.painted || !IsWindowVisible(frame) || IsIconic(frame) || GetForegroundWindow() != frame)
        return;
    UpdateChartCursor();
    if (IsArrowKeyHeld()) {
        ClearCursor();
        RefreshCrosshair();
        return;
    }
    const int32_t mode = g_frame.dragMode;
    if (IsBlockingDrag(mode) && mode <= kDragRightMargin) {
        const bool shift = IsShiftDown();
        if (shift == s_drag.lastShift) return;
        POINT point;
        if (!GetCursorPos(&point)) return;
        ScreenToClient(frame, &point);
        int x = point.x, y = point.y;
        if (IsPaneDragMode(mode)) ClampIntoSelectedPane(&x, &y);
        OnFrameMouseMove(x, y);
        ContinueDrag(x, y, MK_LBUTTON | (shift ? MK_SHIFT : 0) | (IsCtrlDown() ? MK_CONTROL : 0));
        s_drag.lastShift = shift;
        return;
    }
    // The value window being dragged is a drag too: its rows (and so its
    // size) stay as they were until it is dropped.
    if (mode != kDragNone || g_frame.hoverSlot < 0 || IsValueWindowDragging()) return;
    POINT point;
    if (!GetCursorPos(&point)) return;
    ScreenToClient(frame, &point);
    RECT client;
    GetClientRect(frame, &client);
    if (!PtInRect(&client, point) || IsOverWindow(ValueWindowHandle(), point.x, point.y) ||
        IsOverWindow(TimeBackBarWindow(), point.x, point.y)) {
        ClearCursor();
        RefreshCrosshair();
    }
}

// --- Pointer shapes ---------------------------------------------------------------------

bool IsArrowKeyHeld() { return KeyDown(VK_NONCONVERT) && !IsLeftButtonDown() && !IsRightButtonDown(); }

void SetChartCursors(HCURSOR normal, HCURSOR withCtrl)
{
    s_normalCursor = normal;
    s_ctrlCursor = withCtrl;
    UpdateChartCursor();
}

void UpdateChartCursor()
{
    HCURSOR wanted = IsArrowKeyHeld() ? ArrowCursor() : (s_ctrlCursor && IsCtrlDown() ? s_ctrlCursor : s_normalCursor);
    if (!wanted || wanted == s_setCursor) return;
    s_setCursor = wanted;
    SetCursor(wanted);
}

bool ApplyFrameCursor()
{
    if (!s_setCursor) return false;
    SetCursor(s_setCursor);
    return true;
}

MouseDragView CurrentMouseDrag()
{
    return MouseDragView{g_frame.dragMode, s_drag.dragLine, s_drag.dragMemo, s_drag.memoPart, s_drag.moved.count,
                         s_drag.altGroupMove, s_drag.rungs.count, IsNewTrendLineMode()};
}

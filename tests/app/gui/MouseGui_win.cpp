// velmora_gui_driver mouse <data folder> <output folder>
//   velmora's start-up in this process on the demo data, then the mouse on
//   the charts with real input: a line drawn without and with Ctrl at the
//   release, a ladder rung's end dragged (it stays level), an RSI line
//   drawn past 100, a memo's box and anchor moved and a memo copied with
//   Ctrl, the group-list splitter pushed past both limits, the right
//   margin dragged, a forecast candle placed (and shown on the weekly chart
//   of the same stock), a drag whose capture is taken away; tline.dat
//   after the drags and every DAY file unchanged after the exit.
//   Screenshots: the cursor marks, a dragged line, a forecast candle.
#include "GuiSupport_win.h"

#include "app/ChartSlots.h"
#include "app/FrameMouse_win.h"
#include "app/FrameView.h"
#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "app/MouseDrag.h"
#include "app/PatternCommands.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/PriceScale.h"
#include "chart/TrendLines.h"
#include "demodata/DemoChart.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// A real drag from one client point to another in steps; the modifier (0
// none) is held from the press to after the release, or only at the
// release when heldAtReleaseOnly. (Under Wine a key sent before the
// pointer moves is read back as released by the next motion of the
// X server: a key that matters at the release is pressed just before it.)
int32_t s_modeBeforeRelease = 0;
bool s_ctrlSeenBeforeRelease = false;   // the key state of the program's thread
// Taken from the system, because the pointer need not land exactly where it was sent; DragMargin
// measures by the distance between these two.
POINT s_pressedAt = {}, s_releasedAt = {};   // where the pointer really was

// Presses, moves and releases, then lets the program finish, so that callers can compare its state
// at once. What holds just before the release is kept in the statics above, since the drag mode is
// back at 0 by the time this returns.
void Drag(HWND frame, POINT from, POINT to, WORD modifier = 0, bool heldAtReleaseOnly = false)
{
    MovePointerTo(ClientPoint(frame, from.x, from.y));
    if (modifier && !heldAtReleaseOnly) HoldKey(modifier, true);
    GetCursorPos(&s_pressedAt);
    LeftButton(true);
    constexpr int kSteps = 8;
    // Multiplying before dividing keeps the rounding from adding up and makes step 8 land exactly
    // on the target. A distance of 60 gives offsets 7, 15, 22, 30, 37, 45, 52 and 60.
    for (int step = 1; step <= kSteps; ++step)
        MovePointerTo(ClientPoint(frame, from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps));
    if (modifier && heldAtReleaseOnly) HoldKey(modifier, true);
    s_modeBeforeRelease = g_frame.dragMode;
    // GetKeyState reflects the input messages this thread has already taken, and is negative while
    // the key is down.
    s_ctrlSeenBeforeRelease = GetKeyState(VK_CONTROL) < 0;
    GetCursorPos(&s_releasedAt);
    LeftButton(false);
    // The program reads the modifier from the release when it handles it:
    // the key stays held until the drag has ended.
    if (modifier) {
        RunProgramUntil([] { return g_frame.dragMode == 0; });
        HoldKey(modifier, false);
    }
    RunProgramUntilIdle();
}

// What the last drag's release met, beside the lines it left.
void NoteRelease(int32_t linesBefore)
{
    // Reads the statics of the latest Drag, so it has to be called before another one overwrites
    // them.
    Note("lines %d after %d, drag mode %d at the release, Ctrl %s in the thread's key state there",
         g_trendLines->count, linesBefore, s_modeBeforeRelease, s_ctrlSeenBeforeRelease ? "down" : "up");
}

POINT Middle(const ChartRect& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// Refers into the live layout, which a resize or a new layout may change; the tests copy plotRect
// where they need a fixed rectangle. The slot must have been laid out.
const PaneGeometry& Pane(int slot, int pane) { return SlotView(slot)->layout.panes[pane]; }

// The file begins with the count as four bytes. A file shorter than that gives -1, which no real
// count equals, so the comparison in the caller fails.
int32_t StoredLineCount(const std::string& data)
{
    const std::vector<uint8_t> bytes = FileBytes(data + "\\tline.dat");
    int32_t count = -1;
    if (bytes.size() >= 4) memcpy(&count, bytes.data(), 4);
    return count;
}

// Refers into the table itself, so MoveMemos copies a record before each drag to have something to
// compare with.
MemoRecord& MemoAt(int index) { return MemoRecords(g_memoTable)[index]; }

// The screen point of a line end on chart 0's pane.
POINT LineEndPoint(const TrendLineRecord& line, bool first, int pane)
{
    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    // Turns a date and a value back into pixels, so that a test can press exactly on a line the
    // program has placed. The scale is that of chart 0 as it is shown now.
    return POINT{DateToChartX(chart, view, first ? line.date1 : line.date2, LastShownBar(chart, view)),
                 ValueToY(chart, view, pane, first ? line.value1 : line.value2)};
}

// Expects the candles in pane 0 and the RSI in pane 1 of chart 0, as RunMouse arranges them. New
// lines are appended, so the first kept one is found at index before and the RSI line right after
// it.
void DrawLines(HWND frame, const std::string& data, const std::string& out)
{
    const ChartRect plot = Pane(0, 0).plotRect;
    const int width = plot.right - plot.left, height = plot.bottom - plot.top;
    const int32_t before = g_trendLines->count;
    const POINT a = {plot.left + width * 3 / 10, plot.top + height / 2};
    // Screen y grows downward, so going from half the height to a quarter of it draws a rising
    // line, which the check on the values relies on.
    const POINT b = {plot.left + width * 6 / 10, plot.top + height / 4};
    Drag(frame, a, b);
    Check(g_trendLines->count == before, "a line drawn without Ctrl vanished at the release");
    Check(g_frame.dragMode == 0, "and the drag ended");
    // The same two points as in the drag before, so Ctrl at the release is the one difference
    // between a line dropped and a line kept.
    Drag(frame, a, b, VK_CONTROL, true);
    Check(g_trendLines->count == before + 1, "a line drawn with Ctrl at the release is kept");
    NoteRelease(before);
    const TrendLineRecord& kept = g_trendLines->records[before];
    Check(kept.date1 < kept.date2 && kept.value2 > kept.value1 && kept.paneKind == kPaneCandles,
          "from the press to the release, rising, on the candle pane");
    Check(StoredLineCount(data) == before + 1, "tline.dat holds it");
    MovePointerTo(ClientPoint(frame, plot.left + width / 2, plot.top + height * 2 / 3));
    RunProgramUntil([] { return g_frame.cursorMarksShown == 1 && g_frame.hoverSlot == 0 && g_frame.hoverPane == 0; });
    // The wait may end without its condition being met, so the condition is tested again to record
    // the outcome.
    Check(g_frame.cursorMarksShown == 1 && g_frame.hoverSlot == 0 && g_frame.hoverPane == 0,
          "the pointer over the candles shows the cursor marks");
    SaveScreenshot(out + "\\01-cursor-marks.bmp");

    // The kept line moved by its body: both ends by the same distance.
    const TrendLineRecord atPress = kept;
    // The midpoint is as far from both ends as the line allows, so the press takes the body and
    // not an end.
    const POINT body = {(LineEndPoint(kept, true, 0).x + LineEndPoint(kept, false, 0).x) / 2,
                        (LineEndPoint(kept, true, 0).y + LineEndPoint(kept, false, 0).y) / 2};
    Drag(frame, body, POINT{body.x - 60, body.y + 30});
    // This is the same record that kept refers to, now changed by the drag; atPress is the copy
    // made before it. Left means earlier dates and down means lower values.
    const TrendLineRecord& moved = g_trendLines->records[before];
    Check(moved.date1 < atPress.date1 && moved.date2 < atPress.date2 && moved.value1 < atPress.value1,
          "its body dragged left and down moved both ends");
    Note("line moved from %d..%d to %d..%d", atPress.value1, atPress.value2, moved.value1, moved.value2);
    SaveScreenshot(out + "\\02-dragged-line.bmp");

    // An RSI line past 100: the end stops at 10000.
    const ChartRect rsi = Pane(0, 1).plotRect;
    const POINT from = {rsi.left + (rsi.right - rsi.left) / 3, (rsi.top + rsi.bottom) / 2};
    // The target lies 120 pixels above the top of the RSI pane, well beyond the value 100, so the
    // end can stop there only by being limited.
    Drag(frame, from, POINT{from.x + 80, rsi.top - 120}, VK_CONTROL, true);
    Check(g_trendLines->count == before + 2, "an RSI line drawn with Ctrl is kept");
    NoteRelease(before);
    const TrendLineRecord& rsiLine = g_trendLines->records[before + 1];
    Note("RSI line %d .. %d", rsiLine.value1, rsiLine.value2);
    // RSI values are held in hundredths, so 100.00 is stored as 10000.
    Check(rsiLine.paneKind == kPaneRsi && rsiLine.value2 == 10000, "its end dragged past 100 stops at 100.00");
}

// Writes the rung straight into the table, then drags one end both sideways and upward to show
// that the date follows the pointer while the value does not.
void DragLadderEnd(HWND frame)
{
    // A buy rung: a level line across the middle of the candle pane.
    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    const int32_t last = LastShownBar(chart, view);
    TrendLineRecord rung = {};
    rung.code = chart.code;
    // The ends lie 40 and 15 bars before the last one shown, which leaves bars to the right for
    // the second end to be dragged onto.
    rung.date1 = GetBarDate(chart, view, last - 40);
    rung.date2 = GetBarDate(chart, view, last - 15);
    int32_t y = (Pane(0, 0).plotRect.top + Pane(0, 0).plotRect.bottom) / 2 + 20, value = 0;
    // The value is derived from a pixel inside the pane, so the rung is sure to be visible and can
    // be pressed.
    ChartYToValue(chart, FindStockIndex(chart.code), view, 0, &y, &value);
    rung.value1 = rung.value2 = value;
    rung.penWidth = 2;
    rung.notify = 1;
    rung.subLineMask = 1;
    rung.buyRung = 1;
    rung.buyShares = 100;
    // The new record takes the index equal to the old count, after the lines DrawLines left
    // behind.
    const int32_t index = g_trendLines->count++;
    g_trendLines->records[index] = rung;
    SelectTrendLine(index, false);
    RedrawAllCharts();
    RunProgramUntilIdle();
    const POINT end = LineEndPoint(rung, false, 0);
    Drag(frame, end, POINT{end.x + 40, end.y - 70});
    // Shows that the press really took the end. Without it, a drag that moved nothing would still
    // pass the check that the rung stays level.
    Check(s_modeBeforeRelease == kDragSecondEnd, "the press on the rung's second end dragged that end");
    Check(CurrentMouseDrag().dragLine == -1 && g_frame.dragMode == 0, "and the drag ended at the release");
    const TrendLineRecord& after = g_trendLines->records[index];
    Note("rung %d..%d -> %d..%d, date2 %x -> %x", rung.value1, rung.value2, after.value1, after.value2, rung.date2,
         after.date2);
    // The pointer went up 70 pixels, yet both values have to equal the one the rung started with.
    Check(after.value1 == rung.value1 && after.value2 == rung.value1, "a rung's end dragged up and right stays level");
    Check(after.date2 > rung.date2, "and its end moved to a later date");
}

void MoveMemos(HWND frame)
{
    ClickAt(ClientPoint(frame, Middle(Pane(0, 0).plotRect).x, Middle(Pane(0, 0).plotRect).y));
    PostMessageW(frame, WM_KEYDOWN, 0, 0);   // nothing; keeps the focus on the frame
    // The keys are sent one at a time, with U pressed and released inside the Ctrl press, so that
    // the program sees Ctrl+U.
    HoldKey(VK_CONTROL, true);
    HoldKey('U', true);
    HoldKey('U', false);
    HoldKey(VK_CONTROL, false);
    RunProgramUntil([] { return g_memoTable && g_memoTable->count == 1; });
    Check(g_memoTable && g_memoTable->count == 1, "Ctrl+U made a memo");
    // The rest reads memo 0, so it is left out unless that memo exists.
    if (!g_memoTable || g_memoTable->count != 1) return;
    // With its arrow shown the anchor and the box are apart.
    PostMessageW(frame, WM_COMMAND, 33028, 0);
    RunProgramUntilIdle();
    const MemoRecord before = MemoAt(0);
    const MemoBox box = before.box;
    Note("memo box %d,%d-%d,%d offset %d,%d arrow hidden %d", box.left, box.top, box.right, box.bottom,
         before.boxOffsetX, before.boxOffsetY, before.arrowHidden);
    const POINT boxPoint = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    Drag(frame, boxPoint, POINT{boxPoint.x + 60, boxPoint.y + 30});
    const MemoRecord afterBox = MemoAt(0);
    Note("box offset now %d,%d", afterBox.boxOffsetX, afterBox.boxOffsetY);
    // The pointer moved 60 and 30 pixels; the limits of 50 and 20 allow for small differences. The
    // unchanged anchor date tells this from a drag of the whole memo.
    Check(afterBox.boxOffsetX - before.boxOffsetX >= 50 && afterBox.boxOffsetY - before.boxOffsetY >= 20 &&
              afterBox.anchorDate == before.anchorDate,
          "its box dragged right and down moved the box, not the anchor");

    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    int32_t ax = 0, ay = 0;
    // Computed from the memo as it stands after the box drag, so that the next press falls on the
    // anchor.
    MemoAnchorPoint(afterBox, chart, view, 0, LastShownBar(chart, view), &ax, &ay);
    Drag(frame, POINT{ax, ay}, POINT{ax - 50, ay + 25});
    const MemoRecord afterAnchor = MemoAt(0);
    Note("anchor %x/%d -> %x/%d", afterBox.anchorDate, afterBox.anchorValue, afterAnchor.anchorDate, afterAnchor.anchorValue);
    // Left is an earlier date and down a lower value. The box offset stays as it was, which tells
    // this from a drag of the box.
    Check(afterAnchor.anchorDate < afterBox.anchorDate && afterAnchor.anchorValue < afterBox.anchorValue &&
              afterAnchor.boxOffsetX == afterBox.boxOffsetX,
          "its anchor dragged left and down moved the anchor");

    // The box is read again because the two drags have moved it since the first reading.
    const MemoBox copyBox = MemoAt(0).box;
    const POINT copyFrom = {(copyBox.left + copyBox.right) / 2, (copyBox.top + copyBox.bottom) / 2};
    // Here Ctrl is down from the press on, unlike in DrawLines, where it comes at the release.
    Drag(frame, copyFrom, POINT{copyFrom.x - 40, copyFrom.y + 40}, VK_CONTROL);
    Check(g_memoTable->count == 2, "Ctrl and a drag copied the memo");
    // The copy is appended, so it is memo 1. Its date has to differ from the original's because it
    // was dragged 40 pixels to the left.
    if (g_memoTable->count == 2)
        Check(MemoAt(1).selected == 1 && MemoAt(0).selected == 0 && MemoAt(1).anchorDate != MemoAt(0).anchorDate,
              "the copy was moved and is the selected one");
}

// Each push moves the splitter, so its rectangle is read anew before the next press.
void PushSplitter(HWND frame)
{
    const POINT splitter = Middle(g_frame.groupListSplitter);
    // The target lies 300 pixels left of the window, far past the lower limit.
    Drag(frame, splitter, POINT{-300, splitter.y});
    Note("group list width %d after a push far left", g_settings.groupListWidth);
    Check(g_settings.groupListWidth == kMinListWidth, "the group list is never narrower than 100 pixels");
    const POINT again = Middle(g_frame.groupListSplitter);
    Drag(frame, again, POINT{g_frame.clientWidth - 20, again.y});
    Note("group list width %d after a push far right (client %d)", g_settings.groupListWidth, g_frame.clientWidth);
    Check(g_settings.groupListWidth == g_frame.clientWidth / 2, "nor wider than half the window");
    const POINT back = Middle(g_frame.groupListSplitter);
    // Puts the splitter back near the left, so that the charts have room again for the tests that
    // follow.
    Drag(frame, back, POINT{180, back.y});
}

void DragMargin(HWND frame)
{
    const int16_t before = CurrentSlot(0).rightMargin;
    const ChartRect handle = RightMarginHandle(SlotView(0)->layout, before);
    const POINT from = Middle(handle);
    Drag(frame, from, POINT{from.x - 60, from.y});
    Note("right margin %d -> %d", before, CurrentSlot(0).rightMargin);
    Note("pointer travel %ld", s_releasedAt.x - s_pressedAt.x);
    // Moving left widens the margin by the distance travelled: from x 500 to 440 adds 60. The
    // measured positions are used, so a pointer that landed slightly off does not fail the check.
    Check(CurrentSlot(0).rightMargin == before + (s_pressedAt.x - s_releasedAt.x), "the right margin follows the drag");
    Check(CurrentSlot(1).rightMargin == before, "a chart without a scroll link keeps its margin");
}

// Drags upward from the empty place right of the last bar and checks the candle on the daily
// chart, then on the weekly one.
void PlaceForecast(HWND frame, const std::string& out)
{
    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    const int32_t count = DisplayedBarCount(chart, view);
    const int32_t lastClose = view.periods[kPeriodDaily].adjusted->bars[count - 1].close;
    // The last bar has index count - 1, so index count is the next free column, where the forecast
    // candle is to stand.
    const int x = BarCentreX(view.layout, LastShownBar(chart, view), count);
    const int y = ValueToY(chart, view, 0, lastClose);
    Drag(frame, POINT{x, y}, POINT{x, y - 200});
    const ForecastState& forecast = g_forecast[0];
    Note("forecast mode %d count %d, bars %d -> %d", forecast.forecastMode, forecast.forecastCount, count,
         DisplayedBarCount(chart, view));
    Check(forecast.forecastMode == kForecastShown && forecast.forecastCount == 1, "a forecast candle stands");
    // chart and view are references, so they already show the new candle. It is read at index
    // count only once the series is known to have grown by one.
    if (DisplayedBarCount(chart, view) == count + 1) {
        const DailyBar& bar = view.periods[kPeriodDaily].adjusted->bars[count];
        Note("forecast close %d after %d (limit %d)", bar.close, lastClose, DailyPriceLimit(lastClose));
        // However far the 200 pixels reach on the price scale, the close may not go beyond the
        // last close plus the limit worked out from it.
        Check(bar.close > lastClose && bar.close <= lastClose + DailyPriceLimit(lastClose),
              "its close rose within the daily limit");
    }
    Check(g_forecast[1].forecastMode == kForecastShown && g_forecast[1].forecastCount == 1,
          "the weekly chart of the same stock shows it as one forecast bar");
    ShotAfterRedraw(out, "03-forecast-candle.bmp", frame);
}

// Does the steps of a drag by hand, since Drag always goes through to the release and this one has
// to be interrupted halfway.
void LoseCapture(HWND frame)
{
    const ChartRect plot = Pane(0, 0).plotRect;
    const int32_t before = g_trendLines->count;
    MovePointerTo(ClientPoint(frame, plot.left + 60, plot.bottom - 40));
    HoldKey(VK_CONTROL, true);
    LeftButton(true);
    MovePointerTo(ClientPoint(frame, plot.left + 120, plot.bottom - 80));
    MovePointerTo(ClientPoint(frame, plot.left + 160, plot.bottom - 90));
    Check(g_frame.dragMode == kDragNewLine, "a new line is being drawn");
    // Works because the window that holds the capture belongs to this thread; Windows then sends
    // that window WM_CAPTURECHANGED.
    ReleaseCapture();
    RunProgramUntil([] { return g_frame.dragMode == 0; });
    Check(g_frame.dragMode == 0, "taking the capture away ends the drag");
    // Ctrl is down at this release, which would keep the line in DrawLines. Here the drag is
    // already over, so the release must add nothing.
    HoldKey(VK_CONTROL, true);
    LeftButton(false);
    HoldKey(VK_CONTROL, false);
    Check(g_trendLines->count == before, "and the new line is dropped, even with Ctrl at the release");
}

}  // namespace

// The tests build on one another in one run: lines and memos stay in the tables, so the later ones
// compare with the counts they find. The DAY files are read before the tests and again after the
// exit, so writes made on the way out are covered too.
int RunMouse(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string data = argv[2], out = argv[3];
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    std::map<std::string, std::vector<uint8_t>> dayBefore;
    CollectFiles(data + "\\DAY", "", &dayBefore);
    FillDriverGroups();
    const PackedStockCode stock = g_stockTable->records[5].info.code;
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 2;
    // Chart 0 is daily with candles in pane 0 and RSI in pane 1; chart 1 is weekly on the same
    // stock, which PlaceForecast needs.
    pattern.slots[0] = DemoChartSlot(stock, 0, 7, {{kPaneCandles, 0x3}, {kPaneRsi, 0x1}});
    pattern.slots[1] = DemoChartSlot(stock, 1, 7, {{kPaneCandles, 0x3}});
    // Group 0 leaves the charts unlinked, as DragMargin expects of chart 1.
    for (ChartSlot& slot : pattern.slots) slot.group = 0;
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    SwitchScreenPattern(0, 1);
    BringToFront(frame);
    // The tests take their points from the layouts, so both charts have to be ready before the
    // first press.
    RunProgramUntil([] { return HasChartContextBuffers(SlotView(0)) && HasChartContextBuffers(SlotView(1)); });
    Check(g_trendLines && g_trendLines->count == 0, "the demo folder starts without lines");
    if (!g_trendLines) return Finish();

    DrawLines(frame, data, out);
    DragLadderEnd(frame);
    MoveMemos(frame);
    PushSplitter(frame);
    DragMargin(frame);
    PlaceForecast(frame, out);
    LoseCapture(frame);
    Check(StoredLineCount(data) == g_trendLines->count, "tline.dat holds every kept line after the drags");

    // SendMessageW returns once the close has been handled, so the loop entered next has only to
    // end.
    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    std::map<std::string, std::vector<uint8_t>> dayAfter;
    CollectFiles(data + "\\DAY", "", &dayAfter);
    // Two empty collections would compare equal, so the first has to hold at least one file for
    // the comparison to mean anything.
    Check(!dayBefore.empty() && dayAfter == dayBefore, "no DAY file changed: forecast candles never reach them");
    return Finish();
}

// velmora_gui_driver mousebench <data folder> <output folder> [moves]
//   No ctest entry. With 10,000 trend lines and 1,000 memos on the shown
//   stock: the milliseconds of one OnFrameMouseMove over the candle pane,
//   and of one step of a whole-line drag of 20 selected lines with its
//   redraw (the frame painted at once).
int RunMouseBench(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    // At least 10 moves are made. Text that is not a number gives 0 from atoi and so ends up as 10
    // as well.
    const int moves = argc >= 5 ? std::max(atoi(argv[4]), 10) : 200;
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    FillDriverGroups();
    const PackedStockCode stock = g_stockTable->records[5].info.code;
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 1;
    pattern.slots[0] = DemoChartSlot(stock, 0, 7, {{kPaneCandles, 0x3}, {kPaneVolume, 0}, {kPaneRsi, 0x1}});
    SetForegroundWindow(frame);
    SwitchScreenPattern(0, 1);
    RunProgramFor(1000);
    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    const int32_t last = LastShownBar(chart, view), first = FirstShownBar(chart, view);
    const PriceSeries& prices = *view.periods[kPeriodDaily].adjusted;
    // A fixed seed gives the same lines and memos on each run with the same C library, so the
    // figures can be compared.
    srand(7);
    for (int32_t i = 0; i < kMaxTrendLines; ++i) {
        TrendLineRecord& line = g_trendLines->records[i];
        line = TrendLineRecord{};
        // Picks bars from first up to just before last. With bars 100 to 300 shown, that is 100 +
        // rand() % 200; the lower bound of 1 avoids a division by zero when a single bar is shown.
        const int32_t a = first + rand() % std::max(last - first, 1), b = first + rand() % std::max(last - first, 1);
        // The two indexes are put in order so that date1 is not after date2, and are held to the
        // last bar of the series.
        const int32_t lo = std::min(std::min(a, b), prices.count - 1), hi = std::min(std::max(a, b), prices.count - 1);
        line.code = stock;
        line.date1 = prices.bars[lo].date;
        line.date2 = prices.bars[hi].date;
        line.value1 = prices.bars[lo].close;
        line.value2 = prices.bars[hi].close;
        line.penWidth = 2;
        line.notify = 1;
        line.subLineMask = 1;
    }
    g_trendLines->count = kMaxTrendLines;
    MemoRecord memo = {};
    memo.code = stock;
    memo.period = kPeriodDaily;
    memo.boxOffsetX = 16;
    memo.boxOffsetY = 16;
    strcpy(memo.text, "bench");
    for (int i = 0; i < 1000; ++i) {
        const int32_t bar = std::min(first + rand() % std::max(last - first, 1), prices.count - 1);
        memo.anchorDate = prices.bars[bar].date;
        memo.anchorValue = prices.bars[bar].close;
        AppendMemo(&memo, -1);
    }
    SelectMemo(-1);
    RedrawAllCharts();
    RunProgramFor(1000);

    const ChartRect plot = view.layout.panes[0].plotRect;
    const auto timeMoves = [&]() {
        const Clock::time_point start = Clock::now();
        // Steps of 7 and 13 pixels, wrapped at the pane's width and height, spread the points over
        // the pane. The handler is called directly, so no input queue is timed with it.
        for (int i = 0; i < moves; ++i)
            OnFrameMouseMove(plot.left + (i * 7) % (plot.right - plot.left), plot.top + (i * 13) % (plot.bottom - plot.top));
        return SecondsSince(start) * 1000.0 / moves;
    };
    const double withTables = timeMoves();
    const int32_t lineCount = g_trendLines->count, memoCount = g_memoTable->count;
    // Setting the counts to 0 hides the records without touching them; putting the counts back
    // brings them all into use again.
    g_trendLines->count = 0;
    g_memoTable->count = 0;
    const double withoutTables = timeMoves();
    g_trendLines->count = lineCount;
    g_memoTable->count = memoCount;
    Note("OnFrameMouseMove with 10,000 lines and 1,000 memos: %.3f ms per move; without them %.3f ms (ratio %.2f)",
         withTables, withoutTables, withTables / std::max(withoutTables, 1e-6));
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 10; ++i) {
        RedrawAllCharts();
        // UpdateWindow paints at once. Without it the paint message would wait in the queue and
        // the loop would time little more than the request to redraw.
        UpdateWindow(frame);
    }
    const double paint = SecondsSince(start) * 1000.0 / 10;
    Note("a redraw of the chart with them: %.3f ms", paint);

    // Twenty selected lines; the press with Shift (which keeps the others
    // selected) on the body of the first.
    for (int32_t i = 0; i < 20; ++i) g_trendLines->records[i * 37].selected = 1;
    // The count is kept in step with the flags set above, which lie on records 0, 37, 74 and so on
    // up to 703. Record 0, pressed next, is one of them.
    g_trendLines->selectedCount = 20;
    const TrendLineRecord& pressed = g_trendLines->records[0];
    const POINT a = LineEndPoint(pressed, true, 0), b = LineEndPoint(pressed, false, 0);
    const int px = (a.x + b.x) / 2, py = (a.y + b.y) / 2;
    OnFrameMouseMove(px, py);
    OnFrameLButtonDown(px, py, MK_LBUTTON | MK_SHIFT, false);
    Note("press: drag mode %d, line %d, tracked %d", g_frame.dragMode, CurrentMouseDrag().dragLine, CurrentMouseDrag().movedLines);
    // The pressed line is tracked apart from the others, so 20 selected lines leave 19.
    Check(g_frame.dragMode == kDragWholeLine && CurrentMouseDrag().movedLines == 19,
          "the press took the body of a selected line and the other 19 move with it");
    // A tenth of the moves, but at least 10: the default of 200 gives 20 steps.
    const int steps = std::max(moves / 10, 10);
    start = Clock::now();
    for (int i = 1; i <= steps; ++i) {
        const int x = px - 2 * i, y = py + i;
        // Each step goes 2 pixels left and 1 down, is handed to the hover handler and then to the
        // drag, and is painted before the next, so the time covers all three.
        OnFrameMouseMove(x, y);
        ContinueDrag(x, y, MK_LBUTTON | MK_SHIFT);
        UpdateWindow(frame);
    }
    const double step = SecondsSince(start) * 1000.0 / steps;
    // The second figure sets the step against the plain redraw measured above: a value near 1
    // means that painting takes nearly all of it.
    Note("a whole-line step of 20 lines with its redraw: %.3f ms (%.2f redraws)", step, step / std::max(paint, 1e-6));
    EndDrag(true);
    // The table is emptied after the drag has ended and before the close, so the exit runs with no
    // bench lines in it.
    g_trendLines->count = 0;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunMessageLoop();
    RunExitSequence();
    return Finish();
}

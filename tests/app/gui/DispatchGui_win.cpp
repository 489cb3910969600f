// The main window's commands driven with real keys and menu commands, one
// table of (command, starting state, expected state): the bar widths
// (Ctrl+1, Ctrl+0, Ctrl+Left and Right at both ends), adding and deleting
// charts at their limits, pane moves and deletion, Delete and Ctrl+Z on
// selected trend lines, and Ctrl+T. Then dialog 188 filled by keystrokes
// (an empty edit refused, "12.345" read as 1234 hundredths) and the
// clear-all question answered No, then Yes.
#include "GuiSupport_win.h"
#include "app/ChartSlots.h"
#include "app/FrameState.h"
#include "app/Frame_win.h"
#include "app/PatternCommands.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Handles queued messages until the program is idle, so a caller can read the changed state as
// soon as this returns.
void PressWithCtrl(WORD key)
{
    SendChord(VK_CONTROL, key);
    RunProgramUntilIdle();
}

// How a step is given: a key with Ctrl, a key alone, or a menu command.
enum class Via { CtrlKey, Key, Menu };

// The state SetStart builds before each step. Each step gets a full one, so the rows do not depend
// on what an earlier row left behind.
struct Start {
    int charts;
    int selectedSlot;
    int selectedPane;
    int barWidth;
    int lines;            // trend lines in the table, the first two selected
};

// The state after a step. Each step checks the few fields it is about and leaves the others at -1.
struct Expected {
    int charts;           // -1: not checked
    int barWidth;
    // Compared only when paneCount is checked as well, so a row with {kNo}, which is really {-1,
    // 0, 0}, never has its trailing zeros read as pane kinds.
    int paneKinds[3];     // the selected chart's first panes, -1 past the count
    int paneCount;
    int lines;
    int selectedLines;
    int newLineMode;      // -1: not checked
};

struct Step {
    const char* name;
    Via via;
    int code;             // key or command id
    Start start;
    Expected expected;
};

constexpr int kNo = -1;
// The pane rows start from the default panes {0, 2, 3}: moving pane 2 to the top gives {3, 0, 2},
// moving pane 0 down gives {2, 0, 3}, and deleting pane 1 leaves {0, 3}. The width rows expect 5
// to go to 7 or 3, with 1 and 19 as the ends. Delete starts with three lines, two of them
// selected, so one unselected line remains.
const Step kSteps[] = {
    {"Ctrl+1 narrowest", Via::CtrlKey, '1', {1, 0, 0, 7, 0}, {1, 1, {kNo}, kNo, kNo, kNo, kNo}},
    {"Ctrl+0 widest", Via::CtrlKey, '0', {1, 0, 0, 7, 0}, {1, 19, {kNo}, kNo, kNo, kNo, kNo}},
    {"Ctrl+Left at 1 stays", Via::CtrlKey, VK_LEFT, {1, 0, 0, 1, 0}, {1, 1, {kNo}, kNo, kNo, kNo, kNo}},
    {"Ctrl+Right at 19 stays", Via::CtrlKey, VK_RIGHT, {1, 0, 0, 19, 0}, {1, 19, {kNo}, kNo, kNo, kNo, kNo}},
    {"Ctrl+Right widens", Via::CtrlKey, VK_RIGHT, {1, 0, 0, 5, 0}, {1, 7, {kNo}, kNo, kNo, kNo, kNo}},
    {"Ctrl+Left narrows", Via::CtrlKey, VK_LEFT, {1, 0, 0, 5, 0}, {1, 3, {kNo}, kNo, kNo, kNo, kNo}},
    {"wider from the menu", Via::Menu, ID_CHART_WIDER, {1, 0, 0, 5, 0}, {1, 7, {kNo}, kNo, kNo, kNo, kNo}},
    {"add a chart", Via::Menu, ID_CHART_ADD, {2, 0, 0, 7, 0}, {3, kNo, {kNo}, kNo, kNo, kNo, kNo}},
    {"add at three", Via::Menu, ID_CHART_ADD, {3, 0, 0, 7, 0}, {3, kNo, {kNo}, kNo, kNo, kNo, kNo}},
    {"delete a chart", Via::Menu, ID_CHART_DELETE, {2, 1, 0, 7, 0}, {1, kNo, {kNo}, kNo, kNo, kNo, kNo}},
    {"delete the last chart", Via::Menu, ID_CHART_DELETE, {1, 0, 0, 7, 0}, {1, kNo, {kNo}, kNo, kNo, kNo, kNo}},
    {"pane to top", Via::Menu, ID_PANE_TO_TOP, {1, 0, 2, 7, 0}, {1, kNo, {3, 0, 2}, 3, kNo, kNo, kNo}},
    {"pane down", Via::Menu, ID_PANE_DOWN, {1, 0, 0, 7, 0}, {1, kNo, {2, 0, 3}, 3, kNo, kNo, kNo}},
    {"pane deleted", Via::Menu, ID_PANE_DELETE, {1, 0, 1, 7, 0}, {1, kNo, {0, 3, kNo}, 2, kNo, kNo, kNo}},
    {"Delete on two lines", Via::Key, VK_DELETE, {1, 0, 0, 7, 3}, {1, kNo, {kNo}, kNo, 1, 0, kNo}},
    {"Ctrl+T", Via::CtrlKey, 'T', {1, 0, 0, 7, 0}, {1, kNo, {kNo}, kNo, kNo, kNo, 1}},
};

void AddLines(int count, PackedStockCode code)
{
    g_trendLines->count = 0;
    for (int i = 0; i < count; ++i) {
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
        // The record may still hold a line from an earlier step, so every field not set below has
        // to start at zero.
        memset(&line, 0, sizeof line);
        line.code = code;
        // Within what the chart shows of the demo stock.
        line.date1 = PackDate(2026, 8, 3);
        line.date2 = PackDate(2026, 11, 2);
        line.value1 = 1700 + 200 * i;
        line.value2 = 2300 + 200 * i;
        line.penWidth = 2;
        line.subLineMask = 1;
        line.selected = i < 2;
    }
    // The table keeps this count beside the flags in the records, so it has to agree with the i <
    // 2 above: 0, 1 or 2 for no, one or more lines.
    g_trendLines->selectedCount = count < 2 ? count : 2;
    // Forgets what an earlier step could undo, so a later Ctrl+Z can only act on what happens
    // after this start.
    SetUndoKind(UndoKind::Nothing);
}

// Builds the whole state directly in the program's globals, then has the program take it over by
// switching to the same pattern. It returns once the frame has the focus, ready for keys.
void SetStart(HWND frame, const Start& start, PackedStockCode code)
{
    ScreenPattern& pattern = CurrentScreenPattern();
    InitDefaultScreenPattern(&pattern, g_settings.currentPattern);
    pattern.chartCount = start.charts;
    // Fills the slots past chartCount too, so none of them keeps a stock or width from an earlier
    // step. Slot 0 is the model, and its copy onto itself changes nothing.
    for (int slot = 0; slot < kMaxChartsPerPattern; ++slot) {
        pattern.slots[slot] = pattern.slots[0];
        pattern.slots[slot].code = code;
        pattern.slots[slot].barWidth = start.barWidth;
    }
    g_frame.selectedSlot = start.selectedSlot;
    g_frame.selectedPane = start.selectedPane;
    AddLines(start.lines, code);
    // The mode can only be toggled, so it is tested first; a blind toggle would switch it on after
    // a step that left it off.
    if (IsNewTrendLineMode()) ToggleNewTrendLineMode();
    SwitchScreenPattern(g_settings.currentPattern, 1);
    // Set again after the switch, so the step starts with the selection of its row whatever the
    // switch did to it.
    g_frame.selectedSlot = start.selectedSlot;
    g_frame.selectedPane = start.selectedPane;
    BringToFront(frame);
    SetFocus(frame);
    // Keystrokes go to the window with the focus; a key pressed before the frame has it could end
    // up elsewhere.
    RunProgramUntil([&] { return GetFocus() == frame; });
}

void Give(HWND frame, const Step& step)
{
    switch (step.via) {
    case Via::CtrlKey: PressWithCtrl(static_cast<WORD>(step.code)); break;
    case Via::Key: PressKey(static_cast<WORD>(step.code)); break;
    case Via::Menu:
        // Posted with a zero high word, as a menu choice arrives, and then handled by the
        // program's own message loop.
        PostMessageW(frame, WM_COMMAND, MAKEWPARAM(step.code, 0), 0);
        RunProgramUntilIdle();
        break;
    }
}

// Compares the program's globals with the row and skips every field below zero. The final note
// records the actual values whether or not the checks passed.
void CheckExpected(const Step& step)
{
    const Expected& e = step.expected;
    char what[160];
    // Puts the step's name before the part, as in "pane down: pane count", so a failure in the
    // shared checks can be traced to its row.
    const auto check = [&](bool ok, const char* part) {
        snprintf(what, sizeof what, "%s: %s", step.name, part);
        Check(ok, what);
    };
    if (e.charts >= 0) check(CurrentChartCount() == e.charts, "chart count");
    // With no chart selected the index is negative, and slot 0 is looked at instead.
    const int slot = g_frame.selectedSlot >= 0 ? g_frame.selectedSlot : 0;
    const ChartSlot& chart = CurrentSlot(slot);
    if (e.barWidth >= 0) check(chart.barWidth == e.barWidth, "bar width");
    if (e.paneCount >= 0) {
        check(chart.paneCount == e.paneCount, "pane count");
        // Stops at the first -1: for {0, 3, -1} two kinds are compared, and the pane count above
        // covers the rest.
        for (int p = 0; p < 3 && e.paneKinds[p] >= 0; ++p) check(chart.paneKinds[p] == e.paneKinds[p], "pane kinds");
    }
    if (e.lines >= 0) check(g_trendLines->count == e.lines, "line count");
    if (e.selectedLines >= 0) check(g_trendLines->selectedCount == e.selectedLines, "selected lines");
    if (e.newLineMode >= 0) check(IsNewTrendLineMode() == (e.newLineMode != 0), "new-line mode");
    Note("%s: charts %d, width %d, panes %d, lines %d (%d selected)", step.name, CurrentChartCount(), chart.barWidth,
         chart.paneCount, g_trendLines->count, g_trendLines->selectedCount);
}


// What the second thread saw of dialog 188 while the first one ran it.
struct ValueVisit {
    // The flags start as false, so a dialog that never opens makes the checks on them fail.
    bool found = false;
    std::wstring firstText, rangeText;
    bool openAfterEmptyOk = false;
    bool done = false;
};

// The dialog runs its own loop in the driver's thread: a second thread
// clears the edit, presses OK (refused), types the value and presses OK.
void HandleValueDialog(ValueVisit* visit, std::string shot)
{
    HWND dialog = HandWaitForDialog(L"トレンドラインの値を変更", kStepWaitMs / 100, true);
    visit->found = dialog != nullptr;
    if (dialog) {
        HandBringToFront(dialog);
        wchar_t text[128] = {};
        GetDlgItemTextW(dialog, IDC_TRENDLINE_VALUE_EDIT, text, 128);
        visit->firstText = text;
        GetDlgItemTextW(dialog, IDC_TRENDLINE_VALUE_RANGE, text, 128);
        visit->rangeText = text;
        HandKey(VK_DELETE);   // the text is selected: this empties the edit
        // Enter must not come before the edit is really empty, or OK would accept the old value
        // and close the dialog.
        HandWaitUntil([&] { return ControlText(dialog, IDC_TRENDLINE_VALUE_EDIT).empty(); });
        HandKey(VK_RETURN);   // refused: the dialog's thread handled it and the dialog stays
        visit->openAfterEmptyOk = IsWindow(dialog) && IsWindowVisible(dialog);
        HandType(L"12.345");
        // Waits for the last character, so that both the picture and the Enter after it get the
        // whole value.
        Check(HandWaitUntil([&] { return ControlText(dialog, IDC_TRENDLINE_VALUE_EDIT) == L"12.345"; }),
              "the value typed shows in the edit");
        SaveScreenshot(shot);
        HandKey(VK_RETURN);
        HandWaitGone(dialog);
    }
    // Set even when no dialog came, because WaitForHand waits for it in either case.
    visit->done = true;
}

// The clear-all question answered with the given button.
struct QuestionVisit {
    bool found = false;
    std::wstring text;
    bool done = false;
};

void AnswerQuestion(QuestionVisit* visit, int answer, std::string shot)
{
    HWND box = HandWaitForDialog(L"確認", kStepWaitMs / 100, true);
    visit->found = box != nullptr;
    if (box) {
        // The box can be found before it is shown and its text is set, so both are awaited before
        // the text is read.
        HandWaitUntil([&] { return IsWindowVisible(box) && !TextOfMessageBox(box).empty(); });
        visit->text = TextOfMessageBox(box);
        if (!shot.empty()) SaveScreenshot(shot);
        // A message box takes this command as a press of the button with that id, IDNO or IDYES,
        // and closes with it as the answer.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        HandWaitGone(box);
    }
    visit->done = true;
}

// Works for either visit type, as it needs only the done member. The messages must run before the
// join: the dialog lives in this thread and the hand is waiting for it, so joining at once would
// leave each waiting for the other.
template <typename Visit>
void WaitForHand(std::thread* hand, Visit* visit)
{
    RunProgramUntil([&] { return visit->done; }, 2 * kStepWaitMs);
    hand->join();
    RunProgramUntilIdle();
}

void CheckValueDialog(HWND frame, const std::string& out, PackedStockCode code)
{
    SetStart(frame, Start{1, 0, 2, 7, 1}, code);
    TrendLineRecord& line = g_trendLines->records[0];
    // Moves the only line to the RSI pane with both ends at 5000, which the dialog has to show as
    // "50.00".
    line.paneKind = kPaneRsi;
    line.value1 = line.value2 = 5000;
    g_selectedTrendLine = 0;
    ValueVisit visit;
    // The hand starts before the command is posted, since this thread is held in the dialog's loop
    // from the moment the command is handled.
    std::thread hand(HandleValueDialog, &visit, out + "\\03-value-dialog.bmp");
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_LINE_EDIT_VALUE, 0), 0);
    WaitForHand(&hand, &visit);
    Check(visit.found, "the value command opened dialog 188");
    Note("value dialog: edit '%s', range '%s'", Utf8(visit.firstText).c_str(), Utf8(visit.rangeText).c_str());
    Check(visit.firstText == L"50.00", "the edit starts with the line's value in hundredths");
    // A prefix test: rfind from position 0 can match only at the start. The limits that follow go
    // into the note alone.
    Check(visit.rangeText.rfind(L"有効範囲：", 0) == 0, "the range line is shown");
    Check(visit.openAfterEmptyOk, "OK with an empty edit kept the dialog open");
    Note("line after the dialog: %d / %d", g_trendLines->records[0].value1, g_trendLines->records[0].value2);
    // 12.345 is 1234.5 hundredths, so 1234 shows that the third decimal is cut off; rounding up
    // would give 1235.
    Check(g_trendLines->records[0].value1 == 1234 && g_trendLines->records[0].value2 == 1234,
          "12.345 was stored as 1234 on both ends");
}

// No comes first because it leaves the three lines in place, and the Yes run then starts from them
// without a new SetStart.
void CheckClearAll(HWND frame, const std::string& out, PackedStockCode code)
{
    SetStart(frame, Start{1, 0, 0, 7, 3}, code);
    QuestionVisit no;
    std::thread first(AnswerQuestion, &no, IDNO, out + "\\04-clear-question.bmp");
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_EDIT_CLEAR_MEMOS_AND_LINES, 0), 0);
    WaitForHand(&first, &no);
    Check(no.found, "clear-all asked first");
    Check(no.text == L"メモとトレンドラインをすべて削除してもよろしいですか？", "the question's text");
    Check(g_trendLines->count == 3, "No kept the lines");
    QuestionVisit yes;
    // The empty path makes AnswerQuestion skip the picture, as the question was already
    // photographed in the first run.
    std::thread second(AnswerQuestion, &yes, IDYES, std::string());
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_EDIT_CLEAR_MEMOS_AND_LINES, 0), 0);
    WaitForHand(&second, &yes);
    Check(yes.found && g_trendLines->count == 0 && g_trendLines->selectedCount == 0, "Yes cleared every line");
    PressWithCtrl('Z');
    Check(g_trendLines->count == 0, "Ctrl+Z after clearing restores nothing");
}

}  // namespace

// Takes the data folder from argv[2] and the result folder from argv[3]. Returns 2 when an
// argument is lacking or the result cannot be opened, otherwise what Finish gives.
int RunDispatch(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string data = argv[2], out = argv[3];
    HWND frame = StartProgramPlaced(data.c_str());
    if (!frame) return Finish();
    // Read after the start, when the stock table is loaded; it needs at least six records.
    const PackedStockCode code = g_stockTable->records[5].info.code;
    int shot = 0;
    for (const Step& step : kSteps) {
        SetStart(frame, step.start, code);
        Give(frame, step);
        CheckExpected(step);
        // Only the Delete step goes on to the undo. It has to follow at once, because the next
        // SetStart clears what can be undone.
        if (step.via != Via::Key || step.code != VK_DELETE) continue;
        // Ctrl+Z brings the two lines back, selected.
        PressWithCtrl('Z');
        Check(g_trendLines->count == 3 && g_trendLines->selectedCount == 2, "Ctrl+Z brought the two lines back selected");
        Note("after Ctrl+Z: lines %d (%d selected)", g_trendLines->count, g_trendLines->selectedCount);
        char name[64];
        snprintf(name, sizeof name, "\\%02d-lines-restored.bmp", ++shot);
        SaveScreenshot(out + name);
    }
    SetStart(frame, Start{3, 1, 1, 5, 3}, code);
    ShotAfterRedraw(out, "02-three-charts.bmp", frame);
    CheckValueDialog(frame, out, code);
    CheckClearAll(frame, out, code);
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

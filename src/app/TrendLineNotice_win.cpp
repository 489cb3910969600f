/*
 * Shows one modeless notice per watch line and turns its buttons into changes of the screen
 * pattern or of a chart. OpenTrendLineNotice raises the line's open notice or creates one; OnInit
 * then attaches a heap state to the dialog, which WM_DESTROY frees. The state holds a NoticeLine
 * instead of a record pointer, and a refresh or click resolves it anew in g_trendLines, since the
 * line may be gone by then. The notices share g_noticeList, which holds the open windows and the
 * position for the next one.
 */
#include "app/TrendLineNotice_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/PatternCommands.h"
#include "app/StartupState_win.h"
#include "app/TrendLineNoticeTexts.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineNotices.h"
#include "chart/TrendLines.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"
#include "../../resources/ResourceIds.h"

#include <algorithm>

namespace {

// Button ids run on from the first id of their group, so the pattern is the id minus
// IDC_NOTICE_PATTERN_FIRST, 0 to 11.
constexpr int kPatternButtons = 12;
constexpr int kSlotButtons = 3;
constexpr int kNoticeOffset = 50;

// Owned by the dialog through DWLP_USER. AddOpenNotice is given the address of its line, so the
// state must stay in place until RemoveOpenNotice has run.
struct NoticeState {
    NoticeLine line;
    LineOrderOutcome outcome;
};

// Lives on the stack of OpenTrendLineNotice, which is enough because CreateDialogParamW sends
// WM_INITDIALOG before it returns; OnInit copies what must last.
struct NoticeParams {
    int32_t lineIndex;
    LineOrderOutcome outcome;
};

// Null before OnInit has stored the state and again after WM_DESTROY, so handlers of messages that
// can come at such times test it.
NoticeState* StateOf(HWND dialog) { return reinterpret_cast<NoticeState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void SetItemText(HWND dialog, int id, const char* cp932)
{
    SetDlgItemTextW(dialog, id, WideFromCp932(cp932).c_str());
}

// The pane options word bits that show the sub-lines a watch line watches.
uint32_t OptionBitsOfMask(int paneKind, uint32_t mask)
{
    switch (paneKind) {
    // Mask bits 1 and 2 become option bits 0 and 1, and mask bit 0 has no option: mask 6 gives 3,
    // mask 5 gives 2.
    case kPaneVolume: return (mask >> 1 & 1u) | (mask >> 2 & 1u) << 1;
    case kPaneRsi:
    case kPaneRci:
    case kPaneDeviation:
    case kPanePsychological: return mask & 7u;
    // No bits needed: for these kinds IndicatorShown asks only that the pane exists.
    default: return 0;
    }
}

// The line the notice tells about as the table stands, null once it is gone.
const TrendLineRecord* NoticeRecord(NoticeState* state)
{
    const int32_t index = ResolveNoticeLine(g_trendLines, &state->line);
    return index >= 0 ? &g_trendLines->records[index] : nullptr;
}

bool SlotShowsLine(int slot, const TrendLineRecord& line)
{
    const ChartSlot& chart = CurrentSlot(slot);
    return chart.code == line.code && chart.period == line.period;
}

// Kinds up to kPaneIchimoku count as one, so a line on candles is also found on an Ichimoku pane.
// Returns -1 when the chart has no such pane.
int PaneOfKind(const ChartSlot& chart, int kind)
{
    for (int pane = 0; pane < std::clamp(chart.paneCount, 0, kMaxPanesPerChart); ++pane)
        if (chart.paneKinds[pane] == kind || (kind <= kPaneIchimoku && chart.paneKinds[pane] <= kPaneIchimoku))
            return pane;
    return -1;
}

bool IndicatorShown(int slot, const TrendLineRecord& line)
{
    const ChartSlot& chart = CurrentSlot(slot);
    const int pane = PaneOfKind(chart, line.paneKind);
    if (pane < 0) return false;
    const uint32_t needed = OptionBitsOfMask(line.paneKind, line.subLineMask);
    // Every needed bit must be on: with 3 needed and options of 1 the indicator does not count as
    // shown.
    return (chart.paneOptions[pane] & needed) == needed;
}

void RefreshButtons(HWND dialog, NoticeState* state)
{
    for (int n = 0; n < kPatternButtons; ++n)
        CheckDlgButton(dialog, IDC_NOTICE_PATTERN_FIRST + n, n == g_settings.currentPattern ? BST_CHECKED : BST_UNCHECKED);
    const int charts = CurrentChartCount();
    // With two charts the second button stands for the lower one; the third is then hidden.
    const char* middleText = charts == 2 ? kTextNoticeLowerChart : kTextNoticeMiddleChart;
    SetItemText(dialog, IDC_NOTICE_SHOW_FIRST + 1, middleText);
    SetItemText(dialog, IDC_NOTICE_SHOW_FIRST + 2, kTextNoticeLowerChart);
    const TrendLineRecord* line = NoticeRecord(state);
    for (int slot = 0; slot < kSlotButtons; ++slot) {
        HWND show = GetDlgItem(dialog, IDC_NOTICE_SHOW_FIRST + slot);
        HWND indicator = GetDlgItem(dialog, IDC_NOTICE_INDICATOR_FIRST + slot);
        const bool visible = slot < charts;
        ShowWindow(show, visible ? SW_SHOW : SW_HIDE);
        ShowWindow(indicator, visible ? SW_SHOW : SW_HIDE);
        // A line that is gone leaves the chart buttons unchecked and the indicator buttons
        // disabled.
        const bool shows = visible && line && SlotShowsLine(slot, *line);
        CheckDlgButton(dialog, IDC_NOTICE_SHOW_FIRST + slot, shows ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(indicator, shows);
        CheckDlgButton(dialog, IDC_NOTICE_INDICATOR_FIRST + slot,
                       shows && IndicatorShown(slot, *line) ? BST_CHECKED : BST_UNCHECKED);
    }
}

void ShowLineInSlot(int slot, const TrendLineRecord& line)
{
    if (!IsShownSlot(slot)) return;
    // When the stock cannot be set, the period is left alone too.
    if (CurrentSlot(slot).code != line.code && !SetChartStock(slot, line.code)) return;
    if (CurrentSlot(slot).period == line.period) return;
    CurrentSlot(slot).period = line.period;
    LoadChartSlot(slot, 1);
    UpdateChartScrollBar(slot);
    // The range is read after the reload, so the position goes to the end of the new period's
    // range.
    SetChartScrollPos(slot, GetChartScrollRange(slot), 0);
    RedrawChart(slot);
}

void ShowWatchedIndicator(int slot, const TrendLineRecord& line)
{
    if (!IsShownSlot(slot) || !SlotShowsLine(slot, line)) return;
    ChartSlot& chart = CurrentSlot(slot);
    int pane = PaneOfKind(chart, line.paneKind);
    if (pane < 0) {
        // A chart already at its pane limit stays as it is.
        if (chart.paneCount >= kMaxPanesPerChart) return;
        // The new pane takes the old count as its index: two panes become three and the new one is
        // pane 2.
        pane = chart.paneCount++;
        chart.paneKinds[pane] = line.paneKind;
        chart.paneOptions[pane] = 0;
        LoadChartSlot(slot, 0);
    }
    const uint32_t before = chart.paneOptions[pane];
    // Added to the bits already set, so sub-lines the user shows stay shown.
    chart.paneOptions[pane] |= OptionBitsOfMask(line.paneKind, line.subLineMask);
    // The second test catches a newly added pane whose mask gives no option bits: its options stay
    // 0, yet it must be drawn.
    if (chart.paneOptions[pane] != before || pane == chart.paneCount - 1) {
        RedrawChart(slot);
        UpdateWindow(g_frameWindows.frame);
    }
}

void OnCommand(HWND dialog, int id)
{
    NoticeState* state = StateOf(dialog);
    if (id == IDOK || id == IDCANCEL) {
        // WM_DESTROY runs inside this call and deletes the state, so nothing may use it
        // afterwards.
        DestroyWindow(dialog);
        return;
    }
    if (!state) return;
    if (id >= IDC_NOTICE_PATTERN_FIRST && id < IDC_NOTICE_PATTERN_FIRST + kPatternButtons) {
        const int pattern = id - IDC_NOTICE_PATTERN_FIRST;
        // Needs no line, so the pattern buttons work even after the watch line is gone.
        if (pattern != g_settings.currentPattern) SwitchScreenPattern(pattern, 0);
    } else if (const TrendLineRecord* line = NoticeRecord(state)) {
        // The pointer leads into the shared table; the copy keeps the values steady while charts
        // are loaded and redrawn.
        const TrendLineRecord copy = *line;
        if (id >= IDC_NOTICE_SHOW_FIRST && id < IDC_NOTICE_SHOW_FIRST + kSlotButtons)
            ShowLineInSlot(id - IDC_NOTICE_SHOW_FIRST, copy);
        else if (id >= IDC_NOTICE_INDICATOR_FIRST && id < IDC_NOTICE_INDICATOR_FIRST + kSlotButtons)
            ShowWatchedIndicator(id - IDC_NOTICE_INDICATOR_FIRST, copy);
    }
    // Also done when the request changed nothing, so the check marks follow the charts and not the
    // click.
    RefreshButtons(dialog, state);
    UpdateMenus();
}

void OnInit(HWND dialog, const NoticeParams& params)
{
    NoticeState* state = new NoticeState{MakeNoticeLine(*g_trendLines, params.lineIndex), params.outcome};
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    const bool listed = AddOpenNotice(dialog, &state->line);
    char title[64];
    // A notice that found no room in the list is titled with the maximum count.
    FormatNoticeTitle(listed ? g_noticeList.count : kMaxOpenNotices, title, sizeof title);
    SetWindowTextW(dialog, WideFromCp932(title).c_str());
    NoticeTexts texts;
    BuildNoticeTexts(g_trendLines->records[params.lineIndex], params.outcome, &texts);
    SetItemText(dialog, IDC_NOTICE_STOCK, texts.stock);
    SetItemText(dialog, IDC_NOTICE_KIND, texts.kind);
    SetItemText(dialog, IDC_NOTICE_CONDITION, texts.condition);
    SetItemText(dialog, IDC_NOTICE_ORDER, texts.order);
    RefreshButtons(dialog, state);
    if (g_settings.beepOnNotice) MessageBeep(MB_ICONASTERISK);
}

INT_PTR CALLBACK NoticeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: OnInit(dialog, *reinterpret_cast<const NoticeParams*>(lParam)); return TRUE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam)); return TRUE;
    case WM_MOVE: {
        RECT rect;
        // Moves before the notice is set up and visible are ignored, so creating the window does
        // not overwrite the remembered position; a later move sets where the next notice opens.
        if (StateOf(dialog) && IsWindowVisible(dialog) && GetWindowRect(dialog, &rect)) {
            g_noticeList.left = rect.left;
            g_noticeList.top = rect.top;
        }
        return FALSE;
    }
    case WM_DESTROY:
        // Taken off the list before the state is deleted, since the list was given the address of
        // the state's line.
        RemoveOpenNotice(dialog);
        delete StateOf(dialog);
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        return FALSE;
    default: return FALSE;
    }
}

void PlaceNotice(HWND notice, HWND frame)
{
    // A zero in either coordinate counts as no position yet. A frame at (100, 80) then puts the
    // notice at (150, 130); without a frame rectangle it goes to (50, 50).
    if (g_noticeList.left == 0 || g_noticeList.top == 0) {
        RECT main = {};
        GetWindowRect(frame, &main);
        g_noticeList.left = main.left + kNoticeOffset;
        g_noticeList.top = main.top + kNoticeOffset;
    }
    const int32_t left = g_noticeList.left, top = g_noticeList.top;
    // A new window stands on top; it is said so explicitly, since a window
    // shown without activation may otherwise open behind the active one.
    SetWindowPos(notice, HWND_TOP, left, top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

}  // namespace

bool OpenTrendLineNotice(int32_t lineIndex, const LineOrderOutcome& outcome)
{
    if (!g_trendLines || lineIndex < 0 || lineIndex >= g_trendLines->count) return false;
    // A line has at most one listed notice; it is raised without taking the activation and keeps
    // the outcome it was opened with.
    if (HWND open = static_cast<HWND>(FindNoticeOfLine(g_trendLines, lineIndex))) {
        SetWindowPos(open, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return true;
    }
    HWND frame = g_frameWindows.frame;
    NoticeParams params = {lineIndex, outcome};
    HWND notice = CreateDialogParamW(g_instance, MAKEINTRESOURCEW(IDD_TRENDLINE_NOTICE), frame, NoticeProc,
                                     reinterpret_cast<LPARAM>(&params));
    if (!notice) return false;
    // The keyboard stays with the main window; the notice is shown after
    // that, without taking the activation, so that focusing the main window
    // cannot raise it over the notice.
    if (frame && GetActiveWindow() != frame) SetFocus(frame);
    PlaceNotice(notice, frame);
    UpdateMenus();
    return true;
}

// DestroyWindow handles WM_DESTROY before returning, and RemoveOpenNotice takes the window off the
// list there, so the loop takes the first entry until none is left.
void CloseAllTrendLineNotices()
{
    while (g_noticeList.count > 0) DestroyWindow(static_cast<HWND>(g_noticeList.notices[0].window));
}

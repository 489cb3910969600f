// The summary window of a result sheet: the labelled lines of the shown
// view (all trades or the shown simulator), scrolled by whole rows, copied
// to the clipboard from its pop-up menu.
#include "simulator/SummaryWindow_win.h"

#include "platform/CommandTable.h"
#include "platform/Cp932_win.h"
#include "simulator/FloatingWindow_win.h"
#include "simulator/RealSim.h"
#include "simulator/SimSheetView_win.h"
#include "simulator/SimulatorHooks.h"

#include "../../resources/ResourceIds.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

constexpr wchar_t kSummaryClass[] = L"VO2002ZURAZAZEVUVAROZU";
constexpr int kSummaryId = 2005;
constexpr int kInset = 4;
constexpr int kBarPart = 4;
constexpr COLORREF kBarGrey = RGB(192, 192, 192);

bool s_classRegistered = false;
// Loaded once and shared by all summary windows; it stays null if the resource cannot be loaded,
// and then a right click shows nothing.
HMENU s_popup = nullptr;

SimSheetView* ViewOf(HWND window) { return FindSimSheetView(window); }

// At least 1, because the scroll range divides by it and the drawing loop needs each row to move
// down.
int RowHeight(const SimSheetView& view) { return std::max(view.sheet->rowHeight, 1); }

int TextWidth(HDC dc, const std::wstring& text) { return FloatingTextWidth(dc, text); }

void Fill(HDC dc, RECT rect, COLORREF colour)
{
    // An opaque ExtTextOutW without text paints the rectangle in the background colour, so no
    // brush has to be created or freed. The device context keeps that background colour
    // afterwards.
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// The white, grey, white bar in front of a value that reaches into its label.
void DrawSeparator(HDC dc, int valueLeft, int top, int bottom)
{
    // The white area is painted first and the grey part laid over its middle. For a value starting
    // at 100, white covers 88 to 100 and grey 92 to 96.
    Fill(dc, {valueLeft - 3 * kBarPart, top, valueLeft, bottom}, RGB(255, 255, 255));
    Fill(dc, {valueLeft - 2 * kBarPart, top, valueLeft - kBarPart, bottom}, kBarGrey);
}

// Converts and measures all lines, then draws from the scroll position down. The widest label is
// taken over the whole list, so the label column does not change its width while scrolling. The
// local arrays rely on the count staying within kSummaryMaxLines, which AddSummaryLine ensures.
void DrawLines(HWND window, HDC dc, const SimSheetView& view, const RECT& client)
{
    const SummaryLines& lines = view.summary;
    const int h = RowHeight(view), top = GetScrollPos(window, SB_VERT);
    int widestLabel = 0;
    std::wstring labels[kSummaryMaxLines], values[kSummaryMaxLines];
    for (int i = 0; i < lines.count; ++i) {
        labels[i] = WideFromCp932(lines.lines[i].label);
        values[i] = WideFromCp932(lines.lines[i].value);
        widestLabel = std::max(widestLabel, TextWidth(dc, labels[i]));
    }
    const int right = client.right - kInset;
    for (int i = top; i < lines.count; ++i) {
        const int y = (i - top) * h;
        // The test is on the row's top edge, so a row only partly visible at the bottom is still
        // drawn.
        if (y >= client.bottom) break;
        RECT labelCell = {kInset, y, kInset + widestLabel, y + h};
        DrawTextW(dc, labels[i].c_str(), -1, &labelCell, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (values[i].empty()) continue;
        const int valueLeft = right - TextWidth(dc, values[i]);
        RECT valueCell = {valueLeft, y, right, y + h};
        // With right = 196 and a value 60 wide, the value starts at 136. A label 130 wide ends at
        // 134, beyond 136 - 4 = 132, so the two are too close. The label is already drawn by now:
        // bar and white cell cover its end, and the value goes on top.
        if (valueLeft - kInset < kInset + TextWidth(dc, labels[i])) {
            DrawSeparator(dc, valueLeft, y, y + h);
            Fill(dc, valueCell, RGB(255, 255, 255));
        }
        DrawTextW(dc, values[i].c_str(), -1, &valueCell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

void DrawSummary(HWND window, HDC dc, const RECT& client)
{
    if (SimSheetView* view = ViewOf(window)) DrawLines(window, dc, *view, client);
}

void ScrollTo(HWND window, int position)
{
    const int before = GetScrollPos(window, SB_VERT);
    // Only the lower limit is set here; the upper one comes from the bar's own range. Reading the
    // position back shows whether it really moved, so scrolling on at either end causes no
    // repaint.
    SetScrollPos(window, SB_VERT, std::max(position, 0), TRUE);
    if (GetScrollPos(window, SB_VERT) != before) InvalidateRect(window, nullptr, FALSE);
}

void OnVScroll(HWND window, int request)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, SB_VERT, &info);
    // At least 1, so that page up and page down still move in a window too low for a full page.
    const int page = std::max(static_cast<int>(info.nPage), 1);
    switch (request) {
    case SB_LINEUP: ScrollTo(window, info.nPos - 1); break;
    case SB_LINEDOWN: ScrollTo(window, info.nPos + 1); break;
    case SB_PAGEUP: ScrollTo(window, info.nPos - page); break;
    case SB_PAGEDOWN: ScrollTo(window, info.nPos + page); break;
    case SB_THUMBTRACK:
    // The position comes from SCROLLINFO, which holds 32 bits, while the message itself carries
    // only 16.
    case SB_THUMBPOSITION: ScrollTo(window, info.nTrackPos); break;
    case SB_TOP: ScrollTo(window, 0); break;
    case SB_BOTTOM: ScrollTo(window, info.nMax); break;
    default: break;
    }
}

// Formats in two passes, one to measure and one to write. The lines must not change between them,
// or the second pass could need more room than was allocated.
void CopyLines(HWND window)
{
    SimSheetView* view = ViewOf(window);
    if (!view || !g_simulatorHooks.putTextOnClipboard) return;
    const size_t needed = FormatSummaryClipboardText(view->summary, nullptr, 0);
    char* text = static_cast<char*>(malloc(needed));
    // Without the memory nothing is copied.
    if (!text) return;
    FormatSummaryClipboardText(view->summary, text, needed);
    // The length passed leaves out the closing zero. The buffer still belongs to this function and
    // is freed as soon as the hook returns.
    g_simulatorHooks.putTextOnClipboard(window, text, needed - 1);
    free(text);
}

// The pop-up's one command, for the summary window it came to.
void CopyLinesCommand(int) { CopyLines(static_cast<HWND>(CommandWindow())); }

const CommandRow kSummaryCommandRows[] = {
    {ID_SUMMARY_COPY, ID_SUMMARY_COPY, CopyLinesCommand, nullptr, 0},
};
constexpr int kSummaryCommandRowCount = static_cast<int>(std::size(kSummaryCommandRows));

// Every command id ends here: one without a row does nothing.
void OnSummaryCommand(HWND window, int id)
{
    // The row's handler receives only the id; CopyLinesCommand finds its window through
    // CommandWindow, so the command has to be run with this window named.
    if (const CommandRow* row = FindCommandRow(kSummaryCommandRows, kSummaryCommandRowCount, id))
        RunCommandFor(window, *row, id);
}

void ShowPopup(HWND window, LPARAM lParam)
{
    if (!s_popup) return;
    // The signed macros keep negative coordinates intact. The click arrives in client coordinates,
    // while TrackPopupMenu expects screen coordinates.
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &point);
    // The pop-up is the first submenu of the loaded menu. The choice is not returned here but
    // arrives later as WM_COMMAND.
    TrackPopupMenu(GetSubMenu(s_popup, 0), TPM_RIGHTBUTTON, point.x, point.y, 0, window, nullptr);
}

LRESULT HandleSummaryMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The handling shared by floating windows goes first; a message it takes never reaches the
    // switch below.
    if (HandleFloatingMessage(window, FloatingKind::Summary, message, wParam, lParam, &result)) return result;
    switch (message) {
    case WM_SIZE:
        TakeFloatingSize(window, FloatingKind::Summary);
        ResizeSimSummaryWindow(window);
        return 0;
    case WM_PAINT: PaintFloatingWindow(window, DrawSummary); return 0;
    // Reports the background as erased, so Windows does not clear it before WM_PAINT, which would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_VSCROLL: OnVScroll(window, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL:
        // One wheel notch of 120 moves three rows, and turning it up lowers the position.
        // Multiplying before dividing lets finer wheels count: a delta of 40 gives one row, where
        // 40 / 120 first would give 0.
        ScrollTo(window, GetScrollPos(window, SB_VERT) - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
    case WM_RBUTTONDOWN: ShowPopup(window, lParam); return 0;
    case WM_COMMAND: OnSummaryCommand(window, LOWORD(wParam)); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK SimSummaryWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a view there is nothing to show or scroll, so such messages get the default
    // treatment. The handlers behind this point still look the view up themselves.
    if (!ViewOf(window)) return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = HandleSummaryMessage(window, message, wParam, lParam);
    // Input is noted after it has been handled, and the result is kept so the note cannot change
    // what is returned.
    if (IsFloatingInputMessage(message) && g_simulatorHooks.noteUserInput) g_simulatorHooks.noteUserInput();
    return result;
}

void SetCaption(HWND window, const char* title) { SetWindowTextW(window, WideFromCp932(title).c_str()); }

// Fills the summary of the sheet's shown view: all trades, or the shown
// simulator when its run is in the buffer.
void FillShownSummary(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || !view->summaryWindow) return;
    char title[kSummaryTitleBytes];
    const int shown = view->sheet->shownView;
    // View 0, a number out of range, a missing buffer and a stale run all lead to the all-trades
    // summary, so figures of another run do not appear under this simulator's number.
    if (shown >= 1 && shown <= kRealSimulators && view->realSim && !IsRealSimStale(*view->realSim, shown))
        FillRealSimSummary(&view->summary, *view->sheet, *view->realSim, shown, title, sizeof title);
    else FillAllTradesSummary(&view->summary, *view->sheet, title, sizeof title);
    SetCaption(view->summaryWindow, title);
    // Must follow the filling, because the range is taken from the new line count.
    UpdateSummaryScrollRange(view->summaryWindow);
    InvalidateRect(view->summaryWindow, nullptr, FALSE);
}

}  // namespace

const CommandRow* SummaryCommandRows(int* rowCount)
{
    *rowCount = kSummaryCommandRowCount;
    return kSummaryCommandRows;
}

// CreateSummaryWindow calls this again for each window, hence the menu is loaded only while the
// handle is null. A menu that fails to load does not fail the registration.
bool RegisterSummaryClass()
{
    if (!RegisterFloatingClass(kSummaryClass, SimSummaryWndProc, &s_classRegistered)) return false;
    if (!s_popup) s_popup = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_SUMMARY_POPUP));
    return s_classRegistered;
}

// The new window is not filled here: its lines come from ShowSimSummaryWindow or one of the build
// functions.
HWND CreateSummaryWindow(HWND sheetWindow)
{
    if (!RegisterSummaryClass()) return nullptr;
    HWND window = CreateFloatingWindow(sheetWindow, FloatingKind::Summary, kSummaryClass, L"", kSummaryId, WS_VSCROLL);
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (window && view && view->sheet->summaryShown) ShowFloatingWindow(sheetWindow, FloatingKind::Summary);
    return window;
}

void ShowSimSummaryWindow(HWND sheetWindow)
{
    // The window has to exist before it is shown and filled; if it cannot be created, nothing else
    // is done.
    if (!FloatingWindowOf(sheetWindow, FloatingKind::Summary) && !CreateSummaryWindow(sheetWindow)) return;
    ShowFloatingWindow(sheetWindow, FloatingKind::Summary);
    FillShownSummary(sheetWindow);
}

// This and BuildRealSimSummary do the same work: the sheet's shown view decides which summary is
// built, not the function called.
void BuildAllTradesSummary(HWND sheetWindow) { FillShownSummary(sheetWindow); }

void BuildRealSimSummary(HWND sheetWindow) { FillShownSummary(sheetWindow); }

void ResizeSimSummaryWindow(HWND summaryWindow)
{
    UpdateSummaryScrollRange(summaryWindow);
    InvalidateRect(summaryWindow, nullptr, FALSE);
}

void UpdateSummaryScrollRange(HWND summaryWindow)
{
    SimSheetView* view = FindSimSheetView(summaryWindow);
    if (!view || !summaryWindow) return;
    RECT client;
    GetClientRect(summaryWindow, &client);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    // The position is left out of the mask, so a resize keeps the reader's place as far as the new
    // range allows.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = view->summary.count;
    // The page is one row less than fits, so paging repeats a row. A client height of 200 with
    // rows of 16 holds 12 rows and gives a page of 11. With 33 lines the last position is 33 - 11
    // + 1 = 23, which shows the final lines with free space below them. The lower limit of 0
    // covers a window less than one row high.
    info.nPage = static_cast<UINT>(std::max<int>(client.bottom / RowHeight(*view) - 1, 0));
    SetScrollInfo(summaryWindow, SB_VERT, &info, TRUE);
}

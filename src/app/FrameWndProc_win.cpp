// The frame's window procedure: every message of the main window routed to
// what serves it, the blink timers, the last-input tick, and the close.
#include "app/FrameWndProc_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/ForecastDrag.h"
#include "app/FrameCommands.h"
#include "app/FrameCommands_win.h"
#include "app/FrameMouse_win.h"
#include "app/FramePaint_win.h"
#include "app/FrameView.h"
#include "app/Frame_win.h"
#include "app/MemoCommands_win.h"
#include "app/MessageLoop.h"
#include "app/PatternCommands.h"
#include "app/StockLists.h"
#include "app/StockLists_win.h"
#include "app/StockSheetWindow_win.h"
#include "app/StockSheets.h"
#include "app/TimeBackBar_win.h"
#include "app/TimeBackMode.h"
#include "chart/SharedGdi_win.h"
#include "chart/TrendLines.h"
#include "chart/TextMeasure_win.h"
#include "chart/ValueWindow_win.h"
#include "platform/ProgressWindow.h"
#include "stockdb/SettingsImage.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

// Only one of the two timers runs at a time. DestroyFrameState in Frame_win.cpp kills them by the
// bare numbers 1 and 2, so a change of these ids must be made there too.
constexpr UINT_PTR kFastBlinkTimer = 1, kSlowBlinkTimer = 2;
constexpr UINT kFastBlinkMs = 250, kSlowBlinkMs = 1000;
// The smallest outer size the user can drag the frame to, borders and title included, handed out
// in WM_GETMINMAXINFO.
constexpr int kMinTrackWidth = 400, kMinTrackHeight = 300;
constexpr int kNotifySelectionChange = 1;   // CBN_SELCHANGE and LBN_SELCHANGE
constexpr int kNotifyEditChange = 768;      // EN_CHANGE
constexpr int kTooltipChars = 256;

bool s_firstPaintDone = false;
wchar_t s_valueWindowClassName[101];

// The one list behind three decisions in FrameWndProc: which messages count as user input, which
// are held back while the progress window is open (less WM_NCMOUSEMOVE and WM_MOVE), and which are
// followed by PutFocusRight. Adding a message here changes all three.
bool IsInputMessage(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_NCMOUSEMOVE:
    case WM_MOVE:
        return true;
    default:
        return false;
    }
}

// Commands, keys and the mouse go nowhere while a long operation shows
// the progress window.
bool IsBlockedWhileBusy(UINT message) { return IsInputMessage(message) && message != WM_NCMOUSEMOVE && message != WM_MOVE; }

// Each tick flips the phase and swaps the timers, so the two phases last differently: phase 0 ends
// after 250 ms, phase 1 after 1000 ms, and a full blink takes 1250 ms.
void OnTimer(HWND window)
{
    g_frame.blinkPhase = g_frame.blinkPhase ? 0 : 1;
    if (g_frame.blinkPhase) {
        // The old timer must go before the other starts; with both running, the ticks would mix
        // and flip the phase out of step.
        KillTimer(window, kFastBlinkTimer);
        SetTimer(window, kSlowBlinkTimer, kSlowBlinkMs, nullptr);
    } else {
        KillTimer(window, kSlowBlinkTimer);
        SetTimer(window, kFastBlinkTimer, kFastBlinkMs, nullptr);
    }
    const int slot = g_frame.selectedSlot;
    // The selected slot is used as an index only after its range is checked; for a value such as
    // -1 there is no combo to ask.
    HWND combo = slot >= 0 && slot < kChartSlots ? g_frameWindows.groupCombos[slot] : nullptr;
    // The phase has already flipped, only the repaint is left out: no blinking under a press or
    // drag, or behind an open drop-down list.
    if (IsLeftButtonDown() || IsRightButtonDown() || (combo && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))) return;
    const RECT area = ToRect(g_frame.chartArea);
    InvalidateRect(window, &area, FALSE);
}

// The new client size is stored first, since the layout calls below get no size passed to them.
// The toolbar is sized before LayoutFrame, and the time-back bar and the value window are placed
// after it.
void OnSize(WPARAM kind, LPARAM size)
{
    g_frame.clientWidth = LOWORD(size);
    g_frame.clientHeight = HIWORD(size);
    // A minimised frame has nothing to lay out; the sizes just stored stand until the next WM_SIZE
    // brings real ones.
    if (kind == SIZE_MINIMIZED) return;
    AutoSizeToolbar();
    LayoutFrame();
    PlaceTimeBackBar(false);
    PlaceValueWindow(false);
    UpdateMenus();
    // A status bar moves itself to the parent's bottom edge when it gets WM_SIZE; its parts are
    // divided afterwards, from its new width.
    if (g_frameWindows.statusBar) SendMessageW(g_frameWindows.statusBar, WM_SIZE, kind, size);
    LayoutStatusBarParts();
}

// UpdateWindow sends WM_PAINT at once instead of leaving it until the queue is empty, so the new
// chart shows before the command returns. Nothing is erased first, as the paint covers the area.
void PaintChartAreaNow(HWND window)
{
    const RECT area = ToRect(g_frame.chartArea);
    InvalidateRect(window, &area, FALSE);
    UpdateWindow(window);
}

// The id is offered to the command table first; only what it declines is looked at as a
// notification of a child control, told apart by the control's handle and not by its id.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (OnFrameCommand(window, LOWORD(wParam))) return 0;
    HWND control = reinterpret_cast<HWND>(lParam);
    const int notification = HIWORD(wParam);
    if (notification == kNotifyEditChange) return 0;
    if (notification == kNotifySelectionChange) {
        if (const int slot = SlotOfGroupCombo(control); slot >= 0) {
            // The slot becomes the selected one, and the pane and cursor bar are cleared before
            // the group changes, because they refer to the chart shown until now.
            g_frame.selectedSlot = slot;
            g_frame.selectedPane = -1;
            g_frame.cursorBar = -1;
            OnGroupComboChanged(slot, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
            PaintChartAreaNow(window);
            return 0;
        }
        // Unlike the group combo, a choice in a stock list leaves the selected slot and pane alone
        // here.
        if (const int slot = SlotOfStockList(control); slot >= 0) {
            ShowListSelection(slot, static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0)));
            PaintChartAreaNow(window);
            return 0;
        }
    }
    return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
}

void OnHScroll(HWND window, WPARAM wParam, LPARAM lParam)
{
    HWND bar = reinterpret_cast<HWND>(lParam);
    const int slot = SlotOfScrollBar(bar);
    if (slot < 0) return;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    // The position is asked of the bar itself, because the message carries only 16 bits of it: a
    // thumb at 70000 would arrive as 4464.
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(bar, SB_CTL, &info);
    ScrollChart(slot, LOWORD(wParam), info.nTrackPos);
    UpdateWindow(window);
}

// Keys and the wheel scroll by sending the frame the same WM_HSCROLL that a real scroll bar sends,
// so they all go through OnHScroll and ScrollChart. Nothing is sent when the selected slot is not
// shown.
void SendScrollToSelected(HWND window, int code)
{
    const int slot = g_frame.selectedSlot;
    if (!IsShownSlot(slot)) return;
    SendMessageW(window, WM_HSCROLL, code, reinterpret_cast<LPARAM>(g_frameWindows.scrollBars[slot]));
}

// Any key that reaches the frame first hides the search box. Left and Right scroll the selected
// chart by a line, or by a page with Shift; Up and Down move the selection in its stock list.
void OnKeyDown(HWND window, WPARAM key)
{
    HideSearchBox();
    const bool shift = IsShiftDown();
    switch (key) {
    case VK_ESCAPE: EraseForecastCandle(); break;
    case VK_LEFT: SendScrollToSelected(window, shift ? SB_PAGELEFT : SB_LINELEFT); break;
    case VK_RIGHT: SendScrollToSelected(window, shift ? SB_PAGERIGHT : SB_LINERIGHT); break;
    case VK_UP: MoveStockListSelection(g_frame.selectedSlot, -1, true, true); break;
    case VK_DOWN: MoveStockListSelection(g_frame.selectedSlot, 1, true, true); break;
    case VK_DELETE: OnFrameCommand(window, ID_EDIT_DELETE); break;
    // Page Up and Page Down step through the days only in time-back mode and do nothing otherwise.
    case VK_PRIOR:
        if (IsTimeBackModeOn()) StepTimeBackBackward();
        break;
    case VK_NEXT:
        if (IsTimeBackModeOn()) StepTimeBackForward();
        break;
    default: break;
    }
}

// Only the sign of the delta counts, not its size: -120 and -360 both scroll one line left, 120
// one line right, and Shift turns the line into a page. The vertical and the horizontal wheel both
// come here.
void OnMouseWheel(HWND window, WPARAM wParam)
{
    if (!IsShownSlot(g_frame.selectedSlot)) return;
    const bool shift = IsShiftDown();
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (delta <= 0) {
        SendScrollToSelected(window, shift ? SB_PAGELEFT : SB_LINELEFT);
    } else {
        SendScrollToSelected(window, shift ? SB_PAGERIGHT : SB_LINERIGHT);
    }
}

// A press: the link and fixed buttons, the splitters and margin handles,
// else the charts' hit test (selection, lines, memos, the start of a drag);
// then a pane's menu button or the chart's title opens its pop-up, and
// otherwise a press on a forecast-candle spot starts its drag at once.
void OnLButtonDown(WPARAM keys, LPARAM point)
{
    HideSearchBox();
    const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    // The tests run from left to right and stop at the first that takes the press, so the charts'
    // hit test runs only when no button, splitter or margin handle lies under the mouse.
    if (!PressLinkButton(x, y) && !PressFixButton(x, y) && !PressSplitterOrMargin(x, y))
        OnFrameLButtonDown(x, y, keys, false);
    UpdateMenus();
    // A pop-up that was opened ends the press here, so that no forecast drag starts behind it.
    if (TrackPressPopup(x, y)) return;
    if (g_frame.dragMode == 0 && IsForecastCandleSpot(nullptr)) ContinueDrag(x, y, keys | MK_LBUTTON);
}

// The press first selects what lies under it, as the left button does, and then one pop-up is
// chosen: that of a selected trend line, else the memo's, else the chart's. It is ignored during a
// drag.
void OnRButtonDown(HWND window, WPARAM keys, LPARAM point)
{
    HideSearchBox();
    if (g_frame.dragMode) return;
    const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    OnFrameLButtonDown(x, y, keys, true);
    UpdateMenus();
    int slot, pane;
    FindChartAtPoint(x, y, &slot, &pane);
    if (slot < 0) return;
    POINT screen = {x, y};
    // TrackPopupMenu wants screen coordinates, while the mouse message gives those of the client
    // area.
    ClientToScreen(window, &screen);
    // The index may be -1 or lie beyond the present count, and the table may be null, so all of
    // that is checked before the record is read.
    if (pane >= 0 && g_selectedTrendLine >= 0 && g_trendLines && g_selectedTrendLine < g_trendLines->count &&
        g_trendLines->records[g_selectedTrendLine].selected) {
        TrackTrendLinePopup(screen);
        return;
    }
    if (ShowMemoContextMenu(x, y)) return;
    // Without TPM_RETURNCMD the chosen item comes back as an ordinary WM_COMMAND and takes the
    // same path as the main menu's.
    TrackPopupMenu(g_frameWindows.chartPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, window, nullptr);
}

// A toolbar button's tooltip is its command's text in the main menu.
void FillToolbarTooltip(NMTTDISPINFOW* info)
{
    // The buffer is static because the tooltip reads it through lpszText after this function has
    // returned; the next tooltip overwrites it.
    static wchar_t text[kTooltipChars];
    text[0] = 0;
    HMENU menu = GetMenu(g_frameWindows.frame);
    if (menu) GetMenuStringW(menu, static_cast<UINT>(info->hdr.idFrom), text, kTooltipChars, MF_BYCOMMAND);
    // The shortcut after the tab is cut off: "Delete\tDel" becomes "Delete". With no menu or no
    // such item the text stays empty.
    if (wchar_t* tab = wcschr(text, L'\t')) *tab = 0;
    info->lpszText = text;
}

LRESULT OnNotify(HWND window, WPARAM wParam, LPARAM lParam)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TTN_GETDISPINFOW) {
        FillToolbarTooltip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return 0;
    }
    if (header->hwndFrom == g_frameWindows.toolbar && header->code == NM_RCLICK) {
        const NMMOUSE* mouse = reinterpret_cast<NMMOUSE*>(lParam);
        const int command = static_cast<int>(mouse->dwItemSpec);
        // A right click on a pattern button switches to that pattern before its pop-up opens, so
        // the pop-up's commands meet the pattern that was clicked. The button with command
        // ID_PATTERN_FIRST + 3 gives index 3.
        if (command >= ID_PATTERN_FIRST && command <= ID_PATTERN_LAST) {
            const int index = command - ID_PATTERN_FIRST;
            SwitchScreenPattern(index, 0);
            UpdateMenus();
            POINT screen = mouse->pt;
            // The notification gives the point in the toolbar's client coordinates, hence the
            // toolbar and not the frame as the source window.
            ClientToScreen(g_frameWindows.toolbar, &screen);
            TrackPatternPopup(index, screen);
            return TRUE;
        }
    }
    return DefWindowProcW(window, WM_NOTIFY, wParam, lParam);
}

// After input, the keys go to the search box while it shows, else to the
// frame.
void PutFocusRight(HWND window)
{
    // Nothing is moved while another window is in front, such as a dialog the command has just
    // opened; it would lose the keyboard to the frame.
    if (GetForegroundWindow() != window) return;
    HWND target = g_frame.searchBoxShown && g_frameWindows.searchBox ? g_frameWindows.searchBox : window;
    if (GetFocus() != target) SetFocus(target);
}

// The value window's name is string 158, read here too: classes may be
// registered before the start-up's strings are loaded.
const wchar_t* ValueWindowClassName()
{
    // The name is loaded once and then kept; after a failed load the buffer stays empty and the
    // next call tries again.
    if (!s_valueWindowClassName[0] &&
        LoadStringW(GetModuleHandleW(nullptr), IDS_VALUE_WINDOW_CLASS, s_valueWindowClassName, 101) <= 0)
        s_valueWindowClassName[0] = 0;
    return s_valueWindowClassName;
}

}  // namespace

// Cases that end in break are finished here and go on to PutFocusRight if they are input; cases
// that return skip it. A new input case should therefore break unless the focus must stay where it
// is.
LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tick is noted before the busy test, so input that is held back during a long operation
    // still counts as input.
    if (IsInputMessage(message)) NoteUserInput(GetTickCount());
    if (IsProgressWindowOpen() && IsBlockedWhileBusy(message)) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
    case WM_CREATE:
        SetTimer(window, kFastBlinkTimer, kFastBlinkMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kFastBlinkTimer || wParam == kSlowBlinkTimer) OnTimer(window);
        return 0;
    case WM_SIZE:
        OnSize(wParam, lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintFrame(paint, dc);
        EndPaint(window, &paint);
        s_firstPaintDone = true;
        NoteFramePainted();
        return 0;
    }
    case WM_ERASEBKGND:
        // The flat toolbar has its background drawn by the frame; the
        // frame's own paint covers everything without erasing.
        // (Its DC is shifted to the frame's coordinates: the clip box is
        // what it shows.)
        if (HWND child = WindowFromDC(reinterpret_cast<HDC>(wParam)); child && child != window) {
            RECT area;
            GetClipBox(reinterpret_cast<HDC>(wParam), &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
        }
        return 1;
    case WM_INITMENU:
        // Accelerators send this too before they look at their item: a
        // greyed item follows the state of the moment, not of the last
        // command (a click may have selected another chart since).
        UpdateMenus();
        return 0;
    case WM_GETMINMAXINFO:
        // Only the minimum is changed; the other limits stay as Windows filled them in.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
        return 0;
    case WM_MEASUREITEM:
        // Combos and lists with fixed owner-drawn items ask this once, while they are being
        // created, so the font's metrics must be ready before the slot children are made.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = g_sharedGdi.uiMetrics.tmHeight;
        return TRUE;
    case WM_DRAWITEM:
        return DrawFrameListItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
        return OnNotify(window, wParam, lParam);
    case WM_COMMAND:
        result = OnCommand(window, wParam, lParam);
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off: 0xF102
        // counts as SC_KEYMENU, 0xF100. A zero lParam means Alt alone, without a letter; when Alt
        // was held for a drag, its release must not open the menu bar.
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0 && TakeAltHeldForDrag()) return 0;
        // The size items added to the system menu arrive here and not as WM_COMMAND. Whatever the
        // command table declines, such as moving or closing, is left to Windows.
        if (!OnFrameCommand(window, LOWORD(wParam))) return DefWindowProcW(window, message, wParam, lParam);
        break;
    case WM_KEYDOWN:
        OnKeyDown(window, wParam);
        break;
    case WM_CHAR:
        OnFrameChar(wParam);
        break;
    case WM_HSCROLL:
        OnHScroll(window, wParam, lParam);
        break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        OnMouseWheel(window, wParam);
        break;
    case WM_CTLCOLORSCROLLBAR:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    case WM_LBUTTONDOWN:
        OnLButtonDown(wParam, lParam);
        break;
    case WM_LBUTTONUP:
        EndDrag(false, wParam);
        break;
    case WM_MOUSEMOVE:
        // The coordinates are read as signed numbers, since a captured mouse can be left of or
        // above the frame: -5 read with LOWORD would become 65531.
        OnFrameMouseMoveMessage(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the drag can never see its release.
        if (reinterpret_cast<HWND>(lParam) != window) EndDrag(true);
        return 0;
    case WM_CANCELMODE:
        EndDrag(true);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETCURSOR:
        // Only the frame's own client area gets the program's cursors. TRUE stops Windows from
        // setting the class arrow over them; borders and child windows keep the default handling.
        if (reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT && ApplyFrameCursor()) return TRUE;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_RBUTTONDOWN:
        OnRButtonDown(window, wParam, lParam);
        break;
    case WM_LBUTTONDBLCLK:
        if (!EditMemoAtPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
            EditLineAtPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_CLOSE:
        // The message is not passed on, because DefWindowProcW would destroy the window even after
        // a cancelled close.
        HandleFrameCloseRequest(window, CloseSheetsForExit);
        return 0;
    case WM_DROPFILES:
        HandleDroppedFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_DESTROY:
        DestroyFrameState(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (IsInputMessage(message)) PutFocusRight(window);
    return result;
}

bool RegisterFrameClasses(HINSTANCE instance)
{
    WNDCLASSEXW frameClass = {};
    frameClass.cbSize = sizeof frameClass;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all, and with it the editing of memos
    // and lines. The two redraw styles repaint the whole client area when its size changes.
    frameClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    frameClass.lpfnWndProc = FrameWndProc;
    frameClass.hInstance = instance;
    frameClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM_LARGE));
    frameClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM_SMALL), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.lpszMenuName = MAKEINTRESOURCEW(IDM_MAIN_MENU);
    frameClass.lpszClassName = FrameClassName();
    // A class left from an earlier call counts as success, so the function may be called again
    // when the frame is made anew.
    if (!RegisterClassExW(&frameClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    return RegisterTimeBackBarClass(instance) && RegisterValueWindowClass(instance, ValueWindowClassName());
}

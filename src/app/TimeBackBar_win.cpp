// The time-back bar: a captioned child of the frame (id 450) with the day's
// label, a scroll bar over the trading days and the recalculation button.
// It stays inside the frame's client area; a bar dragged to the right or
// bottom edge stays docked there when the frame is resized.
#include "app/TimeBackBar.h"
#include "app/TimeBackBar_win.h"

#include "app/ChartSlots.h"
#include "app/FrameState.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/MessageLoop.h"
#include "app/StartupState_win.h"
#include "app/TimeBackModeTexts.h"
#include "chart/SharedGdi_win.h"
#include "chart/TimeBack.h"
#include "platform/Cp932_win.h"
#include "platform/PaintBuffer_win.h"
#include "stockdb/SettingsImage.h"
#include "../../resources/ResourceIds.h"

#include <algorithm>

namespace {

constexpr int kBarId = 450;
constexpr int kLabelId = 100;
constexpr int kScrollId = 200;
constexpr int kButtonId = 300;
constexpr int kBarWidth = 204;
constexpr int kBarExtraHeight = 92;      // caption, scroll bar and button below the label
constexpr int kInnerWidth = 174;
constexpr int kScrollHeight = 16;
constexpr int kButtonHeight = 18;

// CreateBarIfNeeded fills the handles and WM_DESTROY zeroes them all, so a null bar means that
// none exists and the next ShowTimeBackBar makes a new one.
struct BarWindows {
    HWND bar, label, scroll, button;
    bool dragging;
    POINT grab;   // the pointer's offset inside the bar
};
BarWindows s_bar = {};
// Zero until SetTimeBackBarActions is called, and single entries may stay null, so each use tests
// its pointer first.
TimeBackBarActions s_actions = {};

// Falls back to 12 while the shared metrics hold no height. The bar's height and the places of its
// children both build on this value: a font of 12 gives a bar of 12 + 92 = 104.
int FontHeight() { return g_sharedGdi.uiMetrics.tmHeight > 0 ? g_sharedGdi.uiMetrics.tmHeight : 12; }
int BarHeight() { return FontHeight() + kBarExtraHeight; }

HWND FrameWindow() { return g_frameWindows.frame; }

SIZE FrameClientSize()
{
    RECT client = {};
    GetClientRect(FrameWindow(), &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

// A minimized frame has an empty client area. Clamping against it would overwrite the stored place
// with 0, 1, so ClampTimeBackBar leaves the place alone until this is true.
bool IsFrameUsable() { return FrameWindow() && IsWindowVisible(FrameWindow()) && !IsIconic(FrameWindow()); }

void SetChildFont(HWND child)
{
    if (child && g_sharedGdi.uiFont) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_sharedGdi.uiFont), FALSE);
}

void EnableButtonByMark()
{
    if (s_bar.button) EnableWindow(s_bar.button, IsTimeBackRecalculationDue());
}

void UpdateTimeBackDateLabel()
{
    char label[64];
    FormatTimeBackDateLabel(label, sizeof label);
    if (s_bar.label) SetWindowTextW(s_bar.label, WideFromCp932(label).c_str());
}

void UpdateTimeBackScroll()
{
    if (!s_bar.scroll) return;
    const int count = ReferenceBarCount();
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The range includes its upper end: 250 trading days give 0 to 249. With no days it is 0 to 0,
    // and SIF_DISABLENOSCROLL then greys the control instead of hiding it. A page size of 0 lets
    // the thumb reach nMax itself.
    info.nMax = std::max(count - 1, 0);
    info.nPage = 0;
    info.nPos = std::max(g_settings.timeBackPosition, 0);
    SetScrollInfo(s_bar.scroll, SB_CTL, &info, TRUE);
    UpdateTimeBackDateLabel();
}

// x within 0..width - bar width, y within 1..height - bar height; without
// keepDock a docked bar goes to its edge. True when either moved.
bool ClampTimeBackBar(bool keepDock)
{
    if (!IsFrameUsable()) return false;
    const SIZE client = FrameClientSize();
    // References into the settings, so the clamping below changes the stored place itself; moving
    // the window is left to the caller.
    int32_t& x = g_settings.timeBackBarX;
    int32_t& y = g_settings.timeBackBarY;
    const int32_t oldX = x, oldY = y;
    // A client area of 1000 by 700 with a font of 12 gives right = 796 and bottom = 596. In a
    // frame smaller than the bar the limits stop at 0 and 1, because std::clamp needs an upper
    // bound no lower than its lower one.
    const int right = std::max(0, static_cast<int>(client.cx) - kBarWidth);
    const int bottom = std::max(1, static_cast<int>(client.cy) - BarHeight());
    if (!keepDock && g_settings.timeBackDockRight) x = right;
    if (!keepDock && g_settings.timeBackDockBottom) y = bottom;
    x = std::clamp(x, 0, right);
    y = std::clamp(y, 1, bottom);
    return x != oldX || y != oldY;
}

// The exact comparison works because clamping puts a bar pushed past the edge precisely on it.
// ClampTimeBackBar(false) reads these flags later, so this must run after the final place is
// stored.
void NoteDocking()
{
    const SIZE client = FrameClientSize();
    g_settings.timeBackDockRight = g_settings.timeBackBarX == client.cx - kBarWidth;
    g_settings.timeBackDockBottom = g_settings.timeBackBarY == client.cy - BarHeight();
}

void MoveBarToStoredPlace()
{
    // HWND_TOP keeps the bar above the frame's other children, and SWP_NOACTIVATE leaves the
    // activation where it was.
    SetWindowPos(s_bar.bar, HWND_TOP, g_settings.timeBackBarX, g_settings.timeBackBarY, kBarWidth, BarHeight(),
                 SWP_NOACTIVATE);
}

// The bar and its children in the shared UI font, placed below a label one
// font height high.
void FitBarToFont()
{
    const int font = FontHeight();
    for (HWND window : {s_bar.bar, s_bar.label, s_bar.scroll, s_bar.button}) SetChildFont(window);
    // With a font of 12 the label covers 4 to 16, the scroll bar 20 to 36 and the button 40 to 58.
    // The children are created with no size, so they cannot be seen before this has run.
    SetWindowPos(s_bar.label, nullptr, 0, 4, kBarWidth, font, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(s_bar.scroll, nullptr, 8, font + 8, kInnerWidth, kScrollHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(s_bar.button, nullptr, 8, font + 28, kInnerWidth, kButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CreateBarChildren(HWND bar)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    s_bar.label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 0, 0, bar,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), instance, nullptr);
    s_bar.scroll = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, bar,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kScrollId)), instance, nullptr);
    s_bar.button = CreateWindowExW(0, L"BUTTON", WideFromCp932(kTextTimeBackRecalculate).c_str(),
                                   WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, bar,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
    // Children already made are not destroyed here: the caller destroys the bar, which takes them
    // with it.
    if (!s_bar.label || !s_bar.scroll || !s_bar.button) return false;
    FitBarToFont();
    return true;
}

void PaintBar(HWND bar)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(bar, &paint);
    RECT area;
    GetClientRect(bar, &area);
    PaintBuffer buffer;
    FillRect(OpenPaintBuffer(dc, area, &buffer), &area, GetSysColorBrush(COLOR_BTNFACE));
    ClosePaintBuffer(&buffer);
    EndPaint(bar, &paint);
}

// The coordinates are signed, since a captured pointer can be left of or above the bar: a low word
// of 0xFFFB has to read as -5, not 65531.
POINT PointerInFrame(LPARAM point, HWND bar)
{
    POINT at = {static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    MapWindowPoints(bar, FrameWindow(), &at, 1);
    return at;
}

void OnBarButtonDown(HWND bar, LPARAM point)
{
    s_bar.dragging = true;
    SetCursor(GetProgramCursor(IDC_CURSOR_HAND_GRAB));
    // With the capture the moves and the button's release still arrive when the pointer gets
    // outside the bar.
    SetCapture(bar);
    s_bar.grab = POINT{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
}

void OnBarMouseMove(HWND bar, LPARAM point)
{
    if (!s_bar.dragging) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return;
    }
    SetCursor(GetProgramCursor(IDC_CURSOR_HAND_GRAB));
    const POINT at = PointerInFrame(point, bar);
    // A pointer at 300, 200 in the frame with a grab of 40, 10 stores 260, 190.
    g_settings.timeBackBarX = at.x - s_bar.grab.x;
    g_settings.timeBackBarY = at.y - s_bar.grab.y;
    // The dock flags are ignored during a drag. Otherwise a bar docked earlier would be thrown
    // back to its edge by the first move and could not be pulled away.
    ClampTimeBackBar(true);
    MoveBarToStoredPlace();
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void OnBarButtonUp()
{
    // A release whose press was not on the bar has no drag to end and must not release a capture
    // held by someone else.
    if (!s_bar.dragging) return;
    s_bar.dragging = false;
    ReleaseCapture();
    ClampTimeBackBar(true);
    MoveBarToStoredPlace();
    NoteDocking();
}

// The system's move loop of the caption: the bar cannot leave the frame.
void OnBarMoving(RECT* proposed)
{
    // The system proposes a screen rectangle, while the stored place is relative to the frame's
    // client area. With that area 1000 wide and starting at screen x 100, a proposed left of 1010
    // becomes 910, is clamped to 796 and goes back as 896. The whole rectangle is shifted by -114,
    // so its size stays the same.
    POINT corner = {proposed->left, proposed->top};
    ScreenToClient(FrameWindow(), &corner);
    g_settings.timeBackBarX = corner.x;
    g_settings.timeBackBarY = corner.y;
    ClampTimeBackBar(true);
    POINT placed = {g_settings.timeBackBarX, g_settings.timeBackBarY};
    ClientToScreen(FrameWindow(), &placed);
    OffsetRect(proposed, placed.x - proposed->left, placed.y - proposed->top);
}

// WM_MOVE also follows the SetWindowPos calls made here, not just the caption's move loop. The
// place is therefore read back from the window, and the docking noted again, after every kind of
// move.
void OnBarMoved(HWND bar)
{
    RECT area;
    GetWindowRect(bar, &area);
    POINT corner = {area.left, area.top};
    ScreenToClient(FrameWindow(), &corner);
    g_settings.timeBackBarX = corner.x;
    g_settings.timeBackBarY = corner.y;
    NoteDocking();
}

void OnBarScroll(WPARAM wParam)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    // The thumb's position comes from the control because the message itself carries only 16 bits
    // of it.
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(s_bar.scroll, SB_CTL, &info);
    // The action changes timeBackPosition and reports whether the day changed; the thumb is set
    // from the setting, not from the tracked position, since the step may have been limited.
    if (s_actions.scroll && s_actions.scroll(LOWORD(wParam), info.nTrackPos)) {
        SetScrollPos(s_bar.scroll, SB_CTL, g_settings.timeBackPosition, TRUE);
        UpdateMenus();
    }
}

LRESULT HandleBarMessage(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: OnBarButtonDown(bar, lParam); break;
    case WM_MOUSEMOVE: OnBarMouseMove(bar, lParam); break;
    case WM_LBUTTONUP: OnBarButtonUp(); break;
    // Swallowed, because DefWindowProc would turn a right click into a context menu message and
    // pass that up to the frame.
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: break;
    // TRUE tells the system that the rectangle was changed and is to be used.
    case WM_MOVING: OnBarMoving(reinterpret_cast<RECT*>(lParam)); return TRUE;
    case WM_MOVE: OnBarMoved(bar); break;
    case WM_HSCROLL: OnBarScroll(wParam); break;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId) {
            if (s_actions.recalculate) s_actions.recalculate();
            UpdateMenus();
        }
        break;
    case WM_PAINT: PaintBar(bar); break;
    // Reports the background as erased; PaintBar fills the whole client area through a buffer,
    // which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY:
        // The handles are cleared before the action runs, so that a HideTimeBackBar called from it
        // finds no bar and leaves the window being destroyed alone. The caption's close box gets
        // here through DefWindowProc, which answers WM_CLOSE by destroying the window.
        s_bar = BarWindows{};
        if (s_actions.closed) s_actions.closed(g_frame.exiting);
        break;
    default: return DefWindowProcW(bar, message, wParam, lParam);
    }
    return 0;
}

bool IsBarInput(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
           message == WM_RBUTTONUP || message == WM_HSCROLL;
}

LRESULT CALLBACK TimeBackBarWndProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = HandleBarMessage(bar, message, wParam, lParam);
    if (IsBarInput(message)) NoteUserInput(GetTickCount());
    // The button is matched to the mark after every message but the last, so a mark changed
    // elsewhere shows as soon as the bar receives anything.
    if (message != WM_DESTROY) EnableButtonByMark();
    return result;
}

void CreateBarIfNeeded()
{
    if (s_bar.bar || !FrameWindow()) return;
    // WS_VISIBLE is left out: the bar stays hidden until ShowTimeBackBar has clamped its place.
    // The window procedure already receives messages during this call, while s_bar.bar is still
    // null.
    HWND bar = CreateWindowExW(0, GetTimeBackBarClassName(), WideFromCp932(kTextTimeBackBarTitle).c_str(),
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU, g_settings.timeBackBarX,
                               g_settings.timeBackBarY, kBarWidth, BarHeight(), FrameWindow(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarId)), GetModuleHandleW(nullptr), nullptr);
    if (!bar) return;
    s_bar.bar = bar;
    if (!CreateBarChildren(bar)) {
        DestroyWindow(bar);
        s_bar = BarWindows{};
    }
}

}  // namespace

void SetTimeBackBarActions(const TimeBackBarActions& actions) { s_actions = actions; }

bool RegisterTimeBackBarClass(HINSTANCE instance)
{
    WNDCLASSEXW barClass = {};
    barClass.cbSize = sizeof barClass;
    barClass.lpfnWndProc = TimeBackBarWndProc;
    barClass.hInstance = instance;
    barClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    barClass.lpszClassName = GetTimeBackBarClassName();
    if (RegisterClassExW(&barClass)) return true;
    // A class registered earlier counts as success. The error code has to be read directly after
    // the failed call.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void CreateTimeBackBar()
{
    // The forecasts and the one-step mark are reset before the bar can be shown. The mode may
    // already be on here, as quitting does not end it.
    for (ForecastState& forecast : g_forecast) forecast = ForecastState{};
    SetTimeBackOneStep(false);
    CreateBarIfNeeded();
    if (ReferenceBarCount() > 0) UpdateTimeBackScroll();
    if (IsTimeBackModeOn()) ShowTimeBackBar();
}

void PlaceTimeBackBar(bool keepDock)
{
    // The clamp stands last because it changes the stored place, which must not happen for a
    // hidden bar; ShowTimeBackBar clamps that one when it appears.
    if (!s_bar.bar || !IsWindowVisible(s_bar.bar) || !ClampTimeBackBar(keepDock)) return;
    MoveBarToStoredPlace();
    UpdateMenus();
}

HWND TimeBackBarWindow() { return s_bar.bar; }

void FitTimeBackBarToFont()
{
    if (!s_bar.bar) return;
    FitBarToFont();
    // The new height is set before clamping, since the lowest allowed place depends on it: a
    // taller font moves a bar docked at the bottom upwards.
    SetWindowPos(s_bar.bar, nullptr, 0, 0, kBarWidth, BarHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindowVisible(s_bar.bar) && ClampTimeBackBar(false)) MoveBarToStoredPlace();
}

void ShowTimeBackBar()
{
    CreateBarIfNeeded();
    if (!s_bar.bar) return;
    // The frame may have been resized while the bar was hidden, so a docked bar is taken to the
    // present edge before it becomes visible.
    ClampTimeBackBar(false);
    MoveBarToStoredPlace();
    ShowWindow(s_bar.bar, SW_SHOWNOACTIVATE);
    UpdateMenus();
    UpdateTimeBackScroll();
    EnableButtonByMark();
    InvalidateRect(s_bar.bar, nullptr, TRUE);
    UpdateWindow(s_bar.bar);
}

void HideTimeBackBar()
{
    if (s_bar.bar) ShowWindow(s_bar.bar, SW_HIDE);
}

// Works without a bar too: the steps for the controls test their handles, and the menus are still
// brought up to date.
void RefreshTimeBackBar()
{
    UpdateTimeBackScroll();
    EnableButtonByMark();
    UpdateMenus();
    if (s_bar.bar) UpdateWindow(s_bar.bar);
}

void OnTimeBackModeChanged()
{
    UpdateMenus();
    LayoutFrame();
    if (FrameWindow()) InvalidateRect(FrameWindow(), nullptr, FALSE);
}

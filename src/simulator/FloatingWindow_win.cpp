/*
 * Keeps the summary and graph windows of a result sheet placed inside it. The sheet holds each
 * placement as x, y, width and height with dock flags and a shown flag, and the code here writes
 * to those arrays directly through FloatingPlacement. A drag or resize updates the sheet's values
 * from the window, while showing and sheet resizing clamp the values and then move the window to
 * them. The window procedures pass their messages to HandleFloatingMessage first and handle what
 * it declines. Drag state is shared by both kinds, so one drag runs at a time.
 */
#include "simulator/FloatingWindow_win.h"

#include "chart/SharedGdi_win.h"
#include "simulator/SimSheetView_win.h"
#include "simulator/SimulatorHooks.h"
#include "platform/PaintBuffer_win.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// The least width and also the least height, caption and frame included, as it is compared with
// outer sizes.
constexpr int kSummaryMinSize = 250;
constexpr int kGraphMinSize = 100;

// The drag by a point of the window: one at a time in the program.
HWND s_dragged = nullptr;
// The pressed point as an offset from the window's outer top left corner, so it includes the
// caption and frame.
POINT s_grab = {};

int MinimumSize(FloatingKind kind) { return kind == FloatingKind::Summary ? kSummaryMinSize : kGraphMinSize; }

// Returns the address of the handle in the view, so callers can clear or replace it as well as
// read it.
HWND* HandleSlot(SimSheetView* view, FloatingKind kind)
{
    return kind == FloatingKind::Summary ? &view->summaryWindow : &view->graphWindow;
}

// The window's outer rectangle in the sheet's client coordinates.
RECT RectInSheet(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // Maps the rectangle as two points, from the screen (null) to the parent's client area, the
    // system in which child windows are placed.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Adjusts the placement stored in the sheet itself; it does not move the window. After true the
// caller has to move the window to match.
bool Clamp(SimSheetView* view, FloatingKind kind, bool forDrag)
{
    // A minimised sheet has no client area: nothing is shrunk to fit it.
    if (view->clientWidth <= 0 || view->clientHeight <= 0) return false;
    return ClampFloatingPlacement(FloatingPlacementOf(view->sheet, kind), view->clientWidth, view->clientHeight, forDrag);
}

void MoveToPlacement(HWND window, const FloatingPlacement& p)
{
    MoveWindow(window, p.rect[0], p.rect[1], p.rect[2], p.rect[3], TRUE);
}

void RenewMenu(HWND window)
{
    if (HWND sheet = FindSimSheetWindow(window)) UpdateSimSheetMenu(sheet);
}

void TakeDock(HWND window, SimSheetView* view, FloatingKind kind)
{
    // With a minimised sheet the distances to its edges mean nothing, so the dock flags keep their
    // last values.
    if (view->clientWidth <= 0 || view->clientHeight <= 0) return;
    UpdateFloatingDock(FloatingPlacementOf(view->sheet, kind), view->clientWidth, view->clientHeight);
}

// The window placed with its grab point under the pointer, held inside.
void FollowPointer(HWND window, SimSheetView* view, FloatingKind kind)
{
    POINT point;
    // The screen position is used because the window itself moves: client coordinates in a mouse
    // message refer to where the window was when the message was made.
    GetCursorPos(&point);
    ScreenToClient(GetParent(window), &point);
    // The const covers only the two pointers; the writes below go to the sheet's own rectangle.
    const FloatingPlacement p = FloatingPlacementOf(view->sheet, kind);
    // With the window at 100,50 and the press at 130,90 in the sheet, the grab is 30,40. A pointer
    // now at 200,120 puts the corner at 170,80, before the clamp.
    p.rect[0] = point.x - s_grab.x;
    p.rect[1] = point.y - s_grab.y;
    Clamp(view, kind, true);
    MoveToPlacement(window, p);
    InvalidateRect(window, nullptr, FALSE);
}

// Ends the drag on button release or loss of capture, with a last clamp when both windows are
// visible. The dock flags are taken at the end, from the final placement, even if the clamp
// changed nothing.
void EndDrag(HWND window, SimSheetView* view, FloatingKind kind)
{
    if (s_dragged != window) return;
    // Must be cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at
    // once, which leads back here, and the check above then ends that inner call.
    s_dragged = nullptr;
    // When another window has taken the capture it is no longer ours to release.
    if (GetCapture() == window) ReleaseCapture();
    HWND sheet = FindSimSheetWindow(window);
    if (IsWindowVisible(sheet) && IsWindowVisible(window) && Clamp(view, kind, true)) {
        MoveToPlacement(window, FloatingPlacementOf(view->sheet, kind));
        *FloatingShownFlag(view->sheet, kind) = 1;
        RenewMenu(window);
    }
    TakeDock(window, view, kind);
}

// The caption drag's proposed rectangle (screen) held inside the sheet.
void HoldMoving(HWND window, SimSheetView* view, FloatingKind kind, RECT* proposed)
{
    HWND sheet = GetParent(window);
    RECT rect = *proposed;
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&rect), 2);
    // From edges to position and size: left 10, top 20, right 310, bottom 270 become 10, 20, 300,
    // 250. The conversion is undone after the clamp.
    int32_t placed[4] = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    // A scratch array for the clamp, so a rectangle that is only proposed leaves the sheet's dock
    // flags and placement alone.
    int32_t dock[2] = {0, 0};
    if (view->clientWidth > 0 && view->clientHeight > 0)
        ClampFloatingPlacement({placed, dock}, view->clientWidth, view->clientHeight, true);
    rect = {placed[0], placed[1], placed[0] + placed[2], placed[1] + placed[3]};
    MapWindowPoints(sheet, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *proposed = rect;
}

// Copies the window's real position into the sheet, and its size only when asked, then renews the
// dock flags from the new values.
void TakePlacementFromWindow(HWND window, SimSheetView* view, FloatingKind kind, bool size)
{
    const RECT rect = RectInSheet(window);
    const FloatingPlacement p = FloatingPlacementOf(view->sheet, kind);
    p.rect[0] = rect.left;
    p.rect[1] = rect.top;
    if (size) {
        p.rect[2] = rect.right - rect.left;
        p.rect[3] = rect.bottom - rect.top;
    }
    TakeDock(window, view, kind);
}

}  // namespace

// The result points into the sheet's arrays and is no copy: writing through it changes the sheet,
// and it must not be kept longer than the sheet.
FloatingPlacement FloatingPlacementOf(SimSheet* sheet, FloatingKind kind)
{
    if (kind == FloatingKind::Summary) return {sheet->summaryRect, sheet->summaryDock};
    return {sheet->graphRect, sheet->graphDock};
}

int32_t* FloatingShownFlag(SimSheet* sheet, FloatingKind kind)
{
    return kind == FloatingKind::Summary ? &sheet->summaryShown : &sheet->graphShown;
}

HWND FloatingWindowOf(HWND sheetWindow, FloatingKind kind)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    return view ? *HandleSlot(view, kind) : nullptr;
}

// Repairs the saved placement in the sheet before using it and then stores the new handle in the
// view. If creation fails, the slot holds null. The style has no WS_VISIBLE, so the window starts
// hidden unless extraStyle adds it.
HWND CreateFloatingWindow(HWND sheetWindow, FloatingKind kind, const wchar_t* className, const wchar_t* caption,
                          int id, DWORD extraStyle)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view) return nullptr;
    const FloatingPlacement p = FloatingPlacementOf(view->sheet, kind);
    const int least = MinimumSize(kind);
    // An unusable size falls back to the minimum, not to the nearest limit: a summary width of 40
    // and one of 40000 both become 250.
    if (p.rect[2] < least || p.rect[2] > 32767) p.rect[2] = least;
    if (p.rect[3] < least || p.rect[3] > 32767) p.rect[3] = least;
    // Positions are held in the signed 16-bit range; they may still lie outside the sheet until a
    // clamp against its client area.
    p.rect[0] = std::clamp(p.rect[0], -32768, 32767);
    p.rect[1] = std::clamp(p.rect[1], -32768, 32767);
    const DWORD style = WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPSIBLINGS | extraStyle;
    // The handle is known before the creation's own size messages arrive.
    HWND window = CreateWindowExW(0, className, caption, style, p.rect[0], p.rect[1], p.rect[2], p.rect[3],
                                  sheetWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    *HandleSlot(view, kind) = window;
    if (!window) return nullptr;
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FloatingFont()), FALSE);
    return window;
}

HWND ShowFloatingWindow(HWND sheetWindow, FloatingKind kind)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view) return nullptr;
    HWND window = *HandleSlot(view, kind);
    if (!window) return nullptr;
    // The result is ignored, since the window is placed and shown whether or not the clamp had to
    // change anything.
    Clamp(view, kind, false);
    const FloatingPlacement p = FloatingPlacementOf(view->sheet, kind);
    SetWindowPos(window, HWND_TOP, p.rect[0], p.rect[1], p.rect[2], p.rect[3], SWP_SHOWWINDOW);
    *FloatingShownFlag(view->sheet, kind) = 1;
    UpdateSimSheetMenu(sheetWindow);
    return window;
}

// The window is hidden, not destroyed, so its handle and placement stay for the next show. The
// flag is cleared even when there is no window.
void HideFloatingWindow(HWND sheetWindow, FloatingKind kind)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view) return;
    if (HWND window = *HandleSlot(view, kind)) ShowWindow(window, SW_HIDE);
    *FloatingShownFlag(view->sheet, kind) = 0;
}

void ReplaceFloatingWindow(HWND sheetWindow, FloatingKind kind)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view) return;
    HWND window = *HandleSlot(view, kind);
    // A hidden window or a minimised sheet is left alone, so the saved placement is not squeezed
    // into an area nobody sees.
    if (!window || !IsWindowVisible(sheetWindow) || !IsWindowVisible(window) || IsIconic(sheetWindow)) return;
    if (!Clamp(view, kind, false)) return;
    MoveToPlacement(window, FloatingPlacementOf(view->sheet, kind));
    *FloatingShownFlag(view->sheet, kind) = 1;
    UpdateSimSheetMenu(sheetWindow);
}

bool IsFloatingInputMessage(UINT message)
{
    // The mouse range covers moves, buttons and the wheel inside the client area. Of the messages
    // outside it only the left press is included, which is how a caption drag or frame resize
    // begins.
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_VSCROLL || message == WM_COMMAND ||
           message == WM_NCLBUTTONDOWN;
}

// Returns false for messages the window's own procedure should go on with; result is then either
// untouched or 0. Without a view nothing is taken.
bool HandleFloatingMessage(HWND window, FloatingKind kind, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Done before the view is looked up, so the drag does not keep a destroyed window's handle
    // even when the view is already gone.
    if (message == WM_DESTROY && s_dragged == window) s_dragged = nullptr;
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return false;
    *result = 0;
    switch (message) {
    case WM_LBUTTONDOWN: {
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The press arrives in the window's client coordinates, which start below the caption.
        // Both it and the outer rectangle are taken to the sheet's coordinates before the offset
        // is formed.
        MapWindowPoints(window, GetParent(window), &point, 1);
        const RECT rect = RectInSheet(window);
        s_grab = {point.x - rect.left, point.y - rect.top};
        s_dragged = window;
        // With the capture, moves and the release still arrive when the pointer leaves the window.
        SetCapture(window);
        SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
        return true;
    }
    case WM_MOUSEMOVE:
        if (s_dragged != window) return false;
        FollowPointer(window, view, kind);
        return true;
    // Also taken when no drag is on; EndDrag then returns at once.
    case WM_LBUTTONUP: EndDrag(window, view, kind); return true;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture. Losing it to another window ends the drag
        // as a release would, so the window does not go on following the pointer.
        if (s_dragged == window && reinterpret_cast<HWND>(lParam) != window) EndDrag(window, view, kind);
        return true;
    case WM_SETCURSOR:
        // Over the caption and frame the default handling stays in charge, which shows the sizing
        // arrows there.
        if (LOWORD(lParam) != HTCLIENT) return false;
        SetCursor(LoadCursorW(nullptr, s_dragged == window ? IDC_SIZEALL : IDC_ARROW));
        *result = TRUE;
        return true;
    // TRUE tells Windows that the proposed rectangle was changed and is to be used.
    case WM_MOVING: HoldMoving(window, view, kind, reinterpret_cast<RECT*>(lParam)); *result = TRUE; return true;
    // Takes the position alone; the size comes through TakeFloatingSize.
    case WM_MOVE: TakePlacementFromWindow(window, view, kind, false); return true;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {MinimumSize(kind), MinimumSize(kind)};
        return true;
    case WM_CLOSE: {
        // The window goes; the next show creates a new one.
        HWND sheet = FindSimSheetWindow(window);
        *FloatingShownFlag(view->sheet, kind) = 0;
        *HandleSlot(view, kind) = nullptr;
        // The slot is already empty here, so the WM_DESTROY sent by this call finds nothing to
        // clear. The sheet was looked up beforehand because the window can no longer lead to it
        // afterwards.
        DestroyWindow(window);
        if (sheet) UpdateSimSheetMenu(sheet);
        return true;
    }
    case WM_DESTROY:
        // For a window destroyed by another route than its close button. The comparison keeps a
        // handle that belongs to a different window.
        if (*HandleSlot(view, kind) == window) *HandleSlot(view, kind) = nullptr;
        return true;
    default: return false;
    }
}

// Size is handled by each window (it also repaints): the placement part.
void TakeFloatingSize(HWND window, FloatingKind kind)
{
    if (SimSheetView* view = FindSimSheetView(window)) TakePlacementFromWindow(window, view, kind, true);
}

// The font is shared or a stock object, so callers must not delete it.
HFONT FloatingFont()
{
    return g_sharedGdi.uiFont ? g_sharedGdi.uiFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int FloatingTextWidth(HDC dc, const std::wstring& text)
{
    // Starts at zero, so a failed measurement gives a width of 0.
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Prepares a white background, the font, transparent text mode and black text, then lets draw
// paint in client coordinates. Whatever draw selects into the dc it should put back itself; only
// the font is restored here, before the buffer is closed.
void PaintFloatingWindow(HWND window, void (*draw)(HWND window, HDC dc, const RECT& client))
{
    PAINTSTRUCT paint;
    HDC windowDc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    PaintBuffer buffer;
    HDC dc = OpenPaintBuffer(windowDc, client, &buffer);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = SelectObject(dc, FloatingFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    draw(window, dc, client);
    SelectObject(dc, oldFont);
    ClosePaintBuffer(&buffer);
    EndPaint(window, &paint);
}

// The flag belongs to the caller, one for each class. It stays false after a failure, so the next
// call tries again.
bool RegisterFloatingClass(const wchar_t* className, WNDPROC procedure, bool* registered)
{
    if (*registered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Repaints the whole client area when width or height changes, not only the newly exposed
    // part.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    *registered = RegisterClassExW(&wc) != 0;
    return *registered;
}

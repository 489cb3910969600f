/*
 * Shows the value rows in a captioned child window and keeps its place and docking in g_settings.
 * ShowValueWindow fills the shared g_valueRows, sizes the window from them and paints it; later
 * WM_PAINT messages draw from the same rows without filling them again. Moves go through the
 * stored position: it is changed, clamped, then applied, and the resulting WM_MOVE writes back
 * where the window really stands together with its docking flags. The hooks and the window class
 * have to be set before CreateValueWindow, since MakeWindow fails without a main window or class
 * name.
 */
#include "chart/ValueWindow_win.h"

#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "platform/Cp932_win.h"
#include "platform/PaintBuffer_win.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kValueWindowId = 400;
// Creation and AdjustWindowRect share this style, so the computed frame fits the real one.
// WS_VISIBLE is absent: a new window stays hidden until it has been sized and placed.
constexpr DWORD kValueWindowStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
constexpr int kRowInset = 4;

ValueWindowHooks s_hooks;
const wchar_t* s_className = nullptr;
HWND s_window = nullptr;
bool s_dragging = false;
POINT s_grab = {};   // the press, from the window's outer top left

// The settings: the option, x and y in the main window's client area, and
// the two docking flags.
int32_t& OptionShown() { return g_settings.valueWindowShown; }
// These return references into g_settings, so an assignment changes the setting itself and the
// docking flags can be passed on as output pointers.
int32_t& StoredX() { return g_settings.valueWindowPlacement[0]; }
int32_t& StoredY() { return g_settings.valueWindowPlacement[1]; }
int32_t& DockedRight() { return g_settings.valueWindowPlacement[2]; }
int32_t& DockedBottom() { return g_settings.valueWindowPlacement[3]; }

HWND MainWindow() { return s_hooks.mainWindow ? s_hooks.mainWindow() : nullptr; }
void MenusChanged()
{
    if (s_hooks.menusChanged) s_hooks.menusChanged();
}
void NoteInput()
{
    if (s_hooks.noteInput) s_hooks.noteInput();
}
void SetDragCursor(int id)
{
    if (s_hooks.setCursor) s_hooks.setCursor(id);
}

bool MainWindowUsable()
{
    HWND main = MainWindow();
    return main && IsWindowVisible(main) && !IsIconic(main);
}

SIZE MainClientSize()
{
    RECT client = {};
    if (HWND main = MainWindow()) GetClientRect(main, &client);
    return SIZE{client.right, client.bottom};
}

// The real outer size, read from the window and not from g_valueRows; 0 x 0 while there is no
// window.
SIZE WindowSize()
{
    RECT rect = {};
    if (s_window) GetWindowRect(s_window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The window's outer top left in the main window's client coordinates.
POINT WindowPosition()
{
    RECT rect = {};
    GetWindowRect(s_window, &rect);
    POINT corner = {rect.left, rect.top};
    if (HWND main = MainWindow()) ScreenToClient(main, &corner);
    return corner;
}

ValueWindowPlace StoredPlace()
{
    const SIZE size = WindowSize();
    return ValueWindowPlace{StoredX(), StoredY(), static_cast<int32_t>(size.cx), static_cast<int32_t>(size.cy)};
}

// The stored position kept inside the main window; true when it changed.
bool ClampValueWindowPos(bool dragging)
{
    // A hidden or minimized main window has no client area worth clamping to, so the stored
    // position is left as it is.
    if (!MainWindowUsable()) return false;
    ValueWindowPlace place = StoredPlace();
    const SIZE client = MainClientSize();
    const bool changed =
        ClampValueWindowPlace(&place, client.cx, client.cy, DockedRight() != 0, DockedBottom() != 0, dragging);
    StoredX() = place.x;
    StoredY() = place.y;
    return changed;
}

// Takes the window's actual position over into the settings and derives the docking flags from it.
// The position has to be stored first, because StoredPlace reads it back.
void NoteDocking()
{
    // While CreateWindowExW is still running s_window is null, so a WM_MOVE sent during creation
    // does not overwrite the saved position with 0, 0.
    if (!s_window || !MainWindow()) return;
    const POINT corner = WindowPosition();
    StoredX() = corner.x;
    StoredY() = corner.y;
    const SIZE client = MainClientSize();
    ValueWindowDocking(StoredPlace(), client.cx, client.cy, &DockedRight(), &DockedBottom());
}

void MoveToStoredPlace(UINT flags)
{
    // HWND_TOP also raises the window above its sibling child windows. The size stays; a changed
    // position sends WM_MOVE before this returns, which runs NoteDocking.
    SetWindowPos(s_window, HWND_TOP, StoredX(), StoredY(), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | flags);
}

// The rows' size in the UI font, grown by the caption and the frame.
SIZE OuterSizeOfRows()
{
    HDC dc = GetDC(s_window);
    GdiTextMeasure state = SharedChartFontsOn(dc);
    const TextExtent inside = MeasureValueRows(g_valueRows, GdiTextMeasurer(&state), kChartCaptionFont);
    ReleaseDC(s_window, dc);
    RECT outer = {0, 0, inside.width, inside.height};
    // The rectangle grows outwards from the client area, so left and top can turn negative; the
    // outer size is therefore taken as differences.
    AdjustWindowRect(&outer, kValueWindowStyle, FALSE);
    return SIZE{std::max<LONG>(outer.right - outer.left, kValueWindowMinWidth),
                std::max<LONG>(outer.bottom - outer.top, kValueWindowMinHeight)};
}

void SetTitleWhenChanged(const char* title)
{
    // Compared first because setting the text redraws the caption even when it is the same.
    const std::wstring wide = WideFromCp932(title);
    wchar_t current[kValueTitleBytes] = {};
    GetWindowTextW(s_window, current, kValueTitleBytes);
    if (wide != current) SetWindowTextW(s_window, wide.c_str());
}

bool MakeWindow()
{
    HWND main = MainWindow();
    if (!main || !s_className) return false;
    s_window = CreateWindowExW(0, s_className, L"", kValueWindowStyle, 0, 0, 100, 20, main,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kValueWindowId)), GetModuleHandleW(nullptr),
                               nullptr);
    if (!s_window) return false;
    SendMessageW(s_window, WM_SETFONT, reinterpret_cast<WPARAM>(g_sharedGdi.uiFont), FALSE);
    return true;
}

void RepaintMainWindowNow()
{
    if (HWND main = MainWindow()) {
        InvalidateRect(main, nullptr, FALSE);
        UpdateWindow(main);
    }
}

void SetPanelShown(bool shown)
{
    g_settings.detailListShown = shown ? 1 : 0;
    // The layout follows the new option before the repaint, so the main window is painted once
    // with the panel's column already added or removed.
    if (s_hooks.layoutChanged) s_hooks.layoutChanged();
    RepaintMainWindowNow();
}

// The window is hidden, not destroyed, so the next ShowValueWindow can reuse it. The option is
// cleared before the menus are told, as they follow it.
void HideValueWindow()
{
    if (s_window) ShowWindow(s_window, SW_HIDE);
    OptionShown() = 0;
    MenusChanged();
}

// --- Painting -------------------------------------------------------------------

void DrawRowText(HDC dc, const char* text, RECT box, UINT align)
{
    const std::wstring wide = WideFromCp932(text);
    // DT_NOPREFIX draws an ampersand in the text as it is instead of underlining the next
    // character.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, align | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintRows(HDC dc, const RECT& client)
{
    FillBackground(dc, client);
    const int count = std::clamp(g_valueRows.count, 0, kValueRowCapacity);
    // Leaves just the background for an empty list and keeps the division below from dividing by
    // 0.
    if (count == 0) return;
    HGDIOBJ previousFont = SelectObject(dc, g_sharedGdi.uiFont);
    SetBkMode(dc, TRANSPARENT);
    RECT area = client;
    InflateRect(&area, -kRowInset, -kRowInset);
    const int height = area.bottom - area.top;
    // Rounded up, so the rows together fill the height: 100 pixels for 7 rows give 106 / 7 = 15
    // each, and the last box ends at 105, a little past the area.
    const int rowHeight = (height + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        const ValueRow& row = g_valueRows.rows[i];
        RECT box = {area.left, area.top + i * rowHeight, area.right, area.top + (i + 1) * rowHeight};
        SetTextColor(dc, row.color);
        DrawRowText(dc, row.label, box, DT_LEFT);
        DrawRowText(dc, row.value, box, DT_RIGHT);
    }
    SelectObject(dc, previousFont);
}

void PaintValueWindow(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    PaintBuffer buffer;
    // The rows are drawn into the buffer, which has to be closed while the paint DC is still
    // valid, before EndPaint.
    PaintRows(OpenPaintBuffer(dc, client, &buffer), client);
    ClosePaintBuffer(&buffer);
    EndPaint(window, &paint);
}

// --- Dragging ---------------------------------------------------------------------

void StartDrag(HWND window)
{
    if (s_dragging) return;
    s_dragging = true;
    SetDragCursor(IDC_CURSOR_HAND_GRAB);
    SetCapture(window);
    POINT cursor;
    GetCursorPos(&cursor);
    RECT rect;
    GetWindowRect(window, &rect);
    // Measured from the outer corner, caption included, because SetWindowPos places that corner.
    // With the corner at 300, 200 on the screen, a press at 310, 230 gives 10, 30.
    s_grab = POINT{cursor.x - rect.left, cursor.y - rect.top};
}

void FollowDrag()
{
    POINT cursor;
    GetCursorPos(&cursor);
    if (HWND main = MainWindow()) ScreenToClient(main, &cursor);
    // The grabbed point stays under the pointer: with a grab of 10, 30 and the pointer at 110, 130
    // in the main window, the corner goes to 100, 100 before clamping.
    StoredX() = cursor.x - s_grab.x;
    StoredY() = cursor.y - s_grab.y;
    ClampValueWindowPos(true);
    MoveToStoredPlace(SWP_SHOWWINDOW);
    UpdateWindow(s_window);
}

void EndDrag()
{
    if (!s_dragging) return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
    // finds no drag to end.
    s_dragging = false;
    ReleaseCapture();
    // The final clamp runs with dragging false, so a position accepted during the drag may still
    // be changed here and has to be applied.
    if (s_window && IsWindowVisible(s_window) && ClampValueWindowPos(false)) {
        MoveToStoredPlace(0);
        OptionShown() = 1;
        MenusChanged();
    }
    NoteDocking();
}

// The system's move of the window by its caption stays inside the main
// window's client area.
void KeepMovingRectInside(RECT* proposed)
{
    // WM_MOVING gives the proposed rectangle in screen coordinates, so it is converted for the
    // clamp and back. Width and height are kept. The docking flags are passed as false: the stored
    // docking plays no part while the caption is dragged.
    HWND main = MainWindow();
    if (!main) return;
    POINT corner = {proposed->left, proposed->top};
    ScreenToClient(main, &corner);
    const SIZE size = {proposed->right - proposed->left, proposed->bottom - proposed->top};
    ValueWindowPlace place = {corner.x, corner.y, size.cx, size.cy};
    const SIZE client = MainClientSize();
    ClampValueWindowPlace(&place, client.cx, client.cy, false, false, true);
    corner = POINT{place.x, place.y};
    ClientToScreen(main, &corner);
    *proposed = RECT{corner.x, corner.y, corner.x + size.cx, corner.y + size.cy};
}

LRESULT CALLBACK ValueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        NoteInput();
        StartDrag(window);
        return 0;
    case WM_MOUSEMOVE:
        NoteInput();
        if (s_dragging) {
            SetDragCursor(IDC_CURSOR_HAND_GRAB);
            FollowDrag();
        } else {
            SetDragCursor(IDC_CURSOR_HAND_OPEN);
        }
        return 0;
    case WM_LBUTTONUP:
        NoteInput();
        EndDrag();
        return 0;
    case WM_CAPTURECHANGED:
        // A drag whose capture went elsewhere ends where it is.
        if (s_dragging && reinterpret_cast<HWND>(lParam) != window) {
            s_dragging = false;
            NoteDocking();
        }
        return 0;
    // Handled here so that DefWindowProcW does not turn the release into a WM_CONTEXTMENU.
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        NoteInput();
        return 0;
    case WM_MOVING:
        NoteInput();
        KeepMovingRectInside(reinterpret_cast<RECT*>(lParam));
        // TRUE tells the system that the rectangle was processed and the changed one is to be
        // used.
        return TRUE;
    case WM_MOVE:
        NoteDocking();
        return 0;
    case WM_PAINT:
        PaintValueWindow(window);
        return 0;
    case WM_ERASEBKGND:
        // PaintRows fills the whole client area, so a separate erase would just add flicker.
        return 1;
    case WM_DESTROY:
        // Closing the window from its caption clears the option. When it goes down with the main
        // window the option is kept, for CreateValueWindow to read.
        if (!(s_hooks.mainWindowClosing && s_hooks.mainWindowClosing())) {
            OptionShown() = 0;
            MenusChanged();
        }
        s_dragging = false;
        if (s_window == window) s_window = nullptr;
        return 0;
    case WM_COMMAND:
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void SetValueWindowHooks(const ValueWindowHooks& hooks) { s_hooks = hooks; }

bool RegisterValueWindowClass(HINSTANCE instance, const wchar_t* className)
{
    // The pointer is kept, not the text: the caller's string has to outlive every later
    // MakeWindow.
    s_className = className;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ValueWindowProc;
    windowClass.hInstance = instance;
    // No class cursor: the window sets the open or the grabbing hand itself.
    windowClass.hCursor = nullptr;
    windowClass.lpszClassName = className;
    if (RegisterClassExW(&windowClass)) return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void CreateValueWindow()
{
    // A handle or drag left from an earlier main window must not carry over to the new one.
    s_window = nullptr;
    s_dragging = false;
    if (!MakeWindow()) return;
    if (OptionShown()) ShowValueWindow();
}

void ShowValueWindow()
{
    if (!s_window && !MakeWindow()) return;
    // Without the hook, empty sources are used and the window still comes up.
    const ValueSources sources = s_hooks.sources ? s_hooks.sources() : ValueSources{};
    FillValueRows(sources, sources.hoverSlot, sources.hoverPane, sources.hoverBar, true, &g_valueRows);
    const SIZE size = OuterSizeOfRows();
    g_valueRows.width = size.cx;
    g_valueRows.height = size.cy;
    // Sized before the clamp, because the clamp measures the real window. SWP_NOMOVE leaves the
    // stored position untouched until then.
    SetWindowPos(s_window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // During a drag FollowDrag does the clamping, with its own dragging rule.
    if (!s_dragging) ClampValueWindowPos(false);
    SetTitleWhenChanged(g_valueRows.title);
    MoveToStoredPlace(SWP_SHOWWINDOW);
    OptionShown() = 1;
    MenusChanged();
    // The rows can change while size and position stay the same, so the repaint is forced.
    // RDW_FRAME includes the caption, and RDW_UPDATENOW paints before returning.
    RedrawWindow(s_window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
}

void ToggleValueWindow()
{
    if (s_window && IsWindowVisible(s_window)) {
        HideValueWindow();
        return;
    }
    // The panel goes first, so its column is already gone when the window appears. ShowValueWindow
    // then reports the menu change.
    if (g_settings.detailListShown) SetPanelShown(false);
    ShowValueWindow();
}

void ToggleValuePanel()
{
    const bool shown = g_settings.detailListShown == 0;
    // The window goes when the panel comes: the two are never shown together.
    if (shown && OptionShown()) HideValueWindow();
    SetPanelShown(shown);
    // Told last, when both options have their final values.
    MenusChanged();
}

void PlaceValueWindow(bool dragging)
{
    // A hidden window is skipped; ShowValueWindow clamps it when it is next shown.
    if (!MainWindowUsable() || !s_window || !IsWindowVisible(s_window)) return;
    if (!ClampValueWindowPos(dragging)) return;
    MoveToStoredPlace(0);
    OptionShown() = 1;
    MenusChanged();
}

HWND ValueWindowHandle() { return s_window; }

bool IsValueWindowDragging() { return s_dragging; }

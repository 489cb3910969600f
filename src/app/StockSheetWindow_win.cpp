/*
 * Runs the window procedure of the stock sheet windows, painting each sheet as a grid and turning
 * mouse, key, scroll and drop messages into changes of its StockSheet. SheetWndProc lets ordinary
 * messages reach HandleSheetMessage while a state hangs on the window, and OnDestroy unhooks and
 * frees that state. The sheet windows share one drag record and one cursor. The drag's kind is
 * mirrored in g_frame.dragMode, which keeps the hover code and the idle task from changing the
 * cursor during a drag. RegisterSheetClass has to run before a sheet window can be created.
 */
#include "app/StockSheetWindow_win.h"

#include "app/ChartLinks.h"
#include "app/FrameState.h"
#include "app/FrameWindows_win.h"
#include "app/MessageLoop.h"
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/StockLists_win.h"
#include "app/StockSheetTexts.h"
#include "app/StockSheets.h"
#include "app/StartupState_win.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/SharedGdi_win.h"
#include "platform/SheetGrid_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Bytes reserved in each window. The state's slot at offset 0 takes eight of them in a 64-bit
// build, so this must not drop below the size of a pointer.
constexpr int kSheetWindowExtra = 10;
// This and the next value are what g_frame.dragMode holds during a sheet's drag; 0 there means no
// drag.
constexpr int kDragResizeColumn = 12;
constexpr int kDragSelectRows = 13;
constexpr int kMinTrackSize = 300;

bool s_classRegistered = false;
// Null until the first hover over a sheet; until then WM_SETCURSOR is left to the default
// handling.
HCURSOR s_sheetCursor = nullptr;

// Precondition: the window has a sheet, as the pointer is dereferenced unchecked. OnPaint tests
// the sheet itself and therefore does not come through here.
GridLayout LayoutOf(HWND window) { return SheetLayoutOf(window, *SheetOf(window)); }

void NoteInput() { NoteUserInput(GetTickCount()); }

void SetSheetCursor(HCURSOR cursor)
{
    s_sheetCursor = cursor;
    SetCursor(cursor);
}

// The frame's drag mode follows the sheet's drag.
void AnnounceDrag(int kind)
{
    g_frame.dragMode = kind == kGridResizing ? kDragResizeColumn : (kind == kGridSelecting ? kDragSelectRows : 0);
}

// One record is enough for the sheet windows, since only one window at a time can hold the mouse
// capture.
GridDrag s_drag = {kGridNoDrag, -1, 0, 0, false, AnnounceDrag};

// ------------------------------------------------------------ painting

void PaintSheetCell(const GridCell& cell)
{
    // The context is the sheet pointer that OnPaint hands to PaintGrid.
    const StockSheet& sheet = *static_cast<const StockSheet*>(cell.context);
    char text[kSheetCellTextBytes];
    // A negative row stands for the header, which has no sheet row behind it and must not reach
    // the row lookups below.
    if (cell.row < 0) {
        FormatSheetHeaderNow(cell.column, text, sizeof text);
        return DrawGridHeaderCell(cell, text);
    }
    int align = kSheetAlignLeft;
    // The text is fitted by measuring on the same device context it is drawn on, so the measured
    // width is that of the font in use.
    const double value =
        FormatSheetCellToFit(sheet, cell.column, cell.row, GridTextRoom(cell), MeasureTextOnDc, cell.dc, text, &align);
    const int colour = SheetCellColorEntry(value, text, align);
    // A negative colour entry gives black. The row is compared with rowCount before its selection
    // flag is read, so a flag beyond the last row cannot paint as selected.
    DrawGridCell(cell, text, align == kSheetAlignRight ? DT_RIGHT : DT_LEFT,
                 colour >= 0 ? PaletteColor(colour) : RGB(0, 0, 0), cell.row < sheet.rowCount && sheet.selected[cell.row]);
}

void OnPaint(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    GridPaint paint;
    // The paint is begun and ended even without a sheet, because an update region that is never
    // validated brings WM_PAINT back again and again.
    HDC dc = BeginGridPaint(window, g_sharedGdi.uiFont, &paint);
    if (sheet)
        PaintGrid(dc, SheetLayoutOf(window, *sheet), SheetTopRow(window), paint.update, PaletteColor(0), PaintSheetCell, sheet);
    EndGridPaint(window, &paint);
}

// ------------------------------------------------------------ scrolling

void OnVScroll(HWND window, int request) { OnGridVScroll(window, LayoutOf(window), request); }

void OnHScroll(HWND window, int request) { OnGridHScroll(window, LayoutOf(window), request); }

// ------------------------------------------------------------ hit tests

int SheetHitTest(HWND window, int x, int y, int* out, bool withHeader)
{
    return HitGrid(window, LayoutOf(window), x, y, withHeader, out);
}

// ------------------------------------------------------------ mouse

void OnSheetRowClick(HWND window, int row, bool ctrl, bool shift)
{
    StockSheet* sheet = SheetOf(window);
    // Ctrl flips this one row and returns before a drag can begin; otherwise the next mouse move
    // would replace the flipped rows with a range from the anchor.
    if (ctrl) {
        if (ToggleSheetRow(sheet, row)) RepaintGridRow(window, SheetLayoutOf(window, *sheet), row);
        UpdateWindow(window);
        return;
    }
    // Shift selects from the anchor to the clicked row: anchor 3 and a click on 7 ask for rows 3
    // to 7. With no anchor yet, or on the anchor row itself, the click counts as a plain one.
    if (shift && sheet->anchorRow >= 0 && sheet->anchorRow != row) {
        if (SelectSheetRowRange(sheet, sheet->anchorRow, row)) RepaintSheet(window);
    } else {
        SelectOnlySheetRow(sheet, row);
        RepaintSheet(window);
    }
    BeginGridRowDrag(window, &s_drag);
    UpdateWindow(window);
}

void HideCellEdit(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    if (state) CloseGridFindBox(state->edit, &state->sheet.editShown);
}

void OnLButtonDown(HWND window, int x, int y)
{
    HideCellEdit(window);
    StockSheet* sheet = SheetOf(window);
    int at = 0;
    switch (SheetHitTest(window, x, y, &at, true)) {
    // The width and x at the press go into the drag record, so later moves can be reckoned from
    // where the drag began.
    case kGridHitBorder: BeginGridResize(window, &s_drag, at, sheet->columnWidths[at], x); break;
    case kGridHitHeader:
        // A plain click sorts ascending and a Ctrl click descending; releasing the right button on
        // a header also sorts descending.
        SortSheetRows(window, at, !IsCtrlDown());
        UpdateSheetMenuState(window);
        break;
    case kGridHitRow: OnSheetRowClick(window, at, IsCtrlDown(), IsShiftDown()); break;
    default: break;
    }
}

// Also called from the drag timer with the current pointer, so it must give the same result when
// the mouse has not moved.
void OnSheetMouseMove(HWND window, int x, int y, bool left)
{
    StockSheet* sheet = SheetOf(window);
    if (s_drag.kind == kGridResizing && left) {
        // False means there is no new width to show, and the repaint is skipped.
        if (!DragGridBorder(s_drag, sheet->columnWidths, x, kSheetMinWidth, kSheetMaxWidth)) return;
        // The scrolled width is a sum over the column widths and has to be renewed before the
        // scroll bars are set from it.
        sheet->scrollWidth = SumScrolledWidths(*sheet);
        UpdateSheetScrollBars(window);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        return;
    }
    if (s_drag.kind == kGridSelecting && left) {
        int row = 0;
        // The header is left out of this hit test, so dragging over it does not change the range.
        if (SheetHitTest(window, x, y, &row, false) == kGridHitRow && SelectSheetRowRange(sheet, sheet->anchorRow, row))
            RepaintSheet(window);
        UpdateWindow(window);
        return;
    }
    // A button held down or a drag of the frame keeps its own cursor; only free hovering picks a
    // new one.
    if (left || g_frame.dragMode) return;
    int at = 0;
    const int hit = SheetHitTest(window, x, y, &at, true);
    if (hit == kGridHitBorder) {
        SetSheetCursor(GetProgramCursor(IDC_CURSOR_COLUMN_BORDER));
    } else if (hit == kGridHitHeader) {
        SetSheetCursor(GetProgramCursor(IsCtrlDown() ? IDC_CURSOR_COLUMN_HEADER_CTRL : IDC_CURSOR_COLUMN_HEADER));
    } else {
        SetSheetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}


// The row's stock in the frame's selected chart (chart 0 when the
// selected one lies outside the current pattern).
void ShowRowInChart(HWND window, int row)
{
    const StockSheet* sheet = SheetOf(window);
    if (row < 0 || row >= sheet->rowCount) return;
    // The clamp keeps a stored pattern number outside the range from indexing past screenPatterns.
    const int pattern = std::clamp(g_settings.currentPattern, 0, kScreenPatterns - 1);
    const int charts = g_settings.screenPatterns[pattern].chartCount;
    const int slot = g_frame.selectedSlot >= 0 && g_frame.selectedSlot < charts ? g_frame.selectedSlot : 0;
    HWND frame = g_frameWindows.frame;
    if (!frame) return;
    // Restoring comes first, since bringing a minimised window to the foreground leaves it
    // minimised.
    if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
    SetForegroundWindow(frame);
    const PackedStockCode code = sheet->codes[row];
    SetChartStock(slot, code);
    SelectStockInListWindows(slot, code);
    InvalidateRect(frame, nullptr, FALSE);
}

void OnDoubleClick(HWND window, int x, int y)
{
    int row = 0;
    if (SheetHitTest(window, x, y, &row, true) == kGridHitRow) ShowRowInChart(window, row);
}

// ------------------------------------------------------------ keys and the in-cell box

void OnKeyDown(HWND window, WPARAM key)
{
    HideCellEdit(window);
    // Up and Down move a single selection; without one they scroll.
    const int row = key == VK_UP || key == VK_DOWN ? NextSingleSelection(*SheetOf(window), key == VK_DOWN) : -1;
    if (row >= 0) SelectSheetRow(window, row, true);
    else if ((key != VK_UP && key != VK_DOWN) || SheetOf(window)->rowCount > 0) ScrollGridByKey(window, LayoutOf(window), key);
    UpdateSheetMenuState(window);
}

void OnChar(HWND window, WPARAM character, LPARAM flags)
{
    // WM_KEYDOWN arrives before its WM_CHAR, so OnKeyDown has already asked for the box to close
    // when the character gets here.
    SheetWindowState* state = SheetStateOf(window);
    TypeInGridFindBox(state->edit, &state->sheet.editShown, state->sheet.clientWidth, state->sheet.clientHeight,
                      character, flags);
}

// ------------------------------------------------------------ the window

void OnSize(HWND window, LPARAM size)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return;
    // The new client size must be stored before the call below, which works out the scroll bars
    // from the sheet's sizes.
    sheet->clientWidth = LOWORD(size);
    sheet->clientHeight = HIWORD(size);
    UpdateSheetScrollBars(window);
}

void OnDestroy(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    if (!state) return;
    // The box goes while the state still exists, as destroying it can send messages back to this
    // window.
    if (state->edit) DestroyWindow(state->edit);
    // The slot is cleared before the delete: later messages such as WM_NCDESTROY then find no
    // state and go to the default procedure instead of freed memory.
    SetWindowLongPtrW(window, 0, 0);
    delete state;
}

LRESULT HandleSheetMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The signed macros matter, because with the mouse captured the coordinates can be negative,
    // left of or above the client area.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_CREATE:
    case WM_MOVE: return 0;
    case WM_SIZE: OnSize(window, lParam); return 0;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinTrackSize, kMinTrackSize};
        return 0;
    case WM_PAINT: OnPaint(window); return 0;
    // Claims the background as erased, so that it is not wiped before each paint, which would
    // flicker.
    case WM_ERASEBKGND: return 1;
    // Not passed on to DefWindowProcW, which would destroy the window even when CloseSheetWindow
    // keeps it.
    case WM_CLOSE: CloseSheetWindow(window); return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_COMMAND:
        if (OnSheetCommand(window, LOWORD(wParam))) return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(window, wParam); return 0;
    case WM_CHAR: OnChar(window, wParam, lParam); return 0;
    case WM_NCMOUSEMOVE: return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEMOVE: OnSheetMouseMove(window, x, y, (wParam & MK_LBUTTON) != 0); return 0;
    case WM_SETCURSOR:
        // Outside the client area the default handling shows the sizing cursors of the frame.
        if (LOWORD(lParam) == HTCLIENT && s_sheetCursor) {
            SetCursor(s_sheetCursor);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(window, x, y); return 0;
    case WM_LBUTTONUP:
        EndGridDrag(window, &s_drag);
        // The mouse moves of a row drag change the selection without touching the menu, so its
        // state is brought up to date here.
        UpdateSheetMenuState(window);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: OnDoubleClick(window, x, y); return 0;
    case WM_RBUTTONDOWN: HideCellEdit(window); return 0;
    case WM_RBUTTONUP: {
        int column = 0;
        if (y >= 0 && y < LayoutOf(window).rowHeight && SheetHitTest(window, x, y, &column, true) == kGridHitHeader)
            SortSheetRows(window, column, false);
        return 0;
    }
    case WM_TIMER:
        // The timer replays the pointer's position as a mouse move, so a drag continues while the
        // mouse is held still.
        if (wParam == kGridDragTimer) {
            const POINT point = GridPointer(window);
            OnSheetMouseMove(window, point.x, point.y, IsLeftButtonDown());
        }
        return 0;
    case WM_CAPTURECHANGED: EndGridDragOnCaptureLost(window, &s_drag); return 0;
    case WM_DROPFILES: HandleDroppedFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_HSCROLL: OnHScroll(window, LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(window, LOWORD(wParam)); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK SheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // These messages can arrive while the window is being created, before a state is attached;
    // WM_GETMINMAXINFO comes even before WM_NCCREATE.
    if (!SheetStateOf(window) && message != WM_GETMINMAXINFO && message != WM_NCCREATE && message != WM_CREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = HandleSheetMessage(window, message, wParam, lParam);
    // By now the message may have destroyed the window, so nothing after the handling uses its
    // handle or state.
    if (IsGridInputMessage(message)) NoteInput();
    return result;
}

}  // namespace

// ------------------------------------------------------------ interfaces

void RegisterSheetClass()
{
    if (s_classRegistered) return;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    // Without CS_DBLCLKS the window would get no double-click messages and OnDoubleClick would not
    // run.
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = SheetWndProc;
    windowClass.cbWndExtra = kSheetWindowExtra;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM_LARGE));
    windowClass.hIconSm = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM_SMALL));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDM_STOCK_SHEET);
    windowClass.lpszClassName = SheetClassName();
    // A class that already exists counts as registered. After another failure the flag stays
    // false, so a later call tries again.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    s_classRegistered = true;
}

void UpdateSheetCursorIdle()
{
    HWND front = GetForegroundWindow();
    if (!s_sheetCursor || !IsSheetWindow(front) || g_frame.dragMode) return;
    POINT point;
    GetCursorPos(&point);
    // Both tests use screen coordinates. The first fails over the in-cell box, which is a window
    // of its own and keeps its text cursor; the second leaves out borders, menu and scroll bars.
    if (WindowFromPoint(point) == front && SendMessageW(front, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTCLIENT)
        SetCursor(s_sheetCursor);
}

#include "app/StockSheetWindow_win.h"

#include "app/ChartLinks.h"
#include "app/ChooseStockDialog_win.h"
#include "app/FrameState.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/StockLists_win.h"
#include "app/StockSearch.h"
#include "app/StockSheetTexts.h"
#include "app/StockSheets.h"
#include "app/Startup_win.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/SheetGrid_win.h"
#include "platform/Ui.h"
#include "platform/PaintBuffer_win.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include "../../resources/ResourceIds.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr wchar_t kSheetClass[] = L"DI2002VOVUZODODAZORAZEVERIRUROZ";
constexpr int kSheetWindowExtra = 10;
constexpr int kDragResizeColumn = 12;
constexpr int kDragSelectRows = 13;
constexpr UINT_PTR kDragTimer = 100;
constexpr UINT kDragTimerMs = 150;
constexpr int kMinTrackSize = 300;
constexpr int kCellEditWidth = 256, kCellEditHeight = 32;
constexpr int kCellEditFontHeight = 24;
constexpr int kCellEditLimit = 120;
constexpr int kCellTextChars = 256;
constexpr int kSearchPopupPosition = 2;

HFONT s_cellEditFont = nullptr;
bool s_classRegistered = false;
bool s_dragTimerRunning = false;
// The column being resized: its width and the pointer at the start.
int s_resizeColumn = -1, s_resizeStartWidth = 0, s_resizeStartX = 0;
HCURSOR s_sheetCursor = nullptr;

int RowHeightOf(const StockSheet& sheet) { return std::max(sheet.rowHeight, 1); }

int ColumnLeft(HWND window, const StockSheet& sheet, int column)
{
    int x = 0;
    for (int c = 0; c < column; ++c) x += sheet.columnWidths[c];
    if (column >= kSheetFirstValueColumn) x += 2 - GetScrollPos(window, SB_HORZ);
    return x;
}

int ValueAreaLeft(const StockSheet& sheet) { return sheet.columnWidths[0] + sheet.columnWidths[1] + 2; }

RECT HeaderCellRect(HWND window, const StockSheet& sheet, int column)
{
    const int left = ColumnLeft(window, sheet, column);
    return {left, 0, left + sheet.columnWidths[column], RowHeightOf(sheet)};
}

RECT RowCellRect(HWND window, const StockSheet& sheet, int column, int row, int topRow)
{
    const int h = RowHeightOf(sheet);
    const int left = ColumnLeft(window, sheet, column);
    const int top = h + 2 + (row - topRow) * h;
    return {left, top, left + sheet.columnWidths[column], top + h};
}

// The last (possibly partly) shown row.
int LastShownRow(const StockSheet& sheet, int topRow) { return topRow + (sheet.clientHeight - 3) / RowHeightOf(sheet); }

void NoteInput() { NoteUserInput(GetTickCount()); }

void SetSheetCursor(HCURSOR cursor)
{
    s_sheetCursor = cursor;
    SetCursor(cursor);
}

// ------------------------------------------------------------ painting

std::wstring Wide(const char* text) { return WideFromCp932(text); }

void FrameCell(HDC dc, RECT cell)
{
    RECT frame = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void DrawHeaderCell(HDC dc, RECT cell, int column)
{
    char text[kSheetCellTextBytes];
    FormatSheetHeaderNow(column, text, sizeof text);
    RECT inner = {cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    const std::wstring wide = Wide(text);
    DrawTextW(dc, wide.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    FrameCell(dc, cell);
}

void DrawHeaders(HWND window, HDC dc, const StockSheet& sheet, const RECT& client)
{
    for (int c = 0; c < kSheetFirstValueColumn; ++c) DrawHeaderCell(dc, HeaderCellRect(window, sheet, c), c);
    const RECT valueHeader = {ValueAreaLeft(sheet), 0, client.right, RowHeightOf(sheet) + 1};
    SaveDC(dc);
    IntersectClipRect(dc, valueHeader.left, valueHeader.top, valueHeader.right, valueHeader.bottom);
    for (int c = kSheetFirstValueColumn; c < kSheetColumns; ++c) {
        RECT cell = HeaderCellRect(window, sheet, c), shown;
        if (IntersectRect(&shown, &cell, &valueHeader)) DrawHeaderCell(dc, cell, c);
    }
    RestoreDC(dc, -1);
}

void DrawCell(HDC dc, const StockSheet& sheet, int column, int row, RECT cell, HBRUSH valueBrush)
{
    char text[kSheetCellTextBytes];
    int alignment = kSheetAlignLeft;
    RECT inner = {cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    const double value =
        FormatSheetCellToFit(sheet, column, row, inner.right - inner.left, MeasureWithDc, dc, text, &alignment);
    if (column >= kSheetFirstValueColumn) FillRect(dc, &cell, valueBrush);
    const int colour = SheetCellColorEntry(value, text, alignment);
    SetTextColor(dc, colour >= 0 ? PaletteColor(colour) : RGB(0, 0, 0));
    if (text[0]) {
        const std::wstring wide = Wide(text);
        DrawTextW(dc, wide.c_str(), -1, &inner,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (alignment == kSheetAlignRight ? DT_RIGHT : DT_LEFT));
    }
    SetTextColor(dc, RGB(0, 0, 0));
    FrameCell(dc, cell);
    if (row < sheet.rowCount && sheet.selected[row]) {
        RECT inverted = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
        InvertRect(dc, &inverted);
    }
}

// Columns first..last of rows first..last; rows beyond the sheet's rows
// are drawn framed and empty so that the grid fills the window.
void DrawColumnCells(HWND window, HDC dc, const StockSheet& sheet, int firstColumn, int lastColumn, int firstRow,
                     int lastRow, int topRow, HBRUSH valueBrush)
{
    for (int row = firstRow; row <= lastRow; ++row)
        for (int c = firstColumn; c <= lastColumn; ++c)
            DrawCell(dc, sheet, c, row, RowCellRect(window, sheet, c, row, topRow), valueBrush);
}

void PaintSheet(HWND window, HDC dc, const StockSheet& sheet, const RECT& client)
{
    const int h = RowHeightOf(sheet);
    const int topRow = SheetTopRow(window);
    const RECT update = {sheet.updateRect.left, sheet.updateRect.top, sheet.updateRect.right, sheet.updateRect.bottom};
    const RECT valueArea = {ValueAreaLeft(sheet), h + 2, client.right, client.bottom};
    RECT valueUpdate = {};
    IntersectRect(&valueUpdate, &valueArea, &update);
    // The value columns that reach into the update region.
    int x = sheet.columnWidths[0] + sheet.columnWidths[1] - GetScrollPos(window, SB_HORZ);
    int firstColumn = -1, lastColumn = kSheetFirstValueColumn;
    for (int c = kSheetFirstValueColumn; c < kSheetColumns && x <= valueUpdate.right; ++c) {
        x += sheet.columnWidths[c];
        lastColumn = c;
        if (firstColumn < 0 && x >= valueUpdate.left) firstColumn = c;
    }
    if (firstColumn < 0) firstColumn = kSheetFirstValueColumn;
    // Rows within the update region.
    const int lastShown = LastShownRow(sheet, topRow);
    const int firstRow = std::max<int>(topRow, topRow + (update.top - h - 2) / h);
    const int lastRow = std::min<int>(lastShown, topRow + std::max<int>(update.bottom - h - 2, 0) / h);

    SetBkMode(dc, TRANSPARENT);
    HBRUSH valueBrush = CreateSolidBrush(PaletteColor(0));
    DrawHeaders(window, dc, sheet, client);
    DrawColumnCells(window, dc, sheet, 0, 1, topRow, lastShown, topRow, valueBrush);
    if (!IsRectEmpty(&valueUpdate)) {
        SaveDC(dc);
        IntersectClipRect(dc, valueArea.left, valueArea.top, valueArea.right, valueArea.bottom);
        DrawColumnCells(window, dc, sheet, firstColumn, lastColumn, firstRow, lastRow, topRow, valueBrush);
        RestoreDC(dc, -1);
    }
    DeleteObject(valueBrush);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT underHeader = {0, h, client.right, h + 2};
    const RECT besideName = {ValueAreaLeft(sheet) - 2, 0, ValueAreaLeft(sheet), client.bottom};
    FillRect(dc, &underHeader, black);
    FillRect(dc, &besideName, black);
}

void OnPaint(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    RECT update = {};
    GetUpdateRect(window, &update, FALSE);
    PAINTSTRUCT paint;
    HDC windowDc = BeginPaint(window, &paint);
    if (!sheet) {
        EndPaint(window, &paint);
        return;
    }
    sheet->updateRect = {update.left, update.top, update.right, update.bottom};
    RECT client;
    GetClientRect(window, &client);
    PaintBuffer buffer;
    HDC dc = OpenPaintBuffer(windowDc, client, &buffer);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, g_sharedGdi.uiFont);
    PaintSheet(window, dc, *sheet, client);
    SelectObject(dc, oldFont);
    ClosePaintBuffer(&buffer);
    EndPaint(window, &paint);
}

void RepaintRow(HWND window, const StockSheet& sheet, int row)
{
    const int topRow = SheetTopRow(window);
    if (row < topRow || row > LastShownRow(sheet, topRow)) return;
    const int h = RowHeightOf(sheet);
    const RECT rect = {0, h + 2 + (row - topRow) * h, sheet.clientWidth, h + 2 + (row - topRow + 1) * h + 1};
    InvalidateRect(window, &rect, FALSE);
}

// ------------------------------------------------------------ scrolling

// The grid's geometry as the shared mechanics take it.
GridGeometry GeometryOf(HWND window)
{
    const StockSheet& sheet = *SheetOf(window);
    return GridGeometry{RowHeightOf(sheet), sheet.clientWidth, sheet.clientHeight, ValueAreaLeft(sheet)};
}

void OnVScroll(HWND window, int request) { OnGridVScroll(window, GeometryOf(window), request); }

void OnHScroll(HWND window, int request) { OnGridHScroll(window, GeometryOf(window), request); }

// ------------------------------------------------------------ hit tests

// Inside header cell c: its left grip (the previous column's border,
// except for columns 0 and 2), its right grip, or the cell.
int HitTestHeaderCell(HWND window, const StockSheet& sheet, int column, int x, int* out)
{
    const bool hasLeftGrip = column != 0 && column != kSheetFirstValueColumn;
    return HitTestGridHeaderCell(HeaderCellRect(window, sheet, column), column, hasLeftGrip, x, out);
}

int SheetHitTest(HWND window, int x, int y, int* out, bool withHeader)
{
    const StockSheet& sheet = *SheetOf(window);
    if (withHeader && y / RowHeightOf(sheet) == 0 && y >= 0) {
        const bool values = x >= ValueAreaLeft(sheet);
        const int first = values ? kSheetFirstValueColumn : 0, last = values ? kSheetColumns : kSheetFirstValueColumn;
        for (int c = first; c < last; ++c)
            if (const int hit = HitTestHeaderCell(window, sheet, c, x, out)) return hit;
        return kGridHitNone;
    }
    *out = GridRowAt(window, GeometryOf(window), y);
    return kGridHitRow;
}

// ------------------------------------------------------------ mouse

void StartRowDrag(HWND window)
{
    g_frame.dragMode = kDragSelectRows;
    SetCapture(window);
    SetTimer(window, kDragTimer, kDragTimerMs, nullptr);
    s_dragTimerRunning = true;
}

void OnSheetRowClick(HWND window, int row, bool ctrl, bool shift)
{
    StockSheet* sheet = SheetOf(window);
    if (ctrl) {
        if (ToggleSheetRow(sheet, row)) RepaintRow(window, *sheet, row);
        UpdateWindow(window);
        return;
    }
    if (shift && sheet->anchorRow >= 0 && sheet->anchorRow != row) {
        if (SelectSheetRowRange(sheet, sheet->anchorRow, row)) RepaintSheet(window);
    } else {
        SelectOnlySheetRow(sheet, row);
        RepaintSheet(window);
    }
    StartRowDrag(window);
    UpdateWindow(window);
}

void HideCellEdit(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    if (!state || !state->edit) return;
    state->sheet.editShown = 0;
    ShowWindow(state->edit, SW_HIDE);
    SendMessageW(state->edit, EM_SETSEL, 0, -1);
}

void OnLButtonDown(HWND window, int x, int y)
{
    HideCellEdit(window);
    StockSheet* sheet = SheetOf(window);
    int at = 0;
    switch (SheetHitTest(window, x, y, &at, true)) {
    case kGridHitBorder:
        s_resizeColumn = at;
        s_resizeStartWidth = sheet->columnWidths[at];
        s_resizeStartX = x;
        g_frame.dragMode = kDragResizeColumn;
        SetCapture(window);
        break;
    case kGridHitHeader:
        SortSheetRows(window, at, !IsCtrlDown());
        UpdateSheetMenuState(window);
        break;
    case kGridHitRow: OnSheetRowClick(window, at, IsCtrlDown(), IsShiftDown()); break;
    default: break;
    }
}

void OnSheetMouseMove(HWND window, int x, int y, WPARAM keys)
{
    StockSheet* sheet = SheetOf(window);
    const bool left = (keys & MK_LBUTTON) != 0;
    if (g_frame.dragMode == kDragResizeColumn && left && s_resizeColumn >= 0) {
        const int width = std::clamp(s_resizeStartWidth + x - s_resizeStartX, kSheetMinWidth, kSheetMaxWidth);
        if (width == sheet->columnWidths[s_resizeColumn]) return;
        sheet->columnWidths[s_resizeColumn] = width;
        sheet->scrollWidth = SumScrolledWidths(*sheet);
        UpdateSheetScrollBars(window);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        return;
    }
    if (g_frame.dragMode == kDragSelectRows && left) {
        int row = 0;
        if (SheetHitTest(window, x, y, &row, false) == kGridHitRow && SelectSheetRowRange(sheet, sheet->anchorRow, row))
            RepaintSheet(window);
        UpdateWindow(window);
        return;
    }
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

void EndDrag(HWND window)
{
    if (!g_frame.dragMode) return;
    g_frame.dragMode = 0;
    s_resizeColumn = -1;
    ReleaseCapture();
}

// The timer keeps a drag going while the pointer rests outside the rows.
void OnDragTimer(HWND window)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    WPARAM keys = 0;
    if (IsLeftButtonDown()) keys |= MK_LBUTTON;
    if (IsRightButtonDown()) keys |= MK_RBUTTON;
    if (IsShiftDown()) keys |= MK_SHIFT;
    if (IsCtrlDown()) keys |= MK_CONTROL;
    OnSheetMouseMove(window, point.x, point.y, keys);
}

void OnCaptureChanged(HWND window)
{
    if (!s_dragTimerRunning) return;
    KillTimer(window, kDragTimer);
    s_dragTimerRunning = false;
}

// The row's stock in the frame's selected chart (chart 0 when the
// selected one lies outside the current pattern).
void ShowRowInChart(HWND window, int row)
{
    const StockSheet* sheet = SheetOf(window);
    if (row < 0 || row >= sheet->rowCount) return;
    const int pattern = std::clamp(g_settings.currentPattern, 0, kScreenPatterns - 1);
    const int charts = g_settings.screenPatterns[pattern].chartCount;
    const int slot = g_frame.selectedSlot >= 0 && g_frame.selectedSlot < charts ? g_frame.selectedSlot : 0;
    HWND frame = g_frameWindows.frame;
    if (!frame) return;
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
    switch (key) {
    case VK_PRIOR: OnVScroll(window, SB_PAGEUP); break;
    case VK_NEXT: OnVScroll(window, SB_PAGEDOWN); break;
    case VK_HOME: OnVScroll(window, SB_TOP); break;
    case VK_END: OnVScroll(window, SB_BOTTOM); break;
    case VK_LEFT: OnHScroll(window, SB_LINELEFT); break;
    case VK_RIGHT: OnHScroll(window, SB_LINERIGHT); break;
    case VK_UP:
    case VK_DOWN: {
        const int row = NextSingleSelection(*SheetOf(window), key == VK_DOWN);
        if (row >= 0) {
            SelectSheetRow(window, row, true);
        } else if (SheetOf(window)->rowCount > 0) {
            OnVScroll(window, key == VK_DOWN ? SB_LINEDOWN : SB_LINEUP);
        }
        break;
    }
    default: break;
    }
    UpdateSheetMenuState(window);
}

void OnChar(HWND window, WPARAM character, LPARAM flags)
{
    if (character <= 32) return;   // controls, Backspace, Tab, CR, LF and space
    SheetWindowState* state = SheetStateOf(window);
    if (!state->edit) return;
    if (!state->sheet.editShown) {
        const int cx = state->sheet.clientWidth / 2, cy = state->sheet.clientHeight / 2;
        MoveWindow(state->edit, cx - kCellEditWidth / 2, cy - kCellEditHeight / 2, kCellEditWidth, kCellEditHeight, TRUE);
        SetWindowTextW(state->edit, L"");
        ShowWindow(state->edit, SW_SHOW);
        SetFocus(state->edit);
        state->sheet.editShown = 1;
    }
    SendMessageW(state->edit, WM_CHAR, character, flags);
}

void ShowSheetMessage(HWND window, const char* format, const char* argument)
{
    char text[512];
    snprintf(text, sizeof text, format, argument);
    ShowMessageText(window, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

// The first row holding the code, alone selected and scrolled into view.
bool SelectRowByCode(HWND window, PackedStockCode code)
{
    StockSheet* sheet = SheetOf(window);
    const int row = FindSheetRowByCode(*sheet, code);
    if (row < 0) return false;
    SelectSheetRow(window, row, true);
    return true;
}

void FindTypedStock(HWND window, const char* text)
{
    PackedStockCode code = 0;
    if (ParseStockCode(text, static_cast<int>(strlen(text)), &code)) {
        if (!SelectRowByCode(window, code)) ShowSheetMessage(window, kTextSheetCodeNotFound, StockCodeToText(code));
        return;
    }
    const int matches = CountNameMatches(text);
    int index = -1;
    if (matches == 1) index = FindNextNameMatch(0, text);
    if (matches > 1) {
        index = ChooseStockDialog(window, text);
        if (index < 0) return;
    }
    if (index < 0 || !SelectRowByCode(window, g_stockTable->records[index].info.code))
        ShowSheetMessage(window, kTextSheetNameNotFound, text);
}

LRESULT CALLBACK SheetCellEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = GetParent(edit);
    SheetWindowState* state = SheetStateOf(window);
    if (!state) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        HideCellEdit(window);
        return 0;
    }
    if (message == WM_CHAR && (wParam == '\r' || wParam == '\n')) {
        wchar_t wide[kCellTextChars] = {};
        GetWindowTextW(edit, wide, kCellTextChars);
        HideCellEdit(window);
        SetFocus(window);
        char text[kCellTextChars * 2] = {};
        if (wide[0] && WideToCp932(wide, text, sizeof text)) FindTypedStock(window, text);
        return 0;
    }
    return CallWindowProcW(state->editPrevProc, edit, message, wParam, lParam);
}

void CreateCellEdit(HWND window, SheetWindowState* state)
{
    state->edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_CENTER, 0, 0, 100, 100, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SHEET_CELL_EDIT)), g_instance, nullptr);
    if (!state->edit) return;
    SendMessageW(state->edit, WM_SETFONT, reinterpret_cast<WPARAM>(s_cellEditFont), FALSE);
    SendMessageW(state->edit, EM_LIMITTEXT, kCellEditLimit, 0);
    state->editPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(state->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetCellEditProc)));
}

// ------------------------------------------------------------ the window

void OnSize(HWND window, LPARAM size)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return;
    sheet->clientWidth = LOWORD(size);
    sheet->clientHeight = HIWORD(size);
    UpdateSheetScrollBars(window);
}

void OnDestroy(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    if (!state) return;
    if (state->edit) DestroyWindow(state->edit);
    SetWindowLongPtrW(window, 0, 0);
    delete state;
}

bool IsSheetInputMessage(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_NCMOUSEMOVE:
        return true;
    default: return false;
    }
}

LRESULT HandleSheetMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_CREATE:
    case WM_MOVE: return 0;
    case WM_SIZE: OnSize(window, lParam); return 0;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinTrackSize, kMinTrackSize};
        return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE: CloseSheetWindow(window); return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_COMMAND:
        if (OnSheetCommand(window, LOWORD(wParam))) return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(window, wParam); return 0;
    case WM_CHAR: OnChar(window, wParam, lParam); return 0;
    case WM_NCMOUSEMOVE: return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEMOVE: OnSheetMouseMove(window, x, y, wParam); return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && s_sheetCursor) {
            SetCursor(s_sheetCursor);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(window, x, y); return 0;
    case WM_LBUTTONUP:
        EndDrag(window);
        UpdateSheetMenuState(window);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: OnDoubleClick(window, x, y); return 0;
    case WM_RBUTTONDOWN: HideCellEdit(window); return 0;
    case WM_RBUTTONUP: {
        int column = 0;
        if (y >= 0 && y < RowHeightOf(*SheetOf(window)) && SheetHitTest(window, x, y, &column, true) == kGridHitHeader)
            SortSheetRows(window, column, false);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kDragTimer) OnDragTimer(window);
        return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(window); return 0;
    case WM_DROPFILES: HandleDroppedFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_HSCROLL: OnHScroll(window, LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(window, LOWORD(wParam)); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK SheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!SheetStateOf(window) && message != WM_GETMINMAXINFO && message != WM_NCCREATE && message != WM_CREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = HandleSheetMessage(window, message, wParam, lParam);
    if (IsSheetInputMessage(message)) NoteInput();
    return result;
}

void MeasureRowHeight(HWND window, StockSheet* sheet)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    sheet->rowHeight = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading + 4, 1);
    sheet->charWidth = metrics.tmAveCharWidth;
    // The pitch bit is set for a variable-pitch font.
    sheet->capsWidth = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? sheet->charWidth * 3 / 2 : sheet->charWidth;
}

struct FoundSheet {
    const char* path;
    HWND window;
};

BOOL CALLBACK FindOpenSheetEnumProc(HWND window, LPARAM context)
{
    FoundSheet* found = reinterpret_cast<FoundSheet*>(context);
    const StockSheet* sheet = SheetOf(window);
    if (sheet && sheet->hasPath && strcmp(sheet->path, found->path) == 0) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// An open sheet of the same file: brought to the front and asked about.
// False when the user declines a second copy.
bool AskAboutOpenFile(const char* path, bool* asCopy)
{
    FoundSheet found = {path, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOpenSheetEnumProc, reinterpret_cast<LPARAM>(&found));
    *asCopy = found.window != nullptr;
    if (!found.window) return true;
    SetForegroundWindow(found.window);
    if (IsIconic(found.window)) ShowWindow(found.window, SW_RESTORE);
    char text[512];
    snprintf(text, sizeof text, kTextSheetAlreadyOpen, SheetFileNamePart(path));
    return ShowMessageText(found.window, text, kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Step 4 of the opening: the file over the fresh block, or its message.
bool LoadIntoSheet(HWND window, const char* path, StockSheet* sheet)
{
    switch (LoadSheetFile(path, sheet->rowHeight, sheet)) {
    case SheetLoadOutcome::Loaded:
    case SheetLoadOutcome::Converted: return true;
    case SheetLoadOutcome::TooOld:
        ShowMessageText(g_frameWindows.frame, kTextSheetTooOld, kProgramTitle, MB_OK);
        return false;
    default: ShowMessageText(g_frameWindows.frame, kTextSheetReadError, kProgramTitle, MB_OK); return false;
    }
}

void ShowNewSheet(HWND window, const StockSheet& sheet, bool loaded)
{
    if (!loaded) {
        ShowWindow(window, g_showCommand ? g_showCommand : SW_SHOWNORMAL);
        return;
    }
    WINDOWPLACEMENT placement;
    static_assert(sizeof placement == sizeof(SheetPlacement));
    memcpy(&placement, &sheet.placement, sizeof placement);
    placement.length = sizeof placement;
    if (!SetWindowPlacement(window, &placement)) ShowWindow(window, SW_SHOWNORMAL);
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
}

}  // namespace

// ------------------------------------------------------------ interfaces

SheetWindowState* SheetStateOf(HWND window)
{
    if (!window || !IsSheetWindow(window)) return nullptr;
    return reinterpret_cast<SheetWindowState*>(GetWindowLongPtrW(window, 0));
}

StockSheet* SheetOf(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    return state ? &state->sheet : nullptr;
}

bool IsSheetWindow(WindowRef window)
{
    wchar_t name[64] = {};
    if (!window || !GetClassNameW(static_cast<HWND>(window), name, 64)) return false;
    return wcscmp(name, kSheetClass) == 0;
}

void RegisterSheetClass()
{
    if (s_classRegistered) return;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = SheetWndProc;
    windowClass.cbWndExtra = kSheetWindowExtra;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM_LARGE));
    windowClass.hIconSm = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM_SMALL));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDM_STOCK_SHEET);
    windowClass.lpszClassName = kSheetClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    s_cellEditFont = CreateFontW(kCellEditFontHeight, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, nullptr);
    s_classRegistered = true;
}

void UpdateSheetCursorIdle()
{
    HWND front = GetForegroundWindow();
    if (!s_sheetCursor || !IsSheetWindow(front) || g_frame.dragMode) return;
    POINT point;
    GetCursorPos(&point);
    if (WindowFromPoint(point) == front && SendMessageW(front, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTCLIENT)
        SetCursor(s_sheetCursor);
}

HWND OpenSheetWindow(const char* path, bool empty)
{
    if (!s_classRegistered) RegisterSheetClass();
    bool asCopy = false;
    if (path && !AskAboutOpenFile(path, &asCopy)) return nullptr;
    SheetWindowState* state = new (std::nothrow) SheetWindowState{};
    if (!state) return nullptr;
    StockSheet* sheet = &state->sheet;
    InitSheetBlock(sheet);
    ReadDefaultWidths(sheet->columnWidths);
    sheet->scrollWidth = SumScrolledWidths(*sheet);
    char title[kSheetPathBytes + 16];
    if (asCopy) {
        snprintf(title, sizeof title, kTextSheetUntitledCopy, SheetFileNamePart(path));
    } else {
        snprintf(title, sizeof title, "%s", path ? SheetFileNamePart(path) : kTextSheetUntitled);
    }
    HWND window = CreateWindowExW(0, kSheetClass, WideFromCp932(title).c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g_instance, nullptr);
    if (!window) {
        delete state;
        return nullptr;
    }
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    DragAcceptFiles(window, TRUE);
    MeasureRowHeight(window, sheet);
    const bool loaded = path && LoadIntoSheet(window, path, sheet);
    if (!loaded && !empty) FillSheetWithAllStocks(sheet);
    if (asCopy) {
        sheet->hasPath = 0;
        sheet->path[0] = 0;
    }
    RECT client;
    GetClientRect(window, &client);
    sheet->clientWidth = client.right;
    sheet->clientHeight = client.bottom;
    UpdateSheetScrollBars(window);
    BuildSheetGroupMenus(window);
    HMENU bar = GetMenu(window);
    DeleteMenu(bar, kSearchPopupPosition, MF_BYPOSITION);
    DrawMenuBar(window);
    CreateCellEdit(window, state);
    if (empty) return window;
    ShowNewSheet(window, *sheet, loaded);
    UpdateWindow(window);
    return window;
}

int SheetTopRow(HWND window) { return GetScrollPos(window, SB_VERT); }

void SetSheetTopRow(HWND window, int row) { SetScrollPos(window, SB_VERT, std::max(row, 0), TRUE); }

void RepaintSheet(HWND window) { InvalidateRect(window, nullptr, FALSE); }

void UpdateSheetScrollBars(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || IsIconic(window)) return;
    const int h = RowHeightOf(*sheet);
    SCROLLINFO vertical = {};
    vertical.cbSize = sizeof vertical;
    vertical.fMask = SIF_RANGE | SIF_PAGE;
    vertical.nMin = 0;
    vertical.nMax = sheet->rowCount + 3;
    vertical.nPage = static_cast<UINT>(std::max(sheet->clientHeight / h - 2, 0));
    SetScrollInfo(window, SB_VERT, &vertical, TRUE);
    SCROLLINFO horizontal = {};
    horizontal.cbSize = sizeof horizontal;
    horizontal.fMask = SIF_RANGE | SIF_PAGE;
    horizontal.nMin = 0;
    horizontal.nMax = std::max(sheet->scrollWidth - 1, 0);
    horizontal.nPage = static_cast<UINT>(std::max(sheet->clientWidth - sheet->columnWidths[0] - sheet->columnWidths[1] - 5, 0));
    SetScrollInfo(window, SB_HORZ, &horizontal, TRUE);
    UpdateSheetMenuState(window);
}

void SelectSheetRow(HWND window, int row, bool exclusive)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return;
    row = ClampSheetRow(*sheet, row);
    if (row < 0) return;
    if (exclusive) SelectOnlySheetRow(sheet, row);
    RepaintSheet(window);
    const int topRow = SheetTopRow(window);
    if (row < topRow || row > LastShownRow(*sheet, topRow) - 2) SetSheetTopRow(window, std::max(row - 2, 0));
    RepaintSheet(window);
    UpdateWindow(window);
}

void AddStockToSheet(HWND window, PackedStockCode code, bool scroll)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || !AppendSheetRow(sheet, code, false)) return;
    UpdateSheetScrollBars(window);
    if (scroll) SelectSheetRow(window, sheet->rowCount - 1, true);
}

void SelectSheetRows(HWND window, int first, int last)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || sheet->rowCount <= 0) return;
    SelectSheetRowRange(sheet, first, last);
    SelectSheetRow(window, first, false);
}

int GetSheetRowCount(HWND window)
{
    const StockSheet* sheet = SheetOf(window);
    return sheet ? sheet->rowCount : 0;
}

void RedrawSheetsForStock(PackedStockCode code)
{
    HWND windows[256];
    const int count = ListSheetWindows(windows, 256);
    for (int i = 0; i < count; ++i) {
        const StockSheet* sheet = SheetOf(windows[i]);
        const int topRow = SheetTopRow(windows[i]);
        const int last = std::min(LastShownRow(*sheet, topRow), sheet->rowCount - 1);
        for (int row = topRow; row <= last; ++row)
            if (sheet->codes[row] == code) RepaintRow(windows[i], *sheet, row);
    }
}

void HandleDroppedFiles(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t wide[MAX_PATH * 2] = {};
        if (!DragQueryFileW(drop, i, wide, MAX_PATH * 2)) continue;
        char path[kSheetPathBytes];
        if (!WideToCp932(wide, path, sizeof path)) continue;
        const size_t length = strlen(path);
        // Only the lower-case extension counts, as the sheet's own files are named.
        const bool bst = length >= 4 && strcmp(path + length - 4, ".bst") == 0;
        if (bst && IsSheetFile(path)) OpenSheetWindow(path, false);
        else TryOpenSimSheetFile(path);
    }
    DragFinish(drop);
}

namespace {

struct SheetList {
    HWND* out;
    int room;
    int count;
};

BOOL CALLBACK CollectSheetEnumProc(HWND window, LPARAM context)
{
    SheetList* list = reinterpret_cast<SheetList*>(context);
    if (IsSheetWindow(window) && list->count < list->room) list->out[list->count++] = window;
    return TRUE;
}

}  // namespace

int ListSheetWindows(HWND* out, int room)
{
    SheetList list = {out, room, 0};
    EnumThreadWindows(GetCurrentThreadId(), CollectSheetEnumProc, reinterpret_cast<LPARAM>(&list));
    return list.count;
}

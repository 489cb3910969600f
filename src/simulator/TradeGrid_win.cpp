/*
 * Runs the window of a sheet's trade grid: painting, scrolling, sorting, selecting, column
 * resizing and the typed search. Messages enter at AllTradesWndProc, which leaves them to Windows
 * while no sheet belongs to the window, then pass through HandleGridMessage to one handler per
 * kind. Handlers look the sheet up from the window handle, change it and invalidate, and OnPaint
 * reads the result back from the sheet. The first shown row and the sideways offset are kept
 * nowhere but in the scroll bars, so code that moves the view goes through them. Drag state and
 * the current cursor are file-wide, shared by the grids of all sheets.
 */
#include "simulator/SimSheetWindow_win.h"

#include "chart/ChartDrawSupport_win.h"
#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/SheetGrid_win.h"
#include "platform/Ui.h"
#include "platform/PaintBuffer_win.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimulatorHooks.h"
#include "simulator/TradeGrid.h"
#include "simulator/TradeGridTexts.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kGridClass[] = L"ZO2002TSIMALLWINCLASS";
constexpr int kGridWindowExtra = 10;
constexpr int kGridId = 2002;
constexpr int kFindBoxId = 700;
// Values of s_dragMode, where 0 means no drag. They are also passed on to the program through the
// setDragMode hook, so both sides must agree on them.
constexpr int kDragResizeColumn = 16;
constexpr int kDragSelectRows = 17;
constexpr UINT_PTR kDragTimer = 100;
constexpr UINT kDragTimerMs = 150;
constexpr int kFindBoxWidth = 256, kFindBoxHeight = 32;
constexpr int kFindBoxFontHeight = 24;
constexpr int kFindBoxLimit = 120;
constexpr int kFindTextChars = 256;

// Made once in RegisterTradeGridClass and lent to each find box; WM_SETFONT does not hand over
// ownership.
HFONT s_findBoxFont = nullptr;
bool s_classRegistered = false;
bool s_dragTimerRunning = false;
int s_dragMode = 0;
// The column being resized, with its width and the pointer's x at the button press. The column is
// -1 when no resize runs.
int s_resizeColumn = -1, s_resizeStartWidth = 0, s_resizeStartX = 0;
// Null until the first mouse move over a grid picks a cursor; until then WM_SETCURSOR is left to
// the default handling.
HCURSOR s_gridCursor = nullptr;

SimSheetView* ViewOf(HWND grid) { return FindSimSheetView(grid); }
SimSheet* SheetOf(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    return view ? view->sheet : nullptr;
}

// At least 1, because the height is used as a divisor throughout.
int RowHeightOf(const SimSheet& sheet) { return std::max(sheet.rowHeight, 1); }
// Where the scrolling columns begin: the two frozen widths plus the 2-pixel black divider. Widths
// 60 and 120 give 182.
int FrozenRight(const SimSheet& sheet) { return sheet.tradeColumnWidths[0] + sheet.tradeColumnWidths[1] + 2; }

// Frozen columns stay put; the others are moved right by the divider and left by the scroll
// position. With widths 60, 120 and 70 and a scroll position of 50, column 3 starts at 250 + 2 -
// 50 = 202. A scrolled column can therefore lie beneath the frozen ones, which painting and hit
// testing must rule out.
int ColumnLeft(HWND grid, const SimSheet& sheet, int column)
{
    int x = 0;
    for (int c = 0; c < column; ++c) x += sheet.tradeColumnWidths[c];
    if (column >= kTradeFrozenColumns) x += 2 - GetScrollPos(grid, SB_HORZ);
    return x;
}

RECT HeaderCellRect(HWND grid, const SimSheet& sheet, int column)
{
    const int left = ColumnLeft(grid, sheet, column);
    return {left, 0, left + sheet.tradeColumnWidths[column], RowHeightOf(sheet)};
}

// Rows start below the header and its 2-pixel rule. With a row height of 18 and top row 10, row 12
// spans 18 + 2 + 36 = 56 to 74.
RECT RowCellRect(HWND grid, const SimSheet& sheet, int column, int row, int topRow)
{
    const int h = RowHeightOf(sheet);
    const int left = ColumnLeft(grid, sheet, column);
    const int top = h + 2 + (row - topRow) * h;
    return {left, top, left + sheet.tradeColumnWidths[column], top + h};
}

// An upper bound for painting and invalidating, not the last fully visible row: the header's
// height is not taken off. A height of 300 with rows of 18 gives topRow + 16, whose top edge at
// 308 is already below the window.
int LastShownRow(const SimSheet& sheet, int topRow) { return topRow + (sheet.gridHeight - 3) / RowHeightOf(sheet); }

void NoteInput()
{
    if (g_simulatorHooks.noteUserInput) g_simulatorHooks.noteUserInput();
}

// Changes the mode here and in the program together; setting s_dragMode directly would leave the
// two out of step.
void SetDragMode(int mode)
{
    s_dragMode = mode;
    if (g_simulatorHooks.setDragMode) g_simulatorHooks.setDragMode(mode);
}

// Kind 0 is the resize cursor, 1 a title that would sort ascending, 2 one that would sort
// descending, -1 the plain arrow. Without a program cursor both title kinds fall back to the
// arrow. The choice is remembered for WM_SETCURSOR and ReapplyTradeGridCursor.
void SetGridCursor(int kind)
{
    void* program = g_simulatorHooks.columnCursor ? g_simulatorHooks.columnCursor(kind) : nullptr;
    s_gridCursor = program ? static_cast<HCURSOR>(program)
                           : LoadCursorW(nullptr, kind == 0 ? IDC_SIZEWE : IDC_ARROW);
    SetCursor(s_gridCursor);
}

// Must select the same font as OnPaint, or the rows would not fit the text drawn in them.
void MeasureFont(HWND grid, SimSheet* sheet)
{
    HDC dc = GetDC(grid);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont ? g_sharedGdi.uiFont : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(grid, dc);
    // The 4 extra pixels are the 2-pixel insets that DrawCell leaves above and below the text: a
    // font height of 14 without leading gives rows of 18.
    sheet->rowHeight = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading + 4, 1);
    sheet->charWidth = metrics.tmAveCharWidth;
    // The pitch bit is set for a variable-pitch font.
    sheet->capsWidth = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? sheet->charWidth * 3 / 2 : sheet->charWidth;
}

// ------------------------------------------------------------ painting

void FrameCell(HDC dc, RECT cell)
{
    // One pixel past the cell on the right and bottom, since FrameRect excludes those edges.
    // Neighbouring cells thus share one line instead of drawing two.
    RECT frame = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void DrawHeaderCell(HDC dc, const SimSheet& sheet, RECT cell, int column)
{
    char text[kTradeCellTextBytes];
    FormatTradeColumnTitle(sheet, column, text, sizeof text);
    RECT inner = {cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    const std::wstring wide = WideFromCp932(text);
    DrawTextW(dc, wide.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (column == kTradeColumns - 1) cell.right += 1;
    FrameCell(dc, cell);
}

UINT AlignFlag(int align) { return align == kAlignRight ? DT_RIGHT : (align == kAlignCentre ? DT_CENTER : DT_LEFT); }

// Also called for rows below the last trade, so the row must be checked against tradeCount before
// trades is indexed. Frozen cells get no fill of their own and show the background that OnPaint
// laid down.
void DrawCell(HDC dc, const SimSheet& sheet, int column, int row, RECT cell, HBRUSH valueBrush)
{
    char text[kTradeCellTextBytes];
    int align = kAlignLeft;
    const double value = FormatTradeCell(sheet, column, row, text, sizeof text, &align);
    if (column >= kTradeFrozenColumns) FillRect(dc, &cell, valueBrush);
    const int colour = TradeCellColorEntry(value, text, align);
    // A negative entry means no palette colour applies, and the text is black.
    SetTextColor(dc, colour >= 0 ? PaletteColor(colour) : RGB(0, 0, 0));
    RECT inner = {cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    if (text[0]) {
        const std::wstring wide = WideFromCp932(text);
        DrawTextW(dc, wide.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | AlignFlag(align));
    }
    SetTextColor(dc, RGB(0, 0, 0));
    // The frame has to come before the inversion. It repaints the edge shared with the cell drawn
    // earlier; without that, two selected neighbours would invert the line twice and turn it back
    // to grey.
    FrameCell(dc, cell);
    if (row < sheet.tradeCount && sheet.trades[row].selected) {
        RECT inverted = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
        InvertRect(dc, &inverted);
    }
}

void PaintGrid(HWND grid, HDC dc, const SimSheet& sheet, const RECT& client)
{
    const int h = RowHeightOf(sheet);
    const int topRow = TradeGridTopRow(grid);
    const RECT update = {sheet.paintRect[0], sheet.paintRect[1], sheet.paintRect[2], sheet.paintRect[3]};
    const RECT valueArea = {FrozenRight(sheet), 0, client.right, client.bottom};
    SetBkMode(dc, TRANSPARENT);
    HBRUSH valueBrush = CreateSolidBrush(PaletteColor(0));
    for (int c = 0; c < kTradeFrozenColumns; ++c) DrawHeaderCell(dc, sheet, HeaderCellRect(grid, sheet, c), c);
    // Clips the scrolling titles to the right of the divider so that a partly scrolled column
    // cannot paint over the frozen ones. RestoreDC lifts the clip again.
    SaveDC(dc);
    IntersectClipRect(dc, valueArea.left, valueArea.top, valueArea.right, valueArea.bottom);
    for (int c = kTradeFrozenColumns; c < kTradeColumns; ++c) {
        const RECT cell = HeaderCellRect(grid, sheet, c);
        if (cell.right < valueArea.left || cell.left > update.right) continue;
        DrawHeaderCell(dc, sheet, cell, c);
    }
    RestoreDC(dc, -1);
    const int lastShown = LastShownRow(sheet, topRow);
    // Only rows touched by the update rectangle are drawn. With row height 18, top row 10 and an
    // update from y 100 to 200, the first is 10 + 80 / 18 = 14 and the last 10 + 180 / 18 = 20. An
    // update starting in the header gives a negative offset, which the maximum lifts back to the
    // top row.
    const int firstRow = std::max<int>(topRow, topRow + (update.top - h - 2) / h);
    const int lastRow = std::min<int>(lastShown, topRow + std::max<int>(update.bottom - h - 2, 0) / h);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int c = 0; c < kTradeFrozenColumns; ++c)
            DrawCell(dc, sheet, c, row, RowCellRect(grid, sheet, c, row, topRow), valueBrush);
    SaveDC(dc);
    // This clip also starts below the header.
    IntersectClipRect(dc, valueArea.left, h + 2, valueArea.right, valueArea.bottom);
    for (int c = kTradeFrozenColumns; c < kTradeColumns; ++c) {
        const RECT header = HeaderCellRect(grid, sheet, c);
        if (header.right < valueArea.left || header.left > std::min(update.right, client.right)) continue;
        for (int row = firstRow; row <= lastRow; ++row)
            DrawCell(dc, sheet, c, row, RowCellRect(grid, sheet, c, row, topRow), valueBrush);
    }
    RestoreDC(dc, -1);
    DeleteObject(valueBrush);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Drawn last because the cell frames reach one pixel into both gaps.
    const RECT underHeader = {0, h, client.right, h + 2};
    const RECT besideFrozen = {FrozenRight(sheet) - 2, 0, FrozenRight(sheet), client.bottom};
    FillRect(dc, &underHeader, black);
    FillRect(dc, &besideFrozen, black);
    const RECT band = {0, 0, client.right + 1, h + 2};
    FrameRect(dc, &band, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void OnPaint(HWND grid)
{
    SimSheet* sheet = SheetOf(grid);
    RECT update = {};
    // Must precede BeginPaint, which validates the window and leaves the update region empty.
    GetUpdateRect(grid, &update, FALSE);
    PAINTSTRUCT paint;
    HDC windowDc = BeginPaint(grid, &paint);
    // BeginPaint and EndPaint are needed even with nothing to draw; otherwise the region stays
    // invalid and WM_PAINT keeps coming.
    if (!sheet) {
        EndPaint(grid, &paint);
        return;
    }
    sheet->paintRect[0] = update.left;
    sheet->paintRect[1] = update.top;
    sheet->paintRect[2] = update.right;
    sheet->paintRect[3] = update.bottom;
    RECT client;
    GetClientRect(grid, &client);
    PaintBuffer buffer;
    HDC dc = OpenPaintBuffer(windowDc, client, &buffer);
    // Covers the whole client area, as WM_ERASEBKGND does nothing and the frozen cells and titles
    // draw no background.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, g_sharedGdi.uiFont ? g_sharedGdi.uiFont : GetStockObject(DEFAULT_GUI_FONT));
    PaintGrid(grid, dc, *sheet, client);
    SelectObject(dc, oldFont);
    ClosePaintBuffer(&buffer, &update);
    EndPaint(grid, &paint);
}

void RepaintRow(HWND grid, const SimSheet& sheet, int row)
{
    const int topRow = TradeGridTopRow(grid);
    if (row < topRow || row > LastShownRow(sheet, topRow)) return;
    const int h = RowHeightOf(sheet);
    // The extra pixel at the bottom takes in the frame line shared with the next row. For row 12
    // under top row 10 with height 18 this is 56 to 75.
    const RECT rect = {0, h + 2 + (row - topRow) * h, sheet.gridWidth, h + 2 + (row - topRow + 1) * h + 1};
    InvalidateRect(grid, &rect, FALSE);
}

// ------------------------------------------------------------ scrolling

void SetTopRow(HWND grid, int row) { SetScrollPos(grid, SB_VERT, std::max(row, 0), TRUE); }

// The grid's geometry as the shared mechanics take it.
GridGeometry GeometryOf(HWND grid)
{
    // Dereferenced without a test: callers must have a sheet, which AllTradesWndProc ensures for
    // the message handlers.
    const SimSheet& sheet = *SheetOf(grid);
    return GridGeometry{RowHeightOf(sheet), sheet.gridWidth, sheet.gridHeight, FrozenRight(sheet)};
}

// A positive delta moves towards later rows.
void ScrollTradeLines(HWND grid, int delta) { ScrollGridRows(grid, GeometryOf(grid), delta); }

void OnVScroll(HWND grid, int request) { OnGridVScroll(grid, GeometryOf(grid), request); }

void OnHScroll(HWND grid, int request) { OnGridHScroll(grid, GeometryOf(grid), request); }

// ------------------------------------------------------------ hit tests

int HitTestHeaderCell(HWND grid, const SimSheet& sheet, int column, int x, int* out)
{
    // Column 0 has no column to its left, and the first scrolling column's left edge slides
    // beneath the divider, so neither offers a grip there.
    const bool hasLeftGrip = column != 0 && column != kTradeFrozenColumns;
    return HitTestGridHeaderCell(HeaderCellRect(grid, sheet, column), column, hasLeftGrip, x, out);
}

// Puts a column in out for a border or title hit and a row for a row hit. Row drags pass
// withHeader as false, so a pointer up in the header still resolves to a row.
int GridHitTest(HWND grid, int x, int y, int* out, bool withHeader)
{
    const SimSheet& sheet = *SheetOf(grid);
    // The test for y >= 0 is not redundant: division truncates towards zero, so y = -5 would also
    // give 0, and captured mouse moves do report negative positions.
    if (withHeader && y / RowHeightOf(sheet) == 0 && y >= 0) {
        // Only the group of columns visible at x is searched, since scrolled columns may lie
        // hidden under the frozen ones and would match too.
        const bool values = x >= FrozenRight(sheet);
        const int first = values ? kTradeFrozenColumns : 0, last = values ? kTradeColumns : kTradeFrozenColumns;
        for (int c = first; c < last; ++c)
            if (const int hit = HitTestHeaderCell(grid, sheet, c, x, out)) return hit;
        return kGridHitNone;
    }
    *out = GridRowAt(grid, GeometryOf(grid), y);
    return kGridHitRow;
}

// ------------------------------------------------------------ mouse

void StartRowDrag(HWND grid)
{
    // OnCaptureChanged undoes the timer and the mode, so the drag also stops when another window
    // takes the capture.
    SetDragMode(kDragSelectRows);
    SetCapture(grid);
    SetTimer(grid, kDragTimer, kDragTimerMs, nullptr);
    s_dragTimerRunning = true;
}

// A toggling click affects one row, repaints just that and starts no drag. Other clicks may change
// the selection of many rows, so the whole grid is repainted and the drag begins.
void OnRowClick(HWND grid, int row, bool ctrl, bool shift)
{
    SimSheet* sheet = SheetOf(grid);
    const TradeClick click = ClickTradeRow(sheet, row, ctrl, shift);
    if (click == TradeClick::Toggled) {
        RepaintRow(grid, *sheet, row);
        UpdateWindow(grid);
        return;
    }
    RepaintTradeGrid(grid);
    StartRowDrag(grid);
    UpdateWindow(grid);
}

// A new trade order marks the sheet as modified and realSimStale, and the view returns to the
// first row.
void AfterSort(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    view->realSimStale = true;
    view->sheet->modified = 1;
    SetTopRow(grid, 0);
    UpdateTradeScrollRanges(grid);
    RepaintTradeGrid(grid);
}

// The wait and arrow cursors are set without touching s_gridCursor, so the remembered cursor
// returns with the next WM_SETCURSOR. If SortTradesBy reports false, the sheet is not marked and
// the view stays where it is.
void Sort(HWND grid, int column, bool ascending)
{
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const bool sorted = SortTradesBy(SheetOf(grid), column, ascending);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (sorted) AfterSort(grid);
}

void OnLButtonDown(HWND grid, int x, int y)
{
    HideTradeFindBox(grid);
    SetFocus(grid);
    SimSheet* sheet = SheetOf(grid);
    int at = 0;
    switch (GridHitTest(grid, x, y, &at, true)) {
    case kGridHitBorder:
        s_resizeColumn = at;
        s_resizeStartWidth = sheet->tradeColumnWidths[at];
        s_resizeStartX = x;
        SetDragMode(kDragResizeColumn);
        SetCapture(grid);
        SetTimer(grid, kDragTimer, kDragTimerMs, nullptr);
        s_dragTimerRunning = true;
        break;
    // GetKeyState is negative while the key is down, so a plain click sorts ascending and a click
    // with Ctrl descending.
    case kGridHitHeader: Sort(grid, at, GetKeyState(VK_CONTROL) >= 0); break;
    case kGridHitRow: OnRowClick(grid, at, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0); break;
    default: break;
    }
    UpdateSimSheetMenu(FindSimSheetWindow(grid));
}

void OnMouseMove(HWND grid, int x, int y, bool left)
{
    SimSheet* sheet = SheetOf(grid);
    if (s_dragMode == kDragResizeColumn && left && s_resizeColumn >= 0) {
        // Always reckoned from the start of the drag, so being held at a limit adds no drift. A
        // start width of 80 pressed at x 200 becomes 110 at x 230, if the limits allow it.
        const int width = std::clamp(s_resizeStartWidth + x - s_resizeStartX, kTradeMinWidth, kTradeMaxWidth);
        if (width == sheet->tradeColumnWidths[s_resizeColumn]) return;
        sheet->tradeColumnWidths[s_resizeColumn] = width;
        UpdateTradeScrollRanges(grid);
        InvalidateRect(grid, nullptr, FALSE);
        UpdateWindow(grid);
        return;
    }
    if (s_dragMode == kDragSelectRows && left) {
        int row = 0;
        // The range runs from the anchor to the row under the pointer; without an anchor the
        // selection is left alone.
        if (GridHitTest(grid, x, y, &row, false) == kGridHitRow && sheet->anchorRow >= 0) {
            SelectTradeRange(sheet, sheet->anchorRow, row);
            RepaintTradeGrid(grid);
        }
        UpdateWindow(grid);
        return;
    }
    // With a button held or a drag running, the cursor keeps the shape it had.
    if (left || s_dragMode) return;
    int at = 0;
    const int hit = GridHitTest(grid, x, y, &at, true);
    if (hit == kGridHitBorder) SetGridCursor(0);
    else if (hit == kGridHitHeader) SetGridCursor(GetKeyState(VK_CONTROL) < 0 ? 2 : 1);
    else SetGridCursor(-1);
}

// The mode is cleared first because ReleaseCapture sends WM_CAPTURECHANGED at once.
// OnCaptureChanged then only stops the timer and does not report the end of the drag a second
// time.
void EndDrag(HWND grid)
{
    if (!s_dragMode) return;
    SetDragMode(0);
    s_resizeColumn = -1;
    ReleaseCapture();
}

// The timer keeps a drag going while the pointer rests outside the rows.
void OnDragTimer(HWND grid)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(grid, &point);
    OnMouseMove(grid, point.x, point.y, GetKeyState(VK_LBUTTON) < 0);
}

void OnCaptureChanged(HWND grid)
{
    if (s_dragTimerRunning) KillTimer(grid, kDragTimer);
    s_dragTimerRunning = false;
    if (s_dragMode) SetDragMode(0);
}

void ShowTradeOnChart(HWND grid, int row) { ShowSheetTradeOnChart(FindSimSheetWindow(grid), row); }

// Blank rows below the last trade count as row hits too; ShowSheetTradeOnChart turns away their
// index.
void OnDoubleClick(HWND grid, int x, int y)
{
    int row = 0;
    if (GridHitTest(grid, x, y, &row, true) == kGridHitRow) ShowTradeOnChart(grid, row);
}

// ------------------------------------------------------------ keys and the find box

void OnKeyDown(HWND grid, WPARAM key)
{
    HideTradeFindBox(grid);
    switch (key) {
    case VK_PRIOR: OnVScroll(grid, SB_PAGEUP); break;
    case VK_NEXT: OnVScroll(grid, SB_PAGEDOWN); break;
    case VK_HOME: OnVScroll(grid, SB_TOP); break;
    case VK_END: OnVScroll(grid, SB_BOTTOM); break;
    case VK_UP: OnVScroll(grid, SB_LINEUP); break;
    case VK_DOWN: OnVScroll(grid, SB_LINEDOWN); break;
    case VK_LEFT: OnHScroll(grid, SB_LINELEFT); break;
    case VK_RIGHT: OnHScroll(grid, SB_LINERIGHT); break;
    default: break;
    }
}

void OnChar(HWND grid, WPARAM character, LPARAM flags)
{
    if (character < 33) return;   // controls, Backspace, Tab, CR, LF and space
    SimSheetView* view = ViewOf(grid);
    if (!view || !view->findBox) return;
    if (!view->sheet->findBoxShown) {
        // Centres the box in the grid: at 800 x 600 its corner is at 272, 284.
        const int cx = view->sheet->gridWidth / 2, cy = view->sheet->gridHeight / 2;
        MoveWindow(view->findBox, cx - kFindBoxWidth / 2, cy - kFindBoxHeight / 2, kFindBoxWidth, kFindBoxHeight, TRUE);
        SetWindowTextW(view->findBox, L"");
        ShowWindow(view->findBox, SW_SHOW);
        SetFocus(view->findBox);
        view->sheet->findBoxShown = 1;
    }
    // Hands over the character that opened the box, which would otherwise be lost. Later ones go
    // straight to the box, as it now has the focus.
    SendMessageW(view->findBox, WM_CHAR, character, flags);
}

// The format must take exactly one string. A longer result is cut to fit the buffer.
void TellGrid(HWND grid, const char* format, const char* argument)
{
    char text[600];
    snprintf(text, sizeof text, format, argument);
    ShowMessageText(grid, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

// Returns false and leaves the selection alone when no trade has the code.
bool SelectTradeOfCode(HWND grid, PackedStockCode code)
{
    SimSheet* sheet = SheetOf(grid);
    const int row = FindTradeIndexByCode(*sheet, code);
    if (row < 0) return false;
    SelectOnlyTrade(sheet, row);
    const int top = TradeGridTopRow(grid);
    // Whole rows that fit below the header: a height of 300 with rows of 18 gives 280 / 18 = 15.
    // The view moves only if the trade lies outside them, and then keeps two rows above it: row 40
    // makes 38 the top row.
    const int fullyShown = std::max((sheet->gridHeight - RowHeightOf(*sheet) - 2) / RowHeightOf(*sheet), 1);
    if (row < top || row >= top + fullyShown) SetTopRow(grid, std::max(row - 2, 0));
    RepaintTradeGrid(grid);
    UpdateSimSheetMenu(FindSimSheetWindow(grid));
    return true;
}

void FindTypedStock(HWND grid, const char* text)
{
    PackedStockCode code = 0;
    // Without the hook every text counts as unmatched.
    const TypedStock typed = g_simulatorHooks.resolveTypedStock ? g_simulatorHooks.resolveTypedStock(grid, text, &code)
                                                                : TypedStock::NoMatch;
    if (typed == TypedStock::Cancelled) return;
    if (typed == TypedStock::Code) {
        if (!SelectTradeOfCode(grid, code)) TellGrid(grid, kTextTradeCodeNotFound, StockCodeToText(code));
        return;
    }
    // Unless the text itself was a code, the message quotes what was typed. The short circuit
    // keeps an unmatched text from searching with code 0.
    if (typed == TypedStock::NoMatch || !SelectTradeOfCode(grid, code)) TellGrid(grid, kTextTradeNameNotFound, text);
}

// Stands in front of the edit control's own procedure: Esc and Enter are handled here and the rest
// goes on to findBoxProc.
LRESULT CALLBACK TradeFindEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND grid = GetParent(edit);
    SimSheetView* view = ViewOf(grid);
    if (!view) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        HideTradeFindBox(grid);
        SetFocus(grid);
        return 0;
    }
    if (message == WM_CHAR && (wParam == '\r' || wParam == '\n' || wParam == 27)) {
        // The character that follows the Esc key press; the box was already hidden on WM_KEYDOWN.
        if (wParam == 27) return 0;
        wchar_t wide[kFindTextChars] = {};
        GetWindowTextW(edit, wide, kFindTextChars);
        // Hidden and unfocused before the search, which may open a message box over the grid.
        HideTradeFindBox(grid);
        SetFocus(grid);
        // Two bytes per character are enough, as CP932 uses no more.
        char text[kFindTextChars * 2] = {};
        if (wide[0] && WideToCp932(wide, text, sizeof text)) FindTypedStock(grid, text);
        return 0;
    }
    return CallWindowProcW(view->findBoxProc, edit, message, wParam, lParam);
}

void CreateFindBox(HWND grid, SimSheetView* view)
{
    // Created hidden with a placeholder size; OnChar places it when typing starts. If creation
    // fails, findBox stays null and typing does nothing.
    view->findBox = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, 0, 0, 100, 100,
                                    grid, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFindBoxId)),
                                    GetModuleHandleW(nullptr), nullptr);
    if (!view->findBox) return;
    SendMessageW(view->findBox, WM_SETFONT, reinterpret_cast<WPARAM>(s_findBoxFont), FALSE);
    SendMessageW(view->findBox, EM_LIMITTEXT, kFindBoxLimit, 0);
    // Keeps the previous procedure, without which TradeFindEditProc could not pass messages on.
    view->findBoxProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(view->findBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TradeFindEditProc)));
}

// ------------------------------------------------------------ the window

void OnSize(HWND grid, LPARAM size)
{
    SimSheet* sheet = SheetOf(grid);
    if (!sheet) return;
    sheet->gridWidth = LOWORD(size);
    sheet->gridHeight = HIWORD(size);
    UpdateTradeScrollRanges(grid);
}

// The messages reported to the program as user activity. WM_TIMER is not among them, so the moves
// a drag timer replays do not count.
bool IsInputMessage(UINT message)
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
    case WM_MOUSEWHEEL: return true;
    default: return false;
    }
}

LRESULT HandleGridMessage(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sign-extended, because positions left of or above the grid are negative during capture. The
    // values mean something only for the mouse button and move messages.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_SIZE: OnSize(grid, lParam); return 0;
    case WM_PAINT: OnPaint(grid); return 0;
    // Claims the background as erased to avoid flicker.
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        if (HandleSimSheetCommand(FindSimSheetWindow(grid), LOWORD(wParam))) return 0;
        return DefWindowProcW(grid, message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(grid, wParam); return 0;
    case WM_CHAR: OnChar(grid, wParam, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(grid, x, y, (wParam & MK_LBUTTON) != 0); return 0;
    // Three rows per message, whatever the size of the wheel step.
    case WM_MOUSEWHEEL: ScrollTradeLines(grid, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3); return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && s_gridCursor) {
            SetCursor(s_gridCursor);
            return TRUE;
        }
        return DefWindowProcW(grid, message, wParam, lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(grid, x, y); return 0;
    case WM_LBUTTONUP:
        EndDrag(grid);
        UpdateSimSheetMenu(FindSimSheetWindow(grid));
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: OnDoubleClick(grid, x, y); return 0;
    case WM_RBUTTONDOWN: HideTradeFindBox(grid); return 0;
    case WM_RBUTTONUP: {
        int column = 0;
        // A right click on a title sorts descending; one on a column border or a row does nothing.
        if (y >= 0 && y < RowHeightOf(*SheetOf(grid)) && GridHitTest(grid, x, y, &column, true) == kGridHitHeader) {
            Sort(grid, column, false);
            UpdateSimSheetMenu(FindSimSheetWindow(grid));
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kDragTimer) OnDragTimer(grid);
        return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(grid); return 0;
    case WM_HSCROLL: OnHScroll(grid, LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(grid, LOWORD(wParam)); return 0;
    default: return DefWindowProcW(grid, message, wParam, lParam);
    }
}

// The test for a sheet comes first because the handlers below use it mostly unchecked; messages
// during creation may arrive before the window can be matched to one. Activity is noted after the
// message has been handled.
LRESULT CALLBACK AllTradesWndProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!SheetOf(grid)) return DefWindowProcW(grid, message, wParam, lParam);
    const LRESULT result = HandleGridMessage(grid, message, wParam, lParam);
    if (IsInputMessage(message)) NoteInput();
    return result;
}

}  // namespace

// May be called repeatedly: success is remembered, and a failed registration is tried again next
// time. The font is made once, whatever the outcome.
bool RegisterTradeGridClass()
{
    if (s_classRegistered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes Windows send the double-click messages; the redraw styles repaint
    // the whole grid on a change of size.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = AllTradesWndProc;
    wc.cbWndExtra = kGridWindowExtra;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kGridClass;
    s_classRegistered = RegisterClassExW(&wc) != 0;
    if (!s_findBoxFont) {
        LOGFONTW font = {};
        font.lfHeight = kFindBoxFontHeight;
        font.lfCharSet = SHIFTJIS_CHARSET;
        s_findBoxFont = CreateFontIndirectW(&font);
    }
    return s_classRegistered;
}

HWND CreateTradeGrid(HWND sheetWindow, HWND parent)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || !RegisterTradeGridClass()) return nullptr;
    HWND grid = CreateWindowExW(WS_EX_CLIENTEDGE, kGridClass, L"hAllWin", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                0, 0, 100, 100, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGridId)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!grid) return nullptr;
    // The row height must be known before scroll ranges or hit tests are reckoned with it.
    MeasureFont(grid, view->sheet);
    CreateFindBox(grid, view);
    RECT client;
    GetClientRect(grid, &client);
    // Stored directly, so the size is right whether or not OnSize handled a WM_SIZE during
    // creation.
    view->sheet->gridWidth = client.right;
    view->sheet->gridHeight = client.bottom;
    return grid;
}

// Must run after changes to the trade count, column widths or window size. SetScrollInfo also
// pulls the current position back into the new range, which keeps the top row valid when trades
// disappear.
void UpdateTradeScrollRanges(HWND grid)
{
    SimSheet* sheet = SheetOf(grid);
    if (!sheet) return;
    HWND window = FindSimSheetWindow(grid);
    // A minimised window has no useful size, so the last ranges are kept.
    if (window && IsIconic(window)) return;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    // Leaves blank rows after the last trade. With 100 trades, a height of 300 and rows of 18, the
    // range ends at 103 and the page is 14, so the top row can reach 103 - 14 + 1 = 90 and the
    // last trade, row 99, is shown whole.
    info.nMax = sheet->tradeCount + 3;
    info.nPage = static_cast<UINT>(std::max(sheet->gridHeight / RowHeightOf(*sheet) - 2, 1));
    SetScrollInfo(grid, SB_VERT, &info, TRUE);
    sheet->tradeScrollWidth = SumTradeScrollWidth(*sheet);
    // The range includes its end, hence the 1 taken off.
    info.nMax = std::max(sheet->tradeScrollWidth - 1, 0);
    info.nPage = static_cast<UINT>(
        std::max(sheet->gridWidth - sheet->tradeColumnWidths[1] - sheet->tradeColumnWidths[0] - 5, 1));
    SetScrollInfo(grid, SB_HORZ, &info, TRUE);
    if (window) UpdateSimSheetMenu(window);
}

void RepaintTradeGrid(HWND grid)
{
    if (grid) InvalidateRect(grid, nullptr, FALSE);
}

// Does not move the focus; callers that hide a focused box set it back to the grid themselves. The
// text stays, selected, until OnChar empties the box on its next showing.
void HideTradeFindBox(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    if (!view || !view->findBox) return;
    view->sheet->findBoxShown = 0;
    ShowWindow(view->findBox, SW_HIDE);
    SendMessageW(view->findBox, EM_SETSEL, 0, -1);
}

int TradeGridTopRow(HWND grid) { return GetScrollPos(grid, SB_VERT); }

void ShowSheetTradeOnChart(HWND sheetWindow, int tradeIndex)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || tradeIndex < 0 || tradeIndex >= view->sheet->tradeCount) return;
    const TradeRecord& trade = view->sheet->trades[tradeIndex];
    // Set before the hook runs, so that drawing done during the call already finds it, and cleared
    // again when the chart could not be shown.
    g_tradeHighlight = TradeHighlightOf(trade);
    if (!g_simulatorHooks.showTradeOnChart ||
        !g_simulatorHooks.showTradeOnChart(trade.code, trade.entryDate, trade.exitDate))
        g_tradeHighlight = {};
}

void ReapplyTradeGridCursor()
{
    HWND front = GetForegroundWindow();
    // Goes on only if the foreground window is itself a sheet window and no drag is running.
    if (!s_gridCursor || s_dragMode || !front || FindSimSheetWindow(front) != front) return;
    POINT point;
    GetCursorPos(&point);
    HWND under = WindowFromPoint(point);
    wchar_t name[64] = {};
    if (!under || !GetClassNameW(under, name, 64) || wcscmp(name, kGridClass) != 0) return;
    // The hit test leaves out the grid's scroll bars and border, which keep their own cursors.
    if (FindSimSheetWindow(under) == front &&
        SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTCLIENT)
        SetCursor(s_gridCursor);
}

int CountShownSelectedTrades(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    // Selected trades count only while shownView is 0.
    if (!view || view->sheet->shownView != 0) return 0;
    return CountSelectedTrades(*view->sheet);
}

void CopySelectedTrades(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || view->sheet->tradeCount < 1) {
        BeepRefusal();
        return;
    }
    // A first call without a buffer returns the size needed, including the closing zero, which is
    // why the hook is told needed - 1.
    const size_t needed = FormatSelectedTradesText(*view->sheet, nullptr, 0);
    char* text = static_cast<char*>(malloc(needed));
    if (!text) {
        ShowMessageText(sheetWindow, kTextTradeCopyNoMemory, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FormatSelectedTradesText(*view->sheet, text, needed);
    // The text is only lent: it is freed right after the call, so the hook must not keep the
    // pointer.
    if (g_simulatorHooks.putTextOnClipboard) g_simulatorHooks.putTextOnClipboard(sheetWindow, text, needed - 1);
    else BeepRefusal();
    free(text);
}

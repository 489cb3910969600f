/*
 * Carries out scrolling, painting, drags and the find box for grids whose columns and texts belong
 * to the caller. The scroll position lives in the window's own scroll bars: a request is turned
 * into a target, the bar is set and read back, and the picture moves by what the bar really moved.
 * A paint runs BeginGridPaint, PaintGrid, EndGridPaint, with each cell handed to the caller's
 * painter. A drag lives in the caller's GridDrag and ends in EndGridDragOnCaptureLost, whether the
 * button or a lost capture ends it.
 */
#include "platform/SheetGrid_win.h"

#include "platform/Cp932_win.h"
#include "platform/Ui.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr UINT kDragTimerMs = 150;
constexpr int kFindBoxWidth = 256, kFindBoxHeight = 32;
constexpr int kFindBoxFontHeight = 24;
constexpr int kFindBoxLimit = 120;
// Larger than kFindBoxLimit, so whatever the user can type fits with its terminator.
constexpr int kFindTextChars = 256;

// Made with the first find box and shared by later ones, so closing a box must not delete it.
HFONT s_findBoxFont = nullptr;

HBRUSH GreyBrush() { return static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)); }

GridScrollBar ScrollBarOf(HWND window, int bar)
{
    // SIF_ALL includes the full thumb track position, which a scroll message carries in 16 bits
    // only. Zeroed first, so a failed call yields a bar of zeros.
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    return {info.nPos, static_cast<int>(info.nPage), info.nMin, info.nMax, info.nTrackPos};
}

// Rows firstRow..lastRow, both included, in whole-list numbers; -1..-1 stands for the header.
struct CellRun {
    int firstRow, lastRow, topRow;
    const RECT* update;
    HBRUSH valueFill;
    GridCellPainter paint;
    void* context;
};

void PaintColumns(HDC dc, const GridLayout& grid, const CellRun& run, int firstColumn, int lastColumn)
{
    for (int c = firstColumn; c < lastColumn; ++c) {
        // Scrolling columns outside the update area are skipped; frozen ones are drawn on each
        // paint.
        if (c >= grid.frozen && !GridColumnReaches(grid, c, run.update->left, run.update->right)) continue;
        for (int row = run.firstRow; row <= run.lastRow; ++row) {
            const GridRect rect = row < 0 ? GridHeaderCell(grid, c) : GridRowCell(grid, c, row - run.topRow);
            run.paint(GridCell{dc, c, row, RectOfGrid(rect), c >= grid.frozen ? run.valueFill : nullptr, run.context});
        }
    }
}

// The frozen columns, then the scrolling ones clipped right of them, from
// top down to bottom.
void PaintRun(HDC dc, const GridLayout& grid, const CellRun& run, int top, int bottom)
{
    PaintColumns(dc, grid, run, 0, grid.frozen);
    // A partly scrolled column would draw over the frozen ones without this clip. Saving and
    // restoring the DC keeps it from affecting later runs and the bars.
    SaveDC(dc);
    IntersectClipRect(dc, GridValuesLeft(grid), top, grid.clientWidth, bottom);
    PaintColumns(dc, grid, run, grid.frozen, grid.count);
    RestoreDC(dc, -1);
}

// Drawn after the cells, so the bars cover frame lines that reach into them.
void DrawGridBars(HDC dc, const GridLayout& grid)
{
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const int h = grid.rowHeight;
    const RECT underHeader = {0, h, grid.clientWidth, h + kGridHeaderBar};
    FillRect(dc, &underHeader, black);
    const int valuesLeft = GridValuesLeft(grid);
    const RECT besideFrozen = {valuesLeft - grid.frozenGap, 0, valuesLeft, grid.clientHeight};
    FillRect(dc, &besideFrozen, black);
}

}  // namespace

// ------------------------------------------------------------ scrolling

int GridTopRow(HWND window) { return GetScrollPos(window, SB_VERT); }

int GridScrollX(HWND window) { return GetScrollPos(window, SB_HORZ); }

// Negative rows are held at 0 here; SetScrollPos itself holds the row to the top end of the bar's
// range.
void SetGridTopRow(HWND window, int row) { SetScrollPos(window, SB_VERT, std::max(row, 0), TRUE); }

void ScrollGridRows(HWND window, const GridLayout& grid, int delta)
{
    const int before = GridTopRow(window);
    SetGridTopRow(window, before + delta);
    // Read back because the bar may have stopped short of before + delta. The pixels must move by
    // the same distance, or picture and position would disagree.
    const int after = GridTopRow(window);
    if (after == before) return;
    RECT rows = {0, grid.rowHeight + kGridHeaderBar, grid.clientWidth, grid.clientHeight};
    // From row 5 to row 8 at height 20 the shift is -60, so the picture moves up. Only the
    // uncovered strip is invalidated.
    ScrollWindowEx(window, 0, (before - after) * grid.rowHeight, &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(window);
}

void OnGridVScroll(HWND window, const GridLayout& grid, int request)
{
    const GridScrollBar bar = ScrollBarOf(window, SB_VERT);
    int target = 0;
    if (GridVerticalTarget(bar, request, &target)) ScrollGridRows(window, grid, target - bar.position);
}

void OnGridHScroll(HWND window, const GridLayout& grid, int request)
{
    const GridScrollBar bar = ScrollBarOf(window, SB_HORZ);
    int target = 0;
    if (!GridHorizontalTarget(bar, request, &target)) return;
    SetScrollPos(window, SB_HORZ, target, TRUE);
    const int after = GridScrollX(window);
    if (after == bar.position) return;
    // Starts at the top of the window, not below the header, because the header cells scroll
    // sideways with their columns.
    RECT values = {GridValuesLeft(grid), 0, grid.clientWidth, grid.clientHeight};
    ScrollWindowEx(window, bar.position - after, 0, &values, &values, nullptr, nullptr, SW_INVALIDATE);
    // Paints before returning, so the window's paint must take scrollX from the bar; the layout
    // passed in still holds the old one.
    UpdateWindow(window);
}

// A handled key returns true even when the grid is already at its end and nothing moves.
bool ScrollGridByKey(HWND window, const GridLayout& grid, WPARAM key)
{
    switch (key) {
    case VK_PRIOR: OnGridVScroll(window, grid, SB_PAGEUP); return true;
    case VK_NEXT: OnGridVScroll(window, grid, SB_PAGEDOWN); return true;
    case VK_HOME: OnGridVScroll(window, grid, SB_TOP); return true;
    case VK_END: OnGridVScroll(window, grid, SB_BOTTOM); return true;
    case VK_UP: OnGridVScroll(window, grid, SB_LINEUP); return true;
    case VK_DOWN: OnGridVScroll(window, grid, SB_LINEDOWN); return true;
    case VK_LEFT: OnGridHScroll(window, grid, SB_LINELEFT); return true;
    case VK_RIGHT: OnGridHScroll(window, grid, SB_LINERIGHT); return true;
    default: return false;
    }
}

int GridRowAt(HWND window, const GridLayout& grid, int y)
{
    const GridRowReach reach = GridRowReachAt(grid, y);
    if (reach.scrollFirst) ScrollGridRows(window, grid, reach.scrollFirst);
    const int row = reach.line + GridTopRow(window);
    if (reach.scrollAfter) ScrollGridRows(window, grid, reach.scrollAfter);
    return row;
}

int HitGrid(HWND window, const GridLayout& grid, int x, int y, bool withHeader, int* out)
{
    // Without withHeader, a point on the header counts as above the rows and can scroll the grid
    // up.
    if (withHeader && y >= 0 && y < grid.rowHeight) return HitGridHeader(grid, x, out);
    *out = GridRowAt(window, grid, y);
    return kGridHitRow;
}

void SetGridScrollRanges(HWND window, const GridLayout& grid, int rowCount, int scrollWidth)
{
    const GridPages pages = GridScrollPages(grid);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    // With 100 rows the range is 0..103; a page of 20 then lets the top row go up to 103 - 20 + 1
    // = 84.
    info.nMax = rowCount + 3;
    info.nPage = static_cast<UINT>(pages.rows);
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    // The range includes both ends, so a width of 500 gives 0..499. The structure is reused, and
    // its mask leaves the position out.
    info.nMax = std::max(scrollWidth - 1, 0);
    info.nPage = static_cast<UINT>(pages.width);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
}

void RepaintGridRow(HWND window, const GridLayout& grid, int row)
{
    const int topRow = GridTopRow(window);
    if (row < topRow || row > GridLastShownRow(grid, topRow)) return;
    const GridRect line = GridRowCell(grid, 0, row - topRow);
    // One pixel more takes in the frame's bottom line, which lies just outside the cell.
    const RECT rect = {0, line.top, grid.clientWidth, line.bottom + 1};
    InvalidateRect(window, &rect, FALSE);
}

// ------------------------------------------------------------ painting

HDC BeginGridPaint(HWND window, HFONT font, GridPaint* paint)
{
    paint->update = {};
    // Must come before BeginPaint, which validates the window and leaves no update area to ask
    // for.
    GetUpdateRect(window, &paint->update, FALSE);
    HDC windowDc = BeginPaint(window, &paint->paint);
    GetClientRect(window, &paint->client);
    paint->dc = OpenPaintBuffer(windowDc, paint->client, &paint->buffer);
    FillRect(paint->dc, &paint->client, GetSysColorBrush(COLOR_BTNFACE));
    paint->oldFont = SelectObject(paint->dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(paint->dc, TRANSPARENT);
    return paint->dc;
}

void EndGridPaint(HWND window, GridPaint* paint)
{
    // The caller's font is taken out of the DC before the buffer goes, and the buffer is closed
    // while the window's DC is still valid.
    SelectObject(paint->dc, paint->oldFont);
    ClosePaintBuffer(&paint->buffer, &paint->update);
    EndPaint(window, &paint->paint);
}

void DrawGridText(HDC dc, const char* text, RECT rect, UINT align, int insetX, int insetY)
{
    // Empty text is skipped; a null pointer is not allowed.
    if (!text[0]) return;
    const std::wstring wide = WideFromCp932(text);
    RECT inner = {rect.left + insetX, rect.top + insetY, rect.right - insetX, rect.bottom - insetY};
    // DT_NOPREFIX shows an ampersand as it is; DT_VCENTER works only together with DT_SINGLELINE.
    DrawTextW(dc, wide.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
}

void FrameGridCell(HDC dc, RECT cell, HBRUSH brush)
{
    // FrameRect leaves out the right and bottom edges, so a cell from 0 to 50 gets its right line
    // at x = 50.
    RECT frame = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    FrameRect(dc, &frame, brush);
}

void DrawGridCell(const GridCell& cell, const char* text, UINT align, COLORREF colour, bool selected)
{
    if (cell.valueFill) FillRect(cell.dc, &cell.rect, cell.valueFill);
    SetTextColor(cell.dc, colour);
    DrawGridText(cell.dc, text, cell.rect, align, 2, 2);
    // Back to black, since DrawGridHeaderCell sets no colour of its own.
    SetTextColor(cell.dc, RGB(0, 0, 0));
    FrameGridCell(cell.dc, cell.rect, GreyBrush());
    if (!selected) return;
    // Inverted last and as wide as the frame, so text, fill and frame lines all turn over.
    RECT inverted = {cell.rect.left, cell.rect.top, cell.rect.right + 1, cell.rect.bottom + 1};
    InvertRect(cell.dc, &inverted);
}

// The 4 is twice the inset in DrawGridCell; the two must change together.
int GridTextRoom(const GridCell& cell) { return cell.rect.right - cell.rect.left - 4; }

void DrawGridHeaderCell(const GridCell& cell, const char* title)
{
    DrawGridText(cell.dc, title, cell.rect, DT_LEFT, 2, 2);
    FrameGridCell(cell.dc, cell.rect, GreyBrush());
}

void PaintGrid(HDC dc, const GridLayout& grid, int topRow, const RECT& update, COLORREF valueColour,
               GridCellPainter paint, void* context)
{
    HBRUSH valueFill = CreateSolidBrush(valueColour);
    // The clip ends one pixel below the header row to let the frame's bottom line through.
    PaintRun(dc, grid, CellRun{-1, -1, 0, &update, valueFill, paint, context}, 0, grid.rowHeight + 1);
    const GridRows rows = GridRowsToPaint(grid, topRow, update.top, update.bottom);
    PaintRun(dc, grid, CellRun{rows.first, rows.last, topRow, &update, valueFill, paint, context},
             grid.rowHeight + kGridHeaderBar, grid.clientHeight);
    // The brush lasts for this call only, so a painter must not keep valueFill.
    DeleteObject(valueFill);
    DrawGridBars(dc, grid);
}

// ------------------------------------------------------------ drags

void BeginGridResize(HWND window, GridDrag* drag, int column, int width, int x)
{
    *drag = {kGridResizing, column, width, x, false, drag->announce};
    // The state is already stored when the callback runs, and the assignment above carried
    // announce over.
    if (drag->announce) drag->announce(drag->kind);
    SetCapture(window);
}

void BeginGridRowDrag(HWND window, GridDrag* drag)
{
    *drag = {kGridSelecting, -1, 0, 0, true, drag->announce};
    if (drag->announce) drag->announce(drag->kind);
    SetCapture(window);
    // A resting pointer sends no mouse moves; the timer's ticks take their place.
    SetTimer(window, kGridDragTimer, kDragTimerMs, nullptr);
}

void EndGridDrag(HWND window, GridDrag* drag)
{
    if (drag->kind == kGridNoDrag) return;
    if (GetCapture() == window) ReleaseCapture();
    // ReleaseCapture sends WM_CAPTURECHANGED at once, so the window may have ended the drag
    // already. This call then finds kGridNoDrag and announces nothing twice.
    EndGridDragOnCaptureLost(window, drag);
}

void EndGridDragOnCaptureLost(HWND window, GridDrag* drag)
{
    if (drag->timer) KillTimer(window, kGridDragTimer);
    const bool ended = drag->kind != kGridNoDrag;
    *drag = {kGridNoDrag, -1, 0, 0, false, drag->announce};
    if (ended && drag->announce) drag->announce(kGridNoDrag);
}

bool DragGridBorder(const GridDrag& drag, int32_t* widths, int x, int narrowest, int widest)
{
    if (drag.kind != kGridResizing) return false;
    // Reckoned from the width and x at the start, not the current width, so repeated moves do not
    // add up.
    const int width = GridResizedWidth(drag.startWidth, drag.startX, x, narrowest, widest);
    if (width == widths[drag.column]) return false;
    widths[drag.column] = width;
    return true;
}

bool IsGridInputMessage(UINT message)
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
    case WM_MOUSEWHEEL:
    case WM_NCMOUSEMOVE: return true;
    default: return false;
    }
}

// Asks for the pointer's present place, which also serves timer ticks that carry no coordinates.
POINT GridPointer(HWND window)
{
    POINT point = {};
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    return point;
}

// ------------------------------------------------------------ fonts and texts

GridFontSizes MeasureGridFont(HWND window, HFONT font)
{
    GridMeasureDc measure;
    HDC dc = OpenGridMeasureDc(window, font, &measure);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    CloseGridMeasureDc(&measure);
    // With the bit below set, a width of 7 gives 7 * 3 / 2 = 10, rounded down; otherwise it stays
    // 7.
    const int charWidth = metrics.tmAveCharWidth;
    // The pitch bit is set for a variable-pitch font.
    const int capsWidth = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? charWidth * 3 / 2 : charWidth;
    return {std::max<int>(metrics.tmHeight + metrics.tmExternalLeading + 4, 1), charWidth, capsWidth};
}

int MeasureTextOnDc(const char* text, int length, void* context)
{
    // The length counts bytes, but the extent needs wide characters: a two-byte character counts
    // once.
    const std::wstring wide = WideFromCp932Bytes(text, length);
    SIZE size = {};
    GetTextExtentPoint32W(static_cast<HDC>(context), wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

// Each call needs a CloseGridMeasureDc, which restores the font and releases the DC to the same
// window.
HDC OpenGridMeasureDc(HWND window, HFONT font, GridMeasureDc* measure)
{
    measure->window = window;
    measure->dc = GetDC(window);
    measure->oldFont = SelectObject(measure->dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    return measure->dc;
}

void CloseGridMeasureDc(GridMeasureDc* measure)
{
    SelectObject(measure->dc, measure->oldFont);
    ReleaseDC(measure->window, measure->dc);
}

// ------------------------------------------------------------ the find box

HWND CreateGridFindBox(HWND grid, int id, WNDPROC procedure, WNDPROC* previous)
{
    if (!s_findBoxFont) {
        LOGFONTW font = {};
        font.lfHeight = kFindBoxFontHeight;
        font.lfCharSet = SHIFTJIS_CHARSET;
        s_findBoxFont = CreateFontIndirectW(&font);
    }
    // Created hidden and with a passing size; TypeInGridFindBox places and shows it.
    HWND box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, 0, 0, 100, 100,
                               grid, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                               nullptr);
    // On failure *previous stays untouched.
    if (!box) return nullptr;
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(s_findBoxFont), FALSE);
    SendMessageW(box, EM_LIMITTEXT, kFindBoxLimit, 0);
    *previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    return box;
}

void TypeInGridFindBox(HWND box, int32_t* shown, int clientWidth, int clientHeight, WPARAM character, LPARAM flags)
{
    if (character <= ' ' || !box) return;   // controls, Backspace, Tab, CR, LF and space
    if (!*shown) {
        const int cx = clientWidth / 2, cy = clientHeight / 2;
        // In an 800 by 600 client area the box's corner lands at 272, 284.
        MoveWindow(box, cx - kFindBoxWidth / 2, cy - kFindBoxHeight / 2, kFindBoxWidth, kFindBoxHeight, TRUE);
        SetWindowTextW(box, L"");
        ShowWindow(box, SW_SHOW);
        SetFocus(box);
        *shown = 1;
    }
    // Sent on by hand because the grid received this character; later ones reach the focused box
    // directly.
    SendMessageW(box, WM_CHAR, character, flags);
}

void CloseGridFindBox(HWND box, int32_t* shown)
{
    if (!box) return;
    *shown = 0;
    ShowWindow(box, SW_HIDE);
    SendMessageW(box, EM_SETSEL, 0, -1);
}

LRESULT HandleGridFindBoxMessage(HWND box, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                                 int32_t* shown, void (*find)(HWND grid, const char* text))
{
    // Escape arrives as a key and again as character 27. Both are caught so the edit control sees
    // neither; the second only repeats the close.
    const bool escape = (message == WM_KEYDOWN && wParam == VK_ESCAPE) || (message == WM_CHAR && wParam == 27);
    const bool enter = message == WM_CHAR && (wParam == '\r' || wParam == '\n');
    if (!escape && !enter) return CallWindowProcW(previous, box, message, wParam, lParam);
    wchar_t wide[kFindTextChars] = {};
    // Read for Enter only, so after Escape the text stays empty and find is not called.
    if (enter) GetWindowTextW(box, wide, kFindTextChars);
    HWND grid = GetParent(box);
    // The box is closed and the focus returned before find runs, so a message it shows comes up
    // over the grid.
    CloseGridFindBox(box, shown);
    SetFocus(grid);
    // A wide character takes at most two bytes in code page 932, so 255 of them and the terminator
    // fit.
    char text[kFindTextChars * 2] = {};
    if (wide[0] && WideToCp932(wide, text, sizeof text)) find(grid, text);
    return 0;
}

void TellGridFindMiss(HWND grid, const char* format, const char* typed)
{
    // The format must take exactly one string; a longer result is cut to fit.
    char text[600];
    snprintf(text, sizeof text, format, typed);
    ShowMessageText(grid, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

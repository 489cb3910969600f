#include "platform/SheetGrid_win.h"

#include "platform/Cp932_win.h"

#include <algorithm>
#include <string>

namespace {

constexpr UINT kDragTimerMs = 150;
constexpr int kFindBoxWidth = 256, kFindBoxHeight = 32;
constexpr int kFindBoxFontHeight = 24;
constexpr int kFindBoxLimit = 120;
constexpr int kFindTextChars = 256;

HFONT s_findBoxFont = nullptr;

HBRUSH GreyBrush() { return static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)); }

GridScrollBar ScrollBarOf(HWND window, int bar)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    return {info.nPos, static_cast<int>(info.nPage), info.nMin, info.nMax, info.nTrackPos};
}

struct CellRun {
    int firstRow, lastRow, topRow;
    const RECT* update;
    GridCellPainter paint;
    void* context;
};

void PaintColumns(HDC dc, const GridLayout& grid, const CellRun& run, int firstColumn, int lastColumn)
{
    for (int c = firstColumn; c < lastColumn; ++c) {
        if (c >= grid.frozen && !GridColumnReaches(grid, c, run.update->left, run.update->right)) continue;
        for (int row = run.firstRow; row <= run.lastRow; ++row) {
            const RECT cell = RectOfGrid(row < 0 ? GridHeaderCell(grid, c) : GridRowCell(grid, c, row - run.topRow));
            run.paint(dc, c, row, cell, run.context);
        }
    }
}

// The scrolling columns clipped right of the frozen ones, from top down to
// bottom.
void PaintScrollingColumns(HDC dc, const GridLayout& grid, const CellRun& run, int top, int bottom)
{
    SaveDC(dc);
    IntersectClipRect(dc, GridValuesLeft(grid), top, grid.clientWidth, bottom);
    PaintColumns(dc, grid, run, grid.frozen, grid.count);
    RestoreDC(dc, -1);
}

}  // namespace

// ------------------------------------------------------------ scrolling

int GridTopRow(HWND window) { return GetScrollPos(window, SB_VERT); }

int GridScrollX(HWND window) { return GetScrollPos(window, SB_HORZ); }

void SetGridTopRow(HWND window, int row) { SetScrollPos(window, SB_VERT, std::max(row, 0), TRUE); }

void ScrollGridRows(HWND window, const GridLayout& grid, int delta)
{
    const int before = GridTopRow(window);
    SetGridTopRow(window, before + delta);
    const int after = GridTopRow(window);
    if (after == before) return;
    RECT rows = {0, grid.rowHeight + kGridHeaderBar, grid.clientWidth, grid.clientHeight};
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
    RECT values = {GridValuesLeft(grid), 0, grid.clientWidth, grid.clientHeight};
    ScrollWindowEx(window, bar.position - after, 0, &values, &values, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(window);
}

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

void SetGridScrollRanges(HWND window, const GridLayout& grid, int rowCount, int scrollWidth)
{
    const GridPages pages = GridScrollPages(grid);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = rowCount + 3;
    info.nPage = static_cast<UINT>(pages.rows);
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    info.nMax = std::max(scrollWidth - 1, 0);
    info.nPage = static_cast<UINT>(pages.width);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
}

void RepaintGridRow(HWND window, const GridLayout& grid, int row)
{
    const int topRow = GridTopRow(window);
    if (row < topRow || row > GridLastShownRow(grid, topRow)) return;
    const GridRect line = GridRowCell(grid, 0, row - topRow);
    const RECT rect = {0, line.top, grid.clientWidth, line.bottom + 1};
    InvalidateRect(window, &rect, FALSE);
}

// ------------------------------------------------------------ painting

HDC BeginGridPaint(HWND window, HFONT font, GridPaint* paint)
{
    paint->update = {};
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
    SelectObject(paint->dc, paint->oldFont);
    ClosePaintBuffer(&paint->buffer, &paint->update);
    EndPaint(window, &paint->paint);
}

void DrawGridText(HDC dc, const char* text, RECT rect, UINT align, int insetX, int insetY)
{
    if (!text[0]) return;
    const std::wstring wide = WideFromCp932(text);
    RECT inner = {rect.left + insetX, rect.top + insetY, rect.right - insetX, rect.bottom - insetY};
    DrawTextW(dc, wide.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
}

void FrameGridCell(HDC dc, RECT cell, HBRUSH brush)
{
    RECT frame = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    FrameRect(dc, &frame, brush);
}

void DrawGridCell(HDC dc, RECT cell, const GridCellLook& look)
{
    if (look.fill) FillRect(dc, &cell, look.fill);
    SetTextColor(dc, look.textColour);
    DrawGridText(dc, look.text, cell, look.align, 2, 2);
    SetTextColor(dc, RGB(0, 0, 0));
    FrameGridCell(dc, cell, GreyBrush());
    if (!look.selected) return;
    RECT inverted = {cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    InvertRect(dc, &inverted);
}

void DrawGridHeaderCell(HDC dc, RECT cell, const char* title)
{
    DrawGridText(dc, title, cell, DT_LEFT, 2, 2);
    FrameGridCell(dc, cell, GreyBrush());
}

void PaintGridHeaders(HDC dc, const GridLayout& grid, const RECT& update, GridCellPainter paint, void* context)
{
    const CellRun run = {-1, -1, 0, &update, paint, context};
    PaintColumns(dc, grid, run, 0, grid.frozen);
    PaintScrollingColumns(dc, grid, run, 0, grid.rowHeight + 1);
}

void PaintGridRows(HDC dc, const GridLayout& grid, int topRow, const RECT& update, GridCellPainter paint,
                   void* context)
{
    const GridRows rows = GridRowsToPaint(grid, topRow, update.top, update.bottom);
    const CellRun run = {rows.first, rows.last, topRow, &update, paint, context};
    PaintColumns(dc, grid, run, 0, grid.frozen);
    PaintScrollingColumns(dc, grid, run, grid.rowHeight + kGridHeaderBar, grid.clientHeight);
}

void DrawGridBars(HDC dc, const GridLayout& grid)
{
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const int h = grid.rowHeight;
    const RECT underHeader = {0, h, grid.clientWidth, h + kGridHeaderBar};
    FillRect(dc, &underHeader, black);
    if (grid.frozenGap <= 0) return;
    const int valuesLeft = GridValuesLeft(grid);
    const RECT besideFrozen = {valuesLeft - grid.frozenGap, 0, valuesLeft, grid.clientHeight};
    FillRect(dc, &besideFrozen, black);
}

// ------------------------------------------------------------ drags

void BeginGridResize(HWND window, GridDrag* drag, int column, int width, int x)
{
    *drag = {kGridResizing, column, width, x, false};
    SetCapture(window);
}

void BeginGridRowDrag(HWND window, GridDrag* drag)
{
    *drag = {kGridSelecting, -1, 0, 0, true};
    SetCapture(window);
    SetTimer(window, kGridDragTimer, kDragTimerMs, nullptr);
}

void EndGridDrag(HWND window, GridDrag* drag)
{
    if (drag->kind == kGridNoDrag) return;
    if (GetCapture() == window) ReleaseCapture();
    EndGridDragOnCaptureLost(window, drag);
}

void EndGridDragOnCaptureLost(HWND window, GridDrag* drag)
{
    if (drag->timer) KillTimer(window, kGridDragTimer);
    *drag = {kGridNoDrag, -1, 0, 0, false};
}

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
    const int charWidth = metrics.tmAveCharWidth;
    // The pitch bit is set for a variable-pitch font.
    const int capsWidth = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? charWidth * 3 / 2 : charWidth;
    return {std::max<int>(metrics.tmHeight + metrics.tmExternalLeading + 4, 1), charWidth, capsWidth};
}

int MeasureTextOnDc(const char* text, int length, void* context)
{
    const std::wstring wide = WideFromCp932Bytes(text, length);
    SIZE size = {};
    GetTextExtentPoint32W(static_cast<HDC>(context), wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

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
    HWND box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, 0, 0, 100, 100,
                               grid, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                               nullptr);
    if (!box) return nullptr;
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(s_findBoxFont), FALSE);
    SendMessageW(box, EM_LIMITTEXT, kFindBoxLimit, 0);
    *previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    return box;
}

void OpenGridFindBox(HWND box, int clientWidth, int clientHeight)
{
    const int cx = clientWidth / 2, cy = clientHeight / 2;
    MoveWindow(box, cx - kFindBoxWidth / 2, cy - kFindBoxHeight / 2, kFindBoxWidth, kFindBoxHeight, TRUE);
    SetWindowTextW(box, L"");
    ShowWindow(box, SW_SHOW);
    SetFocus(box);
}

void CloseGridFindBox(HWND box)
{
    ShowWindow(box, SW_HIDE);
    SendMessageW(box, EM_SETSEL, 0, -1);
}

GridFindKey TakeGridFindKey(HWND box, UINT message, WPARAM key, char* text, size_t size)
{
    if (message == WM_KEYDOWN && key == VK_ESCAPE) return GridFindKey::Closed;
    if (message != WM_CHAR || (key != '\r' && key != '\n' && key != 27)) return GridFindKey::Pass;
    if (key == 27) return GridFindKey::Closed;
    wchar_t wide[kFindTextChars] = {};
    GetWindowTextW(box, wide, kFindTextChars);
    text[0] = 0;
    if (wide[0] && !WideToCp932(wide, text, size)) text[0] = 0;
    return GridFindKey::Find;
}

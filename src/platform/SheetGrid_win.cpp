#include "platform/SheetGrid_win.h"

#include <algorithm>

namespace {

// The grip's width on each side of a header cell's border.
constexpr int kBorderGrip = 4;

int TopRow(HWND window) { return GetScrollPos(window, SB_VERT); }

}  // namespace

void ScrollGridRows(HWND window, const GridGeometry& grid, int delta)
{
    const int before = TopRow(window);
    SetScrollPos(window, SB_VERT, std::max(before + delta, 0), TRUE);
    const int after = TopRow(window);
    if (after == before) return;
    RECT rows = {0, grid.rowHeight + 2, grid.width, grid.height};
    ScrollWindowEx(window, 0, (before - after) * grid.rowHeight, &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(window);
}

bool VerticalScrollTarget(HWND window, int request, int* from, int* to)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, SB_VERT, &info);
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: return false;
    }
    *from = info.nPos;
    *to = position;
    return true;
}

void OnGridVScroll(HWND window, const GridGeometry& grid, int request)
{
    int from = 0, to = 0;
    if (VerticalScrollTarget(window, request, &from, &to)) ScrollGridRows(window, grid, to - from);
}

void OnGridHScroll(HWND window, const GridGeometry& grid, int request)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, SB_HORZ, &info);
    const int page = static_cast<int>(info.nPage);
    int position = info.nPos;
    switch (request) {
    case SB_LINELEFT: position -= page / 10; break;
    case SB_LINERIGHT: position += page / 10; break;
    case SB_PAGELEFT: position -= page * 9 / 10; break;
    case SB_PAGERIGHT: position += page * 9 / 10; break;
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    default: return;
    }
    SetScrollPos(window, SB_HORZ, position, TRUE);
    const int after = GetScrollPos(window, SB_HORZ);
    if (after == info.nPos) return;
    RECT values = {grid.valuesLeft, 0, grid.width, grid.height};
    ScrollWindowEx(window, info.nPos - after, 0, &values, &values, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(window);
}

int HitTestGridHeaderCell(const RECT& cell, int column, bool hasLeftGrip, int x, int* out)
{
    if (x < cell.left || x >= cell.right) return kGridHitNone;
    if (hasLeftGrip && x < cell.left + kBorderGrip) {
        *out = column - 1;
        return kGridHitBorder;
    }
    *out = column;
    return x >= cell.right - kBorderGrip ? kGridHitBorder : kGridHitHeader;
}

int GridRowAt(HWND window, const GridGeometry& grid, int y)
{
    const int h = grid.rowHeight;
    const int r = y / h;
    int n = r - 1;
    if (n < 0 || y < 0) {
        ScrollGridRows(window, grid, std::min(r - 1, -1));
        n = 0;
    }
    const int row = n + TopRow(window);
    if (y >= grid.height) ScrollGridRows(window, grid, (h - grid.height + y - 1) / h);
    return row;
}

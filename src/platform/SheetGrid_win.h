// The mechanics that the program's sheet-like grids share: a header row
// over rows that scroll by whole lines (the vertical scroll position is the
// top row), and value columns right of frozen ones that scroll in pixels.
// Each window keeps its own geometry and passes it in.
#pragma once

#include <windows.h>

// Where a grid's rows and columns lie in its client area.
struct GridGeometry {
    int rowHeight;    // the header row's and every row's height
    int width;        // the client area's size
    int height;
    int valuesLeft;   // where the scrolling columns start
};

enum GridHit : int { kGridHitNone = 0, kGridHitBorder = 1, kGridHitHeader = 2, kGridHitRow = 3 };

// The rows below the header moved by delta lines, the moved pixels reused.
void ScrollGridRows(HWND window, const GridGeometry& grid, int delta);
// Where a vertical scroll bar request (SB_LINEUP ...) takes the top row,
// from where it stands; false for a request that moves nothing.
bool VerticalScrollTarget(HWND window, int request, int* from, int* to);
// A vertical scroll bar request (SB_LINEUP ...) or a horizontal one
// (SB_LINELEFT ...; a line is a tenth of the page) carried out.
void OnGridVScroll(HWND window, const GridGeometry& grid, int request);
void OnGridHScroll(HWND window, const GridGeometry& grid, int request);
// Inside a header cell: its left grip (the previous column's border, when
// the column has one there), its right grip, or the cell; *out becomes the
// column whose border or header it is.
int HitTestGridHeaderCell(const RECT& cell, int column, bool hasLeftGrip, int x, int* out);
// The row under y (in the whole list), scrolling by a line or more when y
// lies above the rows or below the client area, as a drag past the edge asks.
int GridRowAt(HWND window, const GridGeometry& grid, int y);

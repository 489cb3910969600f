// The window half of the program's sheet-like grids (SheetGrid.h): the
// scroll bars, a paint through the paint buffer, header and cell drawing,
// the drags that resize a column or select rows, the font's row height,
// text widths for fitting columns, and the box that finds a typed stock.
// Each window keeps its own columns, texts, colours and commands and hands
// them in as a GridLayout and drawing callbacks.
#pragma once

#include "platform/PaintBuffer_win.h"
#include "platform/SheetGrid.h"

#include <cstddef>

#include <windows.h>

static_assert(kGridLineBack == SB_LINEUP && kGridLineOn == SB_LINEDOWN && kGridPageBack == SB_PAGEUP &&
              kGridPageOn == SB_PAGEDOWN && kGridThumbPosition == SB_THUMBPOSITION &&
              kGridThumbTrack == SB_THUMBTRACK && kGridToStart == SB_TOP && kGridToEnd == SB_BOTTOM);

inline RECT RectOfGrid(const GridRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

// ------------------------------------------------------------ scrolling

int GridTopRow(HWND window);
int GridScrollX(HWND window);
// The top row set without scrolling the picture (the caller repaints).
void SetGridTopRow(HWND window, int row);
// The rows below the header moved by delta lines, the moved pixels reused.
void ScrollGridRows(HWND window, const GridLayout& grid, int delta);
// A scroll bar request (SB_LINEUP ... / SB_LINELEFT ...) carried out.
void OnGridVScroll(HWND window, const GridLayout& grid, int request);
void OnGridHScroll(HWND window, const GridLayout& grid, int request);
// Page Up/Down, Home, End and the arrows scroll the grid; false for
// another key.
bool ScrollGridByKey(HWND window, const GridLayout& grid, WPARAM key);
// The row under y (in the whole list), scrolling by a line or more when y
// lies above the rows or below the client area, as a drag past the edge asks.
int GridRowAt(HWND window, const GridLayout& grid, int y);
// The scroll bars' ranges: rowCount rows (and room for three more) and the
// scrolling columns' width.
void SetGridScrollRanges(HWND window, const GridLayout& grid, int rowCount, int scrollWidth);
// The row's line (when shown) marked for repainting.
void RepaintGridRow(HWND window, const GridLayout& grid, int row);

// ------------------------------------------------------------ painting

// A paint of the whole client area through a paint buffer filled with the
// face colour, with the grid's font selected and transparent text.
struct GridPaint {
    PAINTSTRUCT paint;
    PaintBuffer buffer;
    HDC dc;
    HGDIOBJ oldFont;
    RECT client;
    RECT update;
};
HDC BeginGridPaint(HWND window, HFONT font, GridPaint* paint);
// Copies the update area to the window and ends the paint.
void EndGridPaint(HWND window, GridPaint* paint);

// One line of code page 932 text inside the rectangle less the insets.
void DrawGridText(HDC dc, const char* text, RECT rect, UINT align, int insetX, int insetY);
// The cell framed with its right and bottom edge one pixel further (the
// next cell's left and top line).
void FrameGridCell(HDC dc, RECT cell, HBRUSH brush);

// A cell of the stock sheet or the all-trades grid: filled (when a brush is
// given), its text in its colour two pixels inside, framed in grey, and
// inverted when its row is selected.
struct GridCellLook {
    const char* text;
    UINT align;   // DT_LEFT, DT_CENTER or DT_RIGHT
    COLORREF textColour;
    HBRUSH fill;
    bool selected;
};
void DrawGridCell(HDC dc, RECT cell, const GridCellLook& look);
// The header cell's title two pixels inside, left aligned, framed in grey.
void DrawGridHeaderCell(HDC dc, RECT cell, const char* title);

// Draws one cell: row -1 is the header.
using GridCellPainter = void (*)(HDC dc, int column, int row, RECT cell, void* context);
// The header cells: the frozen ones, then the scrolling ones that reach
// into the update area, clipped right of the frozen columns.
void PaintGridHeaders(HDC dc, const GridLayout& grid, const RECT& update, GridCellPainter paint, void* context);
// The cells of the rows the update area reaches, the scrolling ones
// clipped right of the frozen columns and below the header. Rows beyond
// the data are drawn too, so that the grid fills the window.
void PaintGridRows(HDC dc, const GridLayout& grid, int topRow, const RECT& update, GridCellPainter paint,
                   void* context);
// The black bars under the header and right of the frozen columns.
void DrawGridBars(HDC dc, const GridLayout& grid);

// ------------------------------------------------------------ drags

constexpr UINT_PTR kGridDragTimer = 100;
enum GridDragKind : int { kGridNoDrag = 0, kGridResizing = 1, kGridSelecting = 2 };
struct GridDrag {
    int kind;
    int column, startWidth, startX;   // the column being resized
    bool timer;
};
// A drag of the column's right border from x, the pointer captured.
void BeginGridResize(HWND window, GridDrag* drag, int column, int width, int x);
// A drag that selects rows: captured, and a timer that keeps it going
// while the pointer rests outside the rows.
void BeginGridRowDrag(HWND window, GridDrag* drag);
// The button released: the capture given back (which ends the drag).
void EndGridDrag(HWND window, GridDrag* drag);
// The capture lost: the drag ends, its timer with it.
void EndGridDragOnCaptureLost(HWND window, GridDrag* drag);
// The pointer in the window's client coordinates.
POINT GridPointer(HWND window);

// ------------------------------------------------------------ fonts and texts

// What a grid keeps of its font: the row height (text height, leading and
// 4 pixels), the average character width and the width it reckons for a
// capital (half again for a fixed-pitch font).
struct GridFontSizes {
    int rowHeight, charWidth, capsWidth;
};
GridFontSizes MeasureGridFont(HWND window, HFONT font);
// Width in pixels of code page 932 text in the DC's font; the context is
// the HDC (a MeasureTextWidth).
int MeasureTextOnDc(const char* text, int length, void* context);
// A DC of the window with the grid's font, for measuring texts.
struct GridMeasureDc {
    HWND window;
    HDC dc;
    HGDIOBJ oldFont;
};
HDC OpenGridMeasureDc(HWND window, HFONT font, GridMeasureDc* measure);
void CloseGridMeasureDc(GridMeasureDc* measure);

// ------------------------------------------------------------ the find box

// A box in the middle of the grid that opens on the first typed character
// and finds the stock typed on Enter; Escape closes it.
HWND CreateGridFindBox(HWND grid, int id, WNDPROC procedure, WNDPROC* previous);
// Opens the box empty in the middle of the grid's client area and focused.
void OpenGridFindBox(HWND box, int clientWidth, int clientHeight);
void CloseGridFindBox(HWND box);
enum class GridFindKey { Pass, Closed, Find };
// What a key in the box asks: Escape to close it (Closed), Enter to close it
// and find the text typed, written to text in code page 932 (Find, with an
// empty text when nothing was typed); Pass for the rest, which the box's
// own procedure takes.
GridFindKey TakeGridFindKey(HWND box, UINT message, WPARAM key, char* text, size_t size);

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
// A point on the header row (when asked for): the header or border there
// (HitGridHeader); else the row under it as GridRowAt finds it.
int HitGrid(HWND window, const GridLayout& grid, int x, int y, bool withHeader, int* out);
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

// One cell to draw: row -1 is the header; the scrolling columns' cells
// get the grid's value fill, the frozen ones none.
struct GridCell {
    HDC dc;
    int column, row;
    RECT rect;
    HBRUSH valueFill;
    void* context;
};
using GridCellPainter = void (*)(const GridCell& cell);

// A cell of the stock sheet or the all-trades grid: filled (scrolling
// columns), its text in its colour two pixels inside, framed in grey, and
// inverted when its row is selected.
void DrawGridCell(const GridCell& cell, const char* text, UINT align, COLORREF colour, bool selected);
// The room for a cell's text between those two-pixel insets.
int GridTextRoom(const GridCell& cell);
// The header cell's title two pixels inside, left aligned, framed in grey.
void DrawGridHeaderCell(const GridCell& cell, const char* title);

// The grid as the update area reaches it: the header cells (the frozen
// ones, then the scrolling ones clipped right of them), the cells of the
// rows (rows beyond the data too, so that the grid fills the window; the
// scrolling ones clipped right of the frozen columns and below the header)
// and the black bars under the header and right of the frozen columns.
void PaintGrid(HDC dc, const GridLayout& grid, int topRow, const RECT& update, COLORREF valueColour,
               GridCellPainter paint, void* context);

// ------------------------------------------------------------ drags

constexpr UINT_PTR kGridDragTimer = 100;
enum GridDragKind : int { kGridNoDrag = 0, kGridResizing = 1, kGridSelecting = 2 };
struct GridDrag {
    int kind;
    int column, startWidth, startX;   // the column being resized
    bool timer;
    void (*announce)(int kind);       // tells the program a drag began or ended (may be null)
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
// While the border is dragged: the column's width for the pointer at x
// (within narrowest..widest); false when it stays as it is.
bool DragGridBorder(const GridDrag& drag, int32_t* widths, int x, int narrowest, int widest);
// The pointer in the window's client coordinates.
POINT GridPointer(HWND window);

// The messages by which a grid's user is at work (the program counts them
// as input).
bool IsGridInputMessage(UINT message);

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
// A character typed on the grid: a printable one opens the box (empty, in
// the middle of the client area, focused; *shown set) and goes to it.
void TypeInGridFindBox(HWND box, int32_t* shown, int clientWidth, int clientHeight, WPARAM character, LPARAM flags);
void CloseGridFindBox(HWND box, int32_t* shown);
// A message of the box's own procedure: Escape closes the box and gives the
// focus back to the grid; Enter does the same and then finds the text
// typed (code page 932) when there is one; the rest goes to the edit
// control's procedure.
LRESULT HandleGridFindBoxMessage(HWND box, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                                 int32_t* shown, void (*find)(HWND grid, const char* text));
// The box that says the typed stock was not found: the format with the
// code or text typed, under the program's title with the exclamation icon.
void TellGridFindMiss(HWND grid, const char* format, const char* typed);

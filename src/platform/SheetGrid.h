// The arithmetic of the program's sheet-like grids (the stock sheet, the
// all-trades grid and the simulator grid): a header row over rows that
// scroll by whole lines, frozen columns at the left and scrolling columns
// right of them, where a point falls, where a scroll request leads, which
// rows and columns a repaint reaches, and how wide a column must be for its
// texts. Each grid keeps its own columns and texts and passes them in; the
// window half is SheetGrid_win.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// The grip's width on each side of a header cell's border.
constexpr int kGridBorderGrip = 4;
// The rows start this far below the header (the bar under it).
constexpr int kGridHeaderBar = 2;

struct GridRect {
    int left, top, right, bottom;
};

// A grid's columns as they stand in its client area.
struct GridLayout {
    const int32_t* widths;   // every column's width
    int count;
    int frozen;              // columns 0..frozen-1 stay at the left
    int frozenGap;           // the bar between frozen and scrolling columns
    int scrollX;             // how far the scrolling columns are scrolled
    int rowHeight;           // the header's and every row's height (at least 1)
    int clientWidth, clientHeight;
};

enum GridHit : int { kGridHitNone = 0, kGridHitBorder = 1, kGridHitHeader = 2, kGridHitRow = 3 };

// Where the scrolling columns start: right of the frozen ones and the gap.
int GridValuesLeft(const GridLayout& grid);
// The column's left edge, shifted by the scroll when it scrolls.
int GridColumnLeft(const GridLayout& grid, int column);
GridRect GridHeaderCell(const GridLayout& grid, int column);
// The cell of the column on the given line below the header (line 0 is the
// top row shown).
GridRect GridRowCell(const GridLayout& grid, int column, int line);
// Columns first..last of a line as one span.
GridRect GridRowSpan(const GridLayout& grid, int firstColumn, int lastColumn, int line);

// The last (possibly partly) shown row.
int GridLastShownRow(const GridLayout& grid, int topRow);
// Fully shown rows below the header (at least 1).
int GridFullRows(const GridLayout& grid);
// The rows a repaint of the update rows top..bottom (client pixels) reaches.
struct GridRows {
    int first, last;
};
GridRows GridRowsToPaint(const GridLayout& grid, int topRow, int updateTop, int updateBottom);
// Whether a scrolling column reaches into x = left..right (both included)
// right of the frozen columns.
bool GridColumnReaches(const GridLayout& grid, int column, int left, int right);

// Inside a header cell: its left grip (the previous column's border, when
// the column has one there), its right grip, or the cell; *out becomes the
// column whose border or header it is.
int HitGridHeaderCell(const GridRect& cell, int column, bool hasLeftGrip, int x, int* out);
// A point on the header row: the border or header of the frozen columns
// when x lies left of the scrolling ones, else of the scrolling columns.
// The first column and the first scrolling column have no left grip.
int HitGridHeader(const GridLayout& grid, int x, int* out);

// The line (0 the top row shown) a point at y takes during a drag, and the
// rows to scroll first (above the rows: up) and then (below the client
// area: down), as a drag past the edge asks.
struct GridRowReach {
    int line;
    int scrollFirst;
    int scrollAfter;
};
GridRowReach GridRowReachAt(const GridLayout& grid, int y);

// Scroll bar requests, numbered as the window system numbers them.
enum GridScrollRequest : int {
    kGridLineBack = 0,
    kGridLineOn = 1,
    kGridPageBack = 2,
    kGridPageOn = 3,
    kGridThumbPosition = 4,
    kGridThumbTrack = 5,
    kGridToStart = 6,
    kGridToEnd = 7,
};
struct GridScrollBar {
    int position, page, lowest, highest, track;
};
// Where a vertical request takes the top row (a line is a row); false for a
// request that moves nothing.
bool GridVerticalTarget(const GridScrollBar& bar, int request, int* target);
// Where a horizontal request takes the scroll position: a line is a tenth
// of the page (at least a pixel), a page nine tenths; false for a request
// that moves nothing.
bool GridHorizontalTarget(const GridScrollBar& bar, int request, int* target);

// The scroll bars' pages for the client area: the rows below the header
// and the width right of the frozen columns; 0 when a row or the frozen
// columns are larger than the window, never negative.
struct GridPages {
    int rows, width;
};
GridPages GridScrollPages(const GridLayout& grid);

// A column's resized width while its border is dragged from startX to x.
int GridResizedWidth(int startWidth, int startX, int x, int narrowest, int widest);

// The texts of a column worth measuring: those within a few bytes of the
// longest (half- and full-width characters do not keep exactly to two
// widths per two bytes), at most kGridMeasuredTexts of them.
constexpr int kGridMeasuredTexts = 32;
constexpr size_t kGridMeasuredTextBytes = 320;
struct GridLongestTexts {
    char texts[kGridMeasuredTexts][kGridMeasuredTextBytes];
    int count;
    int longest;
};
void ClearGridLongestTexts(GridLongestTexts* texts);
void OfferGridText(GridLongestTexts* texts, const char* text);

// Width in pixels of a text of the given length, as the window measures it.
using GridTextWidth = int (*)(const char* text, int length, void* context);
// The widest of the title and the texts kept, as measure finds them.
int32_t WidestGridText(const char* title, const GridLongestTexts& texts, GridTextWidth measure, void* context);

// Every column narrower than it needs widened to that (held within
// narrowest..widest); true when any changed.
bool WidenGridColumns(int32_t* widths, const int32_t* needed, int count, int32_t narrowest, int32_t widest);

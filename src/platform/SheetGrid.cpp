/*
 * Computes the pixel geometry of a grid whose first columns stay frozen while the others scroll
 * sideways under them. It keeps no state: each function works from the layout, scroll bar or text
 * set passed in. GridColumnLeft is the base of the cell rectangles, and these in turn serve
 * painting and hit tests. Column fitting runs in order: clear the text set, offer it the texts,
 * measure the survivors with WidestGridText, then hand the needed widths to WidenGridColumns.
 */
#include "platform/SheetGrid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Texts within this many bytes of the longest are measured too.
constexpr int kMeasuredBytesBelowLongest = 2;

// At least 1, because the row arithmetic below divides by it.
int RowHeight(const GridLayout& grid) { return std::max(grid.rowHeight, 1); }

int WidthOf(const GridLayout& grid, int column)
{
    return column >= 0 && column < grid.count ? grid.widths[column] : 0;
}

// Keeps the texts still near the longest.
void DropShortTexts(GridLongestTexts* texts)
{
    int kept = 0;
    for (int i = 0; i < texts->count; ++i) {
        if (static_cast<int>(strlen(texts->texts[i])) < texts->longest - kMeasuredBytesBelowLongest) continue;
        if (kept != i) memcpy(texts->texts[kept], texts->texts[i], kGridMeasuredTextBytes);
        ++kept;
    }
    texts->count = kept;
}

}  // namespace

int GridValuesLeft(const GridLayout& grid)
{
    int x = grid.frozenGap;
    for (int c = 0; c < std::min(grid.frozen, grid.count); ++c) x += grid.widths[c];
    return x;
}

// Frozen columns ignore the scroll position; the others are moved right by the gap and left by
// scrollX. With widths 40, 60, 50, two frozen, a gap of 3 and scrollX 20, column 2 starts at 100 +
// 3 - 20 = 83, which is left of GridValuesLeft (103) and so partly under the frozen part.
int GridColumnLeft(const GridLayout& grid, int column)
{
    int x = 0;
    for (int c = 0; c < std::min(column, grid.count); ++c) x += grid.widths[c];
    if (column >= grid.frozen) x += grid.frozenGap - grid.scrollX;
    return x;
}

GridRect GridHeaderCell(const GridLayout& grid, int column)
{
    const int left = GridColumnLeft(grid, column);
    return {left, 0, left + WidthOf(grid, column), RowHeight(grid)};
}

GridRect GridRowCell(const GridLayout& grid, int column, int line)
{
    const int h = RowHeight(grid);
    const int left = GridColumnLeft(grid, column);
    const int top = h + kGridHeaderBar + line * h;
    return {left, top, left + WidthOf(grid, column), top + h};
}

GridRect GridRowSpan(const GridLayout& grid, int firstColumn, int lastColumn, int line)
{
    const GridRect first = GridRowCell(grid, firstColumn, line), last = GridRowCell(grid, lastColumn, line);
    return {first.left, first.top, last.right, first.bottom};
}

int GridLastShownRow(const GridLayout& grid, int topRow)
{
    return topRow + (grid.clientHeight - kGridHeaderBar - 1) / RowHeight(grid);
}

int GridFullRows(const GridLayout& grid)
{
    const int h = RowHeight(grid);
    return std::max((grid.clientHeight - h - kGridHeaderBar) / h, 1);
}

// Turns the vertical band to repaint into row numbers. With rows of 20, a band from 45 to 65
// pixels below the header bar gives topRow + 2 to topRow + 3. A band that begins in the header
// would give a row above topRow, hence the lower limit.
GridRows GridRowsToPaint(const GridLayout& grid, int topRow, int updateTop, int updateBottom)
{
    const int h = RowHeight(grid);
    const int below = h + kGridHeaderBar;
    const int first = std::max(topRow, topRow + (updateTop - below) / h);
    const int last = std::min(GridLastShownRow(grid, topRow), topRow + std::max(updateBottom - below, 0) / h);
    return {first, last};
}

// For scrolling columns: what lies left of GridValuesLeft is covered by the frozen ones and does
// not count. Mere touching counts as reaching.
bool GridColumnReaches(const GridLayout& grid, int column, int left, int right)
{
    const GridRect cell = GridHeaderCell(grid, column);
    return cell.right >= std::max(left, GridValuesLeft(grid)) && cell.left <= right;
}

int HitGridHeaderCell(const GridRect& cell, int column, bool hasLeftGrip, int x, int* out)
{
    if (x < cell.left || x >= cell.right) return kGridHitNone;
    // The border at a cell's left edge belongs to the column before it, so that column is
    // reported. This test comes first and wins where a narrow cell's two grips overlap.
    if (hasLeftGrip && x < cell.left + kGridBorderGrip) {
        *out = column - 1;
        return kGridHitBorder;
    }
    *out = column;
    return x >= cell.right - kGridBorderGrip ? kGridHitBorder : kGridHitHeader;
}

int HitGridHeader(const GridLayout& grid, int x, int* out)
{
    // A scrolled column can lie under a frozen one at the same x, so only the columns of the side
    // that x is on are tried.
    const bool scrolling = x >= GridValuesLeft(grid);
    const int first = scrolling ? grid.frozen : 0, last = scrolling ? grid.count : grid.frozen;
    for (int c = first; c < last; ++c) {
        const bool hasLeftGrip = c != 0 && c != grid.frozen;
        // The loop goes on while the answer is zero, so kGridHitNone must stay zero and the hits
        // non-zero.
        if (const int hit = HitGridHeaderCell(GridHeaderCell(grid, c), c, hasLeftGrip, x, out)) return hit;
    }
    return kGridHitNone;
}

GridRowReach GridRowReachAt(const GridLayout& grid, int y)
{
    const int h = RowHeight(grid);
    const int clientHeight = grid.clientHeight;
    GridRowReach reach = {y / h - 1, 0, 0};
    if (reach.line < 0 || y < 0) {
        reach.scrollFirst = std::min(y / h - 1, -1);
        reach.line = 0;
    }
    if (y >= clientHeight) reach.scrollAfter = (h - clientHeight + y - 1) / h;
    return reach;
}

// The target is not limited to the bar's range here. False leaves it untouched, as for
// kGridThumbPosition, which is no move of its own in this direction.
bool GridVerticalTarget(const GridScrollBar& bar, int request, int* target)
{
    switch (request) {
    case kGridLineBack: *target = bar.position - 1; return true;
    case kGridLineOn: *target = bar.position + 1; return true;
    case kGridPageBack: *target = bar.position - bar.page; return true;
    case kGridPageOn: *target = bar.position + bar.page; return true;
    case kGridThumbTrack: *target = bar.track; return true;
    case kGridToStart: *target = bar.lowest; return true;
    case kGridToEnd: *target = bar.highest; return true;
    default: return false;
    }
}

bool GridHorizontalTarget(const GridScrollBar& bar, int request, int* target)
{
    // A page of 300 moves 30 by line and 270 by page, so a tenth of the old view stays visible.
    // The minimum of 1 keeps a tiny page moving.
    const int line = std::max(bar.page / 10, 1);
    switch (request) {
    case kGridLineBack: *target = bar.position - line; return true;
    case kGridLineOn: *target = bar.position + line; return true;
    case kGridPageBack: *target = bar.position - bar.page * 9 / 10; return true;
    case kGridPageOn: *target = bar.position + bar.page * 9 / 10; return true;
    case kGridThumbPosition:
    case kGridThumbTrack: *target = bar.track; return true;
    default: return false;
    }
}

GridPages GridScrollPages(const GridLayout& grid)
{
    const int rows = std::max(grid.clientHeight / RowHeight(grid) - 2, 0);
    const int clientWidth = grid.clientWidth;
    // Less the gap once more and a pixel, so that the last column's frame shows.
    const int width = std::max(clientWidth - GridValuesLeft(grid) - grid.frozenGap - 1, 0);
    return {rows, width};
}

int GridResizedWidth(int startWidth, int startX, int x, int narrowest, int widest)
{
    // Reckoned from the start of the drag, not from the last move, so limits hit on the way leave
    // no error. From 80, dragging from x 200 to 230 gives 110. Needs narrowest <= widest.
    return std::clamp(startWidth + x - startX, narrowest, widest);
}

void ClearGridLongestTexts(GridLongestTexts* texts)
{
    texts->count = 0;
    texts->longest = 0;
}

// Bytes only roughly tell the drawn width, so near-longest texts are kept as well. With longest at
// 10, a text of 7 bytes is refused and one of 8 is taken; one of 12 then drops those under 10.
void OfferGridText(GridLongestTexts* texts, const char* text)
{
    const int length = static_cast<int>(strlen(text));
    if (length < texts->longest - kMeasuredBytesBelowLongest) return;
    if (length > texts->longest) {
        texts->longest = length;
        DropShortTexts(texts);
    }
    for (int i = 0; i < texts->count; ++i)
        if (strcmp(texts->texts[i], text) == 0) return;
    if (texts->count < kGridMeasuredTexts) snprintf(texts->texts[texts->count++], kGridMeasuredTextBytes, "%s", text);
}

int32_t WidestGridText(const char* title, const GridLongestTexts& texts, GridTextWidth measure, void* context)
{
    int32_t widest = measure(title, static_cast<int>(strlen(title)), context);
    for (int i = 0; i < texts.count; ++i)
        widest = std::max<int32_t>(widest, measure(texts.texts[i], static_cast<int>(strlen(texts.texts[i])), context));
    return widest;
}

bool WidenGridColumns(int32_t* widths, const int32_t* needed, int count, int32_t narrowest, int32_t widest)
{
    bool changed = false;
    for (int c = 0; c < count; ++c) {
        // Columns only grow. With limits 20 and 100, a width of 80 that needs 120 becomes 100, and
        // one that needs 60 stays 80; a width already above widest is kept.
        const int32_t fitted = std::max(widths[c], std::clamp(needed[c], narrowest, widest));
        changed = changed || fitted != widths[c];
        widths[c] = fitted;
    }
    return changed;
}

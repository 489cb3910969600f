// The grid arithmetic the stock sheet, the all-trades grid and the
// simulator grid share: cells of frozen and scrolled columns, header hits,
// the rows a repaint and a drag reach, scroll targets and pages, and the
// widths fitted to measured texts.
#include "platform/SheetGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Code 50, name 96 frozen behind a 2-pixel bar; three value columns
// scrolled 30 pixels; rows 20 high in a 400 x 205 client area.
const int32_t kWidths[] = {50, 96, 60, 70, 80};

// After the widths come the column count, the frozen columns, the width of the bar behind them,
// the horizontal scroll, the row height and the client size. The tests rely on this order because
// the struct is filled by position.
GridLayout Frozen(int scrollX = 30)
{
    return GridLayout{kWidths, 5, 2, 2, scrollX, 20, 400, 205};
}

GridLayout Unfrozen(int scrollX = 0)
{
    return GridLayout{kWidths, 5, 0, 0, scrollX, 20, 400, 205};
}

TEST(SheetGridTest, CellsOfFrozenColumnsStayAndScrolledOnesMove)
{
    const GridLayout grid = Frozen();
    // The scrolled columns begin at 50 + 96 + 2 = 148 before any scrolling; this value does not
    // include scrollX.
    EXPECT_EQ(GridValuesLeft(grid), 148);
    struct Case {
        int column, line;
        GridRect cell;
    } cases[] = {
        {0, -1, {0, 0, 50, 20}},         // header of the code
        {1, 0, {50, 22, 146, 42}},       // first row under the 2-pixel bar
        {2, 0, {118, 22, 178, 42}},      // 50 + 96 + 2 - 30
        {4, 3, {248, 82, 328, 102}},
    };
    for (const Case& c : cases) {
        const GridRect cell = c.line < 0 ? GridHeaderCell(grid, c.column) : GridRowCell(grid, c.column, c.line);
        EXPECT_EQ(cell.left, c.cell.left) << c.column;
        EXPECT_EQ(cell.top, c.cell.top) << c.column;
        EXPECT_EQ(cell.right, c.cell.right) << c.column;
        EXPECT_EQ(cell.bottom, c.cell.bottom) << c.column;
    }
    const GridRect span = GridRowSpan(Unfrozen(10), 1, 3, 2);
    EXPECT_EQ(span.left, 40);
    EXPECT_EQ(span.right, 266);
    EXPECT_EQ(span.top, 62);
}

TEST(SheetGridTest, HeaderHitsFindGripsOnBothSidesOfABorder)
{
    // A border is named by the column to its left, the one a drag would resize, from whichever
    // side it is hit. Unfrozen, x = 52 is 2 pixels past the border at 50 and still grips; scrolled
    // by 40, x = 15 is 5 pixels past it and hits the header of column 1.
    struct Case {
        const char* name;
        GridLayout grid;
        int x, hit, column;
    } cases[] = {
        {"inside the code header", Frozen(), 10, kGridHitHeader, 0},
        {"code's right grip", Frozen(), 47, kGridHitBorder, 0},
        {"name's left grip is the code's border", Frozen(), 51, kGridHitBorder, 0},
        {"name's right grip", Frozen(), 144, kGridHitBorder, 1},
        {"the bar is no cell", Frozen(), 147, kGridHitNone, -1},
        // The first scrolled column (left 118, under the frozen ones) is
        // not reached through the frozen columns.
        {"a frozen column covers a scrolled one", Frozen(), 120, kGridHitHeader, 1},
        {"first scrolled column has no left grip", Frozen(0), 149, kGridHitHeader, 2},
        {"second scrolled column's left grip", Frozen(0), 209, kGridHitBorder, 2},
        {"past the last column", Frozen(0), 399, kGridHitNone, -1},
        {"unfrozen first column", Unfrozen(), 1, kGridHitHeader, 0},
        {"unfrozen border grips", Unfrozen(), 52, kGridHitBorder, 0},
        {"unfrozen, scrolled", Unfrozen(40), 15, kGridHitHeader, 1},
    };
    for (const Case& c : cases) {
        int column = -1;
        EXPECT_EQ(HitGridHeader(c.grid, c.x, &column), c.hit) << c.name;
        // The column is compared only after a hit; what a miss leaves in it is not part of this
        // check.
        if (c.hit != kGridHitNone) {
            EXPECT_EQ(column, c.column) << c.name;
        }
    }
}

TEST(SheetGridTest, RepaintsReachTheRowsOfTheUpdateArea)
{
    const GridLayout grid = Frozen();
    EXPECT_EQ(GridLastShownRow(grid, 10), 20) << "(205 - 3) / 20 lines below the top row";
    // (205 - 22) / 20 = 9 whole rows. The tenth starts at 202 and is cut off by the lower edge, so
    // it is shown but not full.
    EXPECT_EQ(GridFullRows(grid), 9);
    // An edge maps to 10 + (y - 22) / 20: 42 gives row 11 and 62 gives row 12, so the bottom edge
    // counts as reached. Bottom 400 would give row 28 and is held to 20, the value of
    // GridLastShownRow.
    struct Case {
        int top, bottom, first, last;
    } cases[] = {
        {0, 205, 10, 19},     // the whole area
        {42, 62, 11, 12},     // the second row's line and the pixel under it
        {0, 10, 10, 10},      // the header only: the top row
        {150, 400, 16, 20},   // held to the last row reaching into the area
    };
    for (const Case& c : cases) {
        const GridRows rows = GridRowsToPaint(grid, 10, c.top, c.bottom);
        EXPECT_EQ(rows.first, c.first) << c.top << ".." << c.bottom;
        EXPECT_EQ(rows.last, c.last) << c.top << ".." << c.bottom;
    }
    EXPECT_TRUE(GridColumnReaches(grid, 2, 150, 160)) << "118..178 reaches right of the frozen columns";
    // Visible means right of the frozen columns at 148, so a column scrolled wholly beneath them
    // needs no repaint even when the update area spans the window.
    EXPECT_FALSE(GridColumnReaches(Frozen(100), 2, 0, 400)) << "48..108 lies under the frozen columns";
    EXPECT_FALSE(GridColumnReaches(grid, 4, 0, 247)) << "starts at 248";
}

TEST(SheetGridTest, ADragPastAnEdgeScrolls)
{
    const GridLayout grid = Frozen();
    struct Case {
        int y, line, first, after;
    } cases[] = {
        {25, 0, 0, 0},     // first row
        {65, 2, 0, 0},
        {10, 0, -1, 0},    // on the header: a row up
        {-45, 0, -3, 0},   // far above
        {204, 9, 0, 0},    // last pixel of the client area
        {245, 11, 0, 2},   // below: down far enough to show it
    };
    for (const Case& c : cases) {
        const GridRowReach reach = GridRowReachAt(grid, c.y);
        EXPECT_EQ(reach.line, c.line) << c.y;
        EXPECT_EQ(reach.scrollFirst, c.first) << c.y;
        EXPECT_EQ(reach.scrollAfter, c.after) << c.y;
    }
}

TEST(SheetGridTest, ScrollRequestsLeadWhereTheBarSays)
{
    // Position 40, page 25, range 0 to 103 and thumb at 77. Vertically a line is 1 and a page 25;
    // horizontally the same bar moves by 2 and by 22. Vertical scrolling ignores the final thumb
    // position, horizontal scrolling follows it but ignores a jump to the end.
    const GridScrollBar bar = {40, 25, 0, 103, 77};
    struct Case {
        int request;
        bool vertical;
        bool moves;
        int target;
    } cases[] = {
        {kGridLineBack, true, true, 39},   {kGridPageOn, true, true, 65},      {kGridThumbTrack, true, true, 77},
        {kGridToEnd, true, true, 103},     {kGridToStart, true, true, 0},      {kGridThumbPosition, true, false, 0},
        {kGridLineOn, false, true, 42},    {kGridPageBack, false, true, 18},   {kGridThumbTrack, false, true, 77},
        {kGridThumbPosition, false, true, 77}, {kGridToEnd, false, false, 0},
    };
    for (const Case& c : cases) {
        int target = 0;
        const bool moves = c.vertical ? GridVerticalTarget(bar, c.request, &target)
                                      : GridHorizontalTarget(bar, c.request, &target);
        EXPECT_EQ(moves, c.moves) << c.request << (c.vertical ? " vertical" : " horizontal");
        // A refused request promises no target, so the value is compared only for those that move.
        if (c.moves) {
            EXPECT_EQ(target, c.target) << c.request << (c.vertical ? " vertical" : " horizontal");
        }
    }
    int target = 0;
    ASSERT_TRUE(GridHorizontalTarget({5, 6, 0, 100, 0}, kGridLineOn, &target));
    EXPECT_EQ(target, 6) << "a line is at least a pixel";
}

TEST(SheetGridTest, PagesLeaveTheFrozenColumnsOut)
{
    const GridPages frozen = GridScrollPages(Frozen());
    // One less than the nine full rows, so paging keeps a row of the previous view in sight.
    EXPECT_EQ(frozen.rows, 8);
    EXPECT_EQ(frozen.width, 400 - 148 - 3);
    EXPECT_EQ(GridScrollPages(Unfrozen()).width, 399);
    // The window is 100 wide against 148 of frozen columns, so the plain difference would be
    // negative; both pages are held at 0.
    const GridPages tiny = GridScrollPages(GridLayout{kWidths, 5, 2, 2, 0, 20, 100, 30});
    EXPECT_EQ(tiny.rows, 0) << "a row higher than the window";
    EXPECT_EQ(tiny.width, 0) << "frozen columns wider than the window";
    // The width changes by the distance dragged: 60 + 70 - 100 = 30. Dragging to 10 would give -30
    // and is held to the minimum 10; dragging to 400 would give 360 and is held to 256.
    EXPECT_EQ(GridResizedWidth(60, 100, 70, 10, 256), 30);
    EXPECT_EQ(GridResizedWidth(60, 100, 10, 10, 256), 10);
    EXPECT_EQ(GridResizedWidth(60, 100, 400, 10, 256), 256);
}

// Stands in for measuring with a font: a fixed width per byte lets the expected widths be worked
// out from the text lengths alone.
int FourPixelsPerByte(const char*, int length, void*) { return 4 * length; }

TEST(SheetGridTest, TheLongestTextsAreKeptForMeasuring)
{
    static GridLongestTexts texts;
    ClearGridLongestTexts(&texts);
    // Once the 10-byte text arrives, the 6-byte ones are dropped, yet the 8-byte text offered
    // after it is kept. In a proportional font a slightly shorter text can be the wider one, so
    // keeping the longest alone would not do.
    for (const char* text : {"ab", "abcdef", "abcd", "abcdef", "xyzxyz", "abcdefghij", "abcdefgh", "a"})
        OfferGridText(&texts, text);
    ASSERT_EQ(texts.count, 2) << "shorter ones dropped, the same text kept once";
    EXPECT_STREQ(texts.texts[0], "abcdefghij");
    EXPECT_STREQ(texts.texts[1], "abcdefgh");
    // The title competes with the kept texts: its 19 bytes beat their 10, while the one-byte title
    // below loses to 4 * 10 = 40.
    EXPECT_EQ(WidestGridText("a much longer title", texts, FourPixelsPerByte, nullptr), 4 * 19);
    EXPECT_EQ(WidestGridText("t", texts, FourPixelsPerByte, nullptr), 40);
    ClearGridLongestTexts(&texts);
    char text[16];
    // All hundred texts differ and have four bytes, so neither the length rule nor the duplicate
    // check drops any; only the capacity limits the count.
    for (int i = 0; i < 100; ++i) {
        snprintf(text, sizeof text, "%04d", i);
        OfferGridText(&texts, text);
    }
    EXPECT_EQ(texts.count, kGridMeasuredTexts);
}

TEST(SheetGridTest, ColumnsWidenToWhatTheyNeedAndNeverNarrow)
{
    int32_t widths[] = {50, 96, 60, 200};
    const int32_t needed[] = {80, 20, 300, 5};
    EXPECT_TRUE(WidenGridColumns(widths, needed, 4, 10, 256));
    EXPECT_EQ(widths[0], 80);
    EXPECT_EQ(widths[1], 96);
    EXPECT_EQ(widths[2], 256) << "held to the widest a column may be";
    EXPECT_EQ(widths[3], 200);
    // The same needs a second time change nothing. Column 2 still needs 300 but already has the
    // maximum of 256, so the need must be capped before the comparison or each call would report a
    // change.
    EXPECT_FALSE(WidenGridColumns(widths, needed, 4, 10, 256));
}

}  // namespace

/*
 * Finds the state block of a stock sheet window through a pointer kept in the window's extra
 * bytes, and does the work that needs both the block and the window. SheetStateOf checks the
 * window class before it reads that pointer, and SheetOf and the selection functions build on it.
 * SelectSheetRows sets the flags first and then borrows SelectSheetRow for the scrolling and
 * painting alone.
 */
#include "app/SheetWindowState_win.h"

#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "platform/WindowClasses_win.h"

#include <algorithm>

namespace {

constexpr wchar_t kSheetClass[] = L"DI2002VOVUZODODAZORAZEVERIRUROZ";
// The black bar right of the code and name columns.
constexpr int kFrozenGap = 2;

}  // namespace

const wchar_t* SheetClassName() { return kSheetClass; }

SheetWindowState* SheetStateOf(HWND window)
{
    // The class is checked first because another class may keep something else at offset 0, or
    // have no extra bytes.
    if (!window || !IsSheetWindow(window)) return nullptr;
    return reinterpret_cast<SheetWindowState*>(GetWindowLongPtrW(window, 0));
}

StockSheet* SheetOf(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    return state ? &state->sheet : nullptr;
}

bool IsSheetWindow(WindowRef window)
{
    return IsWindowOfClass(static_cast<HWND>(window), kSheetClass);
}

GridLayout SheetLayoutOf(HWND window, const StockSheet& sheet)
{
    return GridLayout{sheet.columnWidths, kSheetColumns, kSheetFirstValueColumn, kFrozenGap, GridScrollX(window),
                      std::max(sheet.rowHeight, 1), sheet.clientWidth, sheet.clientHeight};
}

int SheetTopRow(HWND window) { return GridTopRow(window); }

void SetSheetTopRow(HWND window, int row) { SetGridTopRow(window, row); }

void RepaintSheet(HWND window) { InvalidateRect(window, nullptr, FALSE); }

void SelectSheetRow(HWND window, int row, bool exclusive)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return;
    row = ClampSheetRow(*sheet, row);
    if (row < 0) return;
    // Without exclusive the flags stay as the caller set them.
    if (exclusive) SelectOnlySheetRow(sheet, row);
    RepaintSheet(window);
    const int topRow = SheetTopRow(window);
    // The last two shown rows count as out of view. With top row 10 and last shown row 30, row 28
    // stays put, while row 29 makes 27 the top row.
    if (row < topRow || row > GridLastShownRow(SheetLayoutOf(window, *sheet), topRow) - 2) SetSheetTopRow(window, std::max(row - 2, 0));
    RepaintSheet(window);
    // Paints at once instead of waiting for the message queue to run empty.
    UpdateWindow(window);
}

void SelectSheetRows(HWND window, int first, int last)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || sheet->rowCount <= 0) return;
    SelectSheetRowRange(sheet, first, last);
    // The row scrolled to is first as passed, even when it is the larger of the two.
    SelectSheetRow(window, first, false);
}

int GetSheetRowCount(HWND window)
{
    const StockSheet* sheet = SheetOf(window);
    return sheet ? sheet->rowCount : 0;
}

void RedrawSheetsForStock(PackedStockCode code)
{
    HWND windows[256];
    const int count = ListSheetWindows(windows, 256);
    for (int i = 0; i < count; ++i) {
        const StockSheet* sheet = SheetOf(windows[i]);
        const int topRow = SheetTopRow(windows[i]);
        const GridLayout grid = SheetLayoutOf(windows[i], *sheet);
        // A short sheet ends above the window's bottom, so the last row is limited to keep the
        // index within the live rows. The loop does not stop at a match, since a code may stand in
        // several rows.
        const int last = std::min(GridLastShownRow(grid, topRow), sheet->rowCount - 1);
        for (int row = topRow; row <= last; ++row)
            if (sheet->codes[row] == code) RepaintGridRow(windows[i], grid, row);
    }
}

int ListSheetWindows(HWND* out, int room)
{
    return ListThreadWindowsOfClass(kSheetClass, out, room);
}

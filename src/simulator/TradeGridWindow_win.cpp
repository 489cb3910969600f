/*
 * Runs the child window that shows a sheet's trades: it paints, scrolls, sorts, resizes columns,
 * selects rows and finds a trade by typed text. AllTradesWndProc lets a message through to
 * HandleGridMessage only when the window has a sheet; the handlers then change the SimSheet
 * through the portable grid functions and follow up with scroll ranges, a repaint or a menu
 * update. Layouts are built afresh from the sheet and the scroll position. One drag record and one
 * remembered cursor are shared by every trade grid, and the hooks into the program may be null.
 */
#include "simulator/TradeGridWindow_win.h"

#include "chart/ChartDrawSupport_win.h"
#include "chart/SharedGdi_win.h"
#include "platform/SheetGrid_win.h"
#include "platform/Ui.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetView_win.h"
#include "simulator/SimulatorHooks.h"
#include "simulator/TradeGrid.h"
#include "simulator/TradeGridTexts.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr wchar_t kGridClass[] = L"ZO2002TSIMALLWINCLASS";
constexpr int kGridWindowExtra = 10;
constexpr int kGridId = 2002;
constexpr int kFindBoxId = 700;
constexpr int kDragResizeColumn = 16;
constexpr int kDragSelectRows = 17;
// The black bar right of the code and name columns.
constexpr int kFrozenGap = 2;

bool s_classRegistered = false;
HCURSOR s_gridCursor = nullptr;

SimSheetView* ViewOf(HWND grid) { return FindSimSheetView(grid); }
SimSheet* SheetOf(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    return view ? view->sheet : nullptr;
}

HFONT GridFont() { return g_sharedGdi.uiFont; }

// The grid's columns as the shared grid mechanics take them.
GridLayout LayoutOf(HWND grid, const SimSheet& sheet)
{
    // A snapshot: the scroll position is read now and the sizes come from the sheet, so build a
    // new one after either changes. A row height of 0 is raised to 1.
    return GridLayout{sheet.tradeColumnWidths, kTradeColumns, kTradeFrozenColumns, kFrozenGap, GridScrollX(grid),
                      std::max(sheet.rowHeight, 1), sheet.gridWidth, sheet.gridHeight};
}

// Needs a sheet behind the window; message handlers have this from the test in AllTradesWndProc.
GridLayout LayoutOf(HWND grid) { return LayoutOf(grid, *SheetOf(grid)); }

void NoteInput()
{
    if (g_simulatorHooks.noteUserInput) g_simulatorHooks.noteUserInput();
}

// The program's drag mode follows the grid's drag.
void AnnounceDrag(int kind)
{
    const int mode = kind == kGridResizing ? kDragResizeColumn : (kind == kGridSelecting ? kDragSelectRows : 0);
    if (g_simulatorHooks.setDragMode) g_simulatorHooks.setDragMode(mode);
}

GridDrag s_drag = {kGridNoDrag, -1, 0, 0, false, AnnounceDrag};

// kind is 0 on a column border, 1 on the header, 2 on the header with Ctrl held and -1 elsewhere.
// A hook may supply the cursor; otherwise the border gets the sizing arrows and the rest the plain
// arrow.
void SetGridCursor(int kind)
{
    void* program = g_simulatorHooks.columnCursor ? g_simulatorHooks.columnCursor(kind) : nullptr;
    s_gridCursor = program ? static_cast<HCURSOR>(program)
                           : LoadCursorW(nullptr, kind == 0 ? IDC_SIZEWE : IDC_ARROW);
    SetCursor(s_gridCursor);
}

void MeasureFont(HWND grid, SimSheet* sheet)
{
    const GridFontSizes sizes = MeasureGridFont(grid, GridFont());
    sheet->rowHeight = sizes.rowHeight;
    sheet->charWidth = sizes.charWidth;
    sheet->capsWidth = sizes.capsWidth;
}

// ------------------------------------------------------------ painting

UINT AlignFlag(int align) { return align == kAlignRight ? DT_RIGHT : (align == kAlignCentre ? DT_CENTER : DT_LEFT); }

void PaintTradeCell(const GridCell& cell)
{
    const SimSheet& sheet = *static_cast<const SimSheet*>(cell.context);
    char text[kTradeCellTextBytes];
    if (cell.row < 0) {
        FormatTradeColumnTitle(sheet, cell.column, text, sizeof text);
        // Copied because the last column's header is drawn one pixel wider, while the caller's
        // cell has to stay as it is.
        GridCell header = cell;
        if (cell.column == kTradeColumns - 1) header.rect.right += 1;
        return DrawGridHeaderCell(header, text);
    }
    int align = kAlignLeft;
    const double value = FormatTradeCell(sheet, cell.column, cell.row, text, sizeof text, &align);
    // Text that is not right-aligned gets -1, which is no palette entry, and is drawn black.
    const int colour = TradeCellColorEntry(value, text, align);
    DrawGridCell(cell, text, AlignFlag(align), colour >= 0 ? PaletteColor(colour) : RGB(0, 0, 0),
                 cell.row < sheet.tradeCount && sheet.trades[cell.row].selected);
}

void OnPaint(HWND grid)
{
    SimSheet* sheet = SheetOf(grid);
    GridPaint paint;
    HDC dc = BeginGridPaint(grid, GridFont(), &paint);
    if (sheet) {
        const GridLayout layout = LayoutOf(grid, *sheet);
        PaintGrid(dc, layout, TradeGridTopRow(grid), paint.update, PaletteColor(0), PaintTradeCell, sheet);
        // Framed after the cells so that they do not cover it. The band is one pixel wider than
        // the client area, so its right edge falls outside and is not seen.
        const RECT band = {0, 0, layout.clientWidth + 1, layout.rowHeight + kGridHeaderBar};
        FrameRect(dc, &band, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    EndGridPaint(grid, &paint);
}

// Columns too narrow for their titles or the trades' texts in the grid's
// font are widened: a cut text reads as another value.
void FitColumnsToTexts(HWND grid, SimSheet* sheet)
{
    GridMeasureDc measure;
    HDC dc = OpenGridMeasureDc(grid, GridFont(), &measure);
    FitTradeColumns(sheet, MeasureTextOnDc, dc);
    CloseGridMeasureDc(&measure);
}

// ------------------------------------------------------------ scrolling

void ScrollTradeLines(HWND grid, int delta) { ScrollGridRows(grid, LayoutOf(grid), delta); }

void OnVScroll(HWND grid, int request) { OnGridVScroll(grid, LayoutOf(grid), request); }

void OnHScroll(HWND grid, int request) { OnGridHScroll(grid, LayoutOf(grid), request); }

// ------------------------------------------------------------ hit tests

int GridHitTest(HWND grid, int x, int y, int* out, bool withHeader)
{
    return HitGrid(grid, LayoutOf(grid), x, y, withHeader, out);
}

// ------------------------------------------------------------ mouse

void OnRowClick(HWND grid, int row, bool ctrl, bool shift)
{
    SimSheet* sheet = SheetOf(grid);
    const TradeClick click = ClickTradeRow(sheet, row, ctrl, shift);
    // A toggle changes one row, so that row alone is repainted and no drag begins. The other
    // clicks can change any row, and they start a drag that extends from the anchor.
    if (click == TradeClick::Toggled) {
        RepaintGridRow(grid, LayoutOf(grid, *sheet), row);
        UpdateWindow(grid);
        return;
    }
    RepaintTradeGrid(grid);
    BeginGridRowDrag(grid, &s_drag);
    UpdateWindow(grid);
}

void AfterSort(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    view->realSimStale = true;
    // SortTradesBy leaves this mark to its caller, unlike DeleteSelectedTrades, which sets it
    // itself.
    view->sheet->modified = 1;
    SetGridTopRow(grid, 0);
    UpdateTradeScrollRanges(grid);
    RepaintTradeGrid(grid);
}

void Sort(HWND grid, int column, bool ascending)
{
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const bool sorted = SortTradesBy(SheetOf(grid), column, ascending);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // A sort that got no buffers has changed nothing, so the sheet is not marked and the grid
    // keeps its place.
    if (sorted) AfterSort(grid);
}

void OnLButtonDown(HWND grid, int x, int y)
{
    HideTradeFindBox(grid);
    SetFocus(grid);
    SimSheet* sheet = SheetOf(grid);
    int at = 0;
    switch (GridHitTest(grid, x, y, &at, true)) {
    case kGridHitBorder: BeginGridResize(grid, &s_drag, at, sheet->tradeColumnWidths[at], x); break;
    // GetKeyState is negative while a key is down, so a plain click sorts ascending and a Ctrl
    // click descending.
    case kGridHitHeader: Sort(grid, at, GetKeyState(VK_CONTROL) >= 0); break;
    case kGridHitRow: OnRowClick(grid, at, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0); break;
    default: break;
    }
    UpdateSimSheetMenu(FindSimSheetWindow(grid));
}

void OnMouseMove(HWND grid, int x, int y, bool left)
{
    SimSheet* sheet = SheetOf(grid);
    if (s_drag.kind == kGridResizing && left) {
        if (!DragGridBorder(s_drag, sheet->tradeColumnWidths, x, kTradeMinWidth, kTradeMaxWidth)) return;
        UpdateTradeScrollRanges(grid);
        InvalidateRect(grid, nullptr, FALSE);
        UpdateWindow(grid);
        return;
    }
    if (s_drag.kind == kGridSelecting && left) {
        int row = 0;
        // A pointer off the rows leaves the selection as it is. On a row, the range is set again
        // from the anchor, so moving back toward it shrinks the selection.
        if (GridHitTest(grid, x, y, &row, false) == kGridHitRow && sheet->anchorRow >= 0) {
            SelectTradeRange(sheet, sheet->anchorRow, row);
            RepaintTradeGrid(grid);
        }
        UpdateWindow(grid);
        return;
    }
    if (left || s_drag.kind != kGridNoDrag) return;
    int at = 0;
    const int hit = GridHitTest(grid, x, y, &at, true);
    if (hit == kGridHitBorder) SetGridCursor(0);
    else if (hit == kGridHitHeader) SetGridCursor(GetKeyState(VK_CONTROL) < 0 ? 2 : 1);
    else SetGridCursor(-1);
}


void ShowTradeOnChart(HWND grid, int row) { ShowSheetTradeOnChart(FindSimSheetWindow(grid), row); }

// The hit may be an empty row below the trades; ShowSheetTradeOnChart turns such a row away.
void OnDoubleClick(HWND grid, int x, int y)
{
    int row = 0;
    if (GridHitTest(grid, x, y, &row, true) == kGridHitRow) ShowTradeOnChart(grid, row);
}

// ------------------------------------------------------------ keys and the find box

void OnKeyDown(HWND grid, WPARAM key)
{
    HideTradeFindBox(grid);
    ScrollGridByKey(grid, LayoutOf(grid), key);
}

void OnChar(HWND grid, WPARAM character, LPARAM flags)
{
    SimSheetView* view = ViewOf(grid);
    TypeInGridFindBox(view->findBox, &view->sheet->findBoxShown, view->sheet->gridWidth, view->sheet->gridHeight,
                      character, flags);
}

bool SelectTradeOfCode(HWND grid, PackedStockCode code)
{
    SimSheet* sheet = SheetOf(grid);
    const int row = FindTradeIndexByCode(*sheet, code);
    if (row < 0) return false;
    SelectOnlyTrade(sheet, row);
    const int top = TradeGridTopRow(grid);
    // Scrolls only when the row is not fully in view, and asks for two rows above it: row 40 with
    // top 0 and 20 full rows gives top 38.
    if (row < top || row >= top + GridFullRows(LayoutOf(grid, *sheet))) SetGridTopRow(grid, row - 2);
    RepaintTradeGrid(grid);
    UpdateSimSheetMenu(FindSimSheetWindow(grid));
    return true;
}

void FindTypedStock(HWND grid, const char* text)
{
    PackedStockCode code = 0;
    const TypedStock typed = g_simulatorHooks.resolveTypedStock ? g_simulatorHooks.resolveTypedStock(grid, text, &code)
                                                                : TypedStock::NoMatch;
    if (typed == TypedStock::Cancelled) return;
    if (typed == TypedStock::Code) {
        if (!SelectTradeOfCode(grid, code)) TellGridFindMiss(grid, kTextTradeCodeNotFound, StockCodeToText(code));
        return;
    }
    // NoMatch is tested first, so code is used only when the hook has found a stock. A stock that
    // was found by name but has no trade gives the same message as an unknown name.
    if (typed == TypedStock::NoMatch || !SelectTradeOfCode(grid, code)) TellGridFindMiss(grid, kTextTradeNameNotFound, text);
}

LRESULT CALLBACK TradeFindEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit box is a child of the grid, so its parent leads to the view, which also keeps the
    // procedure the shared find box code is given to pass messages on to.
    SimSheetView* view = ViewOf(GetParent(edit));
    if (!view) return DefWindowProcW(edit, message, wParam, lParam);
    return HandleGridFindBoxMessage(edit, message, wParam, lParam, view->findBoxProc, &view->sheet->findBoxShown,
                                    FindTypedStock);
}

// ------------------------------------------------------------ the window

void OnSize(HWND grid, LPARAM size)
{
    SimSheet* sheet = SheetOf(grid);
    if (!sheet) return;
    // The size is stored before the scroll ranges are updated, because the layout they use is
    // built from it.
    sheet->gridWidth = LOWORD(size);
    sheet->gridHeight = HIWORD(size);
    UpdateTradeScrollRanges(grid);
}

LRESULT HandleGridMessage(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read as signed, because a captured mouse reports positions left of or above the window as
    // negative numbers.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_SIZE: OnSize(grid, lParam); return 0;
    case WM_PAINT: OnPaint(grid); return 0;
    // Tells Windows the background is done, so it is not wiped before OnPaint draws, which would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        if (PassCommandToSimSheet(grid, LOWORD(wParam))) return 0;
        return DefWindowProcW(grid, message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(grid, wParam); return 0;
    case WM_CHAR: OnChar(grid, wParam, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(grid, x, y, (wParam & MK_LBUTTON) != 0); return 0;
    case WM_MOUSEWHEEL: ScrollTradeLines(grid, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3); return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && s_gridCursor) {
            SetCursor(s_gridCursor);
            return TRUE;
        }
        return DefWindowProcW(grid, message, wParam, lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(grid, x, y); return 0;
    case WM_LBUTTONUP:
        EndGridDrag(grid, &s_drag);
        UpdateSimSheetMenu(FindSimSheetWindow(grid));
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: OnDoubleClick(grid, x, y); return 0;
    case WM_RBUTTONDOWN: HideTradeFindBox(grid); return 0;
    case WM_RBUTTONUP: {
        int column = 0;
        // A right click on the header sorts descending when the button is released, the same order
        // as Ctrl with a left click.
        if (y >= 0 && y < LayoutOf(grid).rowHeight && GridHitTest(grid, x, y, &column, true) == kGridHitHeader) {
            Sort(grid, column, false);
            UpdateSimSheetMenu(FindSimSheetWindow(grid));
        }
        return 0;
    }
    case WM_TIMER:
        // The drag timer replays a mouse move at the pointer's present place, so a drag goes on
        // while the mouse itself sends nothing.
        if (wParam == kGridDragTimer) {
            const POINT point = GridPointer(grid);
            OnMouseMove(grid, point.x, point.y, GetKeyState(VK_LBUTTON) < 0);
        }
        return 0;
    case WM_CAPTURECHANGED: EndGridDragOnCaptureLost(grid, &s_drag); return 0;
    case WM_HSCROLL: OnHScroll(grid, LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(grid, LOWORD(wParam)); return 0;
    default: return DefWindowProcW(grid, message, wParam, lParam);
    }
}

LRESULT CALLBACK AllTradesWndProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages can arrive while no sheet is tied to the window. They get the default handling, as
    // most handlers use the sheet without testing it.
    if (!SheetOf(grid)) return DefWindowProcW(grid, message, wParam, lParam);
    const LRESULT result = HandleGridMessage(grid, message, wParam, lParam);
    if (IsGridInputMessage(message)) NoteInput();
    return result;
}

}  // namespace

bool RegisterTradeGridClass()
{
    if (s_classRegistered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes Windows send the double-click messages that open a trade on the
    // chart.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = AllTradesWndProc;
    wc.cbWndExtra = kGridWindowExtra;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kGridClass;
    s_classRegistered = RegisterClassExW(&wc) != 0;
    return s_classRegistered;
}

HWND CreateTradeGrid(HWND sheetWindow, HWND parent)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || !RegisterTradeGridClass()) return nullptr;
    HWND grid = CreateWindowExW(WS_EX_CLIENTEDGE, kGridClass, L"hAllWin", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                0, 0, 100, 100, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGridId)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!grid) return nullptr;
    MeasureFont(grid, view->sheet);
    view->findBox = CreateGridFindBox(grid, kFindBoxId, TradeFindEditProc, &view->findBoxProc);
    RECT client;
    GetClientRect(grid, &client);
    // The size is read directly, so the sheet has it even if a WM_SIZE sent during creation found
    // no sheet.
    view->sheet->gridWidth = client.right;
    view->sheet->gridHeight = client.bottom;
    return grid;
}

void UpdateTradeScrollRanges(HWND grid)
{
    SimSheet* sheet = SheetOf(grid);
    if (!sheet) return;
    HWND window = FindSimSheetWindow(grid);
    // A minimised window has no useful client size, so the scroll ranges stay as they were.
    if (window && IsIconic(window)) return;
    sheet->tradeScrollWidth = SumTradeScrollWidth(*sheet);
    SetGridScrollRanges(grid, LayoutOf(grid, *sheet), sheet->tradeCount, sheet->tradeScrollWidth);
    if (window) UpdateSimSheetMenu(window);
}

void RepaintTradeGrid(HWND grid)
{
    if (grid) InvalidateRect(grid, nullptr, FALSE);
}

void HideTradeFindBox(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    if (view) CloseGridFindBox(view->findBox, &view->sheet->findBoxShown);
}

int TradeGridTopRow(HWND grid) { return GridTopRow(grid); }

// Sets the column widths and the sheet's scroll width, but touches neither the scroll bars nor the
// picture; UpdateTradeScrollRanges and RepaintTradeGrid do that.
void FitTradeGridColumns(HWND grid)
{
    if (SimSheet* sheet = SheetOf(grid)) FitColumnsToTexts(grid, sheet);
}

void ShowSheetTradeOnChart(HWND sheetWindow, int tradeIndex)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || tradeIndex < 0 || tradeIndex >= view->sheet->tradeCount) return;
    const TradeRecord& trade = view->sheet->trades[tradeIndex];
    // Set before the hook runs so that the chart can draw with it, and cleared again when the hook
    // is absent or returns false.
    g_tradeHighlight = TradeHighlightOf(trade);
    if (!g_simulatorHooks.showTradeOnChart ||
        !g_simulatorHooks.showTradeOnChart(trade.code, trade.entryDate, trade.exitDate))
        g_tradeHighlight = {};
}

void ReapplyTradeGridCursor()
{
    HWND front = GetForegroundWindow();
    // Goes on only when a sheet window itself is in front and no drag is running.
    if (!s_gridCursor || s_drag.kind != kGridNoDrag || !front || FindSimSheetWindow(front) != front) return;
    POINT point;
    GetCursorPos(&point);
    HWND under = WindowFromPoint(point);
    wchar_t name[64] = {};
    if (!under || !GetClassNameW(under, name, 64) || wcscmp(name, kGridClass) != 0) return;
    // WM_NCHITTEST takes screen coordinates, so the point is passed unconverted. Asking for
    // HTCLIENT leaves out scroll bars and borders, which have cursors of their own.
    if (FindSimSheetWindow(under) == front &&
        SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTCLIENT)
        SetCursor(s_gridCursor);
}

void CopySelectedTrades(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || view->sheet->tradeCount < 1) {
        BeepRefusal();
        return;
    }
    // The first call measures and the second writes. With trades but none selected, the title line
    // alone is copied.
    const size_t needed = FormatSelectedTradesText(*view->sheet, nullptr, 0);
    char* text = static_cast<char*>(malloc(needed));
    if (!text) {
        ShowMessageText(sheetWindow, kTextTradeCopyNoMemory, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FormatSelectedTradesText(*view->sheet, text, needed);
    // The length leaves out the closing zero. The text is freed right after, so the hook must not
    // keep the pointer.
    if (g_simulatorHooks.putTextOnClipboard) g_simulatorHooks.putTextOnClipboard(sheetWindow, text, needed - 1);
    else BeepRefusal();
    free(text);
}

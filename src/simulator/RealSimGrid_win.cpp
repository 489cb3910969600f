// The real-simulator grid: the rows of the sheet's RealSimBuffer, day by
// day, under the Sim-1..Sim-10 tabs, and the run of the shown simulator
// when its tab is chosen.
#include "simulator/RealSimGrid_win.h"

#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow.h"
#include "platform/SheetGrid_win.h"
#include "platform/Ui.h"
#include "simulator/AssetGraph_win.h"
#include "simulator/RealSim.h"
#include "simulator/RealSimGrid.h"
#include "simulator/RealSimGridTexts.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetView_win.h"
#include "simulator/SimulatorHooks.h"
#include "simulator/SummaryWindow_win.h"
#include "simulator/TradeGrid.h"
#include "simulator/TradeGridWindow_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Draws the rows of a simulator's run as a scrolling grid and starts that run when the shown view
// needs one. The window procedure looks up the SimSheetView from the window handle, and the
// handlers build a fresh GridLayout from the sheet's widths, row height and client size, so
// painting, hit tests and scrolling agree. The selection lives in the rows of the RealSimBuffer
// and its anchor in the sheet, while one drag state serves the mouse handlers.
// EnsureRealSimulatorRun fills the buffer, widens the columns, and then refreshes the scroll
// ranges, grid, summary and graph in that order.
constexpr wchar_t kRealGridClass[] = L"ZO2002TSIMREALWINCLASS";
constexpr int kRealGridId = 2003;
constexpr int kRunStages = 5;
constexpr COLORREF kDayStartColour = RGB(245, 185, 207);
constexpr COLORREF kDayEndColour = RGB(168, 218, 227);
constexpr COLORREF kCellFrameColour = RGB(200, 200, 200);
constexpr COLORREF kHeaderFrameColour = RGB(128, 128, 128);
constexpr COLORREF kKindLineColour = RGB(96, 96, 96);
constexpr COLORREF kSelectedColour = RGB(204, 224, 255);
// Texts stand three pixels from a cell's sides and one from its top and bottom.
constexpr int kTextInsetX = 3, kTextInsetY = 1;

bool s_classRegistered = false;
// A single state serves the grids of this class, as one pointer drags in one window at a time. Its
// kind tells OnMouseMove and the timer whether a column border or a row selection is being
// dragged.
GridDrag s_drag = {};

SimSheetView* ViewOf(HWND grid) { return FindSimSheetView(grid); }

// Gives 0 without a buffer, so the paint loop and the scroll ranges see a grid with no rows.
int RowCount(const SimSheetView& view) { return view.realSim ? view.realSim->rowCount : 0; }

HFONT GridFont() { return g_sharedGdi.uiFont; }

// The grid's columns as the shared grid mechanics take them: none frozen.
GridLayout LayoutOf(HWND grid, const SimSheet& sheet)
{
    // A row height below 1, as in a sheet not yet measured, counts as 1, so the grid mechanics
    // never receive a zero or negative height.
    return GridLayout{sheet.realColumnWidths, kRealColumns, 0, 0, GridScrollX(grid), std::max(sheet.rowHeight, 1),
                      sheet.gridWidth, sheet.gridHeight};
}

// The view must exist here; RealSimWndProc has checked that before any handler runs.
GridLayout LayoutOf(HWND grid) { return LayoutOf(grid, *ViewOf(grid)->sheet); }

void NoteInput()
{
    if (g_simulatorHooks.noteUserInput) g_simulatorHooks.noteUserInput();
}

// Columns too narrow for the run's texts in the grid's font are widened: a
// cut kind ("返済:5%で損切") reads as another exit.
void FitColumnsToTexts(HWND grid, SimSheet* sheet, const RealSimBuffer& buffer)
{
    GridMeasureDc measure;
    // The texts are measured in the font the cells are painted with, or the widths would fit other
    // glyphs. The DC must be given back through CloseGridMeasureDc.
    HDC dc = OpenGridMeasureDc(grid, GridFont(), &measure);
    FitRealSimColumns(sheet, buffer, MeasureTextOnDc, dc);
    CloseGridMeasureDc(&measure);
}

// ------------------------------------------------------------ painting

void DrawText932(HDC dc, const char* text, RECT rect, UINT align)
{
    DrawGridText(dc, text, rect, align, kTextInsetX, kTextInsetY);
}

void Frame(HDC dc, RECT rect, COLORREF colour)
{
    // The brush lives for this one call. Without DeleteObject each painted cell would leak a GDI
    // object, and a process can hold only a limited number of them.
    HBRUSH brush = CreateSolidBrush(colour);
    FrameGridCell(dc, rect, brush);
    DeleteObject(brush);
}

void Fill(HDC dc, RECT rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

UINT AlignFlag(int align) { return align == kAlignRight ? DT_RIGHT : (align == kAlignCentre ? DT_CENTER : DT_LEFT); }

RECT RowRect(const GridLayout& grid, int firstColumn, int lastColumn, int line)
{
    return RectOfGrid(GridRowSpan(grid, firstColumn, lastColumn, line));
}

void DrawHeader(HDC dc, const GridLayout& grid, const SimSheetView& view)
{
    // The title follows the account kind of the run in the buffer, not the sheet's present
    // settings, so title and figures belong to the same run. Without a buffer the non-cash title
    // is used.
    const bool cash = view.realSim && view.realSim->cashAccount;
    for (int c = 0; c < kRealColumns; ++c) {
        const RECT cell = RectOfGrid(GridHeaderCell(grid, c));
        DrawText932(dc, RealSimColumnTitle(c, cash), cell, DT_CENTER);
        Frame(dc, cell, kHeaderFrameColour);
    }
}

void DrawDayRow(HDC dc, const GridLayout& grid, const SimSheetView& view, int row, int line)
{
    const SimSheet& sheet = *view.sheet;
    const RealSimRow& r = view.realSim->rows[row];
    char text[kRealCellTextBytes];
    FormatRealSimDayText(sheet, *view.realSim, row, text, sizeof text);
    if (r.kind == kRealRowDayStart) {
        const RECT span = RowRect(grid, 0, kRealTextColumns - 1, line);
        Fill(dc, span, r.selected ? kSelectedColour : kDayStartColour);
        DrawText932(dc, text, span, DT_LEFT);
        const RECT power = RowRect(grid, kRealColumns - 1, kRealColumns - 1, line);
        Fill(dc, power, kDayStartColour);
        char digits[kDoubleThousandsTextBytes];
        // The buying power is formatted here because FormatRealSimCell leaves the cells of day
        // rows empty.
        FormatDoubleThousands(r.capacity, digits);
        DrawText932(dc, digits, power, DT_RIGHT);
        Frame(dc, power, kKindLineColour);
        return;
    }
    const RECT whole = RowRect(grid, 0, kRealColumns - 1, line);
    // Selection wins over the row's own colour. Of the two kinds that get this far only the day
    // end has a tint; a no-trade row stays white.
    Fill(dc, whole, r.selected ? kSelectedColour : (r.kind == kRealRowDayEnd ? kDayEndColour : RGB(255, 255, 255)));
    DrawText932(dc, text, whole, DT_LEFT);
}

void DrawTradeRow(HDC dc, const GridLayout& grid, const SimSheetView& view, int row, int line)
{
    const RealSimRow& r = view.realSim->rows[row];
    const RECT whole = RowRect(grid, 0, kRealColumns - 1, line);
    Fill(dc, whole, r.selected ? kSelectedColour : RGB(255, 255, 255));
    for (int c = 0; c < kRealColumns; ++c) {
        const RECT cell = RowRect(grid, c, c, line);
        // Cells wholly outside the window are skipped before their text is formatted, while partly
        // visible ones are drawn. With a client width of 600, a cell from 610 to 680 is skipped
        // and one from 580 to 650 is drawn.
        if (cell.right < 0 || cell.left > grid.clientWidth) continue;
        char text[kRealCellTextBytes];
        const int align = FormatRealSimCell(*view.sheet, *view.realSim, c, row, text, sizeof text);
        DrawText932(dc, text, cell, AlignFlag(align));
        Frame(dc, cell, kCellFrameColour);
    }
    // Marks the place where the kind changes, such as from entries to another group, with a darker
    // line. It is drawn after the cells, or their frames would cover it, and row 0 is left out
    // because it has no row above to compare with. FillRect excludes the bottom edge, so top + 1
    // makes the line one pixel high.
    if (row > 0 && view.realSim->rows[row - 1].kind != r.kind) {
        const RECT top = {whole.left, whole.top, whole.right + 1, whole.top + 1};
        Fill(dc, top, kKindLineColour);
    }
}

void PaintRows(HWND grid, HDC dc, const GridLayout& layout, const SimSheetView& view)
{
    const int h = layout.rowHeight;
    const int top = GridTopRow(grid), count = RowCount(view);
    const RECT rowsArea = {0, h + kGridHeaderBar, layout.clientWidth, layout.clientHeight};
    // WM_ERASEBKGND paints nothing, so the space below the last row and right of the last column
    // has to be cleared here.
    Fill(dc, rowsArea, RGB(255, 255, 255));
    // The last shown row comes from the window's height alone; the test against count keeps a
    // short run from being read past its end.
    for (int row = top; row < count && row <= GridLastShownRow(layout, top); ++row) {
        const RealSimRow& r = view.realSim->rows[row];
        const RECT whole = RowRect(layout, 0, kRealColumns - 1, row - top);
        // GetSysColorBrush returns a brush owned by the system, which must not be deleted as the
        // one in Fill is.
        if (r.kind == kRealRowSeparator) FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNFACE));
        else if (r.kind == kRealRowDayStart || r.kind == kRealRowDayEnd || r.kind == kRealRowNoTrade)
            DrawDayRow(dc, layout, view, row, row - top);
        else DrawTradeRow(dc, layout, view, row, row - top);
    }
}

void OnPaint(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    GridPaint paint;
    HDC dc = BeginGridPaint(grid, GridFont(), &paint);
    if (view) {
        const GridLayout layout = LayoutOf(grid, *view->sheet);
        PaintRows(grid, dc, layout, *view);
        DrawHeader(dc, layout, *view);
    }
    EndGridPaint(grid, &paint);
}

// ------------------------------------------------------------ mouse

// The row of the buffer under y, or -1 beyond the rows.
int RowAt(HWND grid, const SimSheetView& view, int y)
{
    const int row = GridRowAt(grid, LayoutOf(grid, *view.sheet), y);
    return row >= 0 && row < RowCount(view) ? row : -1;
}

// Replaces the whole selection: rows outside the range are cleared as well. Anchor 7 and row 4
// select rows 4 to 7, so dragging up works like dragging down.
void SelectRange(RealSimBuffer* buffer, int anchor, int row)
{
    const int first = std::min(anchor, row), last = std::max(anchor, row);
    for (int r = 0; r < buffer->rowCount; ++r) buffer->rows[r].selected = r >= first && r <= last ? 1 : 0;
}

// Ctrl toggles the one row and wins when Shift is held too; Shift selects from the anchor to the
// row. Both leave the anchor where it was, and only a plain click moves it. An anchor outside the
// buffer, such as the -1 set after a new run, turns a Shift click into a plain one. The toggle
// relies on selected being 0 or 1.
void ClickRow(SimSheetView* view, int row, bool ctrl, bool shift)
{
    RealSimBuffer* buffer = view->realSim;
    if (ctrl) {
        buffer->rows[row].selected ^= 1;
        return;
    }
    if (shift && view->sheet->anchorRow >= 0 && view->sheet->anchorRow < buffer->rowCount) {
        SelectRange(buffer, view->sheet->anchorRow, row);
        return;
    }
    SelectRange(buffer, row, row);
    view->sheet->anchorRow = row;
}

void OnLButtonDown(HWND grid, int x, int y, WPARAM keys)
{
    SimSheetView* view = ViewOf(grid);
    const GridLayout layout = LayoutOf(grid, *view->sheet);
    // A press in the header row never reaches the rows below; it starts a resize when it falls on
    // a column border and otherwise does nothing.
    if (y >= 0 && y < layout.rowHeight) {
        int column = 0;
        if (HitGridHeader(layout, x, &column) == kGridHitBorder)
            BeginGridResize(grid, &s_drag, column, view->sheet->realColumnWidths[column], x);
        return;
    }
    const int row = RowAt(grid, *view, y);
    if (row < 0) return;
    ClickRow(view, row, (keys & MK_CONTROL) != 0, (keys & MK_SHIFT) != 0);
    InvalidateRect(grid, nullptr, FALSE);
    // The drag begins after the click is applied, since a plain click sets the anchor that
    // ExtendDrag selects from.
    BeginGridRowDrag(grid, &s_drag);
}

// Called from mouse moves and from the drag timer. A timer message carries no coordinates, so the
// pointer is read afresh. Without an anchor, or with the pointer off the rows, the selection stays
// as it was.
void ExtendDrag(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    const POINT point = GridPointer(grid);
    if (view->sheet->anchorRow < 0) return;
    const int row = RowAt(grid, *view, point.y);
    if (row < 0) return;
    SelectRange(view->realSim, view->sheet->anchorRow, row);
    InvalidateRect(grid, nullptr, FALSE);
}

void OnMouseMove(HWND grid, int x, int y)
{
    SimSheetView* view = ViewOf(grid);
    if (s_drag.kind == kGridResizing) {
        // A false result skips the work below. After a change the scroll ranges are recomputed,
        // because the horizontal one is the sum of the column widths.
        if (!DragGridBorder(s_drag, view->sheet->realColumnWidths, x, kTradeMinWidth, kTradeMaxWidth)) return;
        UpdateRealSimScrollRanges(grid);
        InvalidateRect(grid, nullptr, FALSE);
        return;
    }
    if (s_drag.kind == kGridSelecting) return ExtendDrag(grid);
    const GridLayout layout = LayoutOf(grid, *view->sheet);
    int column = 0;
    const bool border = y >= 0 && y < layout.rowHeight && HitGridHeader(layout, x, &column) == kGridHitBorder;
    // Windows restores the class cursor, an arrow, through WM_SETCURSOR as the mouse moves, so the
    // sizing cursor has to be set again on each move over a border.
    SetCursor(LoadCursorW(nullptr, border ? IDC_SIZEWE : IDC_ARROW));
}

void OnDoubleClick(HWND grid, int y)
{
    SimSheetView* view = ViewOf(grid);
    if (y < LayoutOf(grid, *view->sheet).rowHeight) return;
    const int row = RowAt(grid, *view, y);
    if (row < 0) return;
    const RealSimRow& r = view->realSim->rows[row];
    // The range test holds only while the trade kinds keep consecutive values from kRealRowEntry
    // to kRealRowShortage. For other kinds tradeIndex is not read.
    if (r.kind >= kRealRowEntry && r.kind <= kRealRowShortage) ShowSheetTradeOnChart(FindSimSheetWindow(grid), r.tradeIndex);
}

LRESULT HandleGridMessage(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    SimSheetView* view = ViewOf(grid);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_SIZE:
        // LayoutOf takes the client size from the sheet, so it must be stored before the scroll
        // ranges are worked out.
        view->sheet->gridWidth = LOWORD(lParam);
        view->sheet->gridHeight = HIWORD(lParam);
        UpdateRealSimScrollRanges(grid);
        return 0;
    case WM_PAINT: OnPaint(grid); return 0;
    // Reports the background as erased, as PaintRows fills it itself; erasing it first would only
    // add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        if (PassCommandToSimSheet(grid, LOWORD(wParam))) return 0;
        return DefWindowProcW(grid, message, wParam, lParam);
    case WM_KEYDOWN: ScrollGridByKey(grid, LayoutOf(grid), wParam); return 0;
    case WM_MOUSEWHEEL:
        // One wheel message moves three rows whatever the size of its delta: 120 and 240 both give
        // -3, which is upwards.
        ScrollGridRows(grid, LayoutOf(grid), GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(grid);
        // Clicks index the buffer's rows and so need one; the focus and the menu are updated
        // either way.
        if (view->realSim) OnLButtonDown(grid, x, y, wParam);
        UpdateSimSheetMenu(FindSimSheetWindow(grid));
        return 0;
    case WM_MOUSEMOVE:
        if (view->realSim) OnMouseMove(grid, x, y);
        return 0;
    case WM_LBUTTONUP: EndGridDrag(grid, &s_drag); return 0;
    case WM_CAPTURECHANGED: EndGridDragOnCaptureLost(grid, &s_drag); return 0;
    case WM_TIMER:
        if (wParam == kGridDragTimer && s_drag.kind == kGridSelecting) ExtendDrag(grid);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (view->realSim) OnDoubleClick(grid, y);
        return 0;
    case WM_HSCROLL: OnGridHScroll(grid, LayoutOf(grid), LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnGridVScroll(grid, LayoutOf(grid), LOWORD(wParam)); return 0;
    default: return DefWindowProcW(grid, message, wParam, lParam);
    }
}

LRESULT CALLBACK RealSimWndProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until a view is found for the window, its messages go to the default procedure. This lets
    // HandleGridMessage and the handlers below it use the view without testing it.
    if (!ViewOf(grid)) return DefWindowProcW(grid, message, wParam, lParam);
    const LRESULT result = HandleGridMessage(grid, message, wParam, lParam);
    if (IsGridInputMessage(message)) NoteInput();
    return result;
}

void StepProgress(int day, int days, void*)
{
    // The sorts took the first stages; the days fill the last one.
    if (day == 0) {
        NextProgressStage();
        // A run without days still gets a step count of 1 instead of 0.
        SetProgressStepCount(std::max(days, 1));
    }
    // The bar moves on every 64th day to keep the drawing cheap: a run of 250 days sets it at days
    // 0, 64, 128 and 192.
    if ((day & 63) == 0) SetProgressStep(day);
}

}  // namespace

bool RegisterRealSimClass()
{
    // Registering the same class name twice in one module fails, so success is remembered. A
    // failure is not, and the next call tries again.
    if (s_classRegistered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS Windows sends no double-click messages, and the jump from a row to the
    // chart would never happen.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = RealSimWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kRealGridClass;
    s_classRegistered = RegisterClassExW(&wc) != 0;
    return s_classRegistered;
}

HWND CreateRealSimGrid(HWND sheetWindow, HWND parent)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || !RegisterRealSimClass()) return nullptr;
    view->realSim = AllocateRealSimBuffer();
    if (!view->realSim) return nullptr;
    // The grid starts hidden, at a token 10 by 10 pixels; the caller has to size and show it. The
    // WM_SIZE that follows brings the real client size into the sheet.
    HWND grid = CreateWindowExW(WS_EX_CLIENTEDGE, kRealGridClass, L"hRealWin",
                                WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRealGridId)), GetModuleHandleW(nullptr),
                                nullptr);
    // Measured only when the sheet has no row height yet, so an existing one is kept.
    if (grid && view->sheet->rowHeight < 1) view->sheet->rowHeight = MeasureGridFont(grid, GridFont()).rowHeight;
    return grid;
}

// Needed after a change of the row count, the column widths or the client size, as the ranges are
// built from these three.
void UpdateRealSimScrollRanges(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    if (!view) return;
    SimSheet& sheet = *view->sheet;
    sheet.realScrollWidth = SumRealScrollWidth(sheet);
    SetGridScrollRanges(grid, LayoutOf(grid, sheet), RowCount(*view), sheet.realScrollWidth);
    if (HWND window = FindSimSheetWindow(grid)) UpdateSimSheetMenu(window);
}

void WriteRealSimParamLine(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    // Views 1 to kRealSimulators are simulators, while the formatter counts from 0: Sim-3 is view
    // 3 and index 2.
    if (!view || view->sheet->shownView < 1 || view->sheet->shownView > kRealSimulators) return;
    char line[kRealLineTextBytes];
    FormatRealSimParamLine(*view->sheet, view->realSim, view->sheet->shownView - 1, line, sizeof line);
    // The wide string is a temporary that lasts until the end of this statement. SendMessageW
    // returns only after the status bar has handled the text; a posted message would find the
    // pointer dangling.
    SendMessageW(view->statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(WideFromCp932(line).c_str()));
}

void EnsureRealSimulatorRun(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || !view->realSim) return;
    const int shown = view->sheet->shownView;
    // Returning to a tab whose run is still in the buffer skips all of this and costs only the
    // parameter line.
    if (shown >= 1 && shown <= kRealSimulators && (IsRealSimStale(*view->realSim, shown) || view->realSimStale)) {
        // The old position belonged to the former run's rows. FALSE holds back the redraw, as the
        // ranges are set again below.
        SetScrollPos(view->simulatorView, SB_VERT, 0, FALSE);
        SetScrollPos(view->simulatorView, SB_HORZ, 0, FALSE);
        HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        OpenProgressWindow(sheetWindow, false, 0, kRunStages);
        SetProgressDetailText(kTextRealRunning);
        RunRealSimulator(view->sheet, shown, view->realSim, StepProgress, nullptr);
        // Only now does the buffer hold the texts to measure, and the widening must come before
        // the scroll ranges that add up the widths.
        FitColumnsToTexts(view->simulatorView, view->sheet, *view->realSim);
        CloseProgressWindow();
        SetCursor(old);
        view->realSimStale = false;
        // The old anchor was a row of the former run; if kept, a Shift click would select from an
        // unrelated row.
        view->sheet->anchorRow = -1;
        // The sorts left the trades in simulation order.
        RepaintTradeGrid(view->tradeGrid);
        UpdateRealSimScrollRanges(view->simulatorView);
        InvalidateRect(view->simulatorView, nullptr, FALSE);
        BuildRealSimSummary(sheetWindow);
        RepaintAssetGraph(view->graphWindow);
    }
    WriteRealSimParamLine(sheetWindow);
}

// The real-simulator grid: the rows of the sheet's RealSimBuffer, day by
// day, under the Sim-1..Sim-10 tabs, and the run of the shown simulator
// when its tab is chosen.
#include "simulator/SimSheetWindow_win.h"

#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow.h"
#include "platform/SheetGrid_win.h"
#include "platform/Ui.h"
#include "platform/PaintBuffer_win.h"
#include "simulator/AssetGraph_win.h"
#include "simulator/RealSim.h"
#include "simulator/RealSimGrid.h"
#include "simulator/RealSimGridTexts.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimulatorHooks.h"
#include "simulator/SummaryWindow_win.h"
#include "simulator/TradeGrid.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kRealGridClass[] = L"ZO2002TSIMREALWINCLASS";
constexpr int kRealGridId = 2003;
constexpr UINT_PTR kDragTimer = 100;
constexpr UINT kDragTimerMs = 150;
constexpr int kBorderGrip = 4;
constexpr int kRunStages = 5;
constexpr COLORREF kDayStartColour = RGB(245, 185, 207);
constexpr COLORREF kDayEndColour = RGB(168, 218, 227);
constexpr COLORREF kCellFrameColour = RGB(200, 200, 200);
constexpr COLORREF kKindLineColour = RGB(96, 96, 96);
constexpr COLORREF kSelectedColour = RGB(204, 224, 255);

enum RealHit : int { kHitNone = 0, kHitBorder = 1, kHitHeader = 2, kHitRow = 3 };

bool s_classRegistered = false;
bool s_dragging = false;
int s_resizeColumn = -1, s_resizeStartWidth = 0, s_resizeStartX = 0;

SimSheetView* ViewOf(HWND grid) { return FindSimSheetView(grid); }

int RowHeightOf(const SimSheet& sheet) { return std::max(sheet.rowHeight, 1); }

int TopRow(HWND grid) { return GetScrollPos(grid, SB_VERT); }

int RowCount(const SimSheetView& view) { return view.realSim ? view.realSim->rowCount : 0; }

void NoteInput()
{
    if (g_simulatorHooks.noteUserInput) g_simulatorHooks.noteUserInput();
}

void MeasureFont(HWND grid, SimSheet* sheet)
{
    HDC dc = GetDC(grid);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont ? g_sharedGdi.uiFont : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(grid, dc);
    if (sheet->rowHeight < 1) sheet->rowHeight = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading + 4, 1);
}

// Columns too narrow for the run's texts in the grid's font are widened: a
// cut kind ("返済:5%で損切") reads as another exit.
void FitColumnsToTexts(HWND grid, SimSheet* sheet, const RealSimBuffer& buffer)
{
    HDC dc = GetDC(grid);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont ? g_sharedGdi.uiFont : GetStockObject(DEFAULT_GUI_FONT));
    FitRealSimColumns(sheet, buffer, MeasureWithDc, dc);
    SelectObject(dc, old);
    ReleaseDC(grid, dc);
}

// The column's cell edges on the header line, shifted by the scroll.
RECT CellRect(HWND grid, const SimSheet& sheet, int column)
{
    int left = -GetScrollPos(grid, SB_HORZ);
    for (int c = 0; c < column; ++c) left += sheet.realColumnWidths[c];
    return {left, 0, left + sheet.realColumnWidths[column], RowHeightOf(sheet)};
}

RECT RowRect(HWND grid, const SimSheet& sheet, int firstColumn, int lastColumn, int line)
{
    const int h = RowHeightOf(sheet);
    const RECT first = CellRect(grid, sheet, firstColumn), last = CellRect(grid, sheet, lastColumn);
    return {first.left, h + 2 + line * h, last.right, h + 2 + (line + 1) * h};
}

int VisibleLines(const SimSheet& sheet) { return std::max((sheet.gridHeight - RowHeightOf(sheet) - 2) / RowHeightOf(sheet) + 1, 1); }

// ------------------------------------------------------------ painting

void DrawText932(HDC dc, const char* text, RECT rect, UINT align)
{
    if (!text[0]) return;
    const std::wstring wide = WideFromCp932(text);
    RECT inner = {rect.left + 3, rect.top + 1, rect.right - 3, rect.bottom - 1};
    DrawTextW(dc, wide.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
}

void Frame(HDC dc, RECT rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT frame = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    FrameRect(dc, &frame, brush);
    DeleteObject(brush);
}

void Fill(HDC dc, RECT rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

UINT AlignFlag(int align) { return align == kAlignRight ? DT_RIGHT : (align == kAlignCentre ? DT_CENTER : DT_LEFT); }

void DrawHeader(HWND grid, HDC dc, const SimSheetView& view)
{
    const bool cash = view.realSim && view.realSim->cashAccount;
    for (int c = 0; c < kRealColumns; ++c) {
        const RECT cell = CellRect(grid, *view.sheet, c);
        DrawText932(dc, RealSimColumnTitle(c, cash), cell, DT_CENTER);
        Frame(dc, cell, RGB(128, 128, 128));
    }
}

void DrawDayRow(HWND grid, HDC dc, const SimSheetView& view, int row, int line)
{
    const SimSheet& sheet = *view.sheet;
    const RealSimRow& r = view.realSim->rows[row];
    char text[kRealCellTextBytes];
    FormatRealSimDayText(sheet, *view.realSim, row, text, sizeof text);
    if (r.kind == kRealRowDayStart) {
        const RECT span = RowRect(grid, sheet, 0, kRealTextColumns - 1, line);
        Fill(dc, span, r.selected ? kSelectedColour : kDayStartColour);
        DrawText932(dc, text, span, DT_LEFT);
        const RECT power = RowRect(grid, sheet, kRealColumns - 1, kRealColumns - 1, line);
        Fill(dc, power, kDayStartColour);
        char digits[kDoubleThousandsTextBytes];
        FormatDoubleThousands(r.capacity, digits);
        DrawText932(dc, digits, power, DT_RIGHT);
        Frame(dc, power, kKindLineColour);
        return;
    }
    const RECT whole = RowRect(grid, sheet, 0, kRealColumns - 1, line);
    Fill(dc, whole, r.selected ? kSelectedColour : (r.kind == kRealRowDayEnd ? kDayEndColour : RGB(255, 255, 255)));
    DrawText932(dc, text, whole, DT_LEFT);
}

void DrawTradeRow(HWND grid, HDC dc, const SimSheetView& view, int row, int line)
{
    const SimSheet& sheet = *view.sheet;
    const RealSimRow& r = view.realSim->rows[row];
    const RECT whole = RowRect(grid, sheet, 0, kRealColumns - 1, line);
    Fill(dc, whole, r.selected ? kSelectedColour : RGB(255, 255, 255));
    for (int c = 0; c < kRealColumns; ++c) {
        const RECT cell = RowRect(grid, sheet, c, c, line);
        if (cell.right < 0 || cell.left > sheet.gridWidth) continue;
        char text[kRealCellTextBytes];
        const int align = FormatRealSimCell(sheet, *view.realSim, c, row, text, sizeof text);
        DrawText932(dc, text, cell, AlignFlag(align));
        Frame(dc, cell, kCellFrameColour);
    }
    if (row > 0 && view.realSim->rows[row - 1].kind != r.kind) {
        const RECT top = {whole.left, whole.top, whole.right + 1, whole.top + 1};
        Fill(dc, top, kKindLineColour);
    }
}

void PaintRows(HWND grid, HDC dc, const SimSheetView& view, const RECT& client)
{
    const SimSheet& sheet = *view.sheet;
    const int h = RowHeightOf(sheet);
    const int top = TopRow(grid), count = RowCount(view);
    const RECT rowsArea = {0, h + 2, client.right, client.bottom};
    Fill(dc, rowsArea, RGB(255, 255, 255));
    int line = 0;
    for (int row = top; row < count && h + 2 + line * h < client.bottom; ++row, ++line) {
        const RealSimRow& r = view.realSim->rows[row];
        const RECT whole = RowRect(grid, sheet, 0, kRealColumns - 1, line);
        if (r.kind == kRealRowSeparator) FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNFACE));
        else if (r.kind == kRealRowDayStart || r.kind == kRealRowDayEnd || r.kind == kRealRowNoTrade)
            DrawDayRow(grid, dc, view, row, line);
        else DrawTradeRow(grid, dc, view, row, line);
    }
}

void OnPaint(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    PAINTSTRUCT paint;
    HDC windowDc = BeginPaint(grid, &paint);
    if (!view) {
        EndPaint(grid, &paint);
        return;
    }
    RECT client;
    GetClientRect(grid, &client);
    PaintBuffer buffer;
    HDC dc = OpenPaintBuffer(windowDc, client, &buffer);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, g_sharedGdi.uiFont ? g_sharedGdi.uiFont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    PaintRows(grid, dc, *view, client);
    DrawHeader(grid, dc, *view);
    SelectObject(dc, oldFont);
    ClosePaintBuffer(&buffer);
    EndPaint(grid, &paint);
}

// ------------------------------------------------------------ scrolling

void ScrollToRow(HWND grid, int row)
{
    const int before = TopRow(grid);
    SetScrollPos(grid, SB_VERT, std::max(row, 0), TRUE);
    if (TopRow(grid) != before) InvalidateRect(grid, nullptr, FALSE);
}

void OnVScroll(HWND grid, int request)
{
    int from = 0, to = 0;
    if (VerticalScrollTarget(grid, request, &from, &to)) ScrollToRow(grid, to);
}

void OnHScroll(HWND grid, int request)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(grid, SB_HORZ, &info);
    const int page = static_cast<int>(info.nPage);
    int position = info.nPos;
    switch (request) {
    case SB_LINELEFT: position -= std::max(page / 10, 1); break;
    case SB_LINERIGHT: position += std::max(page / 10, 1); break;
    case SB_PAGELEFT: position -= page * 9 / 10; break;
    case SB_PAGERIGHT: position += page * 9 / 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    default: return;
    }
    SetScrollPos(grid, SB_HORZ, position, TRUE);
    if (GetScrollPos(grid, SB_HORZ) != info.nPos) InvalidateRect(grid, nullptr, FALSE);
}

void OnKeyDown(HWND grid, WPARAM key)
{
    switch (key) {
    case VK_PRIOR: OnVScroll(grid, SB_PAGEUP); break;
    case VK_NEXT: OnVScroll(grid, SB_PAGEDOWN); break;
    case VK_HOME: OnVScroll(grid, SB_TOP); break;
    case VK_END: OnVScroll(grid, SB_BOTTOM); break;
    case VK_UP: OnVScroll(grid, SB_LINEUP); break;
    case VK_DOWN: OnVScroll(grid, SB_LINEDOWN); break;
    case VK_LEFT: OnHScroll(grid, SB_LINELEFT); break;
    case VK_RIGHT: OnHScroll(grid, SB_LINERIGHT); break;
    default: break;
    }
}

// ------------------------------------------------------------ mouse

// A point on the header line above the rows scrolls up a row, a point below
// the shown rows down by as many rows, unless the header itself is asked for.
int HitTest(HWND grid, int x, int y, int* out, bool header)
{
    SimSheetView* view = ViewOf(grid);
    const SimSheet& sheet = *view->sheet;
    const int h = RowHeightOf(sheet);
    if (header && y >= 0 && y < h) {
        for (int c = 0; c < kRealColumns; ++c) {
            const RECT cell = CellRect(grid, sheet, c);
            if (x >= cell.right - kBorderGrip && x <= cell.right + kBorderGrip) {
                *out = c;
                return kHitBorder;
            }
            if (x >= cell.left && x < cell.right) {
                *out = c;
                return kHitHeader;
            }
        }
        return kHitNone;
    }
    const int count = RowCount(*view);
    if (!header && y < h + 2) {
        ScrollToRow(grid, TopRow(grid) - 1);
        y = h + 2;
    }
    const int lines = VisibleLines(sheet);
    int line = (y - h - 2) / h;
    if (!header && line >= lines - 1 && count > 0) {
        ScrollToRow(grid, TopRow(grid) + line - (lines - 2));
        line = lines - 2;
    }
    const int row = TopRow(grid) + line;
    if (row < 0 || row >= count) return kHitNone;
    *out = row;
    return kHitRow;
}

void SelectRange(RealSimBuffer* buffer, int anchor, int row)
{
    const int first = std::min(anchor, row), last = std::max(anchor, row);
    for (int r = 0; r < buffer->rowCount; ++r) buffer->rows[r].selected = r >= first && r <= last ? 1 : 0;
}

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
    int hit = 0;
    if (HitTest(grid, x, y, &hit, true) == kHitBorder) {
        s_resizeColumn = hit;
        s_resizeStartWidth = view->sheet->realColumnWidths[hit];
        s_resizeStartX = x;
        SetCapture(grid);
        return;
    }
    if (y < RowHeightOf(*view->sheet) || HitTest(grid, x, y, &hit, true) != kHitRow) return;
    ClickRow(view, hit, (keys & MK_CONTROL) != 0, (keys & MK_SHIFT) != 0);
    InvalidateRect(grid, nullptr, FALSE);
    s_dragging = true;
    SetCapture(grid);
    SetTimer(grid, kDragTimer, kDragTimerMs, nullptr);
}

void ExtendDrag(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(grid, &point);
    int row = 0;
    if (view->sheet->anchorRow < 0 || HitTest(grid, point.x, point.y, &row, false) != kHitRow) return;
    SelectRange(view->realSim, view->sheet->anchorRow, row);
    InvalidateRect(grid, nullptr, FALSE);
}

void OnMouseMove(HWND grid, int x, int y)
{
    SimSheetView* view = ViewOf(grid);
    if (s_resizeColumn >= 0) {
        view->sheet->realColumnWidths[s_resizeColumn] = ClampColumnWidth(s_resizeStartWidth + x - s_resizeStartX);
        UpdateRealSimScrollRanges(grid);
        InvalidateRect(grid, nullptr, FALSE);
        return;
    }
    if (s_dragging) return ExtendDrag(grid);
    int hit = 0;
    SetCursor(LoadCursorW(nullptr, HitTest(grid, x, y, &hit, true) == kHitBorder ? IDC_SIZEWE : IDC_ARROW));
}

void EndDrag(HWND grid)
{
    if (s_dragging) KillTimer(grid, kDragTimer);
    s_dragging = false;
    s_resizeColumn = -1;
    if (GetCapture() == grid) ReleaseCapture();
}

void OnDoubleClick(HWND grid, int x, int y)
{
    SimSheetView* view = ViewOf(grid);
    int row = 0;
    if (y < RowHeightOf(*view->sheet) || HitTest(grid, x, y, &row, true) != kHitRow) return;
    const RealSimRow& r = view->realSim->rows[row];
    if (r.kind >= kRealRowEntry && r.kind <= kRealRowShortage) ShowSheetTradeOnChart(FindSimSheetWindow(grid), r.tradeIndex);
}

bool IsInputMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_COMMAND || message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN ||
           message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
           message == WM_HSCROLL || message == WM_VSCROLL || message == WM_MOUSEWHEEL;
}

LRESULT HandleGridMessage(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    SimSheetView* view = ViewOf(grid);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_SIZE:
        view->sheet->gridWidth = LOWORD(lParam);
        view->sheet->gridHeight = HIWORD(lParam);
        UpdateRealSimScrollRanges(grid);
        return 0;
    case WM_PAINT: OnPaint(grid); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        if (HandleSimSheetCommand(FindSimSheetWindow(grid), LOWORD(wParam))) return 0;
        return DefWindowProcW(grid, message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(grid, wParam); return 0;
    case WM_MOUSEWHEEL: ScrollToRow(grid, TopRow(grid) + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3)); return 0;
    case WM_LBUTTONDOWN:
        SetFocus(grid);
        if (view->realSim) OnLButtonDown(grid, x, y, wParam);
        UpdateSimSheetMenu(FindSimSheetWindow(grid));
        return 0;
    case WM_MOUSEMOVE:
        if (view->realSim) OnMouseMove(grid, x, y);
        return 0;
    case WM_LBUTTONUP: EndDrag(grid); return 0;
    case WM_CAPTURECHANGED:
        if (s_dragging) KillTimer(grid, kDragTimer);
        s_dragging = false;
        s_resizeColumn = -1;
        return 0;
    case WM_TIMER:
        if (wParam == kDragTimer && s_dragging) ExtendDrag(grid);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (view->realSim) OnDoubleClick(grid, x, y);
        return 0;
    case WM_HSCROLL: OnHScroll(grid, LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(grid, LOWORD(wParam)); return 0;
    default: return DefWindowProcW(grid, message, wParam, lParam);
    }
}

LRESULT CALLBACK RealSimWndProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!ViewOf(grid)) return DefWindowProcW(grid, message, wParam, lParam);
    const LRESULT result = HandleGridMessage(grid, message, wParam, lParam);
    if (IsInputMessage(message)) NoteInput();
    return result;
}

void StepProgress(int day, int days, void*)
{
    // The sorts took the first stages; the days fill the last one.
    if (day == 0) {
        NextProgressStage();
        SetProgressStepCount(std::max(days, 1));
    }
    if ((day & 63) == 0) SetProgressStep(day);
}

}  // namespace

bool RegisterRealSimClass()
{
    if (s_classRegistered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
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
    HWND grid = CreateWindowExW(WS_EX_CLIENTEDGE, kRealGridClass, L"hRealWin",
                                WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRealGridId)), GetModuleHandleW(nullptr),
                                nullptr);
    if (grid) MeasureFont(grid, view->sheet);
    return grid;
}

void UpdateRealSimScrollRanges(HWND grid)
{
    SimSheetView* view = ViewOf(grid);
    if (!view) return;
    const SimSheet& sheet = *view->sheet;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = RowCount(*view) + 3;
    info.nPage = static_cast<UINT>(std::max(sheet.gridHeight / RowHeightOf(sheet) - 2, 1));
    SetScrollInfo(grid, SB_VERT, &info, TRUE);
    view->sheet->realScrollWidth = SumRealScrollWidth(sheet);
    info.nMax = std::max(sheet.realScrollWidth - 1, 0);
    info.nPage = static_cast<UINT>(std::max(sheet.gridWidth - 1, 1));
    SetScrollInfo(grid, SB_HORZ, &info, TRUE);
    if (HWND window = FindSimSheetWindow(grid)) UpdateSimSheetMenu(window);
}

void WriteRealSimParamLine(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || view->sheet->shownView < 1 || view->sheet->shownView > kRealSimulators) return;
    char line[kRealLineTextBytes];
    FormatRealSimParamLine(*view->sheet, view->realSim, view->sheet->shownView - 1, line, sizeof line);
    SendMessageW(view->statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(WideFromCp932(line).c_str()));
}

void EnsureRealSimulatorRun(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || !view->realSim) return;
    const int shown = view->sheet->shownView;
    if (shown >= 1 && shown <= kRealSimulators && (IsRealSimStale(*view->realSim, shown) || view->realSimStale)) {
        SetScrollPos(view->simulatorView, SB_VERT, 0, FALSE);
        SetScrollPos(view->simulatorView, SB_HORZ, 0, FALSE);
        HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        OpenProgressWindow(sheetWindow, false, 0, kRunStages);
        SetProgressDetailText(kTextRealRunning);
        RunRealSimulator(view->sheet, shown, view->realSim, StepProgress, nullptr);
        FitColumnsToTexts(view->simulatorView, view->sheet, *view->realSim);
        CloseProgressWindow();
        SetCursor(old);
        view->realSimStale = false;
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

#include "app/StockSheetWindow_win.h"

#include "app/ChartLinks.h"
#include "app/ChooseStockDialog_win.h"
#include "app/FrameState.h"
#include "app/FrameWindows_win.h"
#include "app/MessageLoop.h"
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/StockLists_win.h"
#include "app/StockSearch.h"
#include "app/StockSheetTexts.h"
#include "app/StockSheets.h"
#include "app/StartupState_win.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/SheetGrid_win.h"
#include "platform/Ui.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include "../../resources/ResourceIds.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr wchar_t kSheetClass[] = L"DI2002VOVUZODODAZORAZEVERIRUROZ";
constexpr int kSheetWindowExtra = 10;
constexpr int kDragResizeColumn = 12;
constexpr int kDragSelectRows = 13;
constexpr int kMinTrackSize = 300;
constexpr int kSearchPopupPosition = 2;
// The black bar right of the code and name columns.
constexpr int kFrozenGap = 2;

bool s_classRegistered = false;
HCURSOR s_sheetCursor = nullptr;

// The grid's columns as the shared grid mechanics take them.
GridLayout LayoutOf(HWND window, const StockSheet& sheet)
{
    return GridLayout{sheet.columnWidths, kSheetColumns, kSheetFirstValueColumn, kFrozenGap, GridScrollX(window),
                      std::max(sheet.rowHeight, 1), sheet.clientWidth, sheet.clientHeight};
}

GridLayout LayoutOf(HWND window) { return LayoutOf(window, *SheetOf(window)); }

void NoteInput() { NoteUserInput(GetTickCount()); }

void SetSheetCursor(HCURSOR cursor)
{
    s_sheetCursor = cursor;
    SetCursor(cursor);
}

// The frame's drag mode follows the sheet's drag.
void AnnounceDrag(int kind)
{
    g_frame.dragMode = kind == kGridResizing ? kDragResizeColumn : (kind == kGridSelecting ? kDragSelectRows : 0);
}

GridDrag s_drag = {kGridNoDrag, -1, 0, 0, false, AnnounceDrag};

// ------------------------------------------------------------ painting

void PaintSheetCell(const GridCell& cell)
{
    const StockSheet& sheet = *static_cast<const StockSheet*>(cell.context);
    char text[kSheetCellTextBytes];
    if (cell.row < 0) {
        FormatSheetHeaderNow(cell.column, text, sizeof text);
        return DrawGridHeaderCell(cell, text);
    }
    int align = kSheetAlignLeft;
    const double value =
        FormatSheetCellToFit(sheet, cell.column, cell.row, GridTextRoom(cell), MeasureTextOnDc, cell.dc, text, &align);
    const int colour = SheetCellColorEntry(value, text, align);
    DrawGridCell(cell, text, align == kSheetAlignRight ? DT_RIGHT : DT_LEFT,
                 colour >= 0 ? PaletteColor(colour) : RGB(0, 0, 0), cell.row < sheet.rowCount && sheet.selected[cell.row]);
}

void OnPaint(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    GridPaint paint;
    HDC dc = BeginGridPaint(window, g_sharedGdi.uiFont, &paint);
    if (sheet)
        PaintGrid(dc, LayoutOf(window, *sheet), SheetTopRow(window), paint.update, PaletteColor(0), PaintSheetCell, sheet);
    EndGridPaint(window, &paint);
}

// ------------------------------------------------------------ scrolling

void OnVScroll(HWND window, int request) { OnGridVScroll(window, LayoutOf(window), request); }

void OnHScroll(HWND window, int request) { OnGridHScroll(window, LayoutOf(window), request); }

// ------------------------------------------------------------ hit tests

int SheetHitTest(HWND window, int x, int y, int* out, bool withHeader)
{
    return HitGrid(window, LayoutOf(window), x, y, withHeader, out);
}

// ------------------------------------------------------------ mouse

void OnSheetRowClick(HWND window, int row, bool ctrl, bool shift)
{
    StockSheet* sheet = SheetOf(window);
    if (ctrl) {
        if (ToggleSheetRow(sheet, row)) RepaintGridRow(window, LayoutOf(window, *sheet), row);
        UpdateWindow(window);
        return;
    }
    if (shift && sheet->anchorRow >= 0 && sheet->anchorRow != row) {
        if (SelectSheetRowRange(sheet, sheet->anchorRow, row)) RepaintSheet(window);
    } else {
        SelectOnlySheetRow(sheet, row);
        RepaintSheet(window);
    }
    BeginGridRowDrag(window, &s_drag);
    UpdateWindow(window);
}

void HideCellEdit(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    if (state) CloseGridFindBox(state->edit, &state->sheet.editShown);
}

void OnLButtonDown(HWND window, int x, int y)
{
    HideCellEdit(window);
    StockSheet* sheet = SheetOf(window);
    int at = 0;
    switch (SheetHitTest(window, x, y, &at, true)) {
    case kGridHitBorder: BeginGridResize(window, &s_drag, at, sheet->columnWidths[at], x); break;
    case kGridHitHeader:
        SortSheetRows(window, at, !IsCtrlDown());
        UpdateSheetMenuState(window);
        break;
    case kGridHitRow: OnSheetRowClick(window, at, IsCtrlDown(), IsShiftDown()); break;
    default: break;
    }
}

void OnSheetMouseMove(HWND window, int x, int y, bool left)
{
    StockSheet* sheet = SheetOf(window);
    if (s_drag.kind == kGridResizing && left) {
        if (!DragGridBorder(s_drag, sheet->columnWidths, x, kSheetMinWidth, kSheetMaxWidth)) return;
        sheet->scrollWidth = SumScrolledWidths(*sheet);
        UpdateSheetScrollBars(window);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        return;
    }
    if (s_drag.kind == kGridSelecting && left) {
        int row = 0;
        if (SheetHitTest(window, x, y, &row, false) == kGridHitRow && SelectSheetRowRange(sheet, sheet->anchorRow, row))
            RepaintSheet(window);
        UpdateWindow(window);
        return;
    }
    if (left || g_frame.dragMode) return;
    int at = 0;
    const int hit = SheetHitTest(window, x, y, &at, true);
    if (hit == kGridHitBorder) {
        SetSheetCursor(GetProgramCursor(IDC_CURSOR_COLUMN_BORDER));
    } else if (hit == kGridHitHeader) {
        SetSheetCursor(GetProgramCursor(IsCtrlDown() ? IDC_CURSOR_COLUMN_HEADER_CTRL : IDC_CURSOR_COLUMN_HEADER));
    } else {
        SetSheetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}


// The row's stock in the frame's selected chart (chart 0 when the
// selected one lies outside the current pattern).
void ShowRowInChart(HWND window, int row)
{
    const StockSheet* sheet = SheetOf(window);
    if (row < 0 || row >= sheet->rowCount) return;
    const int pattern = std::clamp(g_settings.currentPattern, 0, kScreenPatterns - 1);
    const int charts = g_settings.screenPatterns[pattern].chartCount;
    const int slot = g_frame.selectedSlot >= 0 && g_frame.selectedSlot < charts ? g_frame.selectedSlot : 0;
    HWND frame = g_frameWindows.frame;
    if (!frame) return;
    if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
    SetForegroundWindow(frame);
    const PackedStockCode code = sheet->codes[row];
    SetChartStock(slot, code);
    SelectStockInListWindows(slot, code);
    InvalidateRect(frame, nullptr, FALSE);
}

void OnDoubleClick(HWND window, int x, int y)
{
    int row = 0;
    if (SheetHitTest(window, x, y, &row, true) == kGridHitRow) ShowRowInChart(window, row);
}

// ------------------------------------------------------------ keys and the in-cell box

void OnKeyDown(HWND window, WPARAM key)
{
    HideCellEdit(window);
    // Up and Down move a single selection; without one they scroll.
    const int row = key == VK_UP || key == VK_DOWN ? NextSingleSelection(*SheetOf(window), key == VK_DOWN) : -1;
    if (row >= 0) SelectSheetRow(window, row, true);
    else if ((key != VK_UP && key != VK_DOWN) || SheetOf(window)->rowCount > 0) ScrollGridByKey(window, LayoutOf(window), key);
    UpdateSheetMenuState(window);
}

void OnChar(HWND window, WPARAM character, LPARAM flags)
{
    SheetWindowState* state = SheetStateOf(window);
    TypeInGridFindBox(state->edit, &state->sheet.editShown, state->sheet.clientWidth, state->sheet.clientHeight,
                      character, flags);
}

void ShowSheetMessage(HWND window, const char* format, const char* argument)
{
    char text[512];
    snprintf(text, sizeof text, format, argument);
    ShowMessageText(window, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

// The first row holding the code, alone selected and scrolled into view.
bool SelectRowByCode(HWND window, PackedStockCode code)
{
    StockSheet* sheet = SheetOf(window);
    const int row = FindSheetRowByCode(*sheet, code);
    if (row < 0) return false;
    SelectSheetRow(window, row, true);
    return true;
}

void FindTypedStock(HWND window, const char* text)
{
    PackedStockCode code = 0;
    if (ParseStockCode(text, static_cast<int>(strlen(text)), &code)) {
        if (!SelectRowByCode(window, code)) ShowSheetMessage(window, kTextSheetCodeNotFound, StockCodeToText(code));
        return;
    }
    const int matches = CountNameMatches(text);
    int index = -1;
    if (matches == 1) index = FindNextNameMatch(0, text);
    if (matches > 1) {
        index = ChooseStockDialog(window, text);
        if (index < 0) return;
    }
    if (index < 0 || !SelectRowByCode(window, g_stockTable->records[index].info.code))
        ShowSheetMessage(window, kTextSheetNameNotFound, text);
}

LRESULT CALLBACK SheetCellEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetWindowState* state = SheetStateOf(GetParent(edit));
    if (!state) return DefWindowProcW(edit, message, wParam, lParam);
    return HandleGridFindBoxMessage(edit, message, wParam, lParam, state->editPrevProc, &state->sheet.editShown,
                                    FindTypedStock);
}

void CreateCellEdit(HWND window, SheetWindowState* state)
{
    state->edit = CreateGridFindBox(window, IDC_SHEET_CELL_EDIT, SheetCellEditProc, &state->editPrevProc);
}

// ------------------------------------------------------------ the window

void OnSize(HWND window, LPARAM size)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return;
    sheet->clientWidth = LOWORD(size);
    sheet->clientHeight = HIWORD(size);
    UpdateSheetScrollBars(window);
}

void OnDestroy(HWND window)
{
    SheetWindowState* state = SheetStateOf(window);
    if (!state) return;
    if (state->edit) DestroyWindow(state->edit);
    SetWindowLongPtrW(window, 0, 0);
    delete state;
}

LRESULT HandleSheetMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_CREATE:
    case WM_MOVE: return 0;
    case WM_SIZE: OnSize(window, lParam); return 0;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinTrackSize, kMinTrackSize};
        return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE: CloseSheetWindow(window); return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_COMMAND:
        if (OnSheetCommand(window, LOWORD(wParam))) return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(window, wParam); return 0;
    case WM_CHAR: OnChar(window, wParam, lParam); return 0;
    case WM_NCMOUSEMOVE: return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEMOVE: OnSheetMouseMove(window, x, y, (wParam & MK_LBUTTON) != 0); return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && s_sheetCursor) {
            SetCursor(s_sheetCursor);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(window, x, y); return 0;
    case WM_LBUTTONUP:
        EndGridDrag(window, &s_drag);
        UpdateSheetMenuState(window);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: OnDoubleClick(window, x, y); return 0;
    case WM_RBUTTONDOWN: HideCellEdit(window); return 0;
    case WM_RBUTTONUP: {
        int column = 0;
        if (y >= 0 && y < LayoutOf(window).rowHeight && SheetHitTest(window, x, y, &column, true) == kGridHitHeader)
            SortSheetRows(window, column, false);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kGridDragTimer) {
            const POINT point = GridPointer(window);
            OnSheetMouseMove(window, point.x, point.y, IsLeftButtonDown());
        }
        return 0;
    case WM_CAPTURECHANGED: EndGridDragOnCaptureLost(window, &s_drag); return 0;
    case WM_DROPFILES: HandleDroppedFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_HSCROLL: OnHScroll(window, LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(window, LOWORD(wParam)); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK SheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!SheetStateOf(window) && message != WM_GETMINMAXINFO && message != WM_NCCREATE && message != WM_CREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = HandleSheetMessage(window, message, wParam, lParam);
    if (IsGridInputMessage(message)) NoteInput();
    return result;
}

void MeasureRowHeight(HWND window, StockSheet* sheet)
{
    const GridFontSizes sizes = MeasureGridFont(window, g_sharedGdi.uiFont);
    sheet->rowHeight = sizes.rowHeight;
    sheet->charWidth = sizes.charWidth;
    sheet->capsWidth = sizes.capsWidth;
}

struct FoundSheet {
    const char* path;
    HWND window;
};

BOOL CALLBACK FindOpenSheetEnumProc(HWND window, LPARAM context)
{
    FoundSheet* found = reinterpret_cast<FoundSheet*>(context);
    const StockSheet* sheet = SheetOf(window);
    if (sheet && sheet->hasPath && strcmp(sheet->path, found->path) == 0) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// An open sheet of the same file: brought to the front and asked about.
// False when the user declines a second copy.
bool AskAboutOpenFile(const char* path, bool* asCopy)
{
    FoundSheet found = {path, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOpenSheetEnumProc, reinterpret_cast<LPARAM>(&found));
    *asCopy = found.window != nullptr;
    if (!found.window) return true;
    SetForegroundWindow(found.window);
    if (IsIconic(found.window)) ShowWindow(found.window, SW_RESTORE);
    char text[512];
    snprintf(text, sizeof text, kTextSheetAlreadyOpen, SheetFileNamePart(path));
    return ShowMessageText(found.window, text, kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Step 4 of the opening: the file over the fresh block, or its message.
bool LoadIntoSheet(HWND window, const char* path, StockSheet* sheet)
{
    switch (LoadSheetFile(path, sheet->rowHeight, sheet)) {
    case SheetLoadOutcome::Loaded:
    case SheetLoadOutcome::Converted: return true;
    case SheetLoadOutcome::TooOld:
        ShowMessageText(g_frameWindows.frame, kTextSheetTooOld, kProgramTitle, MB_OK);
        return false;
    case SheetLoadOutcome::Damaged:
        ShowMessageText(g_frameWindows.frame, kTextStockSheetDamaged, kProgramTitle, MB_OK);
        return false;
    default: ShowMessageText(g_frameWindows.frame, kTextSheetReadError, kProgramTitle, MB_OK); return false;
    }
}

void ShowNewSheet(HWND window, const StockSheet& sheet, bool loaded)
{
    if (!loaded) {
        ShowWindow(window, g_showCommand ? g_showCommand : SW_SHOWNORMAL);
        return;
    }
    WINDOWPLACEMENT placement;
    static_assert(sizeof placement == sizeof(SheetPlacement));
    memcpy(&placement, &sheet.placement, sizeof placement);
    placement.length = sizeof placement;
    if (!SetWindowPlacement(window, &placement)) ShowWindow(window, SW_SHOWNORMAL);
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
}

}  // namespace

// ------------------------------------------------------------ interfaces

SheetWindowState* SheetStateOf(HWND window)
{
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
    wchar_t name[64] = {};
    if (!window || !GetClassNameW(static_cast<HWND>(window), name, 64)) return false;
    return wcscmp(name, kSheetClass) == 0;
}

void RegisterSheetClass()
{
    if (s_classRegistered) return;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = SheetWndProc;
    windowClass.cbWndExtra = kSheetWindowExtra;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM_LARGE));
    windowClass.hIconSm = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM_SMALL));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDM_STOCK_SHEET);
    windowClass.lpszClassName = kSheetClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    s_classRegistered = true;
}

void UpdateSheetCursorIdle()
{
    HWND front = GetForegroundWindow();
    if (!s_sheetCursor || !IsSheetWindow(front) || g_frame.dragMode) return;
    POINT point;
    GetCursorPos(&point);
    if (WindowFromPoint(point) == front && SendMessageW(front, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTCLIENT)
        SetCursor(s_sheetCursor);
}

HWND OpenSheetWindow(const char* path, bool empty)
{
    if (!s_classRegistered) RegisterSheetClass();
    bool asCopy = false;
    if (path && !AskAboutOpenFile(path, &asCopy)) return nullptr;
    SheetWindowState* state = new (std::nothrow) SheetWindowState{};
    if (!state) return nullptr;
    StockSheet* sheet = &state->sheet;
    InitSheetBlock(sheet);
    ReadDefaultWidths(sheet->columnWidths);
    sheet->scrollWidth = SumScrolledWidths(*sheet);
    char title[kSheetPathBytes + 16];
    if (asCopy) {
        snprintf(title, sizeof title, kTextSheetUntitledCopy, SheetFileNamePart(path));
    } else {
        snprintf(title, sizeof title, "%s", path ? SheetFileNamePart(path) : kTextSheetUntitled);
    }
    HWND window = CreateWindowExW(0, kSheetClass, WideFromCp932(title).c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g_instance, nullptr);
    if (!window) {
        delete state;
        return nullptr;
    }
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    DragAcceptFiles(window, TRUE);
    MeasureRowHeight(window, sheet);
    const bool loaded = path && LoadIntoSheet(window, path, sheet);
    if (!loaded && !empty) FillSheetWithAllStocks(sheet);
    if (asCopy) {
        sheet->hasPath = 0;
        sheet->path[0] = 0;
    }
    RECT client;
    GetClientRect(window, &client);
    sheet->clientWidth = client.right;
    sheet->clientHeight = client.bottom;
    UpdateSheetScrollBars(window);
    BuildSheetGroupMenus(window);
    HMENU bar = GetMenu(window);
    DeleteMenu(bar, kSearchPopupPosition, MF_BYPOSITION);
    DrawMenuBar(window);
    CreateCellEdit(window, state);
    if (empty) return window;
    ShowNewSheet(window, *sheet, loaded);
    UpdateWindow(window);
    return window;
}

int SheetTopRow(HWND window) { return GridTopRow(window); }

void SetSheetTopRow(HWND window, int row) { SetGridTopRow(window, row); }

void RepaintSheet(HWND window) { InvalidateRect(window, nullptr, FALSE); }

void UpdateSheetScrollBars(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || IsIconic(window)) return;
    SetGridScrollRanges(window, LayoutOf(window, *sheet), sheet->rowCount, sheet->scrollWidth);
    UpdateSheetMenuState(window);
}

void SelectSheetRow(HWND window, int row, bool exclusive)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return;
    row = ClampSheetRow(*sheet, row);
    if (row < 0) return;
    if (exclusive) SelectOnlySheetRow(sheet, row);
    RepaintSheet(window);
    const int topRow = SheetTopRow(window);
    if (row < topRow || row > GridLastShownRow(LayoutOf(window, *sheet), topRow) - 2) SetSheetTopRow(window, std::max(row - 2, 0));
    RepaintSheet(window);
    UpdateWindow(window);
}

void AddStockToSheet(HWND window, PackedStockCode code, bool scroll)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || !AppendSheetRow(sheet, code, false)) return;
    UpdateSheetScrollBars(window);
    if (scroll) SelectSheetRow(window, sheet->rowCount - 1, true);
}

void SelectSheetRows(HWND window, int first, int last)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || sheet->rowCount <= 0) return;
    SelectSheetRowRange(sheet, first, last);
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
        const GridLayout grid = LayoutOf(windows[i], *sheet);
        const int last = std::min(GridLastShownRow(grid, topRow), sheet->rowCount - 1);
        for (int row = topRow; row <= last; ++row)
            if (sheet->codes[row] == code) RepaintGridRow(windows[i], grid, row);
    }
}

void HandleDroppedFiles(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t wide[MAX_PATH * 2] = {};
        if (!DragQueryFileW(drop, i, wide, MAX_PATH * 2)) continue;
        char path[kSheetPathBytes];
        if (!WideToCp932(wide, path, sizeof path)) continue;
        const size_t length = strlen(path);
        // Only the lower-case extension counts, as the sheet's own files are named.
        const bool bst = length >= 4 && strcmp(path + length - 4, ".bst") == 0;
        if (bst && IsSheetFile(path)) OpenSheetWindow(path, false);
        else TryOpenSimSheetFile(path);
    }
    DragFinish(drop);
}

namespace {

struct SheetList {
    HWND* out;
    int room;
    int count;
};

BOOL CALLBACK CollectSheetEnumProc(HWND window, LPARAM context)
{
    SheetList* list = reinterpret_cast<SheetList*>(context);
    if (IsSheetWindow(window) && list->count < list->room) list->out[list->count++] = window;
    return TRUE;
}

}  // namespace

int ListSheetWindows(HWND* out, int room)
{
    SheetList list = {out, room, 0};
    EnumThreadWindows(GetCurrentThreadId(), CollectSheetEnumProc, reinterpret_cast<LPARAM>(&list));
    return list.count;
}

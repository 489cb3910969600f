/*
 * Opens, lays out, saves and closes the result-sheet windows and runs their menu commands.
 * OpenSimSheet builds a SimSheet and its SimSheetView, stores the view's pointer in the window's
 * extra bytes, then creates and sizes the children; from then on the window owns both blocks until
 * WM_DESTROY frees them. Commands from the menu, the toolbar and the grids meet in
 * HandleSimSheetCommand, which looks the id up in one table and then refreshes the menu. That same
 * table's rules drive the toolbar's states. The class must be registered first, since that also
 * installs the hooks the grids call.
 */
#include "simulator/SimSheetWindow_win.h"

#include "platform/CommandTable_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "simulator/AssetGraph_win.h"
#include "simulator/BacktestReview_win.h"
#include "simulator/FloatingWindow_win.h"
#include "simulator/RealSim.h"
#include "simulator/RealSimGrid_win.h"
#include "simulator/RealSimParamsDialog_win.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetFileTexts.h"
#include "simulator/ScenarioRestore_win.h"
#include "simulator/SimSheetTabs_win.h"
#include "simulator/SimulatorHooks.h"
#include "simulator/SummaryWindow_win.h"
#include "simulator/TradeGrid.h"
#include "simulator/TradeGridWindow_win.h"
#include "simulator/TradeGridTexts.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/WholeFile.h"

#include "../../resources/ResourceIds.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The window procedure keeps the SimSheetView pointer at offset 0 of these bytes, so the size must
// not fall below a pointer's: 8 bytes in a 64-bit program.
constexpr int kSheetWindowExtra = 10;
constexpr int kStatusBarId = 2004;
constexpr int kToolbarId = 2007;
constexpr int kTabControlId = 16;
constexpr int kToolbarImageWidth = 110, kToolbarImageHeight = 16;
constexpr int kMinTrackSize = 400;
constexpr int kTitleBytes = 600;
// Tab 0 is the all-trades view and tab n is simulator n. SimSheet's shownView uses the same
// numbering, and so do the view menu's ids once ID_SIM_TAB_FIRST is taken off.
constexpr int kTabs = 1 + kRealSimulators;
constexpr wchar_t kAllTradesTab[] = L"\u5168\u53D6\u5F15";   // "全取引"
// The toolbar's buttons in image order; the first two are push buttons,
// the others check buttons.
constexpr int kToolbarCommands[] = {ID_SIM_REVIEW, ID_SIM_PARAMETERS, ID_SIM_SUMMARY, ID_SIM_GRAPH};
// The array order matters twice: a button's index is its image in the bitmap, and an index below
// kToolbarPushButtons makes it a push button. A new command therefore needs its image at the same
// position.
constexpr int kToolbarButtons = static_cast<int>(std::size(kToolbarCommands));
constexpr int kToolbarPushButtons = 2;
static_assert(ID_SIM_TAB_LAST - ID_SIM_TAB_FIRST + 1 == kTabs, "one view item per tab");

bool s_classRegistered = false;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void Tell(HWND owner, const char* text, UINT icon = MB_ICONEXCLAMATION)
{
    ShowMessageText(owner, text, kProgramTitle, MB_OK | icon);
}

// Null when the window belongs to no sheet. The command handlers below use the result without a
// test, so they must run only for a live sheet window.
SimSheet* SheetOf(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    return view ? view->sheet : nullptr;
}

// ------------------------------------------------------------ titles and paths

void SetTitle(HWND window, const SimSheet& sheet, const char* format, const char* path)
{
    // The title is put together in code page 932, as the sheet's texts and paths are, and widened
    // only for the window. WindowTitle goes the opposite way for the question asked on closing.
    char title[kTitleBytes];
    FormatSimSheetTitle(sheet, format, path, title, sizeof title);
    SetWindowTextW(window, WideFromCp932(title).c_str());
}

std::string WindowTitle(HWND window)
{
    wchar_t wide[kTitleBytes];
    GetWindowTextW(window, wide, kTitleBytes);
    return Cp932FromWide(wide);
}

// Builds the double-null-terminated list the file dialogs take: label, pattern, label, pattern.
// The label's own null is kept as the separator, so a label of 20 bytes puts the patterns at
// offset 21. The sizeof counts the literal's hidden final null, which gives the second null that
// ends the list. The buffer is static so that the returned pointer outlives the call.
const char* SheetFilter()
{
    static char filter[160];
    const size_t textLength = strlen(kTextSheetFilter);
    static const char kPatterns[] = "*.tsx\0All Files (*.*)\0*.*\0";
    memcpy(filter, kTextSheetFilter, textLength + 1);
    memcpy(filter + textLength + 1, kPatterns, sizeof kPatterns);
    return filter;
}

// The open window whose own path is path, or null.
HWND FindSheetOfPath(const char* path)
{
    HWND windows[256];
    const int count = ListSimSheetWindows(windows, 256);
    for (int i = 0; i < count; ++i) {
        const SimSheet* sheet = SheetOf(windows[i]);
        // Paths are compared byte for byte. A sheet opened as a copy has no path of its own, so it
        // is never found here and the same file can be offered as a copy again.
        if (sheet && sheet->hasPath && strcmp(sheet->path, path) == 0) return windows[i];
    }
    return nullptr;
}

// ------------------------------------------------------------ building

HWND CreateToolbar(HWND window)
{
    TBBUTTON buttons[kToolbarButtons] = {};
    for (int i = 0; i < kToolbarButtons; ++i) {
        buttons[i].iBitmap = i;
        buttons[i].idCommand = kToolbarCommands[i];
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = static_cast<BYTE>(i < kToolbarPushButtons ? BTNS_BUTTON : BTNS_CHECK);
    }
    HWND toolbar = CreateToolbarEx(window, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT,
                                   kToolbarId, kToolbarButtons, Instance(), IDB_SIM_TOOLBAR, buttons, kToolbarButtons,
                                   kToolbarImageWidth, kToolbarImageHeight, kToolbarImageWidth, kToolbarImageHeight,
                                   sizeof(TBBUTTON));
    if (toolbar) SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    return toolbar;
}

HWND CreateTabs(HWND window)
{
    // The size of 100 by 100 is only a start; LayoutSheet gives the control its real place.
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabControlId)), Instance(), nullptr);
    if (!tabs) return nullptr;
    SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    for (int tab = 0; tab < kTabs; ++tab) {
        std::wstring text = tab == 0 ? std::wstring(kAllTradesTab) : L"Sim-" + std::to_wstring(tab);
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        // The control copies the text while it handles the insert message, so a string that lives
        // for one turn of the loop is enough. Tab 3 is labelled "Sim-3".
        item.pszText = text.data();
        SendMessageW(tabs, TCM_INSERTITEMW, tab, reinterpret_cast<LPARAM>(&item));
    }
    return tabs;
}

// Places the children for a client area of the given size. The bars go first because they choose
// their own heights, which are then measured and taken from the rest. With a height of 600, a
// toolbar of 28 and a status bar of 22, the tab control starts at 28 and is 550 high.
void LayoutSheet(HWND window, int width, int height)
{
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return;
    view->clientWidth = width;
    view->clientHeight = height;
    if (view->statusBar) SendMessageW(view->statusBar, WM_SIZE, 0, 0);
    if (view->toolbar) SendMessageW(view->toolbar, TB_AUTOSIZE, 0, 0);
    RECT toolbarRect = {}, statusRect = {};
    if (view->toolbar) GetWindowRect(view->toolbar, &toolbarRect);
    if (view->statusBar) GetWindowRect(view->statusBar, &statusRect);
    const int toolbarHeight = toolbarRect.bottom - toolbarRect.top;
    const int statusHeight = statusRect.bottom - statusRect.top;
    // A window lower than its two bars would give a negative height, so this one and the grid
    // sizes below stop at 0.
    const int tabHeight = std::max(height - toolbarHeight - statusHeight, 0);
    MoveWindow(view->tabControl, 0, toolbarHeight, width, tabHeight, TRUE);
    RECT area = {0, 0, width, std::max(height - statusHeight, 0)};
    // With FALSE the message turns a tab control's outer rectangle into the area left under its
    // tabs, whatever height the font gives them.
    SendMessageW(view->tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    const int gridHeight = std::max(static_cast<int>(area.bottom - area.top) - statusHeight - 8, 0);
    const int gridWidth = std::max(static_cast<int>(area.right - area.left), 0);
    MoveWindow(view->tradeGrid, area.left, area.top, gridWidth, gridHeight, TRUE);
    // Both grids get the same rectangle, since they take turns in the same place. Placing the
    // hidden one too means that a change of tab needs no new layout.
    MoveWindow(view->simulatorView, area.left, area.top, gridWidth, gridHeight, TRUE);
    // The floating windows are placed last, when the sheet's new size is already in the view.
    ReplaceFloatingWindow(window, FloatingKind::Summary);
    ReplaceFloatingWindow(window, FloatingKind::Graph);
}

// A stored placement is taken only when its window would be on a screen.
bool ApplyStoredPlacement(HWND window, const SimPlacement& stored)
{
    // False from here or from the screen test tells OpenSimSheet to show the window in the
    // ordinary way.
    if (!IsUsablePlacement(stored)) return false;
    RECT normal = {stored.normalLeft, stored.normalTop, stored.normalRight, stored.normalBottom};
    // A sheet saved on a second screen at 1920 to 2720 finds no monitor once that screen is gone;
    // without this test the window would open where nobody can see it.
    if (!MonitorFromRect(&normal, MONITOR_DEFAULTTONULL)) return false;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    placement.flags = 0;
    // A sheet saved while minimized comes back at its normal size, because only the maximized
    // state is carried over.
    placement.showCmd = stored.showCommand == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.rcNormalPosition = normal;
    return SetWindowPlacement(window, &placement) != 0;
}

// Copies the window's placement into the sheet, so the save functions call it before they write.
// When Windows gives no placement, the sheet keeps the one it had. The normal rectangle is the
// restored one even while the window is maximized, so both states survive a save.
void TakePlacement(HWND window, SimSheet* sheet)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return;
    sheet->placement.length = sizeof(SimPlacement);
    sheet->placement.flags = placement.flags;
    sheet->placement.showCommand = placement.showCmd;
    sheet->placement.minX = placement.ptMinPosition.x;
    sheet->placement.minY = placement.ptMinPosition.y;
    sheet->placement.maxX = placement.ptMaxPosition.x;
    sheet->placement.maxY = placement.ptMaxPosition.y;
    sheet->placement.normalLeft = placement.rcNormalPosition.left;
    sheet->placement.normalTop = placement.rcNormalPosition.top;
    sheet->placement.normalRight = placement.rcNormalPosition.right;
    sheet->placement.normalBottom = placement.rcNormalPosition.bottom;
}

bool BuildChildren(HWND window, SimSheetView* view)
{
    // Clipped by its siblings, so that a summary or a graph on the bottom edge stays in front.
    view->statusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, L"", window, kStatusBarId);
    view->toolbar = CreateToolbar(window);
    view->tabControl = CreateTabs(window);
    // The tab control is handed to both grids below, so a missing one ends the work here. On
    // false, OpenSimSheet destroys the window, which takes along the children already made.
    if (!view->statusBar || !view->toolbar || !view->tabControl) return false;
    // The results of these two are not tested: the sheet opens without them, while either grid
    // missing refuses the whole window.
    CreateSummaryWindow(window);
    CreateAssetGraphWindow(window);
    view->tradeGrid = CreateTradeGrid(window, view->tabControl);
    view->simulatorView = CreateRealSimGrid(window, view->tabControl);
    return view->tradeGrid && view->simulatorView;
}

// Reads the file into the window's sheet; a failure says why and leaves
// the empty default sheet. True when the file was read.
bool LoadIntoSheet(SimSheet* sheet, const char* path, bool asCopy)
{
    // The file is read into a block of its own and copied over only after a good read, so a file
    // that breaks off halfway cannot leave the window's sheet half filled.
    SimSheet* scratch = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    const SimSheetRead read = scratch ? ReadSimSheetFile(path, scratch) : SimSheetRead::NoMemory;
    const bool loaded = read == SimSheetRead::Loaded || read == SimSheetRead::Converted;
    if (loaded) {
        memcpy(sheet, scratch, sizeof *sheet);
        // A copy belongs to no file: a plain save asks for a name.
        if (!asCopy) SetSimSheetPath(sheet, path);
    }
    free(scratch);
    if (!loaded) Tell(static_cast<HWND>(GetMainWindowRef()), SimSheetReadMessage(read));
    return loaded;
}

// Also serves the failures in OpenSimSheet, where the view or its sheet may still be null. Once
// the window holds the view, only WM_DESTROY may call this.
void FreeView(SimSheetView* view)
{
    if (!view) return;
    FreeRealSimBuffer(view->realSim);
    free(view->sheet);
    free(view);
}

// ------------------------------------------------------------ commands

void ReportSave(HWND window, int32_t result)
{
    // 0 is success and -1 a cancelled file dialog, and neither needs a message. Other values are
    // error codes: ERROR_INVALID_NAME, 123, from SaveSimSheet is shown.
    if (result > 0 || result < -1) ShowErrorCodeBox(window, result);
}

void RefreshTrades(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    UpdateTradeScrollRanges(view->tradeGrid);
    RepaintTradeGrid(view->tradeGrid);
}

void OpenFromDialog(HWND window)
{
    char path[kSheetPathChars];
    if (!ChooseOpenFile(Instance(), window, IDS_SHEET_OPEN_TITLE, path, SheetFilter())) return;
    if (IsSimSheetFile(path)) OpenSimSheet(path, false);
}

void DeleteSelected(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    // Outside the all-trades tab the selection is not on view, so nothing is deleted there. When
    // no trade goes, the simulators' last run still matches the trades and is not marked stale.
    if (view->sheet->shownView != 0 || DeleteSelectedTrades(view->sheet) == 0) return;
    // The simulators replay the trades: theirs must run again.
    view->realSimStale = true;
    RefreshTrades(window);
    BuildAllTradesSummary(window);
}

void SelectAll(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    SelectAllTrades(view->sheet);
    RepaintTradeGrid(view->tradeGrid);
}

void SaveWidths(HWND window)
{
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // 0 means the widths were written; any other value picks the error text and its icon.
    const int32_t error = SaveSimCellWidths(*SheetOf(window));
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    Tell(window, error ? kTextCellWidthsWriteError : kTextCellWidthsSaved, error ? MB_ICONEXCLAMATION : MB_ICONINFORMATION);
}

void ResetWidths(HWND window)
{
    if (ShowMessageText(window, kTextCellWidthsAskReset, kProgramTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    LoadSimCellWidths(SheetOf(window));
    RefreshTrades(window);
}

void ShowTab(HWND window, int tab)
{
    SimSheetView* view = FindSimSheetView(window);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the steps OnNotify takes after a click on a tab
    // have to be made here as well.
    SendMessageW(view->tabControl, TCM_SETCURSEL, tab, 0);
    SelectSimSheetView(window);
    InvalidateRect(window, nullptr, FALSE);
    FocusSimSheetChild(window);
}

// A shown floating window hides; a hidden one shows.
void ToggleFloating(HWND window, FloatingKind kind, void (*show)(HWND))
{
    // The flag lies in the sheet itself, and the menu's check marks read the sheet too.
    // HandleSimSheetCommand updates the menu after the toggle, so the mark and the toolbar button
    // follow.
    if (*FloatingShownFlag(SheetOf(window), kind)) HideFloatingWindow(window, kind);
    else show(window);
}

// ------------------------------------------------------------ the command table

// Each handler and rule acts on the sheet the command came to.
HWND CommandSimSheet() { return static_cast<HWND>(CommandWindow()); }

void NoSimAction(int) {}
void OpenSimCommand(int) { OpenFromDialog(CommandSimSheet()); }
void CloseSimCommand(int) { CloseSimSheet(CommandSimSheet()); }
void SaveSimCommand(int)
{
    HWND window = CommandSimSheet();
    // A new sheet or a copy has no path, so a plain save turns into a save under a chosen name.
    ReportSave(window, SheetOf(window)->hasPath ? SaveSimSheet(window) : SaveSimSheetAs(window));
}
void SaveSimAsCommand(int)
{
    HWND window = CommandSimSheet();
    ReportSave(window, SaveSimSheetAs(window));
}
void CopyTradesCommand(int) { CopySelectedTrades(CommandSimSheet()); }
void DeleteTradesCommand(int) { DeleteSelected(CommandSimSheet()); }
void SelectAllTradesCommand(int) { SelectAll(CommandSimSheet()); }
void SaveSimWidthsCommand(int) { SaveWidths(CommandSimSheet()); }
void ResetSimWidthsCommand(int) { ResetWidths(CommandSimSheet()); }
void ReviewCommand(int) { ShowBacktestReview(CommandSimSheet()); }
void RestoreCommand(int)
{
    HWND window = CommandSimSheet();
    RestoreScenarioFromSheet(window, *SheetOf(window));
}
void ParametersCommand(int) { EditRealSimParams(CommandSimSheet()); }
void SummaryCommand(int) { ToggleFloating(CommandSimSheet(), FloatingKind::Summary, ShowSimSummaryWindow); }
void GraphCommand(int) { ToggleFloating(CommandSimSheet(), FloatingKind::Graph, ShowAssetGraphWindow); }
// The table holds one row for the whole range of tabs, and the id tells which: ID_SIM_TAB_FIRST +
// 3 shows "Sim-3".
void TabCommand(int id) { ShowTab(CommandSimSheet(), id - ID_SIM_TAB_FIRST); }

const SimSheet& CommandSimSheetBlock() { return *SheetOf(CommandSimSheet()); }
bool AllTradesShown() { return CommandSimSheetBlock().shownView == 0; }
MenuItemState NeverOnSimSheet(int) { return {false, false}; }
// The count is 0 on a simulator's tab, so copy and delete are greyed there even when trades remain
// selected in the hidden grid.
MenuItemState TradesSelected(int) { return {CountShownSelectedTrades(CommandSimSheet()) >= 1, false}; }
MenuItemState SimulatorShown(int) { return {!AllTradesShown(), false}; }
MenuItemState SummaryCheck(int) { return {true, CommandSimSheetBlock().summaryShown != 0}; }
MenuItemState GraphCheck(int) { return {!AllTradesShown(), CommandSimSheetBlock().graphShown != 0}; }
MenuItemState TabCheck(int id) { return {true, CommandSimSheetBlock().shownView == id - ID_SIM_TAB_FIRST}; }

// One row per command or run-time range: ids, handler, menu-state rule and
// flags (none of the sheet's). Undo, redo, cut, paste and Ctrl+N do nothing.
const CommandRow kSimSheetCommandRows[] = {
    // File menu.
    {ID_SIM_OPEN, ID_SIM_OPEN, OpenSimCommand, nullptr, 0},
    {ID_SIM_CLOSE, ID_SIM_CLOSE, CloseSimCommand, nullptr, 0},
    {ID_SIM_SAVE, ID_SIM_SAVE, SaveSimCommand, nullptr, 0},
    {ID_SIM_SAVE_AS, ID_SIM_SAVE_AS, SaveSimAsCommand, nullptr, 0},
    {ID_SIM_NEW, ID_SIM_NEW, NoSimAction, nullptr, 0},
    // Edit menu.
    {ID_SIM_UNDO, ID_SIM_UNDO, NoSimAction, NeverOnSimSheet, 0},
    {ID_SIM_REDO, ID_SIM_REDO, NoSimAction, NeverOnSimSheet, 0},
    {ID_SIM_CUT, ID_SIM_CUT, NoSimAction, NeverOnSimSheet, 0},
    {ID_SIM_COPY, ID_SIM_COPY, CopyTradesCommand, TradesSelected, 0},
    {ID_SIM_PASTE, ID_SIM_PASTE, NoSimAction, NeverOnSimSheet, 0},
    {ID_SIM_DELETE, ID_SIM_DELETE, DeleteTradesCommand, TradesSelected, 0},
    {ID_SIM_SELECT_ALL, ID_SIM_SELECT_ALL, SelectAllTradesCommand, nullptr, 0},
    {ID_SIM_SAVE_WIDTHS, ID_SIM_SAVE_WIDTHS, SaveSimWidthsCommand, nullptr, 0},
    {ID_SIM_RESET_WIDTHS, ID_SIM_RESET_WIDTHS, ResetSimWidthsCommand, nullptr, 0},
    // Simulation menu.
    {ID_SIM_REVIEW, ID_SIM_REVIEW, ReviewCommand, nullptr, 0},
    {ID_SIM_RESTORE, ID_SIM_RESTORE, RestoreCommand, nullptr, 0},
    {ID_SIM_PARAMETERS, ID_SIM_PARAMETERS, ParametersCommand, SimulatorShown, 0},
    // View menu: the tabs, the summary and the graph.
    {ID_SIM_TAB_FIRST, ID_SIM_TAB_LAST, TabCommand, TabCheck, 0},
    {ID_SIM_SUMMARY, ID_SIM_SUMMARY, SummaryCommand, SummaryCheck, 0},
    {ID_SIM_GRAPH, ID_SIM_GRAPH, GraphCommand, GraphCheck, 0},
};
// Taken from the array, so an added row is found by the lookup and the menu update without further
// change.
constexpr int kSimSheetCommandRowCount = static_cast<int>(std::size(kSimSheetCommandRows));

// The toolbar's buttons show what their commands' items show: greyed as
// the item is, and a check button checked as it is.
void ShowToolbarStates(HWND window, const SimSheetView& view)
{
    for (int i = 0; i < kToolbarButtons; ++i) {
        const int command = kToolbarCommands[i];
        const CommandRow* row = FindCommandRow(kSimSheetCommandRows, kSimSheetCommandRowCount, command);
        // A command without a rule keeps the state its button was created with, so the review
        // button stays enabled.
        if (!row || !row->state) continue;
        const MenuItemState state = CommandStateFor(window, *row, command);
        // Only buttons from index 2 on can be checked. The parameters button, index 1, is just
        // enabled or greyed, while the summary button, index 2, gets both.
        if (i >= kToolbarPushButtons) SendMessageW(view.toolbar, TB_CHECKBUTTON, command, state.checked ? TRUE : FALSE);
        SendMessageW(view.toolbar, TB_ENABLEBUTTON, command, state.enabled ? TRUE : FALSE);
    }
}

// ------------------------------------------------------------ window procedure

void OnNotify(HWND window, NMHDR* header)
{
    SimSheetView* view = FindSimSheetView(window);
    if (header->hwndFrom == view->tabControl && header->code == TCN_SELCHANGE) {
        SelectSimSheetView(window);
        InvalidateRect(window, nullptr, FALSE);
        FocusSimSheetChild(window);
        return;
    }
    if (header->code == TTN_GETDISPINFOW) {
        NMTTDISPINFOW* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        const int command = static_cast<int>(header->idFrom);
        // The tooltip reads the text after this function has returned, so the buffer must be
        // static.
        static wchar_t text[160];
        if (GetMenuStringW(GetMenu(window), command, text, 160, MF_BYCOMMAND) > 0) {
            // A menu text carries its shortcut after a tab character. "Save\tCtrl+S" becomes
            // "Save" in the tooltip.
            if (wchar_t* tab = wcschr(text, L'\t')) *tab = 0;
            info->lpszText = text;
        }
    }
}

bool IsForeground(HWND window) { return GetForegroundWindow() == window; }

// WM_CTLCOLOR... of the view's coloured controls (the graph passes its
// boxes' on); null for any other control.
HBRUSH ColourViewControl(const SimSheetView& view, HDC dc, HWND control)
{
    // Both boxes are null in a view whose graph has not made them, so a null control would match
    // one of them without the first test.
    if (!control || (control != view.cashBox && control != view.valuationBox)) return nullptr;
    const COLORREF valuation = view.valuationBoxBlack ? RGB(0, 0, 0) : kValuationColour;
    SetTextColor(dc, control == view.cashBox ? kCashColour : valuation);
    SetBkColor(dc, RGB(255, 255, 255));
    // A stock brush belongs to Windows, so nobody has to delete it.
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

LRESULT CALLBACK SimSheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SimSheetView* view = reinterpret_cast<SimSheetView*>(GetWindowLongPtrW(window, 0));
    // Messages sent before OpenSimSheet stores the view, those of CreateWindowExW among them, get
    // the default handling, as do those that arrive after WM_DESTROY has cleared the slot.
    if (!view) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    bool focus = false;
    switch (message) {
    case WM_DESTROY:
        if (view->findBox) DestroyWindow(view->findBox);
        // The slot is cleared before the view is freed. Windows destroys the children after the
        // parent's WM_DESTROY, and whatever they still send here must not find freed memory.
        SetWindowLongPtrW(window, 0, 0);
        FreeView(view);
        return 0;
    case WM_SIZE: LayoutSheet(window, LOWORD(lParam), HIWORD(lParam)); return 0;
    // The sheet draws nothing itself, since its children cover it. Without the validation Windows
    // would keep sending WM_PAINT.
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    case WM_CLOSE:
        // After a close the view is freed, so the procedure returns at once. A refused close puts
        // the focus back.
        if (CloseSimSheet(window)) return 0;
        focus = true;
        break;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {kMinTrackSize, kMinTrackSize};
        focus = true;
        break;
    }
    case WM_NOTIFY: OnNotify(window, reinterpret_cast<NMHDR*>(lParam)); focus = true; break;
    case WM_KEYDOWN:
    case WM_CHAR: UpdateSimSheetMenu(window); focus = true; break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        // Ids outside the sheet's own block, such as moving or sizing from the system menu, must
        // reach the default procedure or they would do nothing.
        if (!HandleSimSheetCommand(window, LOWORD(wParam))) return DefWindowProcW(window, message, wParam, lParam);
        // The close command destroys the window from inside its own message, and the view with it.
        if (!IsWindow(window)) return 0;
        focus = true;
        break;
    case WM_DROPFILES:
        // An installed hook finishes the drop itself. Without one the handle is released here, or
        // its memory would be lost.
        if (g_simulatorHooks.handleDroppedFiles) g_simulatorHooks.handleDroppedFiles(reinterpret_cast<HDROP>(wParam));
        else DragFinish(reinterpret_cast<HDROP>(wParam));
        focus = true;
        break;
    case WM_LBUTTONDOWN: focus = true; break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (HBRUSH brush = ColourViewControl(*view, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(brush);
        return DefWindowProcW(window, message, wParam, lParam);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
    // The focus moves only while the sheet is the foreground window, so a message handled in the
    // background does not pull it away from a dialog or another window.
    if (focus && IsWindow(window) && IsForeground(window)) FocusSimSheetChild(window);
    return result;
}

// The menu's and the toolbar's states from the command table's rules; the
// sheet's view below the grids asks for them through the hook installed
// with the class.
void ApplySimSheetMenuStates(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return;
    ApplyTableMenuStates(window, GetMenu(window), kSimSheetCommandRows, kSimSheetCommandRowCount);
    ShowToolbarStates(window, *view);
}

}  // namespace

// ------------------------------------------------------------ public

HWND OpenSimSheet(const char* path, bool stayHidden)
{
    // Registration comes before anything else because it also installs the command and menu hooks
    // that the grids rely on.
    if (!RegisterSimSheetClass()) return nullptr;
    bool asCopy = false;
    if (path) {
        if (HWND open = FindSheetOfPath(path)) {
            if (IsIconic(open)) ShowWindow(open, SW_RESTORE);
            SetForegroundWindow(open);
            char question[kTitleBytes];
            snprintf(question, sizeof question, kTextSheetAlreadyOpen, SimSheetFileName(path));
            // On any answer but yes the open window stays in front and null is returned, as no new
            // window was made.
            if (ShowMessageText(open, question, kProgramTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return nullptr;
            asCopy = true;
        }
    }
    // Zeroed memory gives null handles and a null simulator buffer, which the tests in LayoutSheet
    // and FreeView count on.
    SimSheetView* view = static_cast<SimSheetView*>(calloc(1, sizeof(SimSheetView)));
    if (view) view->sheet = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    if (!view || !view->sheet) {
        FreeView(view);
        Tell(static_cast<HWND>(GetMainWindowRef()), path ? kTextSheetNoMemory : kTextSheetWindowNoMemory);
        return nullptr;
    }
    // The defaults are set before the file is read, so a refused file leaves a usable empty sheet.
    InitSimSheet(view->sheet, g_backtestSettings.purchaseAmount);
    HWND window = CreateWindowExW(0, kSimSheetClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
    if (!window) {
        FreeView(view);
        return nullptr;
    }
    const bool loaded = path && LoadIntoSheet(view->sheet, path, asCopy);
    // A refused file leaves an empty sheet, whose title names no file.
    SetTitle(window, *view->sheet, loaded ? (asCopy ? kTextSheetTitleCopy : kTextSheetTitleWithFile) : kTextSheetTitle,
             loaded ? path : nullptr);
    // From here the window owns the view. The failure path below therefore only destroys the
    // window, and WM_DESTROY frees both blocks; a call of FreeView there would free them twice.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(view));
    DragAcceptFiles(window, TRUE);
    if (!BuildChildren(window, view)) {
        Tell(static_cast<HWND>(GetMainWindowRef()), kTextSheetWindowNoMemory);
        DestroyWindow(window);
        return nullptr;
    }
    RECT client;
    GetClientRect(window, &client);
    // The size messages of the creation came before the view was stored, so the first layout is
    // made by hand.
    LayoutSheet(window, client.right, client.bottom);
    // The file may have been saved on another tab or with a row anchored. A window starts on the
    // all-trades tab, the one its new tab control has selected, and with no anchor.
    view->sheet->shownView = 0;
    view->sheet->anchorRow = -1;
    ShowSimSheetPartialStatus(*view);
    BuildAllTradesSummary(window);
    FitTradeGridColumns(view->tradeGrid);
    UpdateTradeScrollRanges(view->tradeGrid);
    if (!stayHidden) {
        // A new sheet has no stored placement to try, and a refused one falls back to the show
        // command the program was started with.
        if (!loaded || !ApplyStoredPlacement(window, view->sheet->placement))
            ShowWindow(window, g_simulatorHooks.startupShowCommand ? g_simulatorHooks.startupShowCommand() : SW_SHOWNORMAL);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        FocusSimSheetChild(window);
    }
    // Done for a hidden window too, so that its menu is right when a back-test shows it later.
    UpdateSimSheetMenu(window);
    return window;
}

bool RegisterSimSheetClass()
{
    if (s_classRegistered) return true;
    // The grids pass their commands on to the sheet, which sits above them.
    SetSimSheetCommandHandler(HandleSimSheetCommand);
    SetSimSheetMenuStateApplier(ApplySimSheetMenuStates);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = SimSheetWndProc;
    wc.cbWndExtra = kSheetWindowExtra;
    wc.hInstance = Instance();
    wc.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(IDI_PROGRAM_LARGE));
    wc.hIconSm = LoadIconW(Instance(), MAKEINTRESOURCEW(IDI_PROGRAM_SMALL));
    wc.lpszMenuName = MAKEINTRESOURCEW(IDM_SIM_SHEET);
    wc.lpszClassName = kSimSheetClass;
    // A failed registration leaves the flag false, so the next sheet to be opened tries again.
    s_classRegistered = RegisterClassExW(&wc) != 0;
    return s_classRegistered;
}

int TryOpenSimSheetFile(const char* path)
{
    // The name is tested first, so a file with another extension is not examined for the magic.
    if (!HasSimSheetExtension(path) || !IsSimSheetFile(path)) return 0;
    OpenSimSheet(path, false);
    return 1;
}

int32_t SaveSimSheet(HWND window)
{
    SimSheet* sheet = SheetOf(window);
    // Without a path there is nothing to write to. Callers that want a dialog instead go to
    // SaveSimSheetAs, as SaveSimCommand and CloseSimSheet do.
    if (!sheet || !sheet->hasPath) return ERROR_INVALID_NAME;
    TakePlacement(window, sheet);
    const int32_t error = WriteSimSheetFile(sheet->path, *sheet);
    if (error) return error;
    // Marked as saved only after the write succeeded: after an error the sheet still counts as
    // modified, and closing asks again.
    MarkSimSheetSaved(sheet, sheet->path);
    SetTitle(window, *sheet, kTextSheetTitleWithFile, sheet->path);
    return 0;
}

int32_t SaveSimSheetAs(HWND window)
{
    SimSheet* sheet = SheetOf(window);
    char path[kSheetPathChars] = {};
    // A cancelled dialog returns before the sheet is touched.
    if (!ChooseSaveFileWithExtension(Instance(), window, IDS_SHEET_SAVE_TITLE, path, SheetFilter(), L"tsx")) return -1;
    TakePlacement(window, sheet);
    // The old path and its flag stay until the new file is written whole.
    const int32_t error = WriteSimSheetFile(path, *sheet);
    if (error) return error;
    MarkSimSheetSaved(sheet, path);
    SetTitle(window, *sheet, kTextSheetTitleWithFile, sheet->path);
    return 0;
}

int CloseSimSheet(HWND window)
{
    // The open parameter dialog works on this sheet: it stays, quitting included.
    if (IsRealSimParamsDialogOwner(window)) {
        BeepRefusal();
        return 0;
    }
    SimSheet* sheet = SheetOf(window);
    if (sheet && sheet->modified) {
        char question[kTitleBytes + 64];
        snprintf(question, sizeof question, kTextSheetAskSave, WindowTitle(window).c_str());
        const int answer = ShowMessageText(window, question, kProgramTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
        // ShowMessageText giving 0 is taken as a cancel, so a question that could not be shown
        // does not throw the trades away.
        if (answer == IDCANCEL || answer == 0) return 0;
        if (answer == IDYES) {
            const int32_t result = sheet->hasPath ? SaveSimSheet(window) : SaveSimSheetAs(window);
            ReportSave(window, result);
            // This includes -1: cancelling the file dialog also cancels the close, and the unsaved
            // trades stay open.
            if (result != 0) return 0;
        }
    }
    // WM_DESTROY runs inside this call and frees the sheet, so neither it nor the view may be used
    // afterwards.
    DestroyWindow(window);
    return 1;
}

int HandleSimSheetCommand(HWND window, int command)
{
    if (command < ID_SIM_FIRST_COMMAND || command > ID_SIM_LAST_COMMAND) return 0;
    // An id in the block without a row runs nothing but still counts as the sheet's, so it is not
    // passed on to the default procedure.
    if (const CommandRow* row = FindCommandRow(kSimSheetCommandRows, kSimSheetCommandRowCount, command))
        RunCommandFor(window, *row, command);
    // The command may have closed the window, and there is no menu left to update then.
    if (IsWindow(window)) UpdateSimSheetMenu(window);
    return 1;
}

// The rows are constant and last as long as the program, so the caller frees nothing.
const CommandRow* SimSheetCommandRows(int* rowCount)
{
    *rowCount = kSimSheetCommandRowCount;
    return kSimSheetCommandRows;
}

void ShowSimSheetResult(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return;
    const SimSheet& sheet = *view->sheet;
    SetTitle(window, sheet, sheet.hasPath ? kTextSheetTitleWithFile : kTextSheetTitle, sheet.hasPath ? sheet.path : nullptr);
    // The partial status line belongs to the all-trades tab, so a shown simulator keeps its own.
    // The summary is rebuilt on either, since it depends on the trades and not on the tab.
    if (sheet.shownView == 0) ShowSimSheetPartialStatus(*view);
    BuildAllTradesSummary(window);
}

// The commands of a stock sheet's menu and keys (one table that serves every
// sheet window), the opening of sheets, their scroll bars and menu state,
// the group menus, the clipboard, saving and closing.
#include "app/StockSheetCommands_win.h"

#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "app/FrameWindows_win.h"
#include "app/SheetFindBox_win.h"
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/StockSheetTexts.h"
#include "app/StockSheets.h"
#include "app/StartupState_win.h"
#include "chart/SharedGdi_win.h"
#include "online/QuoteInfoSearch.h"
#include "platform/CommandTable_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/WholeFile.h"

#include "../../resources/ResourceIds.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Zero-based positions: the load and store pop-ups are counted inside the File pop-up, the search
// pop-up on the menu bar. An item inserted before one of them in the resource shifts the number.
constexpr int kFilePopup = 0;
constexpr int kGroupLoadPopup = 7;
constexpr int kGroupStorePopup = 8;
constexpr int kSearchPopupPosition = 2;

// The rows last copied or cut, shared by every sheet.
StockSheet* SheetClipboard()
{
    // Made at the first use and kept until the program ends. The block is initialised at once
    // because the paste rule reads its rowCount before anything has been copied.
    static std::unique_ptr<StockSheet> clipboard;
    if (!clipboard) {
        clipboard = std::make_unique<StockSheet>();
        InitSheetBlock(clipboard.get());
    }
    return clipboard.get();
}

// The groups open to registration (manual ones) in group order.
int s_storeGroups[kGroupCount];
// Entry i belongs to the command id ID_RANGE_SHEET_GROUP_STORE + i in the menus of the sheets,
// which share this list. When the list changes, menus built from the former one must be rebuilt,
// or their items point at other groups.
int s_storeGroupCount = 0;

void ListStoreGroups()
{
    s_storeGroupCount = 0;
    if (!g_groupTable) return;
    for (int g = 0; g < kGroupCount; ++g)
        if (g_groupTable->groups[g].automatic == 0) s_storeGroups[s_storeGroupCount++] = g;
}

// A dialog filter: the display text, then the patterns (pairs that end
// with a second zero, the terminating zero of the literal included).
template <size_t N, size_t P> const char* BuildFilter(char (&filter)[N], const char* text, const char (&patterns)[P])
{
    // A filled buffer is returned as it is, so a static buffer must belong to one text and pattern
    // list.
    if (filter[0]) return filter;
    const size_t length = strlen(text);
    // P counts the zero the compiler adds to the literal: "*.bst\0" is 5 characters and 2 zeros,
    // so P is 7, and a 96-byte buffer takes a display text of up to 88 bytes. A longer one falls
    // back to the plain filter instead of being cut, which would lose the closing double zero.
    if (length + 1 + P > N) return "*.*\0*.*\0";
    memcpy(filter, text, length + 1);
    memcpy(filter + length + 1, patterns, P);
    return filter;
}

const char* SheetFilter()
{
    static char filter[96];
    return BuildFilter(filter, kTextSheetFileFilter, "*.bst\0");
}

int Ask(HWND window, const char* text, UINT buttons) { return ShowMessageText(window, text, kProgramTitle, buttons | MB_ICONQUESTION); }

int AskWithName(HWND window, const char* format, const char* name, UINT buttons)
{
    char text[512];
    snprintf(text, sizeof text, format, name);
    return Ask(window, text, buttons);
}

void Tell(HWND window, const char* text) { ShowMessageText(window, text, kProgramTitle, MB_OK | MB_ICONINFORMATION); }

// The wait cursor around a step.
template <typename Step> void Waiting(Step step)
{
    // SetCursor hands back the former cursor, null when there was none; the arrow then takes its
    // place so that the wait cursor does not stay.
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    step();
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
}

void AfterRowsChanged(HWND window)
{
    // The scroll ranges depend on the row count, so they are renewed before the repaint. The same
    // call renews the menu state as well, unless the window is minimized.
    UpdateSheetScrollBars(window);
    RepaintSheet(window);
}

void CopySelectedRowsToClipboard(HWND window)
{
    const StockSheet& sheet = *SheetOf(window);
    // The rows go to two places: the sheets' own clipboard, which PasteInto reads, and the Windows
    // clipboard as text for other programs. If memory for the text runs out, the first copy still
    // stands.
    CopySelectedRows(sheet, SheetClipboard());
    // The call without a buffer just measures, the second one writes. The size includes the
    // closing zero, which is why one byte less is passed on as the text's length.
    const size_t bytes = FormatSheetRowsText(sheet, nullptr, 0);
    std::unique_ptr<char[]> text(new (std::nothrow) char[bytes]);
    if (!text) return;
    FormatSheetRowsText(sheet, text.get(), bytes);
    PutSheetTextOnClipboard(window, text.get(), bytes - 1);
}

void DeleteRowsOf(HWND window)
{
    DeleteSelectedRows(SheetOf(window));
    AfterRowsChanged(window);
}

void PasteInto(HWND window)
{
    // The source is the sheets' own clipboard, so text copied in another program is not pasted
    // here. The scroll range has to grow before the top row is set, because the pasted rows may
    // lie beyond the old range.
    const int first = PasteSheetRows(SheetOf(window), *SheetClipboard());
    UpdateSheetScrollBars(window);
    SetSheetTopRow(window, first);
    RepaintSheet(window);
}

void SaveDefaultWidths(HWND window)
{
    int32_t result = 0;
    Waiting([&] { result = WriteDefaultWidths(SheetOf(window)->columnWidths); });
    Tell(window, result == 0 ? kTextSheetWidthsSaved : kTextSheetWidthsNotSaved);
}

void LoadDefaultWidths(HWND window)
{
    if (Ask(window, kTextSheetWidthsReset, MB_YESNO) != IDYES) return;
    StockSheet* sheet = SheetOf(window);
    ReadDefaultWidths(sheet->columnWidths);
    // The scroll width is derived from the column widths and must be summed again after they
    // change, before the scroll bars are set from it.
    sheet->scrollWidth = SumScrolledWidths(*sheet);
    UpdateSheetScrollBars(window);
    InvalidateRect(window, nullptr, FALSE);
}

void LoadGroupIntoSheet(HWND window, int g)
{
    if (!g_groupTable || !IsGroupIndex(g)) return;
    const StockGroup& group = g_groupTable->groups[g];
    if (AskWithName(window, kTextSheetLoadGroup, group.name, MB_YESNO) != IDYES) return;
    Waiting([&] { LoadGroupRows(SheetOf(window), group); });
    SetSheetTopRow(window, 0);
    AfterRowsChanged(window);
}

void StoreSheetIntoGroup(HWND window, int entry)
{
    // The entry counts the manual groups, not all groups. If groups 0 and 3 are manual and 1 and 2
    // automatic, s_storeGroups is {0, 3} and entry 1 stores into group 3.
    if (!g_groupTable || entry < 0 || entry >= s_storeGroupCount) return;
    const int g = s_storeGroups[entry];
    if (AskWithName(window, kTextSheetStoreGroup, g_groupTable->groups[g].name, MB_YESNO) != IDYES) return;
    const StockSheet& sheet = *SheetOf(window);
    Waiting([&] { ReplaceGroupMembers(g, sheet.codes, sheet.rowCount); });
}

// The question comes first; the search of the saved pages then appends to
// this sheet.
void SearchInfoPages(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    // Yes empties the sheet first, No keeps the rows so that the results follow them, and Cancel
    // leaves without a search. An empty sheet is searched without the question.
    if (sheet->rowCount > 0) {
        const int answer = Ask(window, kTextSheetSearchClear, MB_YESNOCANCEL);
        if (answer == IDCANCEL) return;
        if (answer == IDYES) {
            // Emptying goes through the selection: with the whole sheet selected, the normal
            // delete step removes the rows and renews scroll bars and menu.
            SelectAllSheetRows(sheet);
            DeleteRowsOf(window);
        }
    }
    SearchStockInfoPages(window);
}

// --- Handlers: each acts on the sheet the command came to ----------------------

HWND CommandSheet() { return static_cast<HWND>(CommandWindow()); }

void NoSheetAction(int) {}
void NewSheetCommand(int) { OpenNewSheet(); }
void OpenSheet(int) { OpenSheetFileDialog(); }
void CloseSheet(int) { CloseSheetWindow(CommandSheet()); }
void SaveSheetCommand(int)
{
    HWND window = CommandSheet();
    // A sheet without a path is a new one or a second copy of an open file; both go to the file
    // dialog, so a copy does not silently overwrite the file it came from.
    if (SheetOf(window)->hasPath) {
        SaveSheet(window);
    } else {
        SaveSheetAs(window);
    }
}
void SaveSheetAsCommand(int) { SaveSheetAs(CommandSheet()); }
void CutRows(int)
{
    HWND window = CommandSheet();
    // Copying must come first, since both steps work on the same selection. The rows can still be
    // pasted from the sheets' own clipboard when the Windows clipboard refuses the text.
    CopySelectedRowsToClipboard(window);
    DeleteRowsOf(window);
}
void CopyRows(int) { CopySelectedRowsToClipboard(CommandSheet()); }
void PasteRows(int) { PasteInto(CommandSheet()); }
void DeleteRows(int) { DeleteRowsOf(CommandSheet()); }
void SelectAllRows(int)
{
    HWND window = CommandSheet();
    SelectAllSheetRows(SheetOf(window));
    RepaintSheet(window);
}
void RemoveDuplicates(int)
{
    HWND window = CommandSheet();
    RemoveDuplicateRows(SheetOf(window));
    AfterRowsChanged(window);
}
void SaveWidths(int) { SaveDefaultWidths(CommandSheet()); }
void ResetWidths(int) { LoadDefaultWidths(CommandSheet()); }
void SearchInfo(int) { SearchInfoPages(CommandSheet()); }
void LoadGroup(int id) { LoadGroupIntoSheet(CommandSheet(), id - ID_RANGE_SHEET_GROUP_LOAD); }
void StoreGroup(int id) { StoreSheetIntoGroup(CommandSheet(), id - ID_RANGE_SHEET_GROUP_STORE); }

// --- Menu-state rules -------------------------------------------------------------

MenuItemState NeverOnSheet(int) { return {false, false}; }
// The sheet is dereferenced without a test. UpdateSheetMenuState makes sure the window has one
// before it lets the table's rules run.
MenuItemState RowsSelected(int) { return {CountSelectedRows(*SheetOf(CommandSheet())) > 0, false}; }
// Asks the sheets' own clipboard, the one PasteInto reads, so a Windows clipboard filled elsewhere
// makes no difference.
MenuItemState RowsCopied(int) { return {SheetClipboard()->rowCount > 0, false}; }

// --- The table ----------------------------------------------------------------------

// One row per command or run-time range: ids, handler, menu-state rule and
// flags (none of the sheet's).
const CommandRow kSheetCommandRows[] = {
    // File menu.
    {ID_SHEET_NEW, ID_SHEET_NEW, NewSheetCommand, nullptr, 0},
    {ID_SHEET_MENU_OPEN, ID_SHEET_MENU_OPEN, OpenSheet, nullptr, 0},
    {ID_SHEET_CLOSE, ID_SHEET_CLOSE, CloseSheet, nullptr, 0},
    {ID_SHEET_SAVE, ID_SHEET_SAVE, SaveSheetCommand, nullptr, 0},
    {ID_SHEET_SAVE_AS, ID_SHEET_SAVE_AS, SaveSheetAsCommand, nullptr, 0},
    // The stand-ins of the group sub-menus, replaced by the group lists.
    {ID_SHEET_GROUP_LOAD_ITEM, ID_SHEET_GROUP_LOAD_ITEM, NoSheetAction, nullptr, 0},
    {ID_SHEET_GROUP_STORE_ITEM, ID_SHEET_GROUP_STORE_ITEM, NoSheetAction, nullptr, 0},
    // Edit menu.
    {ID_SHEET_UNDO, ID_SHEET_UNDO, NoSheetAction, NeverOnSheet, 0},
    {ID_SHEET_REDO, ID_SHEET_REDO, NoSheetAction, NeverOnSheet, 0},
    {ID_SHEET_CUT, ID_SHEET_CUT, CutRows, RowsSelected, 0},
    {ID_SHEET_COPY, ID_SHEET_COPY, CopyRows, RowsSelected, 0},
    {ID_SHEET_PASTE, ID_SHEET_PASTE, PasteRows, RowsCopied, 0},
    {ID_SHEET_DELETE, ID_SHEET_DELETE, DeleteRows, RowsSelected, 0},
    {ID_SHEET_SELECT_ALL, ID_SHEET_SELECT_ALL, SelectAllRows, nullptr, 0},
    {ID_SHEET_REMOVE_DUPLICATES, ID_SHEET_REMOVE_DUPLICATES, RemoveDuplicates, nullptr, 0},
    {ID_SHEET_SAVE_WIDTHS, ID_SHEET_SAVE_WIDTHS, SaveWidths, nullptr, 0},
    {ID_SHEET_RESET_WIDTHS, ID_SHEET_RESET_WIDTHS, ResetWidths, nullptr, 0},
    // Search menu.
    {ID_KEY_FIND, ID_KEY_FIND, SearchInfo, nullptr, 0},
    // Run-time ranges of the group sub-menus: only the groups they list act.
    {ID_RANGE_SHEET_GROUP_LOAD, ID_RANGE_SHEET_GROUP_LOAD + kGroupCount - 1, LoadGroup, nullptr, 0},
    {ID_RANGE_SHEET_GROUP_STORE, ID_RANGE_SHEET_GROUP_STORE + kGroupCount - 1, StoreGroup, nullptr, 0},
};
constexpr int kSheetCommandRowCount = static_cast<int>(std::size(kSheetCommandRows));

// How many ids of a run-time range are live; -1 for a fixed row.
int LiveSheetRangeItems(const CommandRow& row)
{
    // The table reserves kGroupCount ids for both ranges, but the store range is live just as far
    // as its list goes: with 5 manual groups, the first 5 ids count. The handlers still check
    // their index themselves.
    switch (row.first) {
    case ID_RANGE_SHEET_GROUP_LOAD: return kGroupCount;
    case ID_RANGE_SHEET_GROUP_STORE: return s_storeGroupCount;
    default: return -1;
    }
}

void FillGroupPopup(HMENU popup, int firstId, const int* groups, int count)
{
    if (!popup) return;
    while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
    // The id carries the position in the list, not the group number. For the load menu the two are
    // equal because its list is 0, 1, 2 and so on; for the store menu the handler translates back
    // through s_storeGroups.
    for (int i = 0; i < count; ++i) {
        const std::wstring name = WideFromCp932(g_groupTable->groups[groups[i]].name);
        AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(firstId + i), name.c_str());
    }
}

BOOL CALLBACK BuildSheetGroupMenusEnumProc(HWND window, LPARAM)
{
    if (IsSheetWindow(window)) BuildSheetGroupMenus(window);
    return TRUE;
}

// The sheet in front and restored, then closed with its question.
int CloseInFront(HWND window)
{
    SetForegroundWindow(window);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    return CloseSheetWindow(window);
}

// --- Opening -------------------------------------------------------------------------

void MeasureRowHeight(HWND window, StockSheet* sheet)
{
    const GridFontSizes sizes = MeasureGridFont(window, g_sharedGdi.uiFont);
    sheet->rowHeight = sizes.rowHeight;
    sheet->charWidth = sizes.charWidth;
    sheet->capsWidth = sizes.capsWidth;
}

// Carries the searched path into the window enumeration and the matching window back out; window
// stays null when no sheet matches.
struct FoundSheet {
    const char* path;
    HWND window;
};

BOOL CALLBACK FindOpenSheetEnumProc(HWND window, LPARAM context)
{
    FoundSheet* found = reinterpret_cast<FoundSheet*>(context);
    const StockSheet* sheet = SheetOf(window);
    // Untitled sheets and second copies have no path and are passed over. Returning FALSE ends the
    // enumeration at the first match, TRUE goes on to the next window.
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
    // asCopy reports that the file is already open, whatever the user then answers; the return
    // value says whether to go on. With no such sheet it is true and asCopy false.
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
    // A file converted from another form counts as loaded. The messages belong to the frame
    // because the new sheet window is not visible yet. A failure does not cancel the opening:
    // OpenSheetWindow goes on with the sheet, filled with the whole stock table unless an empty
    // one was asked for.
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
        // A show command of 0 would be SW_HIDE, so it is replaced by the normal one.
        ShowWindow(window, g_showCommand ? g_showCommand : SW_SHOWNORMAL);
        return;
    }
    WINDOWPLACEMENT placement;
    // The placement travels as raw bytes between the sheet block and the Windows structure, which
    // is valid only while both have the same size.
    static_assert(sizeof placement == sizeof(SheetPlacement));
    memcpy(&placement, &sheet.placement, sizeof placement);
    // Windows expects the structure's size here, so it is set afresh and not taken from the stored
    // bytes.
    placement.length = sizeof placement;
    if (!SetWindowPlacement(window, &placement)) ShowWindow(window, SW_SHOWNORMAL);
    // The stored placement can carry a hidden show state; the sheet must appear all the same.
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
}

}  // namespace

// A null path opens an untitled sheet. With empty set, the sheet is not filled with the stock
// table and its window is returned still hidden, for the caller to fill and show. Null comes back
// when the user declines a second copy or when the memory or the window cannot be had.
HWND OpenSheetWindow(const char* path, bool empty)
{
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
    HWND window = CreateWindowExW(0, SheetClassName(), WideFromCp932(title).c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g_instance, nullptr);
    if (!window) {
        delete state;
        return nullptr;
    }
    // Until here the state belongs to this function, which deletes it if the window fails; from
    // now on the window carries it. Messages sent during CreateWindowExW arrive before this
    // pointer is set and find no state.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    DragAcceptFiles(window, TRUE);
    // Measured before the file is read, because LoadSheetFile is given the row height.
    MeasureRowHeight(window, sheet);
    const bool loaded = path && LoadIntoSheet(window, path, sheet);
    if (!loaded && !empty) FillSheetWithAllStocks(sheet);
    // Must follow the loading, which writes into the same block. Without a path the copy asks for
    // a file name when saved and is not found as the open sheet of that file.
    if (asCopy) {
        sheet->hasPath = 0;
        sheet->path[0] = 0;
    }
    // The client size goes into the block before the scroll bars are set, as their layout is taken
    // from the window and the block.
    RECT client;
    GetClientRect(window, &client);
    sheet->clientWidth = client.right;
    sheet->clientHeight = client.bottom;
    UpdateSheetScrollBars(window);
    BuildSheetGroupMenus(window);
    HMENU bar = GetMenu(window);
    // Removing this entry moves the later ones on the bar one place forward; the File pop-up at
    // position 0 stays where BuildSheetGroupMenus looks for it. A changed menu bar has to be
    // redrawn explicitly.
    DeleteMenu(bar, kSearchPopupPosition, MF_BYPOSITION);
    DrawMenuBar(window);
    CreateSheetFindBox(window, state);
    if (empty) return window;
    ShowNewSheet(window, *sheet, loaded);
    UpdateWindow(window);
    return window;
}

void UpdateSheetScrollBars(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    // A minimized window has no useful client area to work the ranges out from, so both scroll
    // bars and menu state are left as they are.
    if (!sheet || IsIconic(window)) return;
    SetGridScrollRanges(window, SheetLayoutOf(window, *sheet), sheet->rowCount, sheet->scrollWidth);
    UpdateSheetMenuState(window);
}

void AddStockToSheet(HWND window, PackedStockCode code, bool scroll)
{
    StockSheet* sheet = SheetOf(window);
    // A refused row leaves the scroll bars and the selection untouched. An accepted one is the
    // last, at rowCount - 1, and is selected after the range has grown to include it.
    if (!sheet || !AppendSheetRow(sheet, code, false)) return;
    UpdateSheetScrollBars(window);
    if (scroll) SelectSheetRow(window, sheet->rowCount - 1, true);
}

void HandleDroppedFiles(HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t wide[MAX_PATH * 2] = {};
        // A name that cannot be fetched or converted to code page 932 is skipped, and the
        // remaining files are still handled.
        if (!DragQueryFileW(drop, i, wide, MAX_PATH * 2)) continue;
        char path[kSheetPathBytes];
        if (!WideToCp932(wide, path, sizeof path)) continue;
        const size_t length = strlen(path);
        // Only the lower-case extension counts, as the sheet's own files are named.
        const bool bst = length >= 4 && strcmp(path + length - 4, ".bst") == 0;
        // Both the extension and the content must fit. A .bst file with other content goes the
        // same way as the rest, to the attempt to open it as a result sheet.
        if (bst && IsSheetFile(path)) OpenSheetWindow(path, false);
        else TryOpenSimSheetFile(path);
    }
    // Releases the memory of the drop, so the caller must not use the handle afterwards.
    DragFinish(drop);
}

int OnSheetCommand(HWND window, int id)
{
    if (!SheetOf(window)) return 0;
    // Ids of a range beyond its live part find no row and are reported as not handled, like
    // unknown ids: the result is 0, and 1 once a handler has run.
    const CommandRow* row = FindLiveCommandRow(kSheetCommandRows, kSheetCommandRowCount, id, LiveSheetRangeItems);
    if (!row) return 0;
    RunCommandFor(window, *row, id);
    // The handler may have closed this very sheet, so window and state are tested again before the
    // menu is touched.
    if (IsWindow(window) && SheetOf(window)) UpdateSheetMenuState(window);
    return 1;
}

const CommandRow* SheetCommandRows(int* rowCount)
{
    *rowCount = kSheetCommandRowCount;
    return kSheetCommandRows;
}

void UpdateSheetMenuState(HWND window)
{
    HMENU menu = GetMenu(window);
    if (!menu || !SheetOf(window)) return;
    ApplyTableMenuStates(window, menu, kSheetCommandRows, kSheetCommandRowCount);
}

void BuildSheetGroupMenus(HWND window)
{
    // GetSubMenu yields null for a window without a menu, so this one test covers both cases.
    HMENU file = GetSubMenu(GetMenu(window), kFilePopup);
    if (!file || !g_groupTable) return;
    // The identity list lets the load menu use the same filling routine as the store menu: entry g
    // is group g, and LoadGroup gets the group by subtracting the first id.
    static int allGroups[kGroupCount];
    for (int g = 0; g < kGroupCount; ++g) allGroups[g] = g;
    // The store list must be current before the pop-up is filled from it, since the ids are its
    // positions.
    ListStoreGroups();
    FillGroupPopup(GetSubMenu(file, kGroupLoadPopup), ID_RANGE_SHEET_GROUP_LOAD, allGroups, kGroupCount);
    FillGroupPopup(GetSubMenu(file, kGroupStorePopup), ID_RANGE_SHEET_GROUP_STORE, s_storeGroups, s_storeGroupCount);
}

void RebuildSheetGroupMenus() { EnumThreadWindows(GetCurrentThreadId(), BuildSheetGroupMenusEnumProc, 0); }

void SortSheetRows(HWND window, int column, bool ascending)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || column < 0 || column >= kSheetColumns) return;
    Waiting([&] { SortSheetRowsBy(sheet, column, ascending); });
    // The view returns to the first row, as the former top row may now hold another stock.
    // UpdateWindow then paints at once instead of waiting for the message loop.
    SetSheetTopRow(window, 0);
    UpdateSheetScrollBars(window);
    RepaintSheet(window);
    UpdateWindow(window);
}

int32_t SaveSheet(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // If Windows does not give the placement, the one already in the block is saved.
    if (GetWindowPlacement(window, &placement)) memcpy(&sheet->placement, &placement, sizeof sheet->placement);
    // The handles of the in-cell box stay out of the file.
    sheet->editWindow = 0;
    sheet->editPrevProc = 0;
    // The block is written byte for byte, so the layout of StockSheet is the file format: moving,
    // adding or resizing a field changes what existing files mean.
    const int32_t result = WriteWholeFile(sheet->path, sheet, sizeof *sheet);
    // On failure the modified mark stays set, so closing the sheet asks about saving again.
    if (result != 0) {
        ShowErrorCodeBox(window, result);
        return result;
    }
    sheet->modified = 0;
    sheet->hasPath = 1;
    SetWindowTextW(window, WideFromCp932(SheetFileNamePart(sheet->path)).c_str());
    return 0;
}

int32_t SaveSheetAs(HWND window)
{
    char path[kSheetPathBytes];
    // A cancelled dialog returns -1, which is not 0 and therefore counts as not saved in
    // CloseSheetWindow: the sheet stays open.
    if (!ChooseSaveFileWithExtension(g_instance, window, IDS_SHEET_SAVE_TITLE, path, SheetFilter(), L"bst")) return -1;
    StockSheet* sheet = SheetOf(window);
    snprintf(sheet->path, sizeof sheet->path, "%s", path);
    return SaveSheet(window);
}

// Returns 1 once the window is destroyed and 0 if it stays. Callers that close several sheets stop
// at the first 0.
int CloseSheetWindow(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return 0;
    if (sheet->modified) {
        // The name in the question comes from the title bar, because an untitled sheet has no path
        // to take it from.
        wchar_t title[kSheetPathBytes] = {};
        GetWindowTextW(window, title, kSheetPathBytes);
        const int answer = AskWithName(window, kTextSheetSaveQuestion, Cp932FromWide(title).c_str(), MB_YESNOCANCEL);
        if (answer == IDCANCEL) return 0;
        // Yes closes the sheet only after a successful save; a failed write or a cancelled file
        // dialog keeps it open. No goes straight on to the destruction and drops the changes.
        if (answer == IDYES && (sheet->hasPath ? SaveSheet(window) : SaveSheetAs(window)) != 0) return 0;
    }
    return DestroyWindow(window) ? 1 : 0;
}

int CloseAllSheets()
{
    // One window is fetched at a time and the list is asked again after each closing, so sheets
    // that appear or vanish during a question are taken into account.
    HWND windows[1];
    while (ListSheetWindows(windows, 1) > 0)
        if (!CloseInFront(windows[0])) return 0;
    return 1;
}

int CloseEverySheetForExit()
{
    // A fixed list is taken once, unlike in CloseAllSheets. While a save question is open, another
    // listed sheet may be closed, hence the IsWindow test before its turn.
    HWND windows[512];
    const int count = ListSheetWindows(windows, 512);
    for (int i = 0; i < count; ++i)
        if (IsWindow(windows[i]) && !CloseInFront(windows[i])) return 0;
    return 1;
}

void OpenNewSheet() { OpenSheetWindow(nullptr, false); }

void OpenSheetFileDialog()
{
    char path[kSheetPathBytes];
    if (!ChooseOpenFile(g_instance, GetActiveWindow(), IDS_SHEET_OPEN_TITLE, path, SheetFilter())) return;
    if (IsSheetFile(path)) OpenSheetWindow(path, false);
}

// Stock sheets and result sheets, each by its file's content.
void OpenAnyFileDialog()
{
    static char buffer[256];
    // The buffer is separate from SheetFilter's because BuildFilter keeps what it finds in one.
    // The first patterns belong to the display text, the rest form a second pair of their own.
    const char* filter = BuildFilter(buffer, kTextOpenFileFilter, "*.tsx;*.tst;*.bst\0All Files (*.*)\0*.*\0");
    char path[kSheetPathBytes];
    if (!ChooseOpenFile(g_instance, g_frameWindows.frame, IDS_OPEN_FILE_TITLE, path, filter)) return;
    if (IsSheetFile(path)) OpenSheetWindow(path, false);
    else if (IsSimSheetFile(path)) OpenSimSheet(path, false);
}

bool PutSheetTextOnClipboard(HWND owner, const char* text, size_t length)
{
    // The extra zeroed byte ends the text, as CF_TEXT requires; the wide block gets one more
    // character for the same reason. An empty text gives two blocks that hold just their closing
    // zero.
    HGLOBAL bytes = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
    const int wideChars = MultiByteToWideChar(932, 0, text, static_cast<int>(length), nullptr, 0);
    HGLOBAL wide = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (static_cast<size_t>(wideChars) + 1) * sizeof(wchar_t));
    if (bytes && wide) {
        memcpy(GlobalLock(bytes), text, length);
        GlobalUnlock(bytes);
        MultiByteToWideChar(932, 0, text, static_cast<int>(length), static_cast<wchar_t*>(GlobalLock(wide)), wideChars);
        GlobalUnlock(wide);
    }
    DWORD error = bytes && wide ? 0 : ERROR_NOT_ENOUGH_MEMORY;
    bool opened = false;
    if (!error) {
        opened = OpenClipboard(owner) != 0;
        // A last error of 0 is replaced by a real code, since error == 0 means success further
        // down.
        if (!opened) error = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    }
    if (opened) {
        // Emptying makes the owner window the clipboard's owner and must come before the data is
        // set.
        EmptyClipboard();
        // A block the clipboard took is the system's; one it refused stays ours.
        if (SetClipboardData(CF_TEXT, bytes)) bytes = nullptr;
        // The two formats are handed over independently. If the first is taken and the second
        // refused, bytes is null and wide is freed below, and the call reports an error although
        // the plain text is on the clipboard.
        if (SetClipboardData(CF_UNICODETEXT, wide)) wide = nullptr;
        if (bytes || wide) error = GetLastError() ? GetLastError() : ERROR_INVALID_DATA;
        CloseClipboard();
    }
    if (bytes) GlobalFree(bytes);
    if (wide) GlobalFree(wide);
    if (error) ShowErrorCodeBox(owner, static_cast<int32_t>(error));
    return error == 0;
}

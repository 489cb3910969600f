// The commands of a stock sheet's menu and keys, the sheets' group menus,
// the clipboard, saving and closing.
#include "app/StockSheetWindow_win.h"

#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "app/FrameWindows_win.h"
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/StockSheetTexts.h"
#include "app/StockSheets.h"
#include "app/StartupState_win.h"
#include "online/QuoteInfoSearch.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/WholeFile.h"

#include "../../resources/ResourceIds.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

enum SheetCommand : int {
    kCommandNewSheet = 32960,
    kCommandOpenSheet = 32961,
    kCommandCloseSheet = 32962,
    kCommandSaveSheet = 32963,
    kCommandUndoSheet = 32964,
    kCommandRedoSheet = 32965,
    kCommandCutRows = 32966,
    kCommandCopyRows = 32967,
    kCommandPasteRows = 32968,
    kCommandDeleteRows = 32969,
    kCommandSelectAllRows = 32970,
    kCommandSaveSheetAs = 32971,
    kCommandRemoveDuplicates = 32989,
    kCommandSaveDefaultWidths = 32990,
    kCommandLoadDefaultWidths = 32991,
    kCommandSearchInfoPages = 32994,
    kCommandFirstGroupLoad = 4400,
    kCommandFirstGroupStore = 4600,
};
constexpr int kFilePopup = 0;
constexpr int kGroupLoadPopup = 7;
constexpr int kGroupStorePopup = 8;

// The rows last copied or cut, shared by every sheet.
StockSheet* SheetClipboard()
{
    static std::unique_ptr<StockSheet> clipboard;
    if (!clipboard) {
        clipboard = std::make_unique<StockSheet>();
        InitSheetBlock(clipboard.get());
    }
    return clipboard.get();
}

// The groups open to registration (manual ones) in group order.
int s_storeGroups[kGroupCount];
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
    if (filter[0]) return filter;
    const size_t length = strlen(text);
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
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    step();
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
}

void AfterRowsChanged(HWND window)
{
    UpdateSheetScrollBars(window);
    RepaintSheet(window);
}

void CopySelectedRowsToClipboard(HWND window)
{
    const StockSheet& sheet = *SheetOf(window);
    CopySelectedRows(sheet, SheetClipboard());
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
    if (sheet->rowCount > 0) {
        const int answer = Ask(window, kTextSheetSearchClear, MB_YESNOCANCEL);
        if (answer == IDCANCEL) return;
        if (answer == IDYES) {
            SelectAllSheetRows(sheet);
            DeleteRowsOf(window);
        }
    }
    SearchStockInfoPages(window);
}

bool RunSheetCommand(HWND window, int id)
{
    switch (id) {
    case kCommandNewSheet: OpenNewSheet(); return true;
    case kCommandOpenSheet: OpenSheetFileDialog(); return true;
    case kCommandCloseSheet: CloseSheetWindow(window); return true;
    case kCommandSaveSheet:
        if (SheetOf(window)->hasPath) {
            SaveSheet(window);
        } else {
            SaveSheetAs(window);
        }
        return true;
    case kCommandSaveSheetAs: SaveSheetAs(window); return true;
    case kCommandUndoSheet:
    case kCommandRedoSheet: return true;
    case kCommandCutRows:
        CopySelectedRowsToClipboard(window);
        DeleteRowsOf(window);
        return true;
    case kCommandCopyRows: CopySelectedRowsToClipboard(window); return true;
    case kCommandPasteRows: PasteInto(window); return true;
    case kCommandDeleteRows: DeleteRowsOf(window); return true;
    case kCommandSelectAllRows:
        SelectAllSheetRows(SheetOf(window));
        RepaintSheet(window);
        return true;
    case kCommandRemoveDuplicates:
        RemoveDuplicateRows(SheetOf(window));
        AfterRowsChanged(window);
        return true;
    case kCommandSaveDefaultWidths: SaveDefaultWidths(window); return true;
    case kCommandLoadDefaultWidths: LoadDefaultWidths(window); return true;
    case kCommandSearchInfoPages: SearchInfoPages(window); return true;
    default: break;
    }
    if (id >= kCommandFirstGroupLoad && id < kCommandFirstGroupLoad + kGroupCount) {
        LoadGroupIntoSheet(window, id - kCommandFirstGroupLoad);
        return true;
    }
    if (id >= kCommandFirstGroupStore && id < kCommandFirstGroupStore + s_storeGroupCount) {
        StoreSheetIntoGroup(window, id - kCommandFirstGroupStore);
        return true;
    }
    return false;
}

void FillGroupPopup(HMENU popup, int firstId, const int* groups, int count)
{
    if (!popup) return;
    while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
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

void SetItemEnabled(HMENU menu, int id, bool enabled)
{
    EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The sheet in front and restored, then closed with its question.
int CloseInFront(HWND window)
{
    SetForegroundWindow(window);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    return CloseSheetWindow(window);
}

}  // namespace

int OnSheetCommand(HWND window, int id)
{
    if (!SheetOf(window) || !RunSheetCommand(window, id)) return 0;
    if (IsWindow(window) && SheetOf(window)) UpdateSheetMenuState(window);
    return 1;
}

void UpdateSheetMenuState(HWND window)
{
    HMENU menu = GetMenu(window);
    const StockSheet* sheet = SheetOf(window);
    if (!menu || !sheet) return;
    const bool anySelected = CountSelectedRows(*sheet) > 0;
    SetItemEnabled(menu, kCommandUndoSheet, false);
    SetItemEnabled(menu, kCommandRedoSheet, false);
    SetItemEnabled(menu, kCommandCutRows, anySelected);
    SetItemEnabled(menu, kCommandCopyRows, anySelected);
    SetItemEnabled(menu, kCommandDeleteRows, anySelected);
    SetItemEnabled(menu, kCommandPasteRows, SheetClipboard()->rowCount > 0);
}

void BuildSheetGroupMenus(HWND window)
{
    HMENU file = GetSubMenu(GetMenu(window), kFilePopup);
    if (!file || !g_groupTable) return;
    static int allGroups[kGroupCount];
    for (int g = 0; g < kGroupCount; ++g) allGroups[g] = g;
    ListStoreGroups();
    FillGroupPopup(GetSubMenu(file, kGroupLoadPopup), kCommandFirstGroupLoad, allGroups, kGroupCount);
    FillGroupPopup(GetSubMenu(file, kGroupStorePopup), kCommandFirstGroupStore, s_storeGroups, s_storeGroupCount);
}

void RebuildSheetGroupMenus() { EnumThreadWindows(GetCurrentThreadId(), BuildSheetGroupMenusEnumProc, 0); }

void SortSheetRows(HWND window, int column, bool ascending)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet || column < 0 || column >= kSheetColumns) return;
    Waiting([&] { SortSheetRowsBy(sheet, column, ascending); });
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
    if (GetWindowPlacement(window, &placement)) memcpy(&sheet->placement, &placement, sizeof sheet->placement);
    // The handles of the in-cell box stay out of the file.
    sheet->editWindow = 0;
    sheet->editPrevProc = 0;
    const int32_t result = WriteWholeFile(sheet->path, sheet, sizeof *sheet);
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
    if (!ChooseSaveFileWithExtension(g_instance, window, IDS_SHEET_SAVE_TITLE, path, SheetFilter(), L"bst")) return -1;
    StockSheet* sheet = SheetOf(window);
    snprintf(sheet->path, sizeof sheet->path, "%s", path);
    return SaveSheet(window);
}

int CloseSheetWindow(HWND window)
{
    StockSheet* sheet = SheetOf(window);
    if (!sheet) return 0;
    if (sheet->modified) {
        wchar_t title[kSheetPathBytes] = {};
        GetWindowTextW(window, title, kSheetPathBytes);
        const int answer = AskWithName(window, kTextSheetSaveQuestion, Cp932FromWide(title).c_str(), MB_YESNOCANCEL);
        if (answer == IDCANCEL) return 0;
        if (answer == IDYES && (sheet->hasPath ? SaveSheet(window) : SaveSheetAs(window)) != 0) return 0;
    }
    return DestroyWindow(window) ? 1 : 0;
}

int CloseAllSheets()
{
    HWND windows[1];
    while (ListSheetWindows(windows, 1) > 0)
        if (!CloseInFront(windows[0])) return 0;
    return 1;
}

int CloseEverySheetForExit()
{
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
    const char* filter = BuildFilter(buffer, kTextOpenFileFilter, "*.tsx;*.tst;*.bst\0All Files (*.*)\0*.*\0");
    char path[kSheetPathBytes];
    if (!ChooseOpenFile(g_instance, g_frameWindows.frame, IDS_OPEN_FILE_TITLE, path, filter)) return;
    if (IsSheetFile(path)) OpenSheetWindow(path, false);
    else if (IsSimSheetFile(path)) OpenSimSheet(path, false);
}

bool PutSheetTextOnClipboard(HWND owner, const char* text, size_t length)
{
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
        if (!opened) error = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    }
    if (opened) {
        EmptyClipboard();
        // A block the clipboard took is the system's; one it refused stays ours.
        if (SetClipboardData(CF_TEXT, bytes)) bytes = nullptr;
        if (SetClipboardData(CF_UNICODETEXT, wide)) wide = nullptr;
        if (bytes || wide) error = GetLastError() ? GetLastError() : ERROR_INVALID_DATA;
        CloseClipboard();
    }
    if (bytes) GlobalFree(bytes);
    if (wide) GlobalFree(wide);
    if (error) ShowErrorCodeBox(owner, static_cast<int32_t>(error));
    return error == 0;
}
